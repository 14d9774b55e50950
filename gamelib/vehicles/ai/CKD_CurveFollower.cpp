/*
 * Walks a current sample along a sampled spline as a tracked point moves, and measures that point
 * against the sample's local frame. Init, InitAt, Reset and SetSample choose a sample outright,
 * and Advance steps from there to neighbouring samples. These paths end in Precompute, which
 * refreshes the frame when the sample changed and then the distance and fraction. Advance picks
 * its direction from the stored tangent, so a sample must be set before it can move. SaveState and
 * RestoreState carry the frame and a sample index through a byte block.
 */
#include "gamelib/vehicles/ai/CKD_CurveFollower.h"

#include <cstring>

#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;

namespace {

// Writes the float's bit pattern low byte first whatever the host's byte order: 1.0f (0x3F800000)
// becomes 00 00 80 3F.
void FollowerPutF32(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
float FollowerGetF32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting, since a promoted int of 0x80 or more shifted
  // by 24 would reach the sign bit.
  const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
void FollowerPutVec(uint8_t* p, const GVector3& v) {
  FollowerPutF32(p, v.x);
  FollowerPutF32(p + 4, v.y);
  FollowerPutF32(p + 8, v.z);
}
GVector3 FollowerGetVec(const uint8_t* p) {
  return GVector3(FollowerGetF32(p), FollowerGetF32(p + 4), FollowerGetF32(p + 8));
}

}  // namespace

void CKD_CurveFollower::WarnFarPosition(const GVector3& p) {
  // The limit is on the squared length, so it means 1e8 units from the origin. NaN fails every
  // ordered comparison, hence the separate self-equality tests. The position is only reported, and
  // the caller carries on with it.
  if (p.Length2() > 1e16f || !(p.x == p.x && p.y == p.y && p.z == p.z)) {
    Physics::Report("i_vPos initialized", "CKD_CurveFollower::Init", "i_vPos not initialized");
  }
}

void CKD_CurveFollower::NeutralFrame() {
  m_vSide = GVector3(0.0f, 0.0f, 1.0f);
  m_vUp = GVector3(0.0f, 1.0f, 0.0f);
  m_vTangent = GVector3(1.0f, 0.0f, 0.0f);
  m_vSegment = GVector3(2.0f, 0.0f, 0.0f);
  m_fFraction = 0.0f;
  m_fDistance = 0.0f;
}

void CKD_CurveFollower::Init(CKD_SampledSpline* spline, const CKD_SplineLinkTable* links, const GVector3& position) {
  WarnFarPosition(position);
  m_pLinks = links;
  Reset(spline, position);
}

void CKD_CurveFollower::InitAt(CKD_SampledSpline* spline, const CKD_SplineInfo* sample,
                               const CKD_SplineLinkTable* links, const GVector3& position) {
  WarnFarPosition(position);
  m_pLinks = links;
  m_pSpline = spline;
  // A sample that does not belong to this spline is refused, because later steps look up its index
  // here.
  m_pSample = (spline && spline->IndexOf(sample) >= 0) ? sample : nullptr;
  if (m_pSample) Precompute(position, true);
  else NeutralFrame();
}

void CKD_CurveFollower::Reset(CKD_SampledSpline* spline, const GVector3& position) {
  m_pSpline = spline;
  m_pSample = spline ? spline->FindNearestSample(position) : nullptr;
  if (!m_pSample) {
    Physics::Report("m_poCurrentSplineInfo", "CKD_CurveFollower::Reset", "m_poCurrentSplineInfo == NULL??");
    return;
  }
  Precompute(position, true);
}

void CKD_CurveFollower::SetSample(CKD_SampledSpline* spline, const CKD_SplineInfo* sample) {
  m_pSpline = spline;
  m_pSample = (spline && spline->IndexOf(sample) >= 0) ? sample : nullptr;
  if (m_pSample) Precompute(m_pSample->m_vPos, true);
}

void CKD_CurveFollower::Precompute(const GVector3& p, bool rebuildFrame) {
  if (!m_pSpline || !m_pSample) return;
  // The frame depends only on the current sample, so it can be kept while the point moves within
  // reach of the same one.
  if (rebuildFrame) {
    m_vUp = GVector3(0.0f, 1.0f, 0.0f);
    const int32_t i = m_pSpline->IndexOf(m_pSample);
    const int32_t n = m_pSpline->GetNumSamples();
    if (n < 2) {
      m_vSegment = GVector3(0.0f, 0.0f, 1.0f);
    } else if (i + 1 < n) {
      m_vSegment = m_pSpline->GetSample(i + 1)->m_vPos - m_pSample->m_vPos;
    } else if (m_pSpline->IsClosed()) {
      m_vSegment = m_pSpline->GetSample(0)->m_vPos - m_pSample->m_vPos;
    } else {
      // The last sample of an open spline has no successor, so it borrows the segment leading into
      // it, which still points forward. Here n is at least 2, so i - 1 is valid.
      m_vSegment = m_pSample->m_vPos - m_pSpline->GetSample(i - 1)->m_vPos;
    }
    // Squared length again: samples closer than 1 mm (if units are metres) count as coincident,
    // and the division below would blow up on a zero segment.
    if (m_vSegment.Length2() < 1e-6f) {
      Physics::Report("|segment| > 0", "CKD_CurveFollower::Precompute",
                      "distanza tra due campioni della spline TROPPO piccola");
      m_vSegment = GVector3(0.0f, 0.0f, 1e-3f);  // keeps the frame finite
    }
    m_vTangent = m_vSegment / m_vSegment.Length();
    GVector3 side = m_vUp ^ m_vTangent;
    const float len = side.Length();
    // Up and tangent are parallel on a vertical segment, which leaves no cross product to
    // normalise, so a fixed axis stands in.
    m_vSide = len > 1e-6f ? side / len : GVector3(1.0f, 0.0f, 0.0f);
  }
  const GVector3 v = p - m_pSample->m_vPos;
  // Only the part of the offset along the tangent counts. With a sample 100 from the end and a
  // point 3 further along, the distance is 97; on a segment of length 10 the fraction is 0.3. The
  // fraction is not clamped and goes negative behind the sample.
  m_fDistance = m_pSample->m_fDistanceToEnd - v * m_vTangent;
  const float seg2 = m_vSegment.Length2();
  m_fFraction = seg2 > 0.0f ? (v * m_vSegment) / seg2 : 0.0f;
}

bool CKD_CurveFollower::Advance(const GVector3& p, const SKD_SampledSplineLinkNode** link) {
  if (!m_pSpline || !m_pSample) return false;
  bool stepped = false;
  const int32_t n = m_pSpline->GetNumSamples();
  // The direction is chosen once per call, so the loop cannot oscillate between two samples.
  const int32_t dir = ((p - m_pSample->m_vPos) * m_vTangent) > 0.0f ? 1 : -1;
  // At most one lap of samples per call.
  for (int32_t k = 0; k < n; ++k) {
    const CKD_SplineInfo* next = m_pSpline->GetRelativeSample(m_pSample, dir);
    if (!next) return true;  // past an end of an open spline
    // Steps only once the point has reached the plane through the next sample. With samples at 0,
    // 10, 20 and 30 and 10 current, a point at 25 moves on to 20, while one at 7 stays at 10 with
    // fraction -0.3.
    if (((p - next->m_vPos) * (next->m_vPos - m_pSample->m_vPos)) < 0.0f) break;
    m_pSample = next;
    stepped = true;
    if (m_pLinks) {
      const SKD_SampledSplineLinkNode* node = m_pLinks->Find(m_pSpline, m_pSpline->IndexOf(next));
      // When several samples are passed in one call, the last link met wins. Without one, the
      // caller's pointer is left untouched, so it should be initialised beforehand.
      if (link && node) *link = node;
    }
  }
  Precompute(p, stepped);
  return false;
}

int32_t CKD_CurveFollower::GetSampleIndex() const { return m_pSpline ? m_pSpline->IndexOf(m_pSample) : -1; }

const CKD_SplineInfo* CKD_CurveFollower::GetSampleAhead(int32_t n) const {
  if (!m_pSpline || !m_pSample) return nullptr;
  const CKD_SplineInfo* s = m_pSpline->GetRelativeSample(m_pSample, n);
  if (s) return s;
  Physics::Report("i_iNodeToJump >= 0", "CKD_CurveFollower::GetSampleAhead", "i_iNodeToJump < 0 NON implementato...");
  return m_pSpline->GetSample(m_pSpline->GetNumSamples() - 1);
}

float CKD_CurveFollower::GetLateralOffset(const GVector3& point) const {
  return m_pSample ? (point - m_pSample->m_vPos) * m_vSide : 0.0f;
}

void CKD_CurveFollower::SaveState(uint8_t block[kStateSize]) {
  m_iSavedSample = GetSampleIndex();
  FollowerPutVec(block, m_vSide);
  FollowerPutVec(block + 12, m_vUp);
  FollowerPutVec(block + 24, m_vTangent);
  FollowerPutVec(block + 36, m_vSegment);
  FollowerPutF32(block + 48, m_fFraction);
  FollowerPutF32(block + 52, m_fDistance);
  // The sample travels as an index, since a pointer means nothing in another process; -1 survives
  // the unsigned round trip.
  const uint32_t u = static_cast<uint32_t>(m_iSavedSample);
  for (int i = 0; i < 4; ++i) block[56 + i] = static_cast<uint8_t>(u >> (8 * i));
}

void CKD_CurveFollower::RestoreState(const uint8_t block[kStateSize], CKD_SampledSpline* spline,
                                     const CKD_SplineLinkTable* links) {
  m_vSide = FollowerGetVec(block);
  m_vUp = FollowerGetVec(block + 12);
  m_vTangent = FollowerGetVec(block + 24);
  m_vSegment = FollowerGetVec(block + 36);
  m_fFraction = FollowerGetF32(block + 48);
  m_fDistance = FollowerGetF32(block + 52);
  m_iSavedSample = static_cast<int32_t>(static_cast<uint32_t>(block[56]) | static_cast<uint32_t>(block[57]) << 8 |
                                        static_cast<uint32_t>(block[58]) << 16 |
                                        static_cast<uint32_t>(block[59]) << 24);
  m_pSpline = spline;
  m_pLinks = links;
  // A snapshot from elsewhere may name a sample this spline lacks.
  const bool valid = spline && m_iSavedSample >= 0 && m_iSavedSample < spline->GetNumSamples();
  // With no valid sample, Advance and Precompute do nothing and the lateral offset reads 0 until a
  // sample is set again.
  m_pSample = valid ? spline->GetSample(m_iSavedSample) : nullptr;
}
