// ORV::CInputManager, embedded in the engine: keyboard, mouse and pad input
// for the game through action maps, pad connection, pad motors, and the
// state of any button of the button table.
//
// It lists the input device objects the game registered (keyboard, mouse;
// pads are opened but have no object) and owns the input device layer
// (CDX9InputManager), made at window set-up over the platform's devices
// or over a backend given before. Every update it polls the devices (when
// update input is on) and evaluates every action of every map; the main
// thread lets the devices take their snapshot once per frame. The update
// side may run several passes within one drawn frame: they all read that
// frame's snapshot, and the snapshot's number tells them apart.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "engine/runtime/DX9InputManager.h"
#include "engine/runtime/IInput.h"
#include "engine/runtime/InputActionMap.h"
#include "orv/Manager.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class ORV_API CInputManager : public TManager<IInput> {
 public:
  CInputManager();
  ~CInputManager() override;
  CInputManager(const CInputManager&) = delete;
  CInputManager& operator=(const CInputManager&) = delete;

  // ---- the device layer
  // A backend to use instead of the platform's devices (not owned); before
  // InitializeDevices.
  void SetBackend(IInputBackend* backend) { m_pBackend = backend; }
  // Makes the device layer once; its failure leaves every read cleared.
  bool InitializeDevices();
  // Terminates and frees the device layer (and the platform backend).
  void ShutdownDevices();
  CDX9InputManager* GetDevices() const { return m_pDevices; }
  // Main thread, once per frame, before the update side starts its frame.
  void SnapshotDevices();
  // The number of the snapshot the last update read (1 on, counting every
  // snapshot; 0 before the first). An update that reads the number of the
  // one before read nothing new: a key it shows held was held when that
  // snapshot was taken, not necessarily since.
  uint32_t GetInputSnapshot() const { return m_uReadSnapshot; }

  // ---- devices
  // Keyboard and mouse answer their device object (one reference for the
  // caller, one kept in the list); pads are opened but answer null.
  IInput* Create(eEngineInputDevice kind);
  // Polls (when update input is on), then evaluates every action.
  void Update();
  void FillInput();
  static int GetButtonState(const SInputDataFormat* button, int padIndex, const SInputButtonParameters* parameters,
                            void* user);
  bool IsDeviceConnected(eEngineInputDevice kind, int index);
  // Whether the devices a map's buttons use are there: the keyboard and the
  // mouse always, pad buttons when the map's pad is connected. Cached per
  // pad connection snapshot.
  bool IsDeviceConnected(const char* mapName, int slot);
  bool IsPadWheel(int pad);
  void EnableMotors(int pad, bool on);
  // With the pad's motors enabled, sets them (speeds in 0..1); otherwise true
  // and nothing happens. The duration is not used.
  bool SetMotors(int pad, unsigned count, CGrowableArray<float>& speeds, unsigned duration);
  void StopMotors(int pad);
  // Terminates every listed device.
  bool Terminate();
  uint32_t GetMotorMask() const { return m_uMotorMask; }

  void SetUpdateInput(bool on) { m_bUpdateInput = on; }
  bool GetUpdateInput() const { return m_bUpdateInput; }
  void SetWorkingDirectory(const TString<char>& directory) { m_strWorkingDirectory = directory; }
  const TString<char>& GetWorkingDirectory() const { return m_strWorkingDirectory; }

  // ---- action maps
  CInputActionMap& GetActionMaps() { return m_oActionMaps; }
  bool LoadActionMap(const char* file, const char* mapName, int physicalDevice, int slot) {
    return m_oActionMaps.LoadActionMap(file, mapName, physicalDevice, slot);
  }
  bool ReloadActionMap(const char* file, int id, int slot) { return m_oActionMaps.ReloadActionMap(file, id, slot); }
  bool ReloadActionMap(const char* file, const char* mapName, int slot) {
    return m_oActionMaps.ReloadActionMap(file, mapName, slot);
  }
  bool UnloadActionMap(const char* mapName, int slot) { return m_oActionMaps.UnloadActionMap(mapName, slot); }
  int FindActionMap(const char* mapName, int slot) const { return m_oActionMaps.FindActionMap(mapName, slot); }
  void ResetSwap(const char* mapName) { m_oActionMaps.ResetSwap(mapName); }
  bool SwapDevice(const char* mapName, int slotA, int slotB) {
    return slotA != slotB && m_oActionMaps.SwapActionMap(mapName, slotA, slotB);
  }
  SInputAction* GetActionByHash(int id, uint64_t hash) { return m_oActionMaps.GetActionByHash(id, hash); }
  SInputAction* GetActionByName(int id, const char* actionName);
  bool ActionExist(int id, uint64_t hash) { return m_oActionMaps.ActionExist(id, hash); }
  CGrowableArray<SInputButton>* FindInputAction(const char* mapName, uint64_t hash, int slot) {
    return m_oActionMaps.FindInputAction(mapName, hash, slot);
  }
  bool ChangeInputAction(const char* mapName, uint64_t hash, int slot, const CGrowableArray<SInputButton>& c) {
    return m_oActionMaps.ChangeInputAction(mapName, hash, slot, c);
  }
  int8_t GetPhysicalDevice(int id) { return m_oActionMaps.GetPhysicalDevice(id); }
  bool GetPrivateData(int id, void* buffer, uint32_t* size) { return m_oActionMaps.GetPrivateData(id, buffer, size); }
  bool SetPrivateData(int id, const void* buffer, uint32_t size) {
    return m_oActionMaps.SetPrivateData(id, buffer, size);
  }

 private:
  CInputActionMap m_oActionMaps;
  TString<char> m_strWorkingDirectory;
  uint32_t m_uMotorMask;
  bool m_bUpdateInput;
  IInputBackend* m_pBackend;     // given, or the platform's
  IInputBackend* m_pOwnBackend;  // the platform's, when made here
  CDX9InputManager* m_pDevices;
  std::atomic<uint32_t> m_uSnapshots{0};  // taken (main thread)
  uint32_t m_uReadSnapshot = 0;           // read by the last update (update side)
};

}  // namespace ORV
