// racesim: a headless race. Run from the game's folder (beside Data.mix and
// the Tracks folder):
//   racesim <track key> <bikes 1-27> <seconds> [throttle 0-127]
// builds a quick race of the sample database on the track, the player on
// pole holding the given throttle (0 by default), steps it at 60 Hz for the
// given simulated time and prints every bike's position, speed and its
// follower's distance to the end of the lap, then, where the track has
// mobile objects, where each stands and how far it was moved. The computer riders do not
// drive yet: their bikes stand on the grid.
//   racesim --camera [game|tv|replay] <track key> ...
// also prints, once per simulated second, the race view: the camera in
// use, its eye and target and the TV stretch under the followed bike.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/database/CDB_PilotMng.h"
#include "gamelib/database/CDB_QRBDatabase.h"
#include "gamelib/database/CDB_QuickRace.h"
#include "gamelib/database/CDB_RaceMng.h"
#include "gamelib/database/CDB_TrackMng.h"
#include "gamelib/database/SKD_RaceParameters.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/CKD_MobObjMngr.h"
#include "gamelib/vehicles/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/CKD_VehicleManager.h"

namespace {

class HeldThrottle : public IKD_RaceInput {
 public:
  explicit HeldThrottle(int throttle) : m_iThrottle(throttle) {}
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t map, int32_t action) override { return map == 0 && action == 0 ? m_iThrottle : 0; }

 private:
  int m_iThrottle;
};

enum class CameraPrint { kNone, kGame, kTv, kReplay };

void PrintView(const CAbsRace& race, int second) {
  CKD_RaceViewManger* views = race.GetRaceViewManager();
  if (!views) {
    std::printf("%4d s  no race view\n", second);
    return;
  }
  const cameralib::SKD_CameraData& d = views->GetCameraData();
  const cameralib::CKD_Camera* leaf = views->GetCurrentView();
  std::printf("%4d s  %-16s eye %8.2f %7.2f %8.2f  target %8.2f %7.2f %8.2f  tv %2d  fov %5.1f\n", second,
              leaf ? leaf->GetName() : "-", d.m_vEye.x, d.m_vEye.y, d.m_vEye.z, d.m_vTarget.x, d.m_vTarget.y,
              d.m_vTarget.z, d.m_iTvCameraId, d.m_fFov * 57.295776f);
}

int RunRaceSim(const char* trackKey, int bikes, float seconds, int throttle, CameraPrint camera) {
  AllocStaticResources();
  SetDefaultFileSource(eFILESOURCE_DISK);
  if (!CMixerRTLib::LoadValidLibs("mixfiles.lst")) {
    std::fprintf(stderr, "racesim: no mixfiles.lst here (run it from the game's folder)\n");
    return 1;
  }
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->LoadGameConfig() || !db->LoadTracks()) {
    std::fprintf(stderr, "racesim: the database does not load\n");
    return 1;
  }
  db->Load();
  CDB_RaceMng* rm = db->m_poRaceMng;
  CDB_Track* track = db->m_poTracks ? db->m_poTracks->FindByKey(trackKey) : nullptr;
  if (!rm || !track || !db->m_poPilots || db->m_poPilots->GetCount() == 0) {
    std::fprintf(stderr, "racesim: no track \"%s\" in the database\n", trackKey);
    return 1;
  }
  rm->SetTrack(track);
  rm->SetPilot(db->m_poPilots->GetItem(0));
  db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = rm->m_poQuickRace;
  qr->m_uOpponents = static_cast<uint8_t>(bikes - 1);
  qr->m_uStartPosition = 0;
  qr->Prepare();
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  if (!p) {
    std::fprintf(stderr, "racesim: the quick race cannot be built\n");
    return 1;
  }
  SetSimulationFrequency(60.0f);
  SetCurrentRaceParameters(p);
  HeldThrottle input(throttle);
  CAbsRace* race = CreateRace(&input);
  if (!race) {
    std::fprintf(stderr, "racesim: the race cannot be made\n");
    return 1;
  }
  if (CKD_RaceViewManger* views = race->GetRaceViewManager()) {
    if (camera == CameraPrint::kTv) views->SelectTvView();
    if (camera == CameraPrint::kReplay) {
      views->SetReplayState(2);
      views->SelectReplayView();
    }
  }
  const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
  for (int i = 0; i < frames; ++i) {
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    if (camera != CameraPrint::kNone && (i + 1) % 60 == 0) PrintView(*race, (i + 1) / 60);
  }
  CKD_VehicleManager* vm = race->GetVehicleManager();
  std::printf("track %s, %d bikes, %.2f s simulated\n", trackKey, race->GetVehicleCount(), race->GetRaceClock());
  std::printf("bike      x         y         z     speed  follower\n");
  for (int i = 0; i < vm->GetVehicleCount(); ++i) {
    CKD_Vehicle* v = vm->GetVehicle(i);
    const CKD_PhysicsComponent* b = v->Physics();
    if (!b) continue;
    std::printf("%4d %9.2f %9.2f %9.2f %8.2f %9.2f\n", i, b->m_Body.m_vPosition.x, b->m_Body.m_vPosition.y,
                b->m_Body.m_vPosition.z, b->m_State.m_fSpeed, v->GetPilot()->Follower().GetDistance());
  }
  // The track's mobile objects: where each stands and how far it was moved.
  if (CKD_MobObjMngr* m = vm->GetMobObjMngr(); m && m->m_iNumObjects > 0) {
    std::printf("object    x         y         z     moved\n");
    for (int i = 0; i < m->m_iNumObjects; ++i) {
      const CKD_MobObj* o = m->m_apObjects[i];
      std::printf("%4d %9.2f %9.2f %9.2f %8.2f\n", i, o->m_Body.m_vPosition.x, o->m_Body.m_vPosition.y,
                  o->m_Body.m_vPosition.z, (o->m_Body.m_vPosition - o->m_vStartPos).Length());
    }
  }
  DestroyRace();
  CDB_QRBDatabase::Destroy();
  CMixerRTLib::ResetCache();
  FreeStaticResources();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CameraPrint camera = CameraPrint::kNone;
  if (argc > 1 && std::strcmp(argv[1], "--camera") == 0) {
    camera = CameraPrint::kGame;
    ++argv;
    --argc;
    if (argc > 1 && (std::strcmp(argv[1], "game") == 0 || std::strcmp(argv[1], "tv") == 0 ||
                     std::strcmp(argv[1], "replay") == 0)) {
      camera = argv[1][0] == 'g' ? CameraPrint::kGame : argv[1][0] == 't' ? CameraPrint::kTv : CameraPrint::kReplay;
      ++argv;
      --argc;
    }
  }
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: racesim [--camera [game|tv|replay]] <track key> <bikes 1-27> <seconds> [throttle 0-127]\n");
    return 2;
  }
  const int bikes = std::atoi(argv[2]);
  const float seconds = static_cast<float>(std::atof(argv[3]));
  const int throttle = argc == 5 ? std::atoi(argv[4]) : 0;
  if (bikes < 1 || bikes > 27 || !(seconds >= 0.0f) || seconds > 3600.0f || throttle < 0 || throttle > 127) {
    std::fprintf(stderr, "racesim: bikes 1 to 27, seconds 0 to 3600, throttle 0 to 127\n");
    return 2;
  }
  return RunRaceSim(argv[1], bikes, seconds, throttle, camera);
}
