// Tracks of every key kind: evaluation against hand-computed poses, the
// key search, key removal, transforms, basis changes, delta conversion and
// their archive records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/AnimTrackManager.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/tests/AnimTestSupport.h"

namespace ORV {
namespace {

using animtest::AxisAngle;
using animtest::Near;
using animtest::SameRotation;

constexpr float kPi = 3.14159265358979f;

// Makes a track of the given kind from a list of keys. The caller owns the one reference and must
// Release() it.
template <class Track>
Track* MakeTrack(const std::vector<typename Track::KeyType>& keys) {
  Track* track = static_cast<Track*>(Track::Create());
  EXPECT_TRUE(track->SetKeyFrames(keys.data(), static_cast<unsigned>(keys.size())));
  return track;
}

SEulerLinearKeyFrame EulerLinearKey(GVector3 rotation, GVector3 position, float time) {
  return SEulerLinearKeyFrame{rotation, position, time};
}

SQuaternionLinearKeyFrame QuatKey(GQuaternion q, GVector3 p, float time) { return SQuaternionLinearKeyFrame{q, p, time}; }

class AnimTrackTest : public ::testing::Test {
 protected:
  void SetUp() override { animtest::RegisterAll(); }
};

// One case per key kind: a track, a time, and the pose worked out by hand.
struct EvaluationCase {
  const char* name;
  // A factory instead of a finished track, so each track is created only when its case runs and is
  // released by the same pass of the loop.
  std::function<IAnimTrack*()> make;
  float time;
  GQuaternion rotation;
  GVector3 translation;
};

TEST_F(AnimTrackTest, EveryKeyKindEvaluatesToTheHandComputedPose) {
  const GVector3 zero(0, 0, 0);
  const std::vector<EvaluationCase> cases = {
      {"constant",
       [] {
         auto* t = static_cast<CAnimTrackConstant*>(CAnimTrackConstant::Create());
         // The case asks for time 7, though a constant track has no keys: the pose must come back
         // unchanged at whatever time is asked.
         t->SetPose(AxisAngle(0, 1, 0, 0.5f), GVector3(1, 2, 3));
         return t;
       },
       7.0f, AxisAngle(0, 1, 0, 0.5f), GVector3(1, 2, 3)},
      // A quarter of the way through: a quarter of the angle and the path.
      {"Euler linear",
       [=] {
         // Time 0.5 of a segment 2 long gives s = 0.25, so the angle is pi/2 * 0.25 = pi/8 and the
         // position (2, 4, 6) * 0.25 = (0.5, 1, 1.5).
         return MakeTrack<CAnimTrackEulerLinear>(
             {EulerLinearKey(zero, zero, 0.0f), EulerLinearKey(GVector3(0, 0, kPi / 2), GVector3(2, 4, 6), 2.0f)});
       },
       0.5f, AxisAngle(0, 0, 1, kPi / 8), GVector3(0.5f, 1.0f, 1.5f)},
      // h00 = h01 = 0.5 and h10 = 0.125 at s = 0.5: 0.5 * 1 + 0.125 * 2.
      {"Euler Hermite C1",
       [=] {
         // The fields run rotation, rotation tangent, position, position tangent, time. The
         // rotation tangents are zero, which leaves h01 * pi/2 = pi/4. For the position, the first
         // key's tangent 2 counts, while the second key's is zero and adds nothing.
         return MakeTrack<CAnimTrackEulerHermiteC1>({{zero, zero, zero, GVector3(2, 0, 0), 0.0f},
                                                     {GVector3(kPi / 2, 0, 0), zero, GVector3(1, 0, 0), zero, 1.0f}});
       },
       0.5f, AxisAngle(1, 0, 0, kPi / 4), GVector3(0.75f, 0, 0)},
      // Outgoing control 1, incoming 2 * 3 - 5 = 1: B(0, 1, 1, 3; 0.5) = 1.125.
      {"Euler Bezier C1",
       [=] {
         // The second key stores only its outgoing control, 5. The incoming one is that control
         // mirrored about the key's position 3, which gives 1. At 0.5 the weights are 1/8, 3/8,
         // 3/8 and 1/8, so x = 0.375 + 0.375 + 0.375 = 1.125.
         return MakeTrack<CAnimTrackEulerBezierC1>({{zero, zero, zero, GVector3(1, 0, 0), 0.0f},
                                                    {zero, zero, GVector3(3, 0, 0), GVector3(5, 0, 0), 1.0f}});
       },
       0.5f, GQuaternion(0, 0, 0, 1), GVector3(1.125f, 0, 0)},
      // Position x on the time curve u^3: t = 0.125 gives u = 0.5 and
      // B(0, 0, 4, 8; 0.5) = 2.5. Rotation z on the straight time curve
      // (handles at thirds): u = t, B(0, pi/6, pi/3, pi/2; 0.125) = pi/16.
      {"Euler Bezier C0 Point3",
       [=] {
         // Both keys start zeroed, and only the handles facing the shared segment are filled: the
         // outgoing ones of a and the incoming ones of b. The zeroed fields left over are the
         // segment's start values or belong to the outer sides.
         SEulerBezierC0Point3KeyFrame a{}, b{};
         a.m_vRotationOut = GVector3(0, 0, kPi / 6);
         a.m_vRotationOutTimes = GVector3(1.0f / 3, 1.0f / 3, 1.0f / 3);
         // With the incoming times of b also zero, the time controls are 0, 0, 0, 1, which is the
         // curve u^3. The position at u = 0.5 is then 3/8 * 4 + 1/8 * 8 = 2.5.
         a.m_vPositionOutTimes = GVector3(0, 0, 0);
         a.m_fTime = 0.0f;
         b.m_vRotation = GVector3(0, 0, kPi / 2);
         b.m_vRotationIn = GVector3(0, 0, kPi / 3);
         b.m_vRotationInTimes = GVector3(2.0f / 3, 2.0f / 3, 2.0f / 3);
         b.m_vPosition = GVector3(8, 0, 0);
         b.m_vPositionIn = GVector3(4, 0, 0);
         b.m_vPositionInTimes = GVector3(0, 0, 0);
         b.m_fTime = 1.0f;
         return MakeTrack<CAnimTrackEulerBezierC0Point3>({a, b});
       },
       0.125f, AxisAngle(0, 0, 1, kPi / 16), GVector3(2.5f, 0, 0)},
      {"quaternion linear",
       [=] {
         // The first key is at time 1, not 0, so s must be measured from the segment's start: (2 -
         // 1) / (3 - 1) = 0.5, half of the quarter turn and half of the path.
         return MakeTrack<CAnimTrackQuaternionLinear>(
             {QuatKey(GQuaternion(0, 0, 0, 1), zero, 1.0f), QuatKey(AxisAngle(0, 1, 0, kPi / 2), GVector3(0, 2, 0), 3.0f)});
       },
       2.0f, AxisAngle(0, 1, 0, kPi / 4), GVector3(0, 1, 0)},
      // squad(I, I, I, 90 deg about Z; 0.5) = slerp(45 deg, I; 0.5) = 22.5 deg.
      {"quaternion cubic",
       [=] {
         const GQuaternion id(0, 0, 0, 1);
         // Position and tangent follow the Hermite rule here too: 0.5 * 1 + 0.125 * 2 = 0.75. The
         // inner slerp of the two rotations gives 45 degrees, that of the two control quaternions
         // the identity, and the outer weight is 2 * 0.5 * 0.5 = 0.5.
         return MakeTrack<CAnimTrackQuaternionCubic>(
             {{id, id, id, zero, GVector3(2, 0, 0), 0.0f}, {AxisAngle(0, 0, 1, kPi / 2), id, id, GVector3(1, 0, 0), zero, 1.0f}});
       },
       0.5f, AxisAngle(0, 0, 1, kPi / 8), GVector3(0.75f, 0, 0)},
  };
  for (const EvaluationCase& c : cases) {
    SCOPED_TRACE(c.name);
    IAnimTrack* track = c.make();
    SAnimSRT out;
    // A marker value that no case produces, so a write to the scale by any track would show.
    out.m_vScale = GVector3(7, 7, 7);
    track->Evaluate(out, c.time);
    EXPECT_TRUE(SameRotation(c.rotation, out.m_qRotation));
    EXPECT_TRUE(Near(c.translation, out.m_vTranslation));
    EXPECT_TRUE(Near(GVector3(7, 7, 7), out.m_vScale)) << "tracks never write the scale";
    track->Release();
  }
}

TEST_F(AnimTrackTest, TimesOutsideTheKeysClampAndTheLastKeyEndsTheSearch) {
  auto* track = MakeTrack<CAnimTrackQuaternionLinear>({QuatKey(AxisAngle(1, 0, 0, 0.2f), GVector3(1, 0, 0), 1.0f),
                                                       QuatKey(AxisAngle(1, 0, 0, 0.4f), GVector3(2, 0, 0), 2.0f),
                                                       QuatKey(AxisAngle(1, 0, 0, 0.6f), GVector3(3, 0, 0), 3.0f)});
  struct {
    float t;
    // Each key's x equals its time, so x follows t between 1 and 3 and stays at the nearer end
    // outside. The rows jump forwards and backwards, which makes the search start from a cached
    // key on either side of the wanted one. The last row, 2.5, lies between keys 1 and 2 and
    // leaves the cache at 2.
    float x;
  } const table[] = {{-5.0f, 1.0f}, {1.0f, 1.0f}, {9.0f, 3.0f}, {3.0f, 3.0f}, {2.5f, 2.5f}};
  for (const auto& row : table) {
    SAnimSRT out;
    track->Evaluate(out, row.t);
    EXPECT_TRUE(Near(GVector3(row.x, 0, 0), out.m_vTranslation)) << row.t;
  }
  EXPECT_EQ(2u, track->GetLastKeyIndex()) << "at the last key k0 = k1 = the last key";
  track->Release();
}

// A rotation held between two keys is the key's, to the bit, wherever the
// time falls: keys a little off unit length (as stored data can have them)
// would otherwise swell and shrink between the keys, while the position
// still moves.
TEST_F(AnimTrackTest, AHeldRotationIsTheKeysExactly) {
  const GQuaternion unit = AxisAngle(0, 1, 0, 0.3f);
  const GQuaternion shortKey(unit.x * 0.95f, unit.y * 0.95f, unit.z * 0.95f, unit.w * 0.95f);
  // Negative zeros survive only if the key is copied: adding +0 to -0 gives +0.
  const GQuaternion negativeZero(-0.0f, 0.0f, -0.0f, 1.0f);
  for (const GQuaternion& q : {unit, shortKey, negativeZero}) {
    // The two positions differ, so the track as a whole is not held and the equal rotations have
    // to be noticed within the segment.
    auto* track = MakeTrack<CAnimTrackQuaternionLinear>(
        {QuatKey(q, GVector3(0, 0, 0), 0.0f), QuatKey(q, GVector3(4, 0, 0), 1.0f)});
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
      SAnimSRT out;
      track->Evaluate(out, t);
      // Compared as bytes, because == treats -0 and +0 as equal and would miss a lost sign.
      EXPECT_EQ(0, std::memcmp(&q, &out.m_qRotation, sizeof q)) << q.x << " at " << t;
      EXPECT_TRUE(Near(GVector3(4 * t, 0, 0), out.m_vTranslation)) << t;
    }
    track->Release();
  }
}

// Keys that all hold one pose (a bone a clip does not move) make a held
// track: that pose at any time, as the interpolation would give it. Every
// change of the keys decides again.
TEST_F(AnimTrackTest, AHeldTrackIsItsPoseUntilItsKeysMove) {
  const GQuaternion q(0.0f, 0.3f, 0.0f, 0.9f);  // |q| < 1
  // The -0 in x tells a raw copy of the key from the interpolated result: p + s * (p - p) turns -0
  // into +0, and a held track has to give the same.
  const GVector3 p(-0.0f, 2.0f, -3.0f);
  const SQuaternionLinearKeyFrame still[3] = {QuatKey(q, p, 0.0f), QuatKey(q, p, 1.0f), QuatKey(q, p, 2.0f)};
  auto* track = MakeTrack<CAnimTrackQuaternionLinear>({still[0], still[1], still[2]});
  auto expectPose = [&track](const GQuaternion& rotation, const GVector3& position, const char* step) {
    // The times run from before the first key to past the last, so clamping and interpolation are
    // both held to the same pose.
    for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, 9.0f}) {
      SAnimSRT out;
      track->Evaluate(out, t);
      EXPECT_EQ(0, std::memcmp(&rotation, &out.m_qRotation, sizeof rotation)) << step << " at " << t;
      // This == accepts either zero, so the sign of x needs the separate check that follows. After
      // the shift x is 1 and that check passes of itself.
      EXPECT_EQ(position, out.m_vTranslation) << step << " at " << t;
      EXPECT_FALSE(std::signbit(out.m_vTranslation.x)) << "the lerp's zero move makes -0 +0";
    }
  };
  EXPECT_TRUE(track->IsHeld());
  expectPose(q, p, "held");

  const animtest::Bytes bytes = animtest::Save(track, ClassId::IAnimTrack);
  // The loaded track must work out for itself that its keys hold still, from the keys the record
  // brings back.
  auto* back = animtest::Load<CAnimTrackQuaternionLinear>(bytes, ClassId::IAnimTrack);
  ASSERT_NE(nullptr, back);
  EXPECT_TRUE(back->IsHeld()) << "a loaded track decides from its keys";
  back->Release();

  // Only the translation is set. The rotation stays at its default, which has to act as the
  // identity, since q is expected back bit for bit.
  SAnimSRT shift;
  shift.m_vTranslation = GVector3(1, 0, 0);
  track->TransformSRT(shift);
  EXPECT_TRUE(track->IsHeld());
  expectPose(q, GVector3(1, 2, -3), "moved as a whole");

  // Rotation equal, position different: one moving part is enough to end the held state. At time 1
  // of 2, x is halfway from 0 to 4.
  const SQuaternionLinearKeyFrame moving[2] = {QuatKey(q, p, 0.0f), QuatKey(q, GVector3(4, 2, -3), 2.0f)};
  ASSERT_TRUE(track->SetKeyFrames(moving, 2));
  EXPECT_FALSE(track->IsHeld());
  SAnimSRT mid;
  track->Evaluate(mid, 1.0f);
  EXPECT_TRUE(Near(GVector3(2, 2, -3), mid.m_vTranslation)) << "given moving keys, it moves";

  // Taking away the second key leaves a single pose, so the track is held again without a new
  // SetKeyFrames().
  track->RemoveKeyFrame(1);
  EXPECT_TRUE(track->IsHeld()) << "one key left";
  track->Release();
}

TEST_F(AnimTrackTest, KeySearchReusesItsCacheAndWalksBackAfterAJump) {
  std::vector<SQuaternionLinearKeyFrame> keys;
  // Positions at i squared give each segment its own slope, so interpolating between the wrong
  // pair of keys shows in x.
  for (int i = 0; i <= 10; ++i) keys.push_back(QuatKey(GQuaternion(0, 0, 0, 1), GVector3(float(i * i), 0, 0), float(i)));
  auto* track = MakeTrack<CAnimTrackQuaternionLinear>(keys);
  SAnimSRT out;
  // Time i + 0.5 lies between keys i and i + 1, so the cached index climbs from 1 to 10, one step
  // per call.
  for (int i = 0; i < 10; ++i) {
    track->Evaluate(out, i + 0.5f);
    EXPECT_EQ(unsigned(i + 1), track->GetLastKeyIndex()) << "the cache points one key past k0";
  }
  // The cache stands at 10 and has to come back to 2. Between keys 1 and 2, x = 1 + 0.25 * (4 - 1)
  // = 1.75.
  track->Evaluate(out, 1.25f);  // well before the cached key
  EXPECT_TRUE(Near(GVector3(1.75f, 0, 0), out.m_vTranslation));
  EXPECT_EQ(2u, track->GetLastKeyIndex());
  track->Release();
}

TEST_F(AnimTrackTest, RemovingKeysMovesTheRange) {
  auto* track = MakeTrack<CAnimTrackEulerLinear>(
      {EulerLinearKey(GVector3(0, 0, 0), GVector3(0, 0, 0), 1.0f), EulerLinearKey(GVector3(0, 0, 0), GVector3(0, 0, 0), 4.0f)});
  track->RemoveKeyFrame(7);  // not a key: nothing happens
  EXPECT_EQ(2u, track->GetKeyFramesNumber());
  // The key at time 4 moves down to index 0, so it is now both start and end of the range, and the
  // next removal uses index 0 again.
  track->RemoveKeyFrame(0);
  EXPECT_EQ(4.0f, track->GetStartTime());
  EXPECT_EQ(4.0f, track->GetEndTime());
  // With the last key gone there is no time to report, and both ends of the range fall back to 0.
  track->RemoveKeyFrame(0);
  EXPECT_EQ(0.0f, track->GetStartTime());
  EXPECT_EQ(0.0f, track->GetEndTime());
  SAnimSRT out;
  // Preset so that an untouched pose can be told from one written as zero.
  out.m_vTranslation = GVector3(5, 5, 5);
  track->Evaluate(out, 1.0f);
  EXPECT_TRUE(Near(GVector3(5, 5, 5), out.m_vTranslation)) << "a track without keys leaves the pose alone";
  track->Release();
}

TEST_F(AnimTrackTest, DeltaConversionMakesThePoseAtItsTimeTheIdentity) {
  // Both tracks begin with a real rotation and the position (1, 2, 3), so an identity at time 0
  // can only come from the conversion. One track stores quaternions and the other Euler angles,
  // which must be turned back into angles afterwards.
  std::vector<IAnimTrack*> tracks = {
      MakeTrack<CAnimTrackQuaternionLinear>({QuatKey(AxisAngle(0, 1, 0, 0.3f), GVector3(1, 2, 3), 0.0f),
                                             QuatKey(AxisAngle(1, 0, 0, 0.9f), GVector3(-1, 0, 2), 1.0f)}),
      MakeTrack<CAnimTrackEulerLinear>({EulerLinearKey(GVector3(0.2f, 0.1f, 0.4f), GVector3(1, 2, 3), 0.0f),
                                        EulerLinearKey(GVector3(0.5f, -0.3f, 0.1f), GVector3(0, 1, 1), 1.0f)}),
  };
  for (IAnimTrack* track : tracks) {
    SAnimSRT before;
    track->Evaluate(before, 1.0f);
    track->ConvertToDeltaAnimTrack(0.0f);
    SAnimSRT at;
    track->Evaluate(at, 0.0f);
    EXPECT_TRUE(SameRotation(GQuaternion(0, 0, 0, 1), at.m_qRotation));
    EXPECT_TRUE(Near(GVector3(0, 0, 0), at.m_vTranslation));
    track->Release();
  }
}

TEST_F(AnimTrackTest, TransformsComposeTheGivenPoseAfterOrBeforeEveryKey) {
  SAnimSRT s;
  s.m_qRotation = AxisAngle(0, 0, 1, kPi / 2);
  s.m_vTranslation = GVector3(10, 0, 0);
  // Key: rotation 90 deg about X, position (1, 0, 0).
  auto* after = MakeTrack<CAnimTrackQuaternionLinear>({QuatKey(AxisAngle(1, 0, 0, kPi / 2), GVector3(1, 0, 0), 0.0f)});
  // The given pose comes after the key, so it turns the key's position as well as its rotation.
  // PreTransformSRT() below works the other way round, and the two results differ.
  after->TransformSRT(s);
  SAnimSRT out;
  after->Evaluate(out, 0.0f);
  // The point (1, 0, 0) turned by 90 deg about Z, then moved by 10 on X.
  EXPECT_TRUE(Near(GVector3(10, 1, 0), out.m_vTranslation));
  GVector3 probe(0, 1, 0);  // X first turns it to Z, then Z-rotation leaves it
  probe.Transform(out.m_qRotation);
  EXPECT_TRUE(Near(GVector3(0, 0, 1), probe));
  after->Release();

  auto* before = MakeTrack<CAnimTrackQuaternionLinear>({QuatKey(AxisAngle(1, 0, 0, kPi / 2), GVector3(1, 0, 0), 0.0f)});
  // Here the pose comes before the key: its translation (10, 0, 0) is turned by the key's rotation
  // and added to the key's position, 1 + 10 = 11. The key's own position is not turned by the
  // pose.
  before->PreTransformSRT(s);
  before->Evaluate(out, 0.0f);
  // The pose's translation turned by the key's rotation (X leaves (10,0,0)).
  EXPECT_TRUE(Near(GVector3(11, 0, 0), out.m_vTranslation));
  probe = GVector3(1, 0, 0);  // Z first turns it to Y, then X turns Y to Z
  probe.Transform(out.m_qRotation);
  EXPECT_TRUE(Near(GVector3(0, 0, 1), probe));
  before->Release();

  // A constant track turns its translation but does not move it.
  auto* constant = static_cast<CAnimTrackConstant*>(CAnimTrackConstant::Create());
  constant->SetPose(GQuaternion(0, 0, 0, 1), GVector3(1, 2, 3));
  SAnimSRT shift;
  shift.m_vTranslation = GVector3(5, 5, 5);
  constant->TransformSRT(shift);
  EXPECT_TRUE(Near(GVector3(1, 2, 3), constant->GetTranslation()));
  constant->Release();
}

TEST_F(AnimTrackTest, ChangeBasisRemapsTheEulerOrderAndTheHandleTimes) {
  // Exchanges X and Y. The matrix is its own inverse, and its determinant is -1, so it mirrors as
  // well as renames the axes.
  GMatrix swapXY(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  SEulerBezierC0Point3KeyFrame key{};
  key.m_vRotationInTimes = GVector3(1, 2, 3);
  key.m_vPosition = GVector3(4, 5, 6);
  auto* track = MakeTrack<CAnimTrackEulerBezierC0Point3>({key});
  track->ChangeBasis(swapXY, swapXY);
  // XYZ with X and Y exchanged reads YXZ. The handle times and the position follow their axes in
  // the same way, so the first two components change places.
  EXPECT_EQ(uint32_t(ROTATIONORDER_YXZ), track->GetRotationOrder());
  EXPECT_TRUE(Near(GVector3(2, 1, 3), track->GetKeyFrames()[0].m_vRotationInTimes));
  EXPECT_TRUE(Near(GVector3(5, 4, 6), track->GetKeyFrames()[0].m_vPosition));
  // Two rows with the same first non-zero column: no order fits, 0 is used.
  ASSERT_TRUE(track->SetRotationOrder(ROTATIONORDER_ZYX));
  // Rows 0 and 1 are both (1, 0, 0, 0), so two axes claim column 0 and none claims column 1.
  track->ChangeBasis(GMatrix(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), GMatrix(IdentityFlag));
  EXPECT_EQ(uint32_t(ROTATIONORDER_XYZ), track->GetRotationOrder());
  track->Release();

  // A quaternion track conjugates into the new basis: a turn about X
  // becomes a turn about Y, reversed by the mirror the swap is.
  auto* q = MakeTrack<CAnimTrackQuaternionLinear>({QuatKey(AxisAngle(1, 0, 0, 0.5f), GVector3(1, 0, 0), 0.0f)});
  q->ChangeBasis(swapXY, swapXY);
  SAnimSRT out;
  q->Evaluate(out, 0.0f);
  EXPECT_TRUE(SameRotation(AxisAngle(0, 1, 0, -0.5f), out.m_qRotation));
  EXPECT_TRUE(Near(GVector3(0, 1, 0), out.m_vTranslation));
  q->Release();
}

TEST_F(AnimTrackTest, CurveParameterFallsBackWhenNoRootLiesInTheSegment) {
  // Controls 0, 0, 0, 1 make the curve u^3, and u^3 = 0.125 gives u = 0.5, so the fallback 0.9
  // goes unused. The second curve is straight, u = t: time 5 would need u = 5, outside the
  // segment, and the fallback 0.3 is returned unchanged.
  EXPECT_NEAR(0.5f, CAnimTrackEulerBezierC0Point3::SolveCurveParameter(0, 0, 0, 1, 0.125f, 0.9f), 1e-4f);
  EXPECT_EQ(0.3f, CAnimTrackEulerBezierC0Point3::SolveCurveParameter(0, 1.0f / 3, 2.0f / 3, 1, 5.0f, 0.3f));
}

TEST_F(AnimTrackTest, ManagerCreatesEveryRegisteredKindAndNothingElse) {
  for (uint32_t id : ClassId::AnimTrackKinds) {
    IAnimTrack* track = CAnimTrackManager::Create(id);
    ASSERT_NE(nullptr, track) << std::hex << id;
    EXPECT_EQ(id, track->GetClassId());
    EXPECT_EQ(1, track->GetRefCounter());
    // The constant track is the one kind without keys. The tests that cast to IAnimTrackKeyFramed
    // rely on this answer.
    EXPECT_EQ(id != ClassId::CAnimTrackConstant, track->IsKeyFramed());
    track->Release();
  }
  EXPECT_EQ(nullptr, CAnimTrackManager::Create(0x12345678u));
}

// ---------------------------------------------------------------- records

// A track of every kind with a few keys; Euler tracks in order ZXY.
std::vector<IAnimTrack*> OneTrackOfEachKind() {
  std::vector<IAnimTrack*> out;
  auto* constant = static_cast<CAnimTrackConstant*>(CAnimTrackConstant::Create());
  constant->SetPose(AxisAngle(0, 1, 0, 0.25f), GVector3(1, 2, 3));
  out.push_back(constant);
  auto fill = [](auto* track, unsigned count) {
    using K = typename std::remove_pointer_t<decltype(track)>::KeyType;
    std::vector<K> keys(count);
    for (unsigned k = 0; k < count; ++k) {
      float* f = reinterpret_cast<float*>(&keys[k]);
      // Writes every float of the key but the last, which is the time and is set after the loop.
      // Word i of key k becomes 0.1 * (i + 1) + k, so key 1 starts at 1.1. The quaternions made
      // this way are not of unit length.
      for (unsigned i = 0; i + 1 < sizeof(K) / 4; ++i) f[i] = 0.1f * float(i + 1) + float(k);
      keys[k].m_fTime = float(k);
    }
    track->SetKeyFrames(keys.data(), count);
    return track;
  };
  auto euler = [](auto* track) {
    track->SetRotationOrder(ROTATIONORDER_ZXY);
    return track;
  };
  out.push_back(euler(fill(static_cast<CAnimTrackEulerLinear*>(CAnimTrackEulerLinear::Create()), 3)));
  out.push_back(euler(fill(static_cast<CAnimTrackEulerHermiteC1*>(CAnimTrackEulerHermiteC1::Create()), 3)));
  out.push_back(euler(fill(static_cast<CAnimTrackEulerBezierC1*>(CAnimTrackEulerBezierC1::Create()), 3)));
  out.push_back(euler(fill(static_cast<CAnimTrackEulerBezierC0Point3*>(CAnimTrackEulerBezierC0Point3::Create()), 3)));
  out.push_back(fill(static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create()), 4));
  out.push_back(fill(static_cast<CAnimTrackQuaternionCubic*>(CAnimTrackQuaternionCubic::Create()), 4));
  return out;
}

TEST_F(AnimTrackTest, EveryKindRoundTripsItsKeysCacheAndOrder) {
  for (IAnimTrack* track : OneTrackOfEachKind()) {
    SCOPED_TRACE(track->GetClassId());
    SAnimSRT probe;
    // Time 1.5 lies between keys 1 and 2. The cached index 2 differs from 0, the value a repaired
    // or fresh cache has, so finding 2 after loading shows that it was stored.
    track->Evaluate(probe, 1.5f);  // moves the key cache to 2
    const animtest::Bytes bytes = animtest::Save(track, ClassId::IAnimTrack);
    IAnimTrack* back = animtest::Load<IAnimTrack>(bytes, ClassId::IAnimTrack);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(track->GetClassId(), back->GetClassId());
    EXPECT_EQ(track->GetStartTime(), back->GetStartTime());
    EXPECT_EQ(track->GetEndTime(), back->GetEndTime());
    EXPECT_EQ(1, back->GetRefCounter());
    if (track->IsKeyFramed()) {
      auto* a = static_cast<IAnimTrackKeyFramed*>(track);
      auto* b = static_cast<IAnimTrackKeyFramed*>(back);
      ASSERT_EQ(a->GetKeyFramesNumber(), b->GetKeyFramesNumber());
    }
    // For a track that is not of this class the cast gives null and both checks are skipped.
    // Nothing is evaluated on the loaded track before this point, since that would move its cache.
    if (auto* e = dynamic_cast<CAnimTrackEulerLinear*>(back)) {
      EXPECT_EQ(uint32_t(ROTATIONORDER_ZXY), e->GetRotationOrder());
      EXPECT_EQ(2u, e->GetLastKeyIndex());
    }
    // The three-key Euler tracks end at time 2 and the four-key quaternion tracks at 3, so 2.2
    // clamps the former and still interpolates the latter.
    for (float t : {0.0f, 0.7f, 1.5f, 2.2f, 3.0f}) {
      SAnimSRT x, y;
      track->Evaluate(x, t);
      back->Evaluate(y, t);
      EXPECT_EQ(x.m_qRotation, y.m_qRotation) << t;
      EXPECT_TRUE(Near(x.m_vTranslation, y.m_vTranslation, 1e-6f)) << t;
    }
    back->Release();
    track->Release();
  }
}

// Where two consecutive 32-bit words first appear in a saved archive.
size_t FindU32Pair(const animtest::Bytes& bytes, uint32_t first, uint32_t second) {
  // Tries every byte offset, as the words of an archive need not be aligned, and copies them out
  // before comparing. When the pair is missing the result is the size of the archive, which
  // callers must check for.
  for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
    uint32_t v[2];
    std::memcpy(v, bytes.data() + i, 8);
    if (v[0] == first && v[1] == second) return i;
  }
  return bytes.size();
}

TEST_F(AnimTrackTest, LoadingRepairsTheCacheAndRefusesUnknownOrders) {
  auto* track = MakeTrack<CAnimTrackEulerLinear>({EulerLinearKey(GVector3(0, 0, 0), GVector3(0, 0, 0), 0.0f),
                                                  EulerLinearKey(GVector3(0, 0, 1), GVector3(1, 0, 0), 1.0f)});
  ASSERT_TRUE(track->SetRotationOrder(ROTATIONORDER_YZX));
  SAnimSRT probe;
  // Puts the cache at 1, so that the stored index and the key count form the pair 1, 2 that the
  // search below looks for.
  track->Evaluate(probe, 0.5f);
  ASSERT_EQ(1u, track->GetLastKeyIndex());
  animtest::Bytes bytes = animtest::Save(track, ClassId::IAnimTrack);
  track->Release();
  // The last-key index (1) is followed by the key count (2); the order (3)
  // is the last word of the body.
  const size_t last = FindU32Pair(bytes, 1, 2);
  // Skips the index and the count, 8 bytes, and two keys of 28 bytes each, which puts the order 64
  // bytes after the index. The check of the stored value confirms this place before anything is
  // patched.
  const size_t order = last + 8 + 2 * sizeof(SEulerLinearKeyFrame);
  ASSERT_LT(order + 4, bytes.size());
  uint32_t stored;
  std::memcpy(&stored, bytes.data() + order, 4);
  ASSERT_EQ(uint32_t(ROTATIONORDER_YZX), stored);

  animtest::Bytes stale = bytes;
  // Index 9 does not exist in a track of two keys. The index is only where the key search begins,
  // so the loader can set it to 0 and the track still evaluates correctly.
  const uint32_t tooFar = 9;
  std::memcpy(stale.data() + last, &tooFar, 4);
  auto* repaired = animtest::Load<CAnimTrackEulerLinear>(stale, ClassId::IAnimTrack);
  ASSERT_NE(nullptr, repaired);
  EXPECT_EQ(0u, repaired->GetLastKeyIndex());
  repaired->Evaluate(probe, 0.75f);
  EXPECT_TRUE(Near(GVector3(0.75f, 0, 0), probe.m_vTranslation));
  repaired->Release();

  animtest::Bytes badOrder = bytes;
  // Orders run from 0 to 5, so 6 is the first unknown one. The order decides what the angles mean,
  // and the load is refused with a bad record result instead of repaired.
  const uint32_t six = 6;
  std::memcpy(badOrder.data() + order, &six, 4);
  eArchiveResult result = eARCHIVE_OK;
  EXPECT_EQ(nullptr, animtest::Load<IAnimTrack>(badOrder, ClassId::IAnimTrack, &result));
  EXPECT_EQ(eARCHIVE_BAD_RECORD, result);
}

TEST_F(AnimTrackTest, BezierC1RecordCarriesOneMoreWordThanHermite) {
  const SEulerHermiteC1KeyFrame k{};
  auto* hermite = MakeTrack<CAnimTrackEulerHermiteC1>({k});
  const SEulerBezierC1KeyFrame b{};
  auto* bezier = MakeTrack<CAnimTrackEulerBezierC1>({b});
  // A value other than zero, so reading it back proves that the extra word was stored and not
  // merely defaulted. Both kinds have keys of 52 bytes, which leaves this word as the whole
  // difference in size.
  bezier->SetModeWord(0xABCD);
  const animtest::Bytes h = animtest::Save(hermite, ClassId::IAnimTrack);
  const animtest::Bytes z = animtest::Save(bezier, ClassId::IAnimTrack);
  EXPECT_EQ(h.size() + 4, z.size());
  auto* back = animtest::Load<CAnimTrackEulerBezierC1>(z, ClassId::IAnimTrack);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0xABCDu, back->GetModeWord());
  back->Release();
  hermite->Release();
  bezier->Release();
}

// Each key takes its fields' bytes in the record: an empty track and a
// one-key track differ by exactly one key.
TEST_F(AnimTrackTest, RecordsCarryEachKeyInItsFileSize) {
  const struct {
    // The sizes are counts of 4-byte floats. Euler linear has two vectors and a time, 7 * 4 = 28.
    // Hermite and Bezier C1 have four vectors and a time, 13 * 4 = 52. Point3 has ten vectors and
    // a time, 31 * 4 = 124. The quaternion kinds have 8 floats, 32 bytes, and 19 floats, 76 bytes.
    uint32_t classId;
    size_t keyBytes;
  } table[] = {{ClassId::CAnimTrackEulerLinear, 28},        {ClassId::CAnimTrackEulerHermiteC1, 52},
               {ClassId::CAnimTrackEulerBezierC1, 52},      {ClassId::CAnimTrackEulerBezierC0Point3, 124},
               {ClassId::CAnimTrackQuaternionLinear, 32}, {ClassId::CAnimTrackQuaternionCubic, 76}};
  for (const auto& row : table) {
    IAnimTrack* empty = CAnimTrackManager::Create(row.classId);
    IAnimTrack* one = nullptr;
    // Keeps the one track of the wanted class and releases the others at once, so each pass of the
    // outer loop frees all it has created.
    for (IAnimTrack* track : OneTrackOfEachKind()) {
      if (track->GetClassId() == row.classId && !one) {
        one = track;
        // Removes index 1 again and again, since later keys move down into its place, until only
        // key 0 is left.
        while (static_cast<IAnimTrackKeyFramed*>(one)->GetKeyFramesNumber() > 1)
          static_cast<IAnimTrackKeyFramed*>(one)->RemoveKeyFrame(1);
      } else {
        track->Release();
      }
    }
    ASSERT_NE(nullptr, one);
    const animtest::Bytes a = animtest::Save(empty, ClassId::IAnimTrack);
    const animtest::Bytes b = animtest::Save(one, ClassId::IAnimTrack);
    // Both records are of the same kind, so their fixed parts cancel out and the difference is the
    // size of one key.
    EXPECT_EQ(a.size() + row.keyBytes, b.size()) << std::hex << row.classId;
    // Also loads the empty record: a key count of zero is valid and gives a track without keys,
    // not a failed load.
    IAnimTrackKeyFramed* back = animtest::Load<IAnimTrackKeyFramed>(a, ClassId::IAnimTrack);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0u, back->GetKeyFramesNumber());
    back->Release();
    empty->Release();
    one->Release();
  }
}

}  // namespace
}  // namespace ORV
