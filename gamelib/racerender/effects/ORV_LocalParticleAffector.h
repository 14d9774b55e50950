// ORV::ORV_LocalParticleAffector: the affector of car effects that move
// with a part of the bike. It knows every emitter of its system with the
// emitter's current and previous world matrix; a particle is tied to its
// emitter's record once, when it is born, and its velocity is turned by the
// emitter's current orientation each update, so the spray leaves the wheel
// the way the wheel now points.
//
// The exhaust, sparks and water affectors are built on it.
#pragma once

#include <map>
#include <vector>

#include "gamelib/racerender/effects/ORV_SmokeAffector.h"
#include "orv/GMatrix.h"

namespace ORV {

class ORV_LocalParticleAffector : public ORV_SmokeAffector {
 public:
  // One emitter's matrices; a particle points at its emitter's record.
  struct SEmitterFrame {
    GMatrix m_mCurrent{IdentityFlag};
    GMatrix m_mPrevious{IdentityFlag};
    GMatrix m_mPreviousInverse{IdentityFlag};  // refreshed by the water pass
  };

  ORV_LocalParticleAffector() : ORV_SmokeAffector(1) {}

  // Both matrices start as the emitter's world matrix; the per-particle
  // table is sized to the range.
  void AddEmitter(CPointEmitter* emitter);
  // Nothing for an emitter that was never added.
  void SetEmitterMatrix(const CPointEmitter* emitter, const GMatrix& matrix);
  // Ties particle index (of the array) to the emitter's record; nothing for
  // an unknown emitter or an index outside the range.
  void CaptureEmitterMatrix(const CPointEmitter* emitter, uint32_t index);

  void Affect(CParticleArray& particles, uint32_t unused, float dt) override;

  // Inspection.
  unsigned GetEmitterCount() const { return static_cast<unsigned>(m_oFrames.size()); }
  const SEmitterFrame* FindFrame(const CPointEmitter* emitter) const;
  const SEmitterFrame* GetParticleFrame(uint32_t index) const;

 protected:
  // The newborn step of every emitter-following class.
  void CaptureIfNewborn(CParticleArray& particles, uint32_t index);
  SEmitterFrame* FrameOf(uint32_t index) const {
    const uint32_t rel = index - m_oParams.m_uFirst;
    return index >= m_oParams.m_uFirst && rel < m_apParticleFrames.size() ? m_apParticleFrames[rel] : nullptr;
  }

  // Map nodes never move, so particles may keep pointers into them.
  std::map<const CPointEmitter*, SEmitterFrame> m_oFrames;
  std::vector<SEmitterFrame*> m_apParticleFrames;
};

}  // namespace ORV
