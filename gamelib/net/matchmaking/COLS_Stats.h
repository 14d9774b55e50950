// NET::COLS_Stats / NET::COLS_NetStatsManager: leaderboard reading over the
// online service's storage. Read (game thread) turns a read request into a
// storage search; WorkerUpdate (the online-service worker, as one of its
// tasks) starts it; its completion builds the table, then a record count
// fills in the total; Update (game thread) hands the table to the handler.
// Everything from storage is outside input: a record whose column count is
// not the one asked for fails the read; nicks and ranks are bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CNetStatsManagerBase.h"
#include "gamelib/net/matchmaking/IStatsStorage.h"

namespace NET {

// The online layer's mapping between statistic ids and storage names.
struct StatsNames {
  std::function<const char*(uint32_t fieldId)> fieldToColumn;
  std::function<bool(const char* column, uint32_t* fieldId)> columnToField;
  std::function<uint32_t(const char* key)> keyToReportId;
};

class QRB_API COLS_Stats : public CNetStatsManagerBase {
 public:
  static constexpr uint32_t MAX_TABLES = 8;
  static constexpr uint32_t MAX_ROWS = 1000;  // more than any page the game asks for

  explicit COLS_Stats(IStatsStorage& storage) : m_storage(storage) {}

  void Read(const CLeaderboardReadFmt& format, CStatsCallbackHandler* handler) override;
  void Update(float dt) override;
  // One pass of the worker thread.
  int WorkerUpdate();

  bool AddStatTable(uint32_t id, const char* name);
  void ResetStatTables() { m_tables.clear(); }
  void SetCompFunctions(const StatsNames& names) { m_names = names; }
  const char* TableName(int32_t id) const;
  // The request the last Read built (for tests).
  StatsSearchRequest GetRequest() const;

  // Builds a table from found records; null when they do not fit the
  // request (wrong column count, too many rows).
  static std::unique_ptr<CStatsTable> BuildTable(const std::vector<StorageRecord>& records,
                                                 const std::vector<std::string>& columnNames, bool playerStats, uint32_t tableId, uint32_t maxRows,
                                                 const StatsNames& names);

 private:
  void OnSearchDone(bool ok, const std::vector<StorageRecord>& records);
  void OnCountDone(bool ok, uint32_t count);

  IStatsStorage& m_storage;
  struct TableEntry {
    uint32_t id;
    std::string name;
  };
  std::vector<TableEntry> m_tables;
  StatsNames m_names;

  mutable std::mutex m_lock;
  StatsSearchRequest m_request;
  bool m_playerStats = false;
  uint32_t m_tableId = 0;
  std::unique_ptr<CStatsTable> m_result;
  bool m_pending = false;
  bool m_ready = false;
};

using COLS_NetStatsManager = COLS_Stats;

}  // namespace NET
