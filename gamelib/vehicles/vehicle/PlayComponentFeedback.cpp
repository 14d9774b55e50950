// The play component's pad feedback: a human rider's pad rumbles with the
// tyres' grip and the steering, jolts at collisions and hums with the
// surface under the bike, all through the component's rumble player.
#include <cmath>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/TerrainSurfaceClass.h"

namespace {

// The surface rumble of a surface class.
int FeedbackSurfaceKind(int surface) {
  switch (surface) {
    case 1: case 4: case 12: case 19: return CRumbleManager::KIND_GRASS;
    case 2: case 5: case 6: case 11: return CRumbleManager::KIND_SAND;
    case 3: return CRumbleManager::KIND_RUMBLE_STRIP;
    case 10: return CRumbleManager::KIND_TARMAC;
    default: return CRumbleManager::KIND_NONE;
  }
}

float FeedbackClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void CKD_PlayComponent::RecordCollision(uint8_t kind, float intensity, uint8_t d, uint8_t e) {
  m_fCollisionIntensity = intensity;
  m_auCollisionBytes[0] = d;
  m_auCollisionBytes[1] = e;
  m_uCollisionFlags = static_cast<uint8_t>(m_uCollisionFlags | kind);
}

void CKD_PlayComponent::ResetRumble(IKD_PadMotors* motors, int pad, float frequency) {
  if (pad < 0 || pad >= CRumbleManager::kPads) return;
  if (m_iFeedbackKind != 0) m_oRumble.PlayEffect(CRumbleManager::EffectName(m_iFeedbackKind), pad, 0.0f, 0.0f);
  m_oRumble.StopPad(pad);
  const float off = 0.0f;
  if (motors) motors->SetMotors(pad, 1, &off, static_cast<uint32_t>(frequency > 0.0f ? frequency : 0.0f));
  m_iFeedbackKind = 0;
  m_fCollisionIntensity = 0.0f;
  m_auCollisionBytes[0] = 0;
}

void CKD_PlayComponent::UpdatePadFeedback(IKD_PadMotors* motors, int pad, float frequency) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (pad < 0 || pad >= CRumbleManager::kPads || !(frequency > 0.0f)) return;
  // Computer riders, ghosts, bikes in the box, finished or out of the race
  // and peers' bikes drive no pad.
  if (!p || (m_pOwner && m_pOwner->IsControlSuspended()) || (p->m_wFlags & 0x23ea)) {
    ResetRumble(motors, pad, frequency);
    return;
  }
  // The steering vibration: how near the tyres are to their grip.
  float f[2];
  bool gripMarker = false;
  for (int w = 0; w < 2; ++w) {
    const Physics::Wheel& wheel = p->m_aWheels[w];
    const float g = wheel.m_fGripUse;
    const float q = wheel.m_fStaticForce > 0.0f ? wheel.m_fSuspensionForce / wheel.m_fStaticForce : 0.0f;
    const float s = FeedbackClamp(std::fabs(wheel.m_fLongSlip), 0.0f, 1.0f);
    const float t = wheel.m_fWearGrip;
    const float c = g >= 0.93f ? 1.0f : std::pow(g / 0.93f, 4.0f);
    const float e = (c * (0.67f * t) * (0.67f * t)) * (c * (0.67f * t) * (0.67f * t));
    f[w] = FeedbackClamp(q * 3.0f * c * (1.0f - s), -e, e);
    // A dry tyre at its limit marks the rear.
    if (w == 1 && g >= 0.93f && (p->m_aWheels[0].m_iCompound < 3 || wheel.m_iCompound < 3)) gripMarker = true;
  }
  const float mass = p->m_Body.m_fMass > 0.0f ? p->m_Body.m_fMass : 1.0f;
  const float v = 0.1f / mass * (f[0] + f[1]) * (p->m_aWheels[0].m_fLoadFiltered + p->m_aWheels[1].m_fLoadFiltered);
  float u = static_cast<float>(p->m_cSteer);
  if (u > 1e-6f) u = std::pow(u, 1.06f);
  else if (u < -1e-6f) u = -std::pow(-u, 1.06f);
  const float speed = p->m_State.m_fSpeed;
  const float k = speed < 1.0f ? 0.0f : speed > 20.0f ? 1.0f : (speed - 1.0f) / 19.0f;
  const float h = gripMarker ? 1.0f : 0.0f;
  const float C = h + 0.12f;
  float D = (1.0f - C) * v * 1.3f - C * u * k * 0.012f;
  if (std::fabs(D) > 0.001f) {
    D = FeedbackClamp(D, -1.0f, 1.0f);
    m_oRumble.PlayEffect(CRumbleManager::EffectName(CRumbleManager::KIND_STEER), pad, D, 0.0f);
  }
  // Collision jolts, answered once.
  int kind = CRumbleManager::KIND_NONE;
  float strength = 0.0f;
  const float jolt = FeedbackClamp(speed / 12.0f, 0.5f, 1.0f);
  if (m_uCollisionFlags & kCollisionWall) {
    if (speed > 1.0f || m_fCollisionIntensity > 1000.0f) {
      kind = CRumbleManager::KIND_WALL;
      strength = jolt;
    }
  } else if (m_uCollisionFlags & kCollisionVehicle) {
    const float F = std::fmin(1.0f, m_fCollisionIntensity / 400.0f);
    if (F > 0.1f) {
      kind = CRumbleManager::KIND_VEHICLE;
      strength = F;
    }
  }
  m_uCollisionFlags = 0;
  // Otherwise the surface under the bike.
  if (kind == CRumbleManager::KIND_NONE) {
    kind = FeedbackSurfaceKind(
        Physics::TerrainSurfaceClass(p->m_ppTerrainTable, p->m_iTerrainTableSize, p->m_aWheels[1].m_oPatch.m_iSurfaceType));
    strength = std::fmin(1.0f, speed * 0.04f);
  }
  m_iFeedbackKind = kind;
  m_fFeedbackStrength = kind ? strength : 0.0f;
  if (kind != CRumbleManager::KIND_NONE) m_oRumble.PlayEffect(CRumbleManager::EffectName(kind), pad, strength, 0.5f);
  m_oRumble.UpdatePad(motors, pad, 1.0f / frequency);
}
