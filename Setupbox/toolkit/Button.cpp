/*
 * Turns mouse and keyboard input into clicks and paints the control by the kind in its style. A
 * press captures the mouse, moves update only the pushed look, and the release decides whether
 * Clicked runs; the space key goes straight there. Clicked changes an automatic kind's check state
 * before it notifies the parent, so the parent's handler reads the new state. Turning a radio
 * button on sends kMsgGroupUncheck to the rest of its group.
 */
#include "Setupbox/toolkit/Button.h"

#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

bool CButton::IsCheckKind() const {
  uint32_t t = GetStyle() & kBsTypeMask;
  return t == kBsCheckBox || t == kBsAutoCheckBox;
}

bool CButton::IsRadioKind() const {
  uint32_t t = GetStyle() & kBsTypeMask;
  return t == kBsRadioButton || t == kBsAutoRadioButton;
}

void CButton::SetCheck(int check) {
  // Any nonzero value means checked, but a push button or group box stays unchecked whatever is
  // asked.
  bool now = check != 0 && (IsCheckKind() || IsRadioKind());
  if (now == checked_) return;
  checked_ = now;
  if (checked_ && IsRadioKind()) UncheckGroupSiblings();
  Invalidate();
}

std::vector<CWnd*> CButton::GroupMembers() {
  std::vector<CWnd*> members;
  CWnd* parent = GetParent();
  if (!parent) return {this};
  const auto& all = parent->Children();
  size_t me = 0;
  while (me < all.size() && all[me] != this) ++me;
  // With kWsGroup on children 0 and 3 of five, button 2 walks back to 0 and the loop below stops
  // at 3, giving members 0, 1 and 2. Without any such style before it, the group starts at the
  // first child.
  size_t start = me;
  while (start > 0 && !(all[start]->GetStyle() & kWsGroup)) --start;
  for (size_t i = start; i < all.size(); ++i) {
    if (i > start && (all[i]->GetStyle() & kWsGroup)) break;
    members.push_back(all[i]);
  }
  return members;
}

void CButton::UncheckGroupSiblings() {
  for (CWnd* w : GroupMembers())
    if (w != this) w->SendMessage(kMsgGroupUncheck);
}

intptr_t CButton::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
  switch (msg) {
    case kMsgGetCheck: return GetCheck();
    case kMsgSetCheck: SetCheck(int(wParam)); return 0;
    case kMsgGroupUncheck:
      // The message goes to every sibling in the group, so the kind is tested here: a check box
      // between radio buttons keeps its tick.
      if (checked_ && IsRadioKind()) {
        checked_ = false;
        Invalidate();
      }
      return 0;
    default: return 0;
  }
}

void CButton::Clicked() {
  uint32_t t = GetStyle() & kBsTypeMask;
  if (t == kBsAutoCheckBox) SetCheck(!checked_);
  else if (t == kBsAutoRadioButton) SetCheck(1);
  NotifyParent(kNotifyClicked);
}

void CButton::OnLButtonDown(Point) {
  if (IsGroupBox()) return;
  tracking_ = true;
  pushed_ = true;
  SetCapture();
  Invalidate();
}

void CButton::OnLButtonUp(Point p) {
  if (!tracking_) return;
  tracking_ = false;
  ReleaseCapture();
  // Dragging off the button before letting go cancels the click.
  bool inside = HitTest(p.x, p.y);
  pushed_ = false;
  Invalidate();
  if (inside) Clicked();
}

void CButton::OnMouseMove(Point p) {
  if (!tracking_) return;
  bool inside = HitTest(p.x, p.y);
  if (inside != pushed_) {
    pushed_ = inside;
    Invalidate();
  }
}

bool CButton::OnKeyDown(uint32_t key) {
  if (key != kVkSpace || IsGroupBox()) return false;
  Clicked();
  return true;
}

void CButton::OnKillFocus() {
  // Losing the focus during a press drops it, so the later release finds tracking_ false and does
  // not click.
  if (tracking_) {
    tracking_ = false;
    pushed_ = false;
    ReleaseCapture();
    Invalidate();
  }
}

namespace {

// A checked box shows a tick, a chosen radio button a dot: on the white box
// a dark mark that leaves most of the box white, so a box that is on never
// reads as a hollow frame beside the solid white ones that are off.
void DrawCheckMark(Canvas& canvas, const Rect& box, bool radio) {
  const Color mark = Rgb(30, 30, 30);
  if (radio) {
    // In the 13 pixel box this leaves a dot of 5 by 5.
    canvas.Fill({box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, mark);
    return;
  }
  static const Point kTick[] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
  for (const Point& p : kTick) canvas.Fill(RectXYWH(box.left + p.x, box.top + p.y, 2, 2), mark);
}

}  // namespace

void CButton::OnPaint(Canvas& canvas) {
  Rect r = GetClientRect();
  const GlyphFont* font = GetFont();
  Color text = IsWindowEnabled() ? textColor : Rgb(160, 160, 160);
  if (IsGroupBox()) {
    // Half a line down, the frame's top edge runs level with the middle of the caption.
    int half = font ? font->lineHeight / 2 : 6;
    canvas.Frame({r.left, r.top + half, r.right, r.bottom}, Rgb(160, 160, 160));
    canvas.DrawText(font, GetWindowText(), {r.left + 8, r.top, r.right - 8, r.top + half * 2}, kTextSingleLine, text);
    return;
  }
  if (IsCheckKind() || IsRadioKind()) {
    Rect box = RectXYWH(r.left, r.top + (r.Height() - 13) / 2, 13, 13);
    canvas.Fill(box, Rgb(255, 255, 255));
    canvas.Frame(box, Rgb(90, 90, 90));
    if (checked_) DrawCheckMark(canvas, box, IsRadioKind());
    canvas.DrawText(font, GetWindowText(), {r.left + 18, r.top, r.right, r.bottom}, kTextSingleLine | kTextVCenter, text);
    return;
  }
  canvas.Fill(r, pushed_ ? Rgb(200, 200, 200) : Rgb(225, 225, 225));
  canvas.Edge(r, !pushed_);
  canvas.DrawText(font, GetWindowText(), r, kTextSingleLine | kTextVCenter | kTextCenter, text);
}

}  // namespace sbx
