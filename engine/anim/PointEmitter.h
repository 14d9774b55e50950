// ORV::CPointEmitter: a scene object that emits particles from its world
// position into a range of slots of its particle system's working array.
// Each time the system runs it, it fills dead slots of its range with new
// particles, one per whole emission interval elapsed (any remainder is
// dropped), drawing start values from its emission parameters and from a
// random sequence of its own: emitters built and driven alike emit alike.
// An emitter is invisible and updates only through its particle system.
#pragma once

#include <cstdint>

#include "engine/anim/PointEmissionParams.h"
#include "engine/scene/Object3d.h"
#include "orv/GColor.h"
#include "orv/OrvExport.h"

namespace ORV {

class CParticleArray;

enum ePointEmitterResult : int32_t { ePointEmitter_Failure = -1, ePointEmitter_Success = 1 };

class ORV_API CPointEmitter : public CObject3d {
 public:
  CPointEmitter();
  ~CPointEmitter() override {}

  // The registry's creator (class id ClassId::CPointEmitter); the emitter
  // itself answers the scene object's class id.
  static CObject3d* Create();

  void Render(const CRenderDeviceStateContext&, const CCamera*, uint32_t) const override {}
  void Update(float&, float&) override {}
  bool IntersectLine(SPickData&, uint32_t) const override { return false; }

  // Slot count and interval; the previous position becomes the current one.
  ePointEmitterResult Initialize(unsigned slots, float emissionRate);
  void Reset();
  // Switching on restarts timing at the next update (no burst for the time
  // spent off).
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  void SetEmissionRate(float rate) { m_fEmissionRate = rate; }
  void SetEmissionRate(float rate, float bias) {
    m_fEmissionRate = rate;
    m_fEmissionRateBias = bias;
  }
  float GetEmissionRate() const { return m_fEmissionRate; }
  float GetEmissionRateBias() const { return m_fEmissionRateBias; }
  void SetNumParticles(unsigned n) { m_uNumParticles = n; }
  unsigned GetNumParticles() const { return m_uNumParticles; }
  void SetParticleStart(unsigned first) { m_uParticleStart = first; }
  unsigned GetParticleStart() const { return m_uParticleStart; }
  void SetEmissionParams(const SPointEmissionParams& params) { m_oParams = params; }
  SPointEmissionParams& GetEmissionParams() { return m_oParams; }
  const SPointEmissionParams& GetEmissionParams() const { return m_oParams; }
  // Direction := v / |v|, velocity := |v| (a zero vector gives both zero).
  void SetVelocity(const GVector3& v);
  void SetColor(const GColor& c) { m_oColor = c; }
  GColor GetColor() const { return m_oColor; }
  float GetLastEmissionTime() const { return m_fLastEmission; }

  // One step of emission into the working array.
  ePointEmitterResult UpdateParticles(CParticleArray* particles, float time, float timeStep);
  // Writes one new particle into slot (fraction: where along the path of
  // the last step it starts).
  void Emit(CParticleArray* particles, float fraction, unsigned slot, float time, float timeStep);

 private:
  unsigned EmitCycle(bool emit, float elapsed, CParticleArray* particles, unsigned expected, float time,
                     float timeStep);
  // One draw of the emitter's sequence, 0 <= u < 1.
  float Random();
  float Random(bool centred) { return centred ? 2.0f * Random() - 1.0f : Random(); }
  GVector3 CurrentPosition() const { return GetWorldMatrix().GetTranslation(); }

  bool m_bEnabled = false;
  bool m_bJustEnabled = true;
  int32_t m_iSeed = 0;
  uint32_t m_uParticleStart = 0;
  uint32_t m_uNumParticles = 0;
  uint32_t m_uReserved = 0;
  float m_fLastEmission = 0.0f;
  float m_fEmissionRate = 0.0f;
  float m_fEmissionRateBias = 0.0f;
  float m_fReserved = 0.0f;
  GVector3 m_vPreviousPosition{0, 0, 0};
  GColor m_oColor{0xFFFFFFFFu};
  SPointEmissionParams m_oParams;
};

}  // namespace ORV
