/*
 * Carries a season through its calendar. Start builds it with BuildSeason, Prepare and Leave
 * bracket the running of the embedded weekend, and NextEvent moves on or closes the season. Leave
 * copies results into the event's history, from which UpdateStandings adds points. m_uEventIndex
 * picks both the calendar event and the history entry, so the history is sized from the calendar.
 * Loading goes through BuildSeason as well, but with the saved game mode and session put back
 * afterwards.
 */
#include "gamelib/database/weekend/CDB_Championship.h"

#include <algorithm>

#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_Race.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_Superpole.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/master/DBArray.h"

namespace {
constexpr uint32_t kChampionshipPoints[CDB_Championship::kScoringPositions] = {25, 20, 16, 13, 11, 10, 9, 8,
                                                                              7,  6,  5,  4,  3,  2,  1};

// Null when there is no database or no calendar; GetEventCount turns that into 0 events, which
// BuildSeason refuses.
CDB_ChampionshipEventList* ChampionshipEvents() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poChampionshipEvents : nullptr;
}
}  // namespace

void CDB_Championship::SPilotPoints::Serialize(uint16_t id) {
  if (id != 2) return;
  int32_t key = m_poPilot ? m_poPilot->m_oKey.m_iKey : SDB_Key("").m_iKey;
  SerializeGInt32(&key);
  // Key and points go through locals, so a load that fails on an unknown rider leaves the row as
  // it was.
  uint32_t points = m_uPoints;
  SerializeGUInt32(&points);
  if (!IsWriting()) return;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Pilot* pilot = db && db->m_poPilots ? db->m_poPilots->FindById(SDB_Key(key)) : nullptr;
  // The empty key is the saved form of a row without a rider and loads as null; any other key must
  // be found in the rider list.
  if (!pilot && !(SDB_Key(key) == SDB_Key(""))) {
    FailPass();
    return;
  }
  m_poPilot = pilot;
  m_uPoints = points;
}

CDB_Championship::CDB_Championship(CDB_RaceMng* manager) : CDB_GenericRace(manager), m_oWeekEnd(manager) {
  m_eGameMode = DB::CHAMPIONSHIP;
}

// The managers this would reset may already be gone at teardown: only the
// championship's own memory goes here.
CDB_Championship::~CDB_Championship() { FreeHistory(); }

void CDB_Championship::FreeHistory() {
  DB::DeleteArray(m_poHistory);
  // With the count at 0 GetHistory returns null for any index.
  m_uHistory = 0;
}

uint32_t CDB_Championship::GetEventCount() const {
  const CDB_ChampionshipEventList* events = ChampionshipEvents();
  return events ? events->GetCount() : 0;
}

// Position 0 gives 25, position 14 gives 1, and position 15 is past the table and gives 0.
uint32_t CDB_Championship::PointsFor(uint32_t position) {
  return position < kScoringPositions ? kChampionshipPoints[position] : 0;
}

// ---------------------------------------------------------------- season

bool CDB_Championship::Start() {
  // The achievements are told after the season has been built, so a refused start does not touch
  // their progress.
  if (!BuildSeason()) return false;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poAchievements) db->m_poAchievements->OnChampionshipReset();
  return true;
}

bool CDB_Championship::BuildSeason() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  const uint32_t events = GetEventCount();
  // The standings take riders by index: a shorter list cannot fill them.
  if (!riders || riders->GetCount() < static_cast<uint32_t>(DB::TOTAL_COMPETITORS) || events == 0) return false;
  // The new history is allocated before the old one is freed: if memory runs out, the present
  // season is still whole.
  CDB_EventHistory* history = DB::NewArray<CDB_EventHistory>(events);
  if (!history) return false;
  FreeHistory();
  m_poHistory = history;
  m_uHistory = events;
  // The opening order is that of the rider list. It matters later, because the stable sort keeps
  // it among riders equal on points.
  for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
    m_aoStandings[i].m_poPilot = riders->GetItem(static_cast<uint32_t>(i));
    m_aoStandings[i].m_uPoints = 0;
  }
  if (m_poManager) m_poManager->SetCurrentWeekend(&m_oWeekEnd);
  // The index is taken as it stands: 0 after Reset, or the saved one when Serialize has just
  // loaded it.
  SetEvent(m_uEventIndex);
  return true;
}

// Puts the event's track, date and weekday in place but does not store index; the callers keep
// m_uEventIndex. An index past the calendar changes nothing.
void CDB_Championship::SetEvent(uint32_t index) {
  const CDB_ChampionshipEventList* events = ChampionshipEvents();
  const CDB_ChampionshipEvent* e = events ? events->GetItem(index) : nullptr;
  if (!e) return;
  if (m_poManager) m_poManager->SetTrack(e->m_poTrack);
  m_oWeekEnd.m_oDate = e->GetDate();
  m_oWeekEnd.m_oWeekday = e->GetWeekday();
}

void CDB_Championship::NextEvent() {
  m_oWeekEnd.Reset();
  ++m_uEventIndex;
  // With 10 events, leaving the last one moves the index from 9 to 10 and falls through to the
  // cup. The index then stays equal to the event count, a value Serialize accepts.
  if (!m_poHistory || m_uEventIndex < GetEventCount()) {
    SetEvent(m_uEventIndex);
    return;
  }
  // The season is over: the cup goes to a player who leads it.
  const CDB_Pilot* player = CurrentPilot();
  // Row 0 leads because UpdateStandings sorts the rows, so the last race must have been counted
  // before this runs. A player level on points but in a lower row gets no cup.
  const CDB_Pilot* first = m_aoStandings[0].m_poPilot;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (player && first && first->m_oKey == player->m_oKey && db && db->m_poShop)
    db->m_poShop->m_oCups.UnlockCup(SDB_Key("ChampionshipCup"));
}

int32_t CDB_Championship::GetPilotPosition(const SDB_Key& pilot) const {
  for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i)
    if (m_aoStandings[i].m_poPilot && m_aoStandings[i].m_poPilot->m_oKey == pilot) return i + 1;
  return 0;
}

CDB_Pilot* CDB_Championship::GetPilotAtPosition(uint32_t i) const {
  return i < static_cast<uint32_t>(DB::TOTAL_COMPETITORS) ? m_aoStandings[i].m_poPilot : nullptr;
}

// A rider without points also gives 0; GetPilotPosition tells that from a rider who is absent.
uint32_t CDB_Championship::GetPilotPoints(const SDB_Key& pilot) const {
  const int32_t at = GetPilotPosition(pilot);
  return at ? m_aoStandings[at - 1].m_uPoints : 0;
}

bool CDB_Championship::IsChampion(const CDB_Pilot* pilot) const {
  const uint32_t events = GetEventCount();
  const CDB_Pilot* first = m_aoStandings[0].m_poPilot;
  // True only between the end of the last weekend and the NextEvent that moves the index on: with
  // 10 events the index must be 9. Testing events first keeps events - 1 from wrapping round at 0.
  return pilot && first && events && m_uEventIndex == events - 1 &&
         CDB_WeekEndMng::CurrentSession() == DB::SESSION_END && first->m_oKey == pilot->m_oKey;
}

void CDB_Championship::ClearPoints() {
  // Riders and their row order stay; only the totals go.
  for (SPilotPoints& p : m_aoStandings) p.m_uPoints = 0;
}

// Adds to the running totals rather than working them out afresh, so a second call in the same
// state would count the same race again.
void CDB_Championship::UpdateStandings() {
  const CDB_EventHistory* h = GetHistory(m_uEventIndex);
  if (!h) return;
  const bool raceTwoOver = CDB_WeekEndMng::CurrentSession() == DB::SESSION_END;
  for (SPilotPoints& p : m_aoStandings) {
    if (!p.m_poPilot) continue;
    const SDB_Key key = p.m_poPilot->m_oKey;
    // Race 1 counts when it ends (session 11); race 2 when the weekend
    // ends, and race 1 must not count again then.
    const CDB_EventHistory::SKD_RaceRankingItem* r1 = raceTwoOver ? nullptr : h->FindRaceItem(1, key);
    // A time of exactly -1 marks a rider without a result, who scores nothing whatever the row. A
    // first place in race 1 and a third in race 2 bring 25 + 16 = 41 over the two calls.
    if (r1 && r1->m_fRaceTime != -1.f) p.m_uPoints += PointsFor(r1->m_uPosition);
    const CDB_EventHistory::SKD_RaceRankingItem* r2 = h->FindRaceItem(2, key);
    if (r2 && r2->m_fRaceTime != -1.f) p.m_uPoints += PointsFor(r2->m_uPosition);
  }
  // Stable: riders equal on points keep their order, so saves and screens
  // agree.
  std::stable_sort(std::begin(m_aoStandings), std::end(m_aoStandings),
                   [](const SPilotPoints& a, const SPilotPoints& b) { return a.m_uPoints > b.m_uPoints; });
}

// ---------------------------------------------------------------- race kind

void CDB_Championship::ReadXML(CKD_AbsXmlElement* element) {
  CDB_GenericRace::ReadXML(element);
  if (m_oWeekEnd.m_oKey.IsEmpty()) m_oWeekEnd.m_oKey = m_oKey;
  m_oWeekEnd.ReadSettings(element);
}

void CDB_Championship::Prepare() {
  CDB_GenericRace::Prepare();
  // The mode is WEEKEND from here on, which Serialize later takes as the sign that the weekend's
  // sessions must be prepared again on loading.
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->SetGameMode(DB::WEEKEND);
  m_oWeekEnd.Prepare();
}

void CDB_Championship::Leave() {
  CDB_GenericRace::Leave();
  CDB_EventHistory* h = GetHistory(m_uEventIndex);
  if (!h) return;
  const CDB_ChampionshipEventList* events = ChampionshipEvents();
  if (const CDB_ChampionshipEvent* e = events ? events->GetItem(m_uEventIndex) : nullptr) h->m_oEvent = e->m_oKey;
  const int32_t s = CDB_WeekEndMng::CurrentSession();
  // Results are copied during either race and in any session after race 1; the superpole below
  // follows the same pattern.
  if (s == DB::RACE_1 || s == DB::RACE_2 || m_oWeekEnd.IsSessionBeforeCurrent(DB::RACE_1))
    h->SetRaces(m_oWeekEnd.m_poRace);
  if (CDB_Superpole::FieldOf(s) || m_oWeekEnd.IsSessionBeforeCurrent(DB::SUPERPOLE_1))
    h->SetSuperpoleWinner(m_oWeekEnd.m_poSuperpole);
  // Must come last, as it reads the race results just copied into the history.
  UpdateStandings();
}

void CDB_Championship::Reset() {
  // Without a history no season was built, so the weekend, the points and the database's mode are
  // left alone; the manager's current weekend and the finished flag are cleared either way.
  if (m_poHistory) {
    m_oWeekEnd.Reset();
    FreeHistory();
    m_uEventIndex = 0;
    ClearPoints();
    m_uLoaded = 0;
    if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->m_eGameMode = DB::CHAMPIONSHIP;
  }
  if (m_poManager) m_poManager->SetCurrentWeekend(nullptr);
  m_bChampionshipFinished = false;
}

// ---------------------------------------------------------------- saves

void CDB_Championship::Serialize(uint16_t id) {
  CDB_GenericRace::Serialize(id);
  if (id != 2) return;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const uint32_t events = GetEventCount();
  // Read into a local and checked before use. An index equal to the event count passes, since that
  // is where a finished season stands.
  uint8_t index = m_uEventIndex;
  SerializeGUInt8(&index);
  if (IsWriting()) {
    // An index past the calendar's end would name an event that is not
    // there.
    if (index > events) {
      FailPass();
      return;
    }
    m_uEventIndex = index;
  }
  // The weekend is walked twice: with 2 here, ahead of any rebuild, and with 1 further down, once
  // its sessions exist.
  SerializeObj(&m_oWeekEnd, 2);
  // The image's game mode (read before this walk) tells whether a
  // championship runs in it: only then is it rebuilt, so that putting back
  // the state of a failed load starts nothing that was not running.
  const bool running = db && (db->m_eGameMode == DB::CHAMPIONSHIP || db->m_eGameMode == DB::WEEKEND);
  if (IsWriting() && !running && db && m_poHistory) {
    // What an earlier (failed) pass started goes again.
    const int32_t session = db->m_eRaceSession;
    m_oWeekEnd.Reset();
    db->m_eRaceSession = session;
    FreeHistory();
    if (m_poManager) m_poManager->SetCurrentWeekend(nullptr);
  }
  if (IsWriting() && running) {
    // The championship is rebuilt (and its weekend's sessions created)
    // before their contents are read.
    const int32_t mode = db->m_eGameMode, session = db->m_eRaceSession;
    // The rebuild needs its own mode and session for a while. The loaded values wait in the two
    // locals and go back on the failing path as well as on the good one.
    db->SetGameMode(DB::CHAMPIONSHIP);
    if (!BuildSeason()) {
      db->m_eGameMode = mode;
      db->m_eRaceSession = session;
      FailPass();
      return;
    }
    if (mode == DB::WEEKEND) {
      db->m_eRaceSession = DB::SESSION_START;
      db->m_eGameMode = DB::WEEKEND;
      // Date and weekday are held over Prepare, so that they stand afterwards as they did before
      // it.
      const CDB_Date date = m_oWeekEnd.m_oDate;
      const CDB_Weekday weekday = m_oWeekEnd.m_oWeekday;
      // The base Prepare is called directly, because this class's own would go through SetGameMode
      // again; the mode is assigned by hand just above.
      CDB_GenericRace::Prepare();
      m_oWeekEnd.Prepare();
      m_oWeekEnd.m_oDate = date;
      m_oWeekEnd.m_oWeekday = weekday;
    }
    db->m_eGameMode = mode;
    db->m_eRaceSession = session;
    m_uLoaded = 1;
  }
  SerializeObj(&m_oWeekEnd, 1);
  if (m_poHistory && m_uHistory == events) {
    for (uint32_t i = 0; i < events; ++i) SerializeObj(&m_poHistory[i], 2);
  } else {
    // One layout whether or not a championship runs.
    for (uint32_t i = 0; i < events; ++i) {
      // A blank entry takes the place of a real one: saving puts out blank values, and loading
      // reads past the stored ones and drops them.
      CDB_EventHistory empty;
      SerializeObj(&empty, 2);
    }
  }
  // Must follow the rebuild, which sets the rows to rider list order with 0 points and would wipe
  // what is loaded here.
  for (SPilotPoints& p : m_aoStandings) SerializeObj(&p, 2);
  SerializeGBool(&m_bChampionshipFinished);
}
