#include "gamelib/hud/gadgets/CKD_HudVehicleAdapter.h"

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"

void CKD_HudVehicleAdapter::Refresh() {
  CKD_PhysicsComponent* physics = m_poVehicle ? m_poVehicle->Physics() : nullptr;
  if (!physics) return;
  SKD_HudVehicleState& s = m_oState;
  s.position = physics->m_Body.m_vPosition;
  s.velocity = physics->m_Body.m_vVelocity;
  s.speed = physics->m_State.m_fSpeed;
  // The engine counts reverse below 0; the display knows no reverse.
  s.gear = physics->m_Engine.m_cGear < 0 ? 0 : static_cast<uint8_t>(physics->m_Engine.m_cGear);
  // Radians per second to turns per minute (60 / 2 pi).
  s.engineRpm = physics->m_Engine.m_fSpeed * 9.54929631978034f;
  s.throttle = physics->m_fThrottle;
  s.frontBrake = physics->m_fFrontBrake;
  s.rearBrake = physics->m_fRearBrake;
  s.physicsFlags = physics->m_wFlags;
  s.stateBits = physics->m_State.m_uState;
  s.crashFade = physics->GetCrashFade();
}
