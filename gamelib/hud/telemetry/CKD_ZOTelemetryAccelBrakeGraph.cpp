/*
 * Builds the filled throttle and brake columns of one lap when constructed; panning, zooming and
 * drawing are left to the base class. Each used sample adds a base vertex and a value vertex to
 * both series, which the triangle strip joins into a solid band. Lap A and lap B differ only in
 * the base line and the direction of growth.
 */
#include "gamelib/hud/telemetry/CKD_ZOTelemetryAccelBrakeGraph.h"

#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"

namespace {

uint32_t TelemetryArgb(int r, int g, int b) {
  return 0x80000000u | static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
         static_cast<uint32_t>(b & 0xFF);
}

// Values above 100 would leave the graph and push the colour sums out of range.
int TelemetryPercent(uint8_t v) { return v > 100 ? 100 : v; }

}  // namespace

uint32_t CKD_ZOTelemetryAccelBrakeGraph::ThrottleColour(int v) {
  // Integer steps from the colour at 0 to the one at 100: v 50 gives red 59 - 26 = 33, green 131,
  // blue 19.
  return TelemetryArgb(59 - 53 * v / 100, 175 - 88 * v / 100, 20 - 3 * v / 100);
}

uint32_t CKD_ZOTelemetryAccelBrakeGraph::BrakeColour(int v) {
  return TelemetryArgb(231 - 48 * v / 100, 26 - 22 * v / 100, 18 - 14 * v / 100);
}

CKD_ZOTelemetryAccelBrakeGraph::CKD_ZOTelemetryAccelBrakeGraph(const char* name, bool lapB,
                                                               const CKD_TelemetryLap& lap, float lapLength)
    : CKD_ZOTelemetryGraph(name, kHeight, false), m_bLapB(lapB) {
  m_fLapLength = lapLength;
  BuildGrids(lapLength, 0.0f, kHeight, 0.0f, 25.0f, 5, false);
  // Filled columns: a strip of the base and value vertex of each sample.
  SKD_TelemetryGeometry& throttle = m_aoSeries[0];
  SKD_TelemetryGeometry& brake = m_aoSeries[1];
  throttle.primitive = brake.primitive = ORV::MESHPRIMITIVE_TRIANGLESTRIP;
  const float base = lapB ? 0.0f : kHeight;
  // A throttle of 30 runs from y 100 to 70 for lap A and from 0 to 30 for lap B.
  const float sign = lapB ? 1.0f : -1.0f;
  const uint32_t used = lap.GetUsedCount();
  for (uint32_t i = 0; i < used; ++i) {
    const SDB_TelemetrySample& s = lap.GetSample(i);
    const float x = SampleX(i, used, CKD_TelemetryLap::Distance(s), lapLength);
    const int t = TelemetryPercent(CKD_TelemetryLap::Throttle(s));
    const int b = TelemetryPercent(CKD_TelemetryLap::Brake(s));
    throttle.Add(x, base, kThrottleBase);
    throttle.Add(x, base + sign * static_cast<float>(t), ThrottleColour(t));
    brake.Add(x, base, kBrakeBase);
    brake.Add(x, base + sign * static_cast<float>(b), BrakeColour(b));
  }
  m_bSecondSeries = true;
}
