/*
 * Turns elapsed time into new particles written straight into a shared slot array. UpdateParticles
 * measures the time since the last emission and passes it to EmitCycle, which picks dead slots and
 * has Emit fill them. With sub-step interpolation on, a first pass only counts, so that the second
 * can space the particles along the emitter's path. The previous position links one step to the
 * next and is refreshed last, after Emit has read it.
 */
#include "engine/anim/PointEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleArray.h"
#include "orv/Memory.h"

namespace ORV {

// Clear also turns the three centred flags off, though the struct's own defaults have them on, so
// a new emitter's spreads for speed, direction and position run 0..1.
CPointEmitter::CPointEmitter() { m_oParams.Clear(); }

CObject3d* CPointEmitter::Create() { return GMemNew<CPointEmitter>(gmem, __FILE__, __LINE__, __func__); }

ePointEmitterResult CPointEmitter::Initialize(unsigned slots, float emissionRate) {
  m_uNumParticles = slots;
  m_fEmissionRate = emissionRate;
  m_fEmissionRateBias = 0.0f;
  m_uReserved = 0;
  m_vPreviousPosition = CurrentPosition();
  return ePointEmitter_Success;
}

// Useful after an abrupt move: the next particles then neither trail along the jump nor inherit
// speed from it. Timing and random state are left alone.
void CPointEmitter::Reset() { m_vPreviousPosition = CurrentPosition(); }

void CPointEmitter::SetEnabled(bool enabled) {
  if (enabled && !m_bEnabled) m_bJustEnabled = true;
  m_bEnabled = enabled;
}

void CPointEmitter::SetVelocity(const GVector3& v) {
  m_oParams.m_vDirection = v;
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  m_oParams.m_fVelocity = length;
  if (length > 0.0f) m_oParams.m_vDirection = GVector3(v.x / length, v.y / length, v.z / length);
}

float CPointEmitter::Random() {
  // The minimal standard generator (multiplier 16807, modulus 2^31 - 1),
  // its state masked by a constant between draws.
  constexpr int32_t kMask = 123459876;
  constexpr int64_t kModulus = 2147483647;
  // The mask turns the initial seed 0 into 123459876; an unmasked 0 would stay 0 for ever. That
  // first draw has k = 966 and next = 520932930, so u is about 0.2426.
  int32_t seed = m_iSeed ^ kMask;
  const int32_t k = seed / 127773;
  int64_t next = 16807 * static_cast<int64_t>(seed) - static_cast<int64_t>(k) * kModulus;
  if (next < 0) next += kModulus;
  seed = static_cast<int32_t>(next);
  const float u = static_cast<float>(static_cast<double>(seed) * (1.0 / 2147483648.0));
  m_iSeed = seed ^ kMask;
  return u;
}

ePointEmitterResult CPointEmitter::UpdateParticles(CParticleArray* particles, float time, float timeStep) {
  float elapsed;
  if (m_bJustEnabled) {
    m_bJustEnabled = false;
    m_fLastEmission = time;
    m_vPreviousPosition = CurrentPosition();
    elapsed = timeStep;
  } else {
    elapsed = time - m_fLastEmission;
  }
  unsigned count = 0;
  // Both passes receive the same elapsed by value, so the counting pass can move m_fLastEmission
  // without shortening the emitting one.
  if (m_oParams.m_bSubStepInterpolation) count = EmitCycle(false, elapsed, particles, 0, time, timeStep);
  EmitCycle(true, elapsed, particles, count, time, timeStep);
  m_vPreviousPosition = CurrentPosition();
  return ePointEmitter_Success;
}

unsigned CPointEmitter::EmitCycle(bool emit, float elapsed, CParticleArray* particles, unsigned expected, float time,
                                  float timeStep) {
  if (!(m_fEmissionRate > 0.0f)) return 0;
  // This runs even while disabled or without an array, so time that falls due then is used up, not
  // saved for later.
  if (m_fEmissionRate <= elapsed) m_fLastEmission = time;
  if (!m_bEnabled || elapsed < m_fEmissionRate || !particles) return 0;
  unsigned count = 0;
  unsigned g = 1;
  // The range is kept inside the array whatever it was set to.
  const unsigned end = particles->size() > m_uParticleStart
                           ? m_uParticleStart + std::min(m_uNumParticles, particles->size() - m_uParticleStart)
                           : m_uParticleStart;
  // With an interval of 0.1 and elapsed 0.35, three dead slots are taken and 0.05 is dropped; when
  // interpolating, their fractions are 1/3, 2/3 and 1. A start beyond the array makes end equal to
  // it, so no slot is visited.
  for (unsigned slot = m_uParticleStart; slot < end; ++slot) {
    if (!particles->IsDead(slot)) continue;
    if (emit) {
      const float fraction = (m_oParams.m_bSubStepInterpolation && expected != 0)
                                 ? static_cast<float>(g) / static_cast<float>(expected)
                                 : 1.0f;
      Emit(particles, fraction, slot, time, timeStep);
    }
    elapsed -= m_fEmissionRate;
    ++count;
    ++g;
    if (elapsed < m_fEmissionRate) return count;
  }
  return count;
}

// Makes nine draws in a fixed order whatever the flags, since Random(bool) draws once either way.
// Reordering them would change the particles that a given seed yields.
void CPointEmitter::Emit(CParticleArray* particles, float fraction, unsigned slot, float, float timeStep) {
  const SPointEmissionParams& p = m_oParams;
  const GMatrix& world = GetWorldMatrix();
  *particles->GetEmitterArrayAt(slot) = this;
  float speed = p.m_fVelocity + p.m_fVelocityBias * Random(p.m_bVelocityBiasCentered);
  GVector3 d;
  d.x = p.m_vDirection.x + p.m_vDirectionBias.x * Random(p.m_bDirectionBiasCentered);
  d.y = p.m_vDirection.y + p.m_vDirectionBias.y * Random(p.m_bDirectionBiasCentered);
  d.z = p.m_vDirection.z + p.m_vDirectionBias.z * Random(p.m_bDirectionBiasCentered);
  const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
  // Dividing by the length lets the bias turn the direction without altering the speed: d = (0, 3,
  // 4) at speed 10 gives a factor of 2 and v = (0, 6, 8).
  if (length2 > 0.0f) speed = static_cast<float>(speed / std::sqrt(static_cast<double>(length2)));
  GVector3 v(d.x * speed, d.y * speed, d.z * speed);
  v.TransformNormal(world);

  const GVector3 current = world.GetTranslation();
  const GVector3 moved = current - m_vPreviousPosition;
  const GVector3 start = m_vPreviousPosition + moved * fraction;
  const GVector3 displacement = start - m_vPreviousPosition;
  GVector3 bias = p.m_vPositionBias;
  bias.TransformNormal(world);
  const float rp = Random(p.m_bPositionBiasCentered);
  const float ri = Random();
  // A single draw scales the whole bias vector, so starts spread along a line, not through a box.
  // The last term pulls the start back towards the previous position by a random share.
  const GVector3 position = start + bias * rp - displacement * ri * p.m_fInheritPosition;
  *particles->GetPositionArrayAt(slot) = GVector4(position.x, position.y, position.z, 0.0f);

  // Both axes share this draw and so grow or shrink together. A size not above 0 falls back to the
  // unbiased one: 1 + 2 * -0.75 = -0.5 becomes 1.
  const float rs = Random(true);
  float sx = p.m_vStartScale.x + p.m_vStartScaleBias.x * rs;
  float sy = p.m_vStartScale.y + p.m_vStartScaleBias.y * rs;
  if (!(sx > 0.0f)) sx = p.m_vStartScale.x;
  if (!(sy > 0.0f)) sy = p.m_vStartScale.y;
  const float rotation = p.m_fStartRotation + p.m_fStartRotationBias * Random(true);
  const float spin = p.m_fSpeedRotation + p.m_fSpeedRotationBias * Random(true);
  *particles->GetScaleXYRotZWArrayAt(slot) = GVector4(sx, sy, rotation, spin);

  const uint32_t c = p.m_oStartColor.Get();
  *particles->GetColorArrayAt(slot) =
      GVector4(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
               static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f);

  // Dividing by the step turns distance into speed, hence the guard. With full inheritance, a move
  // of -0.15 in 0.05 adds -3, so a component of 2 would reach -1 and is set to 0.
  if (timeStep > 0.0f) {
    // Inheriting the emitter's motion may slow a component to 0 but never
    // turns it round.
    const float k = p.m_fInheritVelocity / timeStep;
    float* components[3] = {&v.x, &v.y, &v.z};
    const float add[3] = {displacement.x * k, displacement.y * k, displacement.z * k};
    for (int i = 0; i < 3; ++i) {
      const float before = *components[i];
      const float after = before + add[i];
      *components[i] = ((before > 0.0f) != (after > 0.0f)) ? 0.0f : after;
    }
  }
  *particles->GetVelocityArrayAt(slot) = GVector4(v.x, v.y, v.z, 0.0f);
  *particles->GetAgeArrayAt(slot) = 0.0f;
}

}  // namespace ORV
