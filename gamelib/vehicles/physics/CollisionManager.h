// The race's registry of collision objects. Users hold a 32-bit handle: the
// kind in the low 16 bits, the slot (0 to 31) in the high 16 bits. Only
// adjacency maps (kind 3) are ever created; the other kinds' tables stay
// empty but are released like the maps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/physics/AdjMap.h"

// Base of the collision objects of kinds 0 to 2.
class CKD_CollisionObject {
 public:
  virtual ~CKD_CollisionObject() = default;
};

class CKD_CollisionManager {
 public:
  enum { kKindGeneric = 2, kKindAdjMap = 3, kSlots = 32 };

  static uint32_t MakeHandle(uint32_t kind, uint32_t slot) { return (slot << 16) | (kind & 0xFFFFu); }
  static uint32_t HandleKind(uint32_t handle) { return handle & 0xFFFFu; }
  static uint32_t HandleSlot(uint32_t handle) { return handle >> 16; }

  CKD_CollisionManager();
  ~CKD_CollisionManager();
  CKD_CollisionManager(const CKD_CollisionManager&) = delete;
  CKD_CollisionManager& operator=(const CKD_CollisionManager&) = delete;

  // Loads a map into the next free slot and writes its handle; null when the
  // file cannot be loaded or all 32 slots are taken.
  CKD_AdjMap* LoadAdjMap(const char* path, uint32_t* handle);
  int GetNumOfTerrainType(uint32_t handle) const;
  // Writes the name (terminated, at most capacity - 1 characters) of a
  // terrain type; length receives its full length where the object knows it.
  void GetTerrainTypeName(uint32_t handle, int index, char* buffer, size_t capacity, int* length) const;
  // The map of an adjacency-map handle, or null.
  CKD_AdjMap* GetAdjMap(uint32_t handle) const;
  // A segment query against the object of a handle.
  bool SegmentCollision(uint32_t handle, CollisionContact& contact, float trimStart, float trimEnd) const;
  void DestroyAdjMap(int slot);
  void ReleaseAll();

  CKD_CollisionObject* m_apGeneric[kSlots];  // kind 2
  CKD_CollisionObject* m_apKind1[kSlots];
  CKD_CollisionObject* m_apKind0[kSlots];
  CKD_AdjMap* m_apAdjMaps[kSlots];            // kind 3
  int32_t m_aiCounts[4];                      // [3]: adjacency maps created
};
