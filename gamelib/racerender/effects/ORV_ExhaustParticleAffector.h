// ORV::ORV_ExhaustParticleAffector: the backfire puffs. Each particle sits
// on its exhaust outlet (the translation of its emitter's current matrix)
// while it fades and grows, so the glow stays on the pipe as the bike moves.
#pragma once

#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"

namespace ORV {

class ORV_ExhaustParticleAffector : public ORV_LocalParticleAffector {
 public:
  void Affect(CParticleArray& particles, uint32_t unused, float dt) override;
};

}  // namespace ORV
