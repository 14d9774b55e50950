// The rider tests' rig: the sample rider and bike, fakes of the race
// resources, of the bike that hosts the rider and of the ground under a
// fallen rider, and a data folder with the rider's XML files. The
// process-wide rider tables are reset for every rig, so tests pass in any
// order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "gamelib/vehicles/tests/RaceRig.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/TypeRegistry.h"

namespace riderrig {

// Parameters with round values: instant smoothing (rates of 1000/s), a
// stop below 2 m/s, half-second cross-fades.
inline std::string ParamsXml(int version = 15, const std::string& extra = "") {
  // snprintf cuts what does not fit, so extra must be short enough to leave room for the closing
  // tag.
  char text[4096];
  // The version goes into "Ver", so anything but 15 makes Load answer false. The extra text lands
  // beside General, Player and AI, which is where an AnimSet section belongs. The AI section names
  // no brake rates, so after a Reset those stay 0.
  std::snprintf(text, sizeof text,
                "<?xml version=\"1.0\"?>\n<AnimationParams>\n"
                "<General><Ver>%d</Ver><Max_Vel_Stop>2</Max_Vel_Stop><Wheelie_Damper>1000</Wheelie_Damper>"
                "<Wheelie_Amplify>1</Wheelie_Amplify><Lean_Limit>0.3</Lean_Limit>"
                "<Fall_Max_Vel_Stop>0.25</Fall_Max_Vel_Stop><PreImpact_Time>0.2</PreImpact_Time>"
                "<Vel_Animation_Amplify_Fall_Finale>1</Vel_Animation_Amplify_Fall_Finale>"
                "<Vel_Animation_Amplify_Fall_Slide>1</Vel_Animation_Amplify_Fall_Slide>"
                "<Vel_Limit_ToSlowDown_Animation_Slide>4</Vel_Limit_ToSlowDown_Animation_Slide>"
                "<Val_Of_Lean_For_Flank_Anim>0.6</Val_Of_Lean_For_Flank_Anim>"
                "<Min_TimeElapsed_When_Finish_Before_Anim_WinOrLose>0.5</Min_TimeElapsed_When_Finish_Before_Anim_WinOrLose>"
                "<Max_DiffTime_From_First_For_AnimLose>1</Max_DiffTime_From_First_For_AnimLose>"
                "<Amplify_Vel_Anim_WinLose>1</Amplify_Vel_Anim_WinLose>"
                "<Limit_Under_Start_Anim_Lean_Velocity>-0.5</Limit_Under_Start_Anim_Lean_Velocity>"
                "<Vel_Animation_Amplify_Lean_Velocity>1</Vel_Animation_Amplify_Lean_Velocity>"
                "<Blending_Time_To_Different_Anim>0</Blending_Time_To_Different_Anim>"
                "<Upper_Limit_For_Fora_Gamba>0.2</Upper_Limit_For_Fora_Gamba></General>\n"
                "<Player><Steering_Amplify>1</Steering_Amplify><Steering_Damper>1000</Steering_Damper>"
                "<Elevation_Damper>1000</Elevation_Damper><Merge_Elevation_Steering_Damper>1000"
                "</Merge_Elevation_Steering_Damper><Throttle_Damper>1000</Throttle_Damper>"
                "<ChangeGear_Damper>10</ChangeGear_Damper><FrontBrake_Damper>1000</FrontBrake_Damper>"
                "<RearBrake_Damper>1000</RearBrake_Damper></Player>\n"
                "<AI><Steering_Amplify_AI>1</Steering_Amplify_AI><Steering_Damper_AI>1000</Steering_Damper_AI>"
                "<Elevation_Damper_AI>1000</Elevation_Damper_AI><Merge_Elevation_Steering_Damper_AI>1000"
                "</Merge_Elevation_Steering_Damper_AI><Throttle_Damper_AI>1000</Throttle_Damper_AI>"
                "<ChangeGear_Damper_AI>10</ChangeGear_Damper_AI></AI>\n%s</AnimationParams>\n",
                version, extra.c_str());
  return text;
}

// The largest difference between two matrices' elements.
inline float MatrixDifference(const ORV::GMatrix& a, const ORV::GMatrix& b) {
  // Starts at 0, the answer for equal matrices; a single element of 1.0 against 0.75 makes it
  // 0.25.
  float d = 0.0f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d = std::max(d, std::fabs(a.m[i][j] - b.m[i][j]));
  return d;
}

// AnimationsXml answers 0 when the text does not fit. The expectation then marks the test as
// failed, but the test goes on with an empty text.
inline std::string SampleAnimationsXml() {
  std::vector<char> text(256 * 1024);
  const size_t n = RiderSample::AnimationsXml(text.data(), text.size());
  EXPECT_GT(n, 0u);
  return std::string(text.data(), n);
}

// The race resources: the sample's models, "Rider_A" and the animation
// archives "anim_<id>.bin" under Data\Rider (ids in `missing` have none).
class FakeResources : public IKD_RiderResources {
 public:
  // The rider comes before the animator, whose targets are the bones of the rider's skeleton. Each
  // Create call hands over one reference, which the destructor gives back.
  FakeResources() {
    ORV::RegisterSceneClasses();
    rider = RiderSample::CreateRiderModel("rider_body");
    helmet = RiderSample::CreateHelmet("rider_helmet");
    animator = RiderSample::CreateReferenceAnimator(rider);
  }
  // The animation set is emptied first, and the animator goes before the rider whose bones it
  // targets.
  ~FakeResources() override {
    set.Clear();
    animator->Release();
    helmet->Release();
    rider->Release();
  }
  // Both the name hash and the class must match. The object is lent: no reference is added here,
  // so it lives as long as these resources.
  ORV::CObject3d* FindObject(uint64_t hash, uint32_t classId) override {
    if (hash == ORV::Hash64("rider_body") && classId == rider->GetClassId()) return rider;
    if (hash == ORV::Hash64("rider_helmet") && classId == helmet->GetClassId()) return helmet;
    return nullptr;
  }
  // The rig offers no copies of its models; FindObject lends the originals.
  ORV::CObject3d* CreateInstance(ORV::CObject3d*) override { return nullptr; }
  ORV::CAnimator* FindAnimator(uint64_t hash) override {
    return hash == ORV::Hash64("Rider_A") ? animator : nullptr;
  }
  // Finds nothing, which leaves LoadAnimationArchive as the source of key data here.
  ORV::CAnimation* FindAnimation(uint64_t) override { return nullptr; }
  // Opens no file: the id is taken from the name, so "Data\Rider\anim_12.bin" yields the sample
  // keys of animation 12. On failure neither into nor copied is touched.
  bool LoadAnimationArchive(const char* binPath, ORV::CAnimation& into, bool& copied) override {
    // Noted before any check, so failed attempts are listed too.
    loads.push_back(binPath);
    int id = -1;
    const char* base = std::strrchr(binPath, '\\');
    base = base ? base + 1 : binPath;
    // The count is 1 as soon as the number is read, so the ending of the name does not affect the
    // result.
    if (std::sscanf(base, "anim_%d.bin", &id) != 1) return false;
    for (int m : missing)
      if (m == id) return false;
    // The keys are made for as many targets as the reference animator has, so the two fit
    // together.
    RiderSample::FillAnimation(into, id, animator->GetTargetsNumber());
    copied = true;
    return true;
  }
  CKD_AnimationSet& GetAnimationSet() override { return set; }

  ORV::AnimatedLODModel3d* rider;
  ORV::CLODModel3d* helmet;
  ORV::CAnimator* animator;
  CKD_AnimationSet set;
  std::vector<std::string> loads;
  // Looked at on each load, so an id has to be added before the load it should stop.
  std::vector<int> missing;
};

// The bike that carries the rider.
class FakeHost : public IKD_RiderHost {
 public:
  FakeHost() : bike(RiderSample::CreateBike("testbike")) {}
  ~FakeHost() override { bike->Release(); }
  void ReadInputs(SKD_RiderInputs& out) override { out = in; }
  // With withTargets off, the handlebar and chassis models answer null, while the root, which
  // holds the seat node, can still be searched.
  ORV::CObject3d* FindBikeNode(int model, uint64_t hash) override {
    if (!withTargets && model != 0) return nullptr;
    return Find(RiderSample::BikePart(bike, model), hash);
  }
  const char* GetBikeModelName() override { return "testbike"; }
  // Only notes the rider; FinishPose runs when the test calls Synchronise, so the rider must live
  // until then.
  void QueueFinishPose(CKD_RiderComponent& rider) override { queued.push_back(&rider); }
  ORV::ThreadSync* CreateRiderJob(eKD_RiderJob, CKD_RiderComponent&) override { return nullptr; }
  void RemoveRiderJob(ORV::ThreadSync*) override {}
  // Hands the rider out once: the next call answers null until a test sets touching again.
  CKD_RiderComponent* TakeTouchingRider() override {
    CKD_RiderComponent* r = touching;
    touching = nullptr;
    return r;
  }
  // Runs the queued finishing steps, as the world's synchronisation point.
  void Synchronise() {
    // The queue is swapped out first, so a rider that queues itself again during FinishPose does
    // not disturb the loop and waits for the next Synchronise.
    std::vector<CKD_RiderComponent*> q;
    q.swap(queued);
    for (CKD_RiderComponent* r : q) r->FinishPose();
  }
  // Depth first, a node before its children; the first match wins, and null means that the hash is
  // nowhere below the node.
  static ORV::CObject3d* Find(ORV::CObject3d* node, uint64_t hash) {
    if (!node) return nullptr;
    if (node->GetId().GetNameHash() == hash) return node;
    for (unsigned i = 0; i < node->GetChildren().size(); ++i)
      if (ORV::CObject3d* f = Find(node->GetChildren()[i], hash)) return f;
    return nullptr;
  }

  SKD_RiderInputs in;
  ORV::CObject3d* bike;
  bool withTargets = true;
  std::vector<CKD_RiderComponent*> queued;
  CKD_RiderComponent* touching = nullptr;
};

// Flat ground at height `level`, with optional walls x = wallX (normal -x)
// and z = wallZ (normal -z).
class FakeGround : public IKD_RiderGround {
 public:
  void Place(const ORV::GVector3&) override { ++placed; }
  void Follow(const ORV::GVector3&) override {}
  SKD_GroundProbe Probe(const ORV::GVector3& p) override {
    SKD_GroundProbe r;
    // Positive below the ground: at level 0 a point at y = -0.1 has depth 0.1, and one above the
    // ground has a negative depth.
    r.m_fDepth = level - p.y;
    // A point exactly on a wall does not touch it. With a wall at x = 5, a point at x = 5.2 gets a
    // push of 0.2 along -x. Behind both walls only the x wall is reported.
    if (wallX && p.x > *wallX) {
      r.m_bWall = true;
      r.m_fNormalX = -1.0f;
      r.m_fPush = p.x - *wallX;
    } else if (wallZ && p.z > *wallZ) {
      r.m_bWall = true;
      r.m_fNormalZ = -1.0f;
      r.m_fPush = p.z - *wallZ;
    }
    return r;
  }
  // A hit lies a quarter of the way along: from x = 0 to x = 4 it is at x = 1. Without one, hit is
  // left as it was.
  bool Segment(const ORV::GVector3& from, const ORV::GVector3& to, ORV::GVector3& hit) override {
    if (!segmentHit) return false;
    hit = from + (to - from) * 0.25f;
    return true;
  }
  int TerrainType() override { return 3; }

  float level = 0.0f;
  // Null means no wall. The number belongs to the test and must outlive the probes.
  const float* wallX = nullptr;
  const float* wallZ = nullptr;
  bool segmentHit = false;
  int placed = 0;
};

// A data folder with both rider files, the resources, a bike, and riders
// built and reset for a race.
class RiderFixture : public ::testing::Test {
 protected:
  // Both tables are cleared and both files written before a test can call NewRider, whose race
  // reset relies on them.
  void SetUp() override {
    SKD_RiderAnimParams::Instance().Reset();
    SKD_RiderAnimTable::Instance().Reset();
    std::filesystem::create_directories(data.Root() + "/Data");
    data.Write("Data/Animations.xml", SampleAnimationsXml());
    data.Write("Data/AnimationParams.xml", ParamsXml());
  }
  // Runs before the members are destroyed, so the tables are cleared while the resources still
  // exist.
  void TearDown() override {
    SKD_RiderAnimParams::Instance().Reset();
    SKD_RiderAnimTable::Instance().Reset();
  }

  // A rider on the host's bike, reset for a race at animation level 0.
  CKD_RiderComponent& NewRider(bool human, uint32_t seed = 1234) {
    // Held by pointer, so references from earlier calls stay valid when the vector grows.
    riders.emplace_back(std::make_unique<CKD_RiderComponent>(seed));
    CKD_RiderComponent& r = *riders.back();
    r.Initialize(7, "rider_body", "rider_helmet", 0, false, &resources);
    r.AttachToVehicleModel(&host, "seat@testbike");
    r.SetVehicleLinks(&host);
    r.SetCollisionMng(&ground, 3);
    // Set before the reset so that it sees the right kind of rider. The riders share one host, so
    // a later call also changes what earlier riders read.
    host.in.m_uPhysicsFlags = human ? 1 : 2;
    r.ResetForRace();
    r.SetAnimationLod(0, 0);
    // As the first pose update would.
    r.m_bForceUpdate = false;
    return r;
  }
  // The id of what the player shows as its single animation, -1 for none.
  static int SingleId(const CKD_RiderComponent& r) {
    // A missing player and an empty single slot both leave null here, which ends as -1. Otherwise
    // the id is found by comparing the pointer with the table's entries.
    const ORV::CAnimation* a = r.GetPlayer() ? r.GetPlayer()->Slots().m_poSingle : nullptr;
    for (int id = 0; id < SKD_RiderAnimTable::kIds; ++id)
      if (a && SKD_RiderAnimTable::Instance().At(id) == a) return id;
    return -1;
  }
  // Searches the table as SingleId does, but for one blend slot; the rider must already have a
  // player.
  static int SlotId(const CKD_RiderComponent& r, int slot) {
    const ORV::CAnimation* a = r.GetPlayer()->Slots().m_apoSlots[slot];
    for (int id = 0; id < SKD_RiderAnimTable::kIds; ++id)
      if (a && SKD_RiderAnimTable::Instance().At(id) == a) return id;
    return -1;
  }

  // The order matters: members are destroyed from the last to the first, so the riders go while
  // the ground, host and resources they were given still exist, and the data folder goes last.
  racerig::DataFolder data;
  FakeResources resources;
  FakeHost host;
  FakeGround ground;
  std::vector<std::unique_ptr<CKD_RiderComponent>> riders;
};

}  // namespace riderrig
