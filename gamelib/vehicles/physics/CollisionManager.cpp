/*
 * Hands out numbered slots for adjacency maps and answers terrain and segment queries through
 * handles naming a kind and a slot. LoadAdjMap creates a map and its handle; the queries then look
 * at the handle's kind and, for a map, go through GetAdjMap to the stored pointer. The manager
 * owns what its tables point to, so a pointer from LoadAdjMap or GetAdjMap dies with
 * DestroyAdjMap, ReleaseAll or the destructor.
 */
#include "gamelib/vehicles/physics/CollisionManager.h"

#include <cstring>

#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace {

// Cuts the name to fit and always terminates it when there is room for a byte: "TARMAC" into a
// capacity of 4 becomes "TAR". The source must not be null.
void CopyName(const char* src, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  const size_t n = std::strlen(src);
  const size_t copy = n < capacity - 1 ? n : capacity - 1;
  std::memcpy(buffer, src, copy);
  buffer[copy] = 0;
}

// Takes the pointer by reference and clears it, so freeing the same slot twice does nothing the
// second time.
void FreeMap(CKD_AdjMap*& map) {
  if (!map) return;
  map->Release();
  ORV::GMemDelete(ORV::gmem, map);
  map = nullptr;
}

void ReleaseTable(CKD_CollisionObject** table) {
  for (int i = 0; i < CKD_CollisionManager::kSlots; ++i) {
    if (table[i]) ORV::GMemDelete(ORV::gmem, table[i]);
    table[i] = nullptr;
  }
}

}  // namespace

CKD_CollisionManager::CKD_CollisionManager() {
  std::memset(m_apGeneric, 0, sizeof m_apGeneric);
  std::memset(m_apKind1, 0, sizeof m_apKind1);
  std::memset(m_apKind0, 0, sizeof m_apKind0);
  std::memset(m_apAdjMaps, 0, sizeof m_apAdjMaps);
  std::memset(m_aiCounts, 0, sizeof m_aiCounts);
}

CKD_CollisionManager::~CKD_CollisionManager() { ReleaseAll(); }

CKD_AdjMap* CKD_CollisionManager::LoadAdjMap(const char* path, uint32_t* handle) {
  const int slot = m_aiCounts[kKindAdjMap];
  if (slot < 0 || slot >= kSlots) {
    Physics::Report("slot < 32", "CKD_CollisionManager::LoadAdjMap", "no free adjacency-map slot");
    return nullptr;
  }
  // The slot is claimed before the load and given back on failure. Destroying a map leaves the
  // count alone, so its old handle yields null and not a later map.
  ++m_aiCounts[kKindAdjMap];
  // Slot 2 gives the handle 0x00020003. It is written before the load, so only the returned
  // pointer tells whether it names a map.
  if (handle) *handle = MakeHandle(kKindAdjMap, static_cast<uint32_t>(slot));
  CKD_AdjMap* map = ORV::GMemNew<CKD_AdjMap>(ORV::gmem, "", 0, "");
  if (map && map->Load(path) == 0) {
    m_apAdjMaps[slot] = map;
    return map;
  }
  FreeMap(map);
  m_apAdjMaps[slot] = nullptr;
  --m_aiCounts[kKindAdjMap];
  return nullptr;
}

CKD_AdjMap* CKD_CollisionManager::GetAdjMap(uint32_t handle) const {
  // The slot is unsigned, so this one upper bound covers every 16-bit value.
  if (HandleKind(handle) != kKindAdjMap || HandleSlot(handle) >= kSlots) return nullptr;
  return m_apAdjMaps[HandleSlot(handle)];
}

int CKD_CollisionManager::GetNumOfTerrainType(uint32_t handle) const {
  switch (HandleKind(handle)) {
    case kKindGeneric:
      Physics::Report("", "CKD_CollisionManager::GetNumOfTerrainType",
                      "CKD_CollisionManager::GetNumOfTerrainType::GENERIC_OBSTACLE TO DO");
      return 1;
    case kKindAdjMap: {
      const CKD_AdjMap* map = GetAdjMap(handle);
      return map ? map->GetNumOfTerrainType() : 0;
    }
    default:
      Physics::Report("", "CKD_CollisionManager::GetNumOfTerrainType", "not implemented!");
      return 0;
  }
}

void CKD_CollisionManager::GetTerrainTypeName(uint32_t handle, int index, char* buffer, size_t capacity,
                                              int* length) const {
  switch (HandleKind(handle)) {
    case kKindGeneric:
      Physics::Report("", "CKD_CollisionManager::GetTerrainTypeName",
                      "CKD_CollisionManager::GetTerrainTypeName::GENERIC_OBSTACLE TO DO");
      CopyName("TARMAC", buffer, capacity);
      return;
    case kKindAdjMap:
      if (const CKD_AdjMap* map = GetAdjMap(handle)) {
        map->GetTerrainTypeName(index, buffer, capacity, length);
      } else {
        // A handle without a map still leaves the caller a terminated, empty name and a zero
        // length.
        CopyName("", buffer, capacity);
        if (length) *length = 0;
      }
      return;
    default:
      Physics::Report("", "CKD_CollisionManager::GetTerrainTypeName", "not implemented!");
      return;
  }
}

bool CKD_CollisionManager::SegmentCollision(uint32_t handle, CollisionContact& contact, float trimStart,
                                            float trimEnd) const {
  const CKD_AdjMap* map = GetAdjMap(handle);
  return map ? map->SegmentCollision(contact, trimStart, trimEnd, nullptr) : false;
}

void CKD_CollisionManager::DestroyAdjMap(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  FreeMap(m_apAdjMaps[slot]);
}

// Each freed entry is nulled, so the destructor may run this again after an explicit call.
void CKD_CollisionManager::ReleaseAll() {
  ReleaseTable(m_apKind1);
  ReleaseTable(m_apKind0);
  ReleaseTable(m_apGeneric);
  for (int i = 0; i < kSlots; ++i) FreeMap(m_apAdjMaps[i]);
}
