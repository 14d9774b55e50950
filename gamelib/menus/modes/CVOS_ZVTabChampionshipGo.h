// CVOS_ZVTabChampionshipGo: the championship's start tab ("Menu\champ_go"):
// the bike, team and rider the season is ridden with, the weekends' laps
// and the opponents' level, read again each time the tab shows.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"

class CVOS_ZVTabChampionshipGo : public CKD_ZVTabView {
 public:
  enum eText { kBike, kTeam, kRider, kLaps, kLevel, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_bike_sel", "TXT_team_sel", "TXT_rider_sel", "TXT_laps_sel",
                                                     "TXT_opplev_sel"};

  explicit CVOS_ZVTabChampionshipGo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
};
