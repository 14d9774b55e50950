// sbx::Surface: a 32-bit picture in memory (0x00RRGGBB per pixel, rows top
// down). The dialog's bitmaps are surfaces, and the dialog draws itself
// into one before it is shown.
#pragma once

#include <cstdint>
#include <vector>

#include "Setupbox/toolkit/Geometry.h"

namespace sbx {

class Surface {
 public:
  // Larger pictures are refused (an empty surface), so that a damaged size
  // never asks for gigabytes.
  static constexpr int kMaxSide = 4096;

  Surface() = default;
  Surface(int width, int height, Color fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  // Null outside the picture.
  const uint32_t* Row(int y) const { return y >= 0 && y < height_ ? &pixels_[size_t(y) * width_] : nullptr; }
  uint32_t* Row(int y) { return y >= 0 && y < height_ ? &pixels_[size_t(y) * width_] : nullptr; }
  // The pixel, or 0 outside the picture.
  Color At(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_ ? pixels_[size_t(y) * width_ + x] : 0; }
  void Set(int x, int y, Color c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[size_t(y) * width_ + x] = c & 0xFFFFFF;
  }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  std::vector<uint32_t>& Pixels() { return pixels_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace sbx
