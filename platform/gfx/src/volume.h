// A level of a volume texture, in memory. Internal.
#pragma once

#include <cstdint>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

// Has no count of its own: a reference taken here is counted on the texture that owns the level.
class VolumeImpl final : public IVolume, public MemoryCopy {
 public:
  VolumeImpl(TextureCommon* owner, uint32_t level, const VolumeDesc& desc);
  uint32_t AddRef() override;
  uint32_t Release() override;
  IDevice* GetDevice() override;
  ResourceType GetType() override { return ResourceType::Volume; }
  Pool GetPool() override { return desc.pool; }
  uint32_t GetSerial() override;
  Result GetDesc(VolumeDesc* out) override;
  Result LockBox(LockedBox* locked, const Box* box, uint32_t flags) override;
  Result UnlockBox() override;

  void EnsureCpu();
  // A plain back pointer used without a null check, so the texture has to outlive this object.
  TextureCommon* owner;
  uint32_t level;
  VolumeDesc desc;
  // Set once by the constructor from format and size; slicePitch is rowPitch * rows, the step from
  // one depth slice to the next.
  uint32_t rowPitch = 0, rows = 0, slicePitch = 0;
};

}  // namespace pl::gfx::detail
