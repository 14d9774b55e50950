// What an award gives, one element of an award's list each: a number of
// cards, an amount of money (which gives nothing in this game), or an item
// it unlocks (or makes buyable). An award keeps them in file order.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"

class IDB_AwardItemInterface {
 public:
  IDB_AwardItemInterface() = default;
  virtual ~IDB_AwardItemInterface() { m_poNext = nullptr; }
  IDB_AwardItemInterface(const IDB_AwardItemInterface&) = delete;
  IDB_AwardItemInterface& operator=(const IDB_AwardItemInterface&) = delete;
  virtual void Give() = 0;

  IDB_AwardItemInterface* m_poNext = nullptr;
};

class CDB_AwardCard : public IDB_AwardItemInterface {
 public:
  void Give() override;
  int32_t m_iCards = 0;
};

class CDB_AwardMoney : public IDB_AwardItemInterface {
 public:
  void Give() override {}
  int32_t m_iAmount = 0;
};

class CDB_AwardItem : public IDB_AwardItemInterface {
 public:
  enum EAction : int32_t { ACTION_NONE = 0, ACTION_BUYABLE = 1, ACTION_UNLOCKED = 2 };
  // Unlocks the item of that key: first from the loose list, then among the
  // cups. An unknown key gives nothing.
  void Give() override;
  int32_t m_iAction = ACTION_NONE;
  SDB_Key m_oItem;
  CDB_TextEntry m_oText;
};
