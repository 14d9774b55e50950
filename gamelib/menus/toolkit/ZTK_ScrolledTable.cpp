/*
 * Keeps one row clip as the current item and moves the table under it a step at a time. Input
 * becomes a step; a step whose arrow can show pressed starts a swap, and the movie's frame labels
 * finish it by changing the index, which updates rows, arrows and counter. Navigation stays locked
 * while the animation plays, and further steps of a click wait for Update. Clips without the
 * animation use the same label handler at once. The menu page adds its own model, table and a
 * transition name per entry.
 */
#include "gamelib/menus/toolkit/ZTK_ScrolledTable.h"

#include <cstring>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Report.h"

namespace {

const CKD_ZPlacedObj* FocusedObject(CKD_ZView* view) {
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  CKD_ZNavigationMng* nav = movie ? movie->GetNavigation() : nullptr;
  return nav ? nav->GetFocus() : nullptr;
}

// The object or its twin in the display list's other tree.
bool IsObject(const CKD_ZPlacedObj* focus, const CKD_ZPlacedObj* object) {
  // The focus must not be null here: an object whose twin is null would then match, so callers
  // test it first.
  return object && (object == focus || object->GetTwin() == focus);
}

// The row clip whose button has the focus; -1 for none.
int FocusedRowClip(const CKD_ZPlacedObj* focus, ZTK_Table* table) {
  if (!focus || !table) return -1;
  for (int clip = 0; clip < table->GetRowCount(); ++clip)
    if (IsObject(focus, table->GetRow(clip)->Current().GetPlacedObj())) return clip;
  return -1;
}

}  // namespace

ZTK_ScrolledTable::ZTK_ScrolledTable(ZTK_Table* table) {
  if (table) SetTable(table);
}

void ZTK_ScrolledTable::SetTable(ZTK_Table* table) {
  m_poTable = table;
  if (!table) return;
  table->SetRowsNavigable(m_bFocusMode);
  // Puts item 0 in the clip at the offset: with offset 1 the first row is -1, so clip 0 has no row
  // and clip 1 shows row 0.
  table->SetFirstRow(-m_iOffset);
  if (m_bFocusMode) table->FocusRow(m_iFocusRow);
  UpdateArrows();
  UpdateText();
}

void ZTK_ScrolledTable::SetFocusMode(bool on) {
  m_bFocusMode = on;
  if (!m_poTable) return;
  m_poTable->SetRowsNavigable(on);
  if (on) m_poTable->FocusRow(m_iFocusRow);
}

bool ZTK_ScrolledTable::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZCallbackInterface* w : {static_cast<CKD_ZCallbackInterface*>(&m_oItem),
                                    static_cast<CKD_ZCallbackInterface*>(&m_oItemOf),
                                    static_cast<CKD_ZCallbackInterface*>(&m_oNext),
                                    static_cast<CKD_ZCallbackInterface*>(&m_oPrev)})
    if (w->Bind(object)) return true;
  return m_poTable && (m_poTable->Bind(object) || (m_poTable->GetPlacedObj() && m_poTable->OnPlaceObject(object)));
}

void ZTK_ScrolledTable::SetIndex(int index, bool focus) {
  if (!m_poTable) return;
  // A negative index becomes 0, but the upper end is not clamped, so the caller must stay within
  // the model's rows.
  m_uIndex = static_cast<uint16_t>(index < 0 ? 0 : index);
  if (focus && m_bFocusMode) m_poTable->FocusRow(m_iFocusRow);
  m_poTable->SetFirstRow(m_uIndex - m_iOffset);
  UpdateArrows();
  UpdateText();
}

void ZTK_ScrolledTable::UpdateArrows() {
  ZTK_ListModel* model = m_poTable ? m_poTable->GetModel() : nullptr;
  const int last = model ? model->GetLast() : -1;
  // Both arrows need at least two items. With last 4, index 0 hides prev and index 4 hides next;
  // without a model last is -1 and both hide.
  m_oPrev.SetVisible(last > 0 && m_uIndex > 0);
  m_oNext.SetVisible(last > 0 && m_uIndex < last);
}

void ZTK_ScrolledTable::UpdateText() {
  ZTK_ListModel* model = m_poTable ? m_poTable->GetModel() : nullptr;
  if (!model || model->GetLast() < 0) {
    m_oItem.SetNumber(0, 0, 99);
    m_oItemOf.SetNumber(0, 0, 99);
    // A count of 0 also makes StepForward's test fail (0 < -1), so an empty table does not move
    // forward.
    m_iItemCount = 0;
    return;
  }
  m_iItemCount = m_iOffset + model->GetLast() - model->GetFirst();
  m_oItemOf.SetNumber(m_iItemCount, 0, 9999);
  m_oItem.SetNumber(m_uIndex, 0, 9999);
}

void ZTK_ScrolledTable::Refresh() {
  if (!m_poTable) return;
  ZTK_ListModel* model = m_poTable->GetModel();
  const int last = model ? model->GetLast() : -1;
  if (last >= m_uIndex || m_uIndex == m_iFocusRow) {
    m_poTable->Refresh();
    if (m_bFocusMode) m_poTable->FocusRow(m_iFocusRow);
  } else {
    // The current item is past the model's end: the index goes back by one per call, from 5 to 4
    // when the last row is now 4. From index 0 SetIndex clamps it to 0 again.
    SetIndex(m_uIndex - 1, true);
  }
  UpdateArrows();
  UpdateText();
}

void ZTK_ScrolledTable::SetNavigationLocked(bool locked) {
  CKD_ZView* view = GetView();
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  if (movie && movie->GetNavigation()) movie->GetNavigation()->SetLocked(locked);
}

bool ZTK_ScrolledTable::HasSwapAnimation(const char* label) const {
  CKD_ZView* view = GetView();
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  CKD_ZBinParser* parser = movie ? movie->GetParser() : nullptr;
  if (!parser) return false;
  // The swap plays in the table's own clip, or in the movie's swap clip
  // that the arrows' press actions start.
  CKD_ZDisplayList* list = movie->GetDisplayList();
  CKD_ZPlacedObj* clips[2] = {m_poTable ? m_poTable->GetPlacedObj() : nullptr,
                              list ? list->FindByName("MOV_swap") : nullptr};
  for (CKD_ZPlacedObj* clip : clips) {
    SKD_ZSpriteState* timeline = clip ? clip->GetSpriteState() : nullptr;
    // One clip must hold both labels: the first gives the direction, and FRM_start applies the new
    // index and lifts the lock.
    if (timeline && parser->FindLabel(label, timeline) >= 0 && parser->FindLabel("FRM_start", timeline) >= 0)
      return true;
  }
  return false;
}

void ZTK_ScrolledTable::Swap(bool forward) {
  // The table's clip plays the swap and its labels turn the table; a clip
  // without that animation would leave the navigation locked for good, so
  // the table turns at once.
  const char* label = forward ? "FRM_swap_left" : "FRM_swap_right";
  if (HasSwapAnimation(label)) {
    SetNavigationLocked(true);
    m_bSwapping = true;
    return;
  }
  // Sends the two labels in the order the animation would reach them, so the index change stays in
  // OnFrameLabel.
  OnFrameLabel(label);
  OnFrameLabel("FRM_start");
}

// Returns true only while disabled, like OnInput for input it leaves alone. At the first item, or
// when the arrow cannot show pressed, nothing moves but the result is still false.
bool ZTK_ScrolledTable::StepBack() {
  if (!m_bEnabled) return true;
  if (m_uIndex > 0 && m_oPrev.ShowPressed(true)) Swap(false);
  return false;
}

bool ZTK_ScrolledTable::StepForward() {
  if (!m_bEnabled) return true;
  if (m_uIndex < m_iItemCount - 1 && m_oNext.ShowPressed(true)) Swap(true);
  return false;
}

bool ZTK_ScrolledTable::OnInput(const SInputMessage* message) {
  if (!message) return true;
  const int a = message->action;
  if (a == CKD_ZInputMng::kOk) {
    // A pointer's click focuses what it lands on: an arrow, or a row
    // beside the current one, moves the table a step that way.
    const CKD_ZPlacedObj* focus = FocusedObject(GetView());
    const int row = FocusedRowClip(focus, m_poTable);
    const bool prev = focus && IsObject(focus, m_oPrev.GetPlacedObj());
    const bool next = focus && IsObject(focus, m_oNext.GetPlacedObj());
    if (prev || next || (m_bFocusMode && row >= 0 && row != m_iFocusRow)) {
      // The click moved the focus off the current item's row, so it is put back before the table
      // moves.
      if (m_bFocusMode && m_poTable) m_poTable->FocusRow(m_iFocusRow);
      // A row further away moves the table to it, one swap after another.
      const bool back = prev || (!next && row < m_iFocusRow);
      const int steps = prev || next ? 1 : (back ? m_iFocusRow - row : row - m_iFocusRow);
      // The sign holds the direction, and the first step runs now. With focus row 2, a click on
      // row 4 makes 2 steps and leaves 1 waiting; a click on row 0 leaves -1; an arrow leaves 0.
      m_iStepsWaiting = back ? 1 - steps : steps - 1;
      return back ? StepBack() : StepForward();
    }
    Confirm();
    return false;
  }
  const bool back = m_bHorizontal ? (a == CKD_ZInputMng::kPovLeft || a == CKD_ZInputMng::kJoy1Left)
                                  : (a == CKD_ZInputMng::kPovUp || a == CKD_ZInputMng::kJoy1Up);
  const bool forward = m_bHorizontal ? (a == CKD_ZInputMng::kPovRight || a == CKD_ZInputMng::kJoy1Right)
                                     : (a == CKD_ZInputMng::kPovDown || a == CKD_ZInputMng::kJoy1Down);
  // A direction key cancels the steps an earlier click left waiting.
  if (back || forward) m_iStepsWaiting = 0;
  if (back) return StepBack();
  if (forward) return StepForward();
  return true;
}

void ZTK_ScrolledTable::Update(float /*dt*/) {
  // A step that waited for the swap goes once the frame that ended it has
  // run its actions; at either end of the items the rest are dropped.
  if (m_iStepsWaiting == 0 || m_bSwapping) return;
  const bool back = m_iStepsWaiting < 0;
  // Counts towards 0 from either side before stepping, so one update starts at most one step.
  m_iStepsWaiting += back ? 1 : -1;
  if (back ? m_uIndex == 0 : m_uIndex >= m_iItemCount - 1) {
    m_iStepsWaiting = 0;
    return;
  }
  if (back)
    StepBack();
  else
    StepForward();
}

bool ZTK_ScrolledTable::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  if (!object || !focus) return false;
  const int row = m_poTable ? FocusedRowClip(object, m_poTable) : -1;
  // FocusedRowClip serves as a hit test here, on the object under the pointer instead of the
  // focus.
  if (row < 0 && !IsObject(object, m_oPrev.GetPlacedObj()) && !IsObject(object, m_oNext.GetPlacedObj()))
    return false;
  *focus = m_bFocusMode && row == m_iFocusRow ? m_poTable->GetRow(row)->Current().GetPlacedObj() : nullptr;
  return true;
}

bool ZTK_ScrolledTable::OnPointerWheel(bool away, uint8_t* action) {
  if (!action || !m_poTable || !m_bEnabled) return false;
  if (m_bHorizontal)
    *action = away ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight;
  else
    *action = away ? CKD_ZInputMng::kPovUp : CKD_ZInputMng::kPovDown;
  return true;
}

void ZTK_ScrolledTable::OnFrameLabel(const char* label) {
  if (!label) return;
  if (ZEqualNoCase(label, "FRM_swap_left")) {
    m_iPendingSwap = kSwapForward;
  } else if (ZEqualNoCase(label, "FRM_swap_right")) {
    m_iPendingSwap = kSwapBack;
  } else if (ZEqualNoCase(label, "FRM_start")) {
    // The index moves only if a swap label came first; a FRM_start reached without one just clears
    // the flag and the lock.
    if (m_iPendingSwap == kSwapBack) SetIndex(m_uIndex - 1, true);
    if (m_iPendingSwap == kSwapForward) SetIndex(m_uIndex + 1, true);
    m_iPendingSwap = kNoSwap;
    m_bSwapping = false;
    SetNavigationLocked(false);
  }
}

int ZTK_ScrolledTable::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return -1;
  for (CKD_ZOButtonBase* arrow : {static_cast<CKD_ZOButtonBase*>(&m_oPrev), static_cast<CKD_ZOButtonBase*>(&m_oNext)})
    if (arrow->GetPlacedObj() && transition->IsForObject(arrow->GetPlacedObj())) return 0;
  return -1;
}

void ZTK_ScrolledTable::Confirm() {
  CKD_ZView* view = GetView();
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  if (movie && movie->GetTransitionMng()) movie->GetTransitionMng()->AddTransition("TRANS_BUTTON_PRESSED", 60, nullptr);
}

// The base starts without a table because m_oTable is not built yet. SetTable comes last, as it
// reads the offset and focus mode set here. With offset 2 the eight clips cover items index - 2 to
// index + 5.
ZTK_MenuScrollingPage::ZTK_MenuScrollingPage()
    : m_oModel(),
      m_oTable(kRows, 1, 0, 0, false, true, CKD_ZPlugin::kUnusedName, "BTN_item", "MOV_table") {
  m_iOffset = 2;
  m_bFocusMode = true;
  m_bHorizontal = true;
  if (m_iFocusRow < 2) m_iFocusRow = 2;
  m_oTable.SetTextName(0, "TXT_menu");
  m_oTable.SetModel(&m_oModel);
  SetTable(&m_oTable);
}

void ZTK_MenuScrollingPage::SetItems(const ZTK_TextfieldMapListModel& items) {
  m_oModel.CopyFrom(items);
  m_oModel.NotifyChanged();
  // The table's own reaction to a model change refills only the rows; this also corrects the
  // index, arrows and counter.
  Refresh();
}

bool ZTK_MenuScrollingPage::SetTransition(uint8_t key, const char* name) {
  // The terminating zero needs a place too, so 31 characters is the longest name that fits.
  if (!name || std::strlen(name) >= kNameSize) {
    ORV::Report("ZTK_MenuScrollingPage::SetTransition: the transition name does not fit");
    return false;
  }
  std::strcpy(m_aszTransitions[key], name);
  return true;
}

void ZTK_MenuScrollingPage::Confirm() {
  ZTK_ScrolledTable::Confirm();
  CKD_ZView* view = GetView();
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  // An index beyond the 256 names, or an entry with no name set, raises only the base's button
  // transition.
  const char* name = m_uIndex < 256 ? m_aszTransitions[m_uIndex] : "";
  if (movie && movie->GetTransitionMng() && name[0]) movie->GetTransitionMng()->AddTransition(name, 60, nullptr);
}
