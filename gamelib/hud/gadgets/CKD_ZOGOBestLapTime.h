// CKD_ZOGOBestLapTime ("MOV_bestlap"): the player's best-lap reference for
// the next checkpoint; for four seconds after a checkpoint or the line it
// shows the reference of the one just passed instead.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGOBestLapTime : public CKD_ZOGOTime {
 public:
  CKD_ZOGOBestLapTime() : CKD_ZOGOTime("MOV_bestlap") {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  int32_t GetState() const { return m_iState; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  bool m_bNewBest = false;
  float m_fBestSnapshot = kNoTime;
  float m_fDisplayed = kNoTime;
  int32_t m_iCheckpoint = 0;
  float m_fTimer = -1.0f;
  int32_t m_iState = 1;
};
