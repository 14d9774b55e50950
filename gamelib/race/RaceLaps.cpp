// The race's bookkeeping of what happens on track: the vehicle events of
// the physics components, the lap and sector lines, the finish and the
// retirements, the end of the race and the time limit.
#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"

// Each vehicle event is resolved here to one rider's record and dispatched by its code. Line
// events advance that rider's laps, sector times and best lap in m_poTimes, and a lap that counts
// then goes through the finish test. Finishes, retirements and passed challenge runs lead to
// FinishRace, while the clock leads to OnTimeExpired. Both raise m_bRaceOver, after which further
// events are dropped here. Result flags are set before listeners are notified, so a listener reads
// the finished state.
void CAbsRace::OnEvent(IObject* sender, int32_t code, int32_t argument) {
  if (m_bRaceOver || !m_pVehicleManager || !sender) return;
  const auto* physics = dynamic_cast<const CKD_PhysicsComponent*>(sender);
  const int index = physics ? m_pVehicleManager->FindVehicleIndex(physics) : -1;
  SKD_RaceVehicleData* data = (index >= 0 && index < m_iVehicles) ? m_apVData[index] : nullptr;
  if (data) OnVehicleEvent(*data, code, argument);
}

void CAbsRace::OnVehicleEvent(SKD_RaceVehicleData& data, int32_t code, int32_t argument) {
  switch (code) {
    case EVENT_LAP_LINE:
      // The order is refreshed first because a lap that finishes the rider hands m_iPosition to
      // the play manager in CheckVehicleFinished.
      UpdatePositions();
      OnLapCompleted(data, argument);
      break;
    case EVENT_OUT_OF_RACE:
      // A challenge run's end is tried first, with the argument taken as its check index. When
      // that returns false, the rider is treated as retired.
      if (OnChallengeOver(data, argument)) break;
      OnVehicleRetired(data);
      break;
    case EVENT_ZONE_LEFT:
      NotifyListeners(NOTIFY_ZONE_LEFT, 0);
      break;
    case EVENT_SPEED_CHECK:
      NotifyListeners(NOTIFY_SPEED_CHECK, 0);
      break;
    case EVENT_CHECK_POINT:
      OnChallengePoint(data, argument);
      break;
    case EVENT_ORDER_CHANGED:
      UpdatePositions();
      break;
    case EVENT_SECTOR_LINE:
      OnSectorCompleted(data, argument);
      break;
    case EVENT_INCIDENT:
      NotifyListeners(NOTIFY_INCIDENT, data.m_iIndex);
      OnHighlightEvent(data, 0);
      break;
    case EVENT_HIGHLIGHT:
      // Kind 0 is reserved for falls, which come from EVENT_INCIDENT, so an argument outside 1 to
      // 4 is ignored.
      if (argument >= 1 && argument <= 4) OnHighlightEvent(data, argument);
      break;
    case EVENT_PIT_BOX:
      // The online results, the HUD and the flow's leave-box dispatch hear it.
      NotifyListeners(NOTIFY_PIT_BOX, argument);
      break;
    case EVENT_BEST_LAP:
      NotifyListeners(NOTIFY_BEST_LAP, data.m_iIndex);
      break;
    case EVENT_SESSION_BEST:
      NotifyListeners(NOTIFY_SESSION_BEST, data.m_iIndex);
      break;
    default:
      break;
  }
}

// m_pExtraData is untyped, and the CHALLENGE flag is what makes the cast valid, so the flag is
// tested before the pointer is used.
const CDB_Challenge* CAbsRace::GetChallenge() const {
  if (!m_pParameters || !(m_pParameters->m_uFlags & SKD_RaceParameters::CHALLENGE)) return nullptr;
  return static_cast<const CDB_Challenge*>(m_pParameters->m_pExtraData);
}

// Returns true only when the challenge rider's run passed and the race has been finished here.
// False sends the caller on to the retirement path, including for riders other than the
// challenge's own.
bool CAbsRace::OnChallengeOver(SKD_RaceVehicleData& data, int32_t check) {
  const CDB_Challenge* challenge = GetChallenge();
  if (!challenge || !m_pPlayManager || m_pPlayManager->GetChallengeVehicle() != data.m_iIndex) return false;
  const CDB_Challenge::SSettings& s = challenge->m_oSettings;
  const int32_t checks = s.m_iCheckpointCount < CDB_Challenge::kCheckpoints ? s.m_iCheckpointCount : CDB_Challenge::kCheckpoints;
  if (check >= 0 && check < checks) {
    // In a timed challenge the limit goes back to the first check's value, undoing what
    // OnChallengePoint set along the way. This happens whether or not the run passed.
    const int32_t kind = s.m_aoCheckpoints[check].m_iKind;
    if (kind == CDB_Challenge::CP_FIXED_TIME || kind == CDB_Challenge::CP_EXTENDED_TIME)
      m_fTimeLimit = s.m_aoCheckpoints[0].m_fValue;
  }
  // A run that reached its goal finishes; any other end is the rider out.
  if (!SKD_ChallengeRun::IsPass(m_pPlayManager->GetChallengeRun().m_iResult) || !data.m_poTimes) return false;
  data.m_poTimes->m_uFinished = 1;
  data.m_poTimes->m_uResultClosed = 1;
  NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
  FinishRace(0);
  return true;
}

// Passing a timed point gives a new limit and restarts the clocks. The kind comes from the point
// just passed, the seconds from the one after it.
void CAbsRace::OnChallengePoint(SKD_RaceVehicleData& data, int32_t check) {
  const CDB_Challenge* challenge = GetChallenge();
  if (!challenge || check < 0) return;
  const CDB_Challenge::SSettings& s = challenge->m_oSettings;
  const int32_t checks = s.m_iCheckpointCount < CDB_Challenge::kCheckpoints ? s.m_iCheckpointCount : CDB_Challenge::kCheckpoints;
  // The last check has no segment after it. With 3 checks, check 1 reads the value of check 2, and
  // check 2 returns here.
  if (check >= checks - 1) return;
  // The segment now entered sets the time allowed.
  const float value = s.m_aoCheckpoints[check + 1].m_fValue;
  switch (s.m_aoCheckpoints[check].m_iKind) {
    case CDB_Challenge::CP_FIXED_TIME: m_fTimeLimit = value; break;
    // Unused seconds carry over: with a limit of 40, a clock at 32 and a next value of 30, the new
    // limit is 30 - 32 + 40 = 38. The clock must therefore still hold its old reading here and is
    // zeroed only below.
    case CDB_Challenge::CP_EXTENDED_TIME: m_fTimeLimit = value - m_fRaceClock + m_fTimeLimit; break;
    default: return;
  }
  // The rider's own times restart together with the race clock. Other kinds of check have already
  // returned and leave all three running.
  if (data.m_poTimes) {
    data.m_poTimes->m_fRaceTime = 0.0f;
    data.m_poTimes->m_fCurrentLap = 0.0f;
  }
  m_fRaceClock = 0.0f;
}

namespace {

// How much a highlight at a race position interests: the front most.
int32_t PositionInterest(int32_t position) {
  if (position < 0) position = 0;
  if (position <= 4) return 20;
  if (position <= 8) return 15;
  if (position <= 15) return 10;
  if (position <= 22) return 5;
  return 1;
}

// Callback for the fall pool. The context is cast unchecked, so AddFall and Flush must both be
// given the vehicle manager. The kind is always 0 because only falls go through the pool.
void HandHighlight(void* context, const SKD_HighlightRecord& r) {
  static_cast<CKD_VehicleManager*>(context)->AddHighlight(r.m_iVehicle, r.m_iScore, r.m_fStart, 0);
}

}  // namespace

// Scores a moment for the replay, and only while an offline race is running and being recorded.
// Falls go through the pool, where they can merge; the other kinds go straight to the vehicle
// manager.
void CAbsRace::OnHighlightEvent(const SKD_RaceVehicleData& data, int32_t kind) {
  const CDB_GameConfig* g = CDB_GameConfig::Instance();
  CKD_VehicleReplay* replay = GetReplay();
  if (!m_pVehicleManager || !g || IsOnline() || m_bRaceOver || !replay || !replay->IsRecording() || kind < 0 ||
      kind > 4)
    return;
  // Indexed by kind, so the order matters: fall, overtake, two kinds sharing the wheelie score,
  // then skid.
  const int32_t bonus[5] = {g->FallScore, g->OvertakeScore, g->WheelieScore, g->WheelieScore, g->SkidScore};
  const bool human = data.IsLocalHuman();
  int32_t score = bonus[kind] + (human ? g->HumanBonus : 0);
  // Later laps weigh more. A local human overtaking at position 6 with 3 laps counted scores
  // OvertakeScore + HumanBonus + 15 + 3.
  if (data.m_poTimes) score += PositionInterest(data.m_poTimes->m_iPosition) + data.m_poTimes->m_iLaps;
  if (kind != 0) {
    m_pVehicleManager->AddHighlight(data.m_iIndex, score, m_fRaceClock, kind);
    return;
  }
  // A fall: at the spot of an open fall it adds to that highlight.
  float d = 0.0f, L = 0.0f;
  if (CKD_AIPilot* pilot = data.m_poVehicle ? data.m_poVehicle->GetPilot() : nullptr) {
    d = pilot->Follower().GetDistance();
    L = pilot->Follower().GetSpline() ? pilot->Follower().GetSpline()->GetLength() : 0.0f;
  }
  m_oHighlightPool.AddFall(m_fRaceClock, d, L, human, data.m_iIndex, score, g->HumanBonus, g->AfterEventTime,
                           &HandHighlight, m_pVehicleManager);
}

// Hands the falls still held in the pool to the vehicle manager. FinishRace needs this done before
// it builds the highlights.
void CAbsRace::FlushHighlights() {
  if (m_pVehicleManager) m_oHighlightPool.Flush(&HandHighlight, m_pVehicleManager);
}

void CAbsRace::UpdatePositions() {
  if (!m_pPlayManager) return;
  int32_t order[kMaxVehicles];
  // Each entry starts as its own index, so a vehicle the play manager does not fill in still gets
  // a defined position.
  for (int32_t i = 0; i < kMaxVehicles; ++i) order[i] = i;
  m_pPlayManager->GetRaceOrder(order);
  for (int32_t i = 0; i < m_iVehicles; ++i)
    if (m_apVData[i] && m_apVData[i]->m_poTimes) m_apVData[i]->m_poTimes->m_iPosition = order[i];
}

void CAbsRace::OnSectorCompleted(SKD_RaceVehicleData& data, int32_t sector) {
  // Only the first two sectors end at a sector line. The third ends at the lap line, where
  // OnLapCompleted stores it as split 2.
  if (sector < 0 || sector > 1 || !data.m_poTimes) return;
  SKD_RaceTimeRecord& t = *data.m_poTimes;
  t.m_afSectorLapTimes[sector] = t.m_fCurrentLap;
  t.m_afSectorRaceTimes[sector] = t.m_fRaceTime;
  if (!IsTimeAttack()) m_oLapSplits.Set(data.m_iIndex, t.m_iLaps, sector, t.m_fRaceTime);
  // Vehicle and sector share one argument, the vehicle in the low 8 bits: vehicle 3 in sector 1
  // gives 3 | 256 = 259.
  NotifyListeners(NOTIFY_SECTOR, data.m_iIndex | (sector << 8));
}

void CAbsRace::OnLapCompleted(SKD_RaceVehicleData& data, int32_t lap) {
  if (!data.m_poTimes) {
    NotifyListeners(NOTIFY_LAP_LINE, data.m_iIndex);
    return;
  }
  SKD_RaceTimeRecord& t = *data.m_poTimes;
  // The player's telemetry lap ends at the line (valid once he has started
  // it and it was not marked invalid).
  if (m_pParameters && m_pParameters->m_bTelemetry && data.IsLocalHuman() && !IsPlayingBack())
    if (CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance())
      telemetry->EndLap(data.m_bStarted && !data.m_bLapInvalid, t.m_fCurrentLap);
  // Sent before the finished test, so crossings after the flag are still announced although they
  // no longer count.
  NotifyListeners(NOTIFY_LAP_LINE, data.m_iIndex);
  // A rider past the flag rides on, but his laps are counted no more.
  if (t.m_uFinished || t.m_uResultClosed) return;
  // The first crossing only starts the rider, and a crossing whose number equals the laps already
  // counted adds none. In a race the lap clock keeps running here, so the stretch from the grid to
  // the line belongs to the first lap. Time attack starts it from zero.
  if (!data.m_bStarted || lap == t.m_iLaps) {
    data.m_bStarted = true;
    if (IsTimeAttack()) t.m_fCurrentLap = 0.0f;
    TellGhostLapLine(data, false);
    return;
  }
  ++t.m_iLaps;
  // The lap and sector times must be stored before m_fCurrentLap is cleared further down.
  if (IsTimeAttack())
    m_oBestLaps.Insert(t.m_fCurrentLap, t.m_afSectorLapTimes);
  else
    m_oLapSplits.Set(data.m_iIndex, t.m_iLaps, 2, t.m_fRaceTime);
  // A computer rider's session laps are the ones its pilot simulates.
  const CKD_PhysicsComponent* bike = data.m_poVehicle ? data.m_poVehicle->Physics() : nullptr;
  const bool simulated = IsPracticeSession() && !(data.m_uFlags & SKD_VehicleEntry::HUMAN) && bike &&
                         (bike->m_wFlags & Physics::Vehicle::kAI);
  // A simulated rider keeps the last lap already in the record; the time ridden on track does not
  // replace it.
  if (!simulated) t.m_fLastLap = t.m_fCurrentLap;
  t.m_fRaceTimeAtLapLine = t.m_fRaceTime;
  t.m_fCurrentLap = 0.0f;
  // Strictly faster is required, so an equal lap leaves the earlier best standing, and an invalid
  // lap never becomes the best.
  if (!simulated && t.m_fLastLap < t.m_fBestLap && !data.m_bLapInvalid) {
    // A remote rider's practice laps are his peer's to keep.
    const bool remote = (data.m_uFlags & SKD_VehicleEntry::REMOTE) != 0;
    if (!(remote && IsPracticeSession())) {
      t.m_fBestLap = t.m_fLastLap;
      t.m_fKeptBestLap = t.m_fBestLap;
    }
    if (data.IsLocalHuman()) {
      PushSessionAdvice("Best Performance");
      OnHumanBestLap(data);
    }
    t.m_afBestLapSplits[0] = t.m_afSectorLapTimes[0];
    t.m_afBestLapSplits[1] = t.m_afSectorLapTimes[1];
  }
  // The ghosts need to know whether this lap was valid, so they are told before the flag is
  // cleared for the next lap.
  TellGhostLapLine(data, !data.m_bLapInvalid);
  data.m_bLapInvalid = false;
  // A lap that finishes the rider is announced as a finish, not as a counted lap.
  if (CheckVehicleFinished(data)) return;
  NotifyListeners(NOTIFY_LAP_COUNTED, data.m_iIndex);
}

void CAbsRace::TellGhostLapLine(const SKD_RaceVehicleData& data, bool counts) {
  // The ghosts follow the local riders' own laps, never a playback's.
  if (m_pVehicleManager && data.IsLocalHuman() && !IsPlayingBack())
    m_pVehicleManager->OnGhostLapLine(data.m_iIndex, counts);
}

void CAbsRace::PushSessionAdvice(const char* name) const {
  if (IsPlayingBack()) return;
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing())
    advices->PushAdvice(m_fRaceClock, SDB_Key("Session Stats"), SDB_Key(name), -1);
}

// Expects m_poTimes to be set and the new best lap already stored in it, since that is the time
// compared here.
void CAbsRace::OnHumanBestLap(const SKD_RaceVehicleData& data) {
  const SKD_RaceTimeRecord& t = *data.m_poTimes;
  const float reference = m_pParameters ? m_pParameters->m_fRecordTime : 0.0f;
  // A record time of zero or less means there is nothing to beat. Merely equalling the record is
  // not enough.
  if (!(reference > 0.0f) || !(t.m_fBestLap < reference)) return;
  // The fastest of the field: nobody else has gone as fast.
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    const SKD_RaceVehicleData* o = m_apVData[i];
    // A tie also blocks the record: if another rider already has the same best lap, nothing is
    // announced.
    if (o && o != &data && o->m_poTimes && o->m_poTimes->m_fBestLap <= t.m_fBestLap) return;
  }
  // The lap to beat is the track's record for this kind of race: beaten.
  PushSessionAdvice("Record Beated");
  NotifyListeners(NOTIFY_TRACK_BEST, data.m_iIndex);
}

// Returns true when this crossing finished the rider, and ends the whole race if nobody is left to
// wait for. Without a lap count, no rider finishes here.
bool CAbsRace::CheckVehicleFinished(SKD_RaceVehicleData& data) {
  const int32_t laps = GetRaceLaps();
  if (laps <= 0 || !data.m_poTimes) return false;
  SKD_RaceTimeRecord& t = *data.m_poTimes;
  const bool marked = m_pPlayManager && m_pPlayManager->IsMarkedToFinish(data.m_iIndex);
  // A rider marked by the play manager finishes at this crossing even when short of the full laps.
  if (t.m_iLaps < laps && !marked) return false;
  t.m_uFinished = 1;
  t.m_uResultClosed = 1;
  NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
  if (m_pPlayManager) m_pPlayManager->OnVehicleFinished(t.m_iPosition, data.m_iIndex);
  bool goesOn = false;
  // After a human finishes, only other humans can keep the race open; computer riders still on
  // track do not hold it.
  if (data.m_uFlags & SKD_VehicleEntry::HUMAN) {
    for (int32_t i = 0; i < m_iVehicles && !goesOn; ++i) {
      SKD_RaceVehicleData* o = m_apVData[i];
      if (!o || o == &data || !(o->m_uFlags & SKD_VehicleEntry::HUMAN)) continue;
      goesOn = !m_pVehicleManager->TestVehicleFlags(i, CKD_VehicleManager::kDriveFinished);
    }
  } else {
    // Only vehicles still racing keep the race going: a rider lapped by the
    // winner finishes with fewer laps, and one out of the race never will.
    for (int32_t i = 0; i < m_iVehicles && !goesOn; ++i) {
      // The finishing rider is not skipped explicitly. He drops out of the test because
      // m_uFinished was set above.
      const SKD_RaceVehicleData* o = m_apVData[i];
      if (!o || !o->m_poTimes) continue;
      const SKD_RaceTimeRecord& r = *o->m_poTimes;
      const bool racing = !r.m_uFinished && !r.m_uResultClosed && !(r.m_uResultFlags & SKD_RaceTimeRecord::RETIRED);
      if (racing && r.m_iLaps < laps) goesOn = true;
    }
  }
  if (!goesOn) FinishRace(0);
  return true;
}

void CAbsRace::OnVehicleRetired(SKD_RaceVehicleData& data) {
  if (data.m_poTimes) data.m_poTimes->m_uResultFlags |= SKD_RaceTimeRecord::RETIRED;
  // With several local humans, one retirement does not end the race while any of them still has an
  // open result. The retired rider's result is not closed on this path.
  if (m_iLocalHumans >= 2) {
    for (int32_t i = 0; i < m_iVehicles; ++i) {
      const SKD_RaceVehicleData* o = m_apVData[i];
      if (!o || !o->IsLocalHuman() || !o->m_poTimes) continue;
      const SKD_RaceTimeRecord& r = *o->m_poTimes;
      if (!(r.m_uResultFlags & 0x3) && !r.m_uResultClosed) {
        NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
        return;
      }
    }
  }
  // A computer rider out of the race leaves the others racing.
  if (!data.IsLocalHuman()) {
    if (data.m_poTimes) data.m_poTimes->m_uResultClosed = 1;
    NotifyListeners(NOTIFY_VEHICLE_FINISHED, data.m_iIndex);
    return;
  }
  // Reached when a local human retires and no local human is left with an open result to ride on
  // for.
  FinishRace(0);
}

// The flag goes up before anything else, so a listener that triggers another finish returns at
// once and the closing steps run once. Highlights are built before listeners hear of the end.
void CAbsRace::FinishRace(int32_t) {
  if (m_bRaceOver) return;
  m_bRaceOver = true;
  m_bFinishPending = false;
  // The best moments become the highlights' segments (a playback reaching
  // the flag leaves the segments it plays as they are).
  if (m_pVehicleManager && !IsOnline() && !IsPlayingBack()) {
    FlushHighlights();
    m_pVehicleManager->BuildHighlights(m_fRaceClock);
  }
  TellRaceKindOver();
  NotifyListeners(NOTIFY_RACE_FINISHED, 0);
  NotifyListeners(NOTIFY_AFTER_FINISH, 0);
}

void CAbsRace::TellRaceKindOver() {
  // Once a race: a finished race played back keeps the flag (Reset).
  if (m_bRaceKindTold) return;
  // Set even when there is no race manager to tell, so a later call does not try again.
  m_bRaceKindTold = true;
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) races->EndCurrentRace(false);
}

void CAbsRace::CheckTimeLimit() {
  // Reaching the limit exactly counts as expired. In timed challenges OnChallengePoint moves both
  // the clock and the limit.
  if (IsTimeLimited() && m_fRaceClock >= m_fTimeLimit && !m_bRaceOver) OnTimeExpired();
}

void CAbsRace::OnTimeExpired() {
  // A run that already has a result keeps it, because EndChallenge accepts only the first one.
  // Reaching this twice is therefore harmless.
  if (m_pPlayManager) m_pPlayManager->CloseChallengeOnTimeout();
  // In this pause mode the first expiry only notifies and leaves the race open. The clock is still
  // past the limit at the next check, which then goes on to close the results.
  if (!m_bExpiryNotified && m_iPauseMode == 2) {
    NotifyListeners(NOTIFY_TIME_IN_BOX, 0);
    m_bExpiryNotified = true;
    return;
  }
  for (int32_t i = 0; i < m_iVehicles; ++i) {
    SKD_RaceVehicleData* d = m_apVData[i];
    // Riders who already have a result keep their times; only open results are closed by the
    // clock.
    if (!d || !d->m_poTimes || d->m_poTimes->m_uResultClosed || d->m_poTimes->m_uFinished) continue;
    d->m_poTimes->m_uFinished = 1;
    d->m_poTimes->m_uResultClosed = 1;
    AddVehicleTime(*d, GetRaceTiming().m_fStep);
    NotifyListeners(NOTIFY_VEHICLE_FINISHED, d->m_iIndex);
    if (m_pVehicleManager) m_pVehicleManager->SetVehicleDriveFlags(i, CKD_VehicleManager::kDriveFinished);
  }
  // Raised only after every open result is closed, so listeners called in the loop still see the
  // race as running. From here on CheckTimeLimit no longer fires.
  m_bRaceOver = true;
}
