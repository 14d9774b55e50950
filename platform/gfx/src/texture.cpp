/*
 * Builds the levels of flat, cube and volume textures and fills the smaller mips from level 0.
 * LevelWritten marks the mips stale, AnyDirty reports pending work, and GenerateMips clears the
 * mark, tries the backend and otherwise filters in memory. The texture owns its levels, and its
 * surfaces forward their reference counting to it.
 */
#include "texture.h"

#include <algorithm>

#include "device_core.h"
#include "gfx_pixels.h"

namespace pl::gfx::detail {

// The cast is checked at run time, so an object not built on TextureCommon gives null.
TextureCommon* TextureOf(IBaseTexture* texture) { return texture ? dynamic_cast<TextureCommon*>(texture) : nullptr; }

TextureCommon::TextureCommon(DeviceCore* device, ResourceType type_, uint32_t w, uint32_t h, uint32_t d,
                             uint32_t lv, uint32_t usage_, Format format_, Pool pool_)
    : type(type_), width(w), height(h), depth(d), levels(lv), usage(usage_), format(format_), pool(pool_) {
  core.device = device;
  // Volumes get 0 faces, so the surface loop below does nothing for them.
  faces = type == ResourceType::CubeTexture ? 6 : (type == ResourceType::Texture ? 1 : 0);
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t l = 0; l < levels; ++l) {
      // Sizes halve per level but never drop below 1: 8 x 2 becomes 2 x 1 at level 2. Cube faces
      // are square and use the width twice.
      SurfaceDesc sd{format, ResourceType::Surface, usage, pool, 0, 0, std::max(1u, width >> l),
                     std::max(1u, (type == ResourceType::CubeTexture ? width : height) >> l)};
      // Stored face by face: with 3 levels, face 2 level 1 is at index 7.
      surfaces.push_back(std::make_unique<SurfaceImpl>(device, this, l, f, sd));
    }
  if (type == ResourceType::VolumeTexture)
    for (uint32_t l = 0; l < levels; ++l) {
      VolumeDesc vd{format, ResourceType::Volume, usage, pool, std::max(1u, width >> l), std::max(1u, height >> l),
                    std::max(1u, depth >> l)};
      volumes.push_back(std::make_unique<VolumeImpl>(this, l, vd));
    }
  device->Register(core);
}

TextureCommon::~TextureCommon() { core.device->Unregister(core, type); }

uint32_t TextureCommon::ReleaseT() {
  // The count is kept in a local because the member is gone after the delete.
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}

bool TextureCommon::AnyDirty() const {
  if (mipsDirty) return true;
  for (const auto& s : surfaces)
    if (s->cpuDirty) return true;
  for (const auto& v : volumes)
    if (v->cpuDirty) return true;
  return false;
}

void TextureCommon::LevelWritten(uint32_t level) {
  if ((usage & kUsageAutoGenMipMap) && level == 0) mipsDirty = true;
}

void TextureCommon::GenerateMips() {
  // Cleared before the early returns, so an undecodable format is not retried until level 0 is
  // written again.
  mipsDirty = false;
  if (levels < 2) return;
  // The backend is asked only on the device thread. If it succeeds, the memory copies are left
  // alone.
  if (!core.device->IsShutDown() && core.device->OnDeviceThread() && core.device->backend()->GenerateMips(this))
    return;
  std::vector<float> a, b;
  if (type == ResourceType::VolumeTexture) {
    VolumeImpl* v0 = volumes[0].get();
    v0->EnsureCpu();
    // The slices are decoded as one tall image, 4 x 4 x 4 as 4 x 16, which relies on them
    // following each other without gaps.
    if (!DecodeSurface(format, v0->cpu.data(), v0->cpu.size(), v0->rowPitch, v0->desc.width,
                       v0->desc.height * v0->desc.depth, &a))
      return;
    uint32_t w = v0->desc.width, h = v0->desc.height, d = v0->desc.depth;
    for (uint32_t l = 1; l < levels; ++l) {
      Downsample(a, w, h, d, &b, &w, &h, &d);
      VolumeImpl* v = volumes[l].get();
      v->EnsureCpu();
      EncodeSurface(format, b.data(), w, h * d, v->cpu.data(), v->rowPitch);
      v->cpuDirty = true;
      // Each level is filtered from the one before it, so the result becomes the next source.
      a.swap(b);
    }
    return;
  }
  for (uint32_t f = 0; f < faces; ++f) {
    SurfaceImpl* s0 = Surface(f, 0);
    // Level 0 may have been rendered to, so its contents are fetched first.
    s0->SyncToCpu();
    if (!DecodeSurface(format, s0->cpu.data(), s0->cpu.size(), s0->pitch, s0->desc.width, s0->desc.height, &a))
      return;
    uint32_t w = s0->desc.width, h = s0->desc.height, d = 1;
    for (uint32_t l = 1; l < levels; ++l) {
      Downsample(a, w, h, 1, &b, &w, &h, &d);
      SurfaceImpl* s = Surface(f, l);
      s->EnsureCpu();
      EncodeSurface(format, b.data(), w, h, s->cpu.data(), s->pitch);
      s->cpuDirty = true;
      // Otherwise a later sync would replace the new mip with the old GPU contents.
      s->gpuNewer = false;
      a.swap(b);
    }
  }
}

template <class I>
IDevice* TextureT<I>::GetDevice() {
  return core.device;
}
// GetDevice is defined only here, so other source files need these instantiations to link.
template class TextureT<ITexture>;
template class TextureT<ICubeTexture>;
template class TextureT<IVolumeTexture>;

}  // namespace pl::gfx::detail
