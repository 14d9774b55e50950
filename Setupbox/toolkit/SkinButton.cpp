/*
 * Draws a button from pictures and turns input into the pushed, hover and checked flags that
 * OnPaint chooses a picture by. A press captures the mouse, and a release inside the shape calls
 * Clicked, which updates the check state of a check or radio button and then tells the parent.
 * Checking a radio button posts an uncheck message to the rest of its group. The pictures and the
 * mask are held as plain pointers, so they must outlive their use here.
 */
#include "Setupbox/toolkit/SkinButton.h"

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

void CxSkinButton::OnCreate() {
  uint32_t low = GetStyle() & 0xFF;
  // The check box test comes first, so a style with both patterns, such as 0xB, becomes a check
  // box.
  if ((low & 0x3) == 0x3) kind_ = kCheck;
  else if ((low & 0x9) == 0x9) kind_ = kRadio;
  else kind_ = kPush;
  // The kind has to be read before this, since the type bits it came from are replaced here.
  ModifyStyle(kBsTypeMask, kBsOwnerDraw);
}

std::vector<Rect> CxSkinButton::RegionFromMask(const Surface& mask) {
  std::vector<Rect> rects;
  // Collected in blocks, as the region grows.
  rects.reserve(40);
  for (int y = mask.Height() - 1; y >= 0; --y) {
    // Only the low 24 bits count. A row of white, white, dark, dark, white, dark gives the runs 2
    // to 4 and 5 to 6, right ends excluded.
    const uint32_t* row = mask.Row(y);
    int x = 0;
    while (x < mask.Width()) {
      while (x < mask.Width() && (row[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
      if (x >= mask.Width()) break;
      int start = x;
      while (x < mask.Width() && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
      if (rects.size() == rects.capacity()) rects.reserve(rects.size() + 40);
      rects.push_back({start, y, x, y + 1});
    }
  }
  return rects;
}

void CxSkinButton::SetSkin(uint32_t normal, uint32_t pressed, uint32_t hover, uint32_t mask) {
  const ArtPack& art = DialogArt();
  SetSkinBitmaps(normal ? art.Bitmap(normal) : nullptr, pressed ? art.Bitmap(pressed) : nullptr,
                 hover ? art.Bitmap(hover) : nullptr, mask ? art.Bitmap(mask) : nullptr);
}

void CxSkinButton::SetSkinBitmaps(const Surface* normal, const Surface* pressed, const Surface* hover,
                                  const Surface* mask) {
  normal_ = normal;
  pressed_ = pressed;
  hoverBmp_ = hover;
  disabled_ = normal;
  focus_ = nullptr;
  // Margin, border and draw mode go back to 0 with each new skin, so a caller that wants other
  // values must set them afterwards.
  m_FocusMargin = 0;
  m_Border = 0;
  m_DrawMode = 0;
  mask_ = nullptr;
  // The old shape is dropped first; otherwise it would remain when the new mask is absent or does
  // not fit.
  SetWindowRgn({}, false);
  // A mask of another size than the picture, or none, leaves the button
  // rectangular.
  bool maskFits = mask && !mask->Empty() &&
                  (!normal || (normal->Width() == mask->Width() && normal->Height() == mask->Height()));
  if (maskFits) {
    mask_ = mask;
    SetWindowRgn(RegionFromMask(*mask), false);
    Rect r = GetRect();
    MoveWindow(RectXYWH(r.left, r.top, mask->Width(), mask->Height()), true);
  }
  Invalidate();
}

void CxSkinButton::SetCheck(int check) {
  // The kind is kPush until OnCreate has run, so a check set earlier is not kept.
  bool now = check != 0 && kind_ != kPush;
  checked_ = now;
  // One counter serves all the buttons, which lets serials be compared across a group. It is
  // raised before use, so 0 means never checked.
  static uintptr_t serial = 0;
  if (checked_) checkSerial_ = ++serial;
  if (checked_ && kind_ == kRadio) {
    for (CWnd* w : GroupMembers())
      if (w != this) w->PostMessage(kMsgGroupUncheck, checkSerial_);
  }
  Invalidate();
}

intptr_t CxSkinButton::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == kMsgGroupUncheck) {
    // The message carries when its sender was checked. One older than
    // this button's own check is stale: of two radio buttons checked in one
    // turn of the loop, the later stays checked.
    if (wParam && wParam < checkSerial_) return 0;
    if (checked_) {
      checked_ = false;
      Invalidate();
    }
    return 0;
  }
  if (msg == kMsgSetCheck) {
    SetCheck(int(wParam));
    return 0;
  }
  return CButton::OnMessage(msg, wParam, lParam);
}

void CxSkinButton::Clicked() {
  // The state changes before the notice, so the parent can read the new one in its handler.
  if (kind_ == kCheck) SetCheck(!checked_);
  else if (kind_ == kRadio) SetCheck(1);
  NotifyParent(kNotifyClicked);
}

void CxSkinButton::OnLButtonDown(Point) {
  // Hover stays off during a press; the first move after the release turns it on again.
  hover_ = false;
  mouseDown_ = true;
  tracking_ = true;
  pushed_ = true;
  SetCapture();
  Invalidate();
}

void CxSkinButton::OnLButtonUp(Point p) {
  if (!tracking_) return;
  tracking_ = false;
  mouseDown_ = false;
  ReleaseCapture();
  bool inside = HitTest(p.x, p.y);
  pushed_ = false;
  Invalidate();
  // This comes last, so the parent's handler finds the press already finished.
  if (inside) Clicked();
}

void CxSkinButton::OnMouseMove(Point p) {
  if (tracking_) {
    bool inside = HitTest(p.x, p.y);
    // Dragging out of the shape lifts the button and dragging back pushes it again, with a repaint
    // only when that changes.
    if (inside != pushed_) {
      pushed_ = inside;
      Invalidate();
    }
    return;
  }
  if (!hover_) {
    hover_ = true;
    Invalidate();
  }
}

void CxSkinButton::OnMouseLeave() {
  if (hover_) {
    hover_ = false;
    Invalidate();
  }
}

bool CxSkinButton::OnKeyDown(uint32_t key) {
  if (key != kVkSpace) return false;
  Clicked();
  return true;
}

void CxSkinButton::OnKillFocus() {
  // Losing the focus in the middle of a press cancels it without a click.
  if (tracking_) {
    tracking_ = false;
    mouseDown_ = false;
    pushed_ = false;
    ReleaseCapture();
    Invalidate();
  }
}

void CxSkinButton::OnPaint(Canvas& canvas) {
  const Rect r = GetClientRect();
  const Color face = Rgb(212, 208, 200);
  const ImageMode mode = m_DrawMode == 1 ? ImageMode::Stretched : m_DrawMode == 2 ? ImageMode::Tiled
                                                                                   : ImageMode::Unscaled;
  auto picture = [&](const Surface* s) {
    if (s) canvas.DrawImageMasked(*s, mask_, r, mode);
    else canvas.Fill(r, face);
  };
  const GlyphFont* font = GetFont();
  Rect textRect{r.left + m_FocusMargin + 2, r.top + m_FocusMargin + 2 - m_TextRaise, r.right - m_FocusMargin - 2,
                r.bottom - m_FocusMargin - 2 - m_TextRaise};
  const uint32_t flags = kTextSingleLine | kTextCenter | kTextVCenter;
  const bool focused = HasFocus();
  if (!IsWindowEnabled()) {
    picture(disabled_);
    if (m_Border) canvas.Edge(r, true);
    // The white copy goes first and the grey one over it, one pixel up and left, which makes the
    // label look engraved.
    canvas.DrawText(font, GetWindowText(), textRect, flags, Rgb(255, 255, 255));
    canvas.DrawText(font, GetWindowText(), textRect.Offset(-1, -1), flags, Rgb(128, 128, 128));
    return;
  }
  // A checked button is drawn like a pressed one, even while hovered. Otherwise the hover picture
  // goes before the focus picture.
  if (!pushed_ && !checked_) {
    Color text = m_TextColor;
    if (hover_ && hoverBmp_) {
      picture(hoverBmp_);
      text = m_HoverTextColor;
    } else if (focused && focus_) {
      picture(focus_);
    } else {
      picture(normal_);
    }
    if (m_Border) canvas.Edge(r, true);
    canvas.DrawText(font, GetWindowText(), textRect, flags, text);
  } else {
    picture(pressed_);
    if (m_Border) canvas.Edge(r, false);
    canvas.DrawText(font, GetWindowText(), textRect.Offset(1, 1), flags, m_TextColor);
  }
  if (focused && m_FocusMargin > 0)
    canvas.Frame({r.left + m_FocusMargin, r.top + m_FocusMargin, r.right - m_FocusMargin, r.bottom - m_FocusMargin},
                 Rgb(0, 0, 0));
}

}  // namespace sbx
