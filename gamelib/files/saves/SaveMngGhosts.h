// The training-ghost save manager ("Training ghosts", save kind 1): 15
// slots of type 48 (wet) and 15 of type 80, whose headers it creates.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"

class CKD_SaveMngGhosts : public CKD_SaveMngBase {
 public:
  CKD_SaveMngGhosts();
  ~CKD_SaveMngGhosts() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 1; }
  const char16_t* GetSaveName() override { return u"Training ghosts"; }

 private:
  CKD_SlotHeader** m_apoHeaders[2] = {};
};
