/*
 * Shows a table one page at a time, with arrows and a page counter. SetPage moves the table to the
 * page's first row and then updates arrows and texts, which read m_uPage and the model's last row.
 * In focus mode the page turns only from an edge row: up from the first, down from m_iLastFilled,
 * which UpdateArrows works out. Refresh has to run after the model's length changes so that these
 * stay right.
 */
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"

ZTK_PagedTable::ZTK_PagedTable(ZTK_Table* table, bool focusMode, const char* pageText, const char* pageCountText,
                               const char* prevButton, const char* nextButton)
    : m_oPrev(prevButton), m_oNext(nextButton), m_oPage(pageText), m_oPageCount(pageCountText),
      m_bFocusMode(focusMode) {
  m_oPrev.SetEnabled(false);
  m_oNext.SetEnabled(false);
  // The table may come later through SetTable; until then the paging methods do nothing.
  if (table) SetTable(table);
}

void ZTK_PagedTable::SetTable(ZTK_Table* table) {
  m_poTable = table;
  if (!table) return;
  table->SetRowsNavigable(m_bFocusMode);
  if (m_bFocusMode) table->FocusRow(0);
  UpdateArrows();
  UpdatePageText();
}

bool ZTK_PagedTable::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oPage.Bind(object) || m_oPageCount.Bind(object) || m_oNext.Bind(object) || m_oPrev.Bind(object)) return true;
  // The table's own clip must be bound before objects are offered to its rows.
  return m_poTable && (m_poTable->Bind(object) || (m_poTable->GetPlacedObj() && m_poTable->OnPlaceObject(object)));
}

void ZTK_PagedTable::SetPage(int page, bool resetFocus) {
  if (!m_poTable) return;
  // Only the low end is held here; at the last page it is the hidden next arrow that stops
  // OnInput.
  m_uPage = static_cast<uint16_t>(page < 0 ? 0 : page);
  if (m_bFocusMode && resetFocus) m_poTable->FocusRow(0);
  // Page 2 of a table with 10 rows starts at model row 20.
  m_poTable->SetFirstRow(m_uPage * m_poTable->GetRowCount());
  UpdateArrows();
  UpdatePageText();
}

void ZTK_PagedTable::PrevPage(bool focus) {
  if (!m_poTable) return;
  SetPage(m_uPage - 1, focus);
  // Going back lands on the bottom row, so moving up carries on from where it left; SetPage had
  // focused the top one.
  if (m_bFocusMode && focus) m_poTable->FocusRow(m_poTable->GetRowCount() - 1);
}

void ZTK_PagedTable::NextPage(bool focus) {
  if (!m_poTable) return;
  SetPage(m_uPage + 1, focus);
  if (m_bFocusMode && focus) m_poTable->FocusRow(0);
}

void ZTK_PagedTable::UpdateArrows() {
  ZTK_ListModel* model = m_poTable ? m_poTable->GetModel() : nullptr;
  if (!model || model->GetLast() < 0) {
    m_oPrev.Hide();
    m_oNext.Hide();
    return;
  }
  const int rows = m_poTable->GetRowCount();
  const int last = model->GetLast();
  if (m_uPage > 0)
    m_oPrev.Show();
  else
    m_oPrev.Hide();
  // The last row is an index, hence <=. With 10 rows and last 24, page 1 has a next page since 20
  // <= 24, but page 2 has none since 30 > 24.
  if ((m_uPage + 1) * rows <= last) {
    m_oNext.Show();
    m_iLastFilled = rows - 1;
  } else {
    m_oNext.Hide();
    // The clip row of the final item: last 24 on page 2 of 10 rows gives (24 - 20) % 10 = 4. A
    // table without rows avoids the division.
    m_iLastFilled = rows ? (last - rows * m_uPage) % rows : 0;
  }
}

void ZTK_PagedTable::UpdatePageText() {
  ZTK_ListModel* model = m_poTable ? m_poTable->GetModel() : nullptr;
  if (!model || model->GetLast() < 0) {
    m_oPage.SetNumber(0, 0, 99);
    m_oPageCount.SetNumber(0, 0, 99);
    m_iPageCount = 0;
    return;
  }
  const int rows = m_poTable->GetRowCount();
  const int count = model->GetLast() - model->GetFirst() + 1;
  // Rounds up so that a part page counts: 25 items at 10 a page give (25 + 9) / 10 = 3.
  m_iPageCount = rows ? (count + rows - 1) / rows : 0;
  m_oPageCount.SetNumber(m_iPageCount, 0, 9999);
  m_oPage.SetNumber(m_uPage + 1, 0, 9999);
}

void ZTK_PagedTable::Refresh() {
  if (!m_poTable) return;
  ZTK_ListModel* model = m_poTable->GetModel();
  const int last = model ? model->GetLast() : -1;
  // The page's first row is gone: on page 2 of 10 rows, a last row of 19 gives 20 > 19 and the
  // table steps back to page 1. An empty model passes the first test even on page 0, which the
  // second one keeps in place.
  if (m_uPage * m_poTable->GetRowCount() > last && m_uPage > 0)
    PrevPage(true);
  else
    m_poTable->Refresh();
  UpdateArrows();
  UpdatePageText();
}

// False as well for a missing row, an unbound clip or one that is not navigable.
bool ZTK_PagedTable::HasFocus(int clip) {
  ZTK_TableRow* row = m_poTable ? m_poTable->GetRow(clip) : nullptr;
  CKD_ZPlacedObj* o = row ? row->Current().GetPlacedObj() : nullptr;
  if (!o || !o->FromNavigationPool()) return false;
  auto* n = static_cast<CKD_ZNavigationObj*>(o);
  return n->GetManager() && n->GetManager()->IsFocused(n);
}

bool ZTK_PagedTable::OnInput(const SInputMessage* message) {
  if (!message || !m_poTable) return true;
  const int a = message->action;
  const bool up = a == CKD_ZInputMng::kPovUp || a == CKD_ZInputMng::kJoy1Up;
  const bool down = a == CKD_ZInputMng::kPovDown || a == CKD_ZInputMng::kJoy1Down;
  if ((!up && !down) || !m_bEnabled) return true;
  // On any other row the press is left alone, so that it can move the focus within the page.
  if (m_bFocusMode && !HasFocus(up ? 0 : m_iLastFilled)) return true;
  // The arrow must show pressed: a hidden one turns nothing.
  if ((up ? m_oPrev : m_oNext).ShowPressed(true)) {
    if (up)
      PrevPage(true);
    else
      NextPage(true);
  }
  // Reached whether or not the arrow let the page turn, so a press at an edge row answers false
  // even on the first or last page.
  return false;
}

bool ZTK_PagedTable::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  // A click on an arrow turns the page as up or down do; in focus mode from
  // the row they turn it from (the first, the last filled one).
  const bool prev = ZIsSameObject(object, m_oPrev.GetPlacedObj());
  if (!action || (!prev && !ZIsSameObject(object, m_oNext.GetPlacedObj()))) return false;
  ZTK_TableRow* row = m_bFocusMode && m_poTable ? m_poTable->GetRow(prev ? 0 : m_iLastFilled) : nullptr;
  // This is the row HasFocus will ask for in OnInput; outside focus mode no row is needed and the
  // focus is null.
  action->focus = row ? row->Current().GetPlacedObj() : nullptr;
  action->action = prev ? CKD_ZInputMng::kPovUp : CKD_ZInputMng::kPovDown;
  return true;
}

// Over either arrow it answers true with a null focus; elsewhere the caller's focus is left
// untouched.
bool ZTK_PagedTable::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  if (!focus || (!ZIsSameObject(object, m_oPrev.GetPlacedObj()) && !ZIsSameObject(object, m_oNext.GetPlacedObj())))
    return false;
  *focus = nullptr;
  return true;
}

// Answers 0 for a transition on either arrow and -1 for the rest; an unbound arrow is skipped.
int ZTK_PagedTable::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return -1;
  for (CKD_ZOTextButton* arrow : {&m_oPrev, &m_oNext})
    if (arrow->GetPlacedObj() && transition->IsForObject(arrow->GetPlacedObj())) return 0;
  return -1;
}
