// libFuzzer target: arbitrary scene files through the XML layer (served as
// the binary cache for every path) into the scene manager, which reads
// them and dresses an empty world, and into the starting-grid scene, which
// loads it as its grid file and flies its camera along a grid of three. A
// file is read or refused; nothing crashes or reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "../../database/fuzz/fuzz_memory_file.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CKD_SceneManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Registry.h"

namespace {

// No model file loads: every file a scene names is missing.
class NoFiles : public IKD_SceneLoader {
 public:
  bool LoadWorld(const char*, ORV::CWorld**, void**) override { return false; }
  bool LoadTextures(const char*, ORV::CTextureManager*, void**) override { return false; }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
};

// Three riders on the grid, the first two human; the race waits on its
// grid until the grid page takes over.
class FuzzGridRace : public IKD_GridRace {
 public:
  FuzzGridRace() {
    const char* const umbrellas[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      DB::CopyString(&riders[i].m_pcUmbrellaName, umbrellas[i]);
      entries[i].m_poPilot = &riders[i];
      entries[i].m_uFlags = i < 2 ? SKD_VehicleEntry::HUMAN : 0;
      params.m_apoEntries[i] = &entries[i];
    }
    params.m_iRiderCount = 3;
  }
  ~FuzzGridRace() override {
    for (SKD_VehicleEntry*& e : params.m_apoEntries) e = nullptr;
  }
  const SKD_RaceParameters* GetGridParameters() const override { return &params; }
  int32_t GetGridRaceState() const override { return 1; }
  const char* GetGridSceneFile() const override { return "Tracks\\grid_fuzz.xml"; }
  cameralib::CKD_SimpleAnimatedCamera* FindGridCamera() override { return nullptr; }
  CDB_Pilot riders[3];
  SKD_VehicleEntry entries[3];
  SKD_RaceParameters params;
};

ORV::CWorld* FuzzGridWorld() { return ORV::CGenericWorld::Create(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = (ORV::RegisterSceneClasses(), true);
  (void)registered;
  static NoFiles files;
  static CRaceResourceHelper resources;
  resources.SetLoader(&files);
  fuzz_db::ServeFromMemory(data, size);
  CKD_SceneManager scene;
  scene.SetResources(&resources);
  scene.SetPlacerSeed(1);
  scene.Load("scene.xml");
  ORV::CWorld* world = ORV::CGenericWorld::Create();
  if (world) {
    scene.AddToWorld(world);
    scene.UpdateAnimations(0.1f);
    scene.StopAnimations();
    world->Release();
  }
  // The grid's own steps over the same file.
  static FuzzGridRace race;
  static bool gridWorld =
      ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_RaceGridManager::kGridWorldClassId, &FuzzGridWorld);
  (void)gridWorld;
  CKD_RaceGridManager grid;
  grid.SetResources(&resources);
  grid.SetRace(&race);
  grid.SetSceneFile("scene.xml");
  ORV::CWorld* game = ORV::CGenericWorld::Create();
  grid.SetGameWorld(game);
  grid.LoadScene();
  grid.Start();
  for (int frame = 0; frame < 4; ++frame) grid.Update(0.5f);
  grid.IsSequenceOver();
  grid.Stop();
  grid.Unload();
  if (game) game->Release();
  return 0;
}
