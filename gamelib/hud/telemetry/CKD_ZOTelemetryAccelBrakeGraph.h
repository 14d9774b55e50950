// CKD_ZOTelemetryAccelBrakeGraph: the throttle and the brake of one lap
// over the distance along the lap, 0 to 100 high: lap A's columns hang
// from the top line, lap B's stand on the bottom one, so the page can lay
// the two graphs of a comparison against each other. It pans and zooms
// along the lap with the same sticks as the speed graph; its height stays
// 100.
#pragma once

#include "gamelib/hud/telemetry/CKD_ZOTelemetryGraph.h"

class CKD_TelemetryLap;

class CKD_ZOTelemetryAccelBrakeGraph : public CKD_ZOTelemetryGraph {
 public:
  static constexpr float kHeight = 100.0f;
  using CKD_ZOTelemetryAccelBrakeGraphBuffers = CKD_ZOTelemetryGraphBuffers;
  using CKD_ZOTelemetryAccelBrakeGraphDraw = CKD_ZOTelemetryGraphDraw;

  // The colour of a throttle or brake value (0 to 100) at the column's
  // base and at its top.
  static uint32_t ThrottleColour(int value);
  static uint32_t BrakeColour(int value);
  static constexpr uint32_t kThrottleBase = 0x80065714u;
  static constexpr uint32_t kBrakeBase = 0x80B71A12u;

  // lapB: the lap shown is the comparison lap (columns from the bottom).
  CKD_ZOTelemetryAccelBrakeGraph(const char* name, bool lapB, const CKD_TelemetryLap& lap, float lapLength);

  bool IsLapB() const { return m_bLapB; }

 private:
  bool m_bLapB;
};
