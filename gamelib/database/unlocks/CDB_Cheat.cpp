/*
 * Takes one child element per call, answering true when a text reader accepts it and otherwise
 * giving the base class's answer.
 */
#include "gamelib/database/unlocks/CDB_Cheat.h"

#include "gamelib/database/master/DBReaders.h"

bool CDB_Cheat::ReadXML(CKD_AbsXmlElement* child) {
  if (DB::ReadText(&m_oText, child, u"Text") || DB::ReadText(&m_oDescription, child, u"Description")) return true;
  return CDB_LockableItem::ReadXML(child);
}
