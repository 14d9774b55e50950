// CDB_LockableItem: the base of everything the player can unlock (riders,
// pictures, videos, cheats, staff ghosts, difficulty levels, cups). Its
// "Lock" element says whether it starts locked, which deck collects it,
// whether the shop sells it and for how much. Reading it registers the item
// with the award manager (decks or the loose list) unless the shop sells it.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

enum EDB_ItemType : int32_t {
  ITEM_NONE = -2,
  ITEM_RIDER = 1,
  ITEM_LEGENDS_GALLERY = 2,
  ITEM_LEGENDS_PICTURE = 3,
  ITEM_LEGENDS_VIDEO = 4,
  ITEM_UMBRELLA_PICTURE = 5,
  ITEM_RACE_PICTURE = 6,
  ITEM_RACE_VIDEO = 7,
  ITEM_VIDEO = 8,
  ITEM_CHEAT = 9,
  ITEM_STAFF_GHOST = 10,
  ITEM_DIFFICULTY_LEVEL = 11,
  ITEM_CUP = 12,
};

class CDB_LockableItem : public CKD_SaveObj {
 public:
  void Serialize(uint16_t id) override;
  // Accepts only a "Lock" child; false for anything else.
  virtual bool ReadXML(CKD_AbsXmlElement* child);
  // The generic item read: the "key" attribute, then every child through
  // ReadXML; the first refused child ends the read with false.
  bool ReadItem(CKD_AbsXmlElement* element);
  // Going from locked to unlocked marks the item new.
  void SetLocked(bool locked);

  SDB_Key m_oKey;
  bool m_bLocked = false;
  bool m_bCounted = false;
  bool m_bNew = false;
  SDB_Key m_oDeck;
  bool m_bBuyable = false;
  int32_t m_iCost = 0;
  CDB_TextEntry m_oMessage;
  int32_t m_iItemType = ITEM_NONE;
};
