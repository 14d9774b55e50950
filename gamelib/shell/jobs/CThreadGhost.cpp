/*
 * Builds the ghost models first, then reports through the callback, if set.
 */
#include "gamelib/shell/jobs/CThreadGhost.h"

#include "gamelib/shell/adapters/ShellNeighbours.h"

bool CThreadGhost::SynchronizeMT() {
  Shell::Neighbours().raceScene->BuildGhostModels();
  if (m_pfnCallback) m_pfnCallback(m_uValue);
  return true;
}
