/*
 * Swaps a particle system's buffers at each synchronisation; a null pause pointer counts as
 * running.
 */
#include "gamelib/racerender/jobs/CDoubleBufferedParticleSystem.h"

#include "engine/anim/ParticleSystem.h"

bool CDoubleBufferedParticleSystem::SynchronizeMT() {
  if (m_pSystem && !(m_pPaused && *m_pPaused)) m_pSystem->SwapBuffers();
  return false;
}
