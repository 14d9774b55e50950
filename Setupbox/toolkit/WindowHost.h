// sbx::WindowHost: runs one top-level window of the toolkit. It draws the
// window tree into a surface, routes mouse and keys to the right window
// (capture, hover and leave, focus, the dialog keys Tab, Enter, Escape),
// keeps the windows' timers and posted messages, and, where a display
// exists, shows the surface in a system window and runs a modal loop over
// it. Without a system window the same host is driven by the calls below,
// as the tests do.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Setupbox/toolkit/Surface.h"
#include "Setupbox/toolkit/Wnd.h"

namespace pl::gfx {
class SurfaceWindow;
}

namespace sbx {

class CDialog;

// Virtual-key codes of the keys the toolkit handles.
enum : uint32_t {
  kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20,
  kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E,
};

class WindowHost {
 public:
  explicit WindowHost(CWnd* root);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  CWnd* Root() const { return root_; }
  // The drawn window, as big as the root. Paint() brings it up to date.
  const Surface& Frame() const { return frame_; }
  void Paint();
  bool NeedsPaint() const { return dirty_; }
  void Invalidate() { dirty_ = true; }

  // Input in the root's client coordinates.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y, bool doubleClick = false);
  void MouseUp(int x, int y);
  void MouseLeft();  // the pointer left the window
  void KeyDown(uint32_t key, bool shift = false);
  void Char(char32_t c);
  // Runs the timers that are due and the posted messages.
  void RunDue();

  // The window under a point of the root (the root itself, or null outside
  // the root's shape).
  CWnd* WindowFromPoint(int x, int y) const;
  // Whether a press there drags the system window: the root's own body,
  // when the root drags by its body.
  bool IsDragPoint(int x, int y) const;
  CWnd* Focus() const { return focus_; }
  void SetFocus(CWnd* w);
  CWnd* Capture() const { return capture_; }
  void SetCapture(CWnd* w) { capture_ = w; }
  void SetTimer(CWnd* w, int id, int periodMs);
  void KillTimer(CWnd* w, int id);
  bool HasTimer(const CWnd* w, int id) const;
  void Post(CWnd* w, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void Forget(CWnd* w);  // a window is going away
  void RootGone();       // the root window object is being destroyed

  // A system window showing the root, where a display exists. False, with
  // the reason, where none can be made (headless).
  bool OpenSystemWindow(std::string* error);
  bool HasSystemWindow() const { return window_ != nullptr; }
  pl::gfx::SurfaceWindow* SystemWindow() const { return window_.get(); }
  // Colour key of the system window; false where windows cannot be shaped.
  bool SetTransparentColor(Color key);
  // Runs the modal loop until the dialog ends; answers its result. The hook
  // (tests) runs once per turn of the loop.
  int RunModal(CDialog* dialog, const std::function<void(WindowHost&)>& eachTurn = nullptr);
  // Handles the system window's waiting events; false when it asks to close.
  bool PumpSystemEvents(int waitMs);

 private:
  struct Timer {
    CWnd* wnd;
    int id;
    int period;
    std::chrono::steady_clock::time_point next;
  };
  struct Posted {
    CWnd* wnd;
    uint32_t msg;
    uintptr_t w;
    intptr_t l;
  };
  void PaintTree(CWnd* w, const Canvas& parentCanvas, Point originInRoot);
  CWnd* FindAt(CWnd* w, int x, int y) const;
  Point ToClient(CWnd* w, int x, int y) const;
  void NextTabStop(bool back);
  void CollectTabStops(CWnd* w, std::vector<CWnd*>* out) const;
  bool IsLive(const CWnd* w) const;

  CWnd* root_;
  Surface frame_;
  bool dirty_ = true;
  CWnd* focus_ = nullptr;
  CWnd* capture_ = nullptr;
  CWnd* hover_ = nullptr;
  std::vector<Timer> timers_;
  std::deque<Posted> posted_;
  std::unique_ptr<pl::gfx::SurfaceWindow> window_;
  bool shaped_ = false;
  std::u16string title_;
  Color shapeKey_ = 0;
};

}  // namespace sbx
