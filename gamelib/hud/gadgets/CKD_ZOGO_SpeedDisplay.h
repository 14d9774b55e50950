// CKD_ZOGO_SpeedDisplay ("TXT_Speed"): the bike's speed, right-aligned in
// three characters, in kilometres or miles per hour as "KmUnit" says. The
// mile factor is 3.6 / 1.609 (2.2374146) as the game always showed it.
#pragma once

#include <cstdint>

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class IKD_HudVehicle;

class CKD_ZOGO_SpeedDisplay : public CVOS_ZOText {
 public:
  static constexpr float kKmFactor = 3.6f;
  static constexpr float kMileFactor = 2.2374146f;

  CKD_ZOGO_SpeedDisplay();

  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool Bind(CKD_ZPlacedObj* object) override;

  void SetUp(const IKD_HudVehicle* vehicle, void* page);
  int32_t GetShownSpeed() const { return m_uShown == 0xFFFF ? -1 : m_uShown; }
  CKD_ZOGOImage& KmImage() { return m_oKmh; }
  CKD_ZOGOImage& MphImage() { return m_oMph; }

 private:
  void* m_poPage = nullptr;
  CKD_ZOGOImage m_oKmh{"IMG_kmh"};
  CKD_ZOGOImage m_oMph{"IMG_mph"};
  const IKD_HudVehicle* m_poVehicle = nullptr;
  uint16_t m_uShown = 0xFFFF;
  bool m_bKm = true;
};
