// CSubFormCollection: the settings dialog's page frame. It places each
// page in its area (centred, or at the area's top left) and shows one page
// at a time.
#pragma once

#include <vector>

#include "Setupbox/toolkit/Wnd.h"

class CSubFormCollection {
 public:
  CSubFormCollection() = default;
  virtual ~CSubFormCollection();
  CSubFormCollection(const CSubFormCollection&) = delete;
  CSubFormCollection& operator=(const CSubFormCollection&) = delete;

  // Appends a page whose window exists and moves it into the area. The
  // insert-after window is kept for callers' sake; pages keep their order.
  bool AddPage(sbx::CWnd* page, sbx::CWnd* insertAfter = nullptr);
  // Hides the current page and shows the one at index, drawn at once.
  bool ShowPage(int index);

  int GetCurrentPage() const { return m_Current; }
  int GetPageCount() const { return int(m_Pages.size()); }
  sbx::CWnd* GetPage(int index) const {
    return index >= 0 && index < int(m_Pages.size()) ? m_Pages[size_t(index)] : nullptr;
  }

  sbx::Rect m_Area;
  bool m_Centre = false;
  // Set: the collection destroys and deletes its pages (heap objects).
  bool m_OwnsPages = false;

 private:
  std::vector<sbx::CWnd*> m_Pages;
  int m_Current = -1;
};
