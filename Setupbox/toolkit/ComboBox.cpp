/*
 * Keeps the items, the selection and the open state of a drop-down list that enlarges its own
 * window to show its items. ShowDropDown saves the closed rectangle and restores it later; while
 * the list is open, clicks and painting measure from that saved rectangle. Clicks and keys select
 * through SelectByPlayer, which notifies the parent, whereas SetCurSel changes the selection
 * silently. Inserting and deleting shift sel_ so that it stays on the same item.
 */
#include "Setupbox/toolkit/ComboBox.h"

#include <algorithm>

#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

// Without a font a line counts as 14, which makes an item 18 high and the closed box 22.
int CComboBox::ItemHeight() const {
  const GlyphFont* font = GetFont();
  return (font ? font->lineHeight : 14) + 4;
}

void CComboBox::FitBox() {
  // Closing comes first so that GetRect gives the closed box; otherwise a later close would put
  // the old rectangle back.
  ShowDropDown(false);
  const Rect r = GetRect();
  MoveWindow({r.left, r.top, r.right, r.top + BoxHeight()});
}

int CComboBox::AddString(const std::u16string& text) {
  if (GetStyle() & kCbsSort) {
    // Needs items_ to be in order already. Equal strings go after those present, and the
    // comparison is by character value, so "Z" sorts before "a".
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::u16string& t, const Item& i) { return t < i.text; });
    int index = int(it - items_.begin());
    items_.insert(it, Item{text, 0});
    // With item 2 selected, an insertion at 1 makes it item 3; with no selection, sel_ stays -1.
    if (sel_ >= index) ++sel_;
    Invalidate();
    return index;
  }
  items_.push_back(Item{text, 0});
  Invalidate();
  return int(items_.size()) - 1;
}

int CComboBox::InsertString(int index, const std::u16string& text) {
  if (index == -1) index = int(items_.size());
  if (index < 0 || index > int(items_.size())) return kCbErr;
  items_.insert(items_.begin() + index, Item{text, 0});
  if (sel_ >= index) ++sel_;
  Invalidate();
  return index;
}

int CComboBox::DeleteString(int index) {
  if (index < 0 || index >= int(items_.size())) return kCbErr;
  items_.erase(items_.begin() + index);
  if (sel_ == index) sel_ = -1;
  else if (sel_ > index) --sel_;
  Invalidate();
  return int(items_.size());
}

void CComboBox::ResetContent() {
  items_.clear();
  sel_ = -1;
  ShowDropDown(false);
  Invalidate();
}

// Clearing with -1 also returns -1, the value of kCbErr, so the result alone does not tell it from
// a failure.
int CComboBox::SetCurSel(int index) {
  if (index < -1 || index >= int(items_.size())) {
    sel_ = -1;
    Invalidate();
    return kCbErr;
  }
  sel_ = index;
  Invalidate();
  return index;
}

std::u16string CComboBox::GetLBText(int index) const {
  return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].text : std::u16string();
}

int CComboBox::FindStringExact(int start, const std::u16string& text) const {
  const int n = int(items_.size());
  for (int k = 1; k <= n; ++k) {
    // Begins after start and wraps, looking at start itself last: with four items and start 2 the
    // order is 3, 0, 1, 2. A negative start begins at item 0.
    int i = ((start < 0 ? -1 : start) + k) % n;
    if (i < 0) i += n;
    if (items_[size_t(i)].text == text) return i;
  }
  return kCbErr;
}

int CComboBox::SetItemData(int index, uintptr_t data) {
  if (index < 0 || index >= int(items_.size())) return kCbErr;
  items_[size_t(index)].data = data;
  return 0;
}

uintptr_t CComboBox::GetItemData(int index) const {
  // The failure value has all bits set, so item data of that same value cannot be told from a bad
  // index.
  return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].data : uintptr_t(kCbErr);
}

void CComboBox::ShowDropDown(bool show) {
  // A second request to open must stop here, or closedRect_ would be overwritten with the open
  // rectangle.
  if (show == dropped_) return;
  if (show && items_.empty()) return;
  dropped_ = show;
  if (show) {
    closedRect_ = GetRect();
    RaiseAboveSiblings(true);
    // The open list is as wide as its longest line, where the parent has
    // room, so that long names (a device's) show whole.
    int right = closedRect_.right;
    if (const GlyphFont* font = GetFont()) {
      for (const Item& i : items_) right = std::max(right, closedRect_.left + font->TextWidth(i.text, false) + 8);
      // The parent's right edge limits the width, but never below that of the closed box: a box
      // ending at 100 with text needing 180 in a parent 150 wide opens to 150.
      if (const CWnd* parent = GetParent()) right = std::min(right, std::max(closedRect_.right, parent->GetClientRect().right));
    }
    MoveWindow({closedRect_.left, closedRect_.top, right, closedRect_.bottom + ItemHeight() * int(items_.size())});
    // The corner beside the box, above a wider list, is not the control's.
    SetWindowRgn({{0, 0, closedRect_.Width(), closedRect_.Height()},
                  {0, closedRect_.Height(), right - closedRect_.left, GetRect().Height()}},
                 false);
  } else {
    SetWindowRgn({}, false);
    MoveWindow(closedRect_);
    RaiseAboveSiblings(false);
  }
}

void CComboBox::SelectByPlayer(int index) {
  // Picking the current item again sends no notification. The range test also absorbs End on an
  // empty list, which passes -1.
  if (index == sel_ || index < 0 || index >= int(items_.size())) return;
  sel_ = index;
  Invalidate();
  NotifyParent(kNotifySelChange);
}

void CComboBox::OnSetFocus() { NotifyParent(kNotifySetFocus); }

void CComboBox::OnLButtonDown(Point p) {
  if (!dropped_) {
    ShowDropDown(true);
    return;
  }
  int boxHeight = closedRect_.Height();
  // With a box of 22 and items of 18, a click at y 45 picks (45 - 22) / 18 = item 1; a click on
  // the box itself just closes the list.
  if (p.y >= boxHeight) SelectByPlayer((p.y - boxHeight) / ItemHeight());
  ShowDropDown(false);
}

bool CComboBox::OnKeyDown(uint32_t key) {
  switch (key) {
    // With nothing selected, both Up and Down pick the first item.
    case kVkUp: SelectByPlayer(sel_ <= 0 ? 0 : sel_ - 1); return true;
    case kVkDown: SelectByPlayer(sel_ + 1 < int(items_.size()) ? sel_ + 1 : sel_); return true;
    case kVkHome: SelectByPlayer(0); return true;
    case kVkEnd: SelectByPlayer(int(items_.size()) - 1); return true;
    case kVkReturn:
    case kVkEscape:
      if (!dropped_) return false;  // the dialog's keys
      ShowDropDown(false);
      return true;
    default: return false;
  }
}

bool CComboBox::OnEraseBkgnd(Canvas& canvas) {
  // Filling part by part leaves the corner beside the closed box untouched when the list is wider.
  for (const Rect& part : GetWindowRgn()) canvas.Fill(part, backColor);
  if (GetWindowRgn().empty()) canvas.Fill(GetClientRect(), backColor);
  return true;
}

void CComboBox::OnPaint(Canvas& canvas) {
  Rect r = GetClientRect();
  int boxHeight = dropped_ ? closedRect_.Height() : r.Height();
  Rect box{0, 0, dropped_ ? closedRect_.Width() : r.right, boxHeight};
  canvas.Frame(box, Rgb(120, 120, 120));
  // The arrow.
  int ax = box.right - 14, ay = boxHeight / 2 - 2;
  // Four rows, 8, 6, 4 and 2 pixels wide, form a triangle pointing down.
  for (int i = 0; i < 4; ++i) canvas.Fill({ax + i, ay + i, ax + 8 - i, ay + i + 1}, textColor);
  const GlyphFont* font = GetFont();
  if (sel_ >= 0)
    canvas.DrawText(font, items_[size_t(sel_)].text, {4, 0, box.right - 18, boxHeight},
                    kTextSingleLine | kTextVCenter | kTextNoPrefix | kTextEndEllipsis, textColor);
  if (HasFocus() && !dropped_) canvas.Frame({2, 2, box.right - 16, boxHeight - 2}, Rgb(130, 7, 7));
  if (!dropped_) return;
  for (size_t i = 0; i < items_.size(); ++i) {
    Rect item{0, boxHeight + int(i) * ItemHeight(), r.right, boxHeight + int(i + 1) * ItemHeight()};
    bool selected = int(i) == sel_;
    canvas.Fill(item, selected ? Rgb(130, 7, 7) : backColor);
    canvas.DrawText(font, items_[i].text, {item.left + 4, item.top, item.right - 4, item.bottom},
                    kTextSingleLine | kTextVCenter | kTextNoPrefix | kTextEndEllipsis,
                    selected ? Rgb(255, 255, 255) : textColor);
  }
  // Drawn after the items, whose fills span the full width and would cover it.
  canvas.Frame({0, boxHeight, r.right, r.bottom}, Rgb(120, 120, 120));
}

}  // namespace sbx
