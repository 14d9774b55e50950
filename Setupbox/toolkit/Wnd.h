// CWnd: a window of the settings dialog's toolkit. Windows form a tree
// (a top-level dialog, its pages, their controls); each has a rectangle in
// its parent's client coordinates, a style, a text, a font, and may be
// hidden or disabled. A window draws itself into a Canvas when its host
// paints; input and timers reach it through virtual handlers.
//
// The objects are owned by whoever declares them (a dialog holds its
// controls as members): the tree only links them, and destroying a window
// unlinks it from its parent, its children and its host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Setupbox/toolkit/Canvas.h"
#include "Setupbox/toolkit/Geometry.h"

namespace sbx {

class WindowHost;

// Window styles, by their classic values where a stored style decides
// behaviour (the button kinds of a skinned button).
enum : uint32_t {
  kWsChild = 0x40000000,
  kWsVisible = 0x10000000,
  kWsDisabled = 0x08000000,
  kWsGroup = 0x00020000,
  kWsTabStop = 0x00010000,
  kWsExNoParentNotify = 0x4,
};

// Messages a window can be sent by number.
enum : uint32_t {
  kMsgGetCheck = 0x00F0,
  kMsgSetCheck = 0x00F1,
  kMsgUser = 0x0400,
  kMsgLanguageChange = 0x0411,  // parameter: the language id
  kMsgGroupUncheck = 0x0500,
};

// Notification codes carried with a command to the parent.
enum : int {
  kNotifyClicked = 0,
  kNotifySelChange = 1,
  kNotifySetFocus = 3,
  kNotifyEditChange = 0x300,
};

// Command ids of the dialog keys.
enum : int { kIdOk = 1, kIdCancel = 2 };

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Makes the window: a child of parent (null: a top-level window) at rect
  // in the parent's client coordinates. False when it exists already.
  bool Create(CWnd* parent, int id, const Rect& rect, uint32_t style, const std::u16string& text = u"");
  void DestroyWindow();
  bool Exists() const { return created_; }

  int GetDlgCtrlID() const { return id_; }
  CWnd* GetParent() const { return parent_; }
  CWnd* GetDlgItem(int id) const;
  const std::vector<CWnd*>& Children() const { return children_; }
  CWnd* TopLevel();
  WindowHost* Host();

  uint32_t GetStyle() const { return style_; }
  void ModifyStyle(uint32_t remove, uint32_t add) { style_ = (style_ & ~remove) | add; }
  uint32_t GetExStyle() const { return exStyle_; }
  void ModifyStyleEx(uint32_t remove, uint32_t add) { exStyle_ = (exStyle_ & ~remove) | add; }

  void ShowWindow(bool show);
  bool IsWindowVisible() const;  // itself and every parent shown
  bool IsShown() const { return (style_ & kWsVisible) != 0; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return !(style_ & kWsDisabled); }

  virtual void SetWindowText(const std::u16string& text);
  const std::u16string& GetWindowText() const { return text_; }
  void SetFont(const GlyphFont* font, bool redraw = true);
  const GlyphFont* GetFont() const { return font_; }

  // Position and size in the parent's client coordinates.
  Rect GetRect() const { return rect_; }
  Rect GetClientRect() const { return {0, 0, rect_.Width(), rect_.Height()}; }
  // In screen coordinates (a top-level window's rect is its screen place).
  Rect GetWindowRect() const;
  void MoveWindow(const Rect& rect, bool repaint = true);
  void SetWindowPos(int x, int y, int width, int height, bool move = true, bool size = true);

  // The window's shape: rectangles in its own coordinates. Empty: the
  // whole rectangle. Points outside the shape belong to what lies below.
  void SetWindowRgn(std::vector<Rect> region, bool redraw);
  const std::vector<Rect>& GetWindowRgn() const { return region_; }
  bool HitTest(int x, int y) const;  // own coordinates

  void Invalidate(bool erase = true);
  // Repaints the whole tree at once when the window is shown.
  void RedrawWindow();
  void SetFocus();
  bool HasFocus();
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture();
  // A timer of the window: OnTimer(id) every period while it runs.
  void SetTimer(int id, int periodMs);
  void KillTimer(int id);

  intptr_t SendMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) { return OnMessage(msg, wParam, lParam); }
  // Queued on the host, delivered by its loop (at once without a host).
  void PostMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Handlers. Points are in the window's own coordinates.
  virtual bool OnEraseBkgnd(Canvas& canvas);  // true: background done
  virtual void OnPaint(Canvas&) {}
  virtual void OnNcPaint() {}
  virtual void OnLButtonDown(Point) {}
  virtual void OnLButtonUp(Point) {}
  virtual void OnLButtonDblClk(Point p) { OnLButtonDown(p); }
  virtual void OnMouseMove(Point) {}
  virtual void OnMouseLeave() {}
  virtual bool OnKeyDown(uint32_t /*key*/) { return false; }  // true: handled
  virtual bool OnChar(char32_t) { return false; }
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  virtual void OnTimer(int /*id*/) {}
  virtual void OnSize() {}
  // A child's command or notification.
  virtual bool OnCommand(int /*id*/, int /*code*/, CWnd* /*from*/) { return false; }
  virtual intptr_t OnMessage(uint32_t /*msg*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
  // Whether Tab stops here and whether the window takes the focus on a click.
  virtual bool WantsFocus() const { return false; }
  // Whether a press on the window's own body (not on a control) moves it.
  virtual bool DragsByBody() const { return false; }

  // Tells the parent: command id, notification code.
  void NotifyParent(int code);

 protected:
  virtual void OnCreate() {}
  // The font changed (SetFont); controls sized by their font resize here.
  virtual void OnFontChanged() {}
  // Puts the window above its siblings for a while (an open drop-down
  // list), and back to its place in their order.
  void RaiseAboveSiblings(bool raise);

 private:
  friend class WindowHost;
  bool created_ = false;
  int id_ = 0;
  CWnd* parent_ = nullptr;
  WindowHost* host_ = nullptr;  // top-level windows only
  std::vector<CWnd*> children_;
  uint32_t style_ = 0, exStyle_ = 0;
  std::u16string text_;
  const GlyphFont* font_ = nullptr;
  Rect rect_;
  std::vector<Rect> region_;
  long raisedFrom_ = -1;
};

}  // namespace sbx
