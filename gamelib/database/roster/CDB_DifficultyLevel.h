// CDB_DifficultyLevel: one opponents level (rookie, amateur, professional,
// legend), unlockable like any other item.
#pragma once

#include "gamelib/database/unlocks/CDB_LockableItem.h"

class CDB_DifficultyLevel : public CDB_LockableItem {
 public:
  CDB_DifficultyLevel() {
    m_iItemType = ITEM_DIFFICULTY_LEVEL;
    SetLocked(false);
  }
};
