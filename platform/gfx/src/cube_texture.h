// A cube texture: six faces of square surfaces, each with its levels. Internal.
#pragma once

#include <cstdint>

#include "pl/gfx/device.h"
#include "texture.h"

namespace pl::gfx::detail {

class CubeTextureImpl final : public TextureT<ICubeTexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
  Result GetCubeMapSurface(CubeFace face, uint32_t level, ISurface** surface) override;
  Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(CubeFace face, uint32_t level) override;
};

}  // namespace pl::gfx::detail
