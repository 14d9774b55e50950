/*
 * Keeps a matrix record per emitter and a table that links particle slots to those records, and
 * moves particles by velocities held in the emitter's space. The parameters must be set before
 * AddEmitter, since the table takes its size from their range. After that SetEmitterMatrix
 * supplies the current matrix, and each update links newborns before it ages them.
 */
#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"

#include "engine/anim/PointEmitter.h"

namespace ORV {

void ORV_LocalParticleAffector::AddEmitter(CPointEmitter* emitter) {
  if (!emitter) return;
  SEmitterFrame& frame = m_oFrames[emitter];
  frame.m_mCurrent = emitter->GetWorldMatrix();
  frame.m_mPrevious = frame.m_mCurrent;
  frame.m_mPreviousInverse = GMatrix(IdentityFlag);
  frame.m_mCurrent.GetInverse(frame.m_mPreviousInverse);
  const uint32_t range = m_oParams.m_uEnd > m_oParams.m_uFirst ? m_oParams.m_uEnd - m_oParams.m_uFirst : 0;
  // This clears every link already made, so emitters belong in the set-up, before particles are
  // born.
  m_apParticleFrames.assign(range, nullptr);
}

void ORV_LocalParticleAffector::SetEmitterMatrix(const CPointEmitter* emitter, const GMatrix& matrix) {
  auto it = m_oFrames.find(emitter);
  if (it != m_oFrames.end()) it->second.m_mCurrent = matrix;
}

void ORV_LocalParticleAffector::CaptureEmitterMatrix(const CPointEmitter* emitter, uint32_t index) {
  auto it = m_oFrames.find(emitter);
  if (it == m_oFrames.end()) return;
  const uint32_t rel = index - m_oParams.m_uFirst;
  // An index below the first wraps to a huge rel, hence the separate test against the first.
  if (index < m_oParams.m_uFirst || rel >= m_apParticleFrames.size()) return;
  m_apParticleFrames[rel] = &it->second;
}

const ORV_LocalParticleAffector::SEmitterFrame* ORV_LocalParticleAffector::FindFrame(
    const CPointEmitter* emitter) const {
  auto it = m_oFrames.find(emitter);
  return it == m_oFrames.end() ? nullptr : &it->second;
}

const ORV_LocalParticleAffector::SEmitterFrame* ORV_LocalParticleAffector::GetParticleFrame(uint32_t index) const {
  return FrameOf(index);
}

void ORV_LocalParticleAffector::CaptureIfNewborn(CParticleArray& particles, uint32_t index) {
  // Has to run before AgeParticle, which raises the age above zero and so ends the newborn state.
  if (*particles.GetAgeArrayAt(index) <= 0.0f) CaptureEmitterMatrix(*particles.GetEmitterArrayAt(index), index);
}

void ORV_LocalParticleAffector::Affect(CParticleArray& particles, uint32_t, float dt) {
  const uint32_t end = RangeEnd(particles);
  const GVector4 accel = m_oParams.m_vAcceleration * dt;
  for (uint32_t i = m_oParams.m_uFirst; i < end; ++i) {
    if (particles.IsDead(i)) continue;
    CaptureIfNewborn(particles, i);
    float t = 0.0f;
    if (!AgeParticle(particles, i, dt, t)) continue;
    GVector4& p = *particles.GetPositionArrayAt(i);
    GVector4& v = *particles.GetVelocityArrayAt(i);
    GVector3 dir(v.x, v.y, v.z);
    // Only the copy is turned. Writing it back to the velocity array would apply the emitter's
    // rotation again on each update.
    if (const SEmitterFrame* frame = FrameOf(i)) dir.TransformVect(frame->m_mCurrent);
    p.x += dir.x * dt;
    p.y += dir.y * dt;
    p.z += dir.z * dt;
    p.w = t;
    v += accel;
    ColourParticle(particles, i, t);
    GrowParticle(particles, i, dt);
  }
}

}  // namespace ORV
