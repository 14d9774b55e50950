// A 2d texture: one surface a level. Internal.
#pragma once

#include <cstdint>

#include "pl/gfx/device.h"
#include "texture.h"

namespace pl::gfx::detail {

// The face is fixed at 0 here, so the level number is also the index into surfaces. A level at or
// above levels gives kErrInvalidCall before a surface is touched.
class Texture2dImpl final : public TextureT<ITexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
  Result GetSurfaceLevel(uint32_t level, ISurface** surface) override;
  Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(uint32_t level) override;
};

}  // namespace pl::gfx::detail
