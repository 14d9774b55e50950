/*
 * Creates the time displays of one table column, gives them all the same instance name and hands
 * the table an array of pointers to them.
 */
#include "gamelib/menus/toolkit/ZTK_TimeColumn.h"

#include <vector>

#include "gamelib/menus/toolkit/ZTK_Table.h"

void ZTK_TimeColumn::Attach(ZTK_Table& table, int column, const char* name, bool highlight) {
  // Ten rows need 10 displays, or 20 with highlighted clips.
  const int count = table.GetRowCount() * (highlight ? 2 : 1);
  m_pDisplays.reset(count ? new ZTK_Time[count] : nullptr);
  std::vector<ZTK_AbstractObjectSet*> items(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    m_pDisplays[i].SetName(name);
    items[static_cast<size_t>(i)] = &m_pDisplays[i];
  }
  if (count) table.SetTimeItems(column, items.data());
}
