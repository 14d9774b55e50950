// ORV::CParticleSystemsManager: the reference-holding list of particle
// systems, and their creation by class id through the scene-object
// registry. Copies and assignments take their own references, so every
// list releases exactly what it holds.
#pragma once

#include "engine/anim/ParticleSystem.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CParticleSystemsManager : public TManager<CParticleSystem> {
 public:
  CParticleSystemsManager() {}
  CParticleSystemsManager(const CParticleSystemsManager& other) : TManager<CParticleSystem>(other) {}
  CParticleSystemsManager& operator=(const CParticleSystemsManager& other) {
    TManager<CParticleSystem>::operator=(other);
    return *this;
  }

  // A new scene object of the class (one reference), or null when the class
  // is not registered; ClassId::CParticleSystem gives a particle system.
  static CObject3d* Create(unsigned int classId);
};

}  // namespace ORV
