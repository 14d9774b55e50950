#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"

#include "engine/runtime/Engine.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/race/CKD_EngineRaceInput.h"
#include "gamelib/race/CKD_GhostManager.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/shell/adapters/CKD_OnlineRaceLink.h"
#include "gamelib/shell/adapters/CKD_RacePagesLink.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSoundBridge.h"
#include "gamelib/shell/adapters/CKD_RaceWorldLink.h"
#include "gamelib/shell/adapters/IKD_GameDatabase.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

CKD_RaceSessionAdapter* CKD_RaceSessionAdapter::Instance() {
  static CKD_RaceSessionAdapter s;
  return &s;
}

IObject* CKD_RaceSessionAdapter::GetCurrentRace() { return GetRace(); }

namespace {

RenderLib::Base3dWorld* RaceSessionDrawnWorld() {
  CAbsRace* race = GetRace();
  IKD_RaceWorld* world = race ? race->GetRaceWorld() : nullptr;
  return world ? world->GetRenderWorld() : nullptr;
}

}  // namespace

bool CKD_RaceSessionAdapter::HasGameWorld() { return RaceSessionDrawnWorld() != nullptr; }

uint32_t CKD_RaceSessionAdapter::GetWorldFlags() {
  const RenderLib::Base3dWorld* world = RaceSessionDrawnWorld();
  return world ? world->GetEnabled() : 0u;
}

void CKD_RaceSessionAdapter::SetWorldFlags(uint32_t flags) {
  // Through the world's own commands, as the flow's post-load step enables
  // it: the render side sees the change at the synchronisation point.
  if (RenderLib::Base3dWorld* world = RaceSessionDrawnWorld()) world->SetEnabledAll(static_cast<int32_t>(flags));
}

void CKD_RaceSessionAdapter::RaceFrame(float time, float frameTime) {
  CAbsRace* race = GetRace();
  if (!race) return;
  if (LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::Peek()) dispatcher->DispatchPending();
  // The starting-grid page opens the grid view and gives the go signal.
  // While the grid scene's camera flies along the grid the race leaves its
  // first state once the flight has passed the human riders; without a
  // flight the pre-start grid is over at once.
  if (race->GetAwaitedTrigger() == CAbsRace::TRIGGER_SKIP_PRESTART_GRID &&
      !CKD_RaceGridManager::GetInstance().IsPlaying())
    race->SetTrigger(CAbsRace::TRIGGER_SKIP_PRESTART_GRID);
  race->UpdateFrame(time, frameTime);
  CKD_RacePagesLink::Refresh();
  if (m_poSounds) m_poSounds->Frame();
}

void* CKD_RaceSessionAdapter::CreateGhostManager() { return CKD_GhostManager::Create(); }

void CKD_RaceSessionAdapter::DestroyGhostManager(void* manager) {
  CKD_GhostManager::Destroy(static_cast<CKD_GhostManager*>(manager));
}

bool CKD_RaceSessionAdapter::GetStoredGhostLap(float* time) {
  // The ghost the race loaded for the track (its own new laps go to the
  // ghost side as they come); without a race the ghost side's.
  CAbsRace* race = GetRace();
  const CKD_VehicleManager* vm = race ? race->GetVehicleManager() : nullptr;
  float lap = -1.0f;
  if (vm && vm->IsGhostMode()) {
    lap = vm->GetLoadedGhostLap();
  } else {
    IKD_GhostSide* ghosts = KD_GetGhostSide();
    lap = ghosts && ghosts->HasGhost() ? ghosts->GetGhostLapTime() : -1.0f;
  }
  if (!time || !(lap > 0.0f)) return false;
  *time = lap;
  return true;
}

bool CKD_RaceSessionAdapter::GetNewGhostLap(float* time) {
  CAbsRace* race = GetRace();
  const CKD_VehicleManager* vm = race ? race->GetVehicleManager() : nullptr;
  const float lap = vm ? vm->GetNewGhostLap() : -1.0f;
  if (!time || !(lap > 0.0f)) return false;
  *time = lap;
  return true;
}

bool CKD_RaceSessionAdapter::HasTelemetry() { return CDB_TelemetryMng::GetInstance()->m_fTimeA != -1.0f; }

IObject* CKD_RaceSessionAdapter::CreateRace() {
  if (!m_poInput) {
    ORV::CEngine* engine = Shell::GetEngine();
    m_poInput = GenericLib::EngineNew<CKD_EngineRaceInput>(engine ? &engine->GetInputManager() : nullptr);
  }
  const bool fresh = GetRace() == nullptr;
  // An online race talks to its peers through the online session.
  const SKD_RaceParameters* parameters = GetCurrentRaceParameters();
  if (fresh && parameters && (parameters->m_uFlags & SKD_RaceParameters::ONLINE) && !CKD_OnlineRaceLink::Install())
    Shell::Report("CKD_RaceSessionAdapter::CreateRace", "an online race without an online session");
  CAbsRace* race = ::CreateRace(m_poInput);
  if (!race) {
    if (fresh) CKD_OnlineRaceLink::Uninstall();
    GenericLib::EngineDestroy(m_poInput);
    m_poInput = nullptr;
    return nullptr;
  }
  // The dispatcher turns the race's request to leave the pit box into the
  // flow's "END_RACE"; it lives as long as the race.
  if (LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::GetInstance()) {
    race->RemoveListener(dispatcher);
    race->AddListener(dispatcher);
  }
  // The race pages and the HUD see the race through the pages' link.
  CKD_RacePagesLink::Install(race);
  // A new race is drawn in its own world (a restart keeps it), with the
  // starting grid dressed around it where the race kind shows one.
  if (fresh) {
    IKD_GameDatabase* database = Shell::Neighbours().database;
    CKD_RaceWorldLink::Attach(*race, Shell::GetEngine(), database ? database->GetGameMode() : 0,
                              database ? database->GetRaceSession() : 0);
  }
  // The sounds come after the world: the track's mobile sounds are bound
  // to its animated objects when the scripts are read.
  delete m_poSounds;
  m_poSounds = new CKD_RaceSoundBridge(race);
  return race;
}

void CKD_RaceSessionAdapter::ReleaseRace() {
  CKD_RacePagesLink::Uninstall();
  if (CAbsRace* race = GetRace())
    if (LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::Peek()) race->RemoveListener(dispatcher);
  // The race's sounds go before the bikes they follow.
  delete m_poSounds;
  m_poSounds = nullptr;
  // The world leaves the drawn worlds where the race's teardown ends it.
  if (CAbsRace* race = GetRace()) CKD_RaceWorldLink::Detach(*race, Shell::GetEngine());
  CKD_OnlineRaceLink::ForgetRace();
  DestroyRace();
  CKD_OnlineRaceLink::Uninstall();
  // The race-only bikes and whatever the race added to the shared
  // resources go at the next synchronisation point.
  CKD_RaceSceneAdapter::Instance()->ScheduleRaceReleases();
  LeaveBoxDispatcher::DestroyInstance();
  // The race read its input to the end: it goes after the race.
  GenericLib::EngineDestroy(m_poInput);
  m_poInput = nullptr;
}

void CKD_RaceSessionAdapter::WorldPostLoad() {
  if (CAbsRace* race = GetRace()) CKD_RaceWorldLink::OnLoaded(*race);
}

void CKD_RaceSessionAdapter::SetPause(bool paused, int32_t mode) {
  if (CAbsRace* race = GetRace()) race->SetPause(paused, mode);
  if (m_poSounds) m_poSounds->SetPaused(paused);
}

bool CKD_RaceSessionAdapter::IsPaused() {
  CAbsRace* race = GetRace();
  return race && race->IsPaused();
}

void CKD_RaceSessionAdapter::SetFrozen(bool frozen) {
  CAbsRace* race = GetRace();
  if (!race) return;
  if (frozen)
    race->HoldRaceClock();
  else
    race->ReleaseRaceClock();
}

bool CKD_RaceSessionAdapter::IsMenuHeld() {
  CAbsRace* race = GetRace();
  return race && race->IsRaceClockHeld();
}

void CKD_RaceSessionAdapter::Restart() {
  if (GetRace() && m_poInput) ::CreateRace(m_poInput);
}

void CKD_RaceSessionAdapter::StartReplay() {
  CAbsRace* race = GetRace();
  if (race && !race->IsOnline() && race->GetReplay()) race->RequestReplay();
}

void CKD_RaceSessionAdapter::StartHighlights() {
  CAbsRace* race = GetRace();
  if (race && !race->IsOnline() && race->GetReplay()) race->RequestHighlights();
}

void CKD_RaceSessionAdapter::SetCurrentRaceParameters(const void* trackRecord, int32_t weather) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_GenericRace* kind = (db && db->m_poRaceMng) ? db->m_poRaceMng->GetCurrentRace() : nullptr;
  SKD_RaceParameters* parameters = kind ? kind->BuildRaceParameters() : nullptr;
  if (!parameters) {
    Shell::Report("CKD_RaceSessionAdapter::SetCurrentRaceParameters", "the race kind built no race parameters");
    ::SetCurrentRaceParameters(nullptr);
    return;
  }
  if (trackRecord) parameters->m_poTrack = const_cast<CDB_Track*>(static_cast<const CDB_Track*>(trackRecord));
  if (weather >= 0 && weather <= 3 && weather != parameters->m_iWeather) {
    // Another weather than the kind built for: the tyres follow it.
    parameters->m_iWeather = weather;
    parameters->m_bWet = CDB_GenericRace::IsWetWeather(weather);
    for (int32_t i = 0; i < parameters->m_iRiderCount && i < DB::TOTAL_COMPETITORS; ++i)
      if (SKD_VehicleEntry* entry = parameters->m_apoEntries[i]) entry->ValidateTyreCompounds(parameters->m_bWet);
  }
  ::SetCurrentRaceParameters(parameters);
}

void CKD_RaceSessionAdapter::SelectGridCameras() {
  CAbsRace* race = GetRace();
  CKD_RaceViewManger* views = race ? race->GetRaceViewManager() : nullptr;
  if (views) views->SelectUmbrellaView();
}

void CKD_RaceSessionAdapter::SelectDefaultCamera() {
  CAbsRace* race = GetRace();
  if (CKD_RaceViewManger* views = race ? race->GetRaceViewManager() : nullptr) views->SelectTvView();
}

void CKD_RaceSessionAdapter::NotifyRace(int32_t code, int32_t value) {
  if (CAbsRace* race = GetRace()) race->NotifyRace(code, value);
}

void CKD_RaceSessionAdapter::LaunchFromPit() {
  if (CAbsRace* race = GetRace()) race->LaunchVehicle(true, -1);
}
