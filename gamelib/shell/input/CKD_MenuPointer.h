// CKD_MenuPointer: the window's pointer on its way to the menus. The
// window thread tells it each press of the main button, each move and each
// turn of the wheel at points of the client area; the game thread takes
// what came since it last looked, points scaled from the client area to
// the menu screen (which the menus stretch over the whole window), and
// hands it to the menu input.
#pragma once

#include <atomic>
#include <cstdint>

class CKD_MenuPointer {
 public:
  // The window's wheel delta of one notch.
  static constexpr int32_t kWheelNotch = 120;

  // Window thread: a press at (x, y) of a client area of width by height.
  // Presses outside the area, or before its size is known, are not clicks.
  void OnPress(int32_t x, int32_t y, uint32_t width, uint32_t height);
  // Game thread: the press waiting, on a menu screen of width by height;
  // false when there is none. Later presses before this call are dropped.
  bool Take(float menuWidth, float menuHeight, float* x, float* y);

  // Window thread: the pointer is at (x, y). Only motion counts: the first
  // point ever told (the window appearing under a pointer at rest) and one
  // at the pixel told last are none, and neither is one outside the area.
  void OnMove(int32_t x, int32_t y, uint32_t width, uint32_t height);
  // Game thread: the last point moved to since the last call; false when
  // the pointer rested.
  bool TakeMove(float menuWidth, float menuHeight, float* x, float* y);

  // Window thread: the wheel turned delta (kWheelNotch a notch, away from
  // the player positive).
  void OnWheel(int32_t delta);
  // Game thread: the whole notches turned since the last call (a part of
  // a notch waits for the rest).
  int32_t TakeWheel();

 private:
  // Set bit 63, then x and y as fractions of the client area (1/65536).
  std::atomic<uint64_t> m_uPending{0};
  std::atomic<uint64_t> m_uMoved{0};
  std::atomic<int32_t> m_iWheel{0};
  // The window thread's own: the pixel it was told last.
  bool m_bKnown = false;
  int32_t m_iLastX = 0;
  int32_t m_iLastY = 0;
};
