// Animations and animators: ranges and targets, overwrite, blend and delta
// composition, the play head through play, loop, reverse and pause,
// blending techniques, and the local matrices written to the targets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorBTechniqueManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "engine/scene/NullObject.h"

namespace ORV {
namespace {

using animtest::AxisAngle;
using animtest::Near;
using animtest::SameRotation;

// A linear track from (x0, 0, 0) at t0 to (x1, 0, 0) at t1, turning about Y
// from 0 to angle.
IAnimTrack* Slide(float t0, float x0, float t1, float x1, float angle = 0.0f) {
  auto* track = static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create());
  // The first key has the identity rotation, so halfway between the keys the turn is half of angle
  // and x is the mean of x0 and x1.
  const SQuaternionLinearKeyFrame keys[2] = {{GQuaternion(0, 0, 0, 1), GVector3(x0, 0, 0), t0},
                                             {AxisAngle(0, 1, 0, angle), GVector3(x1, 0, 0), t1}};
  track->SetKeyFrames(keys, 2);
  return track;
}

// Takes over the caller's reference to each track: the animation holds its own, and the one passed
// in is released. That allows Slide(...) to be written inline; a test that wants to keep a track
// must add a reference afterwards.
CAnimation* AnimationOf(std::vector<std::pair<IAnimTrack*, unsigned>> tracks) {
  CAnimation* a = CAnimationManager::Create();
  for (auto& [track, target] : tracks) {
    a->AddAnimTrack(track, target);
    track->Release();
  }
  return a;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { animtest::RegisterAll(); }
};

// ---------------------------------------------------------------- animations

TEST_F(AnimatorTest, AnimationRangeAndTargetsFollowTheTracks) {
  CAnimation* a = CAnimationManager::Create();
  IAnimTrack* late = Slide(2.0f, 0, 3.0f, 1);
  a->AddAnimTrack(late, 7);
  EXPECT_EQ(2.0f, a->GetStartTime()) << "the first track's range, even above 0";
  EXPECT_EQ(3.0f, a->GetEndTime());
  // The targets number is the highest target index plus one, not the number of tracks: one track
  // on target 7 gives 8.
  EXPECT_EQ(8u, a->GetTargetsNumber());
  IAnimTrack* wide = Slide(1.0f, 0, 5.0f, 1);
  a->AddAnimTrack(wide, 1);
  // The range is now the union of 2 to 3 and 1 to 5.
  EXPECT_EQ(1.0f, a->GetStartTime());
  EXPECT_EQ(5.0f, a->GetEndTime());
  EXPECT_FALSE(a->RemoveAnimTrackByTargetIndex(8)) << "the targets number itself is out of range";
  EXPECT_TRUE(a->RemoveAnimTrackByTargetIndex(7));
  // With target 7 gone the highest index is 1, so the number falls back to 2.
  EXPECT_EQ(2u, a->GetTargetsNumber());
  // Removal drops the animation's reference and leaves the one held by the test.
  EXPECT_EQ(1, late->GetRefCounter());
  a->RemoveAnimTrackByIndex(0);
  EXPECT_EQ(0u, a->GetTargetsNumber());
  EXPECT_EQ(0.0f, a->GetStartTime());
  EXPECT_EQ(0.0f, a->GetEndTime());
  late->Release();
  wide->Release();
  a->Release();
}

TEST_F(AnimatorTest, BlendingMovesByTheWeightAndDeltasIgnoreIt) {
  // The track stays at x = 4 and turns from 0 to 0.8, so the sample at 0.5 is x = 4 with an angle
  // of 0.4. A weight of 0.25 applied to the identity pose then gives x = 1 and an angle of 0.1.
  CAnimation* a = AnimationOf({{Slide(0, 4, 1, 4, 0.8f), 0}});
  SAnimSRT scratch;
  struct {
    float weight;
    float x;
  } const table[] = {{0.0f, 0.0f}, {0.25f, 1.0f}, {1.0f, 4.0f}};
  for (const auto& row : table) {
    // UpdateBlend changes the poses in place, so every row starts from a new one.
    CGrowableArray<SAnimSRT> poses(1);
    a->UpdateBlend(poses, 0.5f, row.weight, scratch);
    EXPECT_TRUE(Near(GVector3(row.x, 0, 0), poses[0].m_vTranslation)) << row.weight;
    EXPECT_TRUE(SameRotation(AxisAngle(0, 1, 0, 0.4f * row.weight), poses[0].m_qRotation)) << row.weight;
  }
  // The linear track leaves the scale of the scratch sample alone, so whatever the caller left
  // there is blended into the pose. Code that reuses a scratch sample has to reset it, as is done
  // further down before the delta check.
  scratch.m_vScale = GVector3(2, 2, 2);
  CGrowableArray<SAnimSRT> poses(1);
  a->UpdateBlend(poses, 0.5f, 1.0f, scratch);
  EXPECT_TRUE(Near(GVector3(2, 2, 2), poses[0].m_vScale)) << "weight 1 takes the scratch sample's scale too";

  // Weight 0 leaves a pose exactly as it is.
  CGrowableArray<SAnimSRT> kept(1);
  kept[0].m_qRotation = AxisAngle(1, 0, 0, 0.7f);
  kept[0].m_vTranslation = GVector3(-3, 0.1f, 2);
  const SAnimSRT before = kept[0];
  a->UpdateBlend(kept, 0.5f, 0.0f, scratch);
  // Compared byte for byte, since even a rounding difference would make an unweighted animation
  // drift the pose over many updates.
  EXPECT_EQ(0, std::memcmp(&before, &kept[0], sizeof before));

  // Delta: composed after the pose whatever the weight.
  a->ReinterpretAsDeltaAnimation();
  scratch.SetIdentity();
  CGrowableArray<SAnimSRT> base(1);
  base[0].m_vTranslation = GVector3(0, 0, 1);
  a->UpdateBlend(base, 0.5f, 0.0f, scratch);
  GVector3 expected(0, 0, 1);
  // The pose's translation is first turned by the delta's rotation, then the delta's translation
  // is added. Turning (0, 0, 1) by 0.4 about y leaves z at about 0.921, which adding the
  // translations alone would miss.
  expected.Transform(AxisAngle(0, 1, 0, 0.4f));
  EXPECT_TRUE(Near(expected + GVector3(4, 0, 0), base[0].m_vTranslation));
  EXPECT_TRUE(SameRotation(AxisAngle(0, 1, 0, 0.4f), base[0].m_qRotation));
  a->Release();
}

// Blending into a pose the very rotation it has keeps that rotation to the
// bit at every weight (a rotation a little off unit length would otherwise
// be scaled by the interpolation); the translation still blends.
TEST_F(AnimatorTest, BlendingARotationWithItselfKeepsIt) {
  // The length is the square root of 0.09 + 0.81, about 0.949, so any renormalising or rescaling
  // would alter the bits.
  const GQuaternion q(0.0f, 0.3f, 0.0f, 0.9f);  // |q| < 1
  auto* track = static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create());
  const SQuaternionLinearKeyFrame keys[2] = {{q, GVector3(2, 0, 0), 0.0f}, {q, GVector3(2, 0, 0), 1.0f}};
  track->SetKeyFrames(keys, 2);
  CAnimation* a = AnimationOf({{track, 0}});
  SAnimSRT scratch;
  for (float weight : {0.0f, 0.3f, 0.5f, 1.0f}) {
    CGrowableArray<SAnimSRT> poses(1);
    poses[0].m_qRotation = q;
    a->UpdateBlend(poses, 0.5f, weight, scratch);
    EXPECT_EQ(0, std::memcmp(&q, &poses[0].m_qRotation, sizeof q)) << weight;
    EXPECT_TRUE(Near(GVector3(2 * weight, 0, 0), poses[0].m_vTranslation)) << weight;
  }
  a->Release();
}

TEST_F(AnimatorTest, DeltaConversionHappensOnceAndCopiesShareTracks) {
  IAnimTrack* track = Slide(0, 1, 1, 3);
  CAnimation* a = AnimationOf({{track, 0}});
  // AnimationOf has given the first reference away. This new one keeps the track usable in the
  // test and is counted in the total of 3 below.
  track->AddRef();
  a->ConvertToDeltaAnimation(0.0f);
  // The first conversion subtracts the sample at time 0, x = 1, so the track runs from 0 to 2. A
  // second one at time 1 would subtract 2 more and leave 0 where 2 is expected.
  a->ConvertToDeltaAnimation(1.0f);  // already a delta: nothing
  SAnimSRT at;
  track->Evaluate(at, 1.0f);
  EXPECT_TRUE(Near(GVector3(2, 0, 0), at.m_vTranslation));

  CAnimation* other = AnimationOf({{Slide(0, 0, 1, 1), 3}});
  IAnimTrack* dropped = other->GetAnimTrackByIndex(0);
  dropped->AddRef();
  a->Copy(*other, nullptr);
  EXPECT_EQ(1, dropped->GetRefCounter()) << "the destination's old tracks are released";
  EXPECT_EQ(track, other->GetAnimTrackByIndex(0));
  // One reference each for the test, the source animation and the copy.
  EXPECT_EQ(3, track->GetRefCounter());
  EXPECT_TRUE(other->IsDeltaAnimation());
  dropped->Release();
  other->Release();
  a->Release();
  track->Release();
}

// ---------------------------------------------------------------- play head

struct PlayCase {
  const char* name;
  uint32_t flags;
  float start, end, current, dt;
  // A negative value means that no exact time is expected and the head merely has to lie between
  // start and end.
  float expectedTime;
  bool expectedResult;
};

TEST_F(AnimatorTest, PlayHeadFollowsLoopReverseAndStop) {
  // A head that runs past the end without looping is clamped and Update returns false, while
  // landing exactly on the end still returns true. Looping removes whole lengths: 1.5 + 1.25 =
  // 2.75 becomes 0.75 on a range of 2, and 0.5 - 1 = -0.5 becomes 1.5 in reverse. A range of
  // length 0 must keep its head in place and not divide by the length.
  const PlayCase cases[] = {
      {"forward stops at the end", 0, 0, 2, 1.9f, 0.5f, 2.0f, false},
      {"landing on the end keeps playing", 0, 0, 2, 1.5f, 0.5f, 2.0f, true},
      {"loop wraps once", CAnimator::PLAY_LOOP, 0, 2, 1.5f, 1.25f, 0.75f, true},
      {"loop wraps twice", CAnimator::PLAY_LOOP, 0, 2, 0.0f, 5.0f, 1.0f, true},
      {"loop over an empty range", CAnimator::PLAY_LOOP, 1, 1, 1.0f, 0.3f, 1.0f, true},
      {"reverse loop wraps up", CAnimator::PLAY_LOOP | CAnimator::PLAY_REVERSE, 0, 2, 0.5f, 1.0f, 1.5f, true},
      {"reverse stops at the start", CAnimator::PLAY_REVERSE, 1, 2, 1.5f, 1.0f, 1.0f, false},
      {"a huge step on a short loop ends in range", CAnimator::PLAY_LOOP, 0, 0.001f, 0.0f, 1.0e7f, -1.0f, true},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimator* animator = CAnimatorManager::Create();
    animator->SetPlayEndTime(c.end);
    animator->SetPlayStartTime(c.start);
    animator->SetPlayCurTime(c.current);
    animator->Play(c.flags);
    // Play may move the head to the other end of the range, as the next test shows, so the
    // starting time is set again after it.
    animator->SetPlayCurTime(c.current);
    EXPECT_EQ(c.expectedResult, animator->Update(c.dt));
    if (c.expectedTime >= 0.0f) {
      EXPECT_NEAR(c.expectedTime, animator->GetPlayCurTime(), 1e-5f);
    } else {
      // At 1.0e7 neighbouring floats are 1 apart, a thousand times the loop's length, so the
      // position within the loop is lost to rounding and only the range can be checked.
      EXPECT_GE(animator->GetPlayCurTime(), c.start);
      EXPECT_LE(animator->GetPlayCurTime(), c.end);
    }
    animator->Release();
  }
}

TEST_F(AnimatorTest, PlayRewindsAtTheFarEndAndPauseFreezes) {
  CAnimator* animator = CAnimatorManager::Create();
  animator->SetPlayEndTime(2.0f);
  animator->SetPlayCurTime(2.0f);
  animator->Play(CAnimator::PLAY_LOOP);
  EXPECT_EQ(0.0f, animator->GetPlayCurTime());
  EXPECT_EQ(CAnimator::PLAY_LOOP | CAnimator::PLAY_PLAYING, animator->GetPlayFlags());
  // The head stands at 0, which is the far end when playing backwards, so Play moves it to 2.
  animator->Play(CAnimator::PLAY_REVERSE);
  EXPECT_EQ(2.0f, animator->GetPlayCurTime());
  animator->Stop();
  EXPECT_EQ(0.0f, animator->GetPlayCurTime()) << "stop rewinds to the start in either direction";
  animator->SetPlayCurTime(1.0f);
  animator->Pause();
  EXPECT_FALSE(animator->Update(0.5f));
  EXPECT_EQ(1.0f, animator->GetPlayCurTime());
  animator->Release();
}

// ---------------------------------------------------------------- animations and targets

TEST_F(AnimatorTest, InsertingAnimationsWidensTheRangeAndTheTargets) {
  CAnimator* animator = CAnimatorManager::Create();
  CAnimation* first = AnimationOf({{Slide(1, 0, 3, 1), 0}});
  CAnimation* second = AnimationOf({{Slide(0, 0, 5, 1), 2}});
  animator->AddAnimation(first, 1.0f);
  // The first animation puts the head at the start of its range, here 1 and not 0.
  EXPECT_EQ(1.0f, animator->GetPlayCurTime());
  EXPECT_EQ(1u, animator->GetTargetsNumber());
  animator->SetAnimTime(0, 2.5f);
  animator->SetPlayCurTime(2.0f);
  animator->AddAnimation(second, 0.5f);
  EXPECT_EQ(2.0f, animator->GetPlayCurTime()) << "the head stays";
  EXPECT_EQ(0.0f, animator->GetPlayStartTime());
  EXPECT_EQ(5.0f, animator->GetPlayEndTime());
  EXPECT_EQ(2.5f, animator->GetAnimTime(1)) << "a new entry starts with entry 0's time";
  // The second animation drives target 2, so slots 0 to 2 exist, although nothing drives slot 1.
  // Slots hold null until SetTarget fills them.
  EXPECT_EQ(3u, animator->GetTargetsNumber());
  EXPECT_EQ(nullptr, animator->GetTarget(2));
  ASSERT_EQ(1u, animator->GetAnimResultsNumber());
  ASSERT_EQ(3u, animator->GetAnimResult(0).size());
  EXPECT_TRUE(Near(GVector3(1, 1, 1), animator->GetAnimResult(0)[2].m_vScale)) << "new samples are the identity";

  CObject3d* node = CNullObject::Create();
  EXPECT_FALSE(animator->SetTarget(3, node)) << "past the target count";
  // A refused target must not gain a reference, or the node would outlive its owners.
  EXPECT_EQ(1, node->GetRefCounter());
  EXPECT_TRUE(animator->SetTarget(2, node));
  EXPECT_EQ(2, node->GetRefCounter());

  animator->RemoveAnimationByIndex(1);
  EXPECT_EQ(1.0f, animator->GetPlayStartTime());
  EXPECT_EQ(3.0f, animator->GetPlayEndTime());
  // The range shrinks back to 1 to 3, and the head at 2 still lies inside it, so it isn't moved.
  EXPECT_EQ(2.0f, animator->GetPlayCurTime());
  animator->RemoveAnimationByIndex(0);
  EXPECT_EQ(0.0f, animator->GetPlayCurTime());
  EXPECT_EQ(0.0f, animator->GetPlayEndTime());
  EXPECT_EQ(1, first->GetRefCounter());
  animator->Release();
  EXPECT_EQ(1, node->GetRefCounter());
  node->Release();
  first->Release();
  second->Release();
}

TEST_F(AnimatorTest, UpdateWritesBlendedLocalMatricesAndInvalidatesWorlds) {
  CAnimator* animator = CAnimatorManager::Create();
  CAnimation* walk = AnimationOf({{Slide(0, 0, 2, 8), 0}, {Slide(0, 1, 2, 1), 1}});
  CAnimation* run = AnimationOf({{Slide(0, 0, 2, 16, 1.2f), 0}});
  animator->AddAnimation(walk, 1.0f);
  animator->AddAnimation(run, 0.25f);
  CObject3d* hip = CNullObject::Create();
  CObject3d* foot = CNullObject::Create();
  hip->AddChild(foot);
  animator->SetTarget(0, hip);
  animator->SetTarget(1, foot);
  // Asking for the world matrix makes it valid; without this step the stale check at the end would
  // prove nothing.
  foot->GetWorldMatrix();
  ASSERT_TRUE(foot->IsWorldMatrixValid());
  animator->Play(0);
  EXPECT_TRUE(animator->Update(1.0f));
  // At t = 1: walk puts the hip at 4, run at 8; a quarter of the way is 5.
  EXPECT_TRUE(Near(GVector3(5, 0, 0), hip->GetLocalMatrix().GetTranslation()));
  GQuaternion expected;
  // Walk leaves the hip unturned and run has reached half of 1.2 at t = 1, so a quarter of 0.6 is
  // expected.
  GMathQuaternionSlerp(expected, GQuaternion(0, 0, 0, 1), AxisAngle(0, 1, 0, 0.6f), 0.25f);
  GQuaternion actual;
  GMathQuaternionRotationMatrix(actual, hip->GetLocalMatrix());
  EXPECT_TRUE(SameRotation(expected, actual));
  // Run has no track for target 1, so its weight must not pull the foot away from walk's x = 1.
  EXPECT_TRUE(Near(GVector3(1, 0, 0), foot->GetLocalMatrix().GetTranslation())) << "driven by walk alone";
  EXPECT_FALSE(foot->IsWorldMatrixValid()) << "the child of a moved target is stale";
  animator->Release();
  walk->Release();
  run->Release();
  hip->Release();
  foot->Release();
}

TEST_F(AnimatorTest, TechniquesSizeTheBuffersAndFallBackToTheDefault) {
  class TwoBufferTechnique : public CAnimator::IBTechnique {
   public:
    // The highest buffer id in use is 2, so selecting this technique has to provide buffers 0 to
    // 2, three in total.
    CAnimator::eAnimResultId GetMaxUsedAnimResultId() const override { return 2; }
    CAnimator::eAnimResultId Update() override { return 2; }
  };
  CAnimator* animator = CAnimatorManager::Create();
  CAnimation* a = AnimationOf({{Slide(0, 3, 1, 3), 0}});
  animator->AddAnimation(a, 1.0f);
  // Fills buffer 0 with x = 3 before the technique is selected, so that the buffers added then can
  // be recognised as copies and not as identity poses.
  animator->ManualUpdate();
  auto* extra = GMemNew<TwoBufferTechnique>(gmem, __FILE__, __LINE__, __func__);
  // Index 0 is taken by the default technique, the one selection falls back to when the selected
  // technique is removed.
  EXPECT_EQ(1u, animator->AddBTechnique(extra));
  EXPECT_EQ(animator, extra->GetOwner());
  animator->SelectBTechnique(1);
  ASSERT_EQ(3u, animator->GetAnimResultsNumber());
  EXPECT_TRUE(Near(GVector3(3, 0, 0), animator->GetAnimResult(2)[0].m_vTranslation)) << "copies of buffer 0";
  EXPECT_TRUE(animator->RemoveBTechnique(extra));
  EXPECT_EQ(0u, animator->GetSelectedTechnique());
  EXPECT_EQ(nullptr, extra->GetOwner());
  // Removal clears the owner and drops the animator's reference, so the technique survives on the
  // test's own.
  EXPECT_EQ(1, extra->GetRefCounter());
  extra->Release();

  CAnimator::IBTechnique* made = CAnimatorBTechniqueManager::Create(ClassId::CAnimator_CDefaultBTechnique);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(nullptr, made->GetOwner());
  made->Release();
  EXPECT_EQ(nullptr, CAnimatorBTechniqueManager::Create(0x1234u));
  animator->Release();
  a->Release();
}

}  // namespace
}  // namespace ORV
