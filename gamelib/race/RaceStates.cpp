// The race's states: the start procedure by race kind, the per-step state
// machine with its timers and start triggers, the pause and the race clock.
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

void CAbsRace::SetTrigger(ETrigger trigger) {
  if (trigger >= TRIGGER_SKIP_PRESTART_GRID && trigger <= TRIGGER_GO_SIGNAL) m_abTriggers[trigger] = true;
}

bool CAbsRace::IsTriggerSet(ETrigger trigger) const {
  return trigger >= TRIGGER_SKIP_PRESTART_GRID && trigger <= TRIGGER_GO_SIGNAL && m_abTriggers[trigger];
}

CAbsRace::ETrigger CAbsRace::GetAwaitedTrigger() const {
  switch (m_iRaceState) {
    case STATE_STARTING:
      return TRIGGER_SKIP_PRESTART_GRID;
    case STATE_GRID_PAGE:
      return TRIGGER_GRID_VIEW_OPENED;
    case STATE_GRID_PLACES:
      return TRIGGER_SKIP_GRID_WAIT;
    case STATE_ON_GRID:
      return TRIGGER_GO_SIGNAL;
    default:
      return TRIGGER_NONE;
  }
}

void CAbsRace::HoldVehicles(bool held) {
  if (!m_pVehicleManager) return;
  if (held)
    m_pVehicleManager->SetDriveFlagsAll(CKD_VehicleManager::kDriveHeld);
  else
    m_pVehicleManager->ClearVehicleFlagsAll(CKD_VehicleManager::kDriveHeld);
}

void CAbsRace::HoldForState() {
  if (!m_pVehicleManager) return;
  // Before the start every bike stands where the grid put it, whatever its
  // rider asks: the whole field from the grid show to the start signal (the
  // computer riders walk to their places and wait there), and through the
  // countdown the local riders' bikes as well, which would otherwise leave
  // before the lights. The computer riders brake for themselves in the
  // countdown while they rev their engines.
  if (m_iRaceState >= STATE_STARTING && m_iRaceState <= STATE_ON_GRID) {
    HoldVehicles(true);
    return;
  }
  HoldVehicles(false);
  if (!IsCountdownState() || IsOnline()) return;
  for (int32_t i = 0; i < m_iVehicles; ++i)
    if (m_apVData[i] && m_apVData[i]->IsLocalHuman())
      m_pVehicleManager->SetVehicleDriveFlags(i, CKD_VehicleManager::kDriveHeld);
}

void CAbsRace::EnterState(int32_t state) {
  m_iPreviousState = m_iRaceState;
  m_iRaceState = state;
  HoldForState();
}

void CAbsRace::EnterState1() {
  EnterState(STATE_STARTING);
  ReleaseRaceClock();
}

void CAbsRace::EnterState5() {
  const bool playback = m_bReplayRequest || m_bHighlightsRequest;
  const bool fromGrid = m_iRaceState == STATE_ON_GRID || playback;
  // A finished race keeps its result through any playback; a new run of
  // the race makes a new one.
  if (playback)
    KeepResults();
  else
    m_bResultsKept = false;
  m_fTimer5 = kCountdown1;
  EnterState(STATE_COUNTDOWN1);
  if (fromGrid) {
    const int32_t keep = m_iRaceState, previous = m_iPreviousState;
    Reset();
    m_iRaceState = keep;
    m_iPreviousState = previous;
    HoldForState();
  }
  // A race counts down from the grid either with a new recording or with
  // the playback of the last one.
  CKD_VehicleReplay* replay = GetReplay();
  if (replay && m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::RACE)) {
    if (m_bHighlightsRequest)
      replay->StartPlayback(CKD_VehicleReplay::KIND_HIGHLIGHTS, 0, 0, 0, 0);
    else if (m_bReplayRequest)
      replay->StartPlayback(CKD_VehicleReplay::KIND_RACE, 0, 0, 0, 0);
    else
      replay->StartRecording(CKD_VehicleReplay::KIND_RACE, 0, 0);
  }
}

void CAbsRace::EnterState7() {
  EnterState(STATE_RACING);
  StartRaceClock();
  if (m_pParameters && (m_pParameters->m_uFlags & (SKD_RaceParameters::TIME_ATTACK | SKD_RaceParameters::TIMED_SESSION)))
    LaunchVehicle(false, -1);
}

void CAbsRace::StartProcedure() {
  // The race runs again: a new result, to be told.
  m_bResultsKept = false;
  m_bRaceKindTold = false;
  const uint32_t kind = m_pParameters ? m_pParameters->m_uFlags : 0;
  if (kind & SKD_RaceParameters::RACE) {
    EnterState1();
  } else if (kind & (SKD_RaceParameters::TIMED_SESSION | SKD_RaceParameters::TIME_ATTACK)) {
    EnterState7();
  } else if (kind & SKD_RaceParameters::CHALLENGE) {
    // A running start was run in at the reset: the race is on at once.
    if (GetRollingStartTime() > 0.0f)
      EnterState7();
    else if (m_iVehicles == 1)
      EnterState5();
    else {
      EnterState(STATE_GRID_PLACES);
      Reset();
    }
  }
  for (bool& t : m_abTriggers) t = false;
  m_bReplayRequest = m_bHighlightsRequest = false;
}

void CAbsRace::StartCountdown() {
  m_iPreviousState = m_iRaceState;
  m_fTimer5 = kCountdown1;
  m_iRaceState = STATE_COUNTDOWN1;
  Reset();
  m_iRaceState = STATE_COUNTDOWN1;
  HoldForState();
}

void CAbsRace::Restart() {
  m_bResultsKept = false;
  m_oLapSplits.Reset();
  Reset();
  StartProcedure();
}

void CAbsRace::UpdateRaceState() {
  const float step = GetRaceTiming().m_fStep;
  switch (m_iRaceState) {
    case STATE_STARTING:
      if (m_abTriggers[TRIGGER_SKIP_PRESTART_GRID] || IsGridSequenceOver()) {
        m_abTriggers[TRIGGER_SKIP_PRESTART_GRID] = false;
        EnterState(STATE_GRID_PAGE);
      }
      break;
    case STATE_GRID_PAGE:
      if (m_abTriggers[TRIGGER_GRID_VIEW_OPENED]) {
        m_abTriggers[TRIGGER_GRID_VIEW_OPENED] = false;
        EnterState(STATE_GRID_PLACES);
        Reset();
      }
      break;
    case STATE_GRID_PLACES: {
      bool inPlace = true;
      for (int32_t i = 0; i < m_iVehicles && inPlace; ++i) {
        CKD_Vehicle* v = m_pVehicleManager ? m_pVehicleManager->GetVehicle(i) : nullptr;
        if (v && v->GetPilot() && v->GetPilot()->GetState() != CKD_AIPilot::ST_ON_GRID_SLOT) inPlace = false;
      }
      if (m_abTriggers[TRIGGER_SKIP_GRID_WAIT] || inPlace) {
        m_abTriggers[TRIGGER_SKIP_GRID_WAIT] = false;
        EnterState(STATE_ON_GRID);
      }
      break;
    }
    case STATE_ON_GRID:
      if (m_abTriggers[TRIGGER_GO_SIGNAL]) {
        m_abTriggers[TRIGGER_GO_SIGNAL] = false;
        EnterState5();
      }
      break;
    case STATE_COUNTDOWN1:
      m_fTimer5 -= step;
      if (m_fTimer5 <= 0.0f) {
        m_fTimer6 = kCountdown2;
        EnterState(STATE_COUNTDOWN2);
      }
      break;
    case STATE_COUNTDOWN2:
      m_fTimer6 -= step;
      if (m_fTimer6 <= 0.0f) EnterState7();
      break;
    case STATE_RACING:
      // A race ended by its time limit or a cheat has not told its kind yet.
      if (m_bRaceOver) {
        TellRaceKindOver();
        EnterState(STATE_FINISHED);
      }
      break;
    default:
      break;
  }
  if ((m_bReplayRequest || m_bHighlightsRequest) && m_pParameters && (m_pParameters->m_uFlags & SKD_RaceParameters::RACE))
    EnterState5();
  m_bReplayRequest = m_bHighlightsRequest = false;
}

void CAbsRace::StartRaceClock() {
  m_fRaceClock = 0.0f;
  m_bClockRunning = true;
  m_oLapSplits.Reset();
  m_oBestLaps.Reset();
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    if (!d || !d->m_poTimes) continue;
    d->m_poTimes->m_fRaceTime = IsTimeLimited() ? m_fTimeLimit : 0.0f;
    d->m_poTimes->m_fCurrentLap = 0.0f;
  }
}

void CAbsRace::SetPause(bool paused, int32_t mode) {
  if (paused == m_bPaused) return;
  m_bPaused = paused;
  if (paused) {
    m_iPauseMode = mode;
    OnPause();
  } else {
    m_iPauseMode = 0;
    OnResume();
  }
}

void CAbsRace::SetPauseFlag(bool paused) {
  m_bPaused = paused;
  if (m_iPauseMode != 0) return;
  if (paused)
    OnPause();
  else
    OnResume();
}

void CAbsRace::OnPause() { NotifyListeners(NOTIFY_PAUSE, 0); }
void CAbsRace::OnResume() { NotifyListeners(NOTIFY_RESUME, 0); }

void CAbsRace::LaunchVehicle(bool countOutLap, int32_t index) {
  const uint32_t sessions = SKD_RaceParameters::TIMED_SESSION | SKD_RaceParameters::TIME_ATTACK;
  if (!(GetRaceKind() & sessions)) {
    if (IsOnline()) NotifyListeners(NOTIFY_LAUNCH, 0);
    return;
  }
  SKD_RaceVehicleData* d = nullptr;
  if (index == -1) {
    for (int32_t i = 0; i < m_iVehicles && !d; ++i)
      if (m_apVData[i] && m_apVData[i]->IsLocalHuman()) d = m_apVData[i];
    if (d) NotifyListeners(NOTIFY_LAUNCH, d->m_iIndex);
  } else if (index >= 0 && index < m_iVehicles) {
    d = m_apVData[index];
  }
  CKD_Vehicle* v = d ? d->m_poVehicle : nullptr;
  if (!v || !m_pVehicleManager) return;
  CKD_PlayComponent* play = v->GetPlayComponent();
  if (play) {
    play->m_sLap = play->m_sMaxLap;
    play->m_cStatusFlags = static_cast<uint8_t>(play->m_cStatusFlags & ~0x01);
  }
  bool wasInBox = false;
  if (m_pVehicleManager->GetClock() != 0.0f) {
    if (IsTimeAttack() && d->m_poTimes) {
      // The flying lap starts at the line.
      d->m_poTimes->m_fRaceTime = d->m_poTimes->m_fCurrentLap = 0.0f;
      d->m_bStarted = false;
    }
    wasInBox = m_pVehicleManager->TestVehicleFlags(d->m_iIndex, CKD_VehicleManager::kDriveInBox);
    const CDB_GameConfig* config = m_pParameters ? m_pParameters->m_poGameConfig : nullptr;
    m_pVehicleManager->LaunchVehicle(d->m_iIndex, wasInBox, config ? config->StartDist : 300.0f,
                                     GetRaceTiming().m_fHalfStep, IsOnline());
  }
  if (IsPracticeSession()) {
    if (wasInBox && countOutLap) {
      if (play) ++play->m_sLap;
    } else {
      v->GetPilot()->MarkOutLap(!wasInBox);
    }
    if (play && play->m_sLap > play->m_sMaxLap) play->m_sMaxLap = play->m_sLap;
    d->m_bLapInvalid = true;
  }
}
