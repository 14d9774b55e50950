// CKD_ZVTrackInfo ("Menu\box_infotrack."): the pit box's track sheet for
// the current race: the track's length and laps, the air and asphalt
// temperature and humidity of the session's weather, and the track record
// the race competes for (rider, time, year). Filled once, when made. The
// online lobby's countdown ("MOV_rem_time") has no session here and stays
// off.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_ZVTrackInfo : public CVOS_ZView {
 public:
  enum eText { kLength, kLaps, kRecordRider, kRecordTime, kRecordYear, kAirTemp, kHumidity, kAsphaltTemp, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_lenght", "TXT_rlap",    "TXT_rname",   "TXT_blap",
                                                     "TXT_ryear",  "TXT_airtemp", "TXT_humidity", "TXT_asphtemp"};

  explicit CKD_ZVTrackInfo(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& Text(int which) { return m_aoTexts[which >= 0 && which < kTexts ? which : 0]; }
  CKD_ZMovieInterface& RemainingTime() { return m_oRemainingTime; }

 private:
  void Fill();

  CVOS_ZOText m_aoTexts[kTexts];
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
};
