/*
 * Copies the current camera into the render camera, unless either is missing or both are the same
 * object.
 */
#include "gamelib/racerender/jobs/CThreadCamera.h"

#include "engine/scene/Camera.h"

bool CThreadCamera::SynchronizeMT() {
  ORV::CCamera* current = m_ppCurrent ? *m_ppCurrent : nullptr;
  ORV::CCamera* render = m_ppRender ? *m_ppRender : nullptr;
  if (current && render && current != render) current->Copy(*render, nullptr);
  return false;
}
