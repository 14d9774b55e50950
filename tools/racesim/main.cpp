// racesim: a headless quick race to the flag. Run from the game's folder
// (beside Data.mix and the Tracks folder):
//   racesim [--track KEY] [--riders 0-26] [--laps N] [--difficulty 0-3]
//           [--seed N] [--race-seed N] [--weather sunny|wet|cloudy|rainy|random]
//           [--human|--no-human] [--limit SECONDS]
// builds a quick race of the sample database (the human entry on grid slot
// --slot, default 1), sets each start trigger when
// the race's state asks for it (as the starting-grid pages would), puts the
// human entry (local human 0) on the race's autopilot at the green light,
// steps the race at 60 Hz until it is over or the limit is reached, and
// prints the standings and, where the track has mobile objects, where each
// stands and how far it was moved. With --camera [game|tv|replay|cockpit]
// it also prints, once per simulated second, the race view: the camera in
// use, its eye and target and the TV stretch under the followed bike
// ("cockpit" rides in the human's cockpit view, whose bike loads its
// cockpit model).
//   racesim --online host [--port N] [--port-file PATH] [--laps N]
//   racesim --online client --port N [--quit-after SECONDS] [--forge-host-messages]
// races two copies against each other over the loopback (OnlineSim.h).
// With --record FILE the race's recording (from the countdown) is saved to
// FILE at the end; with --replay FILE the race is not raced but played back
// from FILE (made with the same track, riders, laps and options). Either
// way it ends with a hash of every bike's final state record, so a replay
// can be checked against the race it recorded. It also prints how many
// times bikes fell and how far any strayed from the racing line; --falls
// adds a line per fall with what the bike did in the second before it.
// With --render OUT.png the race is drawn headless through its race world
// (the track's scene description names the pipeline, environment and
// drawable world; Media/Shaders must be here) and the frame at --at
// seconds (default 3) is written as PNG, --size WxH (default 320x180);
// the track's scenery (stands, fans, trees) is drawn with it, and with
// --grid the starting grid's scene too (a girl by every rider's slot);
// each bike's place in the frame, its detail level, fade and pose are
// printed after it. --recover BIKE starts that bike's recovery window (as
// after a fall) a second before the frame.
// With --brake-at SECONDS the human entry leaves the autopilot at that
// race time and locks its rear brake; a rendered run then tells what marks
// the bike left. --no-particles turns the graphics settings' particle
// switch off: no bike emits smoke, dust or spray. With --throttle the human
// entry never takes the autopilot: its rider holds the throttle from the
// grid and nothing else, and rides on his realism options' assists.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/mobobj/CKD_MobObj.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "OnlineSim.h"
#include "RaceSimRender.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

namespace {

struct SimOptions {
  const char* track = "TestRing";
  int riders = 26;
  int laps = 3;
  int difficulty = 1;
  int seed = 20091;
  // The race's own draws (the computer riders' start reactions, mistakes
  // and falls); --seed when not given, so one seed repeats a whole run.
  int raceSeed = 0;
  bool hasRaceSeed = false;
  // The weather's index in the database's order (sunny, wet, cloudy, rainy,
  // random); a run repeats only with a fixed one.
  int weather = 0;
  bool human = true;
  float limit = 900.0f;
  int trace = 0;  // seconds between trace lines; 0 none
  bool fallReport = false;  // one line per fall with what led to it
  enum class Camera { kNone, kGame, kTv, kReplay, kCockpit } camera = Camera::kNone;
  const char* record = nullptr;  // save the recording here
  const char* replay = nullptr;  // play this recording back
  const char* render = nullptr;  // write the frame at renderAt seconds here
  bool grid = false;             // with render: the starting grid's scene
  bool particles = true;         // the graphics settings' particle switch
  float brakeAt = -1.0f;         // race time the human brakes hard; < 0 never
  int slot = 1;                  // the human entry's grid slot, from 1
  bool throttle = false;         // the human holds the throttle, no autopilot
  int recover = -1;              // with render: this bike recovers from a fall in the frame
  float renderAt = 3.0f;
  unsigned width = 320, height = 180;
};

// FNV-1a over every bike's state record.
uint64_t HashVehicleStates(CKD_VehicleManager& vm) {
  uint64_t h = 1469598103934665603ull;
  uint8_t record[CKD_Vehicle::kStateSize];
  for (int i = 0; i < vm.GetVehicleCount(); ++i) {
    vm.GetVehicle(i)->SaveState(record);
    for (uint8_t b : record) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// What a bike was doing in one frame, kept for the fall report.
struct BikeMoment {
  int state = 0;
  int skid = 0;
  float speed = 0.0f, lean = 0.0f, slip = 0.0f, offset = 0.0f, remaining = 0.0f, nearest = 99.0f;
  int steer = 0, throttle = 0, brake = 0;
  int other = -1, otherState = 0;
  float otherSpeed = 0.0f, otherAhead = 0.0f;
};

// The last second of every bike, one moment per frame.
class FallReport {
 public:
  static constexpr int kFrames = 60;
  void Record(CKD_VehicleManager& vm, int frame) {
    const int n = vm.GetVehicleCount() < CAbsRace::kMaxVehicles ? vm.GetVehicleCount() : CAbsRace::kMaxVehicles;
    for (int i = 0; i < n; ++i) {
      CKD_Vehicle* v = vm.GetVehicle(i);
      CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
      const CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
      if (!p || !pilot) continue;
      BikeMoment& m = m_aMoments[i][frame % kFrames];
      m.state = pilot->GetState();
      m.skid = p->SkidState();
      m.speed = p->m_State.m_fSpeed;
      m.lean = p->m_Params.fLeanLimit != 0.0f ? p->m_State.m_fLeanAngle / p->m_Params.fLeanLimit : 0.0f;
      m.slip = p->Rear().m_State.m_fSlipAngle;
      m.offset = pilot->GetLateralOffset();
      m.remaining = pilot->GetRemainingDistance();
      m.steer = p->m_cSteer;
      m.throttle = p->m_cThrottle & 0x7F;
      m.brake = p->m_cFrontBrake & 0x7F;
      m.nearest = 99.0f;
      for (int k = 0; k < n; ++k) {
        CKD_Vehicle* o = vm.GetVehicle(k);
        if (k == i || !o || !o->Physics()) continue;
        const float d = (o->Physics()->m_Body.m_vPosition - p->m_Body.m_vPosition).Length();
        if (d < m.nearest) {
          m.nearest = d;
          m.other = k;
          m.otherState = o->GetPilot() ? o->GetPilot()->GetState() : -1;
          m.otherSpeed = o->Physics()->m_State.m_fSpeed;
          m.otherAhead = pilot->GetDistanceTo(k);
        }
      }
      const bool down = m.state == CKD_AIPilot::ST_FALLING || m.state == CKD_AIPilot::ST_FALLEN;
      if (down && !m_abDown[i]) Print(i, frame);
      m_abDown[i] = down;
    }
  }

 private:
  void Print(int bike, int frame) const {
    // The last frame before the bike went down, and the closest approach and
    // the worst skid of the second before the fall.
    int before = 1;
    while (before < kFrames - 1 && m_aMoments[bike][(frame + kFrames - before) % kFrames].skid == 5) ++before;
    const BikeMoment& last = m_aMoments[bike][(frame + kFrames - before) % kFrames];
    const BikeMoment& early = m_aMoments[bike][(frame + 1) % kFrames];
    float nearest = 99.0f;
    int skid = 0;
    const BikeMoment* closest = &last;
    for (const BikeMoment& m : m_aMoments[bike]) {
      if (m.nearest < nearest) {
        nearest = m.nearest;
        closest = &m;
      }
      if (m.skid > skid) skid = m.skid;
    }
    std::printf(
        "fall: t %.2f bike %d at %.0f m to go (%.2f s before), pilot state %d (1 s before %d), now %d, speed %.1f (1 s before "
        "%.1f) lean %.2f slip %.3f steer %d throttle %d brake %d offset %.1f, nearest bike %.1f m (bike %d, state %d, "
        "%.1f m/s, %.1f m ahead), worst skid %d\n",
        frame / 60.0f, bike, last.remaining, before / 60.0f, last.state, early.state, m_aMoments[bike][frame % kFrames].state,
        last.speed, early.speed, last.lean, last.slip, last.steer, last.throttle, last.brake, last.offset, nearest,
        closest->other, closest->otherState, closest->otherSpeed, closest->otherAhead, skid);
  }
  BikeMoment m_aMoments[CAbsRace::kMaxVehicles][kFrames];
  bool m_abDown[CAbsRace::kMaxVehicles] = {};
};

// The human's controls off the autopilot: nothing, the rear brake locked,
// or the throttle held.
class NoInput : public IKD_RaceInput {
 public:
  enum { kThrottle = 0, kRearBrake = 7 };
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override {
    return (m_bBraking && action == kRearBrake) || (m_bThrottle && action == kThrottle) ? 127 : 0;
  }
  bool m_bBraking = false;
  bool m_bThrottle = false;
};

// The rider by his race number.
const char* Name(const SKD_VehicleEntry* e) {
  static char text[32];
  std::snprintf(text, sizeof text, "rider #%u", e && e->m_poPilot ? e->m_poPilot->m_oMenu.m_uNumber : 0u);
  return text;
}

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

int RunRaceSim(const SimOptions& o) {
  RaceSimRender render;
  if (o.render && !render.Start(o.width, o.height)) {
    std::fprintf(stderr, "racesim: %s\n", render.GetError().c_str());
    return 1;
  }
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
  // The bikes and riders every race borrows (without art they carry no
  // models, but every rider still gets his graphics and rider components).
  CKD_GraphicsComponent::InstallMaker();
  CRaceResourceHelper& resources = CRaceResourceHelper::GetInstance();
  resources.PreloadResources();
  CDB_RaceMng* rm = db->m_poRaceMng;
  CDB_Track* track = db->m_poTracks ? db->m_poTracks->FindByKey(o.track) : nullptr;
  if (!rm || !track || !db->m_poPilots || db->m_poPilots->GetCount() == 0) {
    std::fprintf(stderr, "racesim: no track \"%s\" in the database\n", o.track);
    return 1;
  }
  rm->SetTrack(track);
  rm->SetPilot(db->m_poPilots->GetItem(0));
  rm->m_uOpponentsLevel = static_cast<uint8_t>(o.difficulty);
  db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = rm->m_poQuickRace;
  qr->m_uOpponents = static_cast<uint8_t>(o.riders);
  qr->m_uStartPosition = static_cast<uint8_t>(o.slot - 1);  // the quick race keeps it within the field
  qr->SetWeather(o.weather);
  qr->Prepare();
  qr->m_iSeed = o.seed;
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  if (!p) {
    std::fprintf(stderr, "racesim: the quick race cannot be built\n");
    return 1;
  }
  p->m_iLaps = o.laps;
  if (!o.human) {
    // Every entry a computer rider.
    for (int i = 0; i < p->m_iRiderCount; ++i) p->m_apoEntries[i]->m_uFlags = 0;
  }
  SetSimulationFrequency(60.0f);
  SetCurrentRaceParameters(p);
  NoInput input;
  input.m_bThrottle = o.human && o.throttle;
  CAbsRace* race = CreateRace(&input);
  if (!race) {
    std::fprintf(stderr, "racesim: the race cannot be made\n");
    return 1;
  }
  race->GetVehicleManager()->GetAIManager()->SetSeed(o.hasRaceSeed ? o.raceSeed : o.seed);
  if (auto* graphics = dynamic_cast<CKD_GraphicsManager*>(race->GetRaceGraphics()))
    graphics->GetRaceHooks().SetParticlesOn(o.particles);
  if (o.render && !render.Attach(*race)) {
    std::fprintf(stderr, "racesim: %s\n", render.GetError().c_str());
    DestroyRace();
    return 1;
  }
  if (o.render && o.grid && !render.StartGrid()) {
    std::fprintf(stderr, "racesim: %s\n", render.GetError().c_str());
    render.DetachRace();
    DestroyRace();
    return 1;
  }
  int withGraphics = 0, withRider = 0, withModel = 0, withRiderModel = 0;
  for (int i = 0; i < race->GetVehicleCount(); ++i)
    if (IKD_BikeGraphics* g = race->GetVehicleGraphics(i)) {
      ++withGraphics;
      withRider += g->GetRider() != nullptr;
      withModel += g->GetModel() != nullptr;
      withRiderModel += g->GetRider() && g->GetRider()->GetRiderModel();
    }
  std::printf(
      "graphics: %d of %d bikes, %d with their rider, %d with a bike model, %d with a rider model (%u preloaded for %u "
      "riders)\n",
      withGraphics, race->GetVehicleCount(), withRider, withModel, withRiderModel, resources.GetGraphicsCount(),
      resources.GetRiderCount());
  if (CKD_RaceViewManger* views = race->GetRaceViewManager()) {
    if (o.camera == SimOptions::Camera::kTv) views->SelectTvView();
    if (o.camera == SimOptions::Camera::kCockpit) views->SelectCockpitView(true);
    if (o.camera == SimOptions::Camera::kReplay) {
      views->SetReplayState(2);
      views->SelectReplayView();
    }
  }
  CKD_VehicleReplay* replay = race->GetReplay();
  if (o.replay) {
    CEnFile file;
    if (!replay || !file.Open(o.replay, "rb", eFILESOURCE_DISK) || !replay->Load(&file, false)) {
      std::fprintf(stderr, "racesim: \"%s\" is not a recording of this race\n", o.replay);
      DestroyRace();
      return 1;
    }
    race->RequestReplay();
  }
  // With --render the race runs to the frame asked for and is drawn there
  // (and in the two frames before it, as the pipeline settles).
  const int renderFrame = static_cast<int>(o.renderAt * 60.0f);
  const int frames = o.render ? renderFrame + 1 : static_cast<int>(o.limit * 60.0f);
  bool autopilot = false;
  int frame = 0;
  // A playback ends where its recording ended.
  auto playedOut = [&] { return o.replay && replay->IsPlaying() && replay->GetPlayPosition() >= replay->GetRecordedSteps(); };
  // Falls, and how far any bike strayed from the racing line while racing.
  int falls = 0, widest = -1;
  float widestOffset = 0.0f;
  double offsetSum = 0.0;
  long offsetCount = 0;
  bool falling[CAbsRace::kMaxVehicles] = {};
  int bikeFalls[CAbsRace::kMaxVehicles] = {};
  static FallReport fallReport;
  for (; frame < frames && race->GetRaceState() != CAbsRace::STATE_FINISHED && !playedOut(); ++frame) {
    race->SetAwaitedTrigger();
    if (o.human && !o.throttle && !autopilot && !input.m_bBraking && race->GetRaceState() == CAbsRace::STATE_RACING) {
      race->SetAutopilot(true);
      autopilot = true;
    }
    if (o.human && autopilot && o.brakeAt >= 0.0f && race->GetRaceClock() >= o.brakeAt) {
      race->SetAutopilot(false);
      autopilot = false;
      input.m_bBraking = true;
    }
    // A bike put back after a fall rides its recovery window (and is drawn
    // faded); the frame is taken a second into it.
    if (o.recover >= 0 && frame == (renderFrame > 60 ? renderFrame - 60 : 0))
      if (CKD_Vehicle* v = race->GetVehicleManager()->GetVehicle(o.recover); v && v->Physics())
        v->Physics()->StartGhostWindow();
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    if (race->GetRaceState() == CAbsRace::STATE_RACING) {
      CKD_VehicleManager* vm = race->GetVehicleManager();
      if (o.fallReport) fallReport.Record(*vm, frame);
      for (int i = 0; i < vm->GetVehicleCount() && i < CAbsRace::kMaxVehicles; ++i) {
        const CKD_AIPilot* pilot = vm->GetVehicle(i) ? vm->GetVehicle(i)->GetPilot() : nullptr;
        if (!pilot) continue;
        const bool down = pilot->GetState() == CKD_AIPilot::ST_FALLING || pilot->GetState() == CKD_AIPilot::ST_FALLEN;
        falls += down && !falling[i];
        bikeFalls[i] += down && !falling[i];
        falling[i] = down;
        const float offset = std::fabs(pilot->GetLateralOffset());
        if (pilot->GetState() != CKD_AIPilot::ST_FINISHED) {
          offsetSum += offset;
          ++offsetCount;
        }
        if (pilot->GetState() != CKD_AIPilot::ST_FINISHED && offset > widestOffset) {
          widestOffset = offset;
          widest = i;
        }
      }
    }
    if (o.render) render.Frame(frame + 3 > renderFrame);
    if (o.camera != SimOptions::Camera::kNone && (frame + 1) % 60 == 0) PrintView(*race, (frame + 1) / 60);
    if (o.trace > 0 && frame % (o.trace * 60) == 0) {
      CKD_VehicleManager* vm = race->GetVehicleManager();
      std::printf("t %.1f state %d:", race->GetRaceClock(), race->GetRaceState());
      for (int i = 0; i < vm->GetVehicleCount(); ++i) {
        CKD_Vehicle* v = vm->GetVehicle(i);
        const CKD_AIPilot* pilot = v->GetPilot();
        std::printf(" [%d s%d %.1fm/s r%.0f off%.1f st%d e%.2f L%d/%d h%d]", i, pilot->GetState(), v->Physics()->m_State.m_fSpeed,
                    pilot->GetRemainingDistance(), pilot->GetLateralOffset(), v->Physics()->m_cSteer, pilot->GetHeadingError(), v->GetPlayComponent()->m_sLap, v->GetPlayComponent()->m_sMaxLap, pilot->IsHeldBack() ? 1 : 0);
      }
      std::printf("\n");
    }
  }
  // The human took the flag: the riders still out are finished by estimate,
  // as the race kind's end of race does.
  if (o.human && race->GetRaceState() == CAbsRace::STATE_FINISHED) qr->OnRaceEnd(false);
  std::printf("track %s, %d bikes, %d laps, difficulty %d, seed %d: %s after %.2f s of racing\n", o.track,
              race->GetVehicleCount(), o.laps, o.difficulty, o.seed,
              race->GetRaceState() == CAbsRace::STATE_FINISHED ? "finished" : "stopped at the limit",
              race->GetRaceClock());
  std::printf("pos  bike rider        laps   race time  best lap  result\n");
  for (int pos = 0; pos < race->GetVehicleCount(); ++pos) {
    for (int i = 0; i < race->GetVehicleCount(); ++i) {
      const SKD_RaceVehicleData* d = race->GetVData(i);
      if (!d || !d->m_poTimes || d->m_poTimes->m_iPosition != pos) continue;
      const SKD_RaceTimeRecord& t = *d->m_poTimes;
      const SKD_VehicleEntry* e = d->m_poVehicle ? d->m_poVehicle->GetEntry() : nullptr;
      const char* result = (t.m_uResultFlags & SKD_RaceTimeRecord::RETIRED) ? "retired"
                           : t.m_uFinished                                 ? "finished"
                           : t.m_uResultClosed                             ? "estimated"
                                                                           : "on track";
      char best[16];
      if (t.m_fBestLap < 3600.0f)
        std::snprintf(best, sizeof best, "%8.3f", t.m_fBestLap);
      else
        std::snprintf(best, sizeof best, "%8s", "-");
      std::printf("%3d  %4d %-12s %5d %11.3f  %s  %s%s\n", pos + 1, i, Name(e), t.m_iLaps, t.m_fRaceTime, best, result,
                  d->IsLocalHuman() ? (o.throttle ? " (human, throttle)" : " (human, autopilot)") : "");
    }
  }
  int mostFalls = 0;
  for (int n : bikeFalls) mostFalls = n > mostFalls ? n : mostFalls;
  std::printf("falls %d (at most %d of one bike), widest %.1f m from the racing line (bike %d), %.2f m on average\n",
              falls, mostFalls, widestOffset, widest, offsetCount ? offsetSum / static_cast<double>(offsetCount) : 0.0);
  std::printf("state hash %016llx\n", static_cast<unsigned long long>(HashVehicleStates(*race->GetVehicleManager())));
  if (o.render) {
    if (!render.WritePng(o.render)) {
      std::fprintf(stderr, "racesim: cannot write \"%s\"\n", o.render);
      render.DetachRace();
      DestroyRace();
      return 1;
    }
    std::printf("frame at %.2f s written to %s\n", frame / 60.0f, o.render);
    render.PrintMarks();
    render.PrintAfterEffects();
    render.PrintBikes();
    render.PrintCockpit();
    render.DetachRace();
  }
  if (o.record && (!replay || !replay->SaveToFile(o.record))) {
    std::fprintf(stderr, "racesim: the recording cannot be saved to \"%s\"\n", o.record);
    DestroyRace();
    return 1;
  }
  // The track's mobile objects: where each stands and how far it was moved.
  if (CKD_MobObjMngr* m = race->GetVehicleManager()->GetMobObjMngr(); m && m->m_iNumObjects > 0) {
    std::printf("object    x         y         z     moved\n");
    for (int i = 0; i < m->m_iNumObjects; ++i) {
      const CKD_MobObj* obj = m->m_apObjects[i];
      std::printf("%4d %9.2f %9.2f %9.2f %8.2f\n", i, obj->m_Body.m_vPosition.x, obj->m_Body.m_vPosition.y,
                  obj->m_Body.m_vPosition.z, (obj->m_Body.m_vPosition - obj->m_vStartPos).Length());
    }
  }
  DestroyRace();
  resources.ProcessReleases();
  resources.ReleaseAll();
  CDB_QRBDatabase::Destroy();
  CMixerRTLib::ResetCache();
  FreeStaticResources();
  return 0;
}

bool ReadInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions o;
  OnlineSimOptions online;
  bool isOnline = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    int limit = 0;
    if (!std::strcmp(a, "--human")) {
      o.human = true;
      continue;
    }
    if (!std::strcmp(a, "--no-human")) {
      o.human = false;
      continue;
    }
    if (!std::strcmp(a, "--grid")) {
      o.grid = true;
      continue;
    }
    if (!std::strcmp(a, "--no-particles")) {
      o.particles = false;
      continue;
    }
    if (!std::strcmp(a, "--throttle")) {
      o.throttle = true;
      continue;
    }
    if (!std::strcmp(a, "--falls")) {
      o.fallReport = true;
      continue;
    }
    if (!std::strcmp(a, "--forge-host-messages")) {
      online.forgeHostMessages = true;
      continue;
    }
    if (!v) ok = false;
    else if (!std::strcmp(a, "--track")) o.track = v;
    else if (!std::strcmp(a, "--riders")) ok = ReadInt(v, 0, 26, o.riders);
    else if (!std::strcmp(a, "--slot")) ok = ReadInt(v, 1, 27, o.slot);
    else if (!std::strcmp(a, "--laps") && (ok = ReadInt(v, 1, 99, o.laps))) online.laps = o.laps;
    else if (!std::strcmp(a, "--difficulty")) ok = ReadInt(v, 0, 3, o.difficulty);
    else if (!std::strcmp(a, "--seed")) ok = ReadInt(v, -2147483647, 2147483647, o.seed);
    else if (!std::strcmp(a, "--race-seed")) ok = o.hasRaceSeed = ReadInt(v, -2147483647, 2147483647, o.raceSeed);
    else if (!std::strcmp(a, "--trace")) ok = ReadInt(v, 1, 600, o.trace);
    else if (!std::strcmp(a, "--weather")) {
      static const char* const kSimWeathers[] = {"sunny", "wet", "cloudy", "rainy", "random"};
      ok = false;
      for (int w = 0; w < 5; ++w)
        if (!std::strcmp(v, kSimWeathers[w])) ok = true, o.weather = w;
    }
    else if (!std::strcmp(a, "--record")) o.record = v;
    else if (!std::strcmp(a, "--render")) o.render = v;
    else if (!std::strcmp(a, "--at") && (ok = ReadInt(v, 0, 3600, limit))) o.renderAt = static_cast<float>(limit);
    else if (!std::strcmp(a, "--size")) {
      ok = std::sscanf(v, "%ux%u", &o.width, &o.height) == 2 && o.width >= 16 && o.height >= 16 && o.width <= 4096 &&
           o.height <= 4096;
    }
    else if (!std::strcmp(a, "--replay")) o.replay = v;
    else if (!std::strcmp(a, "--recover")) ok = ReadInt(v, 0, 26, o.recover);
    else if (!std::strcmp(a, "--brake-at") && (ok = ReadInt(v, 0, 3600, limit))) o.brakeAt = static_cast<float>(limit);
    else if (!std::strcmp(a, "--camera")) {
      if (!std::strcmp(v, "game")) o.camera = SimOptions::Camera::kGame;
      else if (!std::strcmp(v, "tv")) o.camera = SimOptions::Camera::kTv;
      else if (!std::strcmp(v, "replay")) o.camera = SimOptions::Camera::kReplay;
      else if (!std::strcmp(v, "cockpit")) o.camera = SimOptions::Camera::kCockpit;
      else ok = false;
    }
    else if (!std::strcmp(a, "--limit") && (ok = ReadInt(v, 1, 36000, limit))) o.limit = online.limit = static_cast<float>(limit);
    else if (!std::strcmp(a, "--online")) {
      isOnline = true;
      online.host = !std::strcmp(v, "host");
      ok = online.host || !std::strcmp(v, "client");
    }
    else if (!std::strcmp(a, "--port") && (ok = ReadInt(v, 0, 65535, limit))) online.port = static_cast<uint16_t>(limit);
    else if (!std::strcmp(a, "--port-file")) online.portFile = v;
    else if (!std::strcmp(a, "--quit-after") && (ok = ReadInt(v, 1, 3600, limit))) online.quitAfter = static_cast<float>(limit);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr,
                   "usage: racesim [--track KEY] [--riders 0-26] [--slot 1-27] [--laps 1-99] [--difficulty 0-3] [--seed N]\n"
                   "               [--race-seed N] [--weather sunny|wet|cloudy|rainy|random]\n"
                   "               [--human|--no-human] [--limit SECONDS] [--trace SECONDS] [--falls]\n"
                   "               [--camera game|tv|replay|cockpit] [--record FILE | --replay FILE]\n"
                   "               [--render OUT.png [--at SECONDS] [--size WxH] [--grid] [--recover BIKE]]\n"
                   "               [--brake-at SECONDS] [--no-particles] [--throttle]\n"
                   "       racesim --online host|client [--port N] [--port-file PATH] [--quit-after SECONDS]\n"
                   "               [--forge-host-messages]\n");
      return 2;
    }
    ++i;
  }
  if (isOnline) {
    online.track = o.track;
    return RunOnlineSim(online);
  }
  if (!o.human && o.riders < 1) {
    std::fprintf(stderr, "racesim: a race without the human entry needs a computer rider\n");
    return 2;
  }
  return RunRaceSim(o);
}
