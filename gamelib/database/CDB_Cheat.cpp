/*
 * Takes a cheat's Text and Description here and leaves other elements to CDB_LockableItem.
 */
#include "gamelib/database/CDB_Cheat.h"

#include "gamelib/database/DBReaders.h"

bool CDB_Cheat::ReadXML(CKD_AbsXmlElement* child) {
  if (DB::ReadText(&m_oText, child, u"Text") || DB::ReadText(&m_oDescription, child, u"Description")) return true;
  return CDB_LockableItem::ReadXML(child);
}
