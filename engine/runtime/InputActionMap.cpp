/*
 * Keeps the loaded action maps and evaluates their actions against the device state. A map is
 * found either by name and slot, which swapping can change, or by an id that stays with it through
 * swaps and reloads. The array holds one reference to each map and stays sorted by id, because new
 * maps take the next higher id and go at the end. GetActionMap remembers its last hit, so code
 * that removes or replaces a map must update that memory as well. UpdateActions writes the values
 * and press counts that callers read through GetActionByHash.
 */
#include "engine/runtime/InputActionMap.h"

#include <cstdio>
#include <cstring>

#include "orv/Memory.h"

namespace ORV {

CInputActionMap::CInputActionMap() : m_iNextId(0), m_pLastMap(nullptr), m_iLastId(-1) {}

CInputActionMap::~CInputActionMap() { Clear(); }

// The id counter is not reset, so an id handed out before Clear never comes to mean a map loaded
// later.
void CInputActionMap::Clear() {
  for (SInternalInputActionMap* map : m_maps) map->Release();
  m_maps.clear();
  m_pLastMap = nullptr;
  m_iLastId = -1;
}

bool CInputActionMap::LoadActionMap(const char* file, const char* mapName, int physicalDevice, int slot) {
  return Append(LoadActionMap(file, mapName, m_iNextId, physicalDevice, slot));
}

bool CInputActionMap::LoadActionMapFromText(const char* text, unsigned length, const char* mapName,
                                            int physicalDevice, int slot) {
  if (!text) return false;
  TString<char> copy;
  copy.append(text, length);
  // A length mismatch means the text was not copied whole, and a shortened map is refused rather
  // than parsed.
  if (copy.Length() != length) return false;
  return Append(ParseActionMap(copy, mapName, m_iNextId, physicalDevice, slot));
}

// Takes over the caller's reference: it ends up in the array or is released when the array cannot
// grow. The next id is used up only on success.
bool CInputActionMap::Append(SInternalInputActionMap* map) {
  if (!map) return false;
  if (!m_maps.push_back(map)) {
    map->Release();
    return false;
  }
  ++m_iNextId;
  return true;
}

bool CInputActionMap::ReloadActionMap(const char* file, int id, int slot) {
  const unsigned at = FindById(id);
  if (at == m_maps.size()) return false;
  SInternalInputActionMap* old = m_maps[at];
  SInternalInputActionMap* map = LoadActionMap(file, old->name.c_str(), id, old->physicalDevice, slot);
  // Until the new map has loaded nothing has changed, so a failed reload leaves the old one
  // working.
  if (!map) return false;
  // Carried over so that ResetSwap still returns the map to the slot it first had, whatever slot
  // this reload was given.
  map->initialSlot = old->initialSlot;
  m_maps[at] = map;
  // The remembered pointer would otherwise refer to the map released on the next line.
  if (m_pLastMap == old) m_pLastMap = map;
  old->Release();
  return true;
}

// The slot serves twice: it selects the map to replace and is passed on as the slot for the new
// one.
bool CInputActionMap::ReloadActionMap(const char* file, const char* mapName, int slot) {
  const int id = FindActionMap(mapName, slot);
  return id >= 0 && ReloadActionMap(file, id, slot);
}

bool CInputActionMap::UnloadActionMap(const char* mapName, int slot) {
  SInternalInputActionMap* map = FindMap(mapName, slot);
  if (!map) return false;
  for (unsigned i = 0; i < m_maps.size(); ++i)
    if (m_maps[i] == map) {
      // Erasing keeps the remaining maps in id order, which the binary search depends on.
      m_maps.erase(m_maps.begin() + i);
      break;
    }
  if (m_pLastMap == map) {
    m_pLastMap = nullptr;
    m_iLastId = -1;
  }
  map->Release();
  return true;
}

unsigned CInputActionMap::FindByNameAndKey(const char* mapName, int slot) const {
  // The array size stands for "not found", here and in FindById, so callers compare with it before
  // indexing.
  if (!mapName) return m_maps.size();
  const size_t length = std::strlen(mapName);
  unsigned at = 0;
  for (; at < m_maps.size(); ++at) {
    const SInternalInputActionMap* map = m_maps[at];
    if (map->slot == slot && map->name.Length() == length && std::memcmp(map->name.c_str(), mapName, length) == 0)
      break;
  }
  return at;
}

SInternalInputActionMap* CInputActionMap::FindMap(const char* mapName, int slot) const {
  const unsigned at = FindByNameAndKey(mapName, slot);
  return at < m_maps.size() ? m_maps[at] : nullptr;
}

// Binary search for the first map whose id is not below the given one. With ids 0, 2 and 5,
// looking for 3 passes over 2, stops at index 2, and FindById then rejects it because 5 is not 3.
unsigned CInputActionMap::LowerBoundById(int id) const {
  unsigned first = 0, count = m_maps.size();
  while (count > 0) {
    const unsigned half = count / 2;
    if (m_maps[first + half]->id < id) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

unsigned CInputActionMap::FindById(int id) const {
  const unsigned at = LowerBoundById(id);
  return at < m_maps.size() && m_maps[at]->id == id ? at : m_maps.size();
}

int CInputActionMap::FindActionMap(const char* mapName, int slot) const {
  const SInternalInputActionMap* map = FindMap(mapName, slot);
  return map ? map->id : -1;
}

SInternalInputActionMap* CInputActionMap::GetActionMap(int id) {
  if (id < 0 || id >= m_iNextId) return nullptr;
  // Repeated lookups of the same id, as when a caller reads many actions of one map, skip the
  // search.
  if (m_pLastMap && m_iLastId == id) return m_pLastMap;
  m_iLastId = -1;
  const unsigned at = FindById(id);
  if (at == m_maps.size()) return nullptr;
  m_pLastMap = m_maps[at];
  m_iLastId = id;
  return m_pLastMap;
}

bool CInputActionMap::SwapActionMap(const char* mapName, int slotA, int slotB) {
  SInternalInputActionMap* a = FindMap(mapName, slotA);
  SInternalInputActionMap* b = FindMap(mapName, slotB);
  // Both slots must hold a map of this name, and swapping a slot with itself is refused.
  if (!a || !b || a == b) return false;
  // Only the slots trade places. An id obtained earlier still means the same map, while a lookup
  // by name and slot now finds the other one.
  a->slot = static_cast<int8_t>(slotB);
  b->slot = static_cast<int8_t>(slotA);
  return true;
}

void CInputActionMap::ResetSwap(const char* mapName) {
  if (!mapName) return;
  for (SInternalInputActionMap* map : m_maps)
    if (std::strcmp(map->name.c_str(), mapName) == 0) map->slot = map->initialSlot;
}

// The result points into the map's own action array, so it must not be kept past an unload or
// reload of that map.
SInternalInputAction* CInputActionMap::FindActionByHash(SInternalInputActionMap* map, uint64_t hash) {
  if (!map) return nullptr;
  for (SInternalInputAction& action : map->actions)
    if (action.hash == hash) return &action;
  return nullptr;
}

SInputAction* CInputActionMap::GetActionByHash(int id, uint64_t hash) { return FindActionByHash(GetActionMap(id), hash); }

bool CInputActionMap::ActionExist(int id, uint64_t hash) { return GetActionByHash(id, hash) != nullptr; }

CGrowableArray<SInputButton>* CInputActionMap::FindInputAction(const char* mapName, uint64_t hash, int slot) {
  SInternalInputAction* action = FindActionByHash(FindMap(mapName, slot), hash);
  return action ? &action->combinations : nullptr;
}

bool CInputActionMap::ChangeInputAction(const char* mapName, uint64_t hash, int slot,
                                        const CGrowableArray<SInputButton>& combinations) {
  SInternalInputAction* action = FindActionByHash(FindMap(mapName, slot), hash);
  if (!action) return false;
  // A null entry would be read through by the evaluation: it becomes the
  // unbound entry, as an unknown name does at load.
  CGrowableArray<SInputButton> copy(combinations);
  if (copy.size() != combinations.size()) return false;
  for (SInputButton& combination : copy)
    for (const SInputDataFormat*& button : combination)
      if (!button) button = FindInputData(255, eInputData_Keyboard);
  // The new bindings are completed in the copy and swapped in at the end, so a refused change
  // leaves the old ones untouched.
  action->combinations.swap(copy);
  return true;
}

int8_t CInputActionMap::GetPhysicalDevice(int id) {
  const SInternalInputActionMap* map = GetActionMap(id);
  return map ? map->physicalDevice : int8_t{-1};
}

// Adds each device kind used by the map's bindings once. The list is not cleared first, so kinds
// already in it count as known and are not added again.
void CInputActionMap::GetActionMapDevices(int id, CGrowableArray<int>& kinds) {
  const SInternalInputActionMap* map = GetActionMap(id);
  if (!map) return;
  for (const SInternalInputAction& action : map->actions)
    for (const SInputButton& combination : action.combinations)
      for (const SInputDataFormat* button : combination) {
        bool known = false;
        for (int kind : kinds) known = known || kind == button->kind;
        if (!known) kinds.push_back(button->kind);
      }
}

bool CInputActionMap::GetCachedDeviceConnectionStatus(int id, uint32_t snapshot, bool* connected) {
  const SInternalInputActionMap* map = GetActionMap(id);
  // The cached answer holds only for the snapshot it was stored with. Snapshot 0 never matches, so
  // it always makes the caller query again.
  if (!map || map->cachedSnapshot != snapshot || snapshot == 0) return false;
  if (connected) *connected = map->cachedConnected;
  return true;
}

void CInputActionMap::SetCachedDeviceConnectionStatus(int id, uint32_t snapshot, bool connected) {
  SInternalInputActionMap* map = GetActionMap(id);
  if (!map) return;
  map->cachedSnapshot = snapshot;
  map->cachedConnected = connected;
}

// Each combination's buttons are read in order while every one so far was
// active; the value is the last one read of a combination that completed.
void CInputActionMap::UpdateActions(PFN_GetButtonState getButtonState, void* user) {
  if (!getButtonState) return;
  for (SInternalInputActionMap* map : m_maps)
    for (SInternalInputAction& action : map->actions) {
      // Read before the new value is stored, to detect the change from inactive to active. Values
      // 0, 1, 1, 0, 1 over five updates count two presses.
      const bool wasActive = action.value != 0;
      int value = 0;
      bool complete = false;
      for (const SInputButton& combination : action.combinations) {
        // An empty combination starts out broken, since otherwise it would complete without any
        // button.
        bool unbroken = !combination.empty();
        for (const SInputDataFormat* button : combination) {
          const int d = getButtonState(button, map->physicalDevice, &action.parameters, user);
          if (d == 0) {
            unbroken = false;
            break;
          }
          value = d;
        }
        complete = complete || unbroken;
      }
      // One store: a menu that reads the actions from the drawing thread
      // (a loading page's) never sees a held key pass through zero.
      action.value = complete ? value : 0;
      if (action.value != 0 && !wasActive) ++action.presses;
    }
}

GVector3 CInputActionMap::ReadVector(const TString<char>& text) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  // Numbers missing from the text keep their zero, so "1 2" gives (1, 2, 0).
  std::sscanf(text.c_str(), "%f %f %f", &v[0], &v[1], &v[2]);
  return GVector3(v[0], v[1], v[2]);
}

}  // namespace ORV
