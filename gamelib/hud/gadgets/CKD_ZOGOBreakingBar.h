// CKD_ZOGOBreakingBar ("MOV_BRAKING"): the braking test's bar, full at no
// braking value and empty at the challenge's maximum.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGO_GenericChallengeObject.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class IKD_HudVehicle;

class CKD_ZOGOBreakingBar : public CKD_ZOGO_GenericChallengeObject {
 public:
  CKD_ZOGOBreakingBar() : CKD_ZOGO_GenericChallengeObject("MOV_BRAKING") {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oBar.Bind(object); }

  void SetVehicle(const IKD_HudVehicle* vehicle, void* /*page*/) { m_poVehicle = vehicle; }
  void SetMaximum(float maximum) { m_fMaximum = maximum; }
  CKD_ZOGOImage& Bar() { return m_oBar; }

 private:
  const IKD_HudVehicle* m_poVehicle = nullptr;
  CKD_ZOGOImage m_oBar{"SHP_barra"};
  float m_fMaximum = 1.0f;
};
