/*
 * Holds a pilot's start pose and passes tracking and snapshots on to its spline follower.
 * InitFollower or LoadState comes before Track, which does nothing while the follower has no
 * sample.
 */
#include "gamelib/vehicles/CKD_AIPilot.h"

#include <cstring>

void CKD_AIPilot::SetStartPose(const ORV::GVector3& position, const ORV::GVector3& direction,
                               const ORV::GVector3& up, uint8_t flag) {
  m_vStartPosition = position;
  m_vStartDirection = direction;
  m_vStartUp = up;
  m_uStartFlag = flag;
}

void CKD_AIPilot::InitFollower(CKD_SampledSpline* spline, const CKD_SplineLinkTable* links,
                               const ORV::GVector3& position) {
  if (spline && spline->GetNumSamples() > 0) m_oFollower.Init(spline, links, position);
}

void CKD_AIPilot::Track(const ORV::GVector3& position) {
  if (m_oFollower.GetSample()) m_oFollower.Advance(position);
}

void CKD_AIPilot::SaveState(uint8_t block[kStateSize]) {
  // Clearing first gives any bytes the follower leaves unwritten a fixed value.
  std::memset(block, 0, kStateSize);
  m_oFollower.SaveState(block);
}

void CKD_AIPilot::LoadState(const uint8_t block[kStateSize], CKD_SampledSpline* spline,
                            const CKD_SplineLinkTable* links) {
  m_oFollower.RestoreState(block, spline, links);
}
