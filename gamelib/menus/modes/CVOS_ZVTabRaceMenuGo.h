// CVOS_ZVTabRaceMenuGo: the start tab of the pit box's race menu during a
// weekend ("Menu\menu_gara_go"): the track, bike, team and rider (set once,
// when the tab is made), and on each showing the weekend's date (with the
// day, month and year only in a championship's own weekend), the
// session's weather, air and asphalt temperature and humidity, and the
// session's name.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"

class CVOS_ZVTabRaceMenuGo : public CKD_ZVTabView {
 public:
  enum eText { kTrack, kBike, kTeam, kRider, kDate, kWeather, kAirTemp, kHumidity, kAsphaltTemp, kSession, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_track_sel", "TXT_bike_sel", "TXT_team_sel", "TXT_rider_sel",
                                                     "TXT_date",      "TXT_weather",  "TXT_air_temp", "TXT_umidita",
                                                     "TXT_asp_temp",  "TXT_session"};

  explicit CVOS_ZVTabRaceMenuGo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }

 private:
  void ShowDate();
  void ShowConditions();

  CVOS_ZOText m_aoTexts[kTexts];
};
