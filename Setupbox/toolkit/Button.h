// CButton: a push button, check box, radio button or group box, by the low
// byte of its style. Check boxes and radio buttons keep a check state (the
// get-check and set-check messages); automatic ones change it themselves
// when clicked, and an automatic radio button unchecks the others of its
// group (the siblings from the one with kWsGroup up to the next).
#pragma once

#include "Setupbox/toolkit/Wnd.h"

namespace sbx {

enum : uint32_t {
  kBsPushButton = 0x0,
  kBsDefPushButton = 0x1,
  kBsCheckBox = 0x2,
  kBsAutoCheckBox = 0x3,
  kBsRadioButton = 0x4,
  kBsGroupBox = 0x7,
  kBsAutoRadioButton = 0x9,
  kBsOwnerDraw = 0xB,
  kBsTypeMask = 0xF,
  kBsBitmap = 0x80,
  kBsNotify = 0x4000,
};

class CButton : public CWnd {
 public:
  // The kind from the style: push (also owner-drawn), check or radio.
  bool IsCheckKind() const;
  bool IsRadioKind() const;
  bool IsGroupBox() const { return (GetStyle() & kBsTypeMask) == kBsGroupBox; }

  int GetCheck() const { return checked_ ? 1 : 0; }
  virtual void SetCheck(int check);
  // The siblings of this button's group (itself included).
  std::vector<CWnd*> GroupMembers();

  void OnPaint(Canvas& canvas) override;
  bool OnEraseBkgnd(Canvas&) override { return true; }
  void OnLButtonDown(Point) override;
  void OnLButtonUp(Point p) override;
  void OnMouseMove(Point p) override;
  bool OnKeyDown(uint32_t key) override;
  void OnKillFocus() override;
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  bool WantsFocus() const override { return !IsGroupBox(); }

  bool IsPushed() const { return pushed_; }
  // Holds the button drawn pushed (or lets it go), as a selected tab is.
  void SetState(bool pushed) {
    pushed_ = pushed;
    Invalidate();
  }
  Color textColor = Rgb(0, 0, 0);

 protected:
  // A click: toggles or checks automatic kinds, then tells the parent.
  virtual void Clicked();
  void UncheckGroupSiblings();
  bool checked_ = false;
  bool pushed_ = false;   // held down with the mouse over it
  bool tracking_ = false; // the mouse went down on it and is captured
};

}  // namespace sbx
