// ORV::ORV_WaterParticleAffector: spray, dirt and grass thrown by a moving
// bike. Each particle moves in its emitter's frame: it is taken back into
// the frame of the emitter's previous matrix, moved and accelerated there,
// and put out again through the current matrix, so the spray is carried
// with the wheel. Colours are tinted by the emitter's colour and particles
// fade out as they come near the camera.
//
// The camera is the current camera of the world it is given (the race
// world); without one the fade is measured from the origin.
#pragma once

#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"

namespace ORV {

class CWorld;

class ORV_WaterParticleAffector : public ORV_LocalParticleAffector {
 public:
  void SetCameraWorld(const CWorld* world) { m_pCameraWorld = world; }
  void Affect(CParticleArray& particles, uint32_t unused, float dt) override;

 private:
  const CWorld* m_pCameraWorld = nullptr;
};

}  // namespace ORV
