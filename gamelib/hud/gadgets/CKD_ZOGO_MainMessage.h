// CKD_ZOGO_MainMessage ("TXT_msg"): the damage message while the play
// component flags damage: the heavy one above the damage configuration's
// threshold, else the light one. After a fall it waits 2.5 seconds.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZTextEntry.h"

class IKD_HudVehicle;

class CKD_ZOGO_MainMessage : public CVOS_ZOText {
 public:
  CKD_ZOGO_MainMessage();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  void OnBind() override;
  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }

 private:
  const IKD_HudVehicle* m_poVehicle = nullptr;
  bool m_bEnabled = true;
  bool m_bStarted = false;
  CKD_ZTextEntry m_aoMessages[2];
  float m_fDelay = -1.0f;
};
