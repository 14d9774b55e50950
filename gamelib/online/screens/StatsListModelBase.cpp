/*
 * Serves leaderboard rows to a list widget out of a shared reading object whose container holds
 * the loaded rows. Asking for the text of a row that is not loaded starts a read through the
 * online manager, and the stats helper's done event ends it and tells the listeners to fetch
 * again. While a read is pending, or the helper is busy with other work, no row text is given. The
 * Elo variant reuses this path and adds two columns taken from the same reading object.
 */
#include "gamelib/online/screens/StatsListModelBase.h"

#include <algorithm>

#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineStatsHelper.h"
#include "libs/plyxplayer/ZTextEntry.h"

// A page size below 1 becomes 1 because RequestPageOfRow divides by it. The manager is held as a
// plain pointer and used again in the destructor, so it must outlive the model.
StatsListModelBase::StatsListModelBase(ONLINE::OnlineManagerBase* manager,
                                       std::shared_ptr<ONLINE::StatsReadingHelper> reading, int rowsPerPage)
    : m_poManager(manager), m_pReading(std::move(reading)), m_iRowsPerPage(rowsPerPage > 0 ? rowsPerPage : 1) {
  if (ONLINE::OnlineStatsHelper* stats = m_poManager ? m_poManager->GetStatsHelper() : nullptr)
    stats->AddListener(this);
}

StatsListModelBase::~StatsListModelBase() {
  // The pending read is withdrawn first, then the listener is removed, so the helper is not left
  // with a pointer to a destroyed model.
  CancelRead();
  if (ONLINE::OnlineStatsHelper* stats = m_poManager ? m_poManager->GetStatsHelper() : nullptr)
    stats->RemoveListener(this);
}

bool StatsListModelBase::IsAnswering() const {
  const ONLINE::OnlineStatsHelper* stats = m_poManager ? m_poManager->GetStatsHelper() : nullptr;
  return !m_bReading && !m_bQueued && !(stats && stats->IsWorking());
}

const ONLINE::OnlineStatsRowBase* StatsListModelBase::LoadedRow(int row) const {
  const ONLINE::OnlineGameStatsContainerBase* rows = Rows();
  return rows && row >= 0 ? rows->GetRow(static_cast<uint32_t>(row)) : nullptr;
}

int StatsListModelBase::GetLast() {
  const ONLINE::OnlineGameStatsContainerBase* rows = Rows();
  if (!rows || rows->GetTotal() == 0 || rows->GetLoadedCount() == 0) return -1;
  // The last index is capped: a total of 2000000 gives 999998, and a total of 50 gives 49.
  return static_cast<int>(std::min<uint32_t>(rows->GetTotal() - 1, kLastRow));
}

int StatsListModelBase::GetItemStyle(int row) {
  const ONLINE::OnlineStatsRowBase* r = LoadedRow(row);
  // An owner id of 0 counts as no owner, so such a row is not highlighted even when the local
  // profile id is 0 too.
  return r && r->m_uOwnerId != 0 && r->m_uOwnerId == m_pReading->GetLocalProfileId() ? kHighlightStyle
                                                                                        : kNormalStyle;
}

bool StatsListModelBase::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  // Before the first rows arrive GetLast is -1, so this returns before requesting anything; the
  // first read has to be started from outside this method.
  if (row < 0 || row > GetLast() || !IsAnswering()) return false;
  const ONLINE::OnlineStatsRowBase* r = LoadedRow(row);
  if (!r) {
    RequestPageOfRow(row);
    return false;
  }
  switch (column) {
    case 0:
      text.SetNumber(r->m_iRank, 0, 0);
      return true;
    case 1:
      // Names come from the service: literal text, never a key.
      text.SetString(r->m_oNick.c_str(), true);
      return true;
    default:
      return false;
  }
}

void StatsListModelBase::RequestPageOfRow(int row) {
  if (row < 0) return;
  const int64_t s = m_iRowsPerPage;
  // The start lies 24 rows before the end of the screen page that holds the row. With 8 rows a
  // page, row 30 gives (3 + 1) * 8 - 24 = 8, while row 5 gives -16, which is raised to 0. The
  // 64-bit type keeps the sum from overflowing for large rows.
  const int64_t start = std::max<int64_t>(0, (row / s + 1) * s - 24);
  // The service's count can promise more rows than its pages hold: a page
  // read once is not read again for the rows it did not bring.
  if (start == m_iLastStart) return;
  m_pReading->Desc().readType = ONLINE::STATS_READ_TYPE_PAGE;
  StartRead(static_cast<uint32_t>(start));
}

void StatsListModelBase::StartRead(uint32_t start) {
  m_pReading->Desc().start = start;
  m_iLastStart = start;
  NotifyListeners(kReadStarted, 0);
  Read();
}

void StatsListModelBase::Read() {
  if (!m_poManager || m_bQueued) return;
  // Set before the call so that OnEvent accepts an answer that arrives while the read is still
  // being queued.
  m_bQueued = true;
  m_poManager->QueueStatsRead(m_pReading);
}

void StatsListModelBase::CancelRead() {
  if (m_bQueued)
    if (ONLINE::OnlineStatsHelper* stats = m_poManager ? m_poManager->GetStatsHelper() : nullptr)
      stats->Cancel(m_pReading);
  // With this flag down, OnEvent ignores a late answer to the withdrawn read.
  m_bQueued = false;
  m_bReading = false;
  // The next read of the same page is asked again.
  m_iLastStart = -1;
}

void StatsListModelBase::OnEvent(IObject* source, int32_t event, int32_t) {
  const ONLINE::OnlineStatsHelper* stats = m_poManager ? m_poManager->GetStatsHelper() : nullptr;
  if (!stats || source != stats || event != ONLINE::OnlineStatsHelper::kReadDone || !m_bQueued) return;
  // Reads of other pages answer too: only the one queued for this model ends
  // it, and the queue runs them in order.
  if (stats->IsQueued(m_pReading)) return;
  // Both flags drop before the notification; otherwise listeners that fetch rows from inside it
  // would be refused by IsAnswering.
  m_bQueued = false;
  m_bReading = false;
  NotifyChanged();
}

int StatsListModelBase::FindLocalPlace() const {
  const ONLINE::OnlineGameStatsContainerBase* rows = Rows();
  const uint64_t local = m_pReading->GetLocalProfileId();
  if (!rows || !local) return 0;
  const int32_t i = rows->FindRowIndex(local);
  if (i < 0) return 0;
  const ONLINE::OnlineStatsRowBase* r = rows->FindRow(local);
  // The rank sent with the row wins when it is positive. Otherwise the place is worked out from
  // the position in the loaded block: offset 16 and index 3 give place 20.
  return r && r->m_iRank > 0 ? r->m_iRank : static_cast<int>(rows->GetRankOffset()) + i + 1;
}

void StatsListModelBase::ClearResults() {
  // Forgetting the last start lets the same page be requested again after the rows are gone.
  m_iLastStart = -1;
  if (ONLINE::OnlineGameStatsContainerBase* rows = m_pReading->GetContainer()) rows->Clear();
}

OLEloStatsListModel::OLEloStatsListModel(ONLINE::OnlineManagerBase* manager, int rowsPerPage)
    : StatsListModelBase(manager, std::make_shared<ONLINE::EloStatsHelper>(), rowsPerPage) {
  // Both pointers share the one object made in the initialiser above, which is why the static cast
  // holds. Replacing m_pReading alone would split them.
  m_pElo = std::static_pointer_cast<ONLINE::EloStatsHelper>(m_pReading);
}

bool OLEloStatsListModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (column < 2) return StatsListModelBase::GetItemText(row, column, text);
  if (row < 0 || row > GetLast() || !IsAnswering()) return false;
  const auto* r = static_cast<const ONLINE::OnlineEloStatsRow*>(LoadedRow(row));
  // Unlike columns 0 and 1, these columns do not request a missing row; the base class call for
  // those does it.
  if (!r) return false;
  if (column == 2) {
    // Every row of one leaderboard rode in its style.
    const int32_t style = m_pElo->GetDifficulty();
    if (style >= 0 && style <= 4)
      text.SetId("REALISM_STYLE", static_cast<uint16_t>(style));
    else
      text.SetId("EMPTY_STRING", 1);
    return true;
  }
  if (column == 3) {
    text.SetNumber(r->m_iValue, 0, 0);
    return true;
  }
  text.SetId("EMPTY_STRING", 1);
  return true;
}
