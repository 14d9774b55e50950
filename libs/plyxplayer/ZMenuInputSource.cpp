/*
 * Passes the menu input's questions on to the engine's input manager. Without a manager it answers
 * as if nothing were plugged in: no device, map -1, no action, and snapshot 0, so that no update
 * is taken for a repeat.
 */
#include "libs/plyxplayer/ZMenuInputSource.h"

#include "engine/runtime/InputManager.h"

bool CKD_ZEngineInputSource::IsDeviceConnected(const char* mapName, int pad) {
  return m_poInput && m_poInput->IsDeviceConnected(mapName, pad);
}

int CKD_ZEngineInputSource::FindActionMap(const char* mapName, int pad) {
  return m_poInput ? m_poInput->FindActionMap(mapName, pad) : -1;
}

bool CKD_ZEngineInputSource::ActionExist(int map, uint64_t actionHash) {
  return m_poInput && m_poInput->ActionExist(map, actionHash);
}

ORV::SInputAction* CKD_ZEngineInputSource::GetActionByHash(int map, uint64_t actionHash) {
  return m_poInput ? m_poInput->GetActionByHash(map, actionHash) : nullptr;
}

uint32_t CKD_ZEngineInputSource::GetInputSnapshot() { return m_poInput ? m_poInput->GetInputSnapshot() : 0; }
