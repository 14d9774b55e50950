#include "gamelib/shell/input/CKD_MenuPointer.h"

namespace {

constexpr uint64_t kPending = uint64_t{1} << 63;
constexpr uint64_t kScale = 65536;

}  // namespace

void CKD_MenuPointer::OnPress(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || x < 0 || y < 0 || static_cast<uint32_t>(x) >= width ||
      static_cast<uint32_t>(y) >= height)
    return;
  // The centre of the pixel pressed, as a fraction of the area.
  const uint64_t fx = (static_cast<uint64_t>(x) * 2 + 1) * kScale / (uint64_t{2} * width);
  const uint64_t fy = (static_cast<uint64_t>(y) * 2 + 1) * kScale / (uint64_t{2} * height);
  uint64_t expected = 0;
  m_uPending.compare_exchange_strong(expected, kPending | (fx << 20) | fy);
}

bool CKD_MenuPointer::Take(float menuWidth, float menuHeight, float* x, float* y) {
  const uint64_t v = m_uPending.exchange(0);
  if (!(v & kPending)) return false;
  const uint64_t fx = (v >> 20) & 0xFFFFF, fy = v & 0xFFFFF;
  *x = static_cast<float>(fx) * menuWidth / static_cast<float>(kScale);
  *y = static_cast<float>(fy) * menuHeight / static_cast<float>(kScale);
  return true;
}
