// Pictures loaded into surfaces straight from memory (the video players'
// upload): a plain row copy, alpha forced when asked.
#include <algorithm>
#include <cstring>

#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace pl::gfx {

void CopyArgbRows(uint8_t* dest, size_t destPitch, const uint8_t* source, size_t sourcePitch, uint32_t width,
                  uint32_t height, uint32_t flags) {
  const size_t rowBytes = size_t(width) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t from = (flags & kLoadBottomUp) ? height - 1 - y : y;
    const uint8_t* src = source + size_t(from) * sourcePitch;
    uint8_t* dst = dest + size_t(y) * destPitch;
    if (!(flags & kLoadOpaque)) {
      std::memcpy(dst, src, rowBytes);
      continue;
    }
    // Whole words, so that the compiler turns the loop into vector ORs.
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, src + size_t(x) * 4, 4);
      pixel |= 0xFF000000u;
      std::memcpy(dst + size_t(x) * 4, &pixel, 4);
    }
  }
}

Result LoadSurfaceFromMemory(ISurface* surface, const void* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                             uint32_t flags) {
  if (!surface || !pixels || size_t(pitch) < size_t(width) * 4) return kErrInvalidCall;
  SurfaceDesc desc{};
  if (Failed(surface->GetDesc(&desc))) return kErrInvalidCall;
  if (desc.format != Format::A8R8G8B8 && desc.format != Format::X8R8G8B8) return kErrInvalidCall;
  const uint32_t w = std::min(width, desc.width), h = std::min(height, desc.height);
  if (w == 0 || h == 0) return kOk;
  LockedRect locked{};
  const Rect area{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  // Discarding is only right when every pixel is written.
  const bool whole = w == desc.width && h == desc.height;
  const Result r = surface->LockRect(&locked, &area, whole ? kLockDiscard : 0);
  if (Failed(r)) return r;
  // Bottom-up sources give their last rows to the top of the surface.
  const uint8_t* source = static_cast<const uint8_t*>(pixels);
  if ((flags & kLoadBottomUp) && h < height) source += size_t(height - h) * pitch;
  CopyArgbRows(static_cast<uint8_t*>(locked.bits), static_cast<size_t>(locked.pitch), source, pitch, w, h, flags);
  surface->UnlockRect();
  return kOk;
}

}  // namespace pl::gfx
