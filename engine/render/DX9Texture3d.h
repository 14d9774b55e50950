// Volume textures on the graphics device: a stack of slices, made empty or
// loaded from ".dds" files through the resource cache. The slice being
// rendered is the texture's current sub-texture. Volume textures never hold
// surfaces: a lock of level a and slice b answers that slice's address.
#pragma once

#include "engine/render/DX9TextureBase.h"
#include "engine/render/Texture.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace pl::gfx {
class IVolumeTexture;
class IBaseTexture;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;

class ORV_API CDX9Texture3d : public TDX9TextureBase<ITexture3d> {
 public:
  CDX9Texture3d();
  ~CDX9Texture3d() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned level, unsigned slice) override;
  eTEXTURERESULT UnlockSurface(unsigned level, unsigned slice) override;
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_3D; }
  eTEXTUREMEMPOOL GetMemPool() const override { return m_ePool; }
  eMultisampleType GetMultisampleType() const override { return MULTISAMPLE_NONE; }
  unsigned GetWidth(unsigned level) const override { return level < 32 ? m_uWidth >> level : 0; }
  unsigned GetHeight(unsigned level) const override { return level < 32 ? m_uHeight >> level : 0; }
  unsigned GetDepth() const { return m_uDepth; }
  unsigned GetNumMipmapLevels() const override { return m_uLevels; }
  unsigned GetNumSubTextures() const override { return m_uDepth; }
  void SetCurrentRenderingSubTexture(unsigned slice) override { m_uCurrentSlice = slice; }
  unsigned GetCurrentRenderingSubTexture() const override { return m_uCurrentSlice; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override;
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return nullptr; }
  void OnResetDevice(CRenderDevice*) override {}
  void OnLostDevice(CRenderDevice*) override {}
  void OnDestroyDevice(CRenderDevice*) override {}

  eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned depth, unsigned mipLevels,
                            eTEXTUREFORMAT format, ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool, unsigned flags,
                            unsigned, eMultisampleType multisample) override;
  eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                    eTEXTUREMEMPOOL pool, unsigned flags) override;
  void Uninitialize() override;
  void GetPrivateData(void*, unsigned*) const override {}

  // Stream-archive record. Version 2 stores what a 2d texture stores (pack
  // id, flags, attributes, id, palette word); a version-1 record has no body.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 private:
  // The stream-archive record, shared by the device texture kinds.
  template <class>
  friend struct TTextureRecord;
  friend struct TextureArchiveAccess;
  void Adopt(pl::gfx::IVolumeTexture* texture, unsigned flags);
  void RegisterIfDefaultPool();

  pl::gfx::IVolumeTexture* m_pTexture;
  CGrowableArray<pl::gfx::ISurface*> m_surfaces;  // depth x levels, all null
  unsigned m_uDepth;
  unsigned m_uCurrentSlice;
  unsigned m_uLevels;
  eTEXTUREMEMPOOL m_ePool;
  uint32_t m_uPaletteFormat;
};

}  // namespace ORV
