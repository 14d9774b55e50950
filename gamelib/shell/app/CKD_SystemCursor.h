// The system pointer over the game's window. The desktop's display count
// is emulated: each hide lowers it, each show raises it, and the pointer
// shows while it is zero or more.
//
// A full-screen game hides the pointer at start-up and shows it again at
// shutdown. In a window, a pointer message hides it while it lies over the
// active game window and shows it when it leaves or another window is
// active. The menus draw no pointer of their own, so while they want one
// (everywhere but the race on track) the system's stays shown whatever the
// rules above say, in full screen too.
//
// Pointer messages come on the window thread; the wish and start-up and
// shutdown on the game thread.
#pragma once

#include <cstdint>
#include <mutex>

class CKD_SystemCursor {
 public:
  using ApplyFunc = void (*)(bool visible);

  // apply is told each change of visibility (the platform's call by
  // default).
  explicit CKD_SystemCursor(ApplyFunc apply = nullptr);

  // One step of the display count; answers the count after it.
  int Show(bool show);
  int GetCount() const;
  bool IsVisible() const { return GetCount() >= 0; }

  void Start(bool fullScreen);
  void Stop();
  // The window's activation (focus gained or lost).
  void SetActive(bool active);
  // A pointer message at (x, y) in a client area of width by height.
  void OnPointer(int32_t x, int32_t y, uint32_t width, uint32_t height);
  // Whether a menu wants the pointer; a change takes effect at once.
  void SetMenusWantPointer(bool want);
  bool MenusWantPointer() const;

 private:
  int ShowLocked(bool show);
  void ShowUntil(bool visible);

  mutable std::mutex m_oLock;
  ApplyFunc m_pfnApply;
  int m_iCount = 0;
  bool m_bFullScreen = false;
  bool m_bStarted = false;
  bool m_bActive = true;
  bool m_bMenusWant = true;
};
