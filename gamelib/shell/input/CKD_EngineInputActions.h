// CKD_EngineInputActions: the shell's action maps over the engine's input
// manager (the neighbours' `input` slot in the running game). Maps are read
// through the game's files, which live in archives the boot states open:
// until the application says the files are there, every load, reload and
// swap is kept in order and replayed then, so the settings' early start-up
// (pads, keyboard, the keyboard swapped into slot 0) comes out as if the
// files had been there from the start. A map of a name and index already
// loaded is read again in place. The bindings' private data are not kept
// yet (answers false, as before the maps were real).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/shell/input/IKD_InputActions.h"

namespace ORV {
class CInputManager;
}

class CKD_EngineInputActions : public IKD_InputActions {
 public:
  explicit CKD_EngineInputActions(ORV::CInputManager* manager);

  // The game's files can be read: the kept requests run in their order. A
  // load of a map that is there already (by name and slot) is skipped.
  void SetFilesReady();
  bool AreFilesReady() const { return m_bFilesReady; }
  size_t GetPendingCount() const { return m_oPending.size(); }

  bool LoadActionMap(const char* file, const char* map, int32_t index, int32_t device) override;
  bool ReloadActionMap(const char* file, const char* map, int32_t index) override;
  bool SwapDevice(const char* map, int32_t index, int32_t device) override;
  int32_t GetMapDevice(const char* map, int32_t index) override;
  const int32_t* GetActionByHash(int32_t mapId, uint64_t hash) override;
  bool GetPrivateDataSize(const char* map, int32_t index, uint32_t* size) override;
  bool GetPrivateData(const char* map, int32_t index, void* buffer, uint32_t capacity) override;
  bool SetPrivateData(const char* map, int32_t index, const void* buffer, uint32_t size) override;
  bool IsDeviceConnected(int32_t pad) override;
  void EnableMotors(int32_t device, bool on) override;

 private:
  enum EKind { kLoad, kReload, kSwap };
  struct SRequest {
    EKind kind;
    std::string file, map;
    int32_t index, device;
  };
  bool Run(const SRequest& request);
  bool WasLoaded(const std::string& map, int32_t index) const;

  ORV::CInputManager* m_poManager;
  bool m_bFilesReady = false;
  std::vector<SRequest> m_oPending;
};
