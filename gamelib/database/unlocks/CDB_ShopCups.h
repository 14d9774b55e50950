// CDB_ShopCups: the 16 cups of the extras shop, read from the "Cups"
// section of "Data\DB_VirtualShop.xml" and saved with the profile. A cup is
// unlocked by an award or by its own rule: "TimeAttackCup" when every
// track's time-attack target is beaten, "ChampionshipCup" and "ChallengeCup"
// by their race kinds.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/CDB_MediaItem.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_ShopCups : public CKD_SaveObj {
 public:
  static constexpr uint32_t kCups = 16;

  CDB_ShopCups();
  ~CDB_ShopCups() override;
  CDB_ShopCups(const CDB_ShopCups&) = delete;
  CDB_ShopCups& operator=(const CDB_ShopCups&) = delete;
  static CDB_ShopCups* Instance();

  // The "Cup" children of a "Cups" element in order, 16 at most; each gets
  // its position among the cups.
  void ReadXML(CKD_AbsXmlElement* element);
  CDB_Cup* FindCup(const SDB_Key& key);
  // A locked cup of the key becomes unlocked and new; true when a cup has
  // the key.
  bool UnlockCup(const SDB_Key& key);
  uint32_t GetCount() const { return m_uCount; }
  // Each cup's lockable walk.
  void Serialize(uint16_t id) override;

  CDB_Cup m_aoCups[kCups];
  uint32_t m_uCount = 0;
};
