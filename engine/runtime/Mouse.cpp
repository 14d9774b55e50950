/*
 * Opens the mouse in the device layer unless it is open already, as after CInputManager::Create,
 * and releases it in Terminate.
 */
#include "engine/runtime/Mouse.h"

#include "engine/runtime/DX9InputManager.h"

namespace ORV {

bool CMouse::Initialize() {
  const bool ok = m_pDevices && (m_pDevices->HasMouse() || m_pDevices->EnumerateAndCreateDevices(eEngineInputDevice_Mouse) != 0);
  m_bActive = m_bInitialized = ok;
  return ok;
}

bool CMouse::Terminate() {
  if (m_pDevices) m_pDevices->ReleaseMouse();
  m_bActive = m_bInitialized = false;
  return true;
}

}  // namespace ORV
