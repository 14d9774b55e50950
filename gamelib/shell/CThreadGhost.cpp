/*
 * Builds the ghost models, then calls the callback if one is set.
 */
#include "gamelib/shell/CThreadGhost.h"

#include "gamelib/shell/ShellNeighbours.h"

bool CThreadGhost::SynchronizeMT() {
  Shell::Neighbours().raceScene->BuildGhostModels();
  if (m_pfnCallback) m_pfnCallback(m_uValue);
  return true;
}
