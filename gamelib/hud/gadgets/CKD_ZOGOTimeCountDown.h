// CKD_ZOGOTimeCountDown ("MOV_Limit"): a challenge's time limit, in the
// normal timer while at least -1 s and in the red one below.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGOTimeCountDown : public CKD_ZOGO_GenericChallengeObject {
 public:
  CKD_ZOGOTimeCountDown() : CKD_ZOGO_GenericChallengeObject("MOV_Limit") {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oTimer.Bind(object) || m_oRed.Bind(object); }
  void SetVehicle(const IKD_HudVehicle* vehicle) {
    m_oTimer.SetVehicle(vehicle);
    m_oRed.SetVehicle(vehicle);
  }
  CKD_ZOGOTime& Timer() { return m_oTimer; }
  CKD_ZOGOTime& Red() { return m_oRed; }

 private:
  CKD_ZOGOTime m_oTimer{"MOV_timer"};
  CKD_ZOGOTime m_oRed{"MOV_timer_red"};
};
