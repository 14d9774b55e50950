/*
 * Turns a list of distances along a sampled spline into a vertex buffer of flat quads and draws
 * them all in one call. Build measures the spline with RealEndDistance, asks BarAt for the corners
 * of each bar and writes six vertices per bar; Render then draws just the bars that Build
 * completed. The ready flag and the bar count link the two, so nothing is drawn until a Build has
 * succeeded with at least one bar. The object owns its vertex buffer and declaration.
 */
#include "gamelib/racerender/worlds/CKD_DrawableLine.h"

#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/BoundingSphere.h"
#include "gamelib/racerender/worlds/RaceAidDrawing.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "orv/Report.h"

namespace ORV {

CKD_DrawableLine::CKD_DrawableLine() {
  SetName(TString<char>("DrawLine"));
  SetObjectCategory(this, "Dynamic");
}

CKD_DrawableLine::~CKD_DrawableLine() {
  if (m_pVertices) m_pVertices->Release();
  if (m_pDeclaration) m_pDeclaration->Release();
}

float CKD_DrawableLine::RealEndDistance(const CKD_SampledSpline& spline) {
  const int32_t n = spline.GetNumSamples();
  if (n <= 0) return 0.0f;
  int32_t nearest = 0;
  for (int32_t i = 1; i < n; ++i)
    if (spline.GetSample(i)->m_fDistanceToEnd < spline.GetSample(nearest)->m_fDistanceToEnd) nearest = i;
  // An open spline ends at its last sample: the first sample's distance to
  // the end is the whole length. A closed one ends between the sample
  // nearest to its end and the next.
  if (!spline.IsClosed()) return spline.GetSample(0)->m_fDistanceToEnd;
  const CKD_SplineInfo* a = spline.GetSample(nearest);
  const CKD_SplineInfo* b = spline.GetNextSampleId(a, 1);
  return b->m_fDistanceToEnd + (b->m_vPos - a->m_vPos).Length();
}

bool CKD_DrawableLine::BarAt(const CKD_SampledSpline& spline, float d, float width, float height, SBar& out) {
  const int32_t n = spline.GetNumSamples();
  const float length = RealEndDistance(spline);
  if (n <= 0 || d > length || d < 0.0f) return false;
  // Distances from the start grow along the samples: L - distance to end.
  int32_t i = 0;
  while (i + 1 < n && length - spline.GetSample(i + 1)->m_fDistanceToEnd <= d) ++i;
  // Past the last sample the partner comes from GetNextSampleId, and the segment is taken to end
  // at the full length.
  const CKD_SplineInfo* a = spline.GetSample(i);
  const CKD_SplineInfo* b = (i + 1 < n) ? spline.GetSample(i + 1) : spline.GetNextSampleId(a, 1);
  const float from = length - a->m_fDistanceToEnd;
  const float to = (i + 1 < n) ? length - b->m_fDistanceToEnd : length;
  // With open samples at 0, 10 and 20 and d = 15, the segment starts at sample 1 and t = (15 - 10)
  // / (20 - 10) = 0.5. At d = 20 the segment has no length, so t stays 0 and the division by zero
  // is avoided.
  const float t = to > from ? (d - from) / (to - from) : 0.0f;
  const GVector3 centre = a->m_vPos + (b->m_vPos - a->m_vPos) * t;
  GVector3 side = a->m_vSide + (b->m_vSide - a->m_vSide) * t;
  // Two opposed side vectors can cancel out when blended; a near-zero vector has no direction to
  // normalize, so the earlier sample's side is used.
  if (side.Length() < 0.000001f)
    side = a->m_vSide;
  else
    side.Normalize();
  const float toSide = a->m_fRoomSide + (b->m_fRoomSide - a->m_fRoomSide) * t;
  const float toOther = a->m_fRoomOther + (b->m_fRoomOther - a->m_fRoomOther) * t;
  const GVector3 along = side ^ GVector3(0.0f, 1.0f, 0.0f);
  const GVector3 half = along * (width * 0.5f);
  // Raised once for the bar and once more for its vertices, as the lines
  // have always been drawn.
  const GVector3 up(0.0f, 2.0f * height, 0.0f);
  const GVector3 right = centre - side * toOther + up, left = centre + side * toSide + up;
  out = {right - half, right + half, left - half, left + half};
  return true;
}

int32_t CKD_DrawableLine::Build(float width, float height, const float* distances, int32_t count, uint32_t colour,
                                const CKD_SampledSpline& spline) {
  // Cleared first, so any early return leaves the object undrawn even though an older buffer is
  // still held.
  m_bReady = false;
  m_iBars = 0;
  m_uColour = colour;
  if (!distances || count <= 0) return 0;
  IVertexBuffer* buffer = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, static_cast<unsigned>(count) * 6u,
                                                       nullptr, MEMPOOL_MANAGED);
  if (!buffer) return 0;
  if (!buffer->Lock(BUFFERLOCK_WRITE)) {
    buffer->Release();
    return 0;
  }
  // The vertices are written in the spline's own coordinates, hence the identity matrix; the huge
  // sphere spares computing real bounds for bars spread along the track.
  SetLocalBoundingSphere(CBoundingSphere(GVector3(0.0f, 0.0f, 0.0f), 1000000.0f));
  SetLocalMatrix(GMatrix(IdentityFlag));
  const float length = RealEndDistance(spline);
  int32_t bars = 0;
  for (; bars < count; ++bars) {
    SBar bar;
    if (distances[bars] > length) {
      Report("i_apfDistances[i] > fFirstSplineInfoRealEndDist");
      break;
    }
    // A negative distance or an empty spline also ends the bars here, without a report.
    if (!BarAt(spline, distances[bars], width, height, bar)) break;
    // Two triangles: (left-back, right-front, right-back) and (left-back,
    // left-front, right-front), which together cover the bar.
    const GVector3 corners[6] = {bar.leftBack, bar.rightFront, bar.rightBack,
                                 bar.leftBack, bar.leftFront,  bar.rightFront};
    for (int32_t k = 0; k < 6; ++k) {
      const unsigned v = static_cast<unsigned>(bars * 6 + k);
      buffer->SetXYZ(v, corners[k].x, corners[k].y, corners[k].z);
      buffer->SetN(v, 0.0f, 1.0f, 0.0f);
      buffer->SetC(v, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  buffer->Unlock();
  // The old buffer is let go only once its replacement is filled.
  if (m_pVertices) m_pVertices->Release();
  m_pVertices = buffer;
  m_iBars = bars;
  m_bReady = true;
  return bars;
}

void CKD_DrawableLine::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  if (!m_bReady || m_iBars == 0) return;
  // The buffer has room for every requested distance, but only finished bars hold vertices: 3 bars
  // out of 5 draw 6 triangles.
  const RaceAidDrawing::SDraw all{0, static_cast<uint32_t>(m_iBars) * 2u};
  RaceAidDrawing::Draw(context, m_pVertices, &m_pDeclaration, MESHPRIMITIVE_TRIANGLELIST, &all, 1, m_uColour);
}

}  // namespace ORV
