// ORV::ORV_SmokeAffector: the affector of the world-space car effects
// (tyre smoke, sand, fall dust). Over its range of the particle array it
// ages the particles and kills them at the end of their lifetime, moves
// them by their velocity under gravity with a little drag, fades them from
// the birth to the death colour and grows and spins them. With the trail
// flag every moving particle is drawn as a short streak of copies laid
// back along its path, rewritten each update from the lead particles.
//
// It is also the base of the emitter-following affectors (local, exhaust,
// sparks, water): they share the parameter record and the common steps.
#pragma once

#include <cstdint>

#include "engine/anim/ParticleAffector.h"
#include "engine/anim/ParticleArray.h"
#include "orv/GVector.h"

namespace ORV {

class CPointEmitter;

// from + (to - from) x t on each of the four components.
GVector4 LerpColour(float t, const GVector4& from, const GVector4& to);

// What the car-effect files give an affector (filled by the effect table).
struct SKD_AffectorParams {
  uint32_t m_uFirst = 0;  // the range [first, end) of the array
  uint32_t m_uEnd = 0;
  GVector4 m_vColourBirth{0, 0, 0, 0};
  GVector4 m_vColourDeath{0, 0, 0, 0};
  GVector4 m_vGrowth{0, 0, 0, 0};        // scale x, y change per second
  GVector4 m_vAcceleration{0, 0, 0, 0};  // (0, gravity, 0, 0)
  float m_fLifetime = 0.0f;
  GVector3 m_vDirection{0, 0, 0};
  GVector3 m_vDirectionBias{0, 0, 0};
  float m_fVelocity = 0.0f;
  float m_fVelocityBias = 0.0f;
  float m_fGravity = 0.0f;
  bool m_bTrail = false;
  float m_fTrailLength = 0.0f;
  float m_fTrailDensity = 0.0f;
};

class ORV_SmokeAffector : public IParticleAffector {
 public:
  ORV_SmokeAffector() = default;
  ~ORV_SmokeAffector() override = default;
  ORV_SmokeAffector(const ORV_SmokeAffector&) = delete;
  ORV_SmokeAffector& operator=(const ORV_SmokeAffector&) = delete;

  void SetParams(const SKD_AffectorParams& params) { m_oParams = params; }
  const SKD_AffectorParams& GetParams() const { return m_oParams; }
  // 0 for the world-space class, 1 for the classes that follow emitters.
  uint32_t GetEmitterMapFlag() const { return m_uEmitterMap; }

  // The engine's hook: one update of the range by the elapsed time.
  void Update(CParticleArray* particles, float /*time*/, float timeStep) override {
    if (particles) Affect(*particles, 0, timeStep);
  }
  virtual void Affect(CParticleArray& particles, uint32_t unused, float dt);

 protected:
  explicit ORV_SmokeAffector(uint32_t emitterMap) : m_uEmitterMap(emitterMap) {}

  // The range clipped to the array.
  uint32_t RangeEnd(const CParticleArray& particles) const;
  // Expiry: false (particle killed) when it has not started or its life is
  // over; else its age advances and t receives its normalised age.
  bool AgeParticle(CParticleArray& particles, unsigned i, float dt, float& t) const;
  // Colour by normalised age.
  void ColourParticle(CParticleArray& particles, unsigned i, float t) const;
  // Scale x, y grow; the angle turns by the spin.
  void GrowParticle(CParticleArray& particles, unsigned i, float dt) const;
  static void Kill(CParticleArray& particles, unsigned i) {
    *particles.GetScaleXYRotZWArrayAt(i) = GVector4(0, 0, 0, 0);
  }

  SKD_AffectorParams m_oParams;

 private:
  void AffectWithTrail(CParticleArray& particles, float dt);

  uint32_t m_uEmitterMap = 0;
  // The trail pass writes here and copies back, so that it never reads a
  // particle it has already overwritten. Sized once to the range.
  CParticleArray m_oTrailOut;
};

}  // namespace ORV
