// CKD_ZOTelemetrySpeedGraph ("IMG_GRAPH"): the speed of lap A, and of lap B
// when a comparison lap exists, over the distance along the lap: a curve
// at y = 400 - speed (km/h) on a grid of 25 m by 25 km/h. The window
// starts 525 m wide and 250 high with distance 0 in its centre; the left
// stick pans it along the lap and up and down, the right stick zooms it
// (50 to 1000 m wide, 100 to 400 high). The window's centre is the page's
// cursor.
#pragma once

#include "gamelib/hud/telemetry/CKD_ZOTelemetryGraph.h"

class CKD_TelemetryLap;

class CKD_ZOTelemetrySpeedGraph : public CKD_ZOTelemetryGraph {
 public:
  static constexpr float kStartHeight = 250.0f;
  static constexpr uint32_t kLapAColour = 0xFF8F3333u;
  static constexpr uint32_t kLapBColour = 0xFF29649Bu;
  using CKD_ZOTelemetrySpeedGraphBuffers = CKD_ZOTelemetryGraphBuffers;
  using CKD_ZOTelemetrySpeedGraphDraw = CKD_ZOTelemetryGraphDraw;

  // Builds the grids and the curves of the laps' used samples (b: the
  // comparison lap, null or empty for none).
  CKD_ZOTelemetrySpeedGraph(const char* name, const CKD_TelemetryLap& a, const CKD_TelemetryLap* b, float lapLength);
};
