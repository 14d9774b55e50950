// CKD_ZObjectPool: a fixed array of equal slots with one bit per slot, under
// its own lock. Taking a slot scans the bitmap words from the last to the
// first for one with a clear bit and takes its lowest clear bit; a full
// pool asks its overflow pool and then, when the caller allows it, the
// engine allocator (a 32-byte aligned block). The pool hands out raw
// memory; callers construct and destroy their objects in it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orv/Thread.h"

class CKD_ZObjectPool {
 public:
  CKD_ZObjectPool() = default;
  ~CKD_ZObjectPool();
  CKD_ZObjectPool(const CKD_ZObjectPool&) = delete;
  CKD_ZObjectPool& operator=(const CKD_ZObjectPool&) = delete;

  // Capacity is rounded up to a multiple of 32; false when the slots could
  // not be allocated (the pool then holds nothing and only falls back).
  bool Create(uint32_t capacity, size_t slotSize);
  void* Take(bool allowHeap);
  void Give(void* block, bool allowHeap);
  bool Owns(const void* block) const;

  uint32_t GetCapacity() const { return m_uCapacity; }
  uint32_t GetUsed() const { return m_uUsed.load(); }
  uint32_t GetHeapBlocks() const { return m_uHeap.load(); }
  void SetOverflow(CKD_ZObjectPool* overflow) { m_poOverflow = overflow; }

 private:
  uint8_t* m_pSlots = nullptr;
  uint32_t* m_pBits = nullptr;
  uint32_t m_uCapacity = 0;
  size_t m_uSlotSize = 0;
  CKD_ZObjectPool* m_poOverflow = nullptr;
  ORV::CMutex m_oLock;
  std::atomic<uint32_t> m_uUsed{0};
  std::atomic<uint32_t> m_uHeap{0};
};
