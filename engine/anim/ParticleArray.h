// ORV::CParticleArray: a pool of particles as a structure of arrays, six
// channels of one length: position, scale and rotation (x, y scale, z
// angle, w spin), colour, velocity, age and the emitting emitter. The three
// four-float channels a particle shader reads are contiguous runs that can
// be handed to it 64 at a time. A particle is dead exactly when its x and
// y scale are both 0 (NaN counts as alive); new slots are dead.
#pragma once

#include <cstdint>

#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CPointEmitter;

class ORV_API CParticleArray {
 public:
  // The four-float channels sit on 16 bytes.
  using Vec4Array = CGrowableArray<GVector4, 16>;

  CParticleArray() {}
  CParticleArray(const CParticleArray& other) = default;
  CParticleArray& operator=(const CParticleArray& other) = default;

  // Every channel to count elements; storage is never shrunk. New scale
  // elements are zero (dead); other new elements are left as they are.
  // False (sizes unchanged) when storage cannot grow.
  bool resize(unsigned count);
  void clear();
  unsigned size() const { return m_aPosition.size(); }
  unsigned capacity() const { return m_aPosition.capacity(); }

  bool IsDead(unsigned i) const {
    const GVector4& s = m_aScaleRot[i];
    return s.x == 0.0f && s.y == 0.0f;
  }
  void KillParticles();

  // No index checks.
  GVector4* GetPositionArrayAt(unsigned i) { return &m_aPosition[i]; }
  const GVector4* GetPositionArrayAt(unsigned i) const { return &m_aPosition[i]; }
  GVector4* GetScaleXYRotZWArrayAt(unsigned i) { return &m_aScaleRot[i]; }
  const GVector4* GetScaleXYRotZWArrayAt(unsigned i) const { return &m_aScaleRot[i]; }
  GVector4* GetColorArrayAt(unsigned i) { return &m_aColor[i]; }
  const GVector4* GetColorArrayAt(unsigned i) const { return &m_aColor[i]; }
  GVector4* GetVelocityArrayAt(unsigned i) { return &m_aVelocity[i]; }
  const GVector4* GetVelocityArrayAt(unsigned i) const { return &m_aVelocity[i]; }
  float* GetAgeArrayAt(unsigned i) { return &m_aAge[i]; }
  const float* GetAgeArrayAt(unsigned i) const { return &m_aAge[i]; }
  CPointEmitter** GetEmitterArrayAt(unsigned i) { return &m_apEmitter[i]; }
  CPointEmitter* const* GetEmitterArrayAt(unsigned i) const { return &m_apEmitter[i]; }

 private:
  Vec4Array m_aPosition;
  Vec4Array m_aScaleRot;
  Vec4Array m_aColor;
  Vec4Array m_aVelocity;
  CGrowableArray<float> m_aAge;
  CGrowableArray<CPointEmitter*> m_apEmitter;
};

}  // namespace ORV
