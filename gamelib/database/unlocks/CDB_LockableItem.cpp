/*
 * Reads an item's lock settings from XML, files the item with the shop or the award manager, and
 * saves its state. ReadItem hands each child to the virtual ReadXML, where derived readers take
 * their own tags first and pass the rest down to this one. The item type must be set before
 * reading, because it helps decide where the item is registered.
 */
#include "gamelib/database/unlocks/CDB_LockableItem.h"

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/xmllib/XmlFile.h"

void CDB_LockableItem::Serialize(uint16_t) {
  SerializeGInt32(&m_iCost);
  SerializeGBool(&m_bLocked);
  SerializeGBool(&m_bNew);
  SerializeGBool(&m_bBuyable);
}

bool CDB_LockableItem::ReadXML(CKD_AbsXmlElement* child) {
  if (!DB::NameIs(child, u"Lock")) return false;
  // The presence of "Lock" locks and counts the item by default; a "Locked" or "Counted" child can
  // still override that.
  m_bLocked = true;
  m_bCounted = true;
  for (CKD_AbsXmlElement* c = DB::FirstElement(child); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Deck")) {
      m_oDeck.Set(DB::AttributeOrEmpty(c, u"key"));
      continue;
    }
    DB::ReadBool(&m_bBuyable, c, u"Buyable") || DB::ReadInt(&m_iCost, c, u"Cost") ||
        DB::ReadText(&m_oMessage, c, u"Message") || DB::ReadBool(&m_bLocked, c, u"Locked") ||
        DB::ReadBool(&m_bCounted, c, u"Counted");
  }
  // Items with a price go to the shop's buyable list, the others to the
  // award manager (decks or the loose list).
  if (m_iCost != 0 && m_bBuyable) {
    // Registration waits until the loop ends, since cost and buyable may come in either order. A
    // cost of 0 keeps a buyable item out of the shop.
    if (auto* shop = static_cast<CDB_VirtualShop*>(DB::GetManager(DB::SLOT_VIRTUAL_SHOP))) shop->AddBuyable(this);
  } else if (m_iItemType != 0 && m_iItemType != ITEM_CUP) {
    if (auto* awards = static_cast<CDB_AwardMng*>(DB::GetManager(DB::SLOT_AWARDS))) awards->RegisterItem(this);
  }
  return true;
}

bool CDB_LockableItem::ReadItem(CKD_AbsXmlElement* element) {
  if (!element) return false;
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c))
    if (!ReadXML(c)) return false;
  return true;
}

void CDB_LockableItem::SetLocked(bool locked) {
  // Only a real change from locked to unlocked raises the flag, and locking again does not clear
  // it.
  if (m_bLocked && !locked) m_bNew = true;
  m_bLocked = locked;
}
