// CKD_ZOGO_Autodrive ("MOV_autodrive"): the notice that the bike rides
// itself, shown unless a human controls it, and always under a TV camera.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGO_Autodrive : public CKD_ZFrameInterface {
 public:
  CKD_ZOGO_Autodrive() : CKD_ZFrameInterface("MOV_autodrive"), m_oText("TXT_autodrive", "OVERPRINT_AUDODRIVE", 0) {}
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oText.Bind(object); }
  void SetVehicle(const IKD_HudVehicle* vehicle, void* /*page*/) { m_poVehicle = vehicle; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }

 private:
  CVOS_ZOText m_oText;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bEnabled = true;
};
