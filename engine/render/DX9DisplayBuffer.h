// Display buffers and depth-stencil surfaces as textures: the back buffer of
// a swap chain, and a depth-stencil surface of the device (made on request
// or the device's own), so that the render device can bind them as targets
// like any other texture.
#pragma once

#include "engine/render/DX9TextureBase.h"
#include "engine/render/Texture.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class ISwapChain;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ORV_API CDX9DisplayBuffer : public TDX9SurfaceTexture<IDisplayBuffer> {
 public:
  CDX9DisplayBuffer();
  ~CDX9DisplayBuffer() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_DISPLAYBUFFER; }
  void OnResetDevice(CRenderDevice* device) override;
  void OnLostDevice(CRenderDevice* device) override;
  void OnDestroyDevice(CRenderDevice* device) override;

  void Uninitialize() override;
  eDISPLAYBUFFER_TYPE GetBufferType() const override { return m_eType; }
  unsigned GetBufferIndex() const { return m_uBackBufferIndex; }
  int GetImplicitIndex() const { return m_iImplicitIndex; }

  // Image (120 bytes): the object part, the swap chain and surface words at
  // 8 and 12 (never imaged), the implicit index, width, height, type,
  // back-buffer index, format, multisample type and flags from 16, the
  // attributes at 48 and the id at 104. A loaded buffer of the device's own
  // swap chain wraps that chain's back buffer again; any other stays empty,
  // as after a device reset.
  unsigned Serialize(GArchive& archive) override;

 private:
  friend class CRenderDevice;
  eTEXTURERESULT Initialize(eDISPLAYBUFFER_TYPE type, pl::gfx::ISwapChain* chain, unsigned backBuffer,
                            CRenderDevice* device);
  eTEXTURERESULT InitializeImplicit(eDISPLAYBUFFER_TYPE type, unsigned chainIndex, unsigned backBuffer,
                                    CRenderDevice* device);
  void ReleaseNative();

  pl::gfx::ISwapChain* m_pSwapChain;
  int m_iImplicitIndex;
  eDISPLAYBUFFER_TYPE m_eType;
  unsigned m_uBackBufferIndex;
};

class ORV_API CDX9DepthStencil : public TDX9SurfaceTexture<IDepthStencil> {
 public:
  CDX9DepthStencil();
  ~CDX9DepthStencil() override;
  static ITexture* Create();

  unsigned GetClassId() const override;
  eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) override;
  eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) override;
  eTEXTURETYPE GetType() const override { return eTEXTURETYPE_DEPTHSTENCIL; }
  void OnResetDevice(CRenderDevice* device) override;
  void OnLostDevice(CRenderDevice* device) override;
  void OnDestroyDevice(CRenderDevice* device) override;

  eTEXTURERESULT Initialize(CRenderDevice* device) override;
  eTEXTURERESULT Initialize(const ITexture* texture, eTEXTUREFORMAT format) override;
  eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned, eTEXTUREFORMAT format,
                            eMultisampleType multisample, CRenderDevice* device) override;
  void Uninitialize() override;
  unsigned GetDepthBufferBits() const override;
  unsigned GetStencilBufferBits() const override;

  // Image (104 bytes): the object part, the surface word at 8 (never
  // imaged), width, height, format, multisample type and flags from 12, the
  // attributes at 32 and the id at 88. A loaded surface is made again on
  // the device, or wraps the device's own depth buffer when it did before.
  unsigned Serialize(GArchive& archive) override;

 private:
  void TakeDescription();
};

}  // namespace ORV
