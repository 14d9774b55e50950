/*
 * Builds both lap curves and the grids once, in the constructor, and hands them to the base graph
 * class as its series.
 */
#include "gamelib/hud/telemetry/CKD_ZOTelemetrySpeedGraph.h"

#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"

namespace {

void TelemetrySpeedCurve(SKD_TelemetryGeometry& curve, const CKD_TelemetryLap& lap, float lapLength, uint32_t colour,
                         float (*x)(uint32_t, uint32_t, float, float)) {
  curve.primitive = ORV::MESHPRIMITIVE_LINESTRIP;
  const uint32_t used = lap.GetUsedCount();
  for (uint32_t i = 0; i < used; ++i) {
    const SDB_TelemetrySample& s = lap.GetSample(i);
    // Height falls as speed rises: 0 km/h lies at y = 400 and 300 km/h at y = 100.
    curve.Add(x(i, used, CKD_TelemetryLap::Distance(s), lapLength), 400.0f - CKD_TelemetryLap::Speed(s), colour);
  }
}

}  // namespace

CKD_ZOTelemetrySpeedGraph::CKD_ZOTelemetrySpeedGraph(const char* name, const CKD_TelemetryLap& a,
                                                     const CKD_TelemetryLap* b, float lapLength)
    : CKD_ZOTelemetryGraph(name, kStartHeight, true) {
  m_fLapLength = lapLength;
  // From -200, 32 steps of 25 reach 600, so 33 lines include both ends.
  BuildGrids(lapLength, -200.0f, 600.0f, -200.0f, 25.0f, 33, true);
  TelemetrySpeedCurve(m_aoSeries[0], a, lapLength, kLapAColour, &SampleX);
  m_bSecondSeries = b && b->GetUsedCount() > 0;
  if (m_bSecondSeries) TelemetrySpeedCurve(m_aoSeries[1], *b, lapLength, kLapBColour, &SampleX);
}
