/*
 * Fills a fixed array of cheats from an XML document and makes the list reachable through a single
 * static pointer. Load matches each element's key to a slot, and the slot reads the rest itself.
 */
#include "gamelib/database/unlocks/CDB_CheatList.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/genericlib/KDWideString.h"

namespace {
CDB_CheatList* s_poCheatList = nullptr;
}

CDB_CheatList::CDB_CheatList() {
  s_poCheatList = this;
  DB::RegisterManager(DB::SLOT_CHEATS, this);
}

CDB_CheatList::~CDB_CheatList() {
  DB::UnregisterManager(DB::SLOT_CHEATS, this);
  if (s_poCheatList == this) s_poCheatList = nullptr;
}

CDB_CheatList* CDB_CheatList::Instance() { return s_poCheatList; }

bool CDB_CheatList::Load(const char* path) {
  // The order must follow ECheat, because the index of the word picks the slot: "drift" is at
  // index 2 and fills DRIFT.
  static const char16_t* const kKeys[CHEAT_COUNT] = {u"big_head", u"grip", u"drift", u"speed", u"brake"};
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    const char16_t* key = DB::AttributeOrEmpty(c, u"key");
    for (int i = 0; i < CHEAT_COUNT; ++i)
      if (GenericLib::KDwcsicmp(key, kKeys[i]) == 0) m_aoCheats[i].ReadItem(c);
  }
  DB::CloseDocument(doc);
  return true;
}
