// A volume texture: one volume a level. Internal.
#pragma once

#include <cstdint>

#include "pl/gfx/device.h"
#include "texture.h"

namespace pl::gfx::detail {

// volumes is indexed by level alone, without a face, so it has to hold an entry for every level
// below levels before these methods are called.
class VolumeTextureImpl final : public TextureT<IVolumeTexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, VolumeDesc* desc) override;
  Result GetVolumeLevel(uint32_t level, IVolume** volume) override;
  Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) override;
  Result UnlockBox(uint32_t level) override;
};

}  // namespace pl::gfx::detail
