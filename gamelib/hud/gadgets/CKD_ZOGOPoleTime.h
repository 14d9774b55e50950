// CKD_ZOGOPoleTime ("MOV_pole"): the pole sitter's time at the player's
// next checkpoint; for four seconds after a checkpoint it shows the pole's
// time at the one just passed. The pole comes from the weekend session's
// ranking (race weekends) or the online results (online championship);
// in the second qualifying the faster of both qualifying poles counts.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

// The pole time at a checkpoint for the current game mode and session,
// 0 when there is none; first: only the session's own ranking.
float KD_HudPoleTime(int32_t checkpoint, bool first);

class CKD_ZOGOPoleTime : public CKD_ZOGOTime {
 public:
  CKD_ZOGOPoleTime();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  int32_t GetState() const { return m_iState; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  int32_t m_iCheckpoint = 0;
  int32_t m_iState = 1;
  float m_fTimer = -1.0f;
};
