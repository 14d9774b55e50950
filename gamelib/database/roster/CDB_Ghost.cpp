/*
 * Reads a staff ghost's track and weather from XML; the track list must be registered and filled
 * beforehand, since an unresolved key leaves the track null while the element still counts as
 * read.
 */
#include "gamelib/database/roster/CDB_Ghost.h"

#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

bool CDB_Ghost::ReadXML(CKD_AbsXmlElement* child) {
  if (DB::NameIs(child, u"Track")) {
    auto* tracks = static_cast<CDB_TrackMng*>(DB::GetManager(DB::SLOT_TRACKS));
    SDB_Key key;
    key.Set(DB::AttributeOrEmpty(child, u"key"));
    m_poTrack = tracks ? tracks->FindById(key) : nullptr;
    return true;
  }
  if (DB::ReadBool(&m_bWet, child, u"Wet")) return true;
  return CDB_LockableItem::ReadXML(child);
}
