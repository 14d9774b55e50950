// TwoBikeEffectsRace: what the race-effects frame tests share: the scripted
// physics of two bikes riding side by side along +z, the colour channels of
// a read-back pixel, and the count of ground points whose pixels pass a
// test.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "gamelib/vehicles/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/CKD_Vehicle.h"

namespace EffectsRace {

inline int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }
inline int Red(uint32_t p) { return Channel(p, 16); }
inline int Green(uint32_t p) { return Channel(p, 8); }
inline int Blue(uint32_t p) { return Channel(p, 0); }
inline int Brightness(uint32_t p) { return Red(p) + Green(p) + Blue(p); }
inline int Distance(uint32_t a, uint32_t b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

// The two bikes' physics with their bodies at z: both upright on the ground
// at `speed`, bike b on its line trackX[b] with both wheels on terrain type
// terrain[b]; the first with its rear wheel spinning in a burn-out (the
// riding state's skid bits).
inline void ScriptBikes(CKD_Vehicle* vehicles, const float* trackX, const int32_t* terrain, float z, float speed,
                        float wheelBase) {
  for (int b = 0; b < 2; ++b) {
    CKD_PhysicsComponent* physics = vehicles[b].Physics();
    physics->m_Body.m_mMatrix.SetIdentity();
    physics->m_Body.m_vPosition = ORV::GVector3(trackX[b], 0.3f, z);
    physics->m_Body.m_vVelocity = ORV::GVector3(0.0f, 0.0f, speed);
    physics->m_State.m_fSpeed = speed;
    physics->m_State.m_uState = b == 0 ? 0x600u : 0u;
    for (int w = 0; w < 2; ++w) {
      Physics::Wheel& wheel = physics->m_aWheels[w];
      const ORV::GVector3 at(trackX[b], 0.0f, z + (w == 0 ? wheelBase : -wheelBase));
      wheel.m_uFlags = Physics::Wheel::kFlagNearGround;
      wheel.m_oPatch.m_vContactPoint = at;
      wheel.m_oPatch.m_vGroundPoint = at;
      wheel.m_oPatch.m_vContactNormal = ORV::GVector3(0.0f, 1.0f, 0.0f);
      wheel.m_oPatch.m_iSurfaceType = terrain[b];
      wheel.m_vLateral = ORV::GVector3(1.0f, 0.0f, 0.0f);
      wheel.m_vLongitudinal = ORV::GVector3(0.0f, 0.0f, 1.0f);
      wheel.m_fLateralSlipSpeed = 0.0f;
      wheel.m_State.m_fTractionSlip = b == 0 && w == 1 ? 1.0f : 0.0f;
    }
  }
}

// Counts, over the ground points of a box (x0..x1, z0..z1, every 0.25 m),
// those whose pixel (pixelOf(point, x, y)) the test passes.
template <class PixelOf, class Test>
int CountOver(PixelOf pixelOf, float x0, float x1, float z0, float z1, Test test) {
  int count = 0;
  for (float z = z0; z <= z1; z += 0.25f)
    for (float x = x0; x <= x1; x += 0.25f) {
      int px = 0, py = 0;
      pixelOf(ORV::GVector3(x, 0.0f, z), px, py);
      count += test(px, py) ? 1 : 0;
    }
  return count;
}

}  // namespace EffectsRace
