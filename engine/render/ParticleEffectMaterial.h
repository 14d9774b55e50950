// ORV::CParticleEffectMaterial: the material of particle systems
// ("GenericParticle.fxobj"). Particles are camera-facing quads whose
// position, scale and colour come from three palettes of four-float vectors
// that the particle system fills; each pass binds the palette entries of one
// batch of 64 particles, so BeginMaterial answers one pass per batch.
//
// ORV::CParticleMaterialCore holds what it shares with the volumetric
// particle material: palettes, particle count, softness, texture slots, the
// camera-facing world matrix and the batch upload.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

class ORV_API CParticleMaterialCore : public TEffectMaterial<IParticleMaterial> {
 public:
  static constexpr unsigned kBatch = 64;

  ~CParticleMaterialCore() override;

  void SetTexture(const ITexture* texture, unsigned slot) override;
  const ITexture* GetTexture(unsigned slot) const override;
  void SetAmbient(const GColor&, unsigned) override {}
  void SetDiffuse(const GColor&, unsigned) override {}
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  GColor GetAmbient(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetDiffuse(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 1.0f; }

  void SetPositionPalette(const GVector4* palette) override { m_pPositionPalette = palette; }
  void SetScalePalette(const GVector4* palette) override { m_pScalePalette = palette; }
  void SetColorPalette(const GVector4* palette) override { m_pColorPalette = palette; }
  void SetNumberOfPalette(unsigned count) override { m_uCount = count; }
  void SetParticleSoftness(float softness) override { m_fSoftness = softness; }
  unsigned GetNumberOfPalette() const { return m_uCount; }
  float GetParticleSoftness() const { return m_fSoftness; }
  void SelectTechniqueByName(const TString<char>& name) override;
  // Sends the scale, colour and position entries of batch i (from entry
  // 64 x i, never past the particle count; the rest of the batch zeros),
  // then begins the effect's first pass.
  bool BeginPass(const unsigned& pass, const CRenderDeviceStateContext& context) override;

  // The particle system's world matrix with its rotation turned to face the
  // camera: R^-1 x W, R being W x V with normalised axes and no translation.
  static GMatrix CameraFacingWorld(const GMatrix& world, const GMatrix& view);

 protected:
  CParticleMaterialCore(unsigned textureSlots);
  // The camera matrices both particle effects take; 0 for those an effect
  // lacks.
  struct SCameraParams {
    HwHandle view, invView, world, proj, projI, worldView, worldViewProj, viewProj;
  };
  // The start of a draw: false (nothing begun) without particles or an
  // effect; otherwise the blend states and the technique looked up.
  bool BeginParticleDraw(const CRenderDeviceStateContext& context);
  // View, its inverse, the world, projection, its inverse and their
  // products. The world is the device's, or with cameraFacing its axes
  // turned to face the camera (the screen-facing quads of the generic
  // particles).
  void SendCameraMatrices(const CRenderDevice& device, const SCameraParams& params, bool cameraFacing);
  // The softness to the user data, then the effect begun: one pass per
  // batch, 0 when nothing was begun.
  int EndParticleDraw(HwHandle userData);
  void SetPaletteParams(HwHandle scale, HwHandle colour, HwHandle position);
  void SendPalette(HwHandle param, const GVector4* palette, unsigned pass);
  void CopyParticleFieldsTo(CParticleMaterialCore& target) const;
  void ReleaseTextures();

  const ITexture* m_apTextures[3] = {};
  unsigned m_uTextureSlots;
  const GVector4* m_pScalePalette = nullptr;
  const GVector4* m_pColorPalette = nullptr;
  const GVector4* m_pPositionPalette = nullptr;
  unsigned m_uCount = 0;
  float m_fSoftness = 1.0f;
  HwHandle m_hScalePalette = 0, m_hColorPalette = 0, m_hPositionPalette = 0;
};

class ORV_API CParticleEffectMaterial : public CParticleMaterialCore {
 public:
  enum eParam {
    P_DiffuseTexture, P_DepthTexture, P_World, P_View, P_InvView, P_Proj, P_WorldViewProj, P_WorldView, P_ViewProj,
    P_ProjI, P_WorldCamPos, P_LightDir, P_ParticleUserData, P_ScalePalette, P_ColorPalette, P_PositionPalette,
    P_COUNT
  };
  static const char* const kParamNames[P_COUNT];
  static const char* const kDefaultEffect;

  static CMaterial* Create();
  unsigned GetClassId() const override;
  using CMaterial::Copy;
  bool Copy(CMaterial& target) const override;
  // 0 passes (nothing begun) without particles; otherwise (count + 63) / 64.
  int BeginMaterial(const CRenderDeviceStateContext& context) override;
  // Loads the effect again even when one is held; on failure the current
  // one stays.
  bool LoadEffect(const TString<char>& file, eCreateEffectMode mode) override;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  CParticleEffectMaterial();

 protected:

 private:
  HwHandle m_aParams[P_COUNT] = {};
};

// The name the particle and shadow code use for it.
using CGenericParticleEffectMaterial = CParticleEffectMaterial;

}  // namespace ORV
