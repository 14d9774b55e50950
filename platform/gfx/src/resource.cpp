/*
 * Tracks who may write to a memory copy and computes where a pixel lies in it. Nothing here clears
 * cpuDirty: it stays set until the code that consumes the contents resets it.
 */
#include "resource.h"

#include "gfx_pixels.h"

namespace pl::gfx::detail {

bool MemoryCopy::BeginLock(uint32_t flags) {
  if (locked) return false;
  locked = true;
  lockFlags = flags;
  return true;
}

bool MemoryCopy::EndLock(bool* wrote) {
  if (!locked) return false;
  locked = false;
  *wrote = !(lockFlags & kLockReadOnly);
  if (*wrote) cpuDirty = true;
  return true;
}

size_t PixelOffset(Format format, uint32_t pitch, uint32_t x, uint32_t y) {
  FormatInfo info = GetFormatInfo(format);
  if (info.compressed)
    return static_cast<size_t>(y / 4) * pitch + static_cast<size_t>(x / 4) * (format == Format::DXT1 ? 8 : 16);
  return static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * info.bitsPerPixel / 8;
}

}  // namespace pl::gfx::detail
