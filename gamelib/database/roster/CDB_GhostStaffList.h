// CDB_GhostStaffList: the 30 staff ghosts of "Data\DB_GhostStaff.xml" (the
// n-th root child, whatever its tag, is ghost n). It is also the save
// manager of the player's own training ghosts, whose slots the game reaches
// through it.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/CDB_Ghost.h"
#include "gamelib/files/saves/SaveMngGhosts.h"

class CDB_GhostStaffList : public CKD_SaveMngGhosts {
 public:
  static constexpr uint32_t kGhosts = 30;

  CDB_GhostStaffList();
  ~CDB_GhostStaffList() override;
  CDB_GhostStaffList(const CDB_GhostStaffList&) = delete;
  CDB_GhostStaffList& operator=(const CDB_GhostStaffList&) = delete;

  bool Load(const char* path);
  // The first ghost with a key whose track has the key and whose weather
  // matches; the first ghost of the list when none does (never null).
  CDB_Ghost* FindStaffGhost(const SDB_Key& track, bool wet);

  CDB_Ghost m_aoGhosts[kGhosts];
};
