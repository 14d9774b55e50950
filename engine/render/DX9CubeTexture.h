// Cube textures on the graphics device: six square faces of one edge length,
// made empty (render targets for reflections) or loaded from ".tga" and
// ".dds" files through the resource cache. The face being rendered is the
// texture's current sub-texture. Default-pool cube textures follow the
// device through loss and reset; one that came from a file is loaded again
// from it on reset.
#pragma once

#include "engine/render/DX9TextureBase.h"
#include "engine/render/Texture.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace pl::gfx {
class ICubeTexture;
class IBaseTexture;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;

class ORV_API CDX9CubeTexture : public TDX9DeviceTexture<ICubeTexture, pl::gfx::ICubeTexture> {
 public:
  CDX9CubeTexture();
  ~CDX9CubeTexture() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_CUBE; }
  unsigned GetWidth(unsigned level) const override { return level < 32 ? m_uWidth >> level : 0; }
  unsigned GetHeight(unsigned level) const override { return level < 32 ? m_uWidth >> level : 0; }
  unsigned GetNumSubTextures() const override { return 6; }
  void SetCurrentRenderingSubTexture(unsigned face) override { m_uHeight = face; }
  unsigned GetCurrentRenderingSubTexture() const override { return m_uHeight; }
  pl::gfx::ISurface* GetNativeSurface(unsigned level, unsigned face) const override;
  void OnResetDevice(CRenderDevice* device) override;

  eTEXTURERESULT Initialize(unsigned edge, unsigned mipLevels, eTEXTUREFORMAT format, ePALETTEFORMAT palette,
                            eTEXTUREMEMPOOL pool, unsigned flags, unsigned, eMultisampleType multisample) override;
  eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                    eTEXTUREMEMPOOL pool, unsigned flags) override;
  void GetFaceViewMatrix(unsigned face, GMatrix& view) const override;
  void GetPrivateData(void*, unsigned*) const override {}

  // Stream-archive record (version 2): the device texture as an id in the
  // archive's resource pack, flags, attributes, id, palette word.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 private:
  // The stream-archive record, shared by the device texture kinds.
  template <class>
  friend struct TTextureRecord;
  // Description, level count, pool kind and the surfaces of every face
  // (face by face, each face's levels).
  void Adopt(pl::gfx::ICubeTexture* texture, unsigned flags);
};

}  // namespace ORV
