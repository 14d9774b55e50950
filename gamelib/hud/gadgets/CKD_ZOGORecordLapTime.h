// CKD_ZOGORecordLapTime ("MOV_record"): the track record, until the
// player's best lap beats it; from then on that best lap.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGORecordLapTime : public CKD_ZOGOTime {
 public:
  CKD_ZOGORecordLapTime();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  bool m_bNewRecord = false;
  float m_fShownRecord;
  int32_t m_iCheckpoint = 0;
  float m_fTimer = -1.0f;
  float m_fRecord;
  int32_t m_iState = 1;
};
