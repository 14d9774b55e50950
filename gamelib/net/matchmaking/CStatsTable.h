// NET::CStatsRow / NET::CStatsTable: a leaderboard as read from the
// storage service: rows of statistics fields with the player's profile id,
// rank and nick, the table's id and how many records match in all.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CStatField.h"

namespace NET {

enum eStatsSortOrder : uint32_t { STATS_SORT_ASCENDING = 0, STATS_SORT_DESCENDING = 1 };

class QRB_API CStatsRow {
 public:
  static constexpr uint32_t NICK_UNITS = 32;

  std::vector<CStatField> fields;
  uint64_t ownerId = 0;
  uint32_t rowNumber = 0;
  char16_t nick[NICK_UNITS + 1] = {};

  const CStatField* GetField(uint32_t i) const { return i < fields.size() ? &fields[i] : nullptr; }
};

class QRB_API CStatsTable {
 public:
  uint32_t GetNumRows() const { return static_cast<uint32_t>(m_rows.size()); }
  const CStatsRow* GetRow(uint32_t i) const { return i < m_rows.size() ? &m_rows[i] : nullptr; }
  CStatsRow* GetRow(uint32_t i) { return i < m_rows.size() ? &m_rows[i] : nullptr; }
  const CStatField* GetField(uint32_t row, uint32_t i) const {
    const CStatsRow* r = GetRow(row);
    return r ? r->GetField(i) : nullptr;
  }
  uint32_t GetTableId() const { return m_tableId; }
  void SetTableId(uint32_t id) { m_tableId = id; }
  uint32_t GetTotalRows() const { return m_totalRows; }
  void SetTotalRows(uint32_t n) { m_totalRows = n; }
  uint32_t GetNumFields() const { return m_numFields; }
  void SetNumFields(uint32_t n) { m_numFields = n; }
  std::vector<CStatsRow>& Rows() { return m_rows; }
  // Sorts the rows by the column whose field id is fieldId (the first such
  // column of row 0); no such column leaves the order as it is.
  void ReSort(uint32_t fieldId, eStatsSortOrder order);

 private:
  std::vector<CStatsRow> m_rows;
  uint32_t m_tableId = 0;
  uint32_t m_totalRows = 0;
  uint32_t m_numFields = 0;
};

}  // namespace NET
