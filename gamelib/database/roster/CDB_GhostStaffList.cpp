/*
 * Fills the fixed table of staff ghosts from XML and searches it by track key and weather, being
 * registered under its manager slot for as long as it lives.
 */
#include "gamelib/database/roster/CDB_GhostStaffList.h"

#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

CDB_GhostStaffList::CDB_GhostStaffList() { DB::RegisterManager(DB::SLOT_STAFF_GHOSTS, this); }
CDB_GhostStaffList::~CDB_GhostStaffList() { DB::UnregisterManager(DB::SLOT_STAFF_GHOSTS, this); }

bool CDB_GhostStaffList::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  uint32_t n = 0;
  // Children past the thirtieth are ignored; with fewer, the remaining ghosts stay as they were.
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c && n < kGhosts; c = DB::NextElement(c))
    m_aoGhosts[n++].ReadItem(c);
  DB::CloseDocument(doc);
  return true;
}

CDB_Ghost* CDB_GhostStaffList::FindStaffGhost(const SDB_Key& track, bool wet) {
  for (CDB_Ghost& g : m_aoGhosts)
    if (!g.m_oKey.IsEmpty() && g.m_poTrack && g.m_poTrack->m_oKey == track && g.m_bWet == wet) return &g;
  // This ghost may belong to another track or weather, so a caller needing an exact match must
  // compare both itself.
  return &m_aoGhosts[0];
}
