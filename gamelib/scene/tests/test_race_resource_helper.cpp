// The race resource helper: the preload, load handles, the cached track
// world, the riders' bikes and the releases after a race.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/render/Material.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldPairTest.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "orv/FileSystemPC.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace {

// A bike graphics component that only keeps what it is told.
class FakeGraphics : public IKD_BikeGraphics {
 public:
  // Counts the fakes alive. The fixture's TearDown expects 0, so a component that the helper fails
  // to delete, or deletes twice, shows up there.
  static int live;
  FakeGraphics() { ++live; }
  ~FakeGraphics() override {
    --live;
    if (model) model->Release();
  }
  // The model may be null, for a rider whose bike didn't load. Otherwise the fake takes a
  // reference, which its destructor gives back; this keeps the model alive as long as its
  // component and lets the manager sizes return to their old values only if components are really
  // deleted.
  void Init(uint64_t k, ORV::CObject3d* m, const ModelDefinition::CVehicleNames&, int32_t) override {
    key = k;
    if (m) m->AddRef();
    model = m;
  }
  uint64_t GetKey() const override { return key; }
  ORV::CObject3d* GetModel() const override { return model; }
  IKD_RiderHost* GetRiderHost() override { return nullptr; }
  void SetRider(CKD_RiderComponent* r) override { rider = r; }
  CKD_RiderComponent* GetRider() const override { return rider; }
  void SetRegistered(bool r) override { registered = r; }
  bool IsRegistered() const override { return registered; }
  void SetRaceOnly(bool r) override { raceOnly = r; }
  bool IsRaceOnly() const override { return raceOnly; }
  void SetFadeLevel(uint8_t f) override { fade = f; }
  uint8_t GetFadeLevel() const override { return fade; }
  void ResetPartMatrices() override { ++resets; }
  void DetachFromWorld() override { ++detaches; }

  uint64_t key = 0;
  ORV::CObject3d* model = nullptr;
  CKD_RiderComponent* rider = nullptr;
  bool registered = true, raceOnly = false;
  // Starts at 0, so the 255 that the race test finds on a preloaded bike must have been set by the
  // helper.
  uint8_t fade = 0;
  int resets = 0, detaches = 0;
};
int FakeGraphics::live = 0;
// The caller owns the result; the live count checks that the helper deletes it.
IKD_BikeGraphics* MakeFake() { return new FakeGraphics(); }

// Records every request; answers worlds made in code for the paths it
// knows and fails the others.
class RecordingLoader : public IKD_SceneLoader {
 public:
  // The request is logged before the lookup, so failed requests are in the log too. Both outputs
  // are cleared first and stay null on failure. The lookup is case-sensitive, which means that a
  // match of names in other case has to come from the helper.
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override {
    log.push_back(std::string("world ") + path);
    *world = nullptr;
    *archive = nullptr;
    auto it = worlds.find(path);
    if (it == worlds.end()) return false;
    *world = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
    // The builder runs on a fresh world at each load, so two loads of one path share no objects.
    // The caller receives the reference from Create.
    it->second(**world);
    return true;
  }
  // Success or failure follows the textures flag; the manager is left untouched either way.
  bool LoadTextures(const char* path, ORV::CTextureManager*, void** archive) override {
    log.push_back(std::string("textures ") + path);
    *archive = nullptr;
    return textures;
  }
  // Each effect counts as failed, which the preload has to survive. The log still shows what was
  // asked for.
  ORV::EffectWrapper* LoadEffect(const char* name) override {
    log.push_back(std::string("effect ") + name);
    return nullptr;
  }
  std::vector<std::string> log;
  std::map<std::string, std::function<void(ORV::CWorld&)>> worlds;
  bool textures = true;
};

// The manager's reference keeps the object after the local one is released, so the returned
// pointer is borrowed and stays good only as long as something else, such as the world, holds the
// object.
ORV::CObject3d* AddModel(ORV::CWorld& world, uint32_t classId, const char* name, ORV::CObject3d* parent = nullptr) {
  ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
  o->SetName(ORV::TString<char>(name));
  world.GetObjects3dManager().Add(o);
  if (parent) parent->AddChild(o);
  o->Release();
  return o;
}

// A world built from the scene builder's text, its resources moved into w.
void BuildInto(ORV::CWorld& w, const std::string& text) {
  ORV::TString<char> error;
  ORV::CWorld* built = ORV::WorldText::Build(text.c_str(), text.size(), &error);
  // A failed assertion leaves this function but not its caller: w then stays empty and the test
  // goes on, with the builder's message in the output.
  ASSERT_NE(nullptr, built) << error.c_str();
  // Moves the contents manager by manager, so w takes over the objects before the built world is
  // released.
  w.TransferResources(&built->GetObjects3dManager(), &built->GetAlphaObjects3dManager(), &built->GetMeshManager(),
                      &built->GetMaterialManager(), &built->GetTextureManager(), &built->GetAnimationManager(),
                      &built->GetAnimatorManager());
  built->Release();
}

// A bike file: the chassis, drawn in one painted mesh, with the rider's
// seat under it.
std::function<void(ORV::CWorld&)> BikeFile(const char* model) {
  // The lambda keeps the pointer and not the text, so model must outlive it; the fixture passes
  // string literals.
  return [model](ORV::CWorld& w) {
    const std::string m = model;
    // For Bike01 the text makes chassis@Bike01 and its child RiderPos@Bike01: two objects, one
    // mesh and one material per bike. The counts in the preload test build on this.
    BuildInto(w, "world generic " + m + "\nmesh body box 1 1 2\nmaterial body FF2040C0\nlod chassis@" + m +
                     " 0 0 0\nlevel chassis@" + m + " 100 body\nobject RiderPos@" + m + " - 0 1 0\nparent RiderPos@" +
                     m + " chassis@" + m + "\n");
  };
}

class RaceResourceHelperTest : public ORV::WorldDeviceTest {
 protected:
  void SetUp() override {
    ORV::WorldDeviceTest::SetUp();
    // The maker belongs to the class and not to one helper, so TearDown has to reset it or it
    // would reach tests of other fixtures.
    CRaceResourceHelper::SetBikeGraphicsMaker(&MakeFake);
    // Of the seven bikes that the preload asks for, the loader knows these two; the rest fail, as
    // do the rider, hands and umbrella files. The preload has to finish all the same.
    loader_.worlds["Bikes\\Bike01\\Bike01.bin"] = BikeFile("Bike01");
    loader_.worlds["Bikes\\Bike02\\Bike02.bin"] = BikeFile("Bike02");
    loader_.worlds["Track\\ring.bin"] = [](ORV::CWorld& w) { AddModel(w, ORV::ClassId::CNullObject, "start"); };
    loader_.worlds["Track\\oval.bin"] = [](ORV::CWorld& w) { AddModel(w, ORV::ClassId::CNullObject, "start"); };
    helper_ = std::make_unique<CRaceResourceHelper>();
    helper_->SetLoader(&loader_);
    // A rider finds his bike through his team's vehicle and its model path, which must match one
    // of the loader's paths above.
    for (int i = 0; i < 2; ++i) {
      DB::CopyString(&bikes_[i].m_pcModel3d, i == 0 ? "Bikes\\Bike01\\Bike01.bin" : "Bikes\\Bike02\\Bike02.bin");
      teams_[i].m_poVehicle = &bikes_[i];
    }
    // Riders 0 and 1 share Bike01, rider 2 rides Bike02.
    const int team[kRiders] = {0, 0, 1};
    // The keys 100 to 102 are distinct, so a component looked up by its key leads to one rider
    // even where two ride the same bike model.
    for (int i = 0; i < kRiders; ++i) {
      riders_[i].m_oKey = SDB_Key(100 + i);
      riders_[i].m_poTeam = &teams_[team[i]];
      list_[i] = &riders_[i];
    }
  }
  void TearDown() override {
    // The helper has to go first: it deletes its components, which the live count then checks, and
    // it releases its resources before the base class tears down.
    helper_.reset();
    CRaceResourceHelper::SetBikeGraphicsMaker(nullptr);
    EXPECT_EQ(0, FakeGraphics::live);
    ORV::WorldDeviceTest::TearDown();
  }
  void Preload() { helper_->PreloadResources(list_, kRiders); }
  // The cast holds because the fixture's maker produces nothing but FakeGraphics. A test that
  // removes the maker must not use it.
  FakeGraphics* Graphics(unsigned i) { return static_cast<FakeGraphics*>(helper_->GetGraphics(i)); }

  static constexpr int kRiders = 3;
  RecordingLoader loader_;
  std::unique_ptr<CRaceResourceHelper> helper_;
  CDB_Vehicle bikes_[2];
  CDB_Team teams_[2];
  CDB_Pilot riders_[kRiders];
  CDB_Pilot* list_[kRiders];
};

TEST_F(RaceResourceHelperTest, PreloadLoadsEverythingOnceInOrder) {
  Preload();
  ASSERT_TRUE(helper_->IsPreloaded());
  std::vector<std::string> expected;
  // The expected log is built in the order of the requests: effects, bikes, the shared textures,
  // the rider, the hands and the umbrella girls. Files that fail are listed as well, since a
  // failure must not cut the preload short.
  for (const char* e : CRaceResourceHelper::kEffectNames) expected.push_back(std::string("effect ") + e);
  for (int n = 1; n <= 7; ++n) {
    char p[64];
    std::snprintf(p, sizeof p, "world Bikes\\Bike%02i\\Bike%02i.bin", n, n);
    expected.push_back(p);
  }
  expected.push_back("textures Bikes\\BikeShared\\BikeTextures.bin");
  expected.push_back("world Rider\\rider_a.bin");
  expected.push_back("world Cockpit\\Hands.bin");
  for (int n = 1; n <= 4; ++n) expected.push_back("world Characters\\Umbrella\\Umbrella0" + std::to_string(n) + ".bin");
  EXPECT_EQ(expected, loader_.log);

  // A second preload must ask for nothing at all, not even for the files that failed the first
  // time.
  loader_.log.clear();
  Preload();
  EXPECT_TRUE(loader_.log.empty());
  uint32_t sizes[CRaceResourceHelper::kManagers];
  helper_->GetManagerSizes(sizes);
  // Two bikes of two objects, and the copy of Bike01 for the second rider.
  EXPECT_EQ(6u, sizes[CRaceResourceHelper::kObjects]);
  // The helper records the manager sizes at the end of the preload. The releases after a race are
  // measured against these counts, so they must match the real sizes here.
  for (int m = 0; m < CRaceResourceHelper::kManagers; ++m) EXPECT_EQ(helper_->GetPreloadCounts()[m], sizes[m]);
}

TEST_F(RaceResourceHelperTest, DeferredEffectsLoadOnceWhenAsked) {
  // Has to come before the preload, which would otherwise request the effects itself.
  helper_->SetEffectsDeferred(true);
  Preload();
  // With position 0, rfind matches only at the start of the text, so this counts the lines that
  // begin with the word effect.
  EXPECT_EQ(0, std::count_if(loader_.log.begin(), loader_.log.end(),
                             [](const std::string& l) { return l.rfind("effect ", 0) == 0; }));
  loader_.log.clear();
  helper_->PreloadEffects();
  EXPECT_EQ(14u, loader_.log.size());
  EXPECT_EQ("effect Bloom.fx", loader_.log.front());
  loader_.log.clear();
  helper_->PreloadEffects();  // every effect failed: each was reported once
  EXPECT_TRUE(loader_.log.empty());
}

TEST_F(RaceResourceHelperTest, EveryRiderOwnsHisBike) {
  Preload();
  ASSERT_EQ(3u, helper_->GetGraphicsCount());
  ASSERT_EQ(3u, helper_->GetRiderComponentCount());
  // Objects are identified by the hash of their name. The copy made for the second rider keeps the
  // source's name, so both bikes have this hash and only the pointers tell them apart.
  const uint64_t bike01 = ORV::Hash64("chassis@Bike01");
  ASSERT_NE(nullptr, Graphics(0)->model);
  ASSERT_NE(nullptr, Graphics(1)->model);
  EXPECT_NE(Graphics(0)->model, Graphics(1)->model);
  EXPECT_EQ(bike01, Graphics(1)->model->GetId().GetNameHash());
  // The copy carries the seat under its chassis, and draws its own mesh
  // in its own paint: a fade of one rider's bike is not the other's.
  EXPECT_NE(nullptr, CRaceResourceHelper::FindObject3dInTreeByHash(Graphics(1)->model, ORV::Hash64("RiderPos@Bike01")));
  const ORV::CMesh* first = (*Graphics(0)->model->GetMeshArray())[0];
  const ORV::CMesh* second = (*Graphics(1)->model->GetMeshArray())[0];
  EXPECT_NE(first, second);
  EXPECT_NE(first->GetMaterial(), second->GetMaterial());
  EXPECT_EQ(ORV::Hash64("chassis@Bike02"), Graphics(2)->model->GetId().GetNameHash());
  for (int i = 0; i < kRiders; ++i) {
    EXPECT_EQ(CRaceResourceHelper::RiderKey(riders_[i]), Graphics(i)->key);
    EXPECT_NE(nullptr, Graphics(i)->rider);
    EXPECT_EQ(Graphics(i), helper_->FindGraphicsComponent(Graphics(i)->key));
  }
  // A rider whose bike was not preloaded still gets graphics, without a model.
  loader_.worlds.erase("Bikes\\Bike02\\Bike02.bin");
  // A new helper is needed because the fixture's has already loaded Bike02 and would not ask
  // again. It is destroyed at the end of the test, before TearDown counts the live components.
  CRaceResourceHelper other;
  other.SetLoader(&loader_);
  other.PreloadResources(list_, kRiders);
  ASSERT_EQ(3u, other.GetGraphicsCount());
  EXPECT_EQ(nullptr, other.GetGraphics(2)->GetModel());
}

TEST_F(RaceResourceHelperTest, HandlesStartAtOneAndReuseTheLowestFreeFromTheNext) {
  ORV::CWorld* world = NewWorld<ORV::CWorld>(ORV::ClassId::CGenericWorld);
  // Handles begin at 1 because 0 stands for a failed load.
  int32_t a = helper_->LoadModelFile("Track\\ring.bin", world);
  EXPECT_EQ(1, a);
  EXPECT_EQ(1u, world->GetObjects3dManager().GetSize());
  int32_t b = helper_->LoadTextureFile("any.bin", world);
  EXPECT_EQ(2, b);
  // The handle is passed by reference and set to 0, so the caller can't release it twice by
  // accident.
  helper_->ReleaseWorld(a);
  EXPECT_EQ(0, a);
  // The next handle is above the last one given, even with 1 free.
  EXPECT_EQ(3, helper_->LoadModelFile("Track\\ring.bin", world));
  // None of these failures may use up a handle or enter the list of loaded files: an unknown path,
  // a null world, and below a texture load that the loader refuses. The count of 2 afterwards
  // covers the files under handles 2 and 3.
  EXPECT_EQ(0, helper_->LoadModelFile("Track\\missing.bin", world));
  EXPECT_EQ(0, helper_->LoadModelFile("Track\\ring.bin", nullptr));
  EXPECT_EQ(0, helper_->LoadTextureFile("any.bin", nullptr));
  EXPECT_EQ(0, helper_->LoadArchiveIntoWorld("Cockpit\\missing.bin", world));
  EXPECT_EQ(0, helper_->LoadTexturesIntoWorld("Cockpit\\Hands01.bin", nullptr));
  loader_.textures = false;
  EXPECT_EQ(0, helper_->LoadTextureFile("any.bin", world));
  EXPECT_EQ(2u, helper_->GetLoadedFileCount());
  // Variables, because the handle is taken by reference. An unknown handle is set to 0 without
  // touching the loaded files, and 0 itself is accepted and does nothing.
  int32_t unknown = 77, none = 0;
  helper_->ReleaseWorld(unknown);
  helper_->ReleaseWorld(none);
  EXPECT_EQ(0, unknown);
  EXPECT_EQ(2u, helper_->GetLoadedFileCount());
  // Handles 2 and 3 are the two still open. The list is emptied along with the files, so the
  // caller keeps no stale handles.
  std::vector<int32_t> handles = {b, 3};
  helper_->ReleaseLoadedFiles(handles);
  EXPECT_TRUE(handles.empty());
  EXPECT_EQ(0u, helper_->GetLoadedFileCount());
}

TEST_F(RaceResourceHelperTest, TrackWorldIsCachedAcrossRaces) {
  ORV::CWorld* ring = helper_->LoadTrackWorld("Track\\ring.bin");
  ASSERT_NE(nullptr, ring);
  loader_.log.clear();
  // The same path in capitals must give the same world without a request. The fake loader would
  // refuse this spelling, so the match has to happen in the helper.
  EXPECT_EQ(ring, helper_->LoadTrackWorld("TRACK\\RING.BIN"));
  EXPECT_TRUE(loader_.log.empty());
  // A failed load leaves the name of the cached track as it was.
  EXPECT_EQ(nullptr, helper_->LoadTrackWorld("Track\\missing.bin"));
  EXPECT_STREQ("Track\\ring.bin", helper_->GetTrackWorldName());

  // Career sessions keep the world unless forced.
  const struct {
    bool force;
    // Of the values tried, only mode 3 with session 5 keeps the world. Sessions 0 and 12 in the
    // same mode lose it, as does mode 1 with session 5.
    int32_t mode, session;
    bool kept;
  } cases[] = {{false, 3, 5, true}, {false, 3, 0, false}, {false, 3, 12, false}, {false, 1, 5, false},
               {true, 3, 5, false}};
  for (const auto& c : cases) {
    // An earlier case may have dropped the world, so it is requested again; after a case that kept
    // it, the request is answered from the cache.
    ASSERT_NE(nullptr, helper_->LoadTrackWorld("Track\\ring.bin"));
    helper_->ReleasePendingWorld(c.force, c.mode, c.session);
    EXPECT_EQ(c.kept, helper_->IsTrackWorldInUse()) << c.force << c.mode << c.session;
    EXPECT_EQ(c.kept, std::string("Track\\ring.bin") == helper_->GetTrackWorldName());
  }
  ASSERT_NE(nullptr, helper_->LoadTrackWorld("Track\\ring.bin"));
  // The release needs both a different track and the value 3: another track with 1 keeps the
  // world, the same track with 3 keeps it too, and another track with 3 drops it and empties the
  // name.
  helper_->ReleaseTrackWorldIfOther("Track\\oval.bin", 1);
  EXPECT_STREQ("Track\\ring.bin", helper_->GetTrackWorldName());
  helper_->ReleaseTrackWorldIfOther("Track\\ring.bin", 3);
  EXPECT_STREQ("Track\\ring.bin", helper_->GetTrackWorldName());
  helper_->ReleaseTrackWorldIfOther("Track\\oval.bin", 3);
  EXPECT_STREQ("", helper_->GetTrackWorldName());
  loader_.log.clear();
  EXPECT_NE(nullptr, helper_->LoadTrackWorld("Track\\ring.bin"));
  // One request proves that the world was really dropped and not just its name; a cached world
  // would have produced none.
  EXPECT_EQ(1u, loader_.log.size());
}

TEST_F(RaceResourceHelperTest, RaceGraphicsByEntryFlagsAndReleasesOverTenRaces) {
  Preload();
  // The ghost has to exist before the graphics are assigned. The releases after a race drop it, so
  // the loop makes a new one for each later race.
  helper_->CreateGhostGraphics(&riders_[2]);
  SKD_VehicleEntry entries[4];
  const uint8_t flags[4] = {0, SKD_VehicleEntry::REMOTE, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST,
                            SKD_VehicleEntry::HUMAN};
  SKD_VehicleEntry* list[4];
  for (int i = 0; i < 4; ++i) {
    // Entry 3 wraps round to rider 0. Slots 0 and 3 therefore expect the same preloaded component,
    // while entry 1 is the remote rider and entry 2 the ghost.
    entries[i].m_poPilot = &riders_[i % kRiders];
    entries[i].m_uFlags = flags[i];
    list[i] = &entries[i];
  }
  // Remembers the components by pointer, to show that the same three survive the ten races and are
  // not made anew.
  std::vector<IKD_BikeGraphics*> preloaded;
  for (unsigned i = 0; i < 3; ++i) preloaded.push_back(helper_->GetGraphics(i));
  const uint32_t* counts = helper_->GetPreloadCounts();
  ORV::CThreadManager threads;
  for (int race = 0; race < 10; ++race) {
    if (race > 0) helper_->CreateGhostGraphics(&riders_[2]);
    IKD_BikeGraphics* slots[4] = {};
    helper_->AssignRaceGraphics(4, list, slots);
    EXPECT_EQ(preloaded[0], slots[0]);
    ASSERT_NE(nullptr, slots[1]);
    // A remote rider doesn't get his preloaded bike but a copy made for this race, with a model of
    // its own. His preloaded one is given fade level 255 meanwhile.
    EXPECT_TRUE(slots[1]->IsRaceOnly());
    EXPECT_NE(preloaded[1]->GetModel(), slots[1]->GetModel());
    EXPECT_EQ(255, static_cast<FakeGraphics*>(preloaded[1])->fade);
    EXPECT_EQ(helper_->GetGhostGraphics(), slots[2]);
    EXPECT_NE(nullptr, slots[2]);
    EXPECT_EQ(preloaded[0], slots[3]);
    uint32_t sizes[CRaceResourceHelper::kManagers];
    helper_->GetManagerSizes(sizes);
    // The race-only copy's objects, meshes and paint.
    for (int m : {CRaceResourceHelper::kObjects, CRaceResourceHelper::kMeshes, CRaceResourceHelper::kMaterials})
      EXPECT_GT(sizes[m], counts[m]) << m;

    // The race's teardown hands the race to the sync job, which deletes it
    // and runs the releases at the thread manager's next synchronisation.
    static int deleted;
    // The counter is static because the deleting function is a lambda without captures, passed as
    // a plain function, and can't reach a local variable. It is reset for each race.
    deleted = 0;
    // The int stands in for the race object: the job knows it as a bare pointer together with the
    // function that deletes it. The helper is passed so that the job can run its releases.
    auto* job = ORV::GMemNew<CRaceResourceHelper::CThreadRaceSync>(
        ORV::gmem, __FILE__, __LINE__, __func__, new int(race), [](void* o) {
          delete static_cast<int*>(o);
          ++deleted;
        },
        helper_.get());
    threads.Add(job);
    // Three preloaded components, the remote rider's copy and the ghost. Releasing them as soon as
    // the job is added would pull graphics away before the synchronisation point.
    EXPECT_EQ(3u + 2u, helper_->GetGraphicsCount());  // nothing goes before the synchronisation
    threads.SynchronizeST();
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(0u, threads.GetActiveCount());
    // Back to the preloaded three, in their old order. The ghost and the race-only copy are gone,
    // and with them their rider components.
    ASSERT_EQ(3u, helper_->GetGraphicsCount());
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(preloaded[i], helper_->GetGraphics(i));
    EXPECT_EQ(3u, helper_->GetRiderComponentCount());
    EXPECT_EQ(nullptr, helper_->GetGhostGraphics());
    helper_->GetManagerSizes(sizes);
    // Each manager must return to its preload size after each race, so even one leftover object,
    // mesh or material fails in the race that leaves it and not after a slow build-up.
    for (int m = 0; m < CRaceResourceHelper::kManagers; ++m) EXPECT_EQ(counts[m], sizes[m]) << race << " " << m;
  }
  EXPECT_EQ(3, FakeGraphics::live);
}

TEST_F(RaceResourceHelperTest, NothingBeforeThePreloadAndReleaseAllEmpties) {
  SKD_VehicleEntry entry;
  entry.m_poPilot = &riders_[0];
  SKD_VehicleEntry* list[1] = {&entry};
  // A value that is neither null nor a real component, and that is only compared, never followed.
  // It tells a slot left untouched from one that was set to null.
  IKD_BikeGraphics* slot = reinterpret_cast<IKD_BikeGraphics*>(1);
  helper_->AssignRaceGraphics(1, list, &slot);
  EXPECT_EQ(reinterpret_cast<IKD_BikeGraphics*>(1), slot);
  ORV::CWorld* world = NewWorld<ORV::CWorld>(ORV::ClassId::CGenericWorld);
  // Before the preload this is a call without effect and not an error.
  helper_->AddPreloadedToWorld(world);
  EXPECT_EQ(0u, world->GetObjects3dManager().GetSize());

  Preload();
  // The objects join hidden: the six are the two bikes and the copy of Bike01, two objects each,
  // and none may show until it is wanted.
  helper_->AddPreloadedToWorld(world);
  EXPECT_EQ(6u, world->GetObjects3dManager().GetSize());
  for (unsigned i = 0; i < world->GetObjects3dManager().GetSize(); ++i)
    EXPECT_TRUE(world->GetObjects3dManager().GetAt(i)->IsHidden());
  // Empties the helper's managers and deletes its components, but the objects that the world also
  // holds stay alive through the world's references.
  helper_->ReleaseAll();
  EXPECT_FALSE(helper_->IsPreloaded());
  EXPECT_EQ(0u, helper_->GetGraphicsCount());
  EXPECT_EQ(0, FakeGraphics::live);
  uint32_t sizes[CRaceResourceHelper::kManagers];
  helper_->GetManagerSizes(sizes);
  for (uint32_t s : sizes) EXPECT_EQ(0u, s);
  // The world keeps its own references.
  EXPECT_EQ(6u, world->GetObjects3dManager().GetSize());
}

// An umbrella girl: body, umbrella and the animator named after the model
// that moves both.
std::function<void(ORV::CWorld&)> UmbrellaFile(int model) {
  // The model number is captured by value, so the function can be stored in the loader and run
  // later. For 1 it builds corpo@Umbrella01, ombrello@Umbrella01 and the animator Umbrella01.
  return [model](ORV::CWorld& w) {
    char q[32];  // room for any int
    std::snprintf(q, sizeof q, "Umbrella%02d", model);
    ORV::CObject3d* body = AddModel(w, ORV::ClassId::CLODModel3d, (std::string("corpo@") + q).c_str());
    ORV::CObject3d* umbrella = AddModel(w, ORV::ClassId::CLODModel3d, (std::string("ombrello@") + q).c_str());
    ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
    ORV::CAnimation* pose = ORV::CAnimationManager::Create();
    RiderSample::FillAnimation(*pose, 0, 2);
    animator->AddAnimation(pose, 1.0f);
    // The animator holds the pose from here on, so the local reference can go. The animator's own
    // is released in the same way once the manager has it.
    pose->Release();
    // Target 0 is the body and target 1 the umbrella. The slot test relies on this order when it
    // looks at the targets of a copied animator.
    animator->SetTarget(0, body);
    animator->SetTarget(1, umbrella);
    ORV::CObjectId id;
    id.SetName(ORV::TString<char>(q));
    animator->SetId(id);
    w.GetAnimatorManager().Add(animator);
    animator->Release();
  };
}

TEST_F(RaceResourceHelperTest, UmbrellaSlotsEightPerModelAndNoneBeyondTheFourth) {
  for (int m = 1; m <= 4; ++m) {
    char p[64];
    std::snprintf(p, sizeof p, "Characters\\Umbrella\\Umbrella%02d.bin", m);
    loader_.worlds[p] = UmbrellaFile(m);
  }
  CRaceResourceHelper::SetBikeGraphicsMaker(nullptr);  // only the umbrellas matter here
  // A model serves eight riders: the girl from the file and up to seven copies. Nine riders need
  // two models, so 9 - 2 = 7 copies. With 33 riders the four models cover 32, which gives 32 - 4 =
  // 28 copies, and the last rider gets no girl. One rider uses the file's girl alone.
  const struct {
    uint32_t riders;
    size_t characters;
    unsigned copies;
  } cases[] = {{9, 2, 7}, {33, 4, 28}, {1, 1, 0}};
  for (const auto& c : cases) {
    // The vector gets its full size at once, so the pointers collected from it stay valid. These
    // riders have no team set.
    std::vector<CDB_Pilot> riders(c.riders);
    std::vector<CDB_Pilot*> list;
    for (CDB_Pilot& r : riders) list.push_back(&r);
    // Each case needs a helper of its own, because a preload that is done is not repeated for
    // another number of riders.
    CRaceResourceHelper helper;
    helper.SetLoader(&loader_);
    helper.PreloadResources(list.data(), c.riders);
    ASSERT_EQ(c.characters, helper.GetUmbrellaCharacters().size()) << c.riders;
    const GCharacter3D::Character3D& first = helper.GetUmbrellaCharacters()[0];
    EXPECT_EQ(ORV::Hash64("corpo@Umbrella01"), first.GetNodeById(0)->GetId().GetNameHash());
    EXPECT_EQ(ORV::Hash64("ombrello@Umbrella01"), first.GetNodeById(1)->GetId().GetNameHash());
    ASSERT_NE(nullptr, first.GetAnimator());
    ORV::CWorld* world = helper.GetUmbrellaWorld();
    ASSERT_NE(nullptr, world);
    // Each copy has its body, umbrella and an animator driving the two.
    unsigned copies = 0;
    // The world holds the animators from the files next to those of the copies. What is left after
    // skipping the first girl's and those named after models 2 to 4 must be a copy's.
    for (unsigned i = 0; i < world->GetAnimatorManager().GetSize(); ++i) {
      auto* a = static_cast<ORV::CAnimator*>(world->GetAnimatorManager().GetAt(i));
      if (a == first.GetAnimator() || a->GetId().GetNameHash() == ORV::Hash64("Umbrella02") ||
          a->GetId().GetNameHash() == ORV::Hash64("Umbrella03") || a->GetId().GetNameHash() == ORV::Hash64("Umbrella04"))
        continue;
      ++copies;
      ASSERT_EQ(2u, a->GetTargetsNumber());
      // A copied animator carries the name of the body copy it moves, such as 01corpo@Umbrella01,
      // while the file's animator is named after the model. That is how the two can be told apart.
      EXPECT_EQ(a->GetId().GetNameHash(), a->GetTarget(0)->GetId().GetNameHash());
      EXPECT_NE(first.GetNodeById(1), a->GetTarget(1));
    }
    EXPECT_EQ(c.copies, copies) << c.riders;
    // Of nine riders, eight belong to the first model, whose copies are numbered 01 to 07; the
    // ninth takes the second model's own girl. The first and last numbers are checked.
    if (c.riders == 9) {
      const char* names[] = {"01corpo@Umbrella01", "07corpo@Umbrella01", "07ombrello@Umbrella01"};
      for (const char* n : names)
        EXPECT_NE(nullptr, helper.FindObject3dInManager(world->GetObjects3dManager(), ORV::Hash64(n), 0)) << n;
    }
  }
}

// The sample girl's layout: body and umbrella, and the animator named
// after the model posing the one-bone rig "posa@<model>", built by the
// scene builder's reader.
std::function<void(ORV::CWorld&)> RiggedUmbrellaFile(int model) {
  return [model](ORV::CWorld& w) {
    char text[640];
    // The text has nine places for the model number, so nine arguments must follow; a line added
    // to the text needs its arguments in the same order.
    std::snprintf(text, sizeof text,
                  "world generic U\nmesh dress box 0.4 0.5 0.2\nmaterial dress FFE040A0\nmesh canopy box 1 0.1 1\n"
                  "object corpo@Umbrella%02d dress 0 -40 0\nobject ombrello@Umbrella%02d canopy 0 -40 0\n"
                  "skinned posa@Umbrella%02d 0 -40 0\nbone anca@Umbrella%02d posa@Umbrella%02d 0 1 0\n"
                  "animator Umbrella%02d posa@Umbrella%02d\nanimation wait posa@Umbrella%02d 4\n"
                  "play Umbrella%02d wait\n",
                  model, model, model, model, model, model, model, model, model);
    BuildInto(w, text);
  };
}

TEST_F(RaceResourceHelperTest, UmbrellaCopiesPoseRigsOfTheirOwn) {
  for (int m = 1; m <= 4; ++m) {
    char p[64];
    std::snprintf(p, sizeof p, "Characters\\Umbrella\\Umbrella%02d.bin", m);
    loader_.worlds[p] = RiggedUmbrellaFile(m);
  }
  CRaceResourceHelper::SetBikeGraphicsMaker(nullptr);
  std::vector<CDB_Pilot> riders(3);
  std::vector<CDB_Pilot*> list;
  for (CDB_Pilot& r : riders) list.push_back(&r);
  CRaceResourceHelper helper;
  helper.SetLoader(&loader_);
  helper.PreloadResources(list.data(), 3);
  ORV::CWorld* world = helper.GetUmbrellaWorld();
  ASSERT_NE(nullptr, world);
  const ORV::CAnimator* first = helper.GetUmbrellaCharacters().at(0).GetAnimator();
  ASSERT_NE(nullptr, first);
  // The rig has one bone, so the animator has one target, unlike the simpler girl above whose
  // animator moves two objects.
  ASSERT_EQ(1u, first->GetTargetsNumber());
  const ORV::CObject3d* bone = first->GetTarget(0);
  // The two copies of the first model: each animator drives a bone of
  // its own rig copy, named after the copy.
  std::set<const ORV::CObject3d*> bones{bone};
  // Three riders on the first model make the file's girl and two copies, numbered 01 and 02.
  for (const char* copy : {"01corpo@Umbrella01", "02corpo@Umbrella01"}) {
    const ORV::CAnimator* own = nullptr;
    for (unsigned i = 0; i < world->GetAnimatorManager().GetSize(); ++i) {
      auto* a = static_cast<ORV::CAnimator*>(world->GetAnimatorManager().GetAt(i));
      if (a->GetId().GetNameHash() == ORV::Hash64(copy)) own = a;
    }
    ASSERT_NE(nullptr, own) << copy;
    ASSERT_EQ(1u, own->GetTargetsNumber()) << copy;
    const ORV::CObject3d* target = own->GetTarget(0);
    ASSERT_NE(nullptr, target) << copy;
    EXPECT_EQ(bone->GetId().GetNameHash(), target->GetId().GetNameHash()) << copy;
    // The set starts with the source's bone, and insert reports false for a pointer already in it.
    // This catches a copy that drives the source's bone as well as two copies driving the same
    // one.
    EXPECT_TRUE(bones.insert(target).second) << copy << " shares a bone";
    ASSERT_NE(nullptr, target->GetParent()) << copy;
    EXPECT_EQ(ORV::ClassId::AnimatedLODModel3d, target->GetParent()->GetClassId()) << copy;
    // The bone keeps its source name, but the rig is renamed with the copy's number: for
    // 01corpo@Umbrella01 the first two characters give 01rig@Umbrella01.
    const std::string rig = std::string(copy).substr(0, 2) + "rig@Umbrella01";
    EXPECT_EQ(ORV::Hash64(rig.c_str()), target->GetParent()->GetId().GetNameHash()) << copy;
  }
  // The copies wear dresses of their own: tinting one leaves the girl's.
  const ORV::CObject3d* girl = helper.GetUmbrellaCharacters().at(0).GetNodeById(0);
  const ORV::CObject3d* copy =
      helper.FindObject3dInManager(world->GetObjects3dManager(), ORV::Hash64("01corpo@Umbrella01"), 0);
  ASSERT_NE(nullptr, copy);
  // The mesh list can be null for an object that draws nothing, so it is checked before it is
  // followed.
  ASSERT_TRUE(girl->GetMeshArray() && copy->GetMeshArray());
  ASSERT_EQ(1u, copy->GetMeshArray()->size());
  EXPECT_NE((*girl->GetMeshArray())[0], (*copy->GetMeshArray())[0]);
  EXPECT_NE((*girl->GetMeshArray())[0]->GetMaterial(), (*copy->GetMeshArray())[0]->GetMaterial());
}

// Copies with meshes of their own: every model of the copy draws its own
// meshes (over the source's buffers) in copies of the source's materials,
// one copy per source material, so what is done to a copy's look (a fade,
// a wheel blur, a picture) leaves the source and every other copy as they
// were. Without mesh lists a copy shares.
TEST_F(RaceResourceHelperTest, CopiesDrawMeshesAndMaterialsOfTheirOwn) {
  // The expected numbers count entries in the tree's mesh lists. Two objects with one mesh each
  // give 2; a level with a and b followed by a level with b alone gives 3, since b appears twice;
  // the skinned root has one level with one mesh and gives 1.
  const struct {
    const char* name;
    const char* text;
    unsigned meshes;  // what the copy lists: one per mesh of the tree
  } cases[] = {
      {"models", "mesh m box 1 1 1\nmaterial m FF8090A0\nobject root m 0 0 0\nobject rim m 0 0 1\nparent rim root\n", 2},
      {"levels", "mesh a box 1 1 1\nmaterial a FF8090A0\nmesh b box 1 1 1\nmaterial b FF102030\nlod root 0 0 0\n"
                 "level root 10 a b\nlevel root 60 b\n", 3},
      {"skinned", "mesh a box 1 1 1\nmaterial a FF8090A0\nskinned root 0 0 0\nbone hip root 0 1 0\n"
                  "level root 40 a\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ORV::TString<char> error;
    const std::string text = std::string("world generic T\n") + c.text;
    ORV::CWorld* world = ORV::WorldText::Build(text.c_str(), text.size(), &error);
    ASSERT_NE(nullptr, world) << error.c_str();
    const ORV::CObject3d* source = nullptr;
    for (unsigned i = 0; i < world->GetObjects3dManager().GetSize(); ++i)
      if (world->GetObjects3dManager().GetAt(i)->GetId().GetNameHash() == ORV::Hash64("root"))
        source = world->GetObjects3dManager().GetAt(i);
    ASSERT_NE(nullptr, source);
    // Every mesh of the source draws in the root's first material: the
    // copy makes one copy of it, shared by all its meshes.
    ORV::CMaterial* paint = (*source->GetMeshArray())[0]->GetMaterial();
    ASSERT_NE(nullptr, paint);
    // The list grows while it is walked, which makes the order breadth first. It is walked by
    // index because adding to the vector can move its elements and would break iterators.
    std::vector<const ORV::CObject3d*> walk{source};
    for (size_t n = 0; n < walk.size(); ++n) {
      for (unsigned k = 0; k < walk[n]->GetChildren().size(); ++k) walk.push_back(walk[n]->GetChildren()[k]);
      const auto* list = walk[n]->GetMeshArray();
      for (unsigned m = 0; list && m < list->size(); ++m) (*list)[m]->AddMaterial(paint);
    }
    // Empty managers for each case, so that their sizes afterwards count what this one copy added
    // and nothing else.
    ORV::CObjects3dManager objects;
    ORV::CMeshManager meshes;
    ORV::CMaterialManager materials;
    ORV::CObject3d* copy = CRaceResourceHelper::CloneObjectTree(source, &objects, nullptr, &meshes, &materials);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(c.meshes, meshes.GetSize());
    // Up to three meshes are copied but only one material: meshes that shared a material in the
    // source share its copy as well.
    ASSERT_EQ(1u, materials.GetSize());
    EXPECT_NE(paint, materials.GetAt(0));
    // Node by node (breadth first in both): the same meshes in the same
    // order over the same buffers, each in its material's copy.
    std::vector<const ORV::CObject3d*> from{source}, to{copy};
    // The two lists grow in step, so from[n] and to[n] are matching nodes. The child counts must
    // agree before children are added, otherwise the pairs would slip and to could be read past
    // its end.
    for (size_t n = 0; n < from.size(); ++n) {
      ASSERT_EQ(from[n]->GetChildren().size(), to[n]->GetChildren().size());
      for (unsigned k = 0; k < from[n]->GetChildren().size(); ++k) {
        from.push_back(from[n]->GetChildren()[k]);
        to.push_back(to[n]->GetChildren()[k]);
      }
      const auto* a = from[n]->GetMeshArray();
      const auto* b = to[n]->GetMeshArray();
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (!a) continue;
      ASSERT_EQ(a->size(), b->size());
      for (unsigned m = 0; m < a->size(); ++m) {
        const ORV::CMesh* mine = (*b)[m];
        const ORV::CMesh* theirs = (*a)[m];
        EXPECT_NE(theirs, mine);
        // Only the mesh object is new; the vertex and index buffers are the source's, so a copy
        // doesn't duplicate geometry.
        EXPECT_EQ(theirs->GetVertexBuffer(0), mine->GetVertexBuffer(0));
        EXPECT_EQ(theirs->GetIndexBuffer(), mine->GetIndexBuffer());
        ASSERT_NE(nullptr, mine->GetMaterial());
        EXPECT_EQ(materials.GetAt(0), mine->GetMaterial());
        // The copied material starts out with the source's colour, though it is a different
        // object.
        EXPECT_EQ(theirs->GetMaterial()->GetDiffuse(0).m_dwColor, mine->GetMaterial()->GetDiffuse(0).m_dwColor);
      }
    }
    // A skinned root goes through this block and the next one, as it is treated as a model with
    // levels too. The plain model has no levels to compare and skips both.
    if (source->GetClassId() != ORV::ClassId::CModel3d) {
      const auto& a = static_cast<const ORV::CLODModel3d&>(*source);
      const auto& b = static_cast<const ORV::CLODModel3d&>(*copy);
      ASSERT_EQ(a.GetNumLODs(), b.GetNumLODs());
      for (unsigned l = 0; l < a.GetNumLODs(); ++l) EXPECT_EQ(a.GetLODEndDistance(l), b.GetLODEndDistance(l)) << l;
      EXPECT_EQ(a.GetActiveLOD(), b.GetActiveLOD());
    }
    if (source->GetClassId() == ORV::ClassId::AnimatedLODModel3d) {
      const auto& a = static_cast<const ORV::AnimatedLODModel3d&>(*source);
      const auto& b = static_cast<const ORV::AnimatedLODModel3d&>(*copy);
      unsigned skeletons = 0;
      for (unsigned l = 0; l < a.GetNumLODs(); ++l) {
        // Adds 0 or 1 per level. The total of 1 below makes sure that the comparison saw a real
        // skeleton and didn't merely match null with null.
        skeletons += a.GetSkeleton(l) != nullptr;
        EXPECT_EQ(a.GetSkeleton(l), b.GetSkeleton(l)) << "the copy keeps its levels' skeletons, level " << l;
      }
      EXPECT_EQ(1u, skeletons);
    }
    // Fading the copy leaves the source opaque.
    ORV::CMaterial* mine = (*copy->GetMeshArray())[0]->GetMaterial();
    // A local copy of the colour: changing its alpha has no effect on the material until it is
    // written back with SetDiffuse.
    ORV::GColor faded = mine->GetDiffuse(0);
    faded.SetAlpha(0);
    mine->SetDiffuse(faded, 0);
    EXPECT_EQ(0xFFu, (*source->GetMeshArray())[0]->GetMaterial()->GetDiffuse(0).GetAlpha());

    // Without lists the copy shares.
    ORV::CObjects3dManager shared;
    // Called without the mesh and material lists, so both trees draw the very same mesh object,
    // and a change to its material would show on both.
    ORV::CObject3d* sharing = CRaceResourceHelper::CloneObjectTree(source, &shared, nullptr);
    ASSERT_NE(nullptr, sharing);
    EXPECT_EQ((*source->GetMeshArray())[0], (*sharing->GetMeshArray())[0]);
    // Released last, since the comparisons above still read the source tree that this world holds.
    world->Release();
  }
}

// Scenes find their places by name among the world's null objects: a model
// of the name is no place; each entry holds what it found by a reference
// until it is resolved again or dropped.
TEST_F(RaceResourceHelperTest, DummiesResolveToTheWorldsNullObjectsOfTheirNames) {
  ORV::CWorld* world = NewWorld<ORV::CWorld>(ORV::ClassId::CGenericWorld);
  ORV::CObject3d* place = AddModel(*world, ORV::ClassId::CNullObject, "pilot1@Podium");
  AddModel(*world, ORV::ClassId::CModel3d, "pilot2@Podium");
  ORV::CWorld* other = NewWorld<ORV::CWorld>(ORV::ClassId::CGenericWorld);
  ORV::CObject3d* elsewhere = AddModel(*other, ORV::ClassId::CNullObject, "pilot1@Podium");
  // The three cases are a name that belongs to a null object, a name carried only by a model, and
  // a name that isn't in the world. The last two must both end as null.
  std::vector<CRaceResourceHelper::SDummy> dummies = {{"pilot1@Podium"}, {"pilot2@Podium"}, {"pilot3@Podium"}};
  // The baseline for the reference counts below: one more while an entry holds the place, and back
  // to this number once the entry is resolved elsewhere or dropped.
  const int held = place->GetRefCounter();
  CRaceResourceHelper::ResolveDummyObjects(dummies, world);
  EXPECT_EQ(place, dummies[0].object);
  EXPECT_EQ(held + 1, place->GetRefCounter());
  EXPECT_EQ(nullptr, dummies[1].object) << "a model is no place";
  EXPECT_EQ(nullptr, dummies[2].object);
  CRaceResourceHelper::ResolveDummyObjects(dummies, other);
  EXPECT_EQ(elsewhere, dummies[0].object);
  EXPECT_EQ(held, place->GetRefCounter()) << "the first world's place is let go";
  // A null world is allowed: the entries are cleared, and the place in the second world is let go.
  CRaceResourceHelper::ResolveDummyObjects(dummies, nullptr);
  EXPECT_EQ(nullptr, dummies[0].object);
  // Resolved once more so that the drop that follows has a reference to give back.
  CRaceResourceHelper::ResolveDummyObjects(dummies, world);
  CRaceResourceHelper::DropDummyObjects(dummies);
  EXPECT_EQ(nullptr, dummies[0].object);
  EXPECT_EQ(held, place->GetRefCounter());
}

// A real scene archive made by the scene builder's writer, loaded through
// the archive loader.
class ArchiveLoadTest : public ORV::WorldPairTest {
 protected:
  ArchiveLoadTest() : WorldPairTest("scene_helper_") {}
};

TEST_F(ArchiveLoadTest, ModelFileJoinsTheWorldUnderAHandle) {
  // The crate draws the box and the lamp has no mesh, hence two objects but one mesh after the
  // load.
  const char text[] = "world generic Box\nmesh box box 1 1 1\nobject crate box 0 0 5\nobject lamp - 0 2 0\n";
  const std::string stem = (dir_ / "box").string();
  // The size leaves out the terminating zero. The wrapper is needed because a fatal failure inside
  // the helper function would end only that function, and the test would go on to load files that
  // were not written.
  ASSERT_NO_FATAL_FAILURE(WriteTextPair(text, sizeof text - 1, stem));

  CRaceResourceHelper helper;
  // No loader is set on this helper, so it uses its own archive loader, which gets the test's
  // device before the first load.
  helper.GetArchiveLoader().SetDevice(device_);
  ORV::CWorld* world = NewWorld<ORV::CWorld>(ORV::ClassId::CGenericWorld);
  int32_t handle = helper.LoadModelFile((stem + ".bin").c_str(), world);
  EXPECT_EQ(1, handle);
  EXPECT_EQ(2u, world->GetObjects3dManager().GetSize());
  EXPECT_EQ(1u, world->GetMeshManager().GetSize());
  // The failed load takes no handle, so after the one real handle is released no loaded file may
  // be left.
  EXPECT_EQ(0, helper.LoadModelFile((dir_ / "missing.bin").string().c_str(), world));
  helper.ReleaseWorld(handle);
  EXPECT_EQ(0u, helper.GetLoadedFileCount());
}

}  // namespace
