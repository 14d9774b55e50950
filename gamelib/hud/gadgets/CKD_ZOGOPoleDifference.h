// CKD_ZOGOPoleDifference ("MOV_difference"): for four seconds after a
// checkpoint, the player's gap to the pole time there, in hundredths
// rounded away from zero. The first checkpoint after an invalid lap only
// arms it.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"

class CKD_ZOGOPoleDifference : public CKD_ZOGOSplitTime {
 public:
  CKD_ZOGOPoleDifference();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool IsArmed() const { return m_bArmed; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  bool m_bArmed = false;
  float m_fTimer = 0.0f;
};
