/*
 * Turns a leaderboard request into a storage query and the records found into a CStatsTable,
 * passing both between threads through members guarded by m_lock. m_pending marks a request the
 * worker has yet to take, and m_ready an outcome Update has yet to deliver; ready with no table
 * means the read failed. AddStatTable and SetCompFunctions take no lock, so table names and column
 * mappings need to be in place before the first Read.
 */
#include "gamelib/net/matchmaking/COLS_Stats.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace NET {

bool COLS_Stats::AddStatTable(uint32_t id, const char* name) {
  if (!name || m_tables.size() >= MAX_TABLES) return false;
  // Names are cut to 31 characters; strnlen also bounds the scan of the input.
  m_tables.push_back({id, std::string(name, strnlen(name, 31))});
  return true;
}

const char* COLS_Stats::TableName(int32_t id) const {
  for (const TableEntry& t : m_tables) {
    if (static_cast<int32_t>(t.id) == id) return t.name.c_str();
  }
  return nullptr;
}

StatsSearchRequest COLS_Stats::GetRequest() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_request;
}

void COLS_Stats::Read(const CLeaderboardReadFmt& f, CStatsCallbackHandler* handler) {
  SetHandler(handler);
  StatsSearchRequest r;
  const char* table = TableName(f.GetTableId());
  r.table = table ? table : "";
  // Per-player tables are named "PlayerStats" with a version after it
  // ("PlayerStats_v1"): the service keeps rank, owner and nick beside them.
  const bool playerStats = r.table.compare(0, 11, "PlayerStats") == 0;
  for (uint32_t i = 0; i < f.GetFieldCount(); ++i) {
    const char* column = m_names.fieldToColumn ? m_names.fieldToColumn(f.GetFields()[i]) : nullptr;
    r.columns.push_back(column ? column : "");
  }
  // BuildTable finds these three by position from the end (rank, owner, nick), so they must stay
  // last and in this order.
  if (playerStats) {
    r.columns.push_back("row");
    r.columns.push_back("ownerid");
    r.columns.push_back("STAT_NICK");
  }
  r.offset = f.GetStartPosition();
  r.maximum = f.GetMaxRecords();
  switch (f.GetStatsMode()) {
    case STATS_READ_PAGE:
      // Only the first page, at offset 0, is marked for caching.
      r.cache = r.offset == 0;
      break;
    case STATS_READ_AROUND_PLAYER: {
      // Rows wanted on each side of the player: a maximum of 11 gives 5, and 10 gives 4.
      r.surrounding = r.maximum > 0 ? (r.maximum - 1) / 2 : 0;
      const uint64_t first = f.GetPlayers().empty() ? 0 : f.GetPlayers()[0];
      char text[48];
      // The whole 64-bit id: the storage service compares all of it.
      std::snprintf(text, sizeof text, "ownerid = %" PRIu64, first);
      r.targetFilter = text;
      break;
    }
    // The listed owners decide the rows, so the format's start position and maximum are
    // overridden.
    case STATS_READ_PLAYERS:
      r.offset = 0;
      r.surrounding = 0;
      r.maximum = static_cast<uint32_t>(f.GetPlayers().size());
      r.ownerIds = f.GetPlayers();
      break;
  }
  // The default value is tested on the first requested column only: column "score" with default 0
  // gives "NOT (score = 0)".
  if (f.ExcludesDefaultValue() && !r.columns.empty()) {
    char text[160];
    std::snprintf(text, sizeof text, "NOT (%s = %" PRId64 ")", r.columns[0].c_str(), f.GetFilterDefaultValue());
    r.filter = text;
  }
  const char* sortColumn = m_names.fieldToColumn ? m_names.fieldToColumn(f.GetSortField()) : nullptr;
  r.sort = std::string(sortColumn ? sortColumn : "") + (f.GetSortOrder() != STATS_SORT_ASCENDING ? " desc" : " asc");

  // The request is built in a local first, so the worker sees it whole. Dropping the old result
  // and m_ready keeps Update from delivering an earlier outcome for this read.
  std::lock_guard<std::mutex> g(m_lock);
  m_request = r;
  m_playerStats = playerStats;
  m_tableId = static_cast<uint32_t>(f.GetTableId());
  m_result.reset();
  m_ready = false;
  m_pending = true;
}

int COLS_Stats::WorkerUpdate() {
  StatsSearchRequest r;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pending) return 0;
    m_pending = false;
    r = m_request;
  }
  // Called without the lock: the completion takes m_lock itself, and a std::mutex must not be
  // locked twice by one thread.
  const bool started = m_storage.StorageSearchForRecords(
      r, [this](bool ok, const std::vector<StorageRecord>& records) { OnSearchDone(ok, records); });
  // No completion is awaited here; m_result is still empty from Read, so Update reports a failure.
  if (!started) {
    std::lock_guard<std::mutex> g(m_lock);
    m_ready = true;
  }
  return 0;
}

void COLS_Stats::OnSearchDone(bool ok, const std::vector<StorageRecord>& records) {
  std::string table, filter;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (ok) {
      // The row cap allows for the neighbours: a maximum of 11 with 5 on each side accepts up to
      // 21 rows, and never more than MAX_ROWS.
      m_result = BuildTable(records, m_request.columns, m_playerStats, m_tableId,
                            std::min<uint32_t>(MAX_ROWS, std::max<uint32_t>(m_request.maximum, 1) +
                                                             2 * m_request.surrounding),
                            m_names);
    }
    // Reached both when the search failed and when BuildTable rejected the records.
    if (!m_result) {
      m_ready = true;
      return;
    }
    table = m_request.table;
    filter = m_request.filter;
  }
  if (!m_storage.StorageGetRecordCount(table, filter, [this](bool ok2, uint32_t n) { OnCountDone(ok2, n); })) {
    std::lock_guard<std::mutex> g(m_lock);
    m_result.reset();
    m_ready = true;
  }
}

void COLS_Stats::OnCountDone(bool ok, uint32_t count) {
  std::lock_guard<std::mutex> g(m_lock);
  // A table without its total counts as a failed read, so it is dropped.
  if (!ok) {
    m_result.reset();
  } else if (m_result) {
    m_result->SetTotalRows(count);
  }
  m_ready = true;
}

void COLS_Stats::Update(float) {
  if (!m_working) return;
  std::unique_ptr<CStatsTable> table;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_ready) return;
    m_ready = false;
    // Moved out so that the handler runs without the lock and may call Read again. The table is
    // destroyed when Update returns.
    table = std::move(m_result);
  }
  if (table) {
    CallReadResult(0, table.get(), 1);
  } else {
    CallReadResult(-1, nullptr, 0);
  }
}

std::unique_ptr<CStatsTable> COLS_Stats::BuildTable(const std::vector<StorageRecord>& records,
                                                    const std::vector<std::string>& columnNames, bool playerStats, uint32_t tableId, uint32_t maxRows,
                                                    const StatsNames& names) {
  const uint32_t columns = static_cast<uint32_t>(columnNames.size());
  if (records.size() > maxRows) return nullptr;
  // Keeps the subtraction of the three trailing columns below from wrapping around.
  if (playerStats && columns < 3) return nullptr;
  std::unique_ptr<CStatsTable> t(new CStatsTable());
  const uint32_t fields = records.empty() ? 0 : columns - (playerStats ? 3 : 0);
  t->SetNumFields(fields);
  t->SetTableId(tableId);
  // Accepts either integer width and returns false for other types, leaving the output untouched.
  auto integer = [](const StorageValue& v, int64_t* out) {
    if (v.type == StorageValue::INT) *out = v.i;
    else if (v.type == StorageValue::INT64) *out = v.i64;
    else return false;
    return true;
  };
  for (const StorageRecord& rec : records) {
    if (rec.size() != columns) return nullptr;
    CStatsRow row;
    // Rows of other tables carry the table id as owner; player tables replace it below.
    row.ownerId = tableId;
    if (playerStats) {
      const StorageValue& nick = rec[columns - 1];
      if (nick.type == StorageValue::TEXT) {
        // Stops at 32 units or a zero byte; the array's extra zeroed unit keeps the nick
        // terminated. The unsigned cast prevents sign extension, so byte 0xE9 becomes 0x00E9 and
        // not 0xFFE9.
        for (uint32_t i = 0; i < CStatsRow::NICK_UNITS && i < nick.text.size() && nick.text[i]; ++i) {
          row.nick[i] = static_cast<unsigned char>(nick.text[i]);
        }
      }
      int64_t owner = 0, rank = 0;
      // One unusable owner or rank rejects the whole table, not just its row.
      if (!integer(rec[columns - 2], &owner) || !integer(rec[columns - 3], &rank) || rank < 0 || rank > UINT32_MAX) {
        return nullptr;
      }
      row.ownerId = static_cast<uint64_t>(owner);
      row.rowNumber = static_cast<uint32_t>(rank);
    }
    row.fields.resize(fields);
    for (uint32_t c = 0; c < fields; ++c) {
      CStatField& f = row.fields[c];
      uint32_t id = 0;
      // A column without a mapping keeps field id 0.
      if (names.columnToField && names.columnToField(columnNames[c].c_str(), &id)) f.SetFieldId(id);
      const StorageValue& v = rec[c];
      switch (v.type) {
        case StorageValue::INT:
          f.SetInt(v.i);
          break;
        case StorageValue::FLOAT:
          f.SetFloat(v.f);
          break;
        case StorageValue::INT64:
          f.SetInt64(v.i64);
          break;
        default:
          break;  // other column types leave the field invalid
      }
    }
    t->Rows().push_back(std::move(row));
  }
  return t;
}

}  // namespace NET
