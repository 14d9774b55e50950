// CKD_ZOGOGhostLapTime ("MOV_best"): the ghost's split and lap times from
// the vehicle manager, following the player's checkpoints.
#pragma once

#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"

class CKD_ZOGOGhostLapTime : public CKD_ZOGOTime {
 public:
  CKD_ZOGOGhostLapTime() : CKD_ZOGOTime("MOV_best") {}
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  void OnBind() override;
  // Keeps only the vehicle, and listens to the race.
  void SetVehicle(const IKD_HudVehicle* vehicle);

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  void Show(float value);

  int32_t m_iCheckpoint = 0;
  float m_fTimer = -1.0f;
};
