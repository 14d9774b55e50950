/*
 * Keeps the bike list registered under SLOT_BIKES for its lifetime and numbers the bikes from 0 in
 * list order after each load.
 */
#include "gamelib/database/roster/CDB_VehicleMng.h"

#include "gamelib/database/master/DBRegistry.h"

CDB_VehicleMng::CDB_VehicleMng() { DB::RegisterManager(DB::SLOT_BIKES, this); }
CDB_VehicleMng::~CDB_VehicleMng() { DB::UnregisterManager(DB::SLOT_BIKES, this); }

bool CDB_VehicleMng::Load(const char* path) {
  bool ok = LoadByTag(path, u"Vehicle");
  for (uint32_t i = 0; i < m_uCount; ++i) m_poItems[i].m_iIndex = static_cast<int32_t>(i);
  return ok;
}
