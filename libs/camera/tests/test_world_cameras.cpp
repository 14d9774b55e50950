// The cameras that do not ride with the bike: TV key-frame sampling and
// preparation against the track, the fall camera's phases and the orbit
// camera's input, limits and obstacles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraTestSupport.h"
#include "libs/camera/CKD_FallCamera.h"
#include "libs/camera/CKD_OrbitCamera.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/IKD_CameraInput.h"
#include "libs/camera/IKD_TrackSamples.h"
#include "orv/Hash.h"

using namespace cameralib;
using namespace cameratest;
using ORV::GVector3;

namespace {

// Key frames at track positions counting down to the line, as the racing
// line's samples carry them.
CKD_TvCamera::SKD_Params TvRecord(std::vector<std::pair<float, GVector3>> frames) {
  CKD_TvCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::TvCamera();
  p.m_iId = 2;
  p.m_uiFramesCount = static_cast<uint32_t>(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    p.m_aoKeyFrames[i].m_fSplinePos = frames[i].first;
    p.m_aoKeyFrames[i].m_vPosition = frames[i].second;
    // The focal values rise by 0.1 from frame to frame, so a blend between two frames shows in the
    // field of view as well as in the position.
    p.m_aoKeyFrames[i].m_fRadFocal = 0.5f + 0.1f * static_cast<float>(i);
  }
  return p;
}

// A closed lap of n samples a metre apart; ids by sample.
class LapSamples : public IKD_TrackSamples {
 public:
  // ids needs one entry for each of the n samples, because GetSampleTvId indexes it directly.
  LapSamples(int n, std::vector<int> ids) : m_n(n), m_ids(std::move(ids)) {}
  int32_t GetSampleCount() const override { return m_n; }
  bool IsClosed() const override { return true; }
  float GetTrackLength() const override { return static_cast<float>(m_n); }
  GVector3 GetSamplePosition(int32_t i) const override { return GVector3(static_cast<float>(i), 0, 0); }
  // Distance is what remains to the line: with n = 100, sample 0 is at 100 and sample 99 at 1.
  float GetSampleDistance(int32_t i) const override { return static_cast<float>(m_n - i); }
  int32_t GetSampleTvId(int32_t i) const override { return m_ids[static_cast<size_t>(i)]; }

 private:
  int m_n;
  std::vector<int> m_ids;
};

}  // namespace

TEST(TvCamera, SamplingBetweenAndBeyondKeyFrames) {
  const CKD_TvCamera::SKD_Params p = TvRecord({{80, {0, 0, 0}}, {60, {10, 0, 0}}, {40, {30, 0, 0}}});
  struct Case {
    float x;
    float eyeX;
    float trackPosition;
  };
  // Position 70 is halfway from 80 to 60, so x is halfway from 0 to 10. Position 50 is halfway
  // along the next pair and gives 20. Positions 60 and 40 fall exactly on key frames.
  const Case cases[] = {
      {70, 5, 70}, {60, 10, 60}, {50, 20, 50}, {40, 30, 40},
      // Positions count down along the stretch; one past its end wraps
      // round the lap to before its start: the first key frame.
      {30, 0, 80}, {90, 0, 80},
  };
  for (const Case& c : cases) {
    // A new sample for each case, so a call that leaves a field unwritten cannot pass on the
    // previous result.
    CKD_TvCamera::SKD_Sample s;
    ASSERT_TRUE(CKD_TvCamera::Sample(p, c.x, 100.0f, true, s));
    EXPECT_NEAR(s.m_vPosition.x, c.eyeX, 1e-4f) << c.x;
    EXPECT_NEAR(s.m_fTrackPosition, c.trackPosition, 1e-4f) << c.x;
  }
  // With no pair to blend, the last key frame unchanged.
  CKD_TvCamera::SKD_Params one = p;
  one.m_uiFramesCount = 1;
  CKD_TvCamera::SKD_Sample s;
  ASSERT_TRUE(CKD_TvCamera::Sample(one, 10, 100, true, s));
  // The bike's position of 10 is ignored here: the sample carries the key frame's own position of
  // 80.
  EXPECT_FLOAT_EQ(s.m_fTrackPosition, 80.0f);
  // Without key frames there is nothing to sample, and the call answers false.
  one.m_uiFramesCount = 0;
  EXPECT_FALSE(CKD_TvCamera::Sample(one, 50, 100, true, s));
}

TEST(TvCamera, WritesOnlyWhenTheBikeIsOnItsStretch) {
  CKD_TvCamera::SKD_Params p = TvRecord({{80, {0, 5, 0}}, {60, {10, 5, 0}}});
  CKD_TvCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {3, 0, 20}, 20);
  d.m_fTrackLength = 100;
  d.m_fTrackPosition = 70;
  // A marker no key frame could produce: if it survives the update, the camera wrote no eye.
  d.m_vEye = GVector3(-1, -1, -1);
  // The record made by TvRecord has id 2, so with id 3 the camera must stay silent even though the
  // bike's position lies between its key frames.
  d.m_iTvCameraId = 3;
  camera.Update(d);
  ExpectNear(d.m_vEye, {-1, -1, -1});
  d.m_iTvCameraId = 2;
  camera.Update(d);
  // Position 70 is halfway between the two frames: x = 5, and the field of view is halfway from
  // 0.5 to 0.6. The target is the bike's position itself.
  ExpectNear(d.m_vEye, {5, 5, 0});
  ExpectNear(d.m_vTarget, {3, 0, 20});
  EXPECT_NEAR(d.m_fFov, 0.55f, 1e-5f);
  // The near plane is 32.5 divided by the field of view in degrees. At 0.55 rad, about 31.5
  // degrees, it is about 1.03, and a narrower view pushes it further out.
  EXPECT_NEAR(d.m_fNear, 32.5f / (0.55f * 57.295776f), 1e-4f);
  // Looking along its rotation instead: a quarter turn about y looks along +x.
  p.m_bIgnoreTarget = 1;
  // The record is changed after SetParams and the next update follows it, so the camera reads the
  // caller's record and does not work from a copy.
  p.m_vRotation = GVector3(0, 1.5707964f, 0);
  camera.Update(d);
  // The target is set one unit from the eye along the view direction.
  ExpectNear(d.m_vTarget - d.m_vEye, {1, 0, 0});
}

TEST(TvCamera, PrepareKeyFramesMapsFractionsOntoTheRun) {
  // Run of id 2 on samples 20..29, and one crossing the line: 95..99, 0..4.
  std::vector<int> ids(100, -1);
  for (int i = 20; i < 30; ++i) ids[static_cast<size_t>(i)] = 2;
  // The samples are listed in driving order. In index order this run falls apart into 0..4 and
  // 95..99, and its start has to be found at 95.
  for (int i : {95, 96, 97, 98, 99, 0, 1, 2, 3, 4}) ids[static_cast<size_t>(i)] = 7;
  LapSamples lap(100, ids);
  // Before preparation m_fSplinePos holds a fraction of the run, 0 for its first sample and 1 for
  // its last.
  CKD_TvCamera::SKD_Params p = TvRecord({{0.0f, {}}, {0.5f, {}}, {1.0f, {}}});
  // Replaces the fractions in the record with track positions. The run goes from 80 at sample 20
  // to 71 at sample 29, so the fraction 0.5 becomes 80 - 0.5 * 9 = 75.5, between two samples.
  ASSERT_TRUE(p.PrepareKeyFrames(lap));
  EXPECT_FLOAT_EQ(p.m_aoKeyFrames[0].m_fSplinePos, 80.0f);
  EXPECT_FLOAT_EQ(p.m_aoKeyFrames[1].m_fSplinePos, 75.5f);
  EXPECT_FLOAT_EQ(p.m_aoKeyFrames[2].m_fSplinePos, 71.0f);
  ExpectNear(p.m_aoKeyFrames[2].m_fSplinePoint, {29, 0, 0});

  CKD_TvCamera::SKD_Params q = TvRecord({{0.0f, {}}, {1.0f, {}}});
  q.m_iId = 7;
  ASSERT_TRUE(q.PrepareKeyFrames(lap));
  // The position rises from 5 to 96 over this run although the bike moves forward, because the
  // count starts again at the line.
  EXPECT_FLOAT_EQ(q.m_aoKeyFrames[0].m_fSplinePos, 5.0f);   // sample 95
  EXPECT_FLOAT_EQ(q.m_aoKeyFrames[1].m_fSplinePos, 96.0f);  // sample 4
  // No sample carries id 9, so there is no run to map onto and the preparation fails.
  q.m_iId = 9;
  EXPECT_FALSE(q.PrepareKeyFrames(lap));
}

TEST(FallCamera, StartsFromTheCockpitDistanceAndStopsAfterBothPhases) {
  CKD_FallCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::FallCamera();
  p.m_fCockpitInitDistFromBike = 7.0f;
  p.m_fFirstPhaseDuration = 1.0f;
  p.m_fSecondPhaseDuration = 1.0f;
  CKD_FallCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 20);
  // This eye is the root of 1 + 9 from the bike, about 3.16, clearly different from the cockpit
  // distance of 7.
  d.m_vEye = GVector3(0, 1, -3);
  d.m_bBikeVisible = 0;  // the crash was seen from the cockpit
  camera.Activate(d);
  // From the cockpit the eye is practically on the bike, so the radius comes from the record and
  // not from the measured distance.
  EXPECT_FLOAT_EQ(camera.GetRadius(), 7.0f);
  EXPECT_EQ(camera.GetPhase(), CKD_FallCamera::PHASE_SWING);

  // A second camera activated with the same eye but a visible bike: now the measured distance is
  // the starting radius.
  CKD_FallCamera seen;
  seen.SetParams(&p);
  d.m_bBikeVisible = 1;
  seen.Activate(d);
  EXPECT_NEAR(seen.GetRadius(), std::sqrt(10.0f), 1e-5f);

  d.m_vRiderPosition = GVector3(2, 0, 8);
  int frames = 0;
  // The cap of 600 frames ends the loop even if the last phase is never reached; the check after
  // it then fails.
  while (camera.GetPhase() != CKD_FallCamera::PHASE_DONE && frames < 600) {
    camera.Update(d);
    ++frames;
  }
  EXPECT_EQ(camera.GetPhase(), CKD_FallCamera::PHASE_DONE);
  // Two phases of one second in about 120 updates correspond to a frame time of 1/60 s. The margin
  // of 3 leaves room for rounding and for the changes of phase.
  EXPECT_NEAR(static_cast<float>(frames), 120.0f, 3.0f);
  const GVector3 eye = d.m_vEye, target = d.m_vTarget;
  for (int i = 0; i < 10; ++i) camera.Update(d);
  // Zero tolerance: once done, further updates must not move the view at all, not even by a slow
  // drift.
  ExpectNear(d.m_vEye, eye, 0.0f);
  ExpectNear(d.m_vTarget, target, 0.0f);
}

namespace {

class FakeOrbitInput : public IKD_CameraInput {
 public:
  int32_t GetActionValue(uint64_t hash) const override {
    // Only these two actions have a value. Their opposites read 0, so a negative number here
    // stands for pushing the other way.
    if (hash == ORV::Hash64("UP")) return up;
    if (hash == ORV::Hash64("LEFT")) return left;
    return 0;
  }
  int32_t up = 0;
  int32_t left = 0;
};

CKD_OrbitCamera::SKD_Params OrbitRecord() {
  CKD_OrbitCamera::SKD_Params p;
  p.m_uiClassId = ClassIds::OrbitCamera();
  p.m_fMinVerticalAngle = -0.2f;
  p.m_fMaxVerticalAngle = 1.0f;
  p.m_vDegsPerSecond = GVector3(180, 180, 0);
  // A halving time of 0 turns the smoothing off, so the angles follow the input directly and can
  // be compared exactly with the limits.
  p.m_fFilterErrorHalfingTime = 0.0f;
  return p;
}

}  // namespace

TEST(OrbitCamera, PitchInputStaysWithinItsLimits) {
  CKD_OrbitCamera::SKD_Params p = OrbitRecord();
  CKD_OrbitCamera camera;
  camera.SetParams(&p);
  FakeOrbitInput input;
  camera.BindInput(&input);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 0);
  d.m_vEye = GVector3(0, 2, -6);
  // The starting angles come from the eye already in the data, so the eye has to be set before the
  // camera is activated.
  camera.Activate(d);
  EXPECT_FLOAT_EQ(camera.Axis(CKD_OrbitCamera::ACT_UP, CKD_OrbitCamera::ACT_DOWN), 0.0f);
  // Full deflection is held for 300 frames in each direction. The limits are checked after every
  // frame, since a brief overshoot would be missed by a check at the end.
  for (int32_t value : {128, -128}) {
    input.up = value;
    for (int i = 0; i < 300; ++i) {
      camera.Update(d);
      ASSERT_GE(camera.GetPitch(), p.m_fMinVerticalAngle);
      ASSERT_LE(camera.GetPitch(), p.m_fMaxVerticalAngle);
    }
    EXPECT_FLOAT_EQ(camera.GetPitch(), value > 0 ? p.m_fMaxVerticalAngle : p.m_fMinVerticalAngle);
  }
  // Turning: yaw stays within (-pi, pi].
  input.left = 128;
  for (int i = 0; i < 500; ++i) {
    camera.Update(d);
    ASSERT_LE(std::fabs(camera.GetYaw()), 3.1416f);
  }
  // The fake input still holds LEFT at 128, so a result of 0 shows that an unbound camera no
  // longer reads it.
  camera.BindInput(nullptr);
  EXPECT_FLOAT_EQ(camera.Axis(CKD_OrbitCamera::ACT_LEFT, CKD_OrbitCamera::ACT_RIGHT), 0.0f);
}

TEST(OrbitCamera, AnObstacleLiftsTheEye) {
  CKD_OrbitCamera::SKD_Params p = OrbitRecord();
  p.m_fDistance = 4.0f;
  p.m_vAtOffset = GVector3(0, 0, 0);
  // Widens the lower limit so that the level starting view, at pitch 0, is well inside the range.
  p.m_fMinVerticalAngle = -1.0f;
  CKD_OrbitCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  PlaceBike(d, {0, 0, 0}, 0);
  d.m_vEye = GVector3(0, 0, -4);
  d.m_vTarget = GVector3(0, 0, 0);
  camera.Activate(d);
  // The eye would stand at (0, 0, -4); an obstacle 1 m from it (q = 1).
  SKD_CameraObstacle obstacles[2];
  obstacles[0].m_vPosition = GVector3(0, 0, -5);
  obstacles[0].m_fRadius = 1.5f;
  // This entry lies exactly where the eye would stand, so it would have the strongest effect if
  // its radius of 0 did not exclude it.
  obstacles[1].m_vPosition = GVector3(0, 0, -4);  // radius 0: an empty entry
  d.m_pObstacles = obstacles;
  d.m_iObstacleCount = 2;
  camera.Update(d);
  EXPECT_NEAR(d.m_vEye.y, 1.3225f, 1e-4f);
  // The pitch follows the lifted eye: it now looks down at the bike.
  EXPECT_NEAR(camera.GetPitch(), std::atan2(1.3225f, 4.0f), 1e-4f);
}

TEST(StillCamera, WritesItsRecord) {
  CKD_StillCamera::SKD_Params p;
  p.m_vPosition = GVector3(1, 2, 3);
  p.m_vAt = GVector3(4, 5, 6);
  // An up vector along z differs from the usual y axis, so the check shows that it is copied from
  // the record.
  p.m_vUp = GVector3(0, 0, 1);
  p.m_fRadFocal = 0.7f;
  CKD_StillCamera camera;
  camera.SetParams(&p);
  SKD_CameraData d;
  // No bike is placed and Activate is not called: the view depends on the record alone.
  camera.Update(d);
  ExpectNear(d.m_vEye, p.m_vPosition);
  ExpectNear(d.m_vTarget, p.m_vAt);
  ExpectNear(d.m_vUp, p.m_vUp);
  EXPECT_FLOAT_EQ(d.m_fFov, 0.7f);
}
