// The telemetry save manager ("Telemetry", save kind 4): 40 slots of
// type 8, whose headers it creates.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"

class CKD_SaveMngTelemetry : public CKD_SaveMngBase {
 public:
  CKD_SaveMngTelemetry();
  ~CKD_SaveMngTelemetry() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 4; }
  const char16_t* GetSaveName() override { return u"Telemetry"; }

 private:
  CKD_SlotHeader** m_apoHeaders[1] = {};
};
