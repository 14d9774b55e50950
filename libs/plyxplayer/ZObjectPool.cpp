/*
 * Hands out equal, 32-byte aligned slots tracked by a bitmap, falling back to another pool and
 * then the heap. Give finds a block's origin by its address, so blocks need no header.
 */
#include "libs/plyxplayer/ZObjectPool.h"

#include <cstring>

#include "orv/Memory.h"

CKD_ZObjectPool::~CKD_ZObjectPool() {
  ORV::GMemAlignedFree(m_pSlots);
  ORV::GMemAlignedFree(m_pBits);
}

bool CKD_ZObjectPool::Create(uint32_t capacity, size_t slotSize) {
  ORV::CMutexAutoLock lock(m_oLock);
  // Rounding keeps every slot aligned: 100 bytes become 128. It is set before the early returns
  // because heap blocks use this size even when the pool has no slots.
  m_uSlotSize = (slotSize + 31) & ~size_t{31};
  m_uCapacity = 0;
  const uint32_t words = (capacity + 31) / 32;
  if (words == 0) return true;
  m_pSlots = static_cast<uint8_t*>(ORV::GMemAlignedAlloc(size_t{words} * 32 * m_uSlotSize, 32));
  m_pBits = static_cast<uint32_t*>(ORV::GMemAlignedAlloc(words * sizeof(uint32_t), 16));
  if (!m_pSlots || !m_pBits) {
    ORV::GMemAlignedFree(m_pSlots);
    ORV::GMemAlignedFree(m_pBits);
    m_pSlots = nullptr;
    m_pBits = nullptr;
    return false;
  }
  std::memset(m_pBits, 0, words * sizeof(uint32_t));
  m_uCapacity = words * 32;
  return true;
}

bool CKD_ZObjectPool::Owns(const void* block) const {
  const uint8_t* p = static_cast<const uint8_t*>(block);
  return m_pSlots && p >= m_pSlots && p < m_pSlots + size_t{m_uCapacity} * m_uSlotSize;
}

// In an empty pool of 64 slots the first call searches word 1 and returns slot 32, the next slot
// 33. The lock is released before the overflow pool takes its own.
void* CKD_ZObjectPool::Take(bool allowHeap) {
  {
    ORV::CMutexAutoLock lock(m_oLock);
    for (uint32_t w = m_uCapacity / 32; w-- > 0;) {
      if (m_pBits[w] == 0xffffffffu) continue;
      // The full-word test above guarantees a set bit here; __builtin_ctz is undefined for zero.
      const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(~m_pBits[w]));
      m_pBits[w] |= 1u << bit;
      ++m_uUsed;
      return m_pSlots + (size_t{w} * 32 + bit) * m_uSlotSize;
    }
  }
  if (m_poOverflow)
    if (void* p = m_poOverflow->Take(false)) return p;
  if (!allowHeap) return nullptr;
  void* p = ORV::GMemAlignedAlloc(m_uSlotSize, 32);
  if (p) ++m_uHeap;
  return p;
}

void CKD_ZObjectPool::Give(void* block, bool allowHeap) {
  if (!block) return;
  if (Owns(block)) {
    ORV::CMutexAutoLock lock(m_oLock);
    // Slot 37 is bit 5 of word 1.
    const size_t index = (static_cast<uint8_t*>(block) - m_pSlots) / m_uSlotSize;
    m_pBits[index / 32] &= ~(1u << (index % 32));
    --m_uUsed;
    return;
  }
  if (m_poOverflow && m_poOverflow->Owns(block)) {
    m_poOverflow->Give(block, false);
    return;
  }
  if (allowHeap) {
    ORV::GMemAlignedFree(block);
    --m_uHeap;
  }
}
