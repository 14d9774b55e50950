/*
 * Gives the weekend's sessions a common run cycle around two rankings. Prepare makes a live one
 * from the stored one, the race or the simulation fills it, and Leave copies it back before the
 * weekend moves on. GetRanking shows the live one for the current session and the stored one for
 * those already over. Simulated laps are the track's ideal times multiplied by a ratio drawn
 * between the rider's limits.
 */
#include "gamelib/database/weekend/CDB_WeekEndSession.h"

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"
#include "libs/physics/PhysicsMath.h"

namespace {
// A time the race reports at or above this is no time.
constexpr float kSessionNoTimeFrom = 3600.f;

// -1 stands for no time. A 0 passes unchanged, and UpdateLiveRanking turns it into -1 only for
// sessions that take positive times.
float SessionTimeOrNone(float t) { return t < kSessionNoTimeFrom ? t : -1.f; }

bool SameRider(const CDB_Pilot* a, const CDB_Pilot* b) { return a && b && a->m_oKey == b->m_oKey; }
}  // namespace

CDB_WeekEndSession::CDB_WeekEndSession(CDB_WeekEndMng* weekend, int32_t seedBase)
    : CDB_GenericRace(*weekend), m_poWeekEnd(weekend) {
  // Added as unsigned numbers, where an overflow wraps; in signed arithmetic it would be
  // undefined.
  m_iSeed = static_cast<int32_t>(static_cast<uint32_t>(seedBase) + static_cast<uint32_t>(DB::ClockSeed()));
}

CDB_WeekEndSession::~CDB_WeekEndSession() { DB::Delete(m_poLive); }

void CDB_WeekEndSession::DropLive() {
  DB::Delete(m_poLive);
  DropExtra();
}

// ---------------------------------------------------------------- race kind

void CDB_WeekEndSession::Prepare() {
  CDB_GenericRace::Prepare();
  DropLive();
  m_poLive = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  // The stored ranking already holds the riders set by FillParticipants, or loaded results, so the
  // live one does not start empty.
  if (m_poLive)
    if (const CDB_Ranking* stored = GetStored(CDB_WeekEndMng::CurrentSession())) m_poLive->CopyFrom(*stored);
  PrepareExtra();
  m_fNewLapRecord = -1.f;
  m_fRiderDamage = m_fBikeDamage = 0.f;
}

// Returns a complete set or null. Entry i is participant i of the current session, so in
// superpoles and races the starting ranking gives the order.
SKD_RaceParameters* CDB_WeekEndSession::BuildRaceParameters() {
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  if (!p) return nullptr;
  const int32_t session = CDB_WeekEndMng::CurrentSession();
  if (IsRace()) {
    p->m_iStartMode = 1;
    p->m_uFlags = SKD_RaceParameters::RACE;
    p->m_iLaps = m_poWeekEnd->GetRaceLaps();
  } else {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const bool shootLap = db && db->m_poOptions && db->m_poOptions->ChosenPreset().ShootLap;
    p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
    p->m_bTimedRun = true;
    p->m_iStartMode = shootLap ? 2 : 3;
    p->m_fTimeLimit = SessionLength();
    p->m_iLaps = 200;
  }
  int32_t n = m_poWeekEnd->GetParticipantCount(session);
  if (n > DB::TOTAL_COMPETITORS) n = DB::TOTAL_COMPETITORS;
  if (n < 0) n = 0;
  p->m_iRiderCount = n;
  CDB_Pilot* player = CurrentPilot();
  for (int32_t i = 0; i < n; ++i) {
    CDB_Pilot* rider = m_poWeekEnd->GetParticipant(i);
    const bool human = SameRider(rider, player);
    // A failed entry gives up the whole set, including the entries already added.
    if (!AddEntry(p, i, rider, human, p->m_iLaps)) {
      DeleteRaceParameters(p);
      return nullptr;
    }
    if (human) OnPlayerGridSlot(i);
  }
  p->m_iOpponentsLevel = m_poManager ? m_poManager->m_uOpponentsLevel : 0;
  p->m_fMinTimeRange = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::MIN_TIME_RANGE);
  p->m_fMaxTimeRange = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::MAX_TIME_RANGE);
  p->m_fProbSpawn = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::PROB_SPAWN);
  p->m_iFastLaps = m_poWeekEnd->GetFastLaps(session);
  p->m_fSlowLapMult = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::SLOW_LAP_MULT);
  p->m_bTelemetry = true;
  return p;
}

// Drops what the run has produced, including a lap record not yet entered, but leaves the stored
// ranking alone.
void CDB_WeekEndSession::OnRestart() {
  if (m_poLive) m_poLive->Clear();
  DropExtra();
  m_fNewLapRecord = -1.f;
  m_fRiderDamage = m_fBikeDamage = 0.f;
  m_bFinished = false;
}

void CDB_WeekEndSession::OnRaceEnd(bool aborted) {
  CDB_GenericRace::OnRaceEnd(aborted);
  TakeRunEnd(false, aborted);
}

void CDB_WeekEndSession::OnRetire() {
  CDB_GenericRace::OnRetire();
  TakeRunEnd(true, false);
}

void CDB_WeekEndSession::TakeRunEnd(bool retire, bool /*aborted*/) {
  IKD_RaceSide* race = KD_GetRaceSide();
  SKD_HumanRiderState state;
  const bool hasState = race && race->GetHumanRiderState(&state);
  if (hasState) {
    // The rider's damage counts only with the flag that is treated as a crash below; the bike's
    // damage is taken regardless.
    if (state.m_uFlags & 0x1) m_fRiderDamage = state.m_fRiderDamage;
    m_fBikeDamage = state.MaxBikeDamage();
    const SKD_TrackRecord* record = GetTrackRecord();
    const float best = state.m_fBestLap;
    // Only noted here. Leave enters it, so a restart in between discards it.
    if (best > 0.f && best < kSessionNoTimeFrom && (!record || !record->HasTime() || best < record->m_fTime))
      m_fNewLapRecord = best;
  }
  if (race) {
    const bool crashed = hasState && (state.m_uFlags & 0x1);
    // A race the player did not finish normally is simulated to its end, otherwise the missing
    // finish times are estimated. A timed session needs simulating only if he retired or crashed.
    if (IsRace()) {
      if (retire || !hasState || (state.m_uFlags & 0x3))
        race->SimulateRaceFinish(&m_iSeed);
      else
        race->EstimateFinishTimes();
    } else if (retire || crashed) {
      race->SimulateToSessionEnd(&m_iSeed);
    }
  }
  // A retired racer is classified without a total.
  m_bHidePlayerTotal = retire && IsRace();
  // Comes after the simulation, so that its results are taken over, and while the flag is set,
  // since the flag decides whether the player's total is kept.
  UpdateLiveRanking();
  m_bHidePlayerTotal = false;
  AfterEnd();
}

void CDB_WeekEndSession::Leave() {
  CDB_GenericRace::Leave();
  const int32_t session = CDB_WeekEndMng::CurrentSession();
  if (CDB_Ranking* stored = GetStored(session))
    if (m_poLive) stored->CopyFrom(*m_poLive);
  // Must come before DropLive, which also drops the extra data.
  StoreExtra();
  DropLive();
  if (m_fNewLapRecord > 0.f) AddTrackRecord(m_fNewLapRecord, nullptr, GetRecordKind());
  m_fNewLapRecord = -1.f;
  // Comes last because it moves the session number and may simulate what follows, even preparing
  // this same record for its next session. Everything of the session being left must be stored and
  // cleared by then.
  m_poWeekEnd->Leave();
}

void CDB_WeekEndSession::Reset() {
  if (Holds(CDB_WeekEndMng::CurrentSession())) {
    // The weekend's reset deletes this record: nothing may follow.
    m_poWeekEnd->Reset();
    return;
  }
  DropLive();
  ClearStored();
  m_fNewLapRecord = -1.f;
  m_fRiderDamage = m_fBikeDamage = 0.f;
}

// ---------------------------------------------------------------- timed session

void CDB_WeekEndSession::FillParticipants(int32_t session) {
  CDB_Ranking* r = GetStored(session);
  if (!r) return;
  // The count is for the session given, but GetParticipant goes by the current one, so this must
  // be called only for the session that is current.
  const int32_t n = m_poWeekEnd->GetParticipantCount(session);
  for (int32_t i = 0; i < n && i < r->GetCount(); ++i)
    r->GetItem(static_cast<uint32_t>(i))->SetPilot(m_poWeekEnd->GetParticipant(i));
}

CDB_Ranking* CDB_WeekEndSession::GetRanking(int32_t session) {
  const int32_t current = CDB_WeekEndMng::CurrentSession();
  if (session == current && m_poLive) return m_poLive;
  // The current session falls back to its stored ranking while there is no live one. Sessions
  // still to come give null.
  if (session == current || m_poWeekEnd->IsSessionBeforeCurrent(session)) return GetStored(session);
  return nullptr;
}

void CDB_WeekEndSession::UpdateLiveRanking() {
  IKD_RaceSide* race = KD_GetRaceSide();
  if (!m_poLive || !race) return;
  int32_t count = race->GetRacerCount();
  // A positive LiveCount limits how many racers are read; 0 or less sets no limit.
  if (LiveCount() > 0 && LiveCount() < count) count = LiveCount();
  const ETimes taken = TimesTaken();
  for (int32_t i = 0; i < count; ++i) {
    SKD_RacerState r;
    if (!race->GetRacer(i, &r)) continue;
    const SKD_RaceTimeRecord& t = r.m_oTime;
    // The slot comes from the race: one outside the classification is dropped.
    if (t.m_iPosition < 0 || t.m_iPosition >= m_poLive->GetCount()) continue;
    CDB_RankingItem* e = m_poLive->GetItem(static_cast<uint32_t>(t.m_iPosition));
    e->SetPilot(r.m_poPilot);
    e->m_fTotalTime = -1.f;
    // The field is a byte, so the count is held within 0 to 255 instead of wrapping; 256 would
    // otherwise become 0.
    e->m_uLaps = static_cast<uint8_t>(t.m_iLaps < 0 ? 0 : t.m_iLaps > 255 ? 255 : t.m_iLaps);
    float best = SessionTimeOrNone(t.m_fBestLap);
    float s1 = SessionTimeOrNone(t.m_afBestLapSplits[0]);
    float s2 = SessionTimeOrNone(t.m_afBestLapSplits[1]);
    if (taken == TIMES_POSITIVE) {
      if (!(best > 0.f)) best = -1.f;
      if (!(s1 > 0.f)) s1 = -1.f;
      if (!(s2 > 0.f)) s2 = -1.f;
    }
    e->m_fBestLap = best;
    // A session that takes best laps only leaves the split fields as they were.
    if (taken != TIMES_BEST_ONLY) {
      e->m_fSplit1 = s1;
      e->m_fSplit2 = s2;
    }
    if (IsRace()) {
      const bool hidden = m_bHidePlayerTotal && r.IsHuman();
      e->m_fTotalTime = t.m_fRaceTime > 0.f && !r.IsOutOfRace() && !hidden ? t.m_fRaceTime : -1.f;
    }
  }
  // The race's positions only chose the slots; the comparison decides the final order. For timed
  // sessions a negative LiveCount is passed as 0, as the cast would make it a huge number.
  if (IsRace())
    m_poLive->Sort(CompareRaceResult);
  else
    m_poLive->Sort(CompareBestLap, static_cast<uint32_t>(LiveCount() > 0 ? LiveCount() : 0));
  AfterLiveUpdate();
}

// A kind that does not override this adds nothing when skipped, and Leave stores the ranking as
// Prepare made it.
void CDB_WeekEndSession::SimulateSession() {}

void CDB_WeekEndSession::SerializeSessionWeather() {
  // Goes through a local copy, so that a loaded value out of range fails the pass without reaching
  // the session's weather.
  int32_t weather = m_eWeather;
  SerializeGInt32(&weather);
  if (!IsWriting()) return;
  if (weather < DB::WEATHER_SUNNY || weather > DB::WEATHER_RAINY) {
    FailPass();
    return;
  }
  SetWeather(weather);
}

// ---------------------------------------------------------------- simulation

float CDB_WeekEndSession::SLapRule::Lap(int32_t& seed, CDB_RankingItem* entry) const {
  const float u = ::Ran0(seed);
  // With F3 at 100, base 1.02 and width 0.03, a draw of 0.5 gives 100 * 1.035, or 103.5.
  const float lap = F3 * (base + u * width);
  // A best lap of -1 means none yet, so the first lap is always taken. The splits are drawn
  // separately and only for an improvement, so the number of draws depends on the results.
  if (!(entry->m_fBestLap > -1.f) || lap < entry->m_fBestLap) {
    const float u1 = ::Ran0(seed);
    const float u2 = ::Ran0(seed);
    entry->m_fBestLap = lap;
    entry->m_fSplit1 = F1 * (base + u1 * width);
    entry->m_fSplit2 = F2 * (base + u2 * width);
  }
  return lap;
}

bool CDB_WeekEndSession::MakeLapRule(const CDB_Pilot* rider, SLapRule* rule) const {
  const CDB_Track* track = CurrentTrack();
  if (!track || !rider) return false;
  const int32_t session = CDB_WeekEndMng::CurrentSession();
  const bool wet = IsWetWeather(GetWeather(session));
  // Keeps the level within 0 to 3; a 5 would become 1.
  const int level = m_poManager ? (m_poManager->m_uOpponentsLevel & 3) : 0;
  rule->F1 = track->GetIdealQualTime(level, wet, 0);
  rule->F2 = track->GetIdealQualTime(level, wet, 1);
  rule->F3 = track->GetIdealQualTime(level, wet, 2);
  const SDB_PilotAI& ai = rider->GetAI(wet);
  float rmax = ai.MaxQualTimeRatio, rmin = ai.MinQualTimeRatio;
  // Ratios given for this very track replace the rider's general ones.
  if (const SDB_PilotAI::SPrefTrack* pref = ai.FindPrefTrack(track->m_oKey))
    rmax = pref->m_fMaxQualTimeRatio, rmin = pref->m_fMinQualTimeRatio;
  const float mmin = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::MIN_TIME_RANGE);
  const float mmax = m_poWeekEnd->GetModificator(session, CDB_WeekEndMng::MAX_TIME_RANGE);
  rule->base = rmin * mmin;
  // Laps lie between base and base + width times the ideal time. CheckModificators reports
  // settings that leave this width at 0 or below.
  rule->width = rmax * mmax - rmin * mmin;
  return true;
}

int32_t CDB_WeekEndSession::DrawLapCount(int32_t& t, float seconds) {
  const float v = ::Ran0(t);
  t = static_cast<int32_t>(v * static_cast<float>(t));
  const float u = ::Ran0(t);
  // The first factor runs from 7.5 to 15 laps an hour, and the fraction is cut off. For 1200
  // seconds a draw of 0 gives 2.5, so 2 laps, and a draw of 0.5 gives 3.75, so 3.
  return static_cast<int32_t>(((15.f * u + 15.f) * 0.5f / 3600.f) * seconds);
}

void CDB_WeekEndSession::SimulateTimed(float seconds, bool writeLaps) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  // Riders are taken by index: a list shorter than the field simulates
  // nothing rather than read past it.
  if (!m_poLive || !riders || riders->GetCount() < static_cast<uint32_t>(m_poLive->GetCount())) return;
  const CDB_Pilot* player = CurrentPilot();
  // Lap counts draw from this seed of their own, which passes from rider to rider; the lap times
  // draw from m_iSeed.
  int32_t t = DB::ClockSeed();
  for (uint32_t i = 0; i < m_poLive->GetCount(); ++i) {
    CDB_RankingItem* e = m_poLive->GetItem(i);
    CDB_Pilot* rider = riders->GetItem(i);
    e->SetPilot(rider);
    // The player gets his row but no invented laps.
    if (SameRider(rider, player)) continue;
    SLapRule rule;
    // Without a current track no rule can be made, and the ranking is left unsorted.
    if (!MakeLapRule(rider, &rule)) return;
    const int32_t n = DrawLapCount(t, seconds);
    for (int32_t lap = 0; lap < n; ++lap) rule.Lap(m_iSeed, e);
    if (writeLaps) e->m_uLaps = static_cast<uint8_t>(n);
  }
  m_poLive->Sort(CompareBestLap);
}
