// ORV::ORV_SparksParticleAffector: sparks drawn as streaks. The range is
// read as pairs, tail at the even index and head at the odd one: the tail
// flies and ages like any particle, and the head is laid ahead of it along
// the velocity, the streak growing with speed (0.1 m at rest to 1.5 m at
// 100 m/s). A pair dies whole. Dead pairs are squeezed out afterwards by
// CompactParticlePairs.
#pragma once

#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"

namespace ORV {

class ORV_SparksParticleAffector : public ORV_LocalParticleAffector {
 public:
  void Affect(CParticleArray& particles, uint32_t unused, float dt) override;
};

}  // namespace ORV
