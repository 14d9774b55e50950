// IKD_ZMenuInputSource: what the menu input needs of the engine's input
// manager: the connection of a pad's device, the index of an action map
// and its action records. CKD_ZEngineInputSource answers through the
// engine's ORV::CInputManager; tests script a fake.
#pragma once

#include <cstdint>

namespace ORV {
class CInputManager;
struct SInputAction;
}  // namespace ORV

class IKD_ZMenuInputSource {
 public:
  virtual ~IKD_ZMenuInputSource() {}
  virtual bool IsDeviceConnected(const char* mapName, int pad) = 0;
  // The map's index for a pad, -1 when there is none.
  virtual int FindActionMap(const char* mapName, int pad) = 0;
  virtual bool ActionExist(int map, uint64_t actionHash) = 0;
  // The action's record (its first field is its value), or null.
  virtual ORV::SInputAction* GetActionByHash(int map, uint64_t actionHash) = 0;
  // The number of the device snapshot the actions' values come from; the
  // same number again means the values hold nothing new. 0: not known,
  // every update counts as new.
  virtual uint32_t GetInputSnapshot() { return 0; }
};

class CKD_ZEngineInputSource : public IKD_ZMenuInputSource {
 public:
  explicit CKD_ZEngineInputSource(ORV::CInputManager* input) : m_poInput(input) {}
  bool IsDeviceConnected(const char* mapName, int pad) override;
  int FindActionMap(const char* mapName, int pad) override;
  bool ActionExist(int map, uint64_t actionHash) override;
  ORV::SInputAction* GetActionByHash(int map, uint64_t actionHash) override;
  uint32_t GetInputSnapshot() override;

 private:
  ORV::CInputManager* m_poInput;
};
