// The game-progression save manager ("Game progression", save kind 2):
// one game-settings slot (type 0), three race-weekend slots (type 1) and
// three championship slots (type 2), whose headers it creates. Every slot's
// data comes from the master data object (the game database,
// CKD_SaveMngBase::SetMasterDataObject).
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"

class CKD_SaveMngSettWeekChamp : public CKD_SaveMngBase {
 public:
  CKD_SaveMngSettWeekChamp();
  ~CKD_SaveMngSettWeekChamp() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 2; }
  const char16_t* GetSaveName() override { return u"Game progression"; }

  // The weekend and championship slots in play (kNoSlot: none chosen yet).
  static constexpr uint8_t kNoSlot = 0xFF;
  uint8_t m_uCurrentWeekendSlot = kNoSlot;
  uint8_t m_uCurrentChampionshipSlot = kNoSlot;

 private:
  CKD_SlotHeader** m_apoHeaders[3] = {};
};
