// CVOS_ZVTabQuickRaceGo: the quick race's start tab ("Menu\qrace_go"): a
// summary of the choices before the start (track, bike, team, rider, laps,
// weather, opponents' level, grid position), read again each time the tab
// shows.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"

class CVOS_ZVTabQuickRaceGo : public CKD_ZVTabView {
 public:
  enum eText { kTrack, kBike, kTeam, kRider, kLaps, kWeather, kLevel, kGrid, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_track_sel", "TXT_bike_sel",    "TXT_team_sel",
                                                     "TXT_rider_sel", "TXT_laps_sel",    "TXT_weather_sel",
                                                     "TXT_opplev_sel", "TXT_grid_sel"};

  explicit CVOS_ZVTabQuickRaceGo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 private:
  CVOS_ZOText m_aoTexts[kTexts];
};
