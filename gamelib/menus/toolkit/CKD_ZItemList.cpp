/*
 * Keeps a list of untyped pointers with a current index, and tells which item falls on a visible
 * row around a fixed focus row. The capacity is set at construction and never grows. Each slot has
 * a flag beside it saying whether the list owns a copy it must free, so the two arrays have to
 * change together. Add and SetItem both write through Store, and moves of the current index go
 * through Normalise, which wraps or clamps it.
 */
#include "gamelib/menus/toolkit/CKD_ZItemList.h"

#include <cstdlib>
#include <cstring>

#include "orv/Memory.h"
#include "orv/Report.h"

namespace {
// The sort's compare function, handed to qsort's comparator: sorts do not nest.
CKD_ZItemList::Compare g_itemListCompare = nullptr;
// qsort passes the address of an element, not the item, so a compare function receives a pointer
// to the stored pointer.
int ItemListCompare(const void* a, const void* b) { return g_itemListCompare(a, b); }
}  // namespace

CKD_ZItemList::CKD_ZItemList(int visibleRows, bool wrap, int capacity)
    : m_iVisibleRows(visibleRows), m_bWrap(wrap), m_iCapacity(capacity > 0 ? capacity : 0) {
  if (visibleRows < 1) {
    ORV::Report("CKD_ZItemList::CKD_ZItemList: invalid row number(minimum 1 row)!!");
    m_iVisibleRows = 1;
  }
  // The focus row is the middle one, or the lower of the two middle ones: 5 rows give 2, and 4
  // rows also give 2.
  m_iFocusRow = m_iVisibleRows / 2;
  if (m_iCapacity) {
    m_ppItems = static_cast<void**>(ORV::GMemAlloc(sizeof(void*) * m_iCapacity, __FILE__, __LINE__, __func__));
    m_pbOwned = static_cast<bool*>(
        ORV::GMemAlloc(m_iCapacity, __FILE__, __LINE__, __func__));
    if (!m_ppItems || !m_pbOwned) {
      ORV::Report("CKD_ZItemList::CKD_ZItemList: out of memory");
      // Zero capacity makes Add refuse and Clear skip its loop, so neither touches an array that
      // could not be allocated.
      m_iCapacity = 0;
    } else {
      std::memset(m_ppItems, 0, sizeof(void*) * m_iCapacity);
      std::memset(m_pbOwned, 0, m_iCapacity);
    }
  }
}

CKD_ZItemList::~CKD_ZItemList() {
  // Clear reads both arrays, so it has to run before they are freed.
  Clear();
  if (m_ppItems) ORV::GMemFree(m_ppItems);
  if (m_pbOwned) ORV::GMemFree(m_pbOwned);
}

// Does not free what the slot held; the caller does that first. A copy is made byte by byte, so no
// copy constructor runs, and on failure the slot is left as it was.
bool CKD_ZItemList::Store(int position, void* item, bool copy, size_t size, const char* where) {
  if (copy && size == 0) {
    ORV::Report("CKD_ZItemList::%s: to copy the element you have to set the element size(i_iCopySize parameter)!",
                where);
    return false;
  }
  void* stored = item;
  if (copy) {
    stored = ORV::GMemAlloc(size, __FILE__, __LINE__, __func__);
    if (!stored) {
      ORV::Report("CKD_ZItemList::%s: out of memory", where);
      return false;
    }
    if (item) std::memcpy(stored, item, size);
  }
  m_ppItems[position] = stored;
  m_pbOwned[position] = copy;
  return true;
}

bool CKD_ZItemList::Add(void* item, bool copy, size_t size) {
  if (m_iCount >= m_iCapacity) {
    ORV::Report("CKD_ZItemList::Add: too much items!");
    return false;
  }
  if (!Store(m_iCount, item, copy, size, "Add")) return false;
  ++m_iCount;
  return true;
}

bool CKD_ZItemList::SetItem(int position, void* item, bool copy, size_t size) {
  if (position < 0 || position >= m_iCount) {
    ORV::Report("CKD_ZItemList::SetItem: invalid item index!");
    return false;
  }
  // Store refuses this call, and going there before the old item is freed keeps that item in
  // place.
  if (copy && size == 0) return Store(position, item, copy, size, "SetItem");
  if (m_pbOwned[position])
    ORV::GMemFree(m_ppItems[position]);
  // If the copy below fails, the slot must not keep a freed pointer marked as owned, or Clear
  // would free it a second time.
  m_ppItems[position] = nullptr;
  m_pbOwned[position] = false;
  return Store(position, item, copy, size, "SetItem");
}

// The current index is not moved, so it may point at a different item afterwards.
bool CKD_ZItemList::Sort(Compare compare) {
  if (!compare) {
    ORV::Report("CKD_ZItemList::Sort: Error:you must provide a compare function!!");
    return false;
  }
  if (m_iCount == 0) {
    ORV::Report("CKD_ZItemList::Sort: Error:cannot find items in your list!!!");
    return false;
  }
  g_itemListCompare = compare;
  // The owned flags travel with their items.
  struct SPair {
    // Must stay the first member: the compare function gets the pair's address and reads it as the
    // address of an item pointer.
    void* item;
    bool owned;
  };
  for (int i = 0; i < m_iCount; ++i)
    if (m_pbOwned[i]) {
      // Sort pairs only when some item is owned; plain pointers sort in place.
      SPair* pairs = static_cast<SPair*>(ORV::GMemAlloc(sizeof(SPair) * m_iCount, __FILE__, __LINE__, __func__));
      if (!pairs) return false;
      for (int j = 0; j < m_iCount; ++j) pairs[j] = {m_ppItems[j], m_pbOwned[j]};
      std::qsort(pairs, m_iCount, sizeof(SPair), &ItemListCompare);
      for (int j = 0; j < m_iCount; ++j) {
        m_ppItems[j] = pairs[j].item;
        m_pbOwned[j] = pairs[j].owned;
      }
      ORV::GMemFree(pairs);
      g_itemListCompare = nullptr;
      return true;
    }
  // Reached only when no item is owned, so the flags are all false and need not move.
  std::qsort(m_ppItems, m_iCount, sizeof(void*), &ItemListCompare);
  g_itemListCompare = nullptr;
  return true;
}

// Wrapping goes to the opposite end however far the index overshoots: with 5 items, -1 gives 4 and
// 7 gives 0, not 2.
int CKD_ZItemList::Normalise(int index) const {
  if (m_iCount <= 0) return 0;
  if (m_bWrap) {
    if (index < 0) return m_iCount - 1;
    if (index >= m_iCount) return 0;
    return index;
  }
  if (index < 0) return 0;
  if (index >= m_iCount) return m_iCount - 1;
  return index;
}

bool CKD_ZItemList::SetIndex(int index) {
  const int old = m_iCurrent;
  m_iCurrent = Normalise(index);
  // A wrapping list reports true even when the index stays put; otherwise false means nothing
  // moved, as when stepping past an end.
  return m_bWrap || m_iCurrent != old;
}

void* CKD_ZItemList::Get(int row, int* index) const {
  int i = m_iCurrent;
  if (row != kCurrentRow) {
    // With 10 items, current 1 and focus row 2, row 0 gives -1: item 9 when wrapping, otherwise an
    // empty row. A short wrapping list repeats its items across the rows.
    i = m_iCurrent + row - m_iFocusRow;
    if (m_bWrap && m_iCount > 0) {
      if (i < 0) i = std::abs(i + m_iCount) % m_iCount;
      else if (i >= m_iCount) i = (i - m_iCount) % m_iCount;
    }
  }
  if (i < 0 || i >= m_iCount) {
    if (index) *index = -1;
    return nullptr;
  }
  if (index) *index = i;
  return m_ppItems[i];
}

void CKD_ZItemList::Clear() {
  for (int i = 0; i < m_iCapacity; ++i) {
    if (m_pbOwned[i])
      ORV::GMemFree(m_ppItems[i]);
    m_ppItems[i] = nullptr;
    m_pbOwned[i] = false;
  }
  m_iCount = 0;
  m_iCurrent = 0;
}
