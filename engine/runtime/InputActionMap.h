// ORV::CInputActionMap: every loaded action map, in load order (so in
// ascending id). The game never reads raw buttons: it loads maps from XML
// files, and every update the engine evaluates each action of each map
// against the devices (UpdateActions with the device layer's button-state
// function).
//
// Map files and binding images (private data) come from outside: a file
// that cannot be read or parsed, or holds no usable action, loads nothing;
// an image is checked whole before any of it is taken over, and a refused
// image changes nothing.
//
// Not locked: maps are loaded, changed and evaluated on the update side.
#pragma once

#include <cstdint>

#include "engine/runtime/InputActionMapRecord.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

// The state of one button for one pad (the map's physical device); the
// parameters are the action's, the user pointer the caller's.
using PFN_GetButtonState = int (*)(const SInputDataFormat* button, int padIndex,
                                   const SInputButtonParameters* parameters, void* user);

class ORV_API CInputActionMap {
 public:
  CInputActionMap();
  ~CInputActionMap();
  CInputActionMap(const CInputActionMap&) = delete;
  CInputActionMap& operator=(const CInputActionMap&) = delete;

  // Loads a map file under the next id; a null map name takes the root
  // element's "name". False when nothing could be loaded (the id is not
  // used up then).
  bool LoadActionMap(const char* file, const char* mapName, int physicalDevice, int slot);
  // The same from a map file's bytes already in memory.
  bool LoadActionMapFromText(const char* text, unsigned length, const char* mapName, int physicalDevice, int slot);
  // Loads the map of that id again from file, keeping its name, id,
  // physical device and initial slot; slot becomes its current slot.
  bool ReloadActionMap(const char* file, int id, int slot);
  bool ReloadActionMap(const char* file, const char* mapName, int slot);
  // Releases the first map of that name serving slot.
  bool UnloadActionMap(const char* mapName, int slot);
  // The id of the first map of exactly that name serving slot; -1 for none.
  int FindActionMap(const char* mapName, int slot) const;
  // Exchanges the slots of the maps of that name serving slots a and b.
  bool SwapActionMap(const char* mapName, int slotA, int slotB);
  // Every map of that name gets its initial slot back.
  void ResetSwap(const char* mapName);

  SInputAction* GetActionByHash(int id, uint64_t hash);
  bool ActionExist(int id, uint64_t hash);
  // The combinations of an action, null when the map or action is unknown.
  CGrowableArray<SInputButton>* FindInputAction(const char* mapName, uint64_t hash, int slot);
  bool ChangeInputAction(const char* mapName, uint64_t hash, int slot, const CGrowableArray<SInputButton>& combinations);
  int8_t GetPhysicalDevice(int id);
  // Appends each device kind (eInputDataKind) the map's buttons use, once,
  // in the order first met.
  void GetActionMapDevices(int id, CGrowableArray<int>& kinds);
  bool GetCachedDeviceConnectionStatus(int id, uint32_t snapshot, bool* connected);
  void SetCachedDeviceConnectionStatus(int id, uint32_t snapshot, bool connected);

  void UpdateActions(PFN_GetButtonState getButtonState, void* user);

  // The binding image of a map (see the .cpp for its layout). With a null
  // buffer the size is stored in *size; otherwise *size must be the image's
  // size exactly.
  bool GetPrivateData(int id, void* buffer, uint32_t* size);
  // Takes an image over: refused whole (false, nothing changed) unless its
  // size, counts, names and buttons all fit the map as it is now.
  bool SetPrivateData(int id, const void* buffer, uint32_t size);

  static GVector3 ReadVector(const TString<char>& text);

  unsigned GetMapCount() const { return m_maps.size(); }
  int GetNextId() const { return m_iNextId; }
  // Releases every map (the id counter keeps growing).
  void Clear();

 private:
  SInternalInputActionMap* GetActionMap(int id);
  // Positions in the list (its size for none): the first map of exactly
  // that name serving slot; the first map whose id is not below id (the
  // list is in ascending id); the map of exactly that id.
  unsigned FindByNameAndKey(const char* mapName, int slot) const;
  unsigned LowerBoundById(int id) const;
  unsigned FindById(int id) const;
  SInternalInputActionMap* FindMap(const char* mapName, int slot) const;
  SInternalInputAction* FindActionByHash(SInternalInputActionMap* map, uint64_t hash);
  SInternalInputActionMap* LoadActionMap(const char* file, const char* mapName, int id, int physicalDevice, int slot);
  SInternalInputActionMap* ParseActionMap(const TString<char>& text, const char* mapName, int id, int physicalDevice,
                                          int slot);
  bool Append(SInternalInputActionMap* map);

  CGrowableArray<SInternalInputActionMap*> m_maps;
  int32_t m_iNextId;
  SInternalInputActionMap* m_pLastMap;
  int32_t m_iLastId;
};

}  // namespace ORV
