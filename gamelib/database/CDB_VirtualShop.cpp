/*
 * Holds its slot in the manager registry from construction to destruction, and fills the cups from
 * the document's top-level elements.
 */
#include "gamelib/database/CDB_VirtualShop.h"

#include "gamelib/database/DBReaders.h"
#include "gamelib/database/DBRegistry.h"

CDB_VirtualShop::CDB_VirtualShop() { DB::RegisterManager(DB::SLOT_VIRTUAL_SHOP, this); }
CDB_VirtualShop::~CDB_VirtualShop() { DB::UnregisterManager(DB::SLOT_VIRTUAL_SHOP, this); }

bool CDB_VirtualShop::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c))
    if (DB::NameIs(c, u"Cups")) m_oCups.ReadXML(c);
  // Reached even when no Cups element was found, which still counts as success.
  DB::CloseDocument(doc);
  return true;
}
