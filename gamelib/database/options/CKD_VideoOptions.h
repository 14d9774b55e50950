// CKD_VideoOptions: the in-race display switches the player chooses.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CKD_VideoOptions : public CKD_SaveObj {
 public:
  static constexpr int kSwitches = 11;
  CKD_VideoOptions() = default;
  CKD_VideoOptions(const CKD_VideoOptions& o) : CKD_SaveObj() { *this = o; }
  CKD_VideoOptions& operator=(const CKD_VideoOptions& o);

  void ReadXML(CKD_AbsXmlElement* element);
  void Serialize(uint16_t id) override;

  // KmUnit, LapIndicator, PositionIndicator, Timing, TimeGaps, Gauge,
  // BikesStateIndicator, TrackMap, DrivePath, DirectionArrows, InfoBox.
  bool m_abSwitches[kSwitches] = {};
  int32_t HudAlpha = -1;
  bool RidersNames = false;
};
