// CKD_ZOGOBestSplitTime: for four seconds after a checkpoint or the line,
// the gap of the player's time there to his best lap's.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"

class CKD_ZOGOBestSplitTime : public CKD_ZOGOSplitTime {
 public:
  explicit CKD_ZOGOBestSplitTime(const char* name) : CKD_ZOGOSplitTime(name) {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  virtual void SetShownByOption(bool on);

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  bool Unavailable() const;

  float m_fTimer = -1.0f;
  int32_t m_iState = 1;
  int32_t m_iCheckpoint = 0;
  float m_fBestSnapshot = kNoTime;
  float m_fDisplayed = kNoTime;
  bool m_bNewBest = false;
};
