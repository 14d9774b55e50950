// Animations, animators, skeletons, skinned models and their managers in
// "GARCHIVE" stream archives: round trips, references after loading, the
// skeleton and its bones resolved to each other, and damaged input.
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/NullObject.h"

namespace ORV {
namespace {

using animtest::Bytes;
using animtest::Near;

// Builds a linear track with two keys, at times 0 and 2, that moves along x from x0 to x1 under
// one fixed rotation. The creation reference passes to the caller, who must release it.
IAnimTrack* Slide(float x0, float x1) {
  auto* track = static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create());
  const SQuaternionLinearKeyFrame keys[2] = {{GQuaternion(0, 0, 0, 1), GVector3(x0, 0, 0), 0.0f},
                                             {GQuaternion(0, 0, 0, 1), GVector3(x1, 0, 0), 2.0f}};
  track->SetKeyFrames(keys, 2);
  return track;
}

// An animation over three targets; target 1 shares target 0's track.
CAnimation* ThreeTargetAnimation() {
  CAnimation* a = CAnimationManager::Create();
  a->SetName(TString<char>("lean left"));
  IAnimTrack* shared = Slide(0, 2);
  IAnimTrack* other = Slide(5, 1);
  a->AddAnimTrack(shared, 0);
  a->AddAnimTrack(shared, 1);
  a->AddAnimTrack(other, 2);
  // The entries hold the tracks from here on, one reference each, so the shared track is left with
  // two and the other with one.
  shared->Release();
  other->Release();
  return a;
}

// Two bones (root and child) in a skeleton, the root under a plain node.
CSkeleton* TwoBoneSkeleton() {
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* root = static_cast<CBone*>(CBone::Create());
  CBone* child = static_cast<CBone*>(CBone::Create());
  GMatrix pre(IdentityFlag);
  pre.SetTranslation(GVector3(0, -1, 0));
  // The order of the AddBone calls fixes the indices: the root is bone 0 and the child is bone 1.
  // Tests below fetch them by these numbers and expect the offset matrix on bone 1 only.
  skeleton->AddBone(root);
  skeleton->AddBone(child, pre);
  root->AddChild(child);
  root->Release();
  child->Release();
  return skeleton;
}

class AnimArchiveTest : public ::testing::Test {
 protected:
  // Runs before each test body, so registration comes ahead of any Save or Load.
  void SetUp() override { animtest::RegisterAll(); }
};

TEST_F(AnimArchiveTest, AnimationRoundTripsItsEntriesAndSharesTracks) {
  CAnimation* a = ThreeTargetAnimation();
  // Converted before saving, so that the flags and end time compared below are those of the
  // converted animation.
  a->ReinterpretAsDeltaAnimation();
  const Bytes bytes = animtest::Save(a, ClassId::CAnimation);
  CAnimation* back = animtest::Load<CAnimation>(bytes, ClassId::CAnimation);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(a->GetNameHash(), back->GetNameHash());
  // Entries are counted, not distinct tracks: two track objects fill three entries.
  EXPECT_EQ(3u, back->GetAnimTracksNumber());
  EXPECT_EQ(3u, back->GetTargetsNumber());
  EXPECT_EQ(a->GetFlags(), back->GetFlags());
  EXPECT_EQ(a->GetEndTime(), back->GetEndTime());
  EXPECT_EQ(back->GetAnimTrackByIndex(0), back->GetAnimTrackByIndex(1)) << "one track, two entries";
  EXPECT_EQ(2, back->GetAnimTrackByIndex(0)->GetRefCounter()) << "one reference per entry";
  EXPECT_EQ(2u, back->GetTargetIndexByIndex(2));
  back->Release();
  a->Release();
}

TEST_F(AnimArchiveTest, AnimatorRoundTripsAnimationsTargetsTechniqueAndPlayState) {
  CAnimator* animator = CAnimatorManager::Create();
  CAnimation* lean = ThreeTargetAnimation();
  CAnimation* wave = ThreeTargetAnimation();
  animator->AddAnimation(lean, 1.0f);
  // Weights and times such as 0.25 and 0.5 are exact in binary, which lets the checks after
  // loading use plain equality.
  animator->AddAnimation(wave, 0.25f);
  CObject3d* node = CNullObject::Create();
  // Only target 1 is set, so the archive has to carry an empty slot as well as a filled one. The
  // three targets expected later come from the animations.
  animator->SetTarget(1, node);
  animator->Play(CAnimator::PLAY_LOOP);
  // Half a second is short of the last key at 2, so no loop wraps and both the animation time and
  // the play time stand at 0.5.
  animator->Update(0.5f);
  const Bytes bytes = animtest::Save(animator, ClassId::CAnimator);
  CAnimator* back = animtest::Load<CAnimator>(bytes, ClassId::CAnimator);
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(2u, back->GetAnimationsNumber());
  EXPECT_EQ(0.25f, back->GetAnimBlendingFactor(1));
  EXPECT_EQ(0.5f, back->GetAnimTime(1));
  EXPECT_EQ(animator->GetPlayFlags(), back->GetPlayFlags());
  EXPECT_EQ(0.5f, back->GetPlayCurTime());
  ASSERT_EQ(3u, back->GetTargetsNumber());
  EXPECT_EQ(nullptr, back->GetTarget(0));
  ASSERT_NE(nullptr, back->GetTarget(1));
  EXPECT_EQ(ClassId::CNullObject, back->GetTarget(1)->GetClassId());
  // No technique was added by this test, yet one is expected. Its owner must be the loaded
  // animator rather than the one that was saved.
  ASSERT_EQ(1u, back->GetBTechniquesNumber());
  EXPECT_EQ(back, back->GetBTechnique(0)->GetOwner());
  ASSERT_EQ(3u, back->GetAnimResult(0).size());
  // Target 2 runs from 5 to 1 over two seconds, so at 0.5 each animation alone gives x = 5 - 4 *
  // 0.25 = 4. The result is compared with the live animator, which also covers the blending.
  EXPECT_TRUE(Near(animator->GetAnimResult(0)[2].m_vTranslation, back->GetAnimResult(0)[2].m_vTranslation));
  // The loaded animator is the sole holder, whereas the originals also carry this test's own
  // references.
  EXPECT_EQ(1, back->GetAnimation(0)->GetRefCounter());
  EXPECT_TRUE(back->Update(0.5f));
  back->Release();
  animator->Release();
  lean->Release();
  wave->Release();
  node->Release();
}

TEST_F(AnimArchiveTest, SkeletonAndBonesResolveToEachOtherFromEitherSide) {
  CSkeleton* skeleton = TwoBoneSkeleton();
  for (bool fromBone : {false, true}) {
    SCOPED_TRACE(fromBone ? "bone first" : "skeleton first");
    // Starting from the child bone, the loader must reach the skeleton, and through it the root,
    // by following references alone.
    const Bytes bytes = fromBone ? animtest::Save(skeleton->GetBone(1), ClassId::CBone)
                                 : animtest::Save(skeleton, ClassId::CSkeleton);
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    ASSERT_EQ(eARCHIVE_OK, reader.BeginLoad(in));
    CSkeleton* back = nullptr;
    if (fromBone) {
      // A bone holds no reference on its skeleton: the caller keeps it.
      CBone* bone = nullptr;
      reader.LoadObject(bone, ClassId::CBone);
      ASSERT_NE(nullptr, bone);
      back = bone->GetSkeleton();
    } else {
      reader.LoadObject(back, ClassId::CSkeleton);
    }
    ASSERT_EQ(eARCHIVE_OK, reader.GetLastResult());
    ASSERT_NE(nullptr, back);
    // Taken while the reader still holds the loaded objects. In the bone-first case nothing else
    // would keep the skeleton alive once the reader lets go. After Clear this is the only
    // reference left, hence the count of 1.
    back->AddRef();
    reader.EndLoad();
    reader.Clear();
    EXPECT_EQ(1, back->GetRefCounter());
    ASSERT_EQ(2u, back->GetBonesNumber());
    for (unsigned i = 0; i < 2; ++i) EXPECT_EQ(back, back->GetBone(i)->GetSkeleton());
    EXPECT_EQ(1, back->GetBone(0)->GetRefCounter()) << "the skeleton's own reference";
    EXPECT_TRUE(Near(GVector3(0, -1, 0), back->GetBone(1)->GetPreSkinMatrix().GetTranslation()));
    back->Release();
  }
  skeleton->Release();
}

TEST_F(AnimArchiveTest, AnimatedModelsRoundTripTheirSkinning) {
  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  CSkeleton* skeleton = TwoBoneSkeleton();
  // The second argument is what IsUsingLocalBone reports after loading.
  model->SetSkeleton(skeleton, true);
  model->EnableCompileSkinPaletteAtRenderPass(false);
  auto* back = animtest::Load<CAnimatedModel3d>(animtest::Save(model, ClassId::CObject3d), ClassId::CObject3d);
  ASSERT_NE(nullptr, back);
  ASSERT_NE(nullptr, back->GetSkeleton());
  EXPECT_EQ(2u, back->GetSkeleton()->GetBonesNumber());
  EXPECT_EQ(1, back->GetSkeleton()->GetRefCounter());
  // The palette holds one matrix more than there are bones: 3 for 2.
  EXPECT_EQ(3u, back->GetSkinMatrixPalette().size());
  EXPECT_TRUE(back->IsUsingLocalBone());
  EXPECT_FALSE(back->IsSkinPaletteCompiledAtRenderPass());
  back->Release();

  auto* lod = static_cast<AnimatedLODModel3d*>(AnimatedLODModel3d::Create());
  CGrowableArray<CMesh*> none;
  // The mesh lists are empty because only the levels themselves matter. The skeleton goes to level
  // 1 alone, so level 0 checks that a missing skeleton stays missing.
  lod->AddLODLevel(none, 5.0f, false);
  lod->AddLODLevel(none, 50.0f, false);
  lod->SetSkeleton(1, skeleton, true);
  auto* lodBack = animtest::Load<AnimatedLODModel3d>(animtest::Save(lod, ClassId::CObject3d), ClassId::CObject3d);
  ASSERT_NE(nullptr, lodBack);
  EXPECT_EQ(nullptr, lodBack->GetSkeleton(0));
  ASSERT_NE(nullptr, lodBack->GetSkeleton(1));
  EXPECT_TRUE(lodBack->IsUsingLocalBone(1));
  EXPECT_EQ(3u, lodBack->GetSkinMatrixPalette().size());
  lodBack->Release();
  lod->Release();
  model->Release();
  skeleton->Release();
}

TEST_F(AnimArchiveTest, ManagersTakeOneReferencePerObject) {
  CAnimationManager manager;
  for (int i = 0; i < 3; ++i) {
    CAnimation* a = ThreeTargetAnimation();
    manager.Add(a);
    a->Release();
  }
  // The copy adds a second reference to each animation, next to the one left in the first manager
  // after the loop released its own.
  CAnimationManager copy(manager);
  EXPECT_EQ(2, manager.GetAt(0)->GetRefCounter()) << "a copied manager shares its objects";
  const Bytes bytes = animtest::Save(&manager, ClassId::CAnimationManager);
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  Archive reader;
  ASSERT_EQ(eARCHIVE_OK, reader.BeginLoad(in));
  CAnimationManager* loaded = nullptr;
  reader.LoadObject(loaded, ClassId::CAnimationManager);
  ASSERT_EQ(eARCHIVE_OK, reader.GetLastResult());
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(3u, loaded->GetSize());
  reader.EndLoad();
  reader.Clear();
  // Counted only after EndLoad and Clear, when the reader's references are gone and the loaded
  // manager's remain.
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(1, loaded->GetAt(i)->GetRefCounter());
  // A manager is deleted through the allocator here, not released like the objects it holds.
  GMemDelete(gmem, loaded);
}

// Every record cut short at every byte and hit at every byte: a clean
// result or an error, never a crash or an overread.
TEST_F(AnimArchiveTest, DamagedRecordsFailCleanly) {
  CAnimator* animator = CAnimatorManager::Create();
  CAnimation* a = ThreeTargetAnimation();
  animator->AddAnimation(a, 1.0f);
  CSkeleton* skeleton = TwoBoneSkeleton();
  // Using bones as targets pulls the skeleton and both bones into the animator's archive, so
  // damage reaches those records too. Target 1 stays empty.
  animator->SetTarget(0, skeleton->GetBone(0));
  animator->SetTarget(2, skeleton->GetBone(1));
  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  model->SetSkeleton(skeleton, false);
  // Bone 0 is now reachable twice in the model's archive, as a scene child and through the
  // skeleton.
  model->AddChild(skeleton->GetBone(0));
  CAnimatorManager animators;
  animators.Add(animator);
  const Bytes animatorBytes = animtest::Save(&animators, ClassId::CAnimatorManager);
  const Bytes modelBytes = animtest::Save(model, ClassId::CObject3d);

  // Reads a whole archive and returns the final code. Intact data ends in eARCHIVE_END, not
  // eARCHIVE_OK, and a header that fails returns its own error before any object is read.
  auto load = [](const Bytes& data) {
    MemoryInputStream in(data.data(), static_cast<unsigned>(data.size()));
    Archive reader;
    if (reader.BeginLoad(in) != eARCHIVE_OK) return reader.GetLastResult();
    const eArchiveResult result = reader.LoadAll();
    reader.Clear();
    return result;
  };
  // Loaded objects are used as a player would use them.
  auto use = [](const Bytes& data) {
    // Damaged data may load as null, in which case there is nothing to play.
    if (auto* back = animtest::Load<CAnimatorManager>(data, ClassId::CAnimatorManager)) {
      for (unsigned i = 0; i < back->GetSize(); ++i) {
        back->GetAt(i)->Play(CAnimator::PLAY_LOOP);
        back->GetAt(i)->Update(0.3f);
      }
      GMemDelete(gmem, back);
    }
  };
  for (const Bytes* bytes : {&animatorBytes, &modelBytes}) {
    // Intact bytes must reach the end first; otherwise the inequality checks on shortened data
    // would prove nothing.
    ASSERT_EQ(eARCHIVE_END, load(*bytes));
    // Lengths run from 0 to one less than the full size, so the empty input is included and the
    // complete one is not.
    for (size_t length = 0; length < bytes->size(); ++length)
      EXPECT_NE(eARCHIVE_END, load(Bytes(bytes->begin(), bytes->begin() + length))) << length;
    // Each byte is tried as all zeros, all ones and with its top bit flipped: 0x01 becomes 0x00,
    // 0xFF and 0x81. One of these can equal the original, as when the byte is already 0x00.
    for (size_t at = 0; at < bytes->size(); ++at)
      for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t((*bytes)[at] ^ 0x80)}) {
        Bytes bad = *bytes;
        bad[at] = value;
        // The result is ignored because a changed byte may still load, for example when it only
        // alters a stored number. The test asks just that the call returns.
        load(bad);
        // Only the first archive holds an animator manager, the type that the second lambda loads.
        if (bytes == &animatorBytes) use(bad);
      }
  }
  model->Release();
  animator->Release();
  a->Release();
  skeleton->Release();
}

}  // namespace
}  // namespace ORV
