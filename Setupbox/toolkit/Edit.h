// CEdit: a one-line edit box: typing, Backspace, Delete, the arrows, Home
// and End; an optional password character shown in place of every letter;
// a length limit in characters; and a view that scrolls sideways to keep
// the caret in sight. Every change tells the parent.
#pragma once

#include "Setupbox/toolkit/Wnd.h"

namespace sbx {

class CEdit : public CWnd {
 public:
  void SetWindowText(const std::u16string& text) override;
  // 0: no limit. Text beyond the limit is cut.
  void SetLimitText(size_t characters);
  size_t GetLimitText() const { return limit_; }
  void SetPasswordChar(char16_t c) {
    password_ = c;
    Invalidate();
  }
  char16_t GetPasswordChar() const { return password_; }
  size_t GetCaret() const { return caret_; }
  // First character shown (the sideways scroll).
  size_t GetFirstVisible() const { return first_; }
  // What the box shows: the text, or the password character per letter.
  std::u16string ShownText() const;

  void OnPaint(Canvas& canvas) override;
  bool OnEraseBkgnd(Canvas& canvas) override;
  void OnLButtonDown(Point p) override;
  bool OnKeyDown(uint32_t key) override;
  bool OnChar(char32_t c) override;
  bool WantsFocus() const override { return true; }

  Color textColor = Rgb(0, 0, 0);
  Color backColor = Rgb(255, 255, 255);

 private:
  void ScrollToCaret();
  void Changed();
  size_t limit_ = 0;
  char16_t password_ = 0;
  size_t caret_ = 0;
  size_t first_ = 0;
};

}  // namespace sbx
