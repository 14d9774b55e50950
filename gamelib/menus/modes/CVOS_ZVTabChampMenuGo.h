// CVOS_ZVTabChampMenuGo: the start tab of the menu between championship
// events ("Menu\menu_champ_go"): the next event's track, the bike, team
// and rider, the weekend's laps and the opponents' level.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"

class CVOS_ZVTabChampMenuGo : public CKD_ZVTabView {
 public:
  enum eText { kTrack, kBike, kTeam, kRider, kLaps, kLevel, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_next_track", "TXT_bike_sel", "TXT_team_sel",
                                                     "TXT_rider_sel",  "TXT_laps_sel", "TXT_opplev_sel"};

  explicit CVOS_ZVTabChampMenuGo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
};
