// CDB_Deck: a collection of lockable items unlocked with cards, one deck
// per set of game modes. Its items are registered by the lists that own
// them (at most 60); the saved progression holds each item's lock state.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;
class CDB_LockableItem;

class CDB_Deck : public CKD_SaveObj {
 public:
  static constexpr uint32_t kMaxItems = 60;
  static constexpr uint8_t kMaxModes = 16;

  CDB_Deck() = default;
  ~CDB_Deck() override;

  void ReadXML(CKD_AbsXmlElement* element);
  // A loaded item count or item key that is not this deck's fails the pass.
  void Serialize(uint16_t id) override;
  bool HasMode(int32_t mode) const;
  bool Add(CDB_LockableItem* item);
  CDB_LockableItem* Find(const SDB_Key& key) const;
  uint32_t CountUnlocked() const;

  SDB_Key m_oKey;
  char* m_pTexture = nullptr;
  int32_t m_aiModes[kMaxModes] = {};
  uint8_t m_uModeCount = 0;
  CDB_LockableItem* m_apoItems[kMaxItems] = {};
  uint32_t m_uItemCount = 0;
  CDB_TextEntry m_oDescription;
};
