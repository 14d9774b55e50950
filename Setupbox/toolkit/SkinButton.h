// CxSkinButton: a button drawn from bitmaps (normal, pressed, hover,
// disabled, focus) and shaped by a mask bitmap: mask pixels that are not
// white belong to the button, so clicks on white ones reach whatever lies
// below. It tracks hover, keeps a check state when made from a check box
// or radio button style, and draws its text in one colour normally and
// another while hovered.
#pragma once

#include "Setupbox/toolkit/Button.h"
#include "Setupbox/toolkit/Surface.h"

namespace sbx {

class CxSkinButton : public CButton {
 public:
  enum Kind { kPush = 0, kCheck = 2, kRadio = 4 };

  // Bitmaps by the dialog art's resource ids (0: none). The disabled
  // picture is the normal one; the window takes the mask's shape and size.
  void SetSkin(uint32_t normal, uint32_t pressed, uint32_t hover, uint32_t mask);
  // The same with pictures the caller keeps alive.
  void SetSkinBitmaps(const Surface* normal, const Surface* pressed, const Surface* hover, const Surface* mask);

  int GetKind() const { return kind_; }
  bool IsHovering() const { return hover_; }
  void SetCheck(int check) override;

  // The clip region of a mask: per row from the bottom up, one rectangle
  // per run of pixels that are not pure white.
  static std::vector<Rect> RegionFromMask(const Surface& mask);

  Color m_TextColor = Rgb(0, 0, 0);
  Color m_HoverTextColor = Rgb(0, 0, 0);
  int16_t m_FocusMargin = 0;
  int16_t m_TextRaise = 0;   // text drawn this many pixels above centre
  int32_t m_Border = 0;
  int16_t m_DrawMode = 1;    // 0 unscaled, 1 stretched, 2 tiled

  void OnPaint(Canvas& canvas) override;
  void OnLButtonDown(Point p) override;
  void OnLButtonUp(Point p) override;
  void OnLButtonDblClk(Point p) override { OnLButtonDown(p); }
  void OnMouseMove(Point p) override;
  void OnMouseLeave() override;
  bool OnKeyDown(uint32_t key) override;
  void OnKillFocus() override;
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

 protected:
  void OnCreate() override;
  void Clicked() override;

 private:
  int kind_ = kPush;
  bool hover_ = false;
  bool mouseDown_ = false;
  uintptr_t checkSerial_ = 0;  // when it was last checked
  const Surface* normal_ = nullptr;
  const Surface* pressed_ = nullptr;
  const Surface* disabled_ = nullptr;
  const Surface* mask_ = nullptr;
  const Surface* hoverBmp_ = nullptr;
  const Surface* focus_ = nullptr;
};

}  // namespace sbx
