#include "gamelib/shell/input/CKD_EngineInputActions.h"

#include <cstring>

#include "engine/runtime/InputManager.h"
#include "gamelib/shell/app/ShellReport.h"

namespace {
// More requests than start-up ever makes: the rest are refused, reported.
constexpr size_t kMaxPendingInputRequests = 256;
}  // namespace

CKD_EngineInputActions::CKD_EngineInputActions(ORV::CInputManager* manager) : m_poManager(manager) {}

void CKD_EngineInputActions::SetFilesReady() {
  if (m_bFilesReady) return;
  m_bFilesReady = true;
  std::vector<SRequest> pending;
  pending.swap(m_oPending);
  for (const SRequest& request : pending)
    if (!Run(request) && request.kind != kSwap)
      Shell::Report("CKD_EngineInputActions", "%s could not be read as the action map %s", request.file.c_str(),
                    request.map.c_str());
}

bool CKD_EngineInputActions::WasLoaded(const std::string& map, int32_t index) const {
  return m_poManager && m_poManager->FindActionMap(map.c_str(), index) >= 0;
}

bool CKD_EngineInputActions::Run(const SRequest& r) {
  if (!m_poManager) return false;
  switch (r.kind) {
    case kLoad:
      // Loaded before (start-up asks twice; the application reads the menu
      // maps itself): the map stays as it is, and where swaps have put it.
      if (WasLoaded(r.map, r.index)) return true;
      return m_poManager->LoadActionMap(r.file.c_str(), r.map.c_str(), r.device, r.index);
    case kReload:
      return m_poManager->ReloadActionMap(r.file.c_str(), r.map.c_str(), r.index);
    case kSwap:
      return m_poManager->SwapDevice(r.map.c_str(), r.index, r.device);
  }
  return false;
}

bool CKD_EngineInputActions::LoadActionMap(const char* file, const char* map, int32_t index, int32_t device) {
  if (!file || !map) return false;
  SRequest request{kLoad, file, map, index, device};
  if (m_bFilesReady) {
    // A second load of the same map reads it again in place.
    if (WasLoaded(request.map, index)) return m_poManager && m_poManager->ReloadActionMap(file, map, index);
    return Run(request);
  }
  if (m_oPending.size() >= kMaxPendingInputRequests) {
    Shell::Report("CKD_EngineInputActions::LoadActionMap", "too many requests before the files; %s dropped", file);
    return false;
  }
  m_oPending.push_back(request);
  return true;
}

bool CKD_EngineInputActions::ReloadActionMap(const char* file, const char* map, int32_t index) {
  if (!file || !map) return false;
  SRequest request{kReload, file, map, index, 0};
  if (m_bFilesReady) return Run(request);
  if (m_oPending.size() >= kMaxPendingInputRequests) return false;
  m_oPending.push_back(request);
  return true;
}

bool CKD_EngineInputActions::SwapDevice(const char* map, int32_t index, int32_t device) {
  if (!map) return false;
  SRequest request{kSwap, "", map, index, device};
  if (m_bFilesReady) return Run(request);
  if (m_oPending.size() >= kMaxPendingInputRequests) return false;
  m_oPending.push_back(request);
  return true;
}

int32_t CKD_EngineInputActions::GetMapDevice(const char* map, int32_t index) {
  if (!m_poManager || !map) return -1;
  const int id = m_poManager->FindActionMap(map, index);
  return id < 0 ? -1 : m_poManager->GetPhysicalDevice(id);
}

const int32_t* CKD_EngineInputActions::GetActionByHash(int32_t mapId, uint64_t hash) {
  const ORV::SInputAction* action = m_poManager ? m_poManager->GetActionByHash(mapId, hash) : nullptr;
  return action ? &action->value : nullptr;
}

// The bindings' private data: the settings save's copy of the bindings the
// controller options edit. A map not loaded has none; an image of another
// shape than the map's is refused by the map and changes nothing.
bool CKD_EngineInputActions::GetPrivateDataSize(const char* map, int32_t index, uint32_t* size) {
  const int id = m_poManager && map && size ? m_poManager->FindActionMap(map, index) : -1;
  return id >= 0 && m_poManager->GetPrivateData(id, nullptr, size);
}

bool CKD_EngineInputActions::GetPrivateData(const char* map, int32_t index, void* buffer, uint32_t capacity) {
  const int id = m_poManager && map && buffer ? m_poManager->FindActionMap(map, index) : -1;
  uint32_t size = capacity;
  return id >= 0 && m_poManager->GetPrivateData(id, buffer, &size);
}

bool CKD_EngineInputActions::SetPrivateData(const char* map, int32_t index, const void* buffer, uint32_t size) {
  const int id = m_poManager && map && buffer ? m_poManager->FindActionMap(map, index) : -1;
  return id >= 0 && m_poManager->SetPrivateData(id, buffer, size);
}

bool CKD_EngineInputActions::IsDeviceConnected(int32_t pad) {
  return m_poManager && pad >= 0 && m_poManager->IsDeviceConnected(ORV::eEngineInputDevice_Pads, pad);
}

void CKD_EngineInputActions::EnableMotors(int32_t device, bool on) {
  if (m_poManager && device >= 0 && device < 4) m_poManager->EnableMotors(device, on);
}
