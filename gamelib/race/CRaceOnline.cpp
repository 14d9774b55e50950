/*
 * Runs a race whose lights, frame time and end follow a clock shared over the network. The
 * manager's start event moves the race out of its waiting state, UpdateRaceState then compares the
 * network time with the red and green moments, and AdjustDt measures frames on the same clock.
 * OnStep hands local states to the manager under the shared step count. At the end, m_bRaceOver,
 * m_bFinishPending and m_bStandingsComplete must all be set before FinishRace reports the result.
 */
#include "gamelib/race/CRaceOnline.h"

#include "gamelib/race/IKD_RaceWorld.h"

#include <cstdio>

#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/INetRaceSession.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/SNetRaceResult.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/PhysicsReport.h"

CRaceOnline::CRaceOnline() = default;

CRaceOnline::~CRaceOnline() {
  if (m_pManager) {
    // The race unregisters while both objects still exist; the manager is owned here and goes
    // before the base class is torn down.
    m_pManager->RemoveListener(this);
    delete m_pManager;
    m_pManager = nullptr;
  }
}

bool CRaceOnline::Init(SKD_RaceParameters* parameters, IKD_RaceInput* input) {
  if (parameters && parameters->m_iRiderCount > kMaxOnlineVehicles) {
    char text[64];
    std::snprintf(text, sizeof text, "Too many vehicles online: %i (max. %i)", parameters->m_iRiderCount,
                  kMaxOnlineVehicles);
    Physics::Report("count <= 12", "CRaceOnline::Init", text);
    m_pParameters = parameters;  // freed with the race
    return false;
  }
  if (!GetNetRaceSession()) {
    // Without its session the race would wait for peers for ever.
    Physics::Report("session", "CRaceOnline::Init", "No online session for the online race");
    m_pParameters = parameters;
    return false;
  }
  if (!CRace::Init(parameters, input)) return false;
  m_pManager = new CNetOnlineRaceMng(this);
  // The manager stays in m_pManager on failure, so the destructor frees it.
  if (!m_pManager->IsValid()) return false;
  m_pManager->AddListener(this);
  return true;
}

bool CRaceOnline::IsQualifying() const {
  return m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::TIMED_SESSION);
}

uint32_t CRaceOnline::GetNetTime() const {
  INetRaceSession* s = GetNetRaceSession();
  return s ? s->GetNetTime() : 0u;
}

// For display-like use rather than for differences: above 16,777,216 ms, about 4.7 hours, a float
// can no longer hold every millisecond.
float CRaceOnline::GetSyncedTime() const { return static_cast<float>(GetNetTime()) / 1000.0f; }

void CRaceOnline::Reset() {
  CRace::Reset();
  if (m_pManager) m_pManager->Reset();
  m_uLastSyncedMs = 0;
  m_bEndRequest = false;
  m_uRedTime = m_uGreenTime = 0;
  // While this is false StepsSince answers 0 and EnterGreen credits no time, so moments left from
  // an earlier start cannot count.
  m_bStartTimesKnown = false;
  m_bCountdownRunning = false;
  m_fCountdown = kFinishCountdown;
  m_bStandingsComplete = false;
}

void CRaceOnline::StartProcedure() { EnterNetworkWait(); }

// STATE_OVER serves as the waiting state here. UpdateRaceState has no case for it, so the way on
// is the manager's NOTIFY_START in OnEvent.
void CRaceOnline::EnterNetworkWait() {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = STATE_OVER;
  HoldVehicles(true);
  if (m_pManager) m_pManager->RestartSync();
}

void CRaceOnline::EnterCountdown() {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = STATE_COUNTDOWN1;
  HoldVehicles(true);
}

int32_t CRaceOnline::StepsSince(uint32_t moment) const {
  // The unsigned difference read as signed stays right across the clock's wrap, as long as the two
  // moments lie less than about 24.8 days apart. With a step of 0.01 s, 255 ms gives 255 / 10 = 25
  // whole steps.
  const int32_t elapsed = static_cast<int32_t>(GetNetTime() - moment);
  const float step = GetRaceTiming().m_fStep;
  if (!m_bStartTimesKnown || elapsed <= 0 || !(step > 0.0f)) return 0;
  return static_cast<int32_t>(static_cast<float>(elapsed) / (1000.0f * step));
}

void CRaceOnline::EnterRedLight() {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = STATE_COUNTDOWN2;
  ReleaseRaceClock();
  ResetStepCount();
  // A peer that reaches the light late (its start came late, or a long
  // frame) counts the steps it missed, so that its frames stay the others'.
  m_iStepCount = StepsSince(m_uRedTime);
  NotifyListeners(NOTIFY_RED, 6);
}

void CRaceOnline::EnterGreen() {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = STATE_RACING;
  HoldVehicles(false);
  StartRaceClock();
  // The race runs from the shared moment, wherever this peer's frames
  // stood: the step count catches up with the steps since the count's
  // start (frames before the green light go by this machine's frame time,
  // which a long frame cuts short), never back, and the clock and every
  // rider's time are credited with the time since the green light.
  const bool timed = IsQualifying();
  // A timed session has no lights, so its steps and its time both count from the start moment. A
  // race counts steps from red but time from green: 40 ms after green, the clock is credited with
  // 0.04 s.
  const uint32_t start = m_pManager ? m_pManager->GetStartMoment() : GetNetTime();
  const int32_t shared = StepsSince(timed ? start : m_uRedTime);
  if (shared > m_iStepCount) m_iStepCount = shared;
  const uint32_t now = GetNetTime();
  const int32_t missed = static_cast<int32_t>(now - (timed ? start : m_uGreenTime));
  if (m_bStartTimesKnown && missed > 0) CreditMissedTime(static_cast<float>(missed) / 1000.0f);
  // AdjustDt measures its next frame from here. An older value would make it count again the time
  // just credited.
  m_uLastSyncedMs = now;
  NotifyListeners(NOTIFY_GREEN, 0);
}

void CRaceOnline::CreditMissedTime(float seconds) {
  m_fRaceClock += seconds;
  const bool fromCrossing = m_pParameters && m_pParameters->m_bTimeFromFirstCrossing;
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    // A finished rider's time is final and must not grow.
    if (!d || !d->m_poTimes || d->m_poTimes->m_uFinished) continue;
    // When times run from the first crossing, a rider who has not crossed yet has no running time
    // to extend.
    if (fromCrossing && !d->m_bStarted) continue;
    AddVehicleTime(*d, seconds);
  }
}

void CRaceOnline::EnterState8() {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = STATE_FINISHED;
}

bool CRaceOnline::CountsSharedSteps() const {
  return m_iRaceState == STATE_COUNTDOWN2 || m_iRaceState == STATE_RACING || m_iRaceState == STATE_FINISHED;
}

// One call makes at most one transition, so a peer that is late for both lights still passes
// through red and its step count restart before it turns green in a later call. SetStartTimes must
// come before the countdown: Reset leaves both moments at 0, and a network time of 5000 would then
// count as 5000 ms past them.
void CRaceOnline::UpdateRaceState() {
  // Network moments compare by their signed distance, so that the clock's
  // wrap after 49 days does not matter.
  const uint32_t now = GetNetTime();
  switch (m_iRaceState) {
    case STATE_COUNTDOWN1:
      if (static_cast<int32_t>(now - m_uRedTime) > 0) EnterRedLight();
      break;
    case STATE_COUNTDOWN2:
      if (static_cast<int32_t>(now - m_uGreenTime) > 0) EnterGreen();
      break;
    case STATE_RACING:
      if (m_bRaceOver) EnterState8();
      break;
    default:
      break;
  }
}

// With the race clock running, dt is ignored: a previous frame at 5000 ms and a present one at
// 5016 give 0.016 s, and a clock that stepped back gives 0. Before that, a dt above one second or
// NaN becomes a single step. The manager is updated with the same value that is returned.
float CRaceOnline::AdjustDt(float dt) {
  const float step = GetRaceTiming().m_fStep;
  float out = dt;
  if (m_bClockRunning) {
    // The time is the network clock's; the difference is taken in whole
    // milliseconds, since a float of the clock's seconds loses them.
    const uint32_t now = GetNetTime();
    const int32_t elapsed = static_cast<int32_t>(now - m_uLastSyncedMs);
    out = elapsed > 0 ? static_cast<float>(elapsed) / 1000.0f : 0.0f;
    m_uLastSyncedMs = now;
  } else if (!(dt <= 1.0f)) {
    out = step;
  }
  // Written as a negated comparison so that NaN also ends as 0.
  if (!(out >= 0.0f)) out = 0.0f;
  if (m_pManager) m_pManager->Update(out);
  return out;
}

void CRaceOnline::OnStep(float) {
  if (m_pManager) m_pManager->StoreLocalStates(m_iStepCount);
}

void CRaceOnline::PostFrame(float frameTime, float simulatedTime) {
  if (m_bPaused) return;
  CRace::PostFrame(frameTime, simulatedTime);
  if (m_pManager) m_pManager->PostFrame(simulatedTime);
  // The request is retried every unpaused frame until OnTimeExpired has set m_bRaceOver. While it
  // stands, the finish countdown does not run down.
  if (m_bEndRequest && m_bClockRunning) {
    OnTimeExpired();
    if (m_bRaceOver) m_bEndRequest = false;
  } else if (m_bCountdownRunning && m_bClockRunning) {
    // The countdown falls by simulated time, and only while the race clock runs.
    m_fCountdown -= simulatedTime;
    if (!m_bRaceOver && m_fCountdown < 0.0f) {
      m_fCountdown = kFinishCountdown;
      m_bCountdownRunning = false;
      NotifyListeners(NOTIFY_COUNTDOWN_EXPIRED, 0);
      OnTimeExpired();
    }
  }
  // The race ends for the game once the standings hold every player.
  if (m_bRaceOver && m_bFinishPending && m_bStandingsComplete) FinishRace(0);
}

bool CRaceOnline::AllVehiclesDone() const {
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    CNetRemoteObject* e = m_pManager ? m_pManager->GetEntry(i) : nullptr;
    // A vehicle whose player is not present must not hold up the end of the race. If no vehicle is
    // left to wait for, the answer is true.
    if (!e || !(e->m_uFlags & CNetRemoteObject::PRESENT)) continue;
    const SKD_RaceVehicleData* d = m_apVData[i];
    if (!d || !d->m_poTimes) continue;
    const SKD_RaceTimeRecord& t = *d->m_poTimes;
    const CKD_PhysicsComponent* p = d->m_poVehicle ? d->m_poVehicle->Physics() : nullptr;
    const bool done = t.m_iLaps >= GetRaceLaps() || (p && (p->m_wFlags & CKD_VehicleManager::kDriveFinished)) ||
                      t.m_uResultClosed || t.m_uFinished;
    if (!done) return false;
  }
  return true;
}

void CRaceOnline::StartFinishCountdown() {
  m_fCountdown = kFinishCountdown;
  m_bCountdownRunning = true;
  NotifyListeners(NOTIFY_COUNTDOWN_STARTED, static_cast<int32_t>(kFinishCountdown));
}

void CRaceOnline::ReportFinish(SKD_RaceVehicleData& data) {
  if (m_pPlayManager && data.m_poTimes) m_pPlayManager->OnVehicleFinished(data.m_poTimes->m_iPosition, data.m_iIndex);
  MarkVehicleOut(data.m_iIndex);
}

void CRaceOnline::MarkVehicleOut(int32_t index) {
  if (m_pVehicleManager && index >= 0 && index < m_iVehicles)
    m_pVehicleManager->SetVehicleDriveFlags(index, CKD_VehicleManager::kDriveFinished);
}

bool CRaceOnline::CheckVehicleFinished(SKD_RaceVehicleData& data) {
  if (!data.m_poTimes) return false;
  SKD_RaceTimeRecord& t = *data.m_poTimes;
  const bool marked = m_pPlayManager && m_pPlayManager->IsMarkedToFinish(data.m_iIndex);
  // The lap count must equal the race's laps exactly, unless the play manager marked the vehicle
  // to finish.
  if (t.m_iLaps != GetRaceLaps() && !marked) return false;
  t.m_uResultClosed = 1;
  t.m_uFinished = 1;
  NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
  ReportFinish(data);
  // The first finisher starts the countdown for the rest; a result with flag 0x2 does not.
  if (!m_bCountdownRunning && !(t.m_uResultFlags & 0x2)) StartFinishCountdown();
  // Checked after the countdown may have started, so that the last finisher stops it again. When a
  // sole rider finishes, listeners get the countdown notice although the race is over at once.
  if (AllVehiclesDone()) {
    m_bRaceOver = true;
    m_bCountdownRunning = false;
  }
  return true;
}

void CRaceOnline::OnVehicleRetired(SKD_RaceVehicleData& data) {
  if (data.m_poTimes) {
    SKD_RaceTimeRecord& t = *data.m_poTimes;
    t.m_uResultClosed = 1;
    t.m_uFinished = 1;
    CNetRemoteObject* e = m_pManager ? m_pManager->GetEntry(data.m_iIndex) : nullptr;
    // Only a remote vehicle whose entry is no longer present counts as having left; a local rider
    // who retires does not.
    t.m_uLeft = (data.m_uFlags & SKD_VehicleEntry::REMOTE) && e && !(e->m_uFlags & CNetRemoteObject::PRESENT);
    AddVehicleTime(data, GetRaceTiming().m_fStep);
  }
  MarkVehicleOut(data.m_iIndex);
  // A retired vehicle carries both drive flags, while an ordinary finisher gets only
  // kDriveFinished. Retiring starts no countdown, but it can complete AllVehiclesDone and so end
  // the race.
  if (m_pVehicleManager) m_pVehicleManager->SetVehicleDriveFlags(data.m_iIndex, CKD_VehicleManager::kDriveOutOfRace);
  NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
  if (AllVehiclesDone()) {
    m_bRaceOver = true;
    m_bCountdownRunning = false;
  }
}

// Closes a remote rider's record with the result received for it. Local vehicles are refused,
// since their results come from CheckVehicleFinished or OnVehicleRetired.
void CRaceOnline::ForceVehicleFinish(int32_t index, const SNetRaceResult& result) {
  SKD_RaceVehicleData* d = VehicleData(index);
  if (!d || !d->m_poTimes || !(d->m_uFlags & SKD_VehicleEntry::REMOTE)) return;
  SKD_RaceTimeRecord& t = *d->m_poTimes;
  AddVehicleTime(*d, GetRaceTiming().m_fStep);
  t.m_uFinished = 1;
  t.m_uResultClosed = 1;
  CNetRemoteObject* e = m_pManager ? m_pManager->GetEntry(index) : nullptr;
  t.m_uLeft = e && !(e->m_uFlags & CNetRemoteObject::PRESENT);
  // The received values are written after AddVehicleTime, so they replace whatever the local
  // simulation had reached.
  t.m_fBestLap = result.m_fBestLap;
  t.m_fKeptBestLap = result.m_fBestLap;
  t.m_fRaceTime = result.m_fRaceTime;
  t.m_iLaps = result.m_iLaps;
  t.m_iPosition = result.m_iPosition;
  // Only the two low bits are replaced: old flags 0x7 with m_bResult0 true and m_bResult1 false
  // become 0x4 | 0x1 = 0x5.
  t.m_uResultFlags = static_cast<uint8_t>((t.m_uResultFlags & ~0x3u) | (result.m_bResult0 ? 1u : 0u) |
                                          (result.m_bResult1 ? 2u : 0u));
  // For a rider who left, or a result with flag 0x2, the record is filled in but no finish is
  // reported and no countdown starts.
  if (t.m_uLeft || (t.m_uResultFlags & 0x2)) return;
  NetRaceLog("Vehicle %d force race finished", index);
  ReportFinish(*d);
  if (!m_bCountdownRunning) StartFinishCountdown();
  if (AllVehiclesDone()) {
    m_bRaceOver = true;
    m_bCountdownRunning = false;
  }
}

void CRaceOnline::FinishRace(int32_t) {
  if (!m_bStandingsComplete || !m_bFinishPending) return;
  // Clearing this first makes the finish happen once; a call that came before the standings were
  // complete returned above, and PostFrame tries again.
  m_bFinishPending = false;
  m_bRaceOver = true;
  // The race kind takes the results list the race installed: its manager
  // fills it with the agreed standings first (an empty list gave an online
  // championship its rounds without points).
  if (m_pManager) m_pManager->PublishResults();
  TellRaceKindOver();
  NotifyListeners(NOTIFY_RACE_FINISHED, 0);
  NotifyListeners(NOTIFY_AFTER_FINISH, 0);
}

// m_bRaceOver is cleared because PostFrame takes it, once set again, as the sign that the request
// has been carried out.
void CRaceOnline::RequestEndRace() {
  m_bRaceOver = false;
  m_bEndRequest = true;
}

// During the racing phase the menu is refused while the first local human rider still has crash
// steps to run. With no manager, no such rider or no physics it is allowed.
bool CRaceOnline::IsPauseMenuAllowed() const {
  if (!m_pManager || m_pManager->GetSyncState() != CNetOnlineRaceMng::SYNC_RACING) return true;
  const SKD_RaceVehicleData* me = nullptr;
  for (int32_t i = 0; i < m_iVehicles && !me; ++i)
    if (m_apVData[i] && m_apVData[i]->IsLocalHuman()) me = m_apVData[i];
  const CKD_PhysicsComponent* p = me && me->m_poVehicle ? me->m_poVehicle->Physics() : nullptr;
  return !p || p->m_State.m_nCrashSteps <= 0;
}

void CRaceOnline::OnEvent(IObject* sender, int32_t code, int32_t argument) {
  if (m_pManager && sender == m_pManager) {
    if (code == CNetOnlineRaceMng::NOTIFY_STANDINGS_COMPLETE) m_bStandingsComplete = true;
    if (code == CNetOnlineRaceMng::NOTIFY_START) {
      // EnterGreen only ever raises the step count, so steps counted while waiting would otherwise
      // stay in the shared numbering.
      ResetStepCount();
      if (IsQualifying()) {
        // In a race with lights EnterRedLight does this; a timed session goes straight to green
        // and has to do it here.
        ReleaseRaceClock();
        EnterGreen();
      } else {
        EnterCountdown();
      }
    }
    return;
  }
  CRace::OnEvent(sender, code, argument);
}

void CRaceOnline::PausedStep() {
  if (m_pManager) m_pManager->StopSmoothing();
}

void CRaceOnline::SetPause(bool paused, int32_t mode) {
  // Compared with the last request and not with m_bPaused, because a pause for the box can leave
  // m_bPaused false.
  if (paused == m_bLastPauseRequest) return;
  if (paused) {
    // The race itself stops only in mode 4, or in mode 2 with the RACE flag. In other modes
    // OnPause still runs, but PostFrame keeps working and the exchange with the peers goes on.
    m_bPaused = mode == 4 || (mode == 2 && m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::RACE));
    if (mode & 2) {
      // In a session's box the track is not drawn behind the box pages.
      if (m_pManager) m_pManager->EnterQualifyingBox();
      if (m_pRaceWorld) m_pRaceWorld->SetShowValue(0);
    } else if ((mode & 1) && m_pManager) {
      m_pManager->EnterBox();
    }
    OnPause();
  } else {
    if (m_pRaceWorld) m_pRaceWorld->SetShowValue(255);
    // m_iPauseMode still holds the mode of the pause being left, which decides whether a box must
    // be exited; it is overwritten only below.
    if ((m_iPauseMode & 1) && m_pManager) m_pManager->ExitBox();
    m_bPaused = false;
    OnResume();
  }
  m_iPauseMode = mode;
  m_bLastPauseRequest = paused;
}
