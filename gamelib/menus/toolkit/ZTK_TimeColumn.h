// ZTK_TimeColumn: the time displays of one time column of a table: a
// ZTK_Time of one instance name in every row clip (and in every
// highlighted clip), handed to that column of the table. It must outlive
// the table's fills (a page holds it beside its table).
#pragma once

#include <memory>

#include "gamelib/menus/toolkit/ZTK_Time.h"

class ZTK_Table;

class ZTK_TimeColumn {
 public:
  // The table's rows and whether they have a highlighted look must be
  // final (ZTK_Table::Init) before this.
  void Attach(ZTK_Table& table, int column, const char* name, bool highlight);

 private:
  std::unique_ptr<ZTK_Time[]> m_pDisplays;
};
