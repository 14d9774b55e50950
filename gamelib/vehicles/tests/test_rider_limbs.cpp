// The limb kinematics at the synchronisation point: hands pulled onto the
// grips by the two-bone solution, a goal beyond reach, a bike without grip
// dummies, and the animation levels at which no kinematics runs; the skin
// palette compiled from the finished pose.
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "gamelib/vehicles/tests/RiderRig.h"

namespace {

using ORV::GVector3;

GVector3 WorldOf(ORV::CObject3d* node) {
  node->UpdateWorldMatrixCache();
  return node->GetWorldMatrix().GetTranslation();
}

// A node's world matrix formed from the locals up to the root, no cache read.
ORV::GMatrix FreshWorld(const ORV::CObject3d* node) {
  const ORV::CObject3d* parent = node->GetParent();
  return parent ? node->GetLocalMatrix() * FreshWorld(parent) : node->GetLocalMatrix();
}

// Poses whose limbs the kinematics hold: hands and feet on the bike, or a
// foot put down onto the ground.
struct HeldPose {
  const char* what;
  int16_t id;
  float at;
};
constexpr HeldPose kHeldPoses[] = {{"hands and feet held", 0, 0.5f}, {"the left foot on the ground", 5, 1.0f}};

class RiderLimbs : public riderrig::RiderFixture {
 protected:
  // A bike turned and moved away from the origin, on level ground, and the
  // rider model unplaced.
  void PlaceOnTurnedBike() {
    host.in.m_mVehicle.BuildRotationOnYAxisRad(0.7f);
    host.in.m_mVehicle.SetTranslation(GVector3(30.0f, 0.4f, 12.0f));
    host.in.m_avWheelContact[0] = GVector3(30.5f, 0.2f, 12.8f);
    host.in.m_avWheelContact[1] = GVector3(29.5f, 0.2f, 11.2f);
    host.in.m_vGroundNormal = GVector3(0, 1, 0);
    resources.rider->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  }
  // Holds the rider in the upright pose (every limb held) and moves the
  // right grip so that the right hand's goal is `goal` (rider frame).
  CKD_RiderComponent& RiderWithGoal(const GVector3& goal) {
    CKD_RiderComponent& r = NewRider(true);
    r.UpdateBody(0.0f);  // the body matrix: seat x bike
    const CKD_RiderComponent::SLimb& arm = r.GetLimb(0);
    const GVector3 end = WorldOf(arm.nodes[3]);
    const GVector3 reference = WorldOf(arm.reference);
    // goal = end + grip x inverse seat - reference
    GVector3 grip = goal - end + reference - GVector3(0, 0, 0.1f);
    if (arm.bikeTarget) arm.bikeTarget->SetTranslation(grip);
    return r;
  }
  void Pose(CKD_RiderComponent& r) {
    const int16_t ids[3] = {0, -1, -1};
    const float params[5] = {0, 0, 0, 0, 0};
    r.PlayAnimation(1, ids, params, 0.0f, 256);
    r.FinishPose();
  }
};

TEST_F(RiderLimbs, TheHandReachesItsGripWithBonesOfTheirLength) {
  const GVector3 root(0.2f, 1.5f, 0.1f);  // the right upper arm in the bind pose
  const GVector3 goals[] = {root + GVector3(0.3f, -0.2f, 0.2f), root + GVector3(0.2f, 0.1f, 0.3f),
                            root + GVector3(0.05f, -0.3f, 0.1f)};
  for (const GVector3& goal : goals) {
    SCOPED_TRACE(testing::Message() << goal.x << " " << goal.y << " " << goal.z);
    CKD_RiderComponent& r = RiderWithGoal(goal);
    Pose(r);
    const CKD_RiderComponent::SLimb& arm = r.GetLimb(0);
    const GVector3 shoulder = WorldOf(arm.nodes[1]);
    const GVector3 elbow = WorldOf(arm.nodes[2]);
    const GVector3 hand = WorldOf(arm.nodes[3]);
    EXPECT_NEAR(0.0f, (shoulder - root).Length(), 1e-4f);
    EXPECT_NEAR(0.0f, (hand - goal).Length(), 1e-3f);
    EXPECT_NEAR(RiderSample::kUpperArm, (elbow - shoulder).Length(), 1e-3f);
    EXPECT_NEAR(RiderSample::kForearm, (hand - elbow).Length(), 1e-3f);
  }
}

TEST_F(RiderLimbs, AGoalBeyondReachStretchesTheLimbTowardsIt) {
  const GVector3 root(0.2f, 1.5f, 0.1f);
  const GVector3 goal = root + GVector3(1.0f, -0.5f, 0.0f);
  CKD_RiderComponent& r = RiderWithGoal(goal);
  Pose(r);
  const CKD_RiderComponent::SLimb& arm = r.GetLimb(0);
  const GVector3 u = (goal - root).Normalized();
  EXPECT_NEAR(0.0f, (WorldOf(arm.nodes[2]) - (root + u * RiderSample::kUpperArm)).Length(), 1e-3f);
  EXPECT_NEAR(0.0f, (WorldOf(arm.nodes[3]) - (root + u * (RiderSample::kUpperArm + RiderSample::kForearm))).Length(),
              1e-3f);
}

TEST_F(RiderLimbs, NoKinematicsWithoutGripsOrAtCoarseLevels) {
  const GVector3 root(0.2f, 1.5f, 0.1f);
  const GVector3 animated(0.2f + RiderSample::kUpperArm * std::cos(-0.3f) + RiderSample::kForearm * std::cos(0.1f),
                          1.5f + RiderSample::kUpperArm * std::sin(-0.3f) + RiderSample::kForearm * std::sin(0.1f),
                          0.1f);
  struct Case {
    const char* what;
    bool grips;
    int level;
  };
  const Case cases[] = {{"a bike without grip dummies", false, 0}, {"level 2", true, 2}, {"level 3", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.withTargets = c.grips;
    CKD_RiderComponent& r = RiderWithGoal(root + GVector3(0.3f, -0.2f, 0.2f));
    r.SetAnimationLod(c.level, 0);
    Pose(r);
    EXPECT_NEAR(0.0f, (WorldOf(r.GetLimb(0).nodes[3]) - animated).Length(), 1e-3f) << "as animated";
  }
}

// The palette the skin palette job hands to the model is compiled once
// the limbs are solved, with the placement the model's matrix job gives
// the model at this same point (the body matrix); at level 3 the rider is
// not drawn and nothing is compiled.
TEST_F(RiderLimbs, TheSkinPaletteHoldsTheFinishedPoseWhereTheBodyIs) {
  const GVector3 root(0.2f, 1.5f, 0.1f);
  const GVector3 goal = root + GVector3(0.3f, -0.2f, 0.2f);
  const struct {
    int level;
    bool compiled;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    // The riders share the sample model: each starts where the model is unplaced.
    resources.rider->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
    CKD_RiderComponent& r = RiderWithGoal(goal);
    r.m_mBody.SetTranslation(r.m_mBody.GetTranslation() + GVector3(30.0f, 0.0f, 12.0f));
    ORV::CGrowableArray<ORV::GMatrix> palette = r.GetRiderModel()->GetSkinMatrixPalette();
    ASSERT_FALSE(palette.empty());
    for (ORV::GMatrix& m : palette) m = ORV::GMatrix(ORV::NullFlag);
    r.SetSkinPaletteBuffer(&palette);
    r.SetAnimationLod(c.level, 0);
    Pose(r);
    const ORV::CSkeleton* skeleton = r.GetRiderModel()->GetSkeleton(0);
    ASSERT_EQ(skeleton->GetBonesNumber(), palette.size());
    for (unsigned i = 0; i < palette.size(); ++i) {
      const ORV::CBone* bone = skeleton->GetBone(i);
      if (!c.compiled) {
        EXPECT_EQ(ORV::GMatrix(ORV::NullFlag), palette[i]) << "untouched, bone " << i;
        continue;
      }
      EXPECT_LT(riderrig::MatrixDifference(bone->GetPreSkinMatrix() * bone->GetWorldMatrix(), palette[i]), 1e-4f)
          << bone->DebugGetName().c_str();
    }
    if (c.level <= 1) {
      GVector3 placed = goal;
      placed.TransformPointAff(r.m_mBody);
      EXPECT_NEAR(0.0f, (WorldOf(r.GetLimb(0).nodes[3]) - placed).Length(), 1e-3f) << "the hand on its grip";
    }
    r.SetSkinPaletteBuffer(nullptr);
  }
}

// The limbs are solved where the body stands when the model is placed at
// the body matrix (as for the palette), else in the rider's own space with
// the placement left out: both put every joint, hand and foot in the same
// place, on a bike turned and moved away from the origin, for grips and
// pegs as for a foot put down onto the ground.
TEST_F(RiderLimbs, SolvedInPlaceOrInTheRidersSpaceTheLimbsAgree) {
  for (const HeldPose& c : kHeldPoses) {
    SCOPED_TRACE(c.what);
    PlaceOnTurnedBike();
    CKD_RiderComponent& r = NewRider(true);
    r.UpdateBody(0.0f);
    const int16_t ids[3] = {c.id, -1, -1};
    const float params[5] = {c.at, 0, 0, 0, 0};
    r.PlayAnimation(1, ids, params, 0.0f, 256);
    r.FinishPose();  // no palette: the model stays unplaced
    GVector3 own[CKD_RiderComponent::kLimbs][3];
    for (int i = 0; i < CKD_RiderComponent::kLimbs; ++i)
      for (int k = 0; k < 3; ++k) own[i][k] = WorldOf(r.GetLimb(i).nodes[k + 1]);
    ORV::CGrowableArray<ORV::GMatrix> palette = r.GetRiderModel()->GetSkinMatrixPalette();
    r.SetSkinPaletteBuffer(&palette);
    r.FinishPose();  // the model at the body matrix
    ASSERT_TRUE(r.GetRiderModel()->GetLocalMatrix() == r.m_mBody);
    for (int i = 0; i < CKD_RiderComponent::kLimbs; ++i) {
      for (int k = 0; k < 3; ++k) {
        GVector3 expected = own[i][k];
        expected.TransformPointAff(r.m_mBody);
        EXPECT_NEAR(0.0f, (WorldOf(r.GetLimb(i).nodes[k + 1]) - expected).Length(), 1e-4f) << "limb " << i << " node "
                                                                                              << k + 1;
      }
    }
    r.SetSkinPaletteBuffer(nullptr);
  }
}

// Every world cache the finishing step leaves valid holds, bit for bit,
// what a refresh from the locals gives: the solve moves bones under bones
// it has just read and reads pads it is about to move, and must leave no
// stale cache behind (a bike turned and moved away from the origin).
TEST_F(RiderLimbs, TheFinishedPoseLeavesNoStaleWorldCache) {
  for (const HeldPose& c : kHeldPoses) {
    SCOPED_TRACE(c.what);
    PlaceOnTurnedBike();
    CKD_RiderComponent& r = NewRider(true);
    r.UpdateBody(0.0f);
    ORV::CGrowableArray<ORV::GMatrix> palette = r.GetRiderModel()->GetSkinMatrixPalette();
    r.SetSkinPaletteBuffer(&palette);
    const int16_t ids[3] = {c.id, -1, -1};
    const float params[5] = {c.at, 0, 0, 0, 0};
    r.PlayAnimation(1, ids, params, 0.0f, 256);
    r.FinishPose();
    const ORV::CSkeleton* skeleton = r.GetRiderModel()->GetSkeleton(0);
    for (unsigned i = 0; i < skeleton->GetBonesNumber(); ++i) {
      const ORV::CBone* bone = skeleton->GetBone(i);
      if (!bone->IsWorldMatrixValid()) continue;
      EXPECT_TRUE(FreshWorld(bone) == bone->GetWorldMatrix()) << bone->DebugGetName().c_str();
    }
    r.SetSkinPaletteBuffer(nullptr);
  }
}

}  // namespace
