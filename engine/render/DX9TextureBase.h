// What the device texture classes (2d textures, display buffers, depth-stencil
// surfaces) keep alike: size, format, creation flags, the thirteen sampler
// attributes and the object id, with the plain answers read from them. Each
// class derives from the template with its own texture interface; the
// surface textures and the 2d and cube textures through a second template
// that keeps what their kind shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/render/D3DConversions.h"
#include "engine/render/Texture.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"
#include "pl/gfx/device.h"

namespace ORV {

// Helpers the device texture classes share.
namespace DX9Texture {
// The native device of the first hardware render device (null before one).
ORV_API pl::gfx::IDevice* FirstNativeDevice();
// Default-pool textures hear of device loss and reset through the resource
// cache's registry: these enter one there (making the cache when there is
// none yet) and take it out again.
ORV_API void RegisterWithCache(ITexture* texture);
ORV_API void UnregisterFromCache(ITexture* texture);
// Gives a device texture back and clears the pointer: through the resource
// cache, which drops its own entry when only the cache still holds a texture
// loaded from a file.
ORV_API void ReleaseBase(pl::gfx::IBaseTexture* texture);
template <class T>
void ReleaseThroughCache(T*& texture) {
  if (!texture) return;
  pl::gfx::IBaseTexture* base = texture;
  texture = nullptr;
  ReleaseBase(base);
}
// The files a load tries for path, in order: a ".tga" of the same stem is
// always tried before a ".dds". Answers how many of out were filled.
ORV_API unsigned FileCandidates(const TString<char>& path, TString<char> (&out)[3]);
// Makes an empty device texture through create(pool, usage, &texture) in the
// device pool and usage the engine pool asks for. A dynamic texture that
// finds no room on the device is tried once more in system memory. Null on
// failure.
template <class Native, class Create>
Native* CreateInPool(eTEXTUREMEMPOOL pool, unsigned flags, Create create) {
  pl::gfx::Pool d3dPool;
  uint32_t usage;
  GetD3DPoolAndUsage(pool, flags, &d3dPool, &usage);
  Native* texture = nullptr;
  for (int attempt = 0; attempt < 2 && !texture; ++attempt) {
    const pl::gfx::Result r = create(d3dPool, usage, &texture);
    if (pl::gfx::Failed(r)) texture = nullptr;
    if (r == pl::gfx::kErrNotAvailable && pool == TEXMEMPOOL_DYNAMIC) {
      d3dPool = pl::gfx::Pool::SystemMem;
      usage &= ~pl::gfx::kUsageDynamic;
    }
  }
  return texture;
}
}  // namespace DX9Texture

template <class I>
class ORV_API TDX9TextureBase : public I {
 public:
  void SetAttribute(eTEXTUREATTRIBUTE attribute, unsigned value) override {
    SetTextureAttribute(m_auAttributes, attribute, value);
  }
  unsigned GetAttribute(eTEXTUREATTRIBUTE attribute) const override {
    return GetTextureAttribute(m_auAttributes, attribute);
  }
  void SetName(const TString<char>& name) override { m_oId.SetName(name); }
  void SetCurrentRenderingSubTexture(unsigned) override {}
  eTEXTUREFORMAT GetFormat() const override { return m_eFormat; }
  ePALETTEFORMAT GetPaletteFormat() const override { return PALETTEFORMAT_NONE; }
  unsigned GetFlags() const override { return m_uFlags; }
  unsigned GetDepthBits() const override { return GetTextureFormatBits(m_eFormat); }
  unsigned GetNumSubTextures() const override { return 1; }
  unsigned GetCurrentRenderingSubTexture() const override { return 0; }
  const TString<char>& DebugGetName() const override { return m_oId.DebugGetName(); }
  const CObjectId& GetId() const override { return m_oId; }
  const uint32_t* GetNativeAttributes() const override { return m_auAttributes; }
  void SetFlags(unsigned set, unsigned keep) override { m_uFlags = (m_uFlags | set) & keep; }

 protected:
  // An empty texture of no size with the device's default sampler attributes.
  TDX9TextureBase(const char* name, eTEXTUREFORMAT format)
      : m_uWidth(0), m_uHeight(0), m_eFormat(format), m_uFlags(0), m_oId(TString<char>(name)) {
    std::memcpy(m_auAttributes, kDefaultTextureAttributes, sizeof m_auAttributes);
  }

  unsigned m_uWidth, m_uHeight;
  eTEXTUREFORMAT m_eFormat;
  unsigned m_uFlags;
  uint32_t m_auAttributes[TEXATTR_COUNT];
  CObjectId m_oId;
};

// Textures that are one device surface (display buffers, depth-stencil
// surfaces): a single level of the surface's size in the default pool, with
// no device texture behind them.
template <class I>
class ORV_API TDX9SurfaceTexture : public TDX9TextureBase<I> {
 public:
  eTEXTUREMEMPOOL GetMemPool() const override { return TEXMEMPOOL_DEFAULT; }
  eMultisampleType GetMultisampleType() const override { return m_eMultisample; }
  unsigned GetWidth(unsigned) const override { return this->m_uWidth; }
  unsigned GetHeight(unsigned) const override { return this->m_uHeight; }
  unsigned GetNumMipmapLevels() const override { return 1; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return nullptr; }
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return m_pSurface; }

 protected:
  explicit TDX9SurfaceTexture(const char* name)
      : TDX9TextureBase<I>(name, TEXFMT_A8R8G8B8), m_pSurface(nullptr), m_eMultisample(MULTISAMPLE_NONE) {}

  pl::gfx::ISurface* m_pSurface;
  eMultisampleType m_eMultisample;
};

// Textures with a device texture of kind Native behind them (2d and cube
// textures): the device texture, the surfaces of its levels, the level
// count, the pool kind, the palette word and, for one loaded from a file,
// that file (what a reset loads again). A default-pool one gives up its
// device texture and surfaces when the device is lost.
template <class I, class Native>
class ORV_API TDX9DeviceTexture : public TDX9TextureBase<I> {
 public:
  eTEXTUREMEMPOOL GetMemPool() const override { return m_ePool; }
  eMultisampleType GetMultisampleType() const override { return MULTISAMPLE_NONE; }
  unsigned GetNumMipmapLevels() const override { return m_uLevels; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return m_pTexture; }
  void OnLostDevice(CRenderDevice*) override {
    if (m_ePool != TEXMEMPOOL_DEFAULT || (this->m_uFlags & TEXFLAG_LOST)) return;
    for (unsigned i = 0; i < m_surfaces.size(); ++i) pl::gfx::SafeRelease(m_surfaces[i]);
    DX9Texture::ReleaseThroughCache(m_pTexture);
    this->m_uFlags |= TEXFLAG_LOST;
  }
  void OnDestroyDevice(CRenderDevice* device) override { OnLostDevice(device); }
  void Uninitialize() override {
    while (m_surfaces.size()) {
      pl::gfx::ISurface* s = m_surfaces.back();
      m_surfaces.pop_back();
      if (s) s->Release();
    }
    if (m_ePool == TEXMEMPOOL_DEFAULT) DX9Texture::UnregisterFromCache(this);
    DX9Texture::ReleaseThroughCache(m_pTexture);
  }

  const TString<char>& GetSourcePath() const { return m_sSourcePath; }

 protected:
  explicit TDX9DeviceTexture(const char* name)
      : TDX9TextureBase<I>(name, TEXFMT_UNKNOWN),
        m_pTexture(nullptr),
        m_uLevels(0),
        m_ePool(TEXMEMPOOL_MANAGED),
        m_uPaletteFormat(0),
        m_uFileMipLevels(0) {}

  void RegisterIfDefaultPool() {
    if (m_ePool == TEXMEMPOOL_DEFAULT) DX9Texture::RegisterWithCache(this);
  }

  Native* m_pTexture;
  CGrowableArray<pl::gfx::ISurface*> m_surfaces;
  unsigned m_uLevels;
  eTEXTUREMEMPOOL m_ePool;
  uint32_t m_uPaletteFormat;
  TString<char> m_sSourcePath;
  unsigned m_uFileMipLevels;
};

}  // namespace ORV
