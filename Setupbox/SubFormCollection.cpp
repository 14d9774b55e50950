#include "Setupbox/SubFormCollection.h"

CSubFormCollection::~CSubFormCollection() {
  if (!m_OwnsPages) return;
  for (sbx::CWnd* page : m_Pages) {
    if (!page) continue;
    page->DestroyWindow();
    delete page;
  }
}

bool CSubFormCollection::AddPage(sbx::CWnd* page, sbx::CWnd*) {
  // A page without a window cannot be placed.
  if (!page || !page->Exists()) return false;
  m_Pages.push_back(page);
  const sbx::Rect r = page->GetWindowRect();
  const int w = r.Width(), h = r.Height();
  int x, y;
  if (m_Centre) {
    // Integer division rounds toward zero: a page wider than the area
    // hangs over both sides by the same amount, the odd pixel on the right.
    x = (m_Area.Width() - w) / 2 + m_Area.left - r.left;
    y = (m_Area.Height() - h) / 2 + m_Area.top - r.top;
  } else {
    x = m_Area.left - r.left;
    y = m_Area.top - r.top;
  }
  page->SetWindowPos(x, y, w, h);
  return true;
}

bool CSubFormCollection::ShowPage(int index) {
  // Negative indexes are refused like those past the end.
  if (index < 0 || index > int(m_Pages.size()) - 1) return false;
  if (m_Current >= 0) {
    sbx::CWnd* current = m_Pages[size_t(m_Current)];
    if (!current || !current->Exists()) return false;
    current->ShowWindow(false);
  }
  m_Current = index;
  sbx::CWnd* page = m_Pages[size_t(index)];
  if (!page || !page->Exists()) return false;
  page->ShowWindow(true);
  page->RedrawWindow();
  return true;
}
