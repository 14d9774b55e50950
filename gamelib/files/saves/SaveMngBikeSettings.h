// The bike-settings save manager ("Bike settings", save kind 3): 15 slots
// of each type 257 to 263, whose headers it creates.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SHeaderBikeSettings.h"

class CKD_SaveMngBikeSettings : public CKD_SaveMngBase {
 public:
  CKD_SaveMngBikeSettings();
  ~CKD_SaveMngBikeSettings() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 3; }
  const char16_t* GetSaveName() override { return u"Bike settings"; }
  // The header of a slot of the current bike-settings type (257 to 263).
  CKD_SHeaderBikeSettings* GetCurrentTypeHeader(int16_t slot) const;

 private:
  CKD_SlotHeader** m_apoHeaders[7] = {};
};
