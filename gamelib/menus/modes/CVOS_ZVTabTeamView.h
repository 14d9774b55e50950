// CVOS_ZVTabTeamView: the team's card between championship events
// ("Menu\team_view"), a tab without a choice beside the rider's card: the
// current rider's team with its country and bike, its first two riders,
// and in a championship the points its riders hold together; the team's
// logo ("IMG_logo") and its bike's picture ("IMG_bike").
#pragma once

#include <cstdint>

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/widgets/CKD_ZOPicture.h"

class CDB_Championship;
class CDB_Pilot;
class CDB_PilotMng;
class CDB_Team;

class CVOS_ZVTabTeamView : public CKD_ZVTabView {
 public:
  enum eText { kName, kNation, kBike, kRider1, kRider2, kPoints, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_tname",   "TXT_tnation", "TXT_bike_sel",
                                                     "TXT_trider1", "TXT_trider2", "TXT_tpoints"};
  struct SKD_TeamFigures {
    const CDB_Pilot* riders[2] = {nullptr, nullptr};
    uint32_t points = 0;
  };

  explicit CVOS_ZVTabTeamView(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  // The card has nothing to edit.
  bool BeginEdit() override { return false; }

  // The team's first two riders of the rider list and, with a
  // championship, the points of all its riders in the standings.
  static SKD_TeamFigures Figures(const CDB_Team& team, const CDB_PilotMng* pilots,
                                 const CDB_Championship* championship);
  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }
  CKD_ZOPicture& Logo() { return m_oLogo; }
  CKD_ZOPicture& Bike() { return m_oBike; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZOPicture m_oLogo{"IMG_logo"};
  CKD_ZOPicture m_oBike{"IMG_bike"};
};
