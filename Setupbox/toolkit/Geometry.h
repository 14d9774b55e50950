// Points, rectangles and colours of the dialog toolkit. Rectangles hold
// their left and top edges and the right and bottom edges just past them,
// so width = right - left.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sbx {

// 0x00RRGGBB.
using Color = uint32_t;
constexpr Color Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool operator==(const Rect& o) const = default;
};

inline Rect RectXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Dialog units of the templates' 8-point dialog font at 96 dpi:
// 1.5 pixels across, 1.625 down, rounded to the nearest pixel.
inline int DluToPixelsX(int dlu) { return (dlu * 3 + (dlu >= 0 ? 1 : -1)) / 2; }
inline int DluToPixelsY(int dlu) { return (dlu * 13 + (dlu >= 0 ? 4 : -4)) / 8; }
inline Rect DluRect(int x, int y, int w, int h) {
  return RectXYWH(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(w), DluToPixelsY(h));
}

}  // namespace sbx
