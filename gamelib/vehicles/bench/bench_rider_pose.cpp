// 27 riders posed in one frame: each rider's pose update, body update and
// the finishing step at the synchronisation point (blend, limb kinematics,
// the skin palette compiled for the render side),
// on the sample rider, riding with changing lean, tuck and controls. The
// reference is BM_RaceOf27, one race step of 27 bikes: a frame of riders
// should cost no more than that. Argument 0 poses every rider in full
// detail (levels 0 and 1, full blends: the worst case); argument 1 a race
// view's mix: 3 riders near (level 0), 6 at level 1, 9 far (level 2,
// reduced transitions) and 9 out of sight (level 3).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"
#include "gamelib/vehicles/tests/RaceRig.h"
#include "orv/Hash.h"

namespace {

// Serves the riders from generated data: one shared animator, one shared animation set and an
// animation made up for each archive asked for. Each rider is given its address in Initialize, so
// it has to outlive them.
class BenchRiderResources : public IKD_RiderResources {
 public:
  BenchRiderResources() {
    ORV::RegisterSceneClasses();
    rider = RiderSample::CreateRiderModel("rider_body");
    animator = RiderSample::CreateReferenceAnimator(rider);
  }
  // The set is cleared by hand because as a member it would otherwise be destroyed only after this
  // body, when the animator and the model have already been released.
  ~BenchRiderResources() override {
    set.Clear();
    animator->Release();
    rider->Release();
  }
  // Name hash and class must both match; a request for anything else gets null.
  ORV::CObject3d* FindObject(uint64_t hash, uint32_t classId) override {
    return hash == ORV::Hash64("rider_body") && classId == rider->GetClassId() ? rider : nullptr;
  }
  // Every rider gets a model of his own, as in a race.
  ORV::CObject3d* CreateInstance(ORV::CObject3d*) override { return RiderSample::CreateRiderModel("rider_body"); }
  ORV::CAnimator* FindAnimator(uint64_t hash) override { return hash == ORV::Hash64("Rider_A") ? animator : nullptr; }
  ORV::CAnimation* FindAnimation(uint64_t) override { return nullptr; }
  // The animation's number is taken from the file name after the last backslash, so a path ending
  // in "\anim_12.bin" gives id 12; without a backslash the whole path is parsed. A name that
  // yields no number returns false and leaves the animation untouched.
  bool LoadAnimationArchive(const char* path, ORV::CAnimation& into, bool& copied) override {
    int id = -1;
    const char* base = std::strrchr(path, '\\');
    if (std::sscanf(base ? base + 1 : path, "anim_%d.bin", &id) != 1) return false;
    // The target count comes from the shared animator, so the generated animation is made for the
    // same number of targets.
    RiderSample::FillAnimation(into, id, animator->GetTargetsNumber());
    copied = true;
    return true;
  }
  CKD_AnimationSet& GetAnimationSet() override { return set; }
  ORV::AnimatedLODModel3d* rider;
  ORV::CAnimator* animator;
  CKD_AnimationSet set;
};

// Plays the vehicle for one rider: it hands over the inputs the benchmark loop has written, looks
// up nodes in its own sample bike and collects the riders whose pose is still to be finished.
class BenchRiderHost : public IKD_RiderHost {
 public:
  BenchRiderHost() : bike(RiderSample::CreateBike("benchbike")) {}
  ~BenchRiderHost() override { bike->Release(); }
  void ReadInputs(SKD_RiderInputs& out) override { out = in; }
  ORV::CObject3d* FindBikeNode(int model, uint64_t hash) override { return Find(RiderSample::BikePart(bike, model), hash); }
  const char* GetBikeModelName() override { return "benchbike"; }
  // Only notes the rider; the benchmark loop calls FinishPose once all 27 have been updated.
  void QueueFinishPose(CKD_RiderComponent& r) override { queued.push_back(&r); }
  ORV::ThreadSync* CreateRiderJob(eKD_RiderJob, CKD_RiderComponent&) override { return nullptr; }
  // Nothing to undo, as CreateRiderJob hands out no job.
  void RemoveRiderJob(ORV::ThreadSync*) override {}
  CKD_RiderComponent* TakeTouchingRider() override { return nullptr; }
  // Depth-first search that includes the start node; the first match in child order wins, and a
  // null start gives null.
  static ORV::CObject3d* Find(ORV::CObject3d* node, uint64_t hash) {
    if (!node) return nullptr;
    if (node->GetId().GetNameHash() == hash) return node;
    for (unsigned i = 0; i < node->GetChildren().size(); ++i)
      if (ORV::CObject3d* f = Find(node->GetChildren()[i], hash)) return f;
    return nullptr;
  }
  SKD_RiderInputs in;
  ORV::CObject3d* bike;
  std::vector<CKD_RiderComponent*> queued;
};

// Writes the settings files, builds 27 pairs of host and rider, then times frames made of two
// passes: pose and body updates for every rider, followed by the queued finishing steps. Setup
// lies outside the timed loop.
void BM_RiderPose27(benchmark::State& state) {
  racerig::DataFolder data;
  std::filesystem::create_directories(data.Root() + "/Data");
  std::vector<char> text(256 * 1024);
  // AnimationsXml fills the buffer and returns the text's length; both happen before the string's
  // constructor copies from the buffer, whatever the order of the arguments.
  data.Write("Data/Animations.xml", std::string(text.data(), RiderSample::AnimationsXml(text.data(), text.size())));
  data.Write("Data/AnimationParams.xml",
             "<P><General><Ver>15</Ver><Max_Vel_Stop>2</Max_Vel_Stop><Lean_Limit>0.3</Lean_Limit>"
             "<Blending_Time_To_Different_Anim>0.2</Blending_Time_To_Different_Anim></General>"
             "<AI><Steering_Amplify_AI>1</Steering_Amplify_AI><Steering_Damper_AI>8</Steering_Damper_AI>"
             "<Elevation_Damper_AI>4</Elevation_Damper_AI><Merge_Elevation_Steering_Damper_AI>4"
             "</Merge_Elevation_Steering_Damper_AI><Throttle_Damper_AI>6</Throttle_Damper_AI>"
             "<ChangeGear_Damper_AI>5</ChangeGear_Damper_AI><FrontBrake_Damper_AI>6</FrontBrake_Damper_AI>"
             "</AI></P>");
  // The parameter singletons outlive a single run, so they are reset once the files are in place
  // and before a rider is built.
  SKD_RiderAnimParams::Instance().Reset();
  SKD_RiderAnimTable::Instance().Reset();
  BenchRiderResources resources;
  // Declared before the riders, so destroyed after them. Holding both through unique_ptr keeps
  // each object's address fixed while the vectors grow, which matters because riders keep being
  // handed host pointers.
  std::vector<std::unique_ptr<BenchRiderHost>> hosts;
  std::vector<std::unique_ptr<CKD_RiderComponent>> riders;
  // What each rider's skin palette job would hold.
  std::vector<ORV::CGrowableArray<ORV::GMatrix>> palettes(27);
  for (int i = 0; i < 27; ++i) {
    hosts.emplace_back(std::make_unique<BenchRiderHost>());
    riders.emplace_back(std::make_unique<CKD_RiderComponent>(static_cast<uint32_t>(100 + i)));
    CKD_RiderComponent& r = *riders.back();
    BenchRiderHost& h = *hosts.back();
    r.Initialize(static_cast<uint64_t>(i), "rider_body", nullptr, 0, true, &resources);
    r.AttachToVehicleModel(&h, "seat@benchbike");
    r.SetVehicleLinks(&h);
    palettes[static_cast<size_t>(i)] = r.GetRiderModel()->GetSkinMatrixPalette();
    // All 27 buffers exist before the loop starts, so growth never moves the address passed here.
    r.SetSkinPaletteBuffer(&palettes[static_cast<size_t>(i)]);
    // These four inputs stay fixed for the whole run; the timed loop changes only lean, body
    // position, throttle, front brake and lean rate.
    h.in.m_uPhysicsFlags = 2;
    h.in.m_iRaceState = 4;
    h.in.m_fSpeed = 40.0f;
    h.in.m_iGear = 5;
    r.ResetForRace();
    // Argument 0 puts riders 0 to 8 at level 0 and the other 18 at level 1. Otherwise riders 0 to
    // 2 get level 0, 3 to 8 level 1, 9 to 17 level 2 and 18 to 26 level 3.
    if (state.range(0) == 0)
      r.SetAnimationLod(i < 9 ? 0 : 1, 0);
    else
      r.SetAnimationLod(i < 3 ? 0 : (i < 9 ? 1 : (i < 18 ? 2 : 3)), i < 9 ? 0 : 1);
  }
  // A fixed step, so the motion does not depend on how fast the machine runs the loop.
  const float dt = 1.0f / 60.0f;
  float t = 0.0f;
  for (auto _ : state) {
    t += dt;
    for (int i = 0; i < 27; ++i) {
      SKD_RiderInputs& in = hosts[i]->in;
      // Riders are 0.3 rad apart, which puts the last one 7.8 rad ahead of the first, more than a
      // full cycle; every frame thus mixes many stages of the movement.
      const float phase = t + 0.3f * static_cast<float>(i);
      in.m_fLean = 0.8f * std::sin(phase);
      in.m_fBodyPosition = std::sin(0.7f * phase);
      in.m_fThrottle = 0.5f + 0.5f * std::cos(phase);
      // Throttle swings between 0 and 1, and the brake comes on only below 0.2, that is while
      // cos(phase) is under -0.6.
      in.m_fFrontBrake = in.m_fThrottle < 0.2f ? 0.6f : 0.0f;
      // The cosine matches the sine used for the lean: the rate peaks as the bike passes upright
      // and is zero at full lean.
      in.m_fLeanRate = 30.0f * std::cos(phase);
      riders[i]->UpdatePose(dt);
      riders[i]->UpdateBody(dt);
    }
    for (auto& h : hosts) {
      for (CKD_RiderComponent* r : h->queued) r->FinishPose();
      h->queued.clear();
    }
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The riders go first, while the hosts, resources and palettes they were given still exist and
  // before the parameter tables are reset.
  riders.clear();
  SKD_RiderAnimParams::Instance().Reset();
  SKD_RiderAnimTable::Instance().Reset();
}
BENCHMARK(BM_RiderPose27)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
