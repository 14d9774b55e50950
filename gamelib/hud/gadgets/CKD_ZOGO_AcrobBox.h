// CKD_ZOGO_AcrobBox ("MOV_ACTION"): the acrobatics challenge's box: the
// check the rider is at (its name), and its progress against the target,
// a count for count checks and a time for timed ones. Between two checks
// it hides until the next one is within 30 m.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class IKD_HudVehicle;

class CKD_ZOGO_AcrobBox : public CKD_ZOGO_GenericChallengeObject {
 public:
  CKD_ZOGO_AcrobBox();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  void OnBind() override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  int32_t GetCheck() const { return m_iCheck; }
  CVOS_ZOText& Value() { return m_oValue; }
  CVOS_ZOText& Target() { return m_oTarget; }
  CKD_ZOGOTime& Time() { return m_oTime; }

 private:
  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bEnabled = true;
  CVOS_ZOText m_oAction{"TXT_ACTION"};
  CKD_ZTextEntry m_aoNames[SKD_HudChallenge::kMaxChecks];
  int32_t m_iCheck = -1;
  CVOS_ZOText m_oValue{"TXT_Value"};
  CKD_ZOGOTime m_oTime{"MOV_Time"};
  CVOS_ZOText m_oTarget{"TXT_Target_value"};
  CKD_ZOGOTime m_oTargetTime{"MOV_Target_Time"};
  int32_t m_iType = 1;
  int32_t m_iShownValue = -1;
  int32_t m_iShownTarget = -1;
};
