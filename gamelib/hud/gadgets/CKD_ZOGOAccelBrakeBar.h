// CKD_ZOGOAccelBrakeBar ("MOV_ACCFREN"): the throttle and brake bars, two
// clipped images cut to the pedal values every frame. In neutral the
// throttle bar stays empty whatever the pedal.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGO_GenericChallengeObject.h"
#include "gamelib/menus/gadgets/CKD_ZOGO_ClippedImage.h"

class IKD_HudVehicle;

class CKD_ZOGOAccelBrakeBar : public CKD_ZOGO_GenericChallengeObject {
 public:
  CKD_ZOGOAccelBrakeBar();

  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetVehicle(const IKD_HudVehicle* vehicle, void* page);
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  CKD_ZOGO_ClippedImage& Throttle() { return m_oThrottle; }
  CKD_ZOGO_ClippedImage& Brake() { return m_oBrake; }

 private:
  CKD_ZOGOImage m_oFrame{"IMG_gfx7"};
  CKD_ZOGOImage m_aoGfx6[2] = {CKD_ZOGOImage("IMG_gfx6"), CKD_ZOGOImage("IMG_gfx6")};
  CKD_ZOGO_ClippedImage m_oThrottle{0, 3};
  CKD_ZOGO_ClippedImage m_oBrake{1, 3};
  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bEnabled = true;
};
