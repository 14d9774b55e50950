// CKD_ZOGO_Gear ("TXT_gear"): the gear, "N" in neutral (gear bytes 0 and
// 1), rewritten only when it changes.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOText.h"

class IKD_HudVehicle;

class CKD_ZOGO_Gear : public CVOS_ZOText {
 public:
  CKD_ZOGO_Gear();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  int32_t GetShownGear() const { return m_iShown; }

 private:
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iShown = -10;
};
