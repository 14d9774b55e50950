/*
 * Creates, loads and locks volume textures, addressed as mip levels made of slices. As with 2d
 * textures, the new device texture is obtained before Uninitialize drops the old one, and Adopt
 * then records what was really created. The recorded pool kind decides whether the object is
 * registered with the resource cache, and the recorded depth and level count bound every lock.
 */
#include "engine/render/DX9Texture3d.h"

#include "engine/render/D3DConversions.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace ORV {

using DX9Texture::FirstNativeDevice;
using DX9Texture::ReleaseThroughCache;

// Starting in the managed pool matters: the first Initialize calls Uninitialize on this fresh
// object, which must not try to unregister something never registered.
CDX9Texture3d::CDX9Texture3d()
    : TDX9TextureBase("DX9Texture3d", TEXFMT_UNKNOWN),
      m_pTexture(nullptr),
      m_uDepth(0),
      m_uCurrentSlice(0),
      m_uLevels(0),
      m_ePool(TEXMEMPOOL_MANAGED),
      m_uPaletteFormat(0) {}

CDX9Texture3d::~CDX9Texture3d() { Uninitialize(); }

ITexture* CDX9Texture3d::Create() { return GMemNew<CDX9Texture3d>(gmem, "", 0, ""); }

unsigned CDX9Texture3d::GetClassId() const { return ClassId::CDX9Texture3d; }
pl::gfx::IBaseTexture* CDX9Texture3d::GetNativeTexture() const { return m_pTexture; }

// Takes over the caller's reference and overwrites the old pointer without releasing it, so
// Uninitialize comes first.
void CDX9Texture3d::Adopt(pl::gfx::IVolumeTexture* texture, unsigned flags) {
  m_pTexture = texture;
  pl::gfx::VolumeDesc desc{};
  texture->GetLevelDesc(0, &desc);
  m_eFormat = GetEngineTEXTUREFORMAT(desc.format);
  m_uWidth = desc.width;
  m_uHeight = desc.height;
  m_uDepth = desc.depth;
  // The previous slice index could lie beyond the depth of the new texture.
  m_uCurrentSlice = 0;
  m_uLevels = texture->GetLevelCount();
  m_ePool = GetRecordedMemPool(desc.pool);
  m_uFlags = flags;
  m_surfaces.clear();
  // Sized with the full depth for every level, though smaller levels hold fewer slices: depth 16
  // with 5 levels gives 80 entries. The loop below nulls each one, so nothing depends on what
  // resize leaves in them.
  m_surfaces.resize(m_uDepth * m_uLevels);
  for (unsigned i = 0; i < m_surfaces.size(); ++i) m_surfaces[i] = nullptr;
}

// Reads the pool kind that Adopt records, so it has to be called after Adopt.
void CDX9Texture3d::RegisterIfDefaultPool() {
  if (m_ePool == TEXMEMPOOL_DEFAULT) DX9Texture::RegisterWithCache(this);
}

eTEXTURERESULT CDX9Texture3d::Initialize(unsigned width, unsigned height, unsigned depth, unsigned mipLevels,
                                         eTEXTUREFORMAT format, ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool,
                                         unsigned flags, unsigned, eMultisampleType) {
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  if (mipLevels == 0xFFFFFFFFu || mipLevels == 0xFFFFFFFEu) mipLevels = 0;
  pl::gfx::IVolumeTexture* texture = DX9Texture::CreateInPool<pl::gfx::IVolumeTexture>(
      pool, flags, [&](pl::gfx::Pool d3dPool, uint32_t usage, pl::gfx::IVolumeTexture** out) {
        return pl::gfx::CreateVolumeTexture(native, width, height, depth, mipLevels, usage, GetD3DFORMAT(format), d3dPool, out);
      });
  if (!texture) return TEXRESULT_FAILURE;
  Uninitialize();
  Adopt(texture, flags);
  m_uPaletteFormat = static_cast<uint32_t>(palette);
  RegisterIfDefaultPool();
  return TEXRESULT_SUCCESS;
}

// The pool argument is ignored: a volume from a file is always requested in the default pool, and
// of the flags only the render target one affects its usage. The first candidate that loads wins;
// if none does, the current texture stays in place.
eTEXTURERESULT CDX9Texture3d::InitializeFromFile(const TString<char>& path, const TString<char>& name,
                                                 unsigned mipLevels, eTEXTUREMEMPOOL, unsigned flags) {
  if (!FirstNativeDevice()) return TEXRESULT_FAILURE;
  TString<char> candidates[3];
  const unsigned count = DX9Texture::FileCandidates(path, candidates);
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  if (!cache) return TEXRESULT_FAILURE;
  const uint32_t usage = (flags & TEXFLAG_RENDERTARGET) ? pl::gfx::kUsageRenderTarget : 0;
  SPaletteEntry palette[256];
  for (unsigned i = 0; i < count; ++i) {
    pl::gfx::IVolumeTexture* texture = nullptr;
    const pl::gfx::Result r = cache->CreateVolumeTextureFromGFileEx(
        candidates[i].c_str(), pl::gfx::kDefault, pl::gfx::kDefault, pl::gfx::kDefault, mipLevels, usage,
        pl::gfx::Format::Unknown, pl::gfx::Pool::Default, pl::gfx::kDefault, pl::gfx::kDefault, 0, nullptr, palette,
        &texture);
    if (pl::gfx::Failed(r) || !texture) continue;
    Uninitialize();
    Adopt(texture, flags);
    m_oId.SetName(name);
    RegisterIfDefaultPool();
    return TEXRESULT_SUCCESS;
  }
  return TEXRESULT_FAILURE;
}

void CDX9Texture3d::Uninitialize() {
  m_surfaces.clear();
  // m_ePool still describes the old texture here, which is why this must run before Adopt changes
  // it. The object leaves the cache's register before its texture is released.
  if (m_ePool == TEXMEMPOOL_DEFAULT) DX9Texture::UnregisterFromCache(this);
  ReleaseThroughCache(m_pTexture);
}

eTEXTURERESULT CDX9Texture3d::LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned level, unsigned slice) {
  if (!m_pTexture || !rect || level >= m_uLevels) return TEXRESULT_FAILURE;
  // Depth halves with each level but never falls below one slice: a depth of 8 gives 2 at level 2,
  // and at level 4 the shift gives 0, so 1 is used.
  const unsigned depth = m_uDepth >> level ? m_uDepth >> level : 1;
  if (slice >= depth) return TEXRESULT_FAILURE;
  const uint32_t flags = lock == TEXLOCK_READONLY ? pl::gfx::kLockReadOnly : 0;
  pl::gfx::LockedBox box;
  if (pl::gfx::Failed(m_pTexture->LockBox(level, &box, nullptr, flags))) return TEXRESULT_FAILURE;
  rect->pitch = box.rowPitch;
  // The whole level is locked and the slice is found by offset: slice 3 with a slice pitch of 4096
  // starts 12288 bytes in. The cast makes the multiplication run in size_t.
  rect->bits = static_cast<uint8_t*>(box.bits) + size_t(slice) * box.slicePitch;
  return TEXRESULT_SUCCESS;
}

// The slice is ignored because the lock covers the whole level, so one unlock ends access to all
// its slices.
eTEXTURERESULT CDX9Texture3d::UnlockSurface(unsigned level, unsigned) {
  if (!m_pTexture) return TEXRESULT_FAILURE;
  return pl::gfx::Succeeded(m_pTexture->UnlockBox(level)) ? TEXRESULT_SUCCESS : TEXRESULT_FAILURE;
}

}  // namespace ORV
