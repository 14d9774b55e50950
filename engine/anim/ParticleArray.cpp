/*
 * Keeps the six particle channels at one common length and marks particles dead through their
 * scale.
 */
#include "engine/anim/ParticleArray.h"

#include <cstring>

namespace ORV {

bool CParticleArray::resize(unsigned count) {
  // Storage for every channel first, so a failure leaves all sizes alone.
  if (!m_aPosition.reserve(count) || !m_aScaleRot.reserve(count) || !m_aColor.reserve(count) ||
      !m_aVelocity.reserve(count) || !m_aAge.reserve(count) || !m_apEmitter.reserve(count))
    return false;
  m_aPosition.resize(count);
  m_aScaleRot.resize(count, GVector4(0, 0, 0, 0));
  m_aColor.resize(count);
  m_aVelocity.resize(count);
  m_aAge.resize(count);
  m_apEmitter.resize(count, nullptr);
  return true;
}

void CParticleArray::clear() {
  m_aPosition.clear();
  m_aScaleRot.clear();
  m_aColor.clear();
  m_aVelocity.clear();
  m_aAge.clear();
  m_apEmitter.clear();
}

// IsDead looks at scale alone, so wiping this one channel kills all particles while sizes and the
// other channels stay. The size test keeps memset away from the data pointer of an empty array.
void CParticleArray::KillParticles() {
  if (m_aScaleRot.size()) std::memset(static_cast<void*>(m_aScaleRot.data()), 0, m_aScaleRot.size() * sizeof(GVector4));
}

}  // namespace ORV
