// NET::CLeaderboardReadFmt: what a leaderboard read asks for: one table,
// the fields (columns) to read and the sort, and which records: a page
// from a position, the page around the first listed player, or the listed
// players.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CStatsTable.h"

namespace NET {

enum eStatsReadMode : uint32_t { STATS_READ_PAGE = 0, STATS_READ_AROUND_PLAYER = 1, STATS_READ_PLAYERS = 2 };

// Holds the request as plain values. The setters do not check one another, so the mode, player
// list and start position can be set in any order.
class QRB_API CLeaderboardReadFmt {
 public:
  static constexpr uint32_t MAX_READABLE_TABLES = 1;
  static constexpr uint32_t MAX_FIELDS = 16;

  // A second call replaces the first table. The result is 0 in every case.
  uint32_t AddTableToRead(int32_t id) {
    m_tableId = id;
    m_tableCount = 1;
    return 0;
  }
  void AddPlayer(uint64_t profileId) { m_players.push_back(profileId); }
  void SetStartPosition(int64_t p) { m_startPosition = p; }
  // Replaces the whole list. Null ids leave it empty, and ids past the limit are dropped: of 20
  // given, the first 16 stay.
  void SetFields(const uint32_t* ids, uint32_t count, uint32_t) {
    m_fieldCount = 0;
    for (uint32_t i = 0; ids && i < count && i < MAX_FIELDS; ++i) m_fields[m_fieldCount++] = ids[i];
  }
  // Appends without looking for duplicates; once 16 fields are held, further ids are ignored.
  void AddField(uint32_t id, uint32_t) {
    if (m_fieldCount < MAX_FIELDS) m_fields[m_fieldCount++] = id;
  }
  void ClearFields() { m_fieldCount = 0; }
  // Resets the fields and the table id alone. Players, mode, sort, filter, start position and
  // record limit keep their values.
  void Clear() {
    ClearFields();
    m_tableId = -1;
  }
  void SetSortData(uint32_t field, eStatsSortOrder order) {
    m_sortField = field;
    m_sortOrder = order;
  }
  // Setting a value also switches the exclusion on. The separate flag tells excluding 0 apart from
  // having no filter, since the value is 0 in both cases.
  void SetFilterDefaultValue(int64_t v) {
    m_filterDefault = v;
    m_excludeDefault = true;
  }
  void SetStatsMode(eStatsReadMode m) { m_mode = m; }
  void SetMaxRecords(uint32_t n) { m_maxRecords = n; }

  int32_t GetTableId() const { return m_tableId; }
  uint32_t GetMaxRecords() const { return m_maxRecords; }
  eStatsReadMode GetStatsMode() const { return m_mode; }
  const std::vector<uint64_t>& GetPlayers() const { return m_players; }
  int64_t GetStartPosition() const { return m_startPosition; }
  const uint32_t* GetFields() const { return m_fields; }
  uint32_t GetFieldCount() const { return m_fieldCount; }
  uint32_t GetSortField() const { return m_sortField; }
  eStatsSortOrder GetSortOrder() const { return m_sortOrder; }
  int64_t GetFilterDefaultValue() const { return m_filterDefault; }
  bool ExcludesDefaultValue() const { return m_excludeDefault; }

 private:
  int32_t m_tableId = -1;
  uint32_t m_maxRecords = 1;
  eStatsReadMode m_mode = STATS_READ_PAGE;
  std::vector<uint64_t> m_players;
  int64_t m_startPosition = 0;
  // Only the first m_fieldCount entries count; clearing resets the count and leaves old ids in the
  // array.
  uint32_t m_fields[MAX_FIELDS] = {};
  uint32_t m_fieldCount = 0;
  uint32_t m_sortField = 0;
  eStatsSortOrder m_sortOrder = STATS_SORT_ASCENDING;
  uint32_t m_tableCount = 0;
  int64_t m_filterDefault = 0;
  bool m_excludeDefault = false;
};

}  // namespace NET
