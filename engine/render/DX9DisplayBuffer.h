// Display buffers and depth-stencil surfaces as textures: the back buffer of
// a swap chain, and a depth-stencil surface of the device (made on request
// or the device's own), so that the render device can bind them as targets
// like any other texture.
#pragma once

#include "engine/render/Texture.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class ISwapChain;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ORV_API CDX9DisplayBuffer : public IDisplayBuffer {
 public:
  CDX9DisplayBuffer();
  ~CDX9DisplayBuffer() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  void SetAttribute(eTEXTUREATTRIBUTE attribute, unsigned value) override;
  void SetName(const TString<char>& name) override;
  void SetCurrentRenderingSubTexture(unsigned) override {}
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_DISPLAYBUFFER; }
  eTEXTUREFORMAT GetFormat() const override { return m_eFormat; }
  ePALETTEFORMAT GetPaletteFormat() const override { return PALETTEFORMAT_NONE; }
  eTEXTUREMEMPOOL GetMemPool() const override { return TEXMEMPOOL_DEFAULT; }
  unsigned GetFlags() const override { return m_uFlags; }
  eMultisampleType GetMultisampleType() const override { return m_eMultisample; }
  unsigned GetWidth(unsigned) const override { return m_uWidth; }
  unsigned GetHeight(unsigned) const override { return m_uHeight; }
  unsigned GetDepthBits() const override;
  unsigned GetNumMipmapLevels() const override { return 1; }
  unsigned GetNumSubTextures() const override { return 1; }
  unsigned GetCurrentRenderingSubTexture() const override { return 0; }
  unsigned GetAttribute(eTEXTUREATTRIBUTE attribute) const override;
  const TString<char>& DebugGetName() const override { return m_oId.DebugGetName(); }
  const CObjectId& GetId() const override { return m_oId; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return nullptr; }
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return m_pSurface; }
  const uint32_t* GetNativeAttributes() const override { return m_auAttributes; }
  void OnResetDevice(CRenderDevice* device) override;
  void OnLostDevice(CRenderDevice* device) override;
  void OnDestroyDevice(CRenderDevice* device) override;
  void SetFlags(unsigned set, unsigned keep) override { m_uFlags = (m_uFlags | set) & keep; }

  void Uninitialize() override;
  eDISPLAYBUFFER_TYPE GetBufferType() const override { return m_eType; }
  unsigned GetBufferIndex() const { return m_uBackBufferIndex; }
  int GetImplicitIndex() const { return m_iImplicitIndex; }

 private:
  friend class CRenderDevice;
  eTEXTURERESULT Initialize(eDISPLAYBUFFER_TYPE type, pl::gfx::ISwapChain* chain, unsigned backBuffer,
                            CRenderDevice* device);
  eTEXTURERESULT InitializeImplicit(eDISPLAYBUFFER_TYPE type, unsigned chainIndex, unsigned backBuffer,
                                    CRenderDevice* device);
  void ReleaseNative();

  pl::gfx::ISwapChain* m_pSwapChain;
  pl::gfx::ISurface* m_pSurface;
  int m_iImplicitIndex;
  unsigned m_uWidth, m_uHeight;
  eDISPLAYBUFFER_TYPE m_eType;
  unsigned m_uBackBufferIndex;
  eTEXTUREFORMAT m_eFormat;
  eMultisampleType m_eMultisample;
  unsigned m_uFlags;
  uint32_t m_auAttributes[TEXATTR_COUNT];
  CObjectId m_oId;
};

class ORV_API CDX9DepthStencil : public IDepthStencil {
 public:
  CDX9DepthStencil();
  ~CDX9DepthStencil() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  void SetAttribute(eTEXTUREATTRIBUTE attribute, unsigned value) override;
  void SetName(const TString<char>& name) override;
  void SetCurrentRenderingSubTexture(unsigned) override {}
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_DEPTHSTENCIL; }
  eTEXTUREFORMAT GetFormat() const override { return m_eFormat; }
  ePALETTEFORMAT GetPaletteFormat() const override { return PALETTEFORMAT_NONE; }
  eTEXTUREMEMPOOL GetMemPool() const override { return TEXMEMPOOL_DEFAULT; }
  unsigned GetFlags() const override { return m_uFlags; }
  eMultisampleType GetMultisampleType() const override { return m_eMultisample; }
  unsigned GetWidth(unsigned) const override { return m_uWidth; }
  unsigned GetHeight(unsigned) const override { return m_uHeight; }
  unsigned GetDepthBits() const override;
  unsigned GetNumMipmapLevels() const override { return 1; }
  unsigned GetNumSubTextures() const override { return 1; }
  unsigned GetCurrentRenderingSubTexture() const override { return 0; }
  unsigned GetAttribute(eTEXTUREATTRIBUTE attribute) const override;
  const TString<char>& DebugGetName() const override { return m_oId.DebugGetName(); }
  const CObjectId& GetId() const override { return m_oId; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return nullptr; }
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return m_pSurface; }
  const uint32_t* GetNativeAttributes() const override { return m_auAttributes; }
  void OnResetDevice(CRenderDevice* device) override;
  void OnLostDevice(CRenderDevice* device) override;
  void OnDestroyDevice(CRenderDevice* device) override;
  void SetFlags(unsigned set, unsigned keep) override { m_uFlags = (m_uFlags | set) & keep; }

  eTEXTURERESULT Initialize(CRenderDevice* device) override;
  eTEXTURERESULT Initialize(const ITexture* texture, eTEXTUREFORMAT format) override;
  eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned, eTEXTUREFORMAT format,
                            eMultisampleType multisample, CRenderDevice* device) override;
  void Uninitialize() override;
  unsigned GetDepthBufferBits() const override;
  unsigned GetStencilBufferBits() const override;

 private:
  void TakeDescription();

  pl::gfx::ISurface* m_pSurface;
  unsigned m_uWidth, m_uHeight;
  eTEXTUREFORMAT m_eFormat;
  eMultisampleType m_eMultisample;
  unsigned m_uFlags;
  uint32_t m_auAttributes[TEXATTR_COUNT];
  CObjectId m_oId;
};

}  // namespace ORV
