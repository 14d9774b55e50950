// A surface: a texture level, or a surface of its own (render target,
// depth stencil, back buffer, offscreen plain surface). Its contents live
// in memory; the backend mirrors them on the GPU. Internal.
#pragma once

#include <atomic>
#include <cstdint>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

class SurfaceImpl final : public ISurface, public MemoryCopy {
 public:
  // owner null: a surface of its own (render target, depth stencil, back
  // buffer, offscreen plain surface) with its own reference count.
  SurfaceImpl(DeviceCore* device, TextureCommon* owner, uint32_t level, uint32_t face, const SurfaceDesc& desc);
  ~SurfaceImpl() override;

  uint32_t AddRef() override;
  uint32_t Release() override;
  IDevice* GetDevice() override;
  ResourceType GetType() override { return ResourceType::Surface; }
  Pool GetPool() override { return desc.pool; }
  uint32_t GetSerial() override;
  Result GetDesc(SurfaceDesc* out) override;
  Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect() override;
  IBaseTexture* GetContainer() override;
  uint64_t GetWriteCount() override { return writes; }

  // Allocates the memory copy (zero-filled) when missing.
  void EnsureCpu();
  // Brings the memory copy up to date with what the GPU rendered.
  void SyncToCpu();
  size_t ByteSize() const { return static_cast<size_t>(pitch) * rows; }

  ResourceCore core;
  TextureCommon* owner;
  uint32_t level;
  uint32_t face;
  SurfaceDesc desc;
  uint32_t pitch = 0;
  uint32_t rows = 0;
  bool gpuNewer = false;  // the GPU copy holds news for the memory copy
  bool isBackBuffer = false;
  uint64_t writes = 0;  // clears and draws into it as a bound target (device thread)

 private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace pl::gfx::detail
