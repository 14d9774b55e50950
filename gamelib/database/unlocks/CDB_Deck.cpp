/*
 * Keeps a deck's items, the modes it serves and the lock state it saves. ReadXML sets the key,
 * modes and texts, while the items arrive later through Add as pointers the deck does not own.
 * Serialize needs those items in place, since it checks the image against them.
 */
#include "gamelib/database/unlocks/CDB_Deck.h"

#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"

CDB_Deck::~CDB_Deck() { DB::FreeString(m_pTexture); }

void CDB_Deck::ReadXML(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"ModeList")) {
      m_uModeCount = 0;
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m && m_uModeCount < kMaxModes; m = DB::NextElement(m)) {
        if (!DB::NameIs(m, u"Mode")) continue;
        int32_t mode = 0;  // a word that names no mode counts as none
        DB::FindEnumWord(DB::kGameModeWords, DB::FirstChildText(m), &mode);
        // A word that names no mode still uses up one of the slots.
        m_aiModes[m_uModeCount++] = mode;
      }
      continue;
    }
    DB::ReadString(&m_pTexture, c, u"Texture") || DB::ReadText(&m_oDescription, c, u"Description");
  }
}

bool CDB_Deck::HasMode(int32_t mode) const {
  // Unreadable mode words are stored as 0, so without this test a query for mode 0 would match
  // them.
  if (mode == 0) return false;
  for (uint8_t i = 0; i < m_uModeCount; ++i)
    if (m_aiModes[i] == mode) return true;
  return false;
}

bool CDB_Deck::Add(CDB_LockableItem* item) {
  if (!item || m_uItemCount >= kMaxItems) return false;
  m_apoItems[m_uItemCount++] = item;
  return true;
}

CDB_LockableItem* CDB_Deck::Find(const SDB_Key& key) const {
  for (uint32_t i = 0; i < m_uItemCount; ++i)
    if (m_apoItems[i]->m_oKey == key) return m_apoItems[i];
  return nullptr;
}

uint32_t CDB_Deck::CountUnlocked() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_uItemCount; ++i)
    if (!m_apoItems[i]->m_bLocked) ++n;
  return n;
}

void CDB_Deck::Serialize(uint16_t) {
  uint32_t count = m_uItemCount;
  SerializeGUInt32(&count);
  // IsWriting means the image is being loaded into the deck; on a save the count is simply stored.
  if (IsWriting() && count != m_uItemCount) {
    FailPass();
    return;
  }
  for (uint32_t i = 0; i < m_uItemCount; ++i) {
    CDB_LockableItem* item = m_apoItems[i];
    // The key travels in a copy, so a load cannot change the item's own key.
    int32_t key = item->m_oKey.m_iKey;
    SerializeGInt32(&key);
    if (IsWriting()) {
      // The image names the item; its flags go to that item of this deck.
      item = Find(SDB_Key(key));
      // Items are looked up by key, so the image may list them in another order than the deck: if
      // it names B then A, each still gets its own flags.
      if (!item) {
        FailPass();
        return;
      }
    }
    SerializeGBool(&item->m_bLocked);
    SerializeGBool(&item->m_bNew);
  }
}
