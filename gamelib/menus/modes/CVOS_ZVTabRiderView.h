// CVOS_ZVTabRiderView: the rider's card between championship events
// ("Menu\rider_view"), a tab without a choice: the current rider's name,
// birth date and country, team and bike, and his career figures
// (championships, races, wins, poles), to which a championship in progress
// adds the events held so far; his portrait ("IMG_face") and flag
// ("IMG_flag").
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/widgets/CKD_ZOPicture.h"

class CDB_Pilot;

class CVOS_ZVTabRiderView : public CKD_ZVTabView {
 public:
  enum eText { kName, kBorn, kNation, kTeam, kBike, kChampion, kRaces, kWins, kPoles, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_rname",     "TXT_rborn", "TXT_rnation",
                                                     "TXT_team_sel",  "TXT_bike_sel", "TXT_rchampion",
                                                     "TXT_rrace",     "TXT_rwins", "TXT_rpoles"};
  // The rider's figures with the current championship's held events added.
  struct SKD_RiderFigures {
    int32_t championships = 0, races = 0, wins = 0, poles = 0;
  };

  explicit CVOS_ZVTabRiderView(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  // The card has nothing to edit.
  bool BeginEdit() override { return false; }

  static SKD_RiderFigures Figures(const CDB_Pilot& rider, bool inChampionship);
  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }
  CKD_ZOPicture& Face() { return m_oFace; }
  CKD_ZOPicture& Flag() { return m_oFlag; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOPicture m_oFace{"IMG_face"};
  CKD_ZOPicture m_oFlag{"IMG_flag"};
};
