// CKD_ZOGO_InvalidLap ("MOV_invalidlap"): the notice that the running lap
// no longer counts. It plays while the lap is invalid and goes back to its
// start once a valid lap begins ("FRM_start", "FRM_replay", "FRM_exit").
#pragma once

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGO_InvalidLap : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  CKD_ZOGO_InvalidLap() : CKD_ZFrameInterface("MOV_invalidlap") { ListenToRace(); }
  void OnFrame(float dt) override;
  bool OnFrameLabel(const char* label) override;
  void SetUp(const IKD_HudVehicle* vehicle, int32_t vehicleIndex, void* page);
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  bool IsPlaying() const { return m_bPlaying; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  bool IsValid() const;

  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  bool m_bEnabled = true;
  bool m_bPlaying = false;
};
