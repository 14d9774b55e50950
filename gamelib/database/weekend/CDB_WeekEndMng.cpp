/*
 * Runs the weekend by moving the database's race session number from 1 to 12. Prepare builds the
 * participants and the five records, passes the weather along the sessions and starts the first
 * one. Leave then books an injury from the session just ridden, moves the number on, and starts
 * the next session or simulates it. Simulating ends in the record's own Leave, which calls back
 * into the weekend's Leave, so sessions skipped in a row nest. Queries such as GetParticipant read
 * the session number afresh, so their answers change as soon as it moves.
 */
#include "gamelib/database/weekend/CDB_WeekEndMng.h"

#include <initializer_list>

#include "gamelib/database/weekend/CDB_FreePractice.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_Qualifying.h"
#include "gamelib/database/weekend/CDB_Race.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_Superpole.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/weekend/CDB_WarmUp.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "libs/genericlib/KDWideString.h"
#include "orv/Report.h"

namespace {
// The order is that of the sessions, so slot i belongs to session i + 2: slot 4, superpole1, is
// session 6.
const char16_t* const kWeekEndSessionWords[CDB_WeekEndMng::kSessions] = {
    u"freepractice1", u"qualifying1", u"qualifying2", u"freepractice2", u"superpole1",
    u"superpole2",    u"superpole3",  u"warmup",      u"race1",         u"race2"};

CDB_QRBDatabase* WeekEndDb() { return CDB_QRBDatabase::Instance(); }

// True for 2 to 11, the sessions for which session - 2 is a valid slot of the per-session arrays.
// Code that indexes them with a session from outside tests this first.
bool InWeekEnd(int32_t session) { return session >= DB::FREE_PRACTICE_1 && session <= DB::RACE_2; }
}  // namespace

CDB_WeekEndMng::CDB_WeekEndMng(CDB_RaceMng* manager) : CDB_GenericRace(manager) {
  m_eGameMode = DB::WEEKEND;
  // The two arrays have no initialisers of their own. Until the settings are read, factors of 1
  // leave the riders' time ratios unchanged.
  for (int i = 0; i < kSessions; ++i) {
    m_aafModificators[MIN_TIME_RANGE][i] = 1.f;
    m_aafModificators[MAX_TIME_RANGE][i] = 1.f;
    m_aafModificators[PROB_SPAWN][i] = 0.f;
    m_aafModificators[SLOW_LAP_MULT][i] = 1.f;
    m_aiFastLaps[i] = 1;
  }
}

CDB_WeekEndMng::~CDB_WeekEndMng() {
  // Only this weekend's own parts go: the database's session belongs to
  // whatever outlives the race manager.
  DeleteSessions();
  DB::DeleteArray(m_ppoParticipants);
}

// ---------------------------------------------------------------- sessions

int32_t CDB_WeekEndMng::NextSession(int32_t session) {
  // Session 1 leads to 2 and 11 to 12. From 12, or any number outside 1 to 11, the result is 0,
  // which loops over the sessions take as a stop.
  return session >= DB::SESSION_START && session <= DB::RACE_2 ? session + 1 : 0;
}

// Counts from 1, so session 2 gives 1 and session 11 gives 10; session 12 shares the 10. This is
// not the slot of the per-session arrays, which is session - 2.
int32_t CDB_WeekEndMng::GetSessionIndex(int32_t session) {
  if (session >= DB::FREE_PRACTICE_1 && session <= DB::RACE_2) return session - 1;
  return session == DB::SESSION_END ? 10 : 0;
}

int32_t CDB_WeekEndMng::CurrentSession() {
  CDB_QRBDatabase* db = WeekEndDb();
  return db ? db->m_eRaceSession : DB::SESSION_NONE;
}

bool CDB_WeekEndMng::IsSessionBeforeCurrent(int32_t session) const {
  const int32_t current = CurrentSession();
  // Before the first session nothing has been run.
  if (current < DB::FREE_PRACTICE_1 || current > DB::SESSION_END) return false;
  // Walks up from the first session and stops at the current one, which therefore does not count
  // as before itself. With session 6 current, 2 to 5 are before it; with 12 current, all ten are.
  // Session 1 never is.
  for (int32_t s = DB::FREE_PRACTICE_1; s != current && s != 0; s = NextSession(s))
    if (s == session) return true;
  return false;
}

// Sessions of one kind share a record, so a caller must also hand the session number to the record
// to get the right ranking or weather. The result is null before CreateSessions has run as well as
// outside 2 to 11.
CDB_WeekEndSession* CDB_WeekEndMng::GetSession(int32_t session) const {
  switch (session) {
    case DB::FREE_PRACTICE_1:
    case DB::FREE_PRACTICE_2: return m_poFreePractice;
    case DB::QUALIFYING_1:
    case DB::QUALIFYING_2: return m_poQualifying;
    case DB::SUPERPOLE_1:
    case DB::SUPERPOLE_2:
    case DB::SUPERPOLE_3: return m_poSuperpole;
    case DB::WARM_UP: return m_poWarmUp;
    case DB::RACE_1:
    case DB::RACE_2: return m_poRace;
    default: return nullptr;
  }
}

CDB_GenericRace* CDB_WeekEndMng::GetSessionRecord(int32_t session) {
  CDB_WeekEndSession* s = GetSession(session);
  return s ? static_cast<CDB_GenericRace*>(s) : this;
}

IDB_TimedSession* CDB_WeekEndMng::GetTimedSession(int32_t session) const { return GetSession(session); }

CDB_Ranking* CDB_WeekEndMng::GetFreePracticeRanking(int32_t s) const {
  return (s == DB::FREE_PRACTICE_1 || s == DB::FREE_PRACTICE_2) && m_poFreePractice ? m_poFreePractice->GetRanking(s)
                                                                                      : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetQualifyingRanking(int32_t s) const {
  return (s == DB::QUALIFYING_1 || s == DB::QUALIFYING_2) && m_poQualifying ? m_poQualifying->GetRanking(s) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetQualifyingFinalRanking() const {
  return m_poQualifying ? m_poQualifying->GetFinalRanking(DB::QUALIFYING_2) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetSuperpoleRanking(int32_t s) const {
  return CDB_Superpole::FieldOf(s) && m_poSuperpole ? m_poSuperpole->GetRanking(s) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetSuperpoleFinalRanking() const {
  return m_poSuperpole ? m_poSuperpole->GetFinalRanking(DB::SUPERPOLE_3) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetWarmUpRanking() const {
  return m_poWarmUp ? m_poWarmUp->GetRanking(DB::WARM_UP) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetRaceFinalRanking(int32_t s) const {
  return m_poRace ? m_poRace->GetFinalRanking(s) : nullptr;
}
CDB_Ranking* CDB_WeekEndMng::GetCurrentSessionRanking() const {
  IDB_TimedSession* t = GetTimedSession();
  return t ? t->GetRanking(CurrentSession()) : nullptr;
}
void CDB_WeekEndMng::UpdateCurrentSessionRankings() {
  if (IDB_TimedSession* t = GetTimedSession()) t->UpdateLiveRanking();
}

// Both races take the final superpole ranking, so the result of the first race does not change the
// grid of the second.
CDB_Ranking* CDB_WeekEndMng::GetStartingRanking(int32_t session) const {
  switch (session) {
    case DB::SUPERPOLE_1: return GetQualifyingFinalRanking();
    case DB::SUPERPOLE_2: return GetSuperpoleRanking(DB::SUPERPOLE_1);
    case DB::SUPERPOLE_3: return GetSuperpoleRanking(DB::SUPERPOLE_2);
    case DB::RACE_1:
    case DB::RACE_2: return GetSuperpoleFinalRanking();
    default: return nullptr;
  }
}

// Free practice, qualifying and warm-up take the player and his opponents, up to
// TOTAL_COMPETITORS. A superpole has its fixed field, and a race has as many riders as its
// starting ranking, or 0 while there is none.
int32_t CDB_WeekEndMng::GetParticipantCount(int32_t session) const {
  if ((session >= DB::SESSION_START && session <= DB::FREE_PRACTICE_2) || session == DB::WARM_UP) {
    const int32_t n = m_uOpponents + 1;
    return n < DB::TOTAL_COMPETITORS ? n : DB::TOTAL_COMPETITORS;
  }
  if (const int32_t field = CDB_Superpole::FieldOf(session)) return field;
  if (session == DB::RACE_1 || session == DB::RACE_2) {
    const CDB_Ranking* start = GetStartingRanking(session);
    return start ? start->GetCount() : 0;
  }
  return 0;
}

int32_t CDB_WeekEndMng::GetRankedCount() const {
  const int32_t field = CDB_Superpole::FieldOf(CurrentSession());
  return field ? field : DB::TOTAL_COMPETITORS;
}

// In the open sessions i is a slot of the participant array, with the player at 0; in the
// superpoles and races it is a place in the starting ranking. The same i can therefore name
// another rider once the session number moves.
CDB_Pilot* CDB_WeekEndMng::GetParticipant(int32_t i) const {
  const int32_t s = CurrentSession();
  // m_uOpponents can differ from the value the array was built with, so i must lie within both the
  // array and the present field.
  if ((s >= DB::SESSION_START && s <= DB::FREE_PRACTICE_2) || s == DB::WARM_UP)
    return i >= 0 && static_cast<uint32_t>(i) < m_uParticipants && i < m_uOpponents + 1 ? m_ppoParticipants[i]
                                                                                       : nullptr;
  const CDB_Ranking* start = GetStartingRanking(s);
  const CDB_RankingItem* e = start && i >= 0 ? start->GetItem(static_cast<uint32_t>(i)) : nullptr;
  return e ? e->GetPilot() : nullptr;
}

// Riders are matched by key, not by pointer. Empty slots are passed over, and a null rider gives
// -1 like an unknown one.
int32_t CDB_WeekEndMng::FindParticipant(const CDB_Pilot* rider) const {
  for (uint32_t i = 0; rider && i < m_uParticipants; ++i)
    if (m_ppoParticipants[i] && m_ppoParticipants[i]->m_oKey == rider->m_oKey) return static_cast<int32_t>(i);
  return -1;
}

int32_t CDB_WeekEndMng::GetRaceLaps() const {
  const CDB_Track* t = CurrentTrack();
  return t ? t->RaceLaps(m_uLapsPercentage) : 0;
}

// The deciding session must already be over, since before that its ranking is not final; until
// then the answer is no. Superpole 1 looks at the combined qualifying, superpoles 2 and 3 at the
// superpole just before.
bool CDB_WeekEndMng::IsQualifiedForSuperpole(int32_t session) const {
  const CDB_Ranking* previous = nullptr;
  switch (session) {
    case DB::SUPERPOLE_1:
      if (IsSessionBeforeCurrent(DB::QUALIFYING_2)) previous = GetQualifyingFinalRanking();
      break;
    case DB::SUPERPOLE_2:
    case DB::SUPERPOLE_3:
      if (IsSessionBeforeCurrent(session - 1)) previous = GetSuperpoleRanking(session - 1);
      break;
    default: return false;
  }
  if (!previous) return false;
  // Places count from 0, so a field of n takes places 0 to n - 1. A negative place means that the
  // player is not classified.
  const int32_t at = previous->GetPosition(CurrentPilot());
  return at >= 0 && at < CDB_Superpole::FieldOf(session);
}

// Moves go forward only: the current session and those already over are refused, then those
// flagged to be skipped, then a superpole the player has not qualified for.
bool CDB_WeekEndMng::CanChangeToSession(int32_t session) const {
  if (session == CurrentSession() || IsSessionBeforeCurrent(session)) return false;
  if (InWeekEnd(session) && m_abSkip[session - 2]) return false;
  if (CDB_Superpole::FieldOf(session)) return IsQualifiedForSuperpole(session);
  return true;
}

// Goes by the current session, so Leave asks before it moves the number on. Places 0, 1 and 2 are
// the podium.
bool CDB_WeekEndMng::IsPlayerOnPodium() const {
  const int32_t s = CurrentSession();
  if (s != DB::RACE_1 && s != DB::RACE_2) return false;
  const CDB_Ranking* r = GetRaceFinalRanking(s);
  const int32_t at = r ? r->GetPosition(CurrentPilot()) : -1;
  return at >= 0 && at < 3;
}

// Without a record for the current session, as with session 1, the weekend's own weather answers.
// Prepare relies on this to get the weather from which the first session starts.
int32_t CDB_WeekEndMng::GetCurrentSessionWeather() const {
  const int32_t s = CurrentSession();
  const CDB_WeekEndSession* record = GetSession(s);
  return record ? record->GetWeather(s) : m_eWeather;
}

float CDB_WeekEndMng::GetModificator(int32_t session, EModificator which) const {
  const int32_t i = InWeekEnd(session) ? session - 2 : 0;
  return m_aafModificators[which][i];
}

int32_t CDB_WeekEndMng::GetFastLaps(int32_t session) const {
  return m_aiFastLaps[InWeekEnd(session) ? session - 2 : 0];
}

// ---------------------------------------------------------------- data

void CDB_WeekEndMng::ReadXML(CKD_AbsXmlElement* element) {
  CDB_GenericRace::ReadXML(element);
  ReadSettings(element);
}

void CDB_WeekEndMng::ReadSettings(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    uint8_t v = 0;
    if (DB::ReadByte(&v, c, u"LapsPercentage")) {
      // A percentage of 0 is ignored and the value held before stays, which is 100 at first.
      if (v) m_uLapsPercentage = v;
    } else if (DB::NameIs(c, u"AI")) {
      ReadModificators(c);
    }
  }
  // The result is not used here: a combination that fails is logged, but the settings stay as
  // read.
  CheckModificators();
}

void CDB_WeekEndMng::ReadModificators(CKD_AbsXmlElement* ai) {
  for (CKD_AbsXmlElement* m = DB::FirstElement(ai); m; m = DB::NextElement(m)) {
    if (!DB::NameIs(m, u"SessionModificators")) continue;
    const char16_t* word = DB::AttributeOrEmpty(m, u"session");
    int i = 0;  // an unknown session names the first
    for (int k = 0; k < kSessions; ++k)
      if (GenericLib::KDwcsicmp(word, kWeekEndSessionWords[k]) == 0) i = k;
    for (CKD_AbsXmlElement* v = DB::FirstElement(m); v; v = DB::NextElement(v)) {
      // Each reader takes the element only if its name matches, so the first match ends the chain.
      // A value the element leaves out keeps what it had, and a later element for the same session
      // overwrites an earlier one.
      if (DB::ReadFloat(&m_aafModificators[MIN_TIME_RANGE][i], v, u"MinTimeRange")) continue;
      if (DB::ReadFloat(&m_aafModificators[MAX_TIME_RANGE][i], v, u"MaxTimeRange")) continue;
      if (DB::ReadFloat(&m_aafModificators[PROB_SPAWN][i], v, u"ProbSpawn")) continue;
      if (DB::ReadFloat(&m_aafModificators[SLOW_LAP_MULT][i], v, u"SlowLapMult")) continue;
      DB::ReadInt(&m_aiFastLaps[i], v, u"NOfFastLap");
    }
  }
}

// Tests the width of the range from which MakeLapRule draws lap times, for every session, rider
// and condition. Without a list of riders there is nothing to test and the result is true.
bool CDB_WeekEndMng::CheckModificators() const {
  CDB_QRBDatabase* db = WeekEndDb();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  const CDB_Track* track = CurrentTrack();
  bool ok = true;
  for (int i = 0; riders && i < kSessions; ++i)
    for (uint32_t r = 0; r < riders->GetCount(); ++r)
      for (int wet = 0; wet < 2; ++wet) {
        const SDB_PilotAI& ai = riders->GetItem(r)->GetAI(wet != 0);
        float rmax = ai.MaxQualTimeRatio, rmin = ai.MinQualTimeRatio;
        // Without a current track the riders' own ratios count.
        if (const SDB_PilotAI::SPrefTrack* pref = track ? ai.FindPrefTrack(track->m_oKey) : nullptr)
          rmax = pref->m_fMaxQualTimeRatio, rmin = pref->m_fMinQualTimeRatio;
        // With rider ratios of 1.02 to 1.05, modificators of 1.04 for the minimum and 1 for the
        // maximum give 1.05 - 1.0608, which is below 0 and is reported. A width of exactly 0 fails
        // too.
        if (rmax * m_aafModificators[MAX_TIME_RANGE][i] - rmin * m_aafModificators[MIN_TIME_RANGE][i] > 0.f) continue;
        ok = false;
        ORV::Report("TimeRangeModificators invalid for DB::EKD_RaceSession %d, Pilot %u_%s and condition %s", i + 2,
                    r, "", wet ? "Wet" : "Dry");
      }
  return ok;
}

// ---------------------------------------------------------------- running

void CDB_WeekEndMng::BuildParticipants() {
  DB::DeleteArray(m_ppoParticipants);
  // Set to 0 before the allocation, so that a failed one leaves no count over a missing array;
  // GetParticipant and FindParticipant index by this count.
  m_uParticipants = 0;
  CDB_QRBDatabase* db = WeekEndDb();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  uint32_t n = m_uOpponents + 1u;
  if (n > static_cast<uint32_t>(DB::TOTAL_COMPETITORS)) n = DB::TOTAL_COMPETITORS;
  m_ppoParticipants = DB::NewArray<CDB_Pilot*>(n);
  if (!m_ppoParticipants) return;
  CDB_Pilot* player = CurrentPilot();
  // The player takes slot 0 even when there is none selected, in which case the slot holds null.
  m_ppoParticipants[0] = player;
  uint32_t k = 1;
  for (uint32_t i = 0; riders && i < riders->GetCount() && k < n; ++i) {
    CDB_Pilot* r = riders->GetItem(i);
    // The player is on the riders' list as well and must not enter twice.
    if (player && r->m_oKey == player->m_oKey) continue;
    m_ppoParticipants[k++] = r;
  }
  // A short list leaves empty slots at the end that still count: with 4 opponents wanted and 2
  // other riders found, slots 0 to 2 are filled, 3 and 4 are null, and m_uParticipants is 5.
  for (uint32_t i = k; i < n; ++i) m_ppoParticipants[i] = nullptr;
  m_uParticipants = n;
}

void CDB_WeekEndMng::CreateSessions() {
  // Each record copies the weekend's generic race part when it is built, so that part must be set
  // up first. Prepare does so by calling the base class before this.
  DeleteSessions();
  m_poQualifying = DB::New<CDB_Qualifying>(this);
  m_poFreePractice = DB::New<CDB_FreePractice>(this);
  m_poSuperpole = DB::New<CDB_Superpole>(this);
  m_poWarmUp = DB::New<CDB_WarmUp>(this);
  m_poRace = DB::New<CDB_Race>(this);
  // It is all or none. HasSessions looks at the qualifying record alone, so a partial set would
  // pass for a complete one and Prepare would use a null record.
  if (!m_poQualifying || !m_poFreePractice || !m_poSuperpole || !m_poWarmUp || !m_poRace) DeleteSessions();
}

void CDB_WeekEndMng::DeleteSessions() {
  DB::Delete(m_poQualifying);
  DB::Delete(m_poFreePractice);
  DB::Delete(m_poSuperpole);
  DB::Delete(m_poWarmUp);
  DB::Delete(m_poRace);
}

void CDB_WeekEndMng::Prepare() {
  CDB_GenericRace::Prepare();
  BuildParticipants();
  CreateSessions();
  CDB_QRBDatabase* db = WeekEndDb();
  // Without records the session number stays where it was, so the weekend does not start.
  if (!db || !HasSessions()) return;
  // Each session may change the weather of the next.
  int32_t w = GetCurrentSessionWeather();
  CDB_Track* track = CurrentTrack();
  // w begins as the current weather and may change after each session. A record's first session
  // takes it through SetWeather; the second ones of qualifying, free practice and race have fields
  // of their own.
  for (int32_t s = DB::FREE_PRACTICE_1; s <= DB::RACE_2; ++s) {
    switch (s) {
      case DB::QUALIFYING_2: m_poQualifying->m_iWeather4 = w; break;
      case DB::FREE_PRACTICE_2: m_poFreePractice->m_iWeather5 = w; break;
      case DB::RACE_2: m_poRace->m_iWeather11 = w; break;
      // Superpoles 2 and 3 store no weather, but w still moves on for them, so the warm-up is
      // three possible changes away from superpole 1.
      case DB::SUPERPOLE_2:
      case DB::SUPERPOLE_3: break;
      default: GetSession(s)->SetWeather(w); break;
    }
    if (track) w = track->PickWeatherChange(w);
  }
  // What was pending before the weekend goes before the first session is
  // announced, so that its announcement stays.
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->Clear();
  if (db->m_poAchievements) db->m_poAchievements->OnWeekEndReset();
  // The number must be 1 on entry to arrive at the first session. From 12 or from outside 1 to 11
  // it would become 0, for which StartSession finds no record.
  db->m_eRaceSession = NextSession(db->m_eRaceSession);
  SetSessionDate(db->m_eRaceSession);
  StartSession(db->m_eRaceSession);
}

// Must run once for each session entered, because the later steps add a day to the date already
// held; a second call for the same session would move it again.
void CDB_WeekEndMng::SetSessionDate(int32_t session) {
  if (session == DB::FREE_PRACTICE_1) {
    if (m_poManager) {
      CDB_Date date;
      int32_t weekday = 0;
      if (m_poManager->FindEventDate(CurrentTrack(), &date, &weekday)) {
        // The weekend opens two days ahead of the event, and the two later steps of one day bring
        // the date back to it. If the event is not found, the date stays as it was.
        m_oDate = date.SubtractDays(2);
        // The remainder of a negative number is negative in C++, so 7 is added before the second
        // one: weekday 1 gives -1, then 6.
        m_oWeekday.m_iWeekday = ((weekday - 2) % 7 + 7) % 7;
      }
    }
  } else if (session == DB::QUALIFYING_2 || session == DB::SUPERPOLE_2) {
    m_oDate.NextDay();
    m_oWeekday.m_iWeekday = (m_oWeekday.m_iWeekday + 1) % 7;
  }
}

void CDB_WeekEndMng::PushAdvice(const char* category, const char* name) const {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance();
  IKD_RaceSide* race = KD_GetRaceSide();
  if (advices) advices->PushAdvice(race ? race->GetRaceClock() : 0.f, SDB_Key(category), SDB_Key(name), -1);
}

void CDB_WeekEndMng::StartSession(int32_t session) {
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->RemoveByShowMode(DB::ONE_SESSION);
  const bool superpole = CDB_Superpole::FieldOf(session) != 0;
  // Advice is meant for a session the player will ride, so a superpole he missed and the sessions
  // passed over in a jump stay silent. Their records are still started below.
  if ((!superpole || IsQualifiedForSuperpole(session)) && (!m_bJumping || session == m_iJumpTarget)) {
    const CDB_WeekEndSession* record = GetSession(session);
    const bool wet = record && IsWetWeather(record->GetWeather(session));
    bool changed = true;
    // The first session has none before it, so its weather is always announced. Later ones
    // announce it only when wet turns to dry or the reverse.
    if (session != DB::FREE_PRACTICE_1) {
      const int32_t previous = session - 1;
      const CDB_WeekEndSession* before = GetSession(previous);
      changed = before && IsWetWeather(before->GetWeather(previous)) != wet;
    }
    if (record && changed) PushAdvice("Weather", wet ? "Wet" : "Dry");
    if (superpole) {
      const char* names[] = {"Session 1", "Session 2", "Session 3"};
      PushAdvice("Superpole", names[session - DB::SUPERPOLE_1]);
    }
  }
  // The session number has already moved here, which FillParticipants needs since it asks for the
  // riders of the current session.
  if (CDB_WeekEndSession* record = GetSession(session)) {
    record->FillParticipants(session);
    record->OnSessionStart(session);
  }
}

void CDB_WeekEndMng::Leave() {
  CDB_GenericRace::Leave();
  CDB_QRBDatabase* db = WeekEndDb();
  if (!db) return;
  // Injury and podium concern the session being left, so both come before the number moves. The
  // injury may also set the skip flag that is tested for the next session below.
  CheckRiderInjury(db->m_eRaceSession);
  if (IsPlayerOnPodium()) PushAdvice("Session Stats", "Podium");
  const int32_t next = NextSession(db->m_eRaceSession);
  db->m_eRaceSession = next;
  SetSessionDate(next);
  if (next == DB::SESSION_END) {
    SetWeather(kRandomWeather);
  } else if (next != 0) {
    StartSession(next);
    // The target is one session further, so this simulates just the next one. That session's Leave
    // returns to this function and deals with the one after it in the same way.
    if (m_abSkip[next - 2])
      SimulateUntil(NextSession(next));
    else if (CDB_Superpole::FieldOf(next) && !IsQualifiedForSuperpole(next))
      SimulateUntil(NextSession(next));
  }
  // With skipped sessions the nested calls reach this first, so the manager hears once for each
  // session left, the last one first.
  if (m_poManager && (db->m_eGameMode == DB::WEEKEND || db->m_eGameMode == DB::CHAMPIONSHIP) &&
      m_poManager->IsChampionshipWeekend())
    m_poManager->OnChampionshipSessionLeft();
}

// Takes each session through the calls a ridden one gets: Prepare makes the live ranking,
// SimulateSession may fill it, and Leave stores it and moves the number on. Without that last step
// the loop would not advance.
void CDB_WeekEndMng::SimulateUntil(int32_t target) {
  if (IsSessionBeforeCurrent(target)) return;
  for (int32_t s = CurrentSession(); s != target; s = CurrentSession()) {
    CDB_WeekEndSession* record = GetSession(s);
    // Sessions 1 and 12 have no record, which ends the loop if the target is never met.
    if (!record) return;
    record->Prepare();
    record->SimulateSession();
    record->Leave();
    // One Leave can pass the target. If 6 and 7 are both skipped, the call with target 7 simulates
    // 6, the nested call simulates 7, and the number comes back as 8; a test for equality alone
    // would run on through the weekend.
    if (IsSessionBeforeCurrent(target)) return;
  }
}

// Goes by how far the rider's damage exceeds the allowed maximum, which is 0 without a
// configuration. An excess of up to 10 flags just the session being left.
void CDB_WeekEndMng::CheckRiderInjury(int32_t session) {
  const IDB_TimedSession* record = GetTimedSession(session);
  const CDB_GameConfig* config = CDB_GameConfig::Instance();
  const float max = config ? config->GetDamageConfig().HumanMaxDamage : 0.f;
  const float d = (record ? record->GetRiderDamage() : 0.f) - max;
  if (!(d > 0.f) || !InWeekEnd(session)) return;
  m_abSkip[session - 2] = true;
  if (!(d > 10.f)) return;
  // Each further session flagged uses up 5 of the remainder, until less than 5 is left or the
  // weekend ends. An excess of 17 starts at 12, falls to 7 and then to 2, so the next two sessions
  // are skipped.
  float b = d - 5.f;
  int flagged = 0;
  int32_t s = NextSession(session);
  while (s != DB::SESSION_END && s != 0) {
    m_abSkip[s - 2] = true;
    ++flagged;
    s = NextSession(s);
    b -= 5.f;
    if (b < 5.f) break;
  }
  PushAdvice("Rider", flagged == 0 ? "Low Injury" : s == DB::SESSION_END ? "High Injury" : "Skip The Week End");
}

void CDB_WeekEndMng::CheckBikeStatus(int32_t session) {
  if (session == DB::SESSION_NONE || session == DB::SESSION_START || session == DB::SESSION_END) return;
  IKD_RaceSide* race = KD_GetRaceSide();
  SKD_HumanRiderState state;
  if (!race || !race->GetHumanRiderState(&state)) return;
  const CDB_GameConfig* config = CDB_GameConfig::Instance();
  const float max = config ? config->GetDamageConfig().VehicleMaxDamage : 0.f;
  const float m = state.MaxBikeDamage();
  // The steps run from the worst down and go by percent of the maximum. With a maximum of 80,
  // damage of 81 is destroyed, 40 to 80 is the middle step, 9 is 11.25 percent and the lowest, and
  // 8 gives no advice. The test for max above 0 keeps the division valid.
  if (m > max)
    PushAdvice("Bike Status", "Bike Destroyed");
  else if (max > 0.f && m * 100.f / max >= 50.f)
    PushAdvice("Bike Status", "99 Damaged");
  else if (max > 0.f && m * 100.f / max > 10.f)
    PushAdvice("Bike Status", "49 Damaged");
  // Comes last, since the damage read above is gone afterwards; the next session then counts from
  // a fresh bike.
  race->ResetHumanBikeDamage();
}

void CDB_WeekEndMng::Reset() {
  DeleteSessions();
  DB::DeleteArray(m_ppoParticipants);
  m_uParticipants = 0;
  // Prepare does not clear these flags, so without this an injury would carry over into the next
  // weekend.
  for (bool& s : m_abSkip) s = false;
  m_bWeekEndFinished = false;
  if (CDB_QRBDatabase* db = WeekEndDb()) db->m_eRaceSession = DB::SESSION_NONE;
}

// ---------------------------------------------------------------- saves

void CDB_WeekEndMng::Serialize(uint16_t id) {
  CDB_GenericRace::Serialize(id);
  if (id != 1 && id != 2) return;
  CDB_QRBDatabase* db = WeekEndDb();
  const bool ownSave = db && id == 1 && db->m_eGameMode == DB::WEEKEND &&
                       !(m_poManager && m_poManager->IsChampionshipWeekend());
  // The weekend's own save holds just the generic part while no weekend is running; a load must
  // leave at the same point to stay in step.
  if (ownSave && db->m_eRaceSession == DB::SESSION_NONE) return;
  // IsWriting is true when values go from the image into the objects, which is a load.
  if (ownSave && IsWriting()) {
    // The weekend being loaded gets its participants and session records
    // before they are read.
    const int32_t session = db->m_eRaceSession;
    // Prepare moves the number on by one and starts the first session, so it is given 1 and the
    // loaded number is put back afterwards. The date and skip flags it leaves are then overwritten
    // by the reads below.
    db->m_eRaceSession = DB::SESSION_START;
    Prepare();
    db->m_eRaceSession = session;
  }
  SerializeGUInt8(&m_uLapsPercentage);
  SerializeObj(&m_oDate, id);
  SerializeObj(&m_oWeekday, id);
  for (bool& s : m_abSkip) SerializeGBool(&s);
  SerializeGBool(&m_bWeekEndFinished);
  if (id == 1) SerializeSessions(id);
}

void CDB_WeekEndMng::SerializeSessions(uint16_t id) {
  CDB_QRBDatabase* db = WeekEndDb();
  // The real records are used only when this is the manager's current weekend and has its records;
  // otherwise temporary ones of the same kinds take their places in the same order.
  if (db && db->m_eRaceSession != DB::SESSION_NONE && HasSessions() && m_poManager &&
      m_poManager->GetCurrentWeekEnd() == this && db->m_eGameMode != DB::ONLINE_CHAMPIONSHIP) {
    SerializeObj(m_poQualifying, id);
    SerializeObj(m_poFreePractice, id);
    SerializeObj(m_poSuperpole, id);
    SerializeObj(m_poWarmUp, id);
    SerializeObj(m_poRace, id);
    return;
  }
  // The image keeps one layout whether or not a weekend runs.
  CDB_Qualifying q(this);
  CDB_FreePractice f(this);
  CDB_Superpole s(this);
  CDB_WarmUp w(this);
  CDB_Race r(this);
  // The temporaries copy the weekend's weather, and SerializeSessionWeather fails a loaded value
  // outside sunny to rainy, so each starts from a valid one. Whatever a load puts into them goes
  // when the function ends.
  for (CDB_GenericRace* t : std::initializer_list<CDB_GenericRace*>{&q, &f, &s, &w, &r}) t->SetWeather(DB::WEATHER_SUNNY);
  SerializeObj(&q, id);
  SerializeObj(&f, id);
  SerializeObj(&s, id);
  SerializeObj(&w, id);
  SerializeObj(&r, id);
}
