// The storage and state shared by 2d, cube and volume textures: their
// surfaces or volumes, automatic mip-maps, reference counting. Internal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pl/gfx/device.h"
#include "resource.h"
#include "surface.h"
#include "volume.h"

namespace pl::gfx::detail {

// The storage and state shared by 2d, cube and volume textures.
class TextureCommon {
 public:
  TextureCommon(DeviceCore* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t levels, uint32_t usage, Format format, Pool pool);
  virtual ~TextureCommon();
  virtual IBaseTexture* AsBase() = 0;

  uint32_t AddRefT() { return ++refs_; }
  uint32_t ReleaseT();
  void GenerateMips();
  SurfaceImpl* Surface(uint32_t face, uint32_t level) { return surfaces[face * levels + level].get(); }
  bool AnyDirty() const;
  // A level was written: level 0 of a texture with automatic mip-maps
  // marks the others as stale.
  void LevelWritten(uint32_t level);

  ResourceCore core;
  ResourceType type;
  uint32_t width, height, depth, levels, usage;
  Format format;
  Pool pool;
  uint32_t faces;
  std::vector<std::unique_ptr<SurfaceImpl>> surfaces;  // face-major: face * levels + level
  std::vector<std::unique_ptr<VolumeImpl>> volumes;
  bool mipsDirty = false;  // level 0 changed on a texture with automatic mip-maps

 private:
  std::atomic<uint32_t> refs_{1};
};

template <class I>
class TextureT : public I, public TextureCommon {
 public:
  using TextureCommon::TextureCommon;
  uint32_t AddRef() override { return AddRefT(); }
  uint32_t Release() override { return ReleaseT(); }
  IDevice* GetDevice() override;
  ResourceType GetType() override { return type; }
  Pool GetPool() override { return pool; }
  uint32_t GetSerial() override { return core.serial; }
  uint32_t GetLevelCount() override { return levels; }
  void GenerateMipSubLevels() override { GenerateMips(); }
  IBaseTexture* AsBase() override { return this; }
};

}  // namespace pl::gfx::detail
