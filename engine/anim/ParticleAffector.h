// ORV::IParticleAffector: what acts on a particle system's working array
// each update (moves, ages, kills particles). Affectors are not counted:
// the system only points at them, and whoever made one frees it after the
// system is gone.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class CParticleArray;

class ORV_API IParticleAffector {
 public:
  virtual ~IParticleAffector() = default;
  virtual void Update(CParticleArray* particles, float time, float timeStep) = 0;
};

}  // namespace ORV
