// CKD_ZItemList: the bounded list of items behind the selection and
// ranking pages: a current index, a number of visible rows around a focus
// row, and wrap-around or clamping at the ends. Items are pointers, or
// copies the list owns. A full list or a bad position refuses the item.
#pragma once

#include <cstddef>

class CKD_ZItemList {
 public:
  static constexpr int kCurrentRow = -123456789;
  using Compare = int (*)(const void* a, const void* b);  // pointers to item pointers

  CKD_ZItemList(int visibleRows, bool wrap, int capacity);
  ~CKD_ZItemList();
  CKD_ZItemList(const CKD_ZItemList&) = delete;
  CKD_ZItemList& operator=(const CKD_ZItemList&) = delete;

  // False (reported) when full, or a copy is asked without its size.
  bool Add(void* item, bool copy = false, size_t size = 0);
  bool SetItem(int position, void* item, bool copy = false, size_t size = 0);
  bool Sort(Compare compare);
  bool Next() { return SetIndex(m_iCurrent + 1); }
  bool Prev() { return SetIndex(m_iCurrent - 1); }
  bool SetIndex(int index);
  // The item shown at a visible row (kCurrentRow: the current one).
  void* Get(int row, int* index) const;
  void Clear();

  int GetCount() const { return m_iCount; }
  int GetCapacity() const { return m_iCapacity; }
  int GetCurrent() const { return m_iCurrent; }
  int GetFocusRow() const { return m_iFocusRow; }
  // The visible row the current item shows at (by default the middle one).
  void SetFocusRow(int row) { m_iFocusRow = row < 0 ? 0 : (row >= m_iVisibleRows ? m_iVisibleRows - 1 : row); }

 private:
  int Normalise(int index) const;
  bool Store(int position, void* item, bool copy, size_t size, const char* where);

  int m_iVisibleRows;
  int m_iCount = 0;
  bool m_bWrap;
  int m_iCurrent = 0;
  int m_iCapacity;
  void** m_ppItems = nullptr;
  bool* m_pbOwned = nullptr;
  int m_iFocusRow;
};
