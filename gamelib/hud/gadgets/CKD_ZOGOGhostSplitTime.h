// CKD_ZOGOGhostSplitTime: for four seconds after a checkpoint or the line,
// the gap of the player's time there to the ghost's.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"

class CKD_ZOGOGhostSplitTime : public CKD_ZOGOSplitTime {
 public:
  explicit CKD_ZOGOGhostSplitTime(const char* name) : CKD_ZOGOSplitTime(name) {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  virtual void SetShownByOption(bool on) { SetActive(on); }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  float m_fTimer = 0.0f;
  int32_t m_iState = 0;
  float m_fGap = 0.0f;
};
