// The sample rider the build ships (data/Rider/rider_a.txt, as scenebuild
// reads it) on the sample bike, hosted by the real bike graphics: he sits
// on the seat and leans with the bike, his hands and the balls of his feet
// are pulled onto the grips and pegs, the helmet sits on his head, the
// bike's values reach him as the physics holds them, and a crash throws him
// off onto his own fall body. A copy of him gets a skeleton of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "gamelib/race/CKD_RiderRenderJobs.h"
#include "gamelib/race/CKD_RiderSyncQueue.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/tests/RiderRig.h"
#include "orv/Hash.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

using ORV::CObject3d;
using ORV::GMatrix;
using ORV::GVector3;

std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SampleBike(const std::string& model) {
  std::string s = ReadText(SAMPLE_BIKE_SOURCE);
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"@MODEL@", model}, {"@LIVERY@", "FF1E5AD2"}})
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
      s.replace(at, key.size(), value);
  return s;
}

CObject3d* FindIn(CObject3d* node, const char* name) {
  if (!node) return nullptr;
  if (node->GetId().GetNameHash() == ORV::Hash64(name)) return node;
  for (unsigned i = 0; i < node->GetChildren().size(); ++i)
    if (CObject3d* f = FindIn(node->GetChildren()[i], name)) return f;
  return nullptr;
}

GVector3 At(CObject3d* o) { return o ? o->GetWorldMatrix().GetTranslation() : GVector3(1e9f, 1e9f, 1e9f); }

// The race resources: the sample rider's world, whose animations stand for
// the archives.
class RiderWorldResources : public IKD_RiderResources {
 public:
  explicit RiderWorldResources(ORV::CWorld* world) : m_pWorld(world) {}
  ~RiderWorldResources() override {
    set.Clear();
    copies.RemoveAll();
  }
  CObject3d* FindObject(uint64_t hash, uint32_t classId) override {
    const ORV::CObjects3dManager& objects = m_pWorld->GetObjects3dManager();
    for (unsigned i = 0; i < objects.GetSize(); ++i) {
      CObject3d* o = objects.GetAt(i);
      if (o->GetId().GetNameHash() == hash && o->GetClassId() == classId) return o;
    }
    return nullptr;
  }
  // Each rider his own copy, as the race resources make it.
  CObject3d* CreateInstance(CObject3d* model) override {
    CObject3d* copy = CRaceResourceHelper::CloneObjectTree(model, &copies, nullptr);
    if (!copy) return nullptr;
    copy->AddRef();
    if (model->GetClassId() == ORV::ClassId::AnimatedLODModel3d && !CRaceResourceHelper::GiveOwnSkeleton(*model, *copy)) {
      copy->Release();
      return nullptr;
    }
    return copy;
  }
  ORV::CObjects3dManager copies;
  ORV::CAnimator* FindAnimator(uint64_t hash) override {
    const ORV::CWorldAnimatorList& animators = m_pWorld->GetAnimatorManager();
    for (unsigned i = 0; i < animators.GetSize(); ++i) {
      auto* a = static_cast<ORV::CAnimator*>(animators.GetAt(i));
      if (a->GetId().GetNameHash() == hash) return a;
    }
    return nullptr;
  }
  ORV::CAnimation* FindAnimation(uint64_t hash) override {
    const ORV::CWorldAnimationList& animations = m_pWorld->GetAnimationManager();
    for (unsigned i = 0; i < animations.GetSize(); ++i) {
      auto* a = static_cast<ORV::CAnimation*>(animations.GetAt(i));
      if (a->GetNameHash() == hash) return a;
    }
    return nullptr;
  }
  bool LoadAnimationArchive(const char*, ORV::CAnimation&, bool& copied) override {
    copied = false;
    return false;
  }
  CKD_AnimationSet& GetAnimationSet() override { return set; }
  CKD_AnimationSet set;

 private:
  ORV::CWorld* m_pWorld;
};

class SampleRiderTest : public riderrig::RiderFixture {
 protected:
  void SetUp() override {
    RiderFixture::SetUp();
    // The descriptions' buffers and materials are made for a device.
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    device_ = new ORV::CRenderDevice;
    device_->SetNativeDevice(native_);
    ORV::RegisterMaterialClasses();
    for (auto [text, world] : {std::pair{SampleBike("bike_test"), &bike_}, {ReadText(SAMPLE_RIDER_SOURCE), &rider_}}) {
      ASSERT_FALSE(text.empty());
      ORV::TString<char> error;
      *world = ORV::WorldText::Build(text.data(), text.size(), &error);
      ASSERT_NE(nullptr, *world) << error.c_str();
    }
    ModelDefinition::CVehicleNames names;
    names.SetQualifier("bike_test");
    graphics_.Init(1, bike_->GetObjects3dManager().GetAt(0), names, 1);
    ASSERT_TRUE(vehicle_.CreateComponents());
    vehicle_.SetGraphics(graphics_.BindVehicle(&vehicle_));
    physics_ = vehicle_.GetPhysicsComponent();
    resources_ = std::make_unique<RiderWorldResources>(rider_);
    rider_component_ = std::make_unique<CKD_RiderComponent>(99);
    rider_component_->Initialize(1, "Rider_a", "Helmet01_A", 0, true, resources_.get());
    graphics_.SetRider(rider_component_.get());
    rider_component_->AttachToVehicleModel(&graphics_, "RiderPos@bike_test");
    graphics_.StartRider();
    rider_component_->SetCollisionMng(&ground, 3);
  }
  void TearDown() override {
    graphics_.EndRider();
    graphics_.SetRider(nullptr);
    rider_component_.reset();
    resources_.reset();
    vehicle_.SetGraphics(nullptr);
    if (rider_) rider_->Release();
    if (bike_) bike_->Release();
    delete device_;
    pl::gfx::SafeRelease(native_);
    RiderFixture::TearDown();
  }
  // The bike leaning by `lean` (radians, positive to its right) at `at`,
  // heading +Z.
  void PlaceBike(float lean, const GVector3& at) {
    GMatrix m(ORV::IdentityFlag);
    m.BuildRotationOnZAxisRad(-lean);
    physics_->m_Body.m_mMatrix = m;
    physics_->m_Body.m_vPosition = at;
    physics_->m_State.m_fLeanAngle = lean;
  }
  // One race frame: the physics step's pose, the rider's pose at full
  // detail, then the synchronisation point: the bike's and the rider's
  // matrices reach the models and the limbs are solved.
  void Frame(float dt) {
    graphics_.PostPhysicsUpdate(dt);
    bike_->GetObjects3dManager().GetAt(0)->SetLocalMatrix(graphics_.GetChassisPose());
    rider_component_->SetAnimationLod(0, 0);
    rider_component_->UpdatePose(dt);
    rider_component_->GetRiderModel()->SetLocalMatrix(rider_component_->m_mBody);
    rider_component_->GetRiderModel()->ExecNotifyMatrixChanged();
    rider_component_->FinishPose();
  }
  CKD_RiderComponent& Rider() { return *rider_component_; }
  CObject3d* RiderNode(const char* name) { return FindIn(Rider().GetRiderModel(), name); }
  CObject3d* BikeNode(const char* name) { return FindIn(bike_->GetObjects3dManager().GetAt(0), name); }

  pl::gfx::IDevice* native_ = nullptr;
  ORV::CRenderDevice* device_ = nullptr;
  ORV::CWorld* bike_ = nullptr;
  ORV::CWorld* rider_ = nullptr;
  CKD_GraphicsComponent graphics_;
  CKD_Vehicle vehicle_;
  CKD_PhysicsComponent* physics_ = nullptr;
  std::unique_ptr<RiderWorldResources> resources_;
  std::unique_ptr<CKD_RiderComponent> rider_component_;
};

TEST_F(SampleRiderTest, TheBuiltRiderHasWhatThePoseLooksUp) {
  ASSERT_NE(nullptr, Rider().GetRiderModel());
  ASSERT_NE(nullptr, Rider().GetHelmetModel());
  ASSERT_NE(nullptr, Rider().GetHeadBone());
  ORV::CSkeleton* skeleton = Rider().GetRiderModel()->GetSkeleton(0);
  ASSERT_NE(nullptr, skeleton);
  EXPECT_EQ(19u, skeleton->GetBonesNumber());
  // Every limb has its bones, the bike's grip or peg, and the palm or ball
  // of the foot that goes onto it; the segments measure as built.
  const float lengths[4][2] = {{0.30f, 0.28f}, {0.30f, 0.28f}, {0.42f, 0.42f}, {0.42f, 0.42f}};
  for (int i = 0; i < 4; ++i) {
    const CKD_RiderComponent::SLimb& l = Rider().GetLimb(i);
    for (int k = 1; k <= 3; ++k) EXPECT_NE(nullptr, l.nodes[k]) << i << " " << k;
    EXPECT_NE(nullptr, l.bikeTarget) << i;
    EXPECT_NE(nullptr, l.reference) << i;
    EXPECT_NEAR(lengths[i][0], l.upper, 0.01f) << i;
    EXPECT_NEAR(lengths[i][1], l.lower, 0.01f) << i;
  }
  // The reference animator drives every bone; every animation of the list
  // is there (none is loaded from an archive).
  EXPECT_EQ(19u, resources_->FindAnimator(ORV::Hash64("Rider_A"))->GetTargetsNumber());
  EXPECT_EQ(resources_->set.Find(0, 0) != nullptr, true);
  EXPECT_GT(SKD_RiderAnimTable::Instance().Duration(1), 0.0f);
  // The seat is the bike's rider dummy.
  EXPECT_TRUE(GVector3(0, 0.85f, -0.15f).IsEqual(Rider().GetSeatMatrix().GetTranslation(), 1e-5f));
}

TEST_F(SampleRiderTest, TheRiderSitsOnTheBikeAndLeansWithIt) {
  const GVector3 where(12.0f, 3.0f, -40.0f);
  const struct {
    float lean;
  } cases[] = {{0.0f}, {0.5f}, {-0.8f}};
  physics_->m_State.m_fSpeed = 30.0f;
  for (const auto& c : cases) {
    PlaceBike(c.lean, where);
    for (int i = 0; i < 3; ++i) Frame(0.02f);
    SCOPED_TRACE(c.lean);
    EXPECT_EQ(CKD_RiderComponent::kFallRiding, Rider().m_iFallState);
    // Seat x bike: the rider's origin is the seat dummy wherever the bike
    // stands, his up the bike's up.
    GVector3 seat = At(BikeNode("RiderPos@bike_test"));
    EXPECT_LT((Rider().m_mBody.GetTranslation() - seat).Length(), 1e-4f);
    const GVector3 up = Rider().m_mBody.GetYAxis();
    EXPECT_LT((up - physics_->m_Body.m_mMatrix.GetYAxis()).Length(), 1e-5f);
    EXPECT_NEAR(std::sin(std::fabs(c.lean)), std::fabs(up.x), 1e-4f);
    // Upright, the head is 0.64 m above the seat along the bike's up; in a
    // curve the rider hangs off into it, lower, his head inside the bike.
    const GVector3 head = At(Rider().GetHeadBone()) - seat;
    const float inside = head * Rider().m_mBody.GetXAxis() * (c.lean < 0.0f ? -1.0f : 1.0f);
    if (c.lean == 0.0f) {
      EXPECT_NEAR(0.64f, head * up, 0.01f);
      EXPECT_NEAR(0.0f, inside, 0.01f);
    } else {
      EXPECT_GT(head * up, 0.45f);
      EXPECT_LT(head * up, 0.63f);
      EXPECT_GT(inside, 0.1f);
    }
    // Hands on the grips, the balls of the feet on the pegs.
    const struct {
      const char* limb;
      const char* target;
    } limbs[] = {{"RightHandlePos", "RightHandlePos@bike_test"},
                 {"LeftHandlePos", "LeftHandlePos@bike_test"},
                 {"RightFootPos", "RightFootPos@bike_test"},
                 {"LeftFootPos", "LeftFootPos@bike_test"}};
    for (const auto& l : limbs) EXPECT_LT((At(RiderNode(l.limb)) - At(BikeNode(l.target))).Length(), 0.01f) << l.limb;
  }
}

TEST_F(SampleRiderTest, StoppedHePutsHisLeftFootDown) {
  PlaceBike(0.0f, GVector3(0, 0, 0));
  physics_->m_State.m_fSpeed = 0.0f;
  for (int i = 0; i < 30; ++i) Frame(0.02f);
  // The right foot stays on its peg; the left one leaves it for the ground
  // between the wheels (y = 0).
  EXPECT_LT((At(RiderNode("RightFootPos")) - At(BikeNode("RightFootPos@bike_test"))).Length(), 0.01f);
  const GVector3 left = At(RiderNode("LeftFootPos"));
  EXPECT_GT((left - At(BikeNode("LeftFootPos@bike_test"))).Length(), 0.1f);
  EXPECT_LT(left.y, At(BikeNode("LeftFootPos@bike_test")).y - 0.1f);
}

TEST_F(SampleRiderTest, TheHelmetJobPutsTheHelmetOnTheHead) {
  PlaceBike(0.4f, GVector3(5, 0, 5));
  Frame(0.02f);
  ORV::CThreadManager manager;
  ORV::ThreadSync* job = CreateRiderRenderJob(KD_RIDER_JOB_HELMET, Rider());
  ASSERT_NE(nullptr, job);
  manager.Add(job);
  manager.SynchronizeST();
  manager.RenderST();
  const GVector3 helmet = Rider().GetHelmetModel()->GetLocalMatrix().GetTranslation();
  EXPECT_LT((helmet - At(Rider().GetHeadBone())).Length(), 1e-4f) << "the model's placement counted once";
  manager.DestroyJobs();
}

TEST_F(SampleRiderTest, TheBikesValuesReachTheRider) {
  physics_->m_wFlags = Physics::Vehicle::kHuman;
  physics_->m_Engine.m_cGear = Physics::Engine::kFirst;
  physics_->m_State.m_fSpeed = 31.0f;
  physics_->m_fThrottle = 0.8f;
  physics_->m_fFrontBrake = 0.25f;
  PlaceBike(0.3f, GVector3(1, 2, 3));
  graphics_.PostPhysicsUpdate(0.01f);
  SKD_RiderInputs in;
  graphics_.ReadInputs(in);
  EXPECT_EQ(1u, in.m_uPhysicsFlags & 1u);
  EXPECT_EQ(1, in.m_iGear - 1) << "the rider counts first as gear 1";
  EXPECT_FLOAT_EQ(31.0f, in.m_fSpeed);
  EXPECT_EQ(0x20u, in.m_uStateFlags & 0x20u) << "throttle held";
  EXPECT_FLOAT_EQ(0.25f, in.m_fFrontBrake);
  EXPECT_FLOAT_EQ(0.3f, in.m_fLean);
  EXPECT_TRUE(GVector3(1, 2, 3).IsEqual(in.m_mVehicle.GetTranslation(), 1e-6f));
  EXPECT_EQ(0, in.m_iCrashKind);
  const struct {
    int skid;
    int kind;
  } crashes[] = {{Physics::Vehicle::kSkidNone, 0}, {Physics::Vehicle::kSkidHighSide, 0}, {Physics::Vehicle::kSkidCrashed, 5}};
  for (const auto& c : crashes) {
    physics_->SetSkidState(c.skid);
    graphics_.ReadInputs(in);
    EXPECT_EQ(c.kind, in.m_iCrashKind) << c.skid;
  }
}

// The fall time is negative while he rides (the replay and the cameras
// take 0 or more for a fall under way) and counts from his fall's start.
TEST_F(SampleRiderTest, ACrashThrowsTheRiderOffOntoHisFallBody) {
  PlaceBike(0.0f, GVector3(0, 0, 0));
  Frame(0.02f);
  EXPECT_LT(Rider().m_fFallTime, 0.0f) << "down before any fall";
  physics_->m_Body.m_vVelocity = GVector3(0, 0, 20);
  physics_->SetSkidState(Physics::Vehicle::kSkidCrashed);
  const GVector3 start = Rider().m_mBody.GetTranslation();
  for (int i = 0; i < 25; ++i) Frame(0.02f);
  EXPECT_EQ(CKD_RiderComponent::kFallThrown, Rider().m_iFallState);
  EXPECT_NEAR(Rider().m_fFallTime, 0.5f, 0.03f);
  // The bike stays where it crashed; the rider flies on along the track.
  EXPECT_GT(Rider().m_mBody.GetTranslation().z - start.z, 3.0f);
  EXPECT_LT(Rider().m_mBody.GetTranslation().y, start.y + 2.0f);
  // Back on his feet the bike takes him again.
  physics_->SetSkidState(Physics::Vehicle::kSkidNone);
  Frame(0.02f);
  EXPECT_EQ(CKD_RiderComponent::kFallRiding, Rider().m_iFallState);
  EXPECT_LT(Rider().m_fFallTime, 0.0f);
  EXPECT_LT((Rider().m_mBody.GetTranslation() - At(BikeNode("RiderPos@bike_test"))).Length(), 1e-4f);
}

// His animations move him: tucked at speed his head drops, sitting up it
// rises; thrown off at speed he ends lying on the ground.
TEST_F(SampleRiderTest, HisPosesTuckSitUpAndEndAFallLyingDown) {
  PlaceBike(0.0f, GVector3(0, 0, 0));
  physics_->m_State.m_fSpeed = 30.0f;
  const struct {
    float posture, low, high;
  } cases[] = {{0.0f, 0.63f, 0.65f}, {-1.0f, 0.30f, 0.60f}, {1.0f, 0.66f, 0.90f}};
  for (const auto& c : cases) {
    physics_->m_State.m_fPosture = c.posture;
    for (int i = 0; i < 100; ++i) Frame(0.02f);
    const float head = (At(Rider().GetHeadBone()) - Rider().m_mBody.GetTranslation()) * Rider().m_mBody.GetYAxis();
    EXPECT_GT(head, c.low) << c.posture;
    EXPECT_LT(head, c.high) << c.posture;
  }
  physics_->m_Body.m_vVelocity = GVector3(0, 0, 25);
  physics_->SetSkidState(Physics::Vehicle::kSkidCrashed);
  for (int i = 0; i < 10; ++i) Frame(0.02f);
  for (int i = 0; i < 600 && Rider().GetFallAnimState() != 16; ++i) Frame(0.02f);
  for (int i = 0; i < 150; ++i) Frame(0.02f);
  EXPECT_EQ(CKD_RiderComponent::kFallThrown, Rider().m_iFallState);
  EXPECT_EQ(16, Rider().GetFallAnimState()) << "the fall comes to its final pose";
  EXPECT_LT(At(Rider().GetHeadBone()).y, 0.4f) << "lying, not standing";
  EXPECT_LT(At(RiderNode("Hips")).y, 0.4f);
}

TEST_F(SampleRiderTest, TheOnBoardViewHidesOnlyTheHumanRider) {
  CObject3d* torso = RiderNode("Torso");
  ASSERT_NE(nullptr, torso);
  const struct {
    bool human, cockpit, hidden;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    graphics_.SetHuman(c.human);
    vehicle_.m_bCockpitView = c.cockpit;
    graphics_.UpdateRider(0.02f);
    graphics_.ApplyVisibility(false, true);
    SCOPED_TRACE(testing::Message() << c.human << c.cockpit);
    EXPECT_EQ(c.hidden, graphics_.IsRiderOnBoard());
    EXPECT_EQ(c.hidden, Rider().GetRiderModel()->IsHidden());
    EXPECT_EQ(c.hidden, Rider().GetHelmetModel()->IsHidden());
    EXPECT_EQ(c.hidden, torso->IsHidden()) << "the parts on his bones go with him";
    EXPECT_FALSE(bike_->GetObjects3dManager().GetAt(0)->IsHidden()) << "the bike stays";
  }
}

// The pit box and the race loading hide every preloaded object, the
// rider's among them, while his bike may already stand shown: the next
// synchronisation draws him again, body and helmet, whichever was hidden.
TEST_F(SampleRiderTest, ARiderHiddenBesideHisShownBikeIsDrawnAgain) {
  CObject3d* torso = RiderNode("Torso");
  ASSERT_NE(nullptr, torso);
  graphics_.SetHuman(true);
  vehicle_.m_bCockpitView = false;
  const struct {
    bool body, helmet;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "body " << c.body << " helmet " << c.helmet);
    graphics_.UpdateRider(0.02f);
    graphics_.ApplyVisibility(false, true);
    ASSERT_FALSE(Rider().GetRiderModel()->IsHidden());
    const auto hide = [](CObject3d* o) { o->SetFlags(CObject3d::FLAG_HIDDEN, ~0u); };
    Rider().ForEachRiderObject([&](CObject3d* o) {
      const bool helmetTree = o == Rider().GetHelmetModel() || o->GetParent() == Rider().GetHelmetModel();
      if (helmetTree ? c.helmet : c.body) hide(o);
    });
    graphics_.UpdateRider(0.02f);
    graphics_.ApplyVisibility(false, true);
    EXPECT_FALSE(Rider().GetRiderModel()->IsHidden());
    EXPECT_FALSE(torso->IsHidden());
    EXPECT_FALSE(Rider().GetHelmetModel()->IsHidden());
    EXPECT_FALSE(bike_->GetObjects3dManager().GetAt(0)->IsHidden());
  }
}

// The race's order at the synchronisation point: the pose is finished,
// then the model's, the helmet's and the skin palette's jobs run; the parts
// follow their bones and the palette holds the drawn pose wherever the
// bike goes.
TEST_F(SampleRiderTest, ThroughTheRaceJobsThePartsFollowTheirBones) {
  ORV::CThreadManager manager;
  auto* queue = ORV::GMemNew<CKD_RiderSyncQueue>(ORV::gmem, __FILE__, __LINE__, __func__);
  manager.Add(queue);
  graphics_.SetRiderSyncQueue(queue);
  for (eKD_RiderJob kind : {KD_RIDER_JOB_MODEL, KD_RIDER_JOB_HELMET, KD_RIDER_JOB_PALETTE})
    if (ORV::ThreadSync* job = CreateRiderRenderJob(kind, Rider())) manager.Add(job);
  ORV::AnimatedLODModel3d* model = Rider().GetRiderModel();
  ASSERT_FALSE(model->IsSkinPaletteCompiledAtRenderPass()) << "the palette job's to hand over";
  physics_->m_State.m_fSpeed = 30.0f;
  for (int i = 0; i < 6; ++i) {
    PlaceBike(0.1f * static_cast<float>(i), GVector3(5.0f * static_cast<float>(i), 0, 40.0f * static_cast<float>(i)));
    graphics_.PostPhysicsUpdate(0.02f);
    Rider().SetAnimationLod(0, 0);
    Rider().UpdatePose(0.02f);
    manager.SynchronizeST();
    manager.RenderST();
    const GVector3 seat = Rider().m_mBody.GetTranslation();
    for (const char* part : {"Torso", "Hips", "R_UpperArmPart", "L_BootPart"}) {
      CObject3d* o = RiderNode(part);
      ASSERT_NE(nullptr, o) << part;
      EXPECT_LT((At(o) - At(o->GetParent())).Length(), 1e-4f) << part << " frame " << i;
      EXPECT_LT((At(o) - seat).Length(), 1.0f) << part << " frame " << i;
    }
    EXPECT_LT((Rider().GetHelmetModel()->GetLocalMatrix().GetTranslation() - At(Rider().GetHeadBone())).Length(), 1e-4f);
    // The model's palette is the pose drawn this frame, where the bike is.
    const ORV::CSkeleton* skeleton = model->GetSkeleton(0);
    ASSERT_EQ(skeleton->GetBonesNumber(), model->GetSkinMatrixPalette().size());
    for (unsigned b = 0; b < skeleton->GetBonesNumber(); ++b) {
      const ORV::CBone* bone = skeleton->GetBone(b);
      ASSERT_LT(riderrig::MatrixDifference(bone->GetPreSkinMatrix() * bone->GetWorldMatrix(),
                                           model->GetSkinMatrixPalette()[b]),
                1e-4f)
          << bone->DebugGetName().c_str() << " frame " << i;
    }
  }
  graphics_.SetRiderSyncQueue(nullptr);
  manager.DestroyJobs();
}

// Each rider wears his own suit: his copies get materials of their own,
// painted from his suit paintwork, and he fades with his bike.
TEST_F(SampleRiderTest, EachRiderWearsHisOwnSuitAndFadesWithHisBike) {
  auto colour = [](CObject3d* part) {
    ORV::CGrowableArray<ORV::CMesh*> meshes;
    if (part) static_cast<ORV::CLODModel3d*>(part)->GetLODMeshes(0, meshes);
    return meshes.size() ? meshes[0]->GetMaterial()->GetDiffuse(0).Get() : 0u;
  };
  CObject3d* shared = FindIn(rider_->GetObjects3dManager().GetAt(0), "Torso");
  ASSERT_NE(nullptr, shared);
  // Suit paintwork, then the suit's main colour and its trim.
  const struct {
    int32_t paintwork;
    uint32_t main, trim;
  } cases[] = {{0, 0xFFC8281Eu, 0xFF202028u}, {1, 0xFF1E50C8u, 0xFFE6E6EAu}, {9, 0xFF1E50C8u, 0xFFE6E6EAu},
               {-2, 0xFFE6C81Eu, 0xFF181818u}};
  unsigned materials = 0;
  for (const auto& c : cases) {
    Rider().ApplyLivery(c.paintwork);
    SCOPED_TRACE(c.paintwork);
    EXPECT_EQ(c.main, colour(RiderNode("Torso")));
    EXPECT_EQ(c.main, colour(RiderNode("L_UpperArmPart")));
    EXPECT_EQ(c.trim, colour(RiderNode("Hips")));
    EXPECT_EQ(0xFF101010u, colour(RiderNode("R_GlovePart"))) << "gloves stay black";
    EXPECT_EQ(0xFFE6E6EAu, colour(shared)) << "the shared model keeps its colours";
    if (!materials) materials = Rider().GetOwnMaterialCount();
    EXPECT_EQ(materials, Rider().GetOwnMaterialCount()) << "painting again makes no new materials";
  }
  EXPECT_GT(materials, 40u) << "every part at every level, and the helmet";
  for (int32_t alpha : {128, 0, 255}) {
    graphics_.SetAlpha(alpha);
    EXPECT_EQ(static_cast<uint32_t>(alpha), colour(RiderNode("Torso")) >> 24) << alpha;
    EXPECT_EQ(static_cast<uint32_t>(alpha), colour(Rider().GetHelmetModel()) >> 24) << alpha;
    EXPECT_EQ(0xFFu, colour(shared) >> 24);
  }
}

TEST_F(SampleRiderTest, ACopyOfTheRiderPosesItsOwnBones) {
  CObject3d* model = Rider().GetRiderModel();
  ORV::CObjects3dManager objects;
  CObject3d* copy = CRaceResourceHelper::CloneObjectTree(model, &objects, nullptr);
  ASSERT_NE(nullptr, copy);
  ASSERT_TRUE(CRaceResourceHelper::GiveOwnSkeleton(*model, *copy));
  const ORV::CSkeleton* mine = static_cast<ORV::AnimatedLODModel3d*>(copy)->GetSkeleton(0);
  const ORV::CSkeleton* theirs = static_cast<ORV::AnimatedLODModel3d*>(model)->GetSkeleton(0);
  ASSERT_NE(mine, theirs);
  ASSERT_EQ(theirs->GetBonesNumber(), mine->GetBonesNumber());
  for (unsigned i = 0; i < mine->GetBonesNumber(); ++i) {
    EXPECT_EQ(theirs->GetBone(i)->GetId().GetNameHash(), mine->GetBone(i)->GetId().GetNameHash()) << i;
    CObject3d* up = mine->GetBone(i);
    while (up && up != copy) up = up->GetParent();
    EXPECT_EQ(copy, up) << "bone " << i << " belongs to the copy";
  }
  // A copy missing a bone is refused.
  CObject3d* hand = FindIn(copy, "Bip01_L_Hand");
  ASSERT_NE(nullptr, hand);
  hand->GetParent()->RemoveChild(hand);
  EXPECT_FALSE(CRaceResourceHelper::GiveOwnSkeleton(*model, *copy));
  objects.RemoveAll();
}

}  // namespace
