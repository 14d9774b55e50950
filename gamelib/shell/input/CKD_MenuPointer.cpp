/*
 * Carries pointer input from the window thread to the game thread through three atomics, without a
 * lock. A point travels as one 64-bit word holding fractions of the client area, so its x and y
 * cannot come from two events, and it is scaled to the menu only when taken. A press waits until
 * taken and blocks later ones, a move replaces the one before, and wheel deltas add up.
 */
#include "gamelib/shell/input/CKD_MenuPointer.h"

namespace {

constexpr uint64_t kPending = uint64_t{1} << 63;
constexpr uint64_t kScale = 65536;

// A point of the client area packed as a pending value; 0 outside it.
uint64_t Pack(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || x < 0 || y < 0 || static_cast<uint32_t>(x) >= width ||
      static_cast<uint32_t>(y) >= height)
    return 0;
  // The centre of the pixel, as a fraction of the area.
  const uint64_t fx = (static_cast<uint64_t>(x) * 2 + 1) * kScale / (uint64_t{2} * width);
  const uint64_t fy = (static_cast<uint64_t>(y) * 2 + 1) * kScale / (uint64_t{2} * height);
  // In an area 1920 wide, x = 0 gives 17 and x = 1919 gives 65518. A fraction stays below kScale,
  // so the 20-bit fields cannot overlap, and bit 63 tells a point from none.
  return kPending | (fx << 20) | fy;
}

bool Unpack(uint64_t v, float menuWidth, float menuHeight, float* x, float* y) {
  if (!(v & kPending)) return false;
  const uint64_t fx = (v >> 20) & 0xFFFFF, fy = v & 0xFFFFF;
  *x = static_cast<float>(fx) * menuWidth / static_cast<float>(kScale);
  *y = static_cast<float>(fy) * menuHeight / static_cast<float>(kScale);
  return true;
}

}  // namespace

void CKD_MenuPointer::OnPress(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  const uint64_t v = Pack(x, y, width, height);
  if (!v) return;
  uint64_t expected = 0;
  m_uPending.compare_exchange_strong(expected, v);
}

bool CKD_MenuPointer::Take(float menuWidth, float menuHeight, float* x, float* y) {
  return Unpack(m_uPending.exchange(0), menuWidth, menuHeight, x, y);
}

void CKD_MenuPointer::OnMove(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  const bool moved = m_bKnown && (x != m_iLastX || y != m_iLastY);
  m_bKnown = true;
  m_iLastX = x;
  m_iLastY = y;
  if (!moved) return;
  if (const uint64_t v = Pack(x, y, width, height)) m_uMoved.store(v);
}

bool CKD_MenuPointer::TakeMove(float menuWidth, float menuHeight, float* x, float* y) {
  return Unpack(m_uMoved.exchange(0), menuWidth, menuHeight, x, y);
}

void CKD_MenuPointer::OnWheel(int32_t delta) { m_iWheel.fetch_add(delta); }

int32_t CKD_MenuPointer::TakeWheel() {
  const int32_t delta = m_iWheel.exchange(0);
  const int32_t notches = delta / kWheelNotch;
  // Added back rather than stored, so a turn arriving in between is kept: 300 returns 2 and leaves
  // 60.
  if (const int32_t rest = delta - notches * kWheelNotch) m_iWheel.fetch_add(rest);
  return notches;
}
