/*
 * Allocates a filled picture; a side outside 1 to 4096 leaves it empty, 0 by 0.
 */
#include "Setupbox/toolkit/Surface.h"

namespace sbx {

Surface::Surface(int width, int height, Color fill) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * size_t(height), fill & 0xFFFFFF);
}

}  // namespace sbx
