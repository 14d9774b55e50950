// CKD_ZVTrackLoading: the loading page of a race on a track. Over the
// loading base it shows the coming race's track (name, country, length),
// the record of the race kind's category, last year's two winners, and the
// movie's speed boxes in the player's units: their own texts are km/h and
// turn into mph when the options ask for imperial units. Every speed unit
// box ("TXT_unit_speed..." beside a speed box) shows the unit the speeds
// are in, as the race's speed gauges do.
#pragma once

#include <cstdint>

#include "gamelib/menus/front/CKD_ZVLoading.h"

class CDB_Track;

class CKD_ZVTrackLoading : public CKD_ZVLoading {
 public:
  enum eText {
    kNation,
    kLength,
    kTrackName,
    kRecordBike,
    kRecordTime,
    kRecordYear,
    kRecordRider,
    kRound,
    kWinner1,
    kWinner2,
    kUnit,
    kTexts
  };
  static constexpr int kSpeedBoxes = 20;
  static constexpr int kUnitBoxes = 20;

  explicit CKD_ZVTrackLoading(CKD_ZFlashFile* movie);

  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& Text(eText which) { return m_aoTexts[which]; }
  const CKD_ZTextEntry& SpeedBox(int i) const { return m_aoSpeeds[i]; }
  int GetSpeedBoxCount() const { return m_iSpeedBoxes; }
  const CVOS_ZOText& UnitBox(int i) const { return m_aoUnits[i]; }
  int GetUnitBoxCount() const { return m_iUnitBoxes; }
  // The track of the coming race: the current race kind's, else the race
  // manager's selection; null when there is none.
  static CDB_Track* ComingTrack();
  // A speed in km/h as the imperial speed box shows it, in mph.
  static int32_t ToMilesPerHour(int32_t kmh);

 private:
  bool RegisterSpeedBox(CKD_ZPlacedObj* object);
  bool RegisterUnitBox(CKD_ZPlacedObj* object);

  CVOS_ZOText m_aoTexts[kTexts];
  CVOS_ZOText m_aoSpeeds[kSpeedBoxes];
  int m_iSpeedBoxes = 0;
  CVOS_ZOText m_aoUnits[kUnitBoxes];
  int m_iUnitBoxes = 0;
};
