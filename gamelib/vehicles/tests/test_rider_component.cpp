// The rider component's life cycle and the operations the bike's graphics
// call: models and their absence, stance ids, the animation level, showing
// and hiding, the collision map, the pose finishing job.
#include "gamelib/vehicles/tests/RiderRig.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/GVariant.h"

namespace {

class RiderComponent : public riderrig::RiderFixture {};

TEST_F(RiderComponent, ModelsHeadAndPlayerAreBound) {
  CKD_RiderComponent& r = NewRider(true);
  ASSERT_EQ(resources.rider, r.GetRiderModel());
  ASSERT_EQ(resources.helmet, r.GetHelmetModel());
  ASSERT_NE(nullptr, r.GetHeadBone());
  EXPECT_STREQ("Bip01_Head", r.GetHeadBone()->DebugGetName().c_str());
  EXPECT_FALSE(r.GetRiderModel()->IsSkinPaletteCompiledAtRenderPass());
  ASSERT_NE(nullptr, r.GetPlayer());
  // The player drives the model's own bones in the reference order.
  EXPECT_EQ(resources.animator->GetTarget(4), r.GetPlayer()->GetBoundTarget(4));
  for (int limb = 0; limb < 4; ++limb) {
    EXPECT_NE(nullptr, r.GetLimb(limb).bikeTarget) << limb;
    EXPECT_NE(nullptr, r.GetLimb(limb).reference) << limb;
  }
  EXPECT_NEAR(RiderSample::kThigh, r.GetLimb(2).upper, 1e-5f);
  EXPECT_NEAR(RiderSample::kForearm, r.GetLimb(0).lower, 1e-5f);
  EXPECT_FLOAT_EQ(-0.1f, r.GetSeatMatrix().GetTranslation().z);
  // Low-quality passes (reflections, shadows) draw him and his helmet at
  // level 2.
  for (const ORV::CObject3d* model : {static_cast<const ORV::CObject3d*>(r.GetRiderModel()),
                                      static_cast<const ORV::CObject3d*>(r.GetHelmetModel())}) {
    const ORV::GVariant* level = nullptr;
    ASSERT_TRUE(ORV::GetObjPropertyByName(*model, "LowQualityLOD", level));
    ASSERT_TRUE(level->IsUInt32());
    EXPECT_EQ(2u, level->GetUInt32());
  }
}

TEST_F(RiderComponent, EveryOperationCopesWithoutModels) {
  Physics::ResetReports();
  CKD_RiderComponent r(5);
  EXPECT_TRUE(r.Initialize(1, "nobody", "nohelmet", 0, true, &resources));
  EXPECT_EQ(nullptr, r.GetRiderModel());
  EXPECT_EQ(nullptr, r.GetHelmetModel());
  EXPECT_GE(Physics::GetReportCount(), 2u);
  r.AttachToVehicleModel(&host, "seat@testbike");
  r.SetVehicleLinks(&host);
  r.ResetForRace();
  r.SetAnimationLod(0, 0);
  r.SetVisible(true, false);
  r.SetActiveLOD(1);
  r.UpdateVisibility();
  r.UpdatePose(0.02f);
  host.Synchronise();
  r.UpdateBody(0.02f);
  host.in.m_iCrashKind = 5;
  r.UpdateBody(0.02f);
  r.UpdatePose(0.02f);
  host.Synchronise();
  EXPECT_EQ(CKD_RiderComponent::kFallThrown, r.m_iFallState);

  CKD_RiderComponent bare(6);
  bare.Initialize(1, nullptr, nullptr, 0, false, nullptr);
  bare.ResetForRace();
  bare.UpdatePose(0.02f);
  bare.UpdateBody(0.02f);
  bare.FinishPose();
  bare.CreateRenderJobs();
  bare.ReleaseRenderJobs();
}

TEST_F(RiderComponent, StanceAndDrawsByRider) {
  CKD_RiderComponent& human = NewRider(true, 11);
  CKD_RiderComponent& computer = NewRider(false, 12);
  EXPECT_EQ(4, human.GetStanceId());
  EXPECT_EQ(6, human.GetStanceReleaseId());
  EXPECT_EQ(5, computer.GetStanceId());
  EXPECT_EQ(7, computer.GetStanceReleaseId());
  for (CKD_RiderComponent* r : {&human, &computer}) {
    EXPECT_GE(r->GetStartDelay(), 1.0f);
    EXPECT_LT(r->GetStartDelay(), 2.0f);
    EXPECT_GE(r->GetTempo(), 0.7f);
    EXPECT_LT(r->GetTempo(), 1.3f);
  }
  EXPECT_NE(human.GetStartDelay(), computer.GetStartDelay()) << "seeds of their own";
  CKD_RiderComponent again(11);
  EXPECT_EQ(human.GetStartDelay(), again.GetStartDelay()) << "an injected seed repeats";
}

TEST_F(RiderComponent, AnimationLevelAndQuality) {
  CKD_RiderComponent& human = NewRider(true);
  human.SetAnimationLod(5, 2);
  EXPECT_EQ(3, human.GetAnimationLevel());
  EXPECT_EQ(0, human.GetBlendQuality());
  EXPECT_EQ(-1, human.GetCurrentRequest().ids[0]) << "level 3 clears the request";
  CKD_RiderComponent& computer = NewRider(false);
  computer.SetAnimationLod(1, 2);
  EXPECT_EQ(1, computer.GetAnimationLevel());
  EXPECT_EQ(2, computer.GetBlendQuality());
  // Back from level 3 the rider is posed in full at the next update.
  human.SetAnimationLod(0, 0);
  EXPECT_TRUE(human.m_bForceUpdate);
}

TEST_F(RiderComponent, ShowingAndHiding) {
  CKD_RiderComponent& r = NewRider(true);
  ORV::CObject3d* models[3] = {resources.rider, resources.helmet, resources.helmet->GetChildren()[0]};
  r.SetVisible(false, false);
  for (ORV::CObject3d* m : models) EXPECT_TRUE(m->IsHidden());
  // Without force nothing is written when the rider's bit already matches.
  resources.helmet->SetFlags(0, ~1u);
  r.SetVisible(false, false);
  EXPECT_FALSE(resources.helmet->IsHidden());
  resources.helmet->SetFlags(1, ~0u);
  r.SetVisible(false, true);
  for (ORV::CObject3d* m : models) EXPECT_FALSE(m->IsHidden());
  // With force all three are written whatever the rider's bit says.
  resources.helmet->SetFlags(1, ~0u);
  r.SetVisible(true, true);
  for (ORV::CObject3d* m : models) EXPECT_FALSE(m->IsHidden());
}

TEST_F(RiderComponent, CollisionMapOfAnotherKindIsReportedAndKept) {
  CKD_RiderComponent& r = NewRider(true);
  Physics::ResetReports();
  riderrig::FakeGround other;
  r.SetCollisionMng(&other, 2);
  EXPECT_EQ(1u, Physics::GetReportCount());
  EXPECT_EQ(&other, r.GetGround());
}

TEST_F(RiderComponent, OneFinishingJobPerFrame) {
  CKD_RiderComponent& r = NewRider(true);
  r.UpdatePose(0.02f);
  r.UpdatePose(0.02f);
  ASSERT_EQ(1u, host.queued.size());
  EXPECT_TRUE(r.IsPoseQueued());
  host.Synchronise();
  EXPECT_FALSE(r.IsPoseQueued());
  // A rider that is not animated queues nothing.
  r.SetViewEnabled(false, 0, false);
  r.UpdatePose(0.02f);
  EXPECT_TRUE(host.queued.empty());
  // Suspended by the bike (flag bit 6).
  r.SetViewEnabled(true, 0, false);
  r.m_bForceUpdate = false;
  host.in.m_uPhysicsFlags |= 0x40;
  r.UpdatePose(0.02f);
  EXPECT_TRUE(host.queued.empty());
}

}  // namespace

namespace {

// Resources that give every rider a model of his own.
class InstancingResources : public riderrig::FakeResources {
 public:
  ORV::CObject3d* CreateInstance(ORV::CObject3d*) override { return RiderSample::CreateRiderModel("rider_body"); }
};

class RiderInstance : public riderrig::RiderFixture {};

TEST_F(RiderInstance, AnInstancedRiderPosesItsOwnBones) {
  InstancingResources own;
  CKD_RiderComponent r(21);
  r.Initialize(3, "rider_body", "rider_helmet", 0, true, &own);
  ASSERT_NE(nullptr, r.GetRiderModel());
  EXPECT_NE(own.rider, r.GetRiderModel());
  r.SetVehicleLinks(&host);
  r.ResetForRace();
  r.SetAnimationLod(0, 0);
  const int16_t ids[3] = {1, -1, -1};
  const float params[5] = {1.0f, 0, 0, 0, 0};
  r.PlayAnimation(1, ids, params, 0.0f, 256);
  r.FinishPose();
  // The spine of the rider's own model turned; the shared one did not.
  ORV::CObject3d* mine = r.GetPlayer()->GetBoundTarget(1);
  ORV::CObject3d* shared = own.animator->GetTarget(1);
  ASSERT_NE(mine, shared);
  EXPECT_STREQ("Bip01_Spine", mine->DebugGetName().c_str());
  EXPECT_NEAR(std::sin(RiderSample::SpineAngle(1)), mine->GetLocalMatrix()(0, 1), 1e-4f);
  EXPECT_NEAR(0.0f, shared->GetLocalMatrix()(0, 1), 1e-6f);
  EXPECT_EQ(r.GetHeadBone()->GetParent(), mine) << "the head of the own model";
}

}  // namespace
