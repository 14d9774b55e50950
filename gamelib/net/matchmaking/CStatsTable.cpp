#include "gamelib/net/matchmaking/CStatsTable.h"

#include <algorithm>

namespace NET {

void CStatsTable::ReSort(uint32_t fieldId, eStatsSortOrder order) {
  if (m_rows.size() < 2) return;
  const std::vector<CStatField>& first = m_rows[0].fields;
  size_t column = first.size();
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i].GetFieldId() == fieldId) {
      column = i;
      break;
    }
  }
  if (column == first.size()) return;
  // Rows are checked to have the same width when a table is built; a row
  // without the column sorts last.
  auto key = [column](const CStatsRow& r) -> const CStatField* {
    return column < r.fields.size() ? &r.fields[column] : nullptr;
  };
  static const CStatField kMissing;
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const CStatsRow& a, const CStatsRow& b) {
    const CStatField* x = key(a);
    const CStatField* y = key(b);
    const CStatField& fx = x ? *x : kMissing;
    const CStatField& fy = y ? *y : kMissing;
    if (order == STATS_SORT_ASCENDING) return fx < fy;
    // Descending: larger valid values first, invalid ones still last.
    if (fx.GetType() == NetAttribute::INVALID) return false;
    if (fy.GetType() == NetAttribute::INVALID) return true;
    return fx > fy;
  });
}

}  // namespace NET
