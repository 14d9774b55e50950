// What the shell uses of the engine's input manager: action maps by name
// and index, each bound to a device (pads 0 to 3, keyboard 4), their
// private binding data, the pads' connection state and their motors. The
// private data is stored in the settings save, so the input layer's key and
// button codes must stay the same from release to release.
#pragma once

#include <cstdint>

class IKD_InputActions {
 public:
  virtual ~IKD_InputActions() = default;
  virtual bool LoadActionMap(const char* file, const char* map, int32_t index, int32_t device) = 0;
  virtual bool ReloadActionMap(const char* file, const char* map, int32_t index) = 0;
  virtual bool SwapDevice(const char* map, int32_t index, int32_t device) = 0;
  // The physical device of a map; -1 when there is no such map.
  virtual int32_t GetMapDevice(const char* map, int32_t index) = 0;
  // The first word of an action of a map, null when there is none.
  virtual const int32_t* GetActionByHash(int32_t mapId, uint64_t hash) = 0;
  virtual bool GetPrivateDataSize(const char* map, int32_t index, uint32_t* size) = 0;
  virtual bool GetPrivateData(const char* map, int32_t index, void* buffer, uint32_t capacity) = 0;
  virtual bool SetPrivateData(const char* map, int32_t index, const void* buffer, uint32_t size) = 0;
  virtual bool IsDeviceConnected(int32_t pad) = 0;
  virtual void EnableMotors(int32_t device, bool on) = 0;
};
