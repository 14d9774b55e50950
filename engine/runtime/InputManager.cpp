/*
 * Ties the game's input together: it opens the device layer over a backend, polls it, and feeds
 * button states to the action maps. InitializeDevices comes first, because Create, polling and the
 * motor calls all go through m_pDevices. SnapshotDevices and Update may run on different threads
 * and share an atomic snapshot number, which tells an update whether it read anything new. Without
 * a device layer, buttons read as 0 and pads as not connected.
 */
#include "engine/runtime/InputManager.h"

#include "engine/runtime/Keyboard.h"
#include "engine/runtime/Mouse.h"
#include "engine/runtime/SdlInputBackend.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace ORV {

CInputManager::CInputManager()
    : m_strWorkingDirectory("./"),
      m_uMotorMask(0),
      m_bUpdateInput(true),
      m_pBackend(nullptr),
      m_pOwnBackend(nullptr),
      m_pDevices(nullptr) {}

CInputManager::~CInputManager() {
  // The listed device objects hold a plain pointer to the device layer, so the list lets go of
  // them before the layer is freed.
  RemoveAll();
  m_oActionMaps.Clear();
  ShutdownDevices();
}

bool CInputManager::InitializeDevices() {
  if (m_pDevices) return true;
  if (!m_pBackend) {
    // A platform backend made here is remembered apart from m_pBackend, so ShutdownDevices
    // destroys this one and leaves a given backend to its owner.
    m_pOwnBackend = CreatePlatformInputBackend();
    m_pBackend = m_pOwnBackend;
  }
  if (!m_pBackend) return false;
  m_pDevices = GMemNew<CDX9InputManager>(gmem, __FILE__, __LINE__, __func__, m_pBackend);
  return m_pDevices && m_pDevices->Initialize();
}

void CInputManager::ShutdownDevices() {
  // The layer works over the backend, so it is terminated and freed before the backend is
  // destroyed. A given backend stays in m_pBackend, ready for another InitializeDevices.
  if (m_pDevices) {
    m_pDevices->Terminate();
    GMemDelete(gmem, m_pDevices);
    m_pDevices = nullptr;
  }
  if (m_pOwnBackend) {
    DestroyPlatformInputBackend(m_pOwnBackend);
    if (m_pBackend == m_pOwnBackend) m_pBackend = nullptr;
    m_pOwnBackend = nullptr;
  }
  m_uMotorMask = 0;
}

void CInputManager::SnapshotDevices() {
  if (!m_pDevices) return;
  // The number goes up after the snapshot is taken, so an update that sees the new number also
  // finds the new data.
  m_pDevices->Snapshot();
  // 0 stays "none yet" when the count wraps.
  uint32_t next = m_uSnapshots.load() + 1;
  m_uSnapshots.store(next ? next : 1);
}

IInput* CInputManager::Create(eEngineInputDevice kind) {
  // The device is opened before its object is made. For pads this is the whole job, so null is the
  // answer both on success and on failure.
  if (!m_pDevices || !m_pDevices->EnumerateAndCreateDevices(kind)) return nullptr;
  IInput* device = nullptr;
  if (kind == eEngineInputDevice_Keyboard) {
    CKeyboard* keyboard = GMemNew<CKeyboard>(gmem, __FILE__, __LINE__, __func__, m_pDevices);
    if (keyboard) keyboard->Initialize();
    device = keyboard;
  } else if (kind == eEngineInputDevice_Mouse) {
    CMouse* mouse = GMemNew<CMouse>(gmem, __FILE__, __LINE__, __func__, m_pDevices);
    if (mouse) mouse->Initialize();
    device = mouse;
  }
  if (device) Add(device);
  return device;
}

void CInputManager::FillInput() {
  if (m_pDevices) m_pDevices->FillInput();
}

void CInputManager::Update() {
  // Taken before the read: a snapshot that lands between the two is read
  // now and counted at the next update, which then reads it again as new.
  m_uReadSnapshot = m_uSnapshots.load();
  if (m_bUpdateInput) FillInput();
  // The maps ask for each button through the static GetButtonState, which gets this manager back
  // as its user pointer.
  m_oActionMaps.UpdateActions(&GetButtonState, this);
}

int CInputManager::GetButtonState(const SInputDataFormat* button, int padIndex, const SInputButtonParameters*,
                                  void* user) {
  const CInputManager* self = static_cast<const CInputManager*>(user);
  return self && self->m_pDevices ? self->m_pDevices->GetButtonState(button, padIndex) : 0;
}

bool CInputManager::IsDeviceConnected(eEngineInputDevice kind, int index) {
  switch (kind) {
    case eEngineInputDevice_Keyboard:
    case eEngineInputDevice_Mouse: return true;
    case eEngineInputDevice_Pads: return m_pDevices && m_pDevices->IsPadConnected(index);
    default: return false;
  }
}

bool CInputManager::IsDeviceConnected(const char* mapName, int slot) {
  const int id = m_oActionMaps.FindActionMap(mapName, slot);
  if (id < 0) return false;
  const int pad = m_oActionMaps.GetPhysicalDevice(id);
  if (pad == -1) return false;
  // Packs the connection states into one key behind a leading 1, so the pad count is part of the
  // key. Two pads with the first connected give 1, then 3, then 6. Stopping at 31 pads keeps the
  // leading 1 inside 32 bits.
  uint32_t snapshot = 1;
  const unsigned pads = m_pDevices ? m_pDevices->GetPadCount() : 0;
  for (unsigned i = 0; i < pads && i < 31; ++i) snapshot = snapshot * 2 + (m_pDevices->IsPadConnected(static_cast<int>(i)) ? 1 : 0);
  bool connected = false;
  if (m_oActionMaps.GetCachedDeviceConnectionStatus(id, snapshot, &connected)) return connected;
  CGrowableArray<int> kinds;
  m_oActionMaps.GetActionMapDevices(id, kinds);
  for (int kind : kinds)
    if (kind == eInputData_Keyboard || kind == eInputData_Mouse || (kind == eInputData_Pad && m_pDevices && m_pDevices->IsPadConnected(pad)))
      connected = true;
  m_oActionMaps.SetCachedDeviceConnectionStatus(id, snapshot, connected);
  return connected;
}

bool CInputManager::IsPadWheel(int pad) {
  const SJoyState* state = m_pDevices ? m_pDevices->GetPad(pad) : nullptr;
  return state && state->connected && state->isWheel;
}

void CInputManager::EnableMotors(int pad, bool on) {
  // The mask has one bit per pad, so a number outside 0 to 31 would be an invalid shift.
  if (pad < 0 || pad >= 32) return;
  if (on) {
    m_uMotorMask |= 1u << pad;
  } else {
    m_uMotorMask &= ~(1u << pad);
    StopMotors(pad);
  }
}

bool CInputManager::SetMotors(int pad, unsigned count, CGrowableArray<float>& speeds, unsigned) {
  // A disabled pad reports success, so callers need not ask first; false is left for a missing
  // layer or a failed device call.
  if (pad < 0 || pad >= 32 || !(m_uMotorMask & (1u << pad))) return true;
  if (!m_pDevices) return false;
  // Never more speeds than the array holds.
  return m_pDevices->InnerSetMotors(pad, count < speeds.size() ? count : speeds.size(), speeds.data());
}

void CInputManager::StopMotors(int pad) {
  if (m_pDevices) m_pDevices->StopMotors(pad);
}

bool CInputManager::Terminate() {
  for (unsigned i = 0; i < GetSize(); ++i)
    if (IInput* device = GetAt(i)) device->Terminate();
  return true;
}

SInputAction* CInputManager::GetActionByName(int id, const char* actionName) {
  return actionName ? m_oActionMaps.GetActionByHash(id, Hash64(actionName)) : nullptr;
}

}  // namespace ORV
