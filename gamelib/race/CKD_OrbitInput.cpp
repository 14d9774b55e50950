/*
 * Finds or loads one input action map and answers action values by hash, giving 0 whenever the
 * manager, map or action is absent.
 */
#include "gamelib/race/CKD_OrbitInput.h"

#include "engine/runtime/InputManager.h"

CKD_OrbitInput::CKD_OrbitInput(ORV::CInputManager* manager) : m_pManager(manager) {
  if (!m_pManager) return;
  m_iMap = m_pManager->FindActionMap(kMapName, 0);
  if (m_iMap < 0 && m_pManager->LoadActionMap(kMapFile, kMapName, 0, 0)) {
    m_bLoadedHere = true;
    m_iMap = m_pManager->FindActionMap(kMapName, 0);
  }
}

CKD_OrbitInput::~CKD_OrbitInput() {
  // A map found already loaded is left for its other users.
  if (m_pManager && m_bLoadedHere) m_pManager->UnloadActionMap(kMapName, 0);
}

int32_t CKD_OrbitInput::GetActionValue(uint64_t actionHash) const {
  if (!m_pManager || m_iMap < 0) return 0;
  const ORV::SInputAction* a = m_pManager->GetActionByHash(m_iMap, actionHash);
  return a ? a->value : 0;
}
