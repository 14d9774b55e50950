// CKD_MenuPointer: the window's pointer clicks on their way to the menus.
// The window thread tells it each press of the main button at a point of
// the client area; the game thread takes the first press since it last
// looked, scaled from the client area to the menu screen (which the menus
// stretch over the whole window), and hands it to the menu input.
#pragma once

#include <atomic>
#include <cstdint>

class CKD_MenuPointer {
 public:
  // Window thread: a press at (x, y) of a client area of width by height.
  // Presses outside the area, or before its size is known, are not clicks.
  void OnPress(int32_t x, int32_t y, uint32_t width, uint32_t height);
  // Game thread: the press waiting, on a menu screen of width by height;
  // false when there is none. Later presses before this call are dropped.
  bool Take(float menuWidth, float menuHeight, float* x, float* y);

 private:
  // Set bit 63, then x and y as fractions of the client area (1/65536).
  std::atomic<uint64_t> m_uPending{0};
};
