/*
 * Carries one race from its parameters to its kept result. Init builds the vehicles, the per-rider
 * data, the recorder and the play manager; Reset puts the field on the grid; UpdateFrame then cuts
 * frame time into fixed steps, each passing through the race state, the physics, the standings and
 * the clock. The time records live in the parameters' entries and the per-rider data points at
 * them, so both sides see the same values. Init has to succeed before Reset and UpdateFrame. The
 * drawn world is made apart by CreateRaceWorld, and the simulation runs without it.
 */
#include "gamelib/race/CAbsRace.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CKD_VCR.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/vehicles/mobobj/CKD_MobObj.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/scene/CKD_CrowdManager.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"
#include "engine/scene/WorldManager.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "orv/Timer.h"

namespace {

// The cheat callbacks act on the race singleton's first local rider.
CAbsRace* g_pCheatRace = nullptr;
// The callbacks take no argument, so they find their race through the global pointer. Init sets it
// for an offline race and that race's destructor clears it, hence the null test.
void RaceCheatWin() {
  if (g_pCheatRace) g_pCheatRace->WinRace();
}
void RaceCheatLose() {
  if (g_pCheatRace) g_pCheatRace->LoseRace();
}
void RaceCheatSpeedBoost() {}
void RaceCheatAutopilotOn() {
  if (g_pCheatRace) g_pCheatRace->SetAutopilot(true);
}
// The scene file that places the shared scenery models on a track.
constexpr const char* kTrackSceneryFile = "Data\\TrackScenery.xml";

void RaceCheatAutopilotOff() {
  if (g_pCheatRace) g_pCheatRace->SetAutopilot(false);
}

}  // namespace

// Tells the scene which file kinds, with their extensions, a track's description may name. The
// names are also the keys CreateRaceWorld passes to GetFile, such as "ScnFile0" for the track's
// drawable world, so a name changed here has to change there too.
CAbsRace::CAbsRace() {
  static const char* const kTypes[][2] = {{"EnvFile", "env"},        {"AdjFile", "adj"},   {"SplFile", "spl"},
                                          {"StrGrdSplFile", "spl"},  {"BufFile", "buf"},   {"CamFile", "cam"},
                                          {"ScnFile0", "bin"},       {"AfxFlowFile", "afl"}, {"RenderPipeFile", "rpl"}};
  for (const auto& t : kTypes) m_oScene.AddFileType(t[0], t[1]);
  // The track's mobile-object dummies, until its world carries them.
  m_oScene.AddFileType("MobObjFile", "mob");
  // The starting grid's scene world and the scenery's world.
  m_oScene.AddFileType("GridFile", "bin");
  m_oScene.AddFileType("CrowdFile", "bin");
  // -1 marks an entry without an action map. Init replaces it for local human riders alone.
  for (int32_t& m : m_aiActionMaps) m = -1;
}

// The order follows who still points at whom. Telemetry and the grid manager hold members of this
// race and let go first; then come the world, the graphics and the vehicles, and last the
// parameters, whose entries contain the time records the rider data points at.
CAbsRace::~CAbsRace() {
  StopTelemetry();
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  // The grid manager is shared between races and another race may have taken it over in
  // LoadGridScene, so its scene is unloaded only while it still holds this race's link.
  if (grid.GetRace() == &m_oGridLink) {
    grid.Unload();
    grid.SetRace(nullptr);
  }
  // Needs the race graphics and the view manager still alive, because it detaches both from the
  // world before taking that down.
  ReleaseRaceWorld();
  // Before the vehicles go: the graphics let go of them.
  delete m_pRaceGraphics;
  m_pRaceGraphics = nullptr;
  ORV::GMemDelete(ORV::gmem, m_pVCR);
  m_pVCR = nullptr;
  // The setter deletes the manager it replaces, so passing null is how the race frees its own.
  SetRaceViewManager(nullptr);
  // Clears its own registration and no other: a race initialised later has put itself there in the
  // meantime.
  if (KD_GetRaceSide() == this) KD_SetRaceSide(nullptr);
  // An online race does not register the cheats, so it must not remove those that another race put
  // there.
  if (m_bCheatsRegistered) {
    CDB_CheatActionMng* cheats = CDB_CheatActionMng::GetInstance();
    for (int32_t id : {CHEAT_SPEED, CHEAT_WIN, CHEAT_LOSE, CHEAT_AUTOPILOT}) cheats->Unregister(id);
  }
  if (g_pCheatRace == this) g_pCheatRace = nullptr;
  for (SKD_RaceVehicleData*& d : m_apVData) {
    ORV::GMemDelete(ORV::gmem, d);
    d = nullptr;
  }
  if (m_pVehicleManager) {
    // Runs over the manager's own count instead of m_iVehicles, since ghost copies come after the
    // riders and may have physics of their own.
    for (int32_t i = 0; i < m_pVehicleManager->GetVehicleCount(); ++i) {
      CKD_Vehicle* v = m_pVehicleManager->GetVehicle(i);
      if (v && v->Physics()) v->Physics()->RemoveListener(this);
    }
  }
  // The play manager was built on the vehicle manager, so it goes first.
  ORV::GMemDelete(ORV::gmem, m_pPlayManager);
  m_pPlayManager = nullptr;
  ORV::GMemDelete(ORV::gmem, m_pVehicleManager);
  m_pVehicleManager = nullptr;
  // The race owns the parameters handed to Init, even after a failed Init, because they are stored
  // before the first check. The caller must not free them as well.
  DeleteRaceParameters(m_pParameters);
}

// Builds the race step by step and returns false at the first step that fails, leaving what was
// made so far to the destructor. A null input is accepted: the local riders then get device -1 and
// no action map.
bool CAbsRace::Init(SKD_RaceParameters* parameters, IKD_RaceInput* input) {
  m_pParameters = parameters;
  m_pInput = input;
  // A new race: nothing told, no result kept.
  m_bResultsKept = false;
  m_bRaceKindTold = false;
  if (!parameters) return false;
  m_pVCR = ORV::GMemNew<CKD_VCR>(ORV::gmem, __FILE__, __LINE__, __func__, this);
  if (!m_pVCR) return false;
  const int32_t count = parameters->m_iRiderCount;
  // Checked before anything is indexed by rider, because the per-rider arrays hold kMaxVehicles
  // elements. A count of zero passes.
  if (count < 0 || count > kMaxVehicles) {
    char text[64];
    std::snprintf(text, sizeof text, "Too many vehicles: %i (max. %i)", count, kMaxVehicles);
    Physics::Report("count <= 27", "CAbsRace::Init", text);
    return false;
  }
  // A null entry is turned down here, so the later loops of Init and GetRacer can use the entries
  // without a test.
  for (int32_t i = 0; i < count; ++i)
    if (!parameters->m_apoEntries[i]) return false;
  // Counts the riders, not the ghosts. Vehicles from this index up are ghost copies; they have no
  // rider data and no time record, so loops over m_apVData must stop here.
  m_iVehicles = count;
  m_fTimeLimit = parameters->m_fTimeLimit;

  m_pVehicleManager = ORV::GMemNew<CKD_VehicleManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pVehicleManager || !m_pVehicleManager->Init()) return false;
  const char* names[kMaxVehicles] = {};
  for (int32_t i = 0; i < count; ++i) {
    const SKD_VehicleEntry* e = parameters->m_apoEntries[i];
    // A missing team or physics name becomes "default", so SetVehicles gets a real string for each
    // rider.
    names[i] = (e->m_poTeam && e->m_poTeam->m_pcPhysicsName) ? e->m_poTeam->m_pcPhysicsName : "default";
  }
  // A time attack races its ghosts (offline only): the entries after the
  // riders' describe the ghosts' bikes.
  const int32_t ghostFlags = (parameters->m_uFlags & SKD_RaceParameters::ONLINE) ? 0 : GetTimeAttackMode();
  if (!m_pVehicleManager->SetVehicles(parameters->m_apoEntries, names, count, ghostFlags)) return false;
  m_pVehicleManager->BindVehiclesToRace(this);
  // Every vehicle's bike graphics and rider, borrowed from the preload.
  CRaceResourceHelper::GetInstance().AssignRaceGraphics(count, parameters->m_apoEntries, m_apGraphics);
  // Each bike learns its vehicle; the physics reads its collision box
  // from the bike model from here on.
  for (int32_t i = 0; i < count; ++i) {
    CKD_Vehicle* v = m_pVehicleManager->GetVehicle(i);
    if (v) v->SetGraphics(m_apGraphics[i] ? m_apGraphics[i]->BindVehicle(v) : nullptr);
  }
  // The ghost's bike (made for the player's rider before the race) rides
  // the copy that shows the first rider his ghost.
  if (m_pVehicleManager->IsGhostMode()) {
    IKD_BikeGraphics* ghost = CRaceResourceHelper::GetInstance().GetGhostGraphics();
    CKD_Vehicle* copy = m_pVehicleManager->GetVehicle(m_pVehicleManager->GetGhostCopy(0, 0));
    bool taken = false;
    // The ghost's bike may already serve a rider. It is bound to the copy only if no rider has it,
    // so that one bike is not bound to two vehicles.
    for (int32_t i = 0; i < count; ++i) taken = taken || m_apGraphics[i] == ghost;
    if (ghost && copy && !taken) copy->SetGraphics(ghost->BindVehicle(copy));
  }
  // Having no graphics is not a failure. The pointer may stay null for the whole race, and the
  // methods that use it test it first.
  m_pRaceGraphics = IKD_RaceGraphics::Make();
  if (m_pRaceGraphics) {
    m_pRaceGraphics->SetRaceVehicles(m_pVehicleManager->m_iNumVehicles, m_pVehicleManager->m_iNumEntries,
                                     m_pVehicleManager->m_ppVehicles);
    m_pRaceGraphics->UpdateEffectLimits(count);
  }
  // Every offline race records itself; an online race's bikes are the peers'.
  if (!(parameters->m_uFlags & SKD_RaceParameters::ONLINE) && !m_pVehicleManager->EnableReplay()) return false;
  m_pPlayManager = ORV::GMemNew<CKD_PlayManager>(ORV::gmem, __FILE__, __LINE__, __func__, m_pVehicleManager);
  if (!m_pPlayManager) return false;
  if (parameters->m_fRecordTime > 0.0f) m_pPlayManager->SetReferenceLapTime(parameters->m_fRecordTime);
  m_pPlayManager->SetChallenge(GetChallenge(), parameters->m_bImperialUnits);
  // The race hears every bike's laps, sectors and retirements.
  for (int32_t i = 0; i < count; ++i) {
    CKD_Vehicle* v = m_pVehicleManager->GetVehicle(i);
    if (v && v->Physics()) v->Physics()->AddListener(this);
  }

  // The track's scene description for the variant (weather) of the race;
  // when it does not load the race goes on without a world.
  m_iTrackVariant = parameters->m_iWeather;
  if (m_iTrackVariant < 0 || m_iTrackVariant > 3) {
    // The seed depends on the rider count alone, so the same field size starts from the same seed:
    // 20 riders give 20 * 7919 + 17 = 158397. The number drawn is scaled by 4 and masked with 3,
    // which keeps the variant within 0 to 3 even if the product came out as 4.
    int32_t seed = static_cast<int32_t>(parameters->m_iRiderCount * 7919 + 17);
    m_iTrackVariant = static_cast<int32_t>(Ran0(seed) * 4.0f) & 3;
  }
  // Emptied first, so that a race without a track, or with a variant that has no model, ends up
  // with an empty path and skips the load.
  m_szTrackPath[0] = '\0';
  const CDB_Track* track = parameters->m_poTrack;
  const char* model = track ? track->m_apcModels[m_iTrackVariant] : nullptr;
  if (model && *model) {
    std::snprintf(m_szTrackPath, sizeof m_szTrackPath, "%s\\%s", kTracksFolder, model);
    m_oScene.Load(m_szTrackPath);
  }

  SKD_SimulationSetup simulation;
  simulation.m_fMinTimeRange = parameters->m_fMinTimeRange;
  simulation.m_fMaxTimeRange = parameters->m_fMaxTimeRange;
  // A limit of zero or less is passed on as a session length of 0.
  simulation.m_fSessionLength = parameters->m_fTimeLimit > 0.0f ? parameters->m_fTimeLimit : 0.0f;
  simulation.m_iLaps = parameters->m_iLaps;
  simulation.m_iDifficulty = parameters->m_iOpponentsLevel;
  simulation.m_bWet = parameters->m_bWet;
  simulation.m_pTrack = parameters->m_poTrack;
  m_pVehicleManager->SetSimulationSetup(simulation);

  m_iLocalHumans = 0;
  for (int32_t& m : m_aiActionMaps) m = -1;
  for (int32_t i = 0; i < count; ++i) {
    auto* d = ORV::GMemNew<SKD_RaceVehicleData>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!d) return false;
    m_apVData[i] = d;
    SKD_VehicleEntry* e = parameters->m_apoEntries[i];
    // A pointer, not a copy: what the race writes here lands in the parameters' entry, where
    // GetRacer reads it.
    d->m_poTimes = &e->m_oTime;
    d->m_iIndex = i;
    d->m_poVehicle = m_pVehicleManager->GetVehicle(i);
    d->m_uFlags = e->m_uFlags;
    if (e->m_uFlags & SKD_VehicleEntry::REMOTE) m_pVehicleManager->SetVehicleDriveFlags(i, CKD_VehicleManager::kDriveRemote);
    if (e->m_uFlags & SKD_VehicleEntry::HUMAN) {
      m_pVehicleManager->SetVehicleDriveFlags(i, CKD_VehicleManager::kDriveHuman);
      // A remote human gets no device and is not counted, so the local riders are numbered 0, 1
      // and so on in entry order, whatever entries lie between them.
      if (e->m_uFlags & SKD_VehicleEntry::REMOTE) {
        d->m_iInputDevice = -1;
      } else {
        // The map is asked for by local rider number but stored by entry index. With the entries
        // remote, local, local, the rider at index 2 asks for number 1 and the answer goes to
        // m_aiActionMaps[2].
        m_aiActionMaps[i] = m_pInput ? m_pInput->FindActionMap(m_iLocalHumans) : -1;
        d->m_iInputDevice = (m_pInput && m_aiActionMaps[i] >= 0) ? m_pInput->GetPhysicalDevice(m_aiActionMaps[i]) : -1;
        m_pVehicleManager->SetVehiclePad(i, d->m_iInputDevice);
        BindVehicleControls(i);
        ++m_iLocalHumans;
      }
    } else {
      m_pVehicleManager->SetVehicleDriveFlags(i, CKD_VehicleManager::kDriveAI);
      d->m_iInputDevice = -1;
    }
  }
  m_pVehicleManager->SetPadMotors(m_pInput ? m_pInput->GetPadMotors() : nullptr);
  m_bResetDone = false;
  m_iRaceState = STATE_NONE;
  // The race is made known only here, past the last step that can fail, so a race whose Init
  // failed is not found as the current race side.
  KD_SetRaceSide(this);
  // Never in an online race: a won race would reach the peers and the
  // statistics.
  if (IsOnline()) m_oOnlineResults.Install();
  if (!IsOnline()) {
    CDB_CheatActionMng* cheats = CDB_CheatActionMng::GetInstance();
    cheats->Register(CHEAT_SPEED, "TOGGLE_SPEED_BUST_CHEAT", &RaceCheatSpeedBoost, &RaceCheatSpeedBoost);
    cheats->Register(CHEAT_WIN, "WIN_RACE_CHEAT", &RaceCheatWin, &RaceCheatWin);
    cheats->Register(CHEAT_LOSE, "LOSE_RACE_CHEAT", &RaceCheatLose, &RaceCheatLose);
    cheats->Register(CHEAT_AUTOPILOT, "TOGGLE_AUTOPILOT_CHEAT", &RaceCheatAutopilotOn, &RaceCheatAutopilotOff);
    m_bCheatsRegistered = true;
    g_pCheatRace = this;
  }
  return true;
}

// Ends the race at once and then rewrites the player's record as the winner's. The expiry and the
// estimate come first, so that the positions shifted below are the final ones. Without a local
// rider the race still ends, but no record is changed.
void CAbsRace::WinRace() {
  OnTimeExpired();
  EstimateFinishTimes();
  SKD_RaceVehicleData* me = GetHumanVData(0);
  if (!me || !me->m_poTimes) return;
  SKD_RaceTimeRecord& t = *me->m_poTimes;
  const int32_t laps = m_pParameters && m_pParameters->m_iLaps > 0 ? m_pParameters->m_iLaps : 0;
  const int32_t was = t.m_iPosition;
  // Makes room at the front. If the player was at position 3, counted from 0, the riders at 0, 1
  // and 2 move to 1, 2 and 3 and he takes 0; those behind him keep their places, so no position is
  // held twice.
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    if (d && d != me && d->m_poTimes && d->m_poTimes->m_iPosition < was) ++d->m_poTimes->m_iPosition;
  }
  t.m_iLaps = laps;
  // The made-up time is a tenth of a second per lap, in step with the best lap below: 20 laps give
  // a race time of 2.0 seconds.
  t.m_fRaceTime = static_cast<float>(laps) * 0.1f;
  t.m_fBestLap = 0.1f;
  t.m_uResultClosed = 1;
  t.m_uFinished = 0;
  // A player who had retired or was disqualified before the cheat would otherwise stand first with
  // that mark still on his result.
  t.m_uResultFlags = static_cast<uint8_t>(t.m_uResultFlags & ~(SKD_RaceTimeRecord::RETIRED | SKD_RaceTimeRecord::DISQUALIFIED));
  t.m_iPosition = 0;
}

// Ends the race as WinRace does but leaves the estimated result alone, so the player stays where
// the estimate put him.
void CAbsRace::LoseRace() {
  OnTimeExpired();
  EstimateFinishTimes();
}

// The drive flag in the vehicle manager and the drive mode in the physics are switched together.
// The HUMAN flag of the rider's data does not change, so he is still found as the local human, and
// Reset uses it to give him back the human drive flag.
void CAbsRace::SetAutopilot(bool on) {
  SKD_RaceVehicleData* me = GetHumanVData(0);
  if (!me || !m_pVehicleManager) return;
  m_pVehicleManager->SetVehicleDriveFlags(me->m_iIndex, on ? CKD_VehicleManager::kDriveAI : CKD_VehicleManager::kDriveHuman);
  if (CKD_PhysicsComponent* p = me->m_poVehicle ? me->m_poVehicle->Physics() : nullptr)
    p->SetDriveMode(on ? Physics::Vehicle::kAI : Physics::Vehicle::kHuman, nullptr);
}

// Puts the race back to its start, for a first run, a restart or a playback alike. The field is
// held, placed and reset before the checkpoints and standings start, and the time records are
// cleared last.
void CAbsRace::Reset() {
  if (!m_pVehicleManager) return;
  // Index 3 is normal speed. The call also empties the accumulator, so time left over from the
  // previous run is not stepped in the new one.
  SetAccelerateTime(3);
  m_bPaused = false;
  m_iPauseMode = 0;
  m_bClockRunning = false;
  m_bRaceOver = false;
  // A finished race played back has told its kind already: the playback's
  // own flag must not record the result a second time.
  m_bRaceKindTold = m_bRaceKindTold && m_bResultsKept;
  m_bExpiryNotified = false;
  // Armed again for the new run; UpdateBoxTime calls FinishRace only while this is set.
  m_bFinishPending = true;
  m_fRaceClock = 0.0f;
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    // Taken from the entry's flags, not from the current drive state, so an autopilot that was
    // switched on ends with a reset.
    const bool human = m_apVData[i] && (m_apVData[i]->m_uFlags & SKD_VehicleEntry::HUMAN);
    m_pVehicleManager->SetVehicleDriveFlags(i, human ? CKD_VehicleManager::kDriveHuman : CKD_VehicleManager::kDriveAI);
  }
  // The field's hold first: a run-in of the reset drives only bikes that
  // are free; the local riders' hold of the countdown comes after it.
  HoldVehicles(m_iRaceState >= STATE_STARTING && m_iRaceState <= STATE_ON_GRID);
  PlaceVehiclesOnGrid();
  m_pVehicleManager->ResetRace(false, GetRaceTiming().m_fHalfStep);
  HoldForState();
  if (m_pPlayManager) {
    m_pPlayManager->StartCheckPoints();
    m_pPlayManager->InitStandings();
  }
  // The bikes are drawn where they were put, though no step may follow
  // (a finished playback rewinds and waits paused).
  if (m_pRaceGraphics) m_pRaceGraphics->PostPhysicsUpdate(0.0f);
  // Sets each position to 0, so UpdatePositions has to come after it to give the riders distinct
  // places.
  ResetVehicleData();
  m_oHighlightPool.Reset();
  UpdatePositions();
  m_bResetDone = true;
  m_iStepCount = 0;
  // A finished race rewound for its replay keeps the laps it recorded.
  if (!m_bResultsKept && !m_bReplayRequest && !m_bHighlightsRequest) StartTelemetry();
}

// Records the first local human of an offline race whose parameters ask for telemetry. If the
// telemetry, the AI manager or such a rider is missing, nothing is started.
void CAbsRace::StartTelemetry() {
  if (!m_pParameters || !m_pParameters->m_bTelemetry || IsOnline()) return;
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  CKD_AIManager* ai = m_pVehicleManager ? m_pVehicleManager->GetAIManager() : nullptr;
  SKD_RaceVehicleData* d = nullptr;
  for (int32_t i = 0; i < m_iVehicles && !d; ++i)
    if (m_apVData[i] && m_apVData[i]->IsLocalHuman()) d = m_apVData[i];
  if (!telemetry || !ai || !d) return;
  // The racing line as the telemetry pages draw it: its points' positions.
  const CKD_SampledSpline& line = ai->RacingSpline();
  const int32_t n = line.GetNumSamples();
  // One point for each spline sample, in the same order. UpdateTelemetryVehicle later reports
  // sample indices of this spline, and they fit the line only as long as the two match one to one.
  std::vector<SKD_RacingLinePoint> points(n > 0 ? static_cast<size_t>(n) : 0u);
  for (int32_t i = 0; i < n; ++i) {
    const ORV::GVector3& at = line.GetSample(i)->m_vPos;
    points[static_cast<size_t>(i)].m_oPosition = {at.x, at.y, at.z};
  }
  m_oTelemetryVehicle.SetVehicle(d->m_iIndex);
  telemetry->SetRecordedVehicle(&m_oTelemetryVehicle);
  telemetry->SetRacingLine(points.data(), static_cast<uint32_t>(points.size()));
  const SKD_VehicleEntry* entry = m_pParameters->m_apoEntries[d->m_iIndex];
  telemetry->StartLap(m_pParameters->m_poTrack, entry ? entry->m_poPilot : nullptr);
  // No point seen yet, so the first sample the bike reaches counts as new.
  m_pTelemetrySample = nullptr;
  m_bTelemetryRecording = true;
}

void CAbsRace::StopTelemetry() {
  // Makes a second call, or a call without a start, do nothing; the destructor relies on this.
  if (!m_bTelemetryRecording) return;
  m_bTelemetryRecording = false;
  // The laps and the line stay for the telemetry pages; the vehicle goes.
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  // The telemetry manager outlives the race and would keep a pointer to a member of it. If it
  // records another vehicle by now, that one is left in place.
  if (telemetry && telemetry->m_poVehicle == &m_oTelemetryVehicle) telemetry->SetRecordedVehicle(nullptr);
}

// Reports the point of the racing line the bike has reached, at most once while it stays at that
// point although it is called after each step. Nothing is recorded during a playback, after a
// crash or in the pit lane.
void CAbsRace::UpdateTelemetryVehicle() {
  if (!m_bTelemetryRecording || !m_pVehicleManager || IsPlayingBack()) return;
  CKD_Vehicle* v = m_pVehicleManager->GetVehicle(m_oTelemetryVehicle.GetVehicle());
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
  CKD_AIManager* ai = m_pVehicleManager->GetAIManager();
  if (!p || !pilot || !ai || p->SkidState() == Physics::Vehicle::kSkidCrashed || pilot->IsOnPitSpline()) return;
  const CKD_CurveFollower& follower = pilot->Follower();
  const CKD_SplineInfo* sample = follower.GetSample();
  // The last sample's address serves as the memory of the last point. A pilot following another
  // spline is skipped, because his index would name the wrong point of the recorded line.
  if (!sample || sample == m_pTelemetrySample || follower.GetSpline() != &ai->RacingSpline()) return;
  m_pTelemetrySample = sample;
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  const int32_t index = follower.GetSampleIndex();
  if (telemetry && index >= 0) telemetry->RecordSampleAt(static_cast<uint32_t>(index));
}

// Clears the riders' time records in place for a new run. Entries without data or a record are
// passed over.
void CAbsRace::ResetVehicleData() {
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    if (!d || !d->m_poTimes) continue;
    SKD_RaceTimeRecord& t = *d->m_poTimes;
    t.m_iLaps = 0;
    t.m_fRaceTime = t.m_fRaceTimeAtLapLine = t.m_fCurrentLap = t.m_fLastLap = 0.0f;
    // An hour stands for "no lap yet": a real lap is shorter and replaces it, and
    // GetRaceStatistics and GetHumanRiderState turn values from 3600 up into -1.
    t.m_fBestLap = 3600.0f;
    // Set on the first reset only, so the kept best lap lives through later restarts of the same
    // race.
    if (m_bFirstReset) t.m_fKeptBestLap = 3600.0f;
    for (int k = 0; k < 2; ++k) {
      t.m_afSectorRaceTimes[k] = t.m_afSectorLapTimes[k] = 0.0f;
      t.m_afBestLapSplits[k] = 3600.0f;
    }
    t.m_iPosition = 0;
    // Replaces the zero written above. With a time limit the value counts down, so a session of
    // 900 seconds starts at 900.
    t.m_fRaceTime = IsTimeLimited() ? m_fTimeLimit : 0.0f;
    t.m_uResultClosed = t.m_uFinished = t.m_uLeft = t.m_uResultFlags = t.m_uOutOfTime = 0;
    t.m_iRetirementCause = -1;
    // In a time attack the rider starts only later; until then PhysicsStep adds him no time if the
    // parameters count from the first crossing.
    d->m_bStarted = !IsTimeAttack();
    d->m_bLapInvalid = false;
  }
  m_bFirstReset = false;
}

// With a time limit the race time is what remains, worked out from the clock instead of summed up:
// a limit of 900 with the clock at 60 gives 840. The clock must therefore have taken the step
// already, as in PhysicsStep. The lap time counts up in both cases.
void CAbsRace::AddVehicleTime(SKD_RaceVehicleData& data, float dt) {
  if (!data.m_poTimes) return;
  if (IsTimeLimited())
    data.m_poTimes->m_fRaceTime = m_fTimeLimit - m_fRaceClock;
  else
    data.m_poTimes->m_fRaceTime += dt;
  data.m_poTimes->m_fCurrentLap += dt;
}

// Chooses one of six speeds, of which index 3 is the normal one. A bad index is reported and
// leaves the speed as it was. The accumulator is emptied so that time gathered at the old speed is
// not spent at the new one.
void CAbsRace::SetAccelerateTime(int32_t index) {
  if (index < 0 || index > 5) {
    Physics::Report("index in 0..5", "CAbsRace::SetAccelerateTime", "Out of bounds!");
    return;
  }
  m_iTimeMultiplierIndex = index;
  m_fTimeMultiplier = GetTimeMultiplier(index);
  m_fAccumulator = 0.0f;
}

// Gathers scaled frame time and spends it in steps of fixed length, so the simulation does not
// depend on the frame rate. What is too short for a step waits for the next frame, while the
// graphics and the world are updated in each frame.
void CAbsRace::UpdateFrame(float frameTime, float elapsedTime) {
  const float step = GetRaceTiming().m_fStep;
  const float dt = AdjustDt(elapsedTime);
  if (!m_bPaused) m_fAccumulator += m_fTimeMultiplier * dt;
  float simulated = 0.0f;
  m_fFrameSimulated = 0.0f;
  // The first step needs 99% of a step's time, a further one 95%. Were the step 0.01 seconds and
  // 0.0297 gathered, three steps would run, at 0.0297, 0.0197 and 0.0097; the remaining -0.0003 is
  // then set to zero below. This tolerance keeps small timing jitter from dropping and doubling
  // steps.
  if (m_fAccumulator >= 0.99f * step) {
    bool over = false;
    for (;;) {
      bool proceed = true;
      if (m_bPaused) {
        PausedStep();
      } else {
        // Read before the state update, so an end brought about by this pass is seen in the next
        // one. Once it is seen, no further physics step runs.
        over = IsOver();
        UpdateRaceState();
        if (!over) {
          proceed = PhysicsStep();
          simulated += step;
          // After every step, not once a frame: a slow frame of several
          // steps still records each point of the line the bike passed.
          UpdateTelemetryVehicle();
        }
        OnStep(step);
      }
      PostStepHook(step);
      if (m_bPaused || over) break;
      m_fAccumulator -= step;
      // Goes round without looking at the accumulator, which may therefore fall below zero; the
      // test after the loop then sets it back to zero.
      if (!proceed) continue;  // the manager asks for the next step at once
      if (!(m_fAccumulator >= 0.95f * step)) break;
    }
    // The negated comparison also catches a NaN, which would otherwise stay in the accumulator for
    // good. The self-comparison below is false for a NaN and keeps it out of the discarded total.
    if (over || !(m_fAccumulator >= 0.00001f)) {
      m_fDiscarded += m_fAccumulator == m_fAccumulator ? m_fAccumulator : 0.0f;
      m_fAccumulator = 0.0f;
    }
    m_fFrameSimulated = simulated;
    PostFrame(frameTime, simulated);
    // A finished playback rewinds and plays again, paused at its start;
    // until then the race shows its own result again.
    if (over && m_pVCR) {
      // Reset wipes the time records and the over flag, so the kept results are copied back after
      // it; the other way round they would be lost. Without kept results PutResultsBack does
      // nothing.
      Reset();
      PutResultsBack();
      RequestReplay();
      m_pVCR->OnRaceEnd();
    }
  }
  // A paused race still turns its cameras (the orbit view of the pause).
  if (m_bPaused) PostStepHook(step);
  if (m_pRaceGraphics) {
    // The bikes follow the camera's vehicle, and their riders are posed.
    m_pRaceGraphics->SetFocusVehicle(m_pRaceViewManager ? m_pRaceViewManager->GetFollowedVehicle() : 0);
    cameralib::CKD_Camera* view = m_pRaceViewManager ? m_pRaceViewManager->GetCurrentView() : nullptr;
    m_pRaceGraphics->SetViewMode(view ? view->GetMode() : cameralib::CKD_Camera::MODE_NONE);
    m_pRaceGraphics->SetFullDetail(IsStartingState());
    m_pRaceGraphics->Update(frameTime, m_fFrameSimulated, true);
  }
  UpdateRaceWorld();
  // The session runs on while the rider sits in the pit box.
  if (!IsOnline() && m_bPaused && m_iPauseMode == 2) UpdateBoxTime(dt);
}

// Moves the cameras on by one step. The rider's fall time is passed on first, so the camera update
// already works with this step's value.
void CAbsRace::PostStepHook(float step) {
  if (!m_pRaceViewManager) return;
  // The fall camera watches the followed rider from his fall's start.
  if (const CKD_RiderComponent* rider = m_pRaceViewManager->GetFollowedRider())
    m_pRaceViewManager->SetFollowedRiderFallTime(rider->m_fFallTime);
  m_pRaceViewManager->UpdateFrame(step);
}

// Lets session time pass without physics steps. The clock moves before the limit is checked, so a
// session that runs out while the rider sits in the box ends in this same call, and the pending
// flag guards the finish.
void CAbsRace::UpdateBoxTime(float dt) {
  // The negated test turns away zero, negative values and NaN; infinity passes it and needs the
  // second check.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  if (IsPracticeSession()) {
    if (m_pVehicleManager && m_pParameters) {
      // The other riders' session goes on, each stay in the box differently.
      int32_t seed = static_cast<int32_t>(ORV::CTimer().GetTime() & 0x7FFFFFFF);
      if (seed == 0) seed = 1;
      m_pVehicleManager->SimulateSessionTime(dt, &seed);
    }
    if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->UpdateTimers(dt);
  }
  if (!m_bClockHeld) m_fRaceClock += dt;
  CheckTimeLimit();
  if (m_bRaceOver && m_bFinishPending) FinishRace(1);
}

// Passes a whole session at once: the superpole time for the superpole sessions, the qualification
// time for the others. Without a game config or a database it does nothing.
void CAbsRace::SkipBoxTime() {
  const CDB_GameConfig* config = m_pParameters ? m_pParameters->m_poGameConfig : nullptr;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!config || !db) return;
  const int32_t session = db->m_eRaceSession;
  const float skip =
      session >= DB::SUPERPOLE_1 && session <= DB::SUPERPOLE_3 ? config->SuperpoleTime : config->QualificationTime;
  // The practice's other riders ride the skipped time once, in the box
  // time's own pass; other sessions simulate theirs here.
  if (!IsPracticeSession() && m_pVehicleManager && skip > 0.0f) {
    int32_t seed = static_cast<int32_t>(ORV::CTimer().GetTime() & 0x7FFFFFFF);
    if (seed == 0) seed = 1;
    m_pVehicleManager->SimulateSessionTime(skip, &seed);
  }
  // A skip of zero or less is turned away there, so the clock then stays where it is.
  UpdateBoxTime(skip);
}

void CAbsRace::SetSoundMixer(IKD_ReplayMixer* mixer) {
  m_pSoundMixer = mixer;
  if (m_pVCR) m_pVCR->SetMixer(mixer);
}

// Takes ownership and deletes the manager held before, so outside pointers to that one go stale.
// The early return matters: setting the same manager again would otherwise delete it and keep it.
// Manager and world may come in either order; the one that comes second connects them, here or in
// CreateRaceWorld.
void CAbsRace::SetRaceViewManager(CKD_RaceViewManger* manager) {
  if (manager == m_pRaceViewManager) return;
  delete m_pRaceViewManager;
  m_pRaceViewManager = manager;
  if (m_pRaceViewManager && m_pRaceWorld) {
    m_pRaceViewManager->SetRaceWorld(m_pRaceWorld);
    m_pRaceViewManager->SetEngineCamera(m_pRaceWorld->GetRenderWorld()->GetCurrentCamera());
  }
}

int32_t CAbsRace::GetRaceWorldType() const { return m_pParameters && m_pParameters->m_bWet ? 1 : 0; }

// Makes the drawn world once; a later call returns the one in place. A null result means the race
// is not drawn, not that it cannot run.
IKD_RaceWorld* CAbsRace::CreateRaceWorld(ORV::CEngine* engine, RenderLib::RenderTargetInterface* targets) {
  if (m_pRaceWorld) return m_pRaceWorld;
  if (!engine) return nullptr;
  ORV::CWorld* made = ORV::CWorldManager::Create(IKD_RaceWorld::kClassId);
  auto* world = dynamic_cast<IKD_RaceWorld*>(made);
  if (!world) {
    // Something was created but is not a race world, so its reference is given back here.
    if (made) made->Release();
    ORV::Report("CAbsRace: no race world class registered; the race is not drawn\n");
    return nullptr;
  }
  RenderLib::Base3dWorld* base = world->GetRenderWorld();
  base->SetEngine(engine, targets);
  if (!world->Load(m_oScene.GetFile("RenderPipeFile"), m_oScene.GetFile("EnvFile"))) {
    ORV::Report("CAbsRace: the race pipeline \"%s\" does not read; the race is not drawn\n",
                m_oScene.GetFile("RenderPipeFile"));
    // m_pRaceWorld is not set yet, so ReleaseRaceWorld would not find this world and it has to be
    // taken down on the spot.
    base->Terminate();
    base->Release();
    return nullptr;
  }
  // The track's drawable world, shared through the resource helper's cache.
  if (ORV::CWorld* track = CRaceResourceHelper::GetInstance().LoadTrackWorld(m_oScene.GetFile("ScnFile0")))
    base->SetSourceWorld(track);
  // The track's scenery: stands, fans and trees in the crowd's world, drawn
  // by the race's.
  CKD_CrowdManager& crowd = CKD_CrowdManager::GetInstance();
  const char* scenery = m_oScene.GetFile("CrowdFile");
  if (scenery && *scenery) crowd.LoadCrowd(scenery, kTrackSceneryFile);
  crowd.AddCrowdToWorld(base);
  world->SetupRace(GetRaceWorldType());
  // Must be set before StartRaceGraphics, which hands this member to the graphics.
  m_pRaceWorld = world;
  StartRaceGraphics();
  if (m_pRaceViewManager) {
    m_pRaceViewManager->SetRaceWorld(world);
    m_pRaceViewManager->SetEngineCamera(base->GetCurrentCamera());
    const RenderLib::SceneEnvSettings& env = base->GetEnvironment();
    m_pRaceViewManager->SetSceneClipDistances(env.m_sCamera.fNearPlane, env.m_sCamera.fFarPlane);
  }
  return world;
}

void CAbsRace::StartRaceGraphics() {
  if (!m_pRaceGraphics || !m_pVehicleManager) return;
  // The mark of each vehicle: 1 for a human rider, 3 for another rider, 5 for a ghost copy. One
  // human, one computer rider and one ghost copy give 1, 3, 5.
  uint8_t flags[kMaxVehicles] = {};
  // A ghost copy is no rider's own bike (the further mark).
  for (int32_t i = 0; i < m_pVehicleManager->GetVehicleCount() && i < kMaxVehicles; ++i)
    flags[i] = i >= m_iVehicles                                                         ? 1 | 4
               : m_pVehicleManager->TestVehicleFlags(i, CKD_VehicleManager::kDriveHuman) ? 1
                                                                                         : 1 | 2;
  m_pRaceGraphics->SetWorld(m_pRaceWorld);
  m_pRaceGraphics->StartRace(flags, m_pParameters ? m_pParameters->m_iWeather : 0);
  // The track's cones and boxes are drawn by its scene objects of their names.
  m_pRaceGraphics->SetMobileObjectManager(m_pVehicleManager->GetMobObjMngr());
  m_pRaceGraphics->RegisterMobileObjects("MO_Cone", CKD_MobObj::kCone);
  m_pRaceGraphics->RegisterMobileObjects("MO_Box", CKD_MobObj::kBox);
  // Barriers are registered under the box kind; only the scene object's name sets them apart.
  m_pRaceGraphics->RegisterMobileObjects("MO_Barrier", CKD_MobObj::kBox);
  // The racing line: asked by the player's realism, or the line a timed
  // challenge tints by the rider's pace.
  CKD_AIManager* ai = m_pVehicleManager->GetAIManager();
  if (ai && m_pParameters && (m_pParameters->m_bRacingLine || IsTimedChallenge(m_pParameters))) {
    const CDB_GameConfig* config = m_pParameters->m_poGameConfig;
    m_pRaceGraphics->CreateDrawSpline(ai->RacingSpline(), kRacingLineColour, config ? config->fSplineWidth : 0.5f,
                                      config ? config->fSplineTrackOffset : 0.1f);
  }
  // Distances given to ShowSectorMarkers earlier are still stored, so the markers can be drawn for
  // the new world.
  DrawSectorMarkers();
}

// Gives 0 when the race has no challenge, when the challenge sets no running start, or when its
// value is not above zero.
float CAbsRace::GetRollingStartTime() const {
  const CDB_Challenge* c = GetChallenge();
  return (c && c->m_oSettings.RunningStartSet && c->m_oSettings.m_fRunningStart > 0.0f) ? c->m_oSettings.m_fRunningStart
                                                                                         : 0.0f;
}

bool CAbsRace::WantsSectorMarkers() const {
  const CDB_Challenge* c = GetChallenge();
  return c && c->m_oSettings.CheckpointsPresent;
}

int CAbsRace::GetSectorLines(float* out, int max) const {
  if (!m_pPlayManager || !out) return 0;
  const int n = m_pPlayManager->GetSectorCount() < max ? m_pPlayManager->GetSectorCount() : max;
  CKD_AIManager* ai = m_pVehicleManager ? m_pVehicleManager->GetAIManager() : nullptr;
  const float L = ai ? ai->RacingSpline().GetLength() : 0.0f;
  for (int i = 0; i < n; ++i) out[i] = L - m_pPlayManager->GetSectorLine(i);
  // A negative max makes n negative; the loop then does not run and the caller gets 0.
  return n < 0 ? 0 : n;
}

// Copies up to kMaxSectorMarkers distances, so the caller's array is not needed afterwards. A null
// array empties the list.
void CAbsRace::ShowSectorMarkers(const float* distances, int count) {
  m_iSectorMarkers = 0;
  for (int i = 0; distances && i < count && i < kMaxSectorMarkers; ++i) m_afSectorMarkers[m_iSectorMarkers++] = distances[i];
  DrawSectorMarkers();
}

void CAbsRace::DrawSectorMarkers() {
  CKD_AIManager* ai = m_pVehicleManager ? m_pVehicleManager->GetAIManager() : nullptr;
  if (!m_pRaceGraphics || !ai || m_iSectorMarkers <= 0) return;
  m_pRaceGraphics->CreateDrawLine(1.0f, 0.05f, m_afSectorMarkers, m_iSectorMarkers, kSectorMarkerColour,
                                  ai->RacingSpline());
}

bool CAbsRace::IsTimedChallenge(const SKD_RaceParameters* parameters) {
  // The extra data is cast without a check of what it is, so the CHALLENGE flag has to be tested
  // before it is read as a challenge.
  if (!parameters || !(parameters->m_uFlags & SKD_RaceParameters::CHALLENGE)) return false;
  const auto* challenge = static_cast<const CDB_Challenge*>(parameters->m_pExtraData);
  return challenge && challenge->m_iEvaluation == CDB_Challenge::TIME;
}

// Detaches the graphics and the cameras before the world is taken down, so neither is left with a
// pointer to it. With no world it returns at once, which makes a repeated call harmless.
void CAbsRace::ReleaseRaceWorld() {
  if (!m_pRaceWorld) return;
  if (m_pRaceGraphics) {
    m_pRaceGraphics->EndRace();
    m_pRaceGraphics->SetWorld(nullptr);
  }
  if (m_pRaceViewManager) {
    m_pRaceViewManager->SetRaceWorld(nullptr);
    m_pRaceViewManager->SetEngineCamera(nullptr);
  }
  IKD_RaceWorld* world = m_pRaceWorld;
  m_pRaceWorld = nullptr;
  world->ResetState();
  world->RemoveRaceJobs();
  if (RenderLib::Base3dWorld* base = world->GetRenderWorld()) {
    base->Terminate();
    base->Release();
  }
  CKD_CrowdManager::GetInstance().Unload();
}

void CAbsRace::UpdateRaceWorld() {
  if (!m_pRaceWorld) return;
  m_pRaceWorld->SetPaused(m_bPaused);
  // The world counts as racing after the finish too, but not while the field is still at the
  // start.
  m_pRaceWorld->SetRacing(m_iRaceState == STATE_RACING || m_iRaceState == STATE_FINISHED);
  // The shadows follow what the camera looks at.
  if (m_pRaceViewManager) {
    const cameralib::SKD_CameraData& d = m_pRaceViewManager->GetCameraData();
    m_pRaceWorld->SetShadowFocus(d.m_vTarget, d.m_vTarget - d.m_vEye);
  }
}

// Runs one fixed step in substeps. False means that the vehicle manager wants another step at
// once, and UpdateFrame then loops without asking for more time; a missing manager gives true so
// that this loop can end.
bool CAbsRace::PhysicsStep() {
  if (!m_pVehicleManager) return true;
  const SKD_RaceTiming& timing = GetRaceTiming();
  // The standings and the lap lines follow every substep, as the pilots'
  // tracking does: a line crossed is seen between two substeps.
  for (int k = 0; k < timing.m_iSubsteps; ++k) {
    m_pVehicleManager->UpdateSubstep(timing.m_fHalfStep, timing.m_fStep, k);
    if (m_pPlayManager) m_pPlayManager->Update(timing.m_fHalfStep, m_pVehicleManager->GetClock());
  }
  const bool proceed = m_pVehicleManager->AfterStep(timing.m_fStep);
  if (m_pRaceGraphics) m_pRaceGraphics->PostPhysicsUpdate(timing.m_fStep);
  // The pads rumble only with the race running at normal speed; a held
  // clock, slow motion or fast forward stops them.
  if (!m_bClockHeld && m_iTimeMultiplierIndex == 3)
    m_pVehicleManager->UpdatePadFeedback(1.0f / timing.m_fStep);
  else
    m_pVehicleManager->ResetRumble(1.0f / timing.m_fStep);
  // Comes before the clock takes this step, so the check works with the time reached at the end of
  // the previous one.
  CheckTimeLimit();
  if (m_bClockRunning && !m_bClockHeld) {
    m_fRaceClock += timing.m_fStep;
    // After the end of the race the clock may run on, but the riders' times stand still. Before
    // it, a rider who has finished keeps his time while those still riding go on gathering theirs.
    if (!m_bRaceOver) {
      const bool fromCrossing = m_pParameters && m_pParameters->m_bTimeFromFirstCrossing;
      for (int32_t i = 0; i < m_iVehicles; ++i) {
        SKD_RaceVehicleData* d = m_apVData[i];
        if (!d || !d->m_poTimes || d->m_poTimes->m_uFinished) continue;
        if (fromCrossing && !d->m_bStarted) continue;
        AddVehicleTime(*d, timing.m_fStep);
      }
    }
  }
  ++m_iStepCount;
  return proceed;
}

void CAbsRace::PostFrame(float, float) {}

bool CAbsRace::IsPlayingBack() const {
  const CKD_VehicleReplay* replay = GetReplay();
  return replay && replay->IsPlaying();
}

// Copies the result once, after the race is over. Later calls do nothing, so a playback, which
// fills the same live records again, cannot replace it. A rider without a record gets an empty
// one, which keeps the indices in line.
void CAbsRace::KeepResults() {
  if (m_bResultsKept || !m_bRaceOver) return;
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    const SKD_RaceVehicleData* d = m_apVData[i];
    m_aoKeptTimes[i] = d && d->m_poTimes ? *d->m_poTimes : SKD_RaceTimeRecord{};
  }
  m_fKeptRaceClock = m_fRaceClock;
  m_bResultsKept = true;
}

// Undoes what Reset did to the result: records, clock and over flag come back, and the clock is
// stopped so that the times do not grow.
void CAbsRace::PutResultsBack() {
  if (!m_bResultsKept) return;
  for (int32_t i = 0; i < m_iVehicles; ++i)
    if (SKD_RaceVehicleData* d = m_apVData[i]; d && d->m_poTimes) *d->m_poTimes = m_aoKeptTimes[i];
  m_fRaceClock = m_fKeptRaceClock;
  m_bRaceOver = true;
  m_bClockRunning = false;
}

// Gives the kept copy if there is one, else the live record, so results stay the same while a
// playback rewrites the live ones. The pointer leads into the race's own data. It is null for a
// bad index or a rider without a record.
const SKD_RaceTimeRecord* CAbsRace::GetResultTimes(int32_t index) const {
  if (index < 0 || index >= m_iVehicles) return nullptr;
  if (m_bResultsKept) return &m_aoKeptTimes[index];
  const SKD_RaceVehicleData* d = m_apVData[index];
  return d ? d->m_poTimes : nullptr;
}

// Positions count from 0. If two riders held the same one, the lower index would be returned; -1
// means that nobody holds it.
int32_t CAbsRace::GetVehicleAtResultPosition(int32_t position) const {
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    const SKD_RaceTimeRecord* t = GetResultTimes(i);
    if (t && t->m_iPosition == position) return i;
  }
  return -1;
}

CKD_VehicleReplay* CAbsRace::GetReplay() const {
  return m_pVehicleManager ? m_pVehicleManager->GetReplay() : nullptr;
}

// A bad index is reported as an error, whereas the time getters below quietly give 0 for it.
SKD_RaceVehicleData* CAbsRace::GetVData(int32_t index) const {
  if (index < 0 || index >= m_iVehicles) {
    Physics::Report("index in range", "CAbsRace::GetVData", "iIndex is out of bounds!");
    return nullptr;
  }
  return m_apVData[index];
}

// Counts local humans in entry order from 0. The && lets n go down only at a local human: with
// computer, human, human and n = 1, index 1 lowers n to 0 and index 2 is returned. Finding none is
// reported as an error.
SKD_RaceVehicleData* CAbsRace::GetHumanVData(int32_t n) const {
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    if (d && d->IsLocalHuman() && n-- == 0) return d;
  }
  Physics::Report("human found", "CAbsRace::GetHumanVData", "Human not found!");
  return nullptr;
}

CKD_Vehicle* CAbsRace::GetHumanVehicle(int32_t n) const {
  SKD_RaceVehicleData* d = GetHumanVData(n);
  return d ? d->m_poVehicle : nullptr;
}

SKD_RaceVehicleData* CAbsRace::FindVDataByVehicle(const CKD_Vehicle* vehicle) const {
  if (!m_pParameters || !vehicle) return nullptr;
  for (int32_t i = 0; i < m_iVehicles; ++i)
    if (m_apVData[i] && m_apVData[i]->m_poVehicle == vehicle) return m_apVData[i];
  return nullptr;
}

uint32_t CAbsRace::GetRaceKind() const { return m_pParameters ? m_pParameters->m_uFlags : 0u; }
int32_t CAbsRace::GetRaceLaps() const { return m_pParameters ? m_pParameters->m_iLaps : 0; }
int32_t CAbsRace::GetDifficulty() const { return m_pParameters ? m_pParameters->m_iOpponentsLevel : 1; }
const CDB_Track* CAbsRace::GetTrackRecord() const { return m_pParameters ? m_pParameters->m_poTrack : nullptr; }

bool CAbsRace::IsOnline() const { return m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::ONLINE); }
bool CAbsRace::IsTimeAttack() const {
  return m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::TIME_ATTACK);
}
// 0 for other races, 1 for a time attack without a ghost, 3 with one; Init passes the value to
// SetVehicles. A true IsTimeAttack also means that the parameters are not null.
int32_t CAbsRace::GetTimeAttackMode() const {
  if (!IsTimeAttack()) return 0;
  return m_pParameters->m_bGhost ? 3 : 1;
}
int CAbsRace::GetStartMode() const { return m_pParameters ? m_pParameters->m_iStartMode : 0; }

// As in the two getters below, a bad index or a missing record gives 0 without a report.
float CAbsRace::GetCurrentLapTime(int v) const {
  const SKD_RaceVehicleData* d = (v >= 0 && v < m_iVehicles) ? m_apVData[v] : nullptr;
  return d && d->m_poTimes ? d->m_poTimes->m_fCurrentLap : 0.0f;
}
float CAbsRace::GetLastLapTime(int v) const {
  const SKD_RaceVehicleData* d = (v >= 0 && v < m_iVehicles) ? m_apVData[v] : nullptr;
  return d && d->m_poTimes ? d->m_poTimes->m_fLastLap : 0.0f;
}
float CAbsRace::GetRaceTime(int v) const {
  const SKD_RaceVehicleData* d = (v >= 0 && v < m_iVehicles) ? m_apVData[v] : nullptr;
  return d && d->m_poTimes ? d->m_poTimes->m_fRaceTime : 0.0f;
}

// In an online race the cheats keep their default values, whatever the parameters say.
SKD_RaceCheats CAbsRace::GetCheats() const {
  SKD_RaceCheats c;
  if (m_pParameters && !IsOnline()) {
    c.m_bSuperSpeed = m_pParameters->m_abCheats[SKD_RaceParameters::CHEAT_SPEED] ? 1 : 0;
    c.m_bSuperBrake = m_pParameters->m_abCheats[SKD_RaceParameters::CHEAT_BRAKE] ? 1 : 0;
    c.m_bSuperSkid = m_pParameters->m_abCheats[SKD_RaceParameters::CHEAT_DRIFT] ? 1 : 0;
  }
  return c;
}

SKD_RaceStepCounts CAbsRace::GetStepCounts() const {
  const SKD_RaceTiming& t = GetRaceTiming();
  SKD_RaceStepCounts c;
  // The timing table holds the substeps first and the iterations second, in each pair the computer
  // riders before the humans.
  c.m_iAISubsteps = t.m_aiIterations[0];
  c.m_iHumanSubsteps = t.m_aiIterations[1];
  c.m_iAIIterations = t.m_aiIterations[2];
  c.m_iHumanIterations = t.m_aiIterations[3];
  return c;
}

// Copies the live time record out of the entry. During a playback it can differ from the result,
// which GetResultTimes gives.
bool CAbsRace::GetRacer(int32_t index, SKD_RacerState* out) const {
  if (!out || index < 0 || index >= m_iVehicles || !m_pParameters) return false;
  const SKD_VehicleEntry* e = m_pParameters->m_apoEntries[index];
  out->m_poPilot = e->m_poPilot;
  out->m_uFlags = e->m_uFlags;
  out->m_oTime = e->m_oTime;
  return true;
}

namespace {
const SKD_RaceStats* RaceStatsOf(const SKD_RaceVehicleData* d);
}  // namespace

// Copies lap times in the order of the best-lap list, up to max, and for a time attack only. An
// order of -1 marks the first unused place and ends the list.
int32_t CAbsRace::GetHumanLaps(float* times, int32_t max) const {
  if (!times || !IsTimeAttack()) return 0;
  int32_t count = 0;
  for (int i = 0; i < CKD_BestLapList::kEntries && count < max; ++i) {
    const CKD_BestLapList::SEntry& e = m_oBestLaps.Get(i);
    if (e.m_iOrder == -1) break;
    times[count++] = e.m_fLapTime;
  }
  return count;
}

bool CAbsRace::GetPlayerRaceRecord(SKD_PlayerRaceRecord* out) const {
  // Searched here because GetHumanVData reports a missing rider as an error; in this method it is
  // an ordinary false.
  SKD_RaceVehicleData* d = nullptr;
  for (int32_t i = 0; i < m_iVehicles && !d; ++i)
    if (m_apVData[i] && m_apVData[i]->IsLocalHuman()) d = m_apVData[i];
  if (!d || !out || !d->m_poTimes) return false;
  *out = SKD_PlayerRaceRecord();
  out->m_iFinishState = d->m_poTimes->m_uFinished ? 5 : 0;
  out->m_iPosition = d->m_poTimes->m_iPosition;
  out->m_fRaceTime = d->m_poTimes->m_fRaceTime;
  out->m_iRiderCount = m_iVehicles;
  // What the play manager measured of the challenge: a run that reached its
  // goal counts as finished, any other end keeps its code (the challenge
  // shows it as the reason the run was lost).
  if (m_pPlayManager && GetChallenge() && m_pPlayManager->GetChallengeVehicle() == d->m_iIndex) {
    const SKD_ChallengeRun& run = m_pPlayManager->GetChallengeRun();
    if (SKD_ChallengeRun::IsPass(run.m_iResult))
      out->m_iFinishState = 5;
    else if (run.m_iResult != SKD_ChallengeRun::kRunning)
      out->m_iFinishState = run.m_iResult;
    out->m_iCheckpointsPassed = run.m_iPassed;
    // The two arrays have sizes of their own, so the loop stops at the smaller one.
    for (int k = 0; k < SKD_PlayerRaceRecord::kCheckpoints && k < SKD_ChallengeRun::kChecks; ++k)
      out->m_afCheckpointSpeeds[k] = run.m_afSpeeds[k];
    out->m_fWheelie = run.m_afTotal[0];
    out->m_fStoppie = run.m_afTotal[1];
    out->m_fSkid = run.m_afTotal[2];
    out->m_iEvents = run.m_iTotalCount;
  }
  if (const SKD_RaceStats* stats = RaceStatsOf(d)) out->m_fBrakingTime = stats->m_fBrakingTime;
  return true;
}

namespace {

const SKD_RaceStats* RaceStatsOf(const SKD_RaceVehicleData* d) {
  CKD_PlayComponent* play = (d && d->m_poVehicle) ? d->m_poVehicle->GetPlayComponent() : nullptr;
  return play ? play->m_pStats : nullptr;
}

}  // namespace

bool CAbsRace::GetHumanRiderState(SKD_HumanRiderState* out) const {
  SKD_RaceVehicleData* d = nullptr;
  for (int32_t i = 0; i < m_iVehicles && !d; ++i)
    if (m_apVData[i] && m_apVData[i]->IsLocalHuman()) d = m_apVData[i];
  // Gives null for a null rider too, so once the stats have passed the test below, d can be used
  // without another check.
  const SKD_RaceStats* stats = RaceStatsOf(d);
  if (!out || !stats) return false;
  *out = SKD_HumanRiderState();
  out->m_fRiderDamage = stats->m_fRiderDamage;
  if (stats->m_fRiderDamage > 0.0f) out->m_uFlags |= 1u;
  out->m_afBikeDamage[0] = stats->m_fEngineDamage;
  out->m_afBikeDamage[1] = stats->m_fBrakeDamage;
  out->m_afBikeDamage[2] = stats->m_fDamperDamage;
  out->m_fBestLap = (d->m_poTimes && d->m_poTimes->m_fBestLap < 3600.0f) ? d->m_poTimes->m_fBestLap : -1.0f;
  return true;
}

// Mends engine, brakes and dampers of the first local rider and then returns, so a second local
// rider keeps his damage. The rider's own damage is not touched.
void CAbsRace::ResetHumanBikeDamage() {
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    if (!m_apVData[i] || !m_apVData[i]->IsLocalHuman()) continue;
    CKD_PlayComponent* play = m_apVData[i]->m_poVehicle ? m_apVData[i]->m_poVehicle->GetPlayComponent() : nullptr;
    if (play) play->m_pStats->m_fEngineDamage = play->m_pStats->m_fBrakeDamage = play->m_pStats->m_fDamperDamage = 0.0f;
    return;
  }
}

bool CAbsRace::GetRaceStatistics(int32_t racer, SKD_RaceStatistics* out) const {
  const SKD_RaceVehicleData* d = (racer >= 0 && racer < m_iVehicles) ? m_apVData[racer] : nullptr;
  const SKD_RaceStats* stats = RaceStatsOf(d);
  if (!out || !stats) return false;
  *out = SKD_RaceStatistics();
  out->m_fGapValue = d->m_poTimes ? d->m_poTimes->m_fRaceTime : 0.0f;
  out->m_fLapTime = (d->m_poTimes && d->m_poTimes->m_fBestLap < 3600.0f) ? d->m_poTimes->m_fBestLap : -1.0f;
  out->m_uFalls = stats->m_cFalls;
  out->m_fWheelie = stats->m_fWheelieTime;
  out->m_fSkid = stats->m_fSlideTime;
  out->m_afDamage[0] = stats->m_fEngineDamage;
  out->m_afDamage[1] = stats->m_fBrakeDamage;
  out->m_afDamage[2] = stats->m_fDamperDamage;
  return true;
}

void CAbsRace::SimulateRaceFinish(int32_t* seed) {
  if (m_pVehicleManager) m_pVehicleManager->SimulateRaceFinish(seed);
}

// Has the vehicle manager estimate the finish and then tells the play manager about each rider it
// lists. Positions are read after the estimate, so the play manager hears the ones it left behind.
void CAbsRace::EstimateFinishTimes() {
  if (!m_pVehicleManager) return;
  int finished[kMaxVehicles];
  const int n = m_pVehicleManager->EstimateFinishTimes(finished);
  if (!m_pPlayManager) return;
  for (int k = 0; k < n; ++k) {
    SKD_RaceVehicleData* d = (finished[k] >= 0 && finished[k] < m_iVehicles) ? m_apVData[finished[k]] : nullptr;
    if (d && d->m_poTimes) m_pPlayManager->OnVehicleFinished(d->m_poTimes->m_iPosition, finished[k]);
  }
}

void CAbsRace::SimulateToSessionEnd(int32_t* seed) {
  if (m_pVehicleManager) m_pVehicleManager->SimulateToSessionEnd(seed);
}

// Resembles UpdateBoxTime but simulates the other riders in each kind of offline session, and it
// checks the limit without calling FinishRace itself. The seed is a local copy of the AI
// manager's, or 1 without one, so drawing from it does not write back from here.
void CAbsRace::AdvanceSessionTime(float seconds) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
  if (m_pVehicleManager && m_pParameters && !IsOnline()) {
    // The computer riders run on while the player is off the track.
    int32_t seed = m_pVehicleManager->GetAIManager() ? m_pVehicleManager->GetAIManager()->GetSeed() : 1;
    m_pVehicleManager->SimulateSessionTime(seconds, &seed);
  }
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->UpdateTimers(seconds);
  if (!m_bClockHeld) m_fRaceClock += seconds;
  CheckTimeLimit();
}

// Quick races, instant races and the two races of a weekend start from the grid scene; the
// weekend's other sessions do not.
bool CAbsRace::NeedsGridScene(int32_t gameMode, int32_t session) {
  return gameMode == DB::QUICKRACE || gameMode == DB::INSTANTRACE ||
         (gameMode == DB::WEEKEND && (session == DB::RACE_1 || session == DB::RACE_2));
}

// Returns whether the scene is really loaded, not just asked for. The race link and the game world
// are handed over before LoadScene runs.
bool CAbsRace::LoadGridScene(ORV::CWorld* gameWorld, int32_t gameMode, int32_t session) {
  if (!gameWorld || !NeedsGridScene(gameMode, session)) return false;
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  // Another race's scene goes first: one grid at a time.
  if (grid.GetRace() != &m_oGridLink) grid.Unload();
  grid.SetRace(&m_oGridLink);
  grid.SetGameWorld(gameWorld);
  grid.LoadScene();
  return grid.IsLoaded();
}

// True only for this race's own loaded grid. Without one the answer stays false, so code that
// waits for the sequence must first know that LoadGridScene succeeded.
bool CAbsRace::IsGridSequenceOver() const {
  const CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  return grid.GetRace() == &m_oGridLink && grid.IsLoaded() && grid.IsSequenceOver();
}
