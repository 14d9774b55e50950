// CDB_Cheat: one gameplay cheat of "Data\DB_Cheats.xml", a lockable item the
// player wins and then switches on in the extras menu.
#pragma once

#include "gamelib/database/unlocks/CDB_LockableItem.h"

class CDB_Cheat : public CDB_LockableItem {
 public:
  CDB_Cheat() { m_iItemType = ITEM_CHEAT; }
  // "Text" and "Description" here; anything else to the lockable reader.
  bool ReadXML(CKD_AbsXmlElement* child) override;

  bool m_bActive = false;
  CDB_TextEntry m_oText;
  CDB_TextEntry m_oDescription;
};
