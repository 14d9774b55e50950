// What the device texture classes (2d textures, display buffers, depth-stencil
// surfaces) keep alike: size, format, creation flags, the thirteen sampler
// attributes and the object id, with the plain answers read from them. Each
// class derives from the template with its own texture interface.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/render/D3DConversions.h"
#include "engine/render/Texture.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class IBaseTexture;
class IDevice;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

// Helpers the device texture classes share.
namespace DX9Texture {
// The native device of the first hardware render device (null before one).
ORV_API pl::gfx::IDevice* FirstNativeDevice();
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

}  // namespace ORV
