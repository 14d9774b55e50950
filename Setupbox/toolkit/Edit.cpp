/*
 * Keeps one line of UTF-16 text with two positions in it, the caret and the first character shown.
 * Typing and deleting replace the text through the base class, move the caret and end in Changed,
 * which scrolls, repaints and tells the parent; the caret keys scroll and repaint but send no
 * notice. Painting and mouse hits work on ShownText, which has as many units as the text, so one
 * index is good for both.
 */
#include "Setupbox/toolkit/Edit.h"

#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

namespace {
constexpr int kEditPad = 3;
}

std::u16string CEdit::ShownText() const {
  const std::u16string& t = GetWindowText();
  return password_ ? std::u16string(t.size(), password_) : t;
}

void CEdit::SetWindowText(const std::u16string& text) {
  std::u16string t = text;
  if (limit_ && t.size() > limit_) t.resize(limit_);
  CWnd::SetWindowText(t);
  caret_ = t.size();
  first_ = 0;
  ScrollToCaret();
}

void CEdit::SetLimitText(size_t characters) {
  limit_ = characters;
  // Setting the present text again makes the setter cut it, which also moves the caret to the end.
  if (limit_ && GetWindowText().size() > limit_) SetWindowText(GetWindowText());
}

void CEdit::ScrollToCaret() {
  const GlyphFont* font = GetFont();
  std::u16string shown = ShownText();
  if (caret_ > shown.size()) caret_ = shown.size();
  if (first_ > caret_) first_ = caret_;
  if (!font) return;
  // In a box 100 pixels wide the room is 94. With glyphs of 10 pixels and the caret at 12, first_
  // climbs from 0 to 3, where the 90 pixels up to the caret fit.
  const int room = GetClientRect().Width() - 2 * kEditPad;
  while (first_ < caret_ && font->TextWidth(shown.substr(first_, caret_ - first_), false) > room) ++first_;
}

void CEdit::Changed() {
  ScrollToCaret();
  Invalidate();
  NotifyParent(kNotifyEditChange);
}

bool CEdit::OnChar(char32_t c) {
  if (c < 0x20 || c == 0x7F || c > 0xFFFF) return false;
  std::u16string t = GetWindowText();
  // A full box still takes the key, but nothing changes and the parent hears nothing.
  if (limit_ && t.size() >= limit_) return true;
  t.insert(t.begin() + long(caret_), char16_t(c));
  // The base setter is called because the override would send the caret to the end and reset the
  // scroll.
  CWnd::SetWindowText(t);
  ++caret_;
  Changed();
  return true;
}

bool CEdit::OnKeyDown(uint32_t key) {
  std::u16string t = GetWindowText();
  switch (key) {
    case kVkBack:
      if (caret_ == 0) return true;
      t.erase(caret_ - 1, 1);
      --caret_;
      CWnd::SetWindowText(t);
      Changed();
      return true;
    case kVkDelete:
      if (caret_ >= t.size()) return true;
      t.erase(caret_, 1);
      CWnd::SetWindowText(t);
      Changed();
      return true;
    case kVkLeft: if (caret_ > 0) --caret_; break;
    case kVkRight: if (caret_ < t.size()) ++caret_; break;
    case kVkHome: caret_ = 0; break;
    case kVkEnd: caret_ = t.size(); break;
    default: return false;
  }
  ScrollToCaret();
  Invalidate();
  return true;
}

void CEdit::OnLButtonDown(Point p) {
  const GlyphFont* font = GetFont();
  std::u16string shown = ShownText();
  size_t at = first_;
  int x = kEditPad;
  while (font && at < shown.size()) {
    const Glyph* g = font->Find(shown[at]);
    int adv = g ? g->advance : 0;
    // The nearer edge of a glyph wins. For an advance of 10 starting at x = 3, a click at 7 lands
    // before it and one at 8 after it.
    if (x + adv / 2 > p.x) break;
    x += adv;
    ++at;
  }
  caret_ = at;
  Invalidate();
}

bool CEdit::OnEraseBkgnd(Canvas& canvas) {
  canvas.Fill(GetClientRect(), backColor);
  return true;
}

void CEdit::OnPaint(Canvas& canvas) {
  Rect r = GetClientRect();
  canvas.Frame(r, Rgb(120, 120, 120));
  const GlyphFont* font = GetFont();
  // substr throws when its start lies past the end, hence the min.
  std::u16string shown = ShownText().substr(std::min(first_, ShownText().size()));
  Rect inner{r.left + kEditPad, r.top, r.right - kEditPad, r.bottom};
  Canvas clip = canvas.Sub(inner);
  clip.DrawText(font, shown, {0, 0, 4096, inner.Height()}, kTextSingleLine | kTextVCenter | kTextNoPrefix, textColor);
  if (HasFocus() && font) {
    int cx = font->TextWidth(ShownText().substr(first_, caret_ - first_), false);
    clip.Fill({cx, 3, cx + 1, inner.Height() - 3}, textColor);
  }
}

}  // namespace sbx
