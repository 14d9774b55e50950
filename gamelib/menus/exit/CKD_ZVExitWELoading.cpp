/*
 * Turns the rankings of a race weekend into pages of standings. The constructor clears the rows,
 * has Fill copy the rankings when the current race belongs to a weekend, and then calls
 * RefreshPage, which also copes with having no pages. Fill asks TablesOf which sessions to show,
 * copies their rows and lets BuildPages cut them into pages. From then on RefreshPage and FillRows
 * work from the page offset, which counts lines and not pages, so both divide it by kLines to find
 * their page entry.
 */
#include "gamelib/menus/exit/CKD_ZVExitWELoading.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

namespace {

// The superpole's runs have fixed fields: 20, 16 and 8 riders.
int WeekendSuperpoleCount(int session) { return session == 6 ? 20 : session == 7 ? 16 : session == 8 ? 8 : 0; }

CDB_Ranking* WeekendRankingOf(CDB_WeekEndMng* weekend, int session) {
  switch (session) {
    case 2:
    case 5: return weekend->GetFreePracticeRanking(session);
    case 3:
    case 4: return weekend->GetQualifyingRanking(session);
    case 6:
    case 7:
    case 8: return weekend->GetSuperpoleRanking(session);
    case 9: return weekend->GetWarmUpRanking();
    case 10:
    case 11: return weekend->GetRaceFinalRanking(session);
    default: return nullptr;
  }
}

}  // namespace

bool CKD_ZVExitWELoading::TablesOf(int session, STables* out) {
  // Each row reads: session, the sessions of its tables, first title column, superpole flag.
  // Session 4 gives the tables of 3 and 4 with title columns 2 and 3.
  static const struct {
    int session;
    STables tables;
  } kSessions[] = {
      {2, {{2, 0, 0}, 0, false}},  {5, {{2, 5, 0}, 0, false}},  {3, {{3, 0, 0}, 2, false}},
      {4, {{3, 4, 0}, 2, false}},  {6, {{6, 0, 0}, 4, true}},   {7, {{6, 7, 0}, 4, true}},
      {8, {{6, 7, 8}, 4, true}},   {9, {{9, 0, 0}, 7, false}},  {10, {{10, 0, 0}, 8, false}},
      {11, {{10, 11, 0}, 8, false}},
      // After the last race the weekend has no session of its own to show
      // (there is no ranking of a session 12): its two races, as after race 2.
      {12, {{10, 11, 0}, 8, false}},
  };
  for (const auto& s : kSessions)
    if (s.session == session) {
      *out = s.tables;
      return true;
    }
  return false;
}

int CKD_ZVExitWELoading::BuildPages(const STables& tables, const int counts[kTables], SPage* pages, int* startPage) {
  int n = 0, lastTableStart = 0;
  for (int k = 0; k < kTables && tables.sessions[k]; ++k) {
    // An empty table takes no page, yet k still moves on, so titles stay with their sessions:
    // session 4 with counts 0 and 12 opens on table 1 with title column 3 and page number 1.
    if (counts[k] <= 0) continue;
    lastTableStart = n;
    // A table's pages start at places 0, kLines, 2 * kLines and so on, and the last may be part
    // full. The test on kPages keeps the writes inside the page array; page numbers run on from
    // one table to the next.
    for (int first = 0; first < counts[k] && n < kPages; first += kLines, ++n)
      pages[n] = SPage{tables.titleBase < 0 ? kNoTitle : static_cast<uint16_t>(tables.titleBase + k), n + 1, k, first};
  }
  // A second session of a kind opens on its own first page; the superpole
  // runs open on the first.
  const int tableCount = (tables.sessions[0] != 0) + (tables.sessions[1] != 0) + (tables.sessions[2] != 0);
  *startPage = !tables.superpole && tableCount == 2 ? lastTableStart : 0;
  return n;
}

CKD_ZVExitWELoading::CKD_ZVExitWELoading(CKD_ZFlashFile* movie) : CKD_ZVExitRace(movie) {
  for (auto& table : m_aoTableRecords)
    for (SKD_ZOStandingRowData& r : table) r.Reset();
  m_iRowCount = -1;
  SetLogoItems();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* kind = races ? races->GetCurrentRace() : nullptr;
  CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  if (kind && weekend && kind->m_eGameMode == DB::WEEKEND) Fill(weekend);
  RefreshPage();
}

void CKD_ZVExitWELoading::Fill(CDB_WeekEndMng* weekend) {
  m_iSession = CDB_WeekEndMng::CurrentSession();
  STables tables;
  if (!TablesOf(m_iSession, &tables)) return;
  CDB_Ranking* rankings[kTables] = {};
  for (int k = 0; k < kTables && tables.sessions[k]; ++k) {
    rankings[k] = WeekendRankingOf(weekend, tables.sessions[k]);
    // The superpole counts do not depend on the ranking, so a run without one still gets its
    // pages. The cap at kRecords keeps the row index below inside m_aoTableRecords.
    const int count = tables.superpole ? WeekendSuperpoleCount(tables.sessions[k])
                                       : (rankings[k] ? rankings[k]->GetCount() : 0);
    m_aiCounts[k] = count < kRecords ? count : kRecords;
  }
  int start = 0;
  m_iPageCount = BuildPages(tables, m_aiCounts, m_aoPages, &start);
  m_iPageOffset = start * kLines;
  m_oPageOf.SetNumber(m_iPageCount, 0, 0);
  // The instance is not checked here because the constructor calls Fill only with a weekend taken
  // from it.
  const CDB_Pilot* player = CDB_RaceMng::Instance()->m_poPilot;
  const bool raceSession = m_iSession >= 10 && m_iSession <= 12;
  float bestLap = -1.0f;
  for (int k = 0; k < kTables; ++k) {
    const CDB_Ranking* ranking = rankings[k];
    const CDB_RankingItem* first = ranking ? ranking->GetItem(0) : nullptr;
    // Races compare total times, the other sessions best laps; -1 stands for no leader time to
    // compare with.
    const float firstTime = first ? (raceSession ? first->m_fTotalTime : first->m_fBestLap) : -1.0f;
    for (int j = 0; ranking && j < m_aiCounts[k]; ++j) {
      const CDB_RankingItem* item = ranking->GetItem(static_cast<uint32_t>(j));
      if (!item || !item->IsValid()) continue;
      SKD_ZOStandingRowData& r = m_aoTableRecords[k][j];
      r.Reset();
      const float time = raceSession ? item->m_fTotalTime : item->m_fBestLap;
      // Written as a negation so that a NaN also counts as no time.
      if (!(time > -1.0f)) {
        r.didNotFinish = 1;
      } else {
        r.gapSignShown = j > 0;
        // The first row passes 0 as its reference, the others the leader's time; without a leader
        // time the gap is kNoTime.
        r.gap = firstTime > -1.0f ? GapOf(time, j == 0 ? 0.0f : firstTime) : CKD_ZOTime::kNoTime;
      }
      // Positions count from 0 and include skipped entries: if item 1 is invalid, item 2 still has
      // position 2 and does not move up.
      r.position = j;
      const CDB_Pilot* rider = item->GetPilot();
      r.noGapSign = player && rider->m_oKey == player->m_oKey;
      r.logoItem = LogoIndexOf(rider);
      r.lapsBehind = 0;
      if (item->HasTime()) {
        r.time = item->m_fBestLap;
        // The minimum runs over all the tables shown, so the lap record may come from an earlier
        // session of the same kind.
        if (bestLap < 0.0f || item->m_fBestLap < bestLap) bestLap = item->m_fBestLap;
      }
      KD_ShowDbText(r.rider, rider->m_oMenu.m_oTexts, 1);
      if (rider->m_poTeam) KD_ShowDbText(r.team, rider->m_poTeam->m_oTexts, 0);
    }
  }
  if (bestLap > 0.0f)
    m_oLapRecord.SetTime(bestLap);
  else
    m_oLapRecord.Clear();
}

void CKD_ZVExitWELoading::RefreshPage() {
  const int page = m_iPageOffset / kLines;
  const SPage* entry = page >= 0 && page < m_iPageCount ? &m_aoPages[page] : nullptr;
  m_oPage.SetNumber(page + 1, 0, 0);
  if (entry && entry->titleColumn != kNoTitle) m_oSession.SetId("RACE_SESSION", entry->titleColumn);
  // The table shown sets the count the automatic paging reads: more than
  // one page in all keeps it turning.
  m_iRowCount = m_iPageCount > 1 ? m_iPageCount * kLines : (entry ? m_aiCounts[entry->table] : 0);
  m_oPrevious.SetActive(m_iPageOffset > 0);
  m_oNext.SetActive(page + 1 < m_iPageCount);
  FillRows();
}

void CKD_ZVExitWELoading::FillRows() {
  const int page = m_iPageOffset / kLines;
  const SPage* entry = page >= 0 && page < m_iPageCount ? &m_aoPages[page] : nullptr;
  // Rows are found by their position, so an entry Fill skipped does not shift the lines after it.
  for (int i = 0; i < kLines; ++i) {
    const SKD_ZOStandingRowData* found = nullptr;
    if (entry)
      for (const SKD_ZOStandingRowData& r : m_aoTableRecords[entry->table])
        if (r.position >= 0 && r.position == entry->first + i) found = &r;
    ShowLine(i, found);
  }
}

void CKD_ZVExitWELoading::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oSession.Bind(object)) return;
  CKD_ZVExitRace::ViewRegisterObj(object);
}
