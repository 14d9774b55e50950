// CDB_AwardMng: the awards, the decks and the item types of
// "Data\DB_Awards.xml", the loose items (unlockable items in no deck), the
// cards won since the last reward page and the awards given since then.
// Registered in manager slot 10; the lockable items register themselves
// with it while the lists that own them are read.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/CDB_Award.h"
#include "gamelib/database/unlocks/CDB_Deck.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_LockableItem;
class CKD_AbsXmlElement;

struct SDB_ItemType {
  SDB_ItemType() = default;
  ~SDB_ItemType();
  SDB_ItemType(const SDB_ItemType&) = delete;
  SDB_ItemType& operator=(const SDB_ItemType&) = delete;
  void ReadXML(CKD_AbsXmlElement* element);

  int32_t m_iType = 0;
  char* m_pTexture = nullptr;
  CDB_TextEntry m_oText;
};

class CDB_AwardMng : public CKD_SaveObj {
 public:
  static constexpr uint32_t kMaxLooseItems = 512;

  CDB_AwardMng();
  ~CDB_AwardMng() override;

  bool Load(const char* path);
  using CKD_SaveObj::Load;  // the save image form
  // Deck count, decks, then each award's given flag. A deck count, item
  // count or item key that differs from the loaded data fails the pass.
  void Serialize(uint16_t id) override;

  void RegisterItem(CDB_LockableItem* item);
  CDB_LockableItem* TakeLooseItem(const SDB_Key& key);
  CDB_Deck* GetDeckForGameMode() const;
  bool AllDecksComplete() const;
  const SDB_ItemType* GetItemType(int32_t type) const;
  void AddCards(int32_t n);
  void RemoveCards(int32_t n);
  void ResetNewAwards();
  // One pass of the award check: the first award not given yet that
  // matches the situation is given. Answers that award, null when none.
  CDB_Award* GiveFirstMatching(const CDB_GameCondition& situation);
  // The award check after a race of the database's game mode: time attack
  // (a record, then a beaten ghost), challenge and tutorial (the medal of
  // the run, with the challenge's key). Answers how many awards it gave.
  // The weekend and championship passes come with the weekend manager.
  int32_t CheckAwards();

  static CDB_AwardMng* Instance();

  uint32_t m_uAwardCount = 0;
  CDB_Award* m_poAwards = nullptr;
  uint32_t m_uDeckCount = 0;
  CDB_Deck* m_poDecks = nullptr;
  uint32_t m_uItemTypeCount = 0;
  SDB_ItemType* m_poItemTypes = nullptr;
  int32_t m_iCards = 0;
  CDB_Award* m_poNewAwards = nullptr;  // newest first
  CDB_LockableItem* m_apoLoose[kMaxLooseItems] = {};
  uint32_t m_uLooseCount = 0;

 private:
  void Clear();
};
