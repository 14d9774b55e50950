// Bones, skeletons and skinned models: skin matrices, palettes with and
// without the local bone, stale hierarchies, palette sizes of animated and
// animated LOD models, and the world sphere following the root bone.
#include <gtest/gtest.h>

#include "engine/anim/SkeletonManager.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/NullObject.h"

namespace ORV {
namespace {

using animtest::Near;
using animtest::NearMatrix;

GMatrix TranslationMatrix(float x, float y, float z) {
  GMatrix m(IdentityFlag);
  m.SetTranslation(GVector3(x, y, z));
  return m;
}

// The caller gets the one reference that Create gives and has to Release it, whether or not a
// skeleton has taken the bone in the meantime.
CBone* NewBone() { return static_cast<CBone*>(CBone::Create()); }

// A skeleton of count bones, each the child of the one before, each one
// unit along X from its parent.
CSkeleton* Chain(unsigned count) {
  // The skeleton is returned with its creation reference, so each test releases what Chain gives
  // it.
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* parent = nullptr;
  for (unsigned i = 0; i < count; ++i) {
    CBone* bone = NewBone();
    bone->SetLocalMatrix(TranslationMatrix(i ? 1.0f : 0.0f, 0, 0));
    // The pre-skin matrix undoes the bone's place in the chain. Bone 2 stands at x = 0 + 1 + 1 = 2
    // and gets a shift of -2, so its skin matrix is the identity until some bone moves.
    skeleton->AddBone(bone, TranslationMatrix(-float(i), 0, 0));
    if (parent) parent->AddChild(bone);
    parent = bone;
    // AddBone has taken the skeleton's own reference, so the bone outlives this Release and can
    // still serve as the parent in the next round.
    bone->Release();
  }
  return skeleton;
}

class SkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override { animtest::RegisterAll(); }
};

TEST_F(SkeletonTest, SkinMatrixIsPreSkinTimesWorld) {
  CBone* bone = NewBone();
  bone->SetLocalMatrix(TranslationMatrix(1, 2, 3));
  GMatrix skin;
  bone->CalculateSkinMatrix(skin);
  EXPECT_TRUE(NearMatrix(TranslationMatrix(1, 2, 3), skin)) << "a new bone's pre-skin matrix is the identity";
  CSkeleton* skeleton = CSkeletonManager::Create();
  GMatrix preSkin;
  preSkin.BuildRotationOnZAxisRad(0.5f);
  EXPECT_EQ(0u, skeleton->AddBone(bone, preSkin));
  EXPECT_TRUE(bone->IsBound());
  bone->CalculateSkinMatrix(skin);
  // A rotation and a translation do not commute, so this check fails if the two factors are
  // swapped. Two translations would pass in either order.
  EXPECT_TRUE(NearMatrix(preSkin * TranslationMatrix(1, 2, 3), skin));

  CBone* stranger = NewBone();
  EXPECT_FALSE(skeleton->RemoveBone(stranger)) << "a bone the skeleton does not list";
  EXPECT_EQ(1u, skeleton->GetBonesNumber());
  EXPECT_TRUE(skeleton->RemoveBone(bone));
  EXPECT_FALSE(bone->IsBound());
  // Back to the creator's reference: RemoveBone gave up the one the skeleton held.
  EXPECT_EQ(1, bone->GetRefCounter());
  stranger->Release();
  bone->Release();
  skeleton->Release();
}

TEST_F(SkeletonTest, PaletteWritesOnlyItsOwnEntriesAndRefreshesStaleBones) {
  CSkeleton* skeleton = Chain(3);
  GMatrix marker = TranslationMatrix(9, 9, 9);
  // The marker differs from every skin matrix this test expects, so an entry that still equals it
  // was not written.
  CGrowableArray<GMatrix> palette(9, marker);
  // The second argument is the first entry to fill: bones 0, 1 and 2 go to entries 4, 5 and 6.
  skeleton->CompileSkinMatrixPalette(palette, 4);
  for (unsigned i = 0; i < 9; ++i) {
    if (i >= 4 && i <= 6)
      EXPECT_TRUE(NearMatrix(GMatrix(IdentityFlag), palette[i])) << i << ": the bind pose skins to identity";
    else
      EXPECT_TRUE(NearMatrix(marker, palette[i])) << i;
  }
  // Moving the root leaves the children's caches stale; compiling sees it.
  skeleton->GetBone(0)->SetLocalMatrix(TranslationMatrix(0, 5, 0));
  // Bone 2 is a grandchild of the moved root, so invalidation has to travel the whole chain and
  // not stop at the direct child.
  EXPECT_FALSE(skeleton->GetBone(2)->IsWorldMatrixValid());
  skeleton->CompileSkinMatrixPalette(palette, 4);
  // Bone 2 now stands at (2, 5, 0); its pre-skin shift of -2 along X leaves (0, 5, 0).
  EXPECT_TRUE(NearMatrix(TranslationMatrix(0, 5, 0), palette[6]));
  EXPECT_TRUE(skeleton->GetBone(2)->IsWorldMatrixValid());
  // A palette too short for the bones is filled as far as it goes.
  CGrowableArray<GMatrix> shortPalette(2, marker);
  // Starting at entry 1 of two leaves room for bone 0 alone; bones 1 and 2 must be dropped, not
  // written past the end.
  skeleton->CompileSkinMatrixPalette(shortPalette, 1);
  EXPECT_TRUE(NearMatrix(TranslationMatrix(0, 5, 0), shortPalette[1]));
  skeleton->Release();
}

TEST_F(SkeletonTest, AnimatedModelPaletteFollowsItsSkeleton) {
  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  CSkeleton* twenty = Chain(20);
  // With true, entry 0 is set aside for the local bone and bone i moves to entry i + 1, hence 20 +
  // 1 = 21 entries.
  model->SetSkeleton(twenty, true);
  ASSERT_EQ(21u, model->GetSkinMatrixPalette().size());
  EXPECT_EQ(2, twenty->GetRefCounter());
  twenty->GetBone(0)->SetLocalMatrix(TranslationMatrix(0, 0, 2));
  model->CompileSkinMatrixPalette(nullptr);
  EXPECT_TRUE(NearMatrix(GMatrix(IdentityFlag), model->GetSkinMatrixPalette()[0])) << "the local bone";
  EXPECT_TRUE(NearMatrix(TranslationMatrix(0, 0, 2), model->GetSkinMatrixPalette()[1]));
  EXPECT_TRUE(NearMatrix(TranslationMatrix(0, 0, 2), model->GetSkinMatrixPalette()[20]));

  CGrowableArray<GMatrix> mine(21, TranslationMatrix(1, 1, 1));
  // These values act as a mark: a rebuilt or recompiled palette would no longer hold (1, 1, 1).
  model->SetSkinMatrixPalette(mine);
  // The false would switch the local bone off if the call took effect, so the flag checked below
  // shows that it is ignored too.
  model->SetSkeleton(twenty, false);  // the current skeleton: nothing changes
  EXPECT_TRUE(NearMatrix(TranslationMatrix(1, 1, 1), model->GetSkinMatrixPalette()[5]));
  EXPECT_TRUE(model->IsUsingLocalBone());
  model->SetSkeleton(nullptr, false);
  EXPECT_EQ(21u, model->GetSkinMatrixPalette().size()) << "no skeleton keeps the palette's size";
  EXPECT_EQ(1, twenty->GetRefCounter());
  model->CompileSkinMatrixPalette(nullptr);
  // Compiling without a skeleton still writes: the (1, 1, 1) entries set above all become the
  // identity.
  for (unsigned i = 0; i < 21; ++i) EXPECT_TRUE(NearMatrix(GMatrix(IdentityFlag), model->GetSkinMatrixPalette()[i]));
  model->Release();
  twenty->Release();
}

TEST_F(SkeletonTest, AnimatedLODModelSizesThePaletteForItsLargestLevel) {
  auto* model = static_cast<AnimatedLODModel3d*>(AnimatedLODModel3d::Create());
  CGrowableArray<CMesh*> none;
  model->AddLODLevel(none, 10.0f, false);
  model->AddLODLevel(none, 20.0f, false);
  CSkeleton* big = Chain(20);
  CSkeleton* small = Chain(12);
  model->SetSkeleton(0, big, true);
  model->SetSkeleton(1, small, false);
  // The larger level decides: 20 bones plus the local bone. The later call for 12 bones, made with
  // false, does not shrink it.
  EXPECT_EQ(21u, model->GetSkinMatrixPalette().size());
  model->SetSkeleton(5, small, false);  // no such level
  // One reference is the test's and one is level 1's; the refused call for level 5 must not add a
  // third.
  EXPECT_EQ(2, small->GetRefCounter());
  model->RemoveLODLevel(0);
  // Levels above the removed one move down, so the former level 1 answers to index 0.
  EXPECT_EQ(small, model->GetSkeleton(0));
  EXPECT_EQ(1, big->GetRefCounter());
  EXPECT_EQ(21u, model->GetSkinMatrixPalette().size()) << "removing a level does not resize";
  model->Release();
  EXPECT_EQ(1, small->GetRefCounter());
  big->Release();
  small->Release();
}

TEST_F(SkeletonTest, WorldSphereFollowsTheRootBone) {
  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  model->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 1, 0), 2.0f));
  model->SetLocalMatrix(TranslationMatrix(100, 0, 0));
  CBoundingSphere sphere(GVector3(0, 0, 0), 0.0f);
  model->ComputeWorldBoundingSphere(sphere, true);
  EXPECT_TRUE(Near(GVector3(100, 1, 0), sphere.GetCenter())) << "without a skeleton: the scene object's";
  CSkeleton* chain = Chain(2);
  // The child is listed first: the search climbs to its parent, the root.
  CSkeleton* reordered = CSkeletonManager::Create();
  // The parent link was made in Chain and belongs to the bones, so listing them in another order
  // does not change which one is the root.
  reordered->AddBone(chain->GetBone(1), GMatrix(IdentityFlag));
  reordered->AddBone(chain->GetBone(0), GMatrix(IdentityFlag));
  model->SetSkeleton(reordered, false);
  chain->GetBone(0)->SetLocalMatrix(TranslationMatrix(0, 0, 7));
  model->ComputeWorldBoundingSphere(sphere, true);
  // X comes from the model, Y from the local sphere and Z from the root. Taking the first listed
  // bone instead would give X = 101, since the child stands one unit along X.
  EXPECT_TRUE(Near(GVector3(100, 1, 7), sphere.GetCenter()));
  model->Release();
  reordered->Release();
  chain->Release();
}

}  // namespace
}  // namespace ORV
