/*
 * Slides a trackside eye between key frames according to the bike's track position.
 * PrepareKeyFrames turns fractional key positions into track positions and has to come before
 * Sample for records that hold fractions; Update then samples the record and aims the camera.
 * Track positions fall as the bike advances and wrap at the lap length, which shapes the
 * comparisons here.
 */
#include "libs/camera/CKD_TvCamera.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/IKD_TrackSamples.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

bool CKD_TvCamera::Sample(const SKD_Params& p, float x, float L, bool clamp, SKD_Sample& out) {
  const uint32_t n = p.m_uiFramesCount < kMaxKeyFrames ? p.m_uiFramesCount : kMaxKeyFrames;
  if (n == 0) return false;
  const SKD_KeyFrame* k = p.m_aoKeyFrames;
  const float last = k[n - 1].m_fSplinePos;
  if (x < last) x += L;
  auto adjusted = [&](uint32_t i) { return k[i].m_fSplinePos < last ? k[i].m_fSplinePos + L : k[i].m_fSplinePos; };
  uint32_t i = 0;
  bool found = false;
  // Finds the first key whose successor the bike has not yet passed. Keys at 300, 200 and 100 with
  // x 150 give i = 1 and t = 0.5. A single key skips the loop and is returned as it is.
  for (; i + 1 < n; ++i)
    if (!(adjusted(i + 1) > x)) {
      found = true;
      break;
    }
  if (!found) {
    out.m_vPosition = k[n - 1].m_vPosition;
    out.m_fTrackPosition = k[n - 1].m_fSplinePos;
    out.m_fFov = k[n - 1].m_fRadFocal;
    out.m_uIndex = n - 1;
    return true;
  }
  float a = k[i].m_fSplinePos;
  const float b = k[i + 1].m_fSplinePos;
  // A segment rising in position crosses the line, so its start is moved up a lap. Keys 50 and 950
  // on a lap of 1000 with x 20, already raised to 1020, give a = 1050 and t = 0.3; the resulting
  // 1020 wraps back to 20.
  if (a < b) {
    a += L;
    if (!(b <= x)) x += L;
  }
  float t = a == b ? 0.0f : (a - x) / (a - b);
  if (clamp) t = Clamp01(t);
  out.m_vPosition = LerpV(k[i].m_vPosition, k[i + 1].m_vPosition, t);
  float pos = a + t * (b - a);
  if (pos > L) pos -= L;
  out.m_fTrackPosition = pos;
  out.m_fFov = k[i].m_fRadFocal + (k[i + 1].m_fRadFocal - k[i].m_fRadFocal) * t;
  out.m_uIndex = i;
  return true;
}

void CKD_TvCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  // While another camera's id is current, the view is left as the base update had it.
  if (!p || p->m_uiFramesCount == 0 || p->m_iId != d.m_iTvCameraId) return;
  SKD_Sample k;
  if (!Sample(*p, d.m_fTrackPosition, d.m_fTrackLength, true, k)) return;
  d.m_vEye = k.m_vPosition;
  d.m_vUp = GVector3(0.0f, 1.0f, 0.0f);
  if (p->m_bIgnoreTarget) {
    // Pitch about x, then heading about y (angles in radians).
    const float pitch = p->m_vRotation.x;
    const float yaw = p->m_vRotation.y;
    const GVector3 forward(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    d.m_vTarget = d.m_vEye + forward;
  } else {
    d.m_vTarget = d.BikePosition();
  }
  d.m_fFov = k.m_fFov;
  const float degrees = k.m_fFov * 57.295776f;
  // Narrow views push the near plane out: 0.5 at 65 degrees, 1.0 at 32.5, with no jump at the
  // threshold.
  d.m_fNear = degrees < 65.0f ? 32.5f / degrees : 0.5f;
}

// Rewrites the key positions in place, so it may run only once per record: a second pass would
// take track positions for fractions. Only the unbroken run around the first matching sample
// counts. With no match the keys stay as they were.
bool CKD_TvCamera::SKD_Params::PrepareKeyFrames(const IKD_TrackSamples& track) {
  const int32_t count = track.GetSampleCount();
  int32_t seed = -1;
  for (int32_t i = 0; i < count; ++i)
    if (track.GetSampleTvId(i) == m_iId) {
      seed = i;
      break;
    }
  if (seed < 0) return false;
  const bool closed = track.IsClosed();
  // Walk back and forward from the first sample found to the ends of the run.
  int32_t r = seed, s = seed;
  // The step limit and the test against the seed end the walk when the whole closed lap carries
  // this id.
  for (int32_t steps = 0; steps < count; ++steps) {
    int32_t prev = r - 1;
    if (prev < 0) {
      if (!closed) break;
      prev = count - 1;
    }
    if (prev == seed || track.GetSampleTvId(prev) != m_iId) break;
    r = prev;
  }
  for (int32_t steps = 0; steps < count; ++steps) {
    int32_t next = s + 1;
    if (next >= count) {
      if (!closed) break;
      next = 0;
    }
    if (next == r || track.GetSampleTvId(next) != m_iId) break;
    s = next;
  }
  const float L = track.GetTrackLength();
  const float rd = track.GetSampleDistance(r), sd = track.GetSampleDistance(s);
  const GVector3 rp = track.GetSamplePosition(r), sp = track.GetSamplePosition(s);
  const uint32_t n = m_uiFramesCount < kMaxKeyFrames ? m_uiFramesCount : kMaxKeyFrames;
  for (uint32_t i = 0; i < n; ++i) {
    SKD_KeyFrame& k = m_aoKeyFrames[i];
    const float g = k.m_fSplinePos;
    float pos;
    if (sd > rd) {
      // Distances count down to the line, so a run whose last sample lies
      // further from it than its first crosses the finish.
      pos = rd + L + (sd - rd - L) * g;
      if (pos > L) pos -= L;
    } else {
      pos = rd + g * (sd - rd);
    }
    k.m_fSplinePos = pos;
    // Spline points lie on the straight line between the run's ends, not on the track's curve.
    k.m_fSplinePoint = i == 0 ? rp : rp + (sp - rp) * g;
  }
  return true;
}

}  // namespace cameralib
