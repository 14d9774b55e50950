// CKD_HudVehicleAdapter: a race vehicle as the HUD reads it. Refresh, once
// a frame before the gadgets run, copies what the bike's physics component
// knows (position, velocity, speed, gear, pedals, flags, state bits and
// the crash-reset fade) into the HUD's vehicle values; what the play and
// pilot components add is filled by the race pages as those components
// grow the matching queries.
#pragma once

#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

class CKD_Vehicle;

class CKD_HudVehicleAdapter : public IKD_HudVehicle {
 public:
  explicit CKD_HudVehicleAdapter(CKD_Vehicle* vehicle = nullptr) : m_poVehicle(vehicle) {}
  void SetVehicle(CKD_Vehicle* vehicle) { m_poVehicle = vehicle; }
  CKD_Vehicle* GetVehicle() const { return m_poVehicle; }

  void Refresh();
  const SKD_HudVehicleState& GetHudState() const override { return m_oState; }
  SKD_HudVehicleState& State() { return m_oState; }

 private:
  CKD_Vehicle* m_poVehicle;
  SKD_HudVehicleState m_oState;
};
