// CKD_ZOGO_BlackFade: the black image ("IMG_black") over the race while a
// crashed bike is put back on the track. Its alpha follows the player's
// reset fade, at least the level the page forces; at level 0 it is off.
#pragma once

#include <cstdint>

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class IKD_HudVehicle;

class CKD_ZOGO_BlackFade : public CKD_ZOGOImage {
 public:
  CKD_ZOGO_BlackFade() : CKD_ZOGOImage("IMG_black") {}

  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;

  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  // 0..256.
  void SetForcedLevel(int32_t level) { m_iForced = level < 0 ? 0 : (level > 256 ? 256 : level); }
  int32_t GetLevel() const { return m_iLevel; }

 private:
  int32_t m_iForced = 0;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iLevel = 0;
};
