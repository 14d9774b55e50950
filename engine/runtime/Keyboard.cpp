/*
 * Opens and closes the keyboard in the device layer and records the outcome in its flags; a null
 * layer makes Initialize fail.
 */
#include "engine/runtime/Keyboard.h"

#include "engine/runtime/DX9InputManager.h"

namespace ORV {

bool CKeyboard::Initialize() {
  const bool ok = m_pDevices && m_pDevices->EnumerateAndCreateDevices(eEngineInputDevice_Keyboard) != 0;
  m_bActive = m_bInitialized = ok;
  return ok;
}

bool CKeyboard::Terminate() {
  if (m_pDevices) m_pDevices->ReleaseKeyboard();
  m_bActive = m_bInitialized = false;
  return true;
}

}  // namespace ORV
