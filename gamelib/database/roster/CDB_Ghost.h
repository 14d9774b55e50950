// CDB_Ghost: a staff ghost, the team's own lap on one track in dry or wet
// weather that the player races in the time attack once it is won.
#pragma once

#include "gamelib/database/unlocks/CDB_LockableItem.h"

class CDB_Track;

class CDB_Ghost : public CDB_LockableItem {
 public:
  CDB_Ghost() { m_iItemType = ITEM_STAFF_GHOST; }
  // "Track" (its key resolved in the registered track list) and "Wet";
  // anything else to the lockable reader.
  bool ReadXML(CKD_AbsXmlElement* child) override;

  CDB_Track* m_poTrack = nullptr;
  bool m_bWet = false;
};
