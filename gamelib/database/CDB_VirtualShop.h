// CDB_VirtualShop: the extras shop of "Data\DB_VirtualShop.xml". It holds
// the cups section; the umbrella, gallery and legends sections and the list
// of buyable items are still to come, and their elements are skipped.
#pragma once

#include "gamelib/database/CDB_ShopCups.h"

class CDB_VirtualShop {
 public:
  CDB_VirtualShop();
  ~CDB_VirtualShop();
  CDB_VirtualShop(const CDB_VirtualShop&) = delete;
  CDB_VirtualShop& operator=(const CDB_VirtualShop&) = delete;

  bool Load(const char* path);
  CDB_ShopCups& GetCups() { return m_oCups; }

  CDB_ShopCups m_oCups;
};
