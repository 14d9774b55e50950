#include "engine/runtime/InputManager.h"

namespace ORV {

CInputManager::CInputManager() : m_bPolling(true), m_uDevices(0) {}
CInputManager::~CInputManager() {}

bool CInputManager::CreateDevice(eEngineInputDevice) { return false; }
void CInputManager::Update() {}
void CInputManager::TerminateDevices() {}
void CInputManager::ReleaseDevices() { m_uDevices = 0; }

}  // namespace ORV
