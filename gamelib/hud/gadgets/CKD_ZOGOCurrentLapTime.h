// CKD_ZOGOCurrentLapTime ("MOV_LAPTIME"): the running lap time; for four
// seconds after a checkpoint it holds the time there, after the line the
// lap's time. An invalid lap shows nothing.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGOCurrentLapTime : public CKD_ZOGOTime {
 public:
  CKD_ZOGOCurrentLapTime() : CKD_ZOGOTime("MOV_LAPTIME") {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  int32_t GetState() const { return m_iState; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  void UpdateLapValid();

  float m_fTimer = -1.0f;
  float m_fHeld = 0.0f;
  int32_t m_iState = 1;
  bool m_bLapValid = false;
};
