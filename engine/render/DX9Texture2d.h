// 2d textures on the graphics device: empty ones (render targets, dynamic
// textures) and ones loaded from ".tga" and ".dds" files of the engine file
// system through the resource cache (one device texture per file and
// creation values). Every texture is created on the graphics device of the
// first render device. Default-pool textures register with the resource
// cache and give up their device texture when the device is lost; on reset
// one loaded from a file is loaded from it again, the others come back
// empty.
#pragma once

#include "engine/render/DX9TextureBase.h"
#include "engine/render/Texture.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace pl::gfx {
class ITexture;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;

class ORV_API CDX9Texture2d : public TDX9DeviceTexture<ITexture2d, pl::gfx::ITexture> {
 public:
  CDX9Texture2d();
  ~CDX9Texture2d() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_2D; }
  unsigned GetWidth(unsigned level) const override { return level < 32 ? m_uWidth >> level : 0; }
  unsigned GetHeight(unsigned level) const override { return level < 32 ? m_uHeight >> level : 0; }
  pl::gfx::ISurface* GetNativeSurface(unsigned a, unsigned b) const override;
  void OnResetDevice(CRenderDevice* device) override;

  eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned mipLevels, eTEXTUREFORMAT format,
                            ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool, unsigned flags, unsigned,
                            eMultisampleType multisample) override;
  eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                    eTEXTUREMEMPOOL pool, unsigned flags) override;
  eTEXTURERESULT SaveToFile(const TString<char>& path) override;
  void GetPrivateData(void*, unsigned*) const override {}

  // Stream-archive record (version 1): the device texture as an id in the
  // archive's resource pack, flags, attributes, id, palette word.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 private:
  // The stream-archive record, shared by the device texture kinds.
  template <class>
  friend struct TTextureRecord;
  // Description, level count, pool kind and surfaces of a new device texture.
  void Adopt(pl::gfx::ITexture* texture, unsigned flags);
};

}  // namespace ORV
