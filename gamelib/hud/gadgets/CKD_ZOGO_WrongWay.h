// CKD_ZOGO_WrongWay ("MOV_wrongway"): shown while the rider goes the wrong
// way (wrong-way level 4 or more) and is not down on the ground.
#pragma once

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGO_WrongWay : public CKD_ZFrameInterface {
 public:
  CKD_ZOGO_WrongWay() : CKD_ZFrameInterface("MOV_wrongway") {}
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oImage.Bind(object); }
  void SetVehicle(const IKD_HudVehicle* vehicle, void* /*page*/) { m_poVehicle = vehicle; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }

 private:
  CKD_ZOGOImage m_oImage{"IMG_Wrongway"};
  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bEnabled = true;
};
