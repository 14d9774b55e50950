// ORV::NGEffectMaterial: the concrete parameter-block material, whose look
// is entirely its effect file's. Loading an effect builds the effect's
// parameter table, reads the effect's defaults into the block, keeps the
// indices of the per-draw engine parameters and selects a technique by
// name. Every draw uploads what the effect declares (the material's values,
// the device's matrices, the first light, instancing, textures, shadow and
// lighting maps, times and the cull mode) through the wrapper's value cache,
// so unchanged values cost a comparison; while a shadow map is generated it
// draws with the effect's "GenerateShadowmap" technique instead.
//
// A material without an effect draws nothing (0 passes).
#pragma once

#include "engine/render/INGMaterial.h"

namespace ORV {

class CRenderDevice;

// 1 keeps the material's values across a load (a reload); any other value
// starts from the new effect's defaults.
enum eLoadEffectMode : int32_t { eLoadEffectMode_Fresh = 0, eLoadEffectMode_Keep = 1 };

class ORV_API NGEffectMaterial : public INGMaterial {
 public:
  // Indices of the per-draw engine parameters (0: not declared).
  struct SHandles {
    HwHandle m_hWorld, m_hWorldI, m_hWorldViewProj, m_hViewProj, m_hWorldCamPos, m_hWorldToShadowmap,
        m_hObjToShadowmap, m_hLightingMapWorld, m_hLightDirection, m_hLightPosition, m_hLightColor, m_hLightEnable,
        m_hSkinMatrixPalette, m_hNumIndicesOfOneInstance, m_hTotalElapsedTime, m_hFrameDurationTime,
        m_hDynamicShadowMap, m_hDynamicShadowMapSize, m_hLightingMapCubeTexture, m_hPlanarShadowTexture;
    uint32_t m_auReserved[2];
    pl::gfx::FxHandle m_hTechnique;
    pl::gfx::FxHandle m_hShadowmapTechnique;
  };
  static constexpr unsigned kTypeVersion = 2;
  // Skin matrices the engine's effects hold at most.
  static constexpr unsigned kMaxSkinMatrices = 57;

  static CMaterial* Create();
  ~NGEffectMaterial() override;
  unsigned GetClassId() const override;

  bool HasAnyRequiredVElem(const IVertexBuffer* buffer, unsigned technique, unsigned pass) const override;
  bool HasAllRequiredVElem(const CGrowableArray<IVertexBuffer*>& buffers, unsigned technique,
                           unsigned pass) const override;
  using INGMaterial::Copy;
  bool Copy(CMaterial& target) const override;

  int BeginMaterial(const CRenderDeviceStateContext& context) override;
  eMaterialResult EndMaterial(const CRenderDeviceStateContext& context) override;
  bool BeginPass(const unsigned& pass, const CRenderDeviceStateContext& context) override;
  bool EndPass() override;
  EffectWrapper* GetEffect() override { return m_pEffect; }
  const EffectWrapper* GetEffect() const override { return m_pEffect; }

  bool LoadEffect(const TString<char>& name, const SInitEffectParams& params, int mode) override;
  bool ReloadEffect() override;
  bool ReloadEffect(const SInitEffectParams& params) override;
  bool ReloadEffect(const TString<char>& name, const SInitEffectParams& params) override;
  const SInitEffectParams& GetInitEffectParams() const override { return m_oEffectParams; }
  void SelectTechniqueByName(const char* name) override;
  void SelectTechniqueByName(const TString<char>& name) override;
  const TString<char>& GetEffectName() const override { return m_sEffectName; }
  const TString<char>& GetSelectedTechnique() const { return m_sTechnique; }
  pl::gfx::FxHandle GetSelectedTechniqueHandle() const { return m_oHandles.m_hTechnique; }
  uint64_t GetDrawTechnique() const override { return m_oHandles.m_hTechnique; }
  const SHandles& GetHandles() const { return m_oHandles; }

  // Raw values of any effect parameter, through the value cache; false when
  // the effect lacks it.
  bool SetParamByName(const char* name, const void* value, unsigned bytes);
  bool GetParamByName(const char* name, void* buffer, unsigned bytes) const;
  static bool HasTechnique(const EffectWrapper* effect, const char* name);
  static bool GetTechniqueNameFromIndex(const EffectWrapper* effect, unsigned index, TString<char>& out);
  // Shadow maps with a colour key use "GenerateShadowmap_ColorKey" and the
  // pass-0 texture; otherwise (or when either is missing) "GenerateShadowmap".
  void EnableColorKeyShadowmapGeneration(bool enable);
  static void UpdateFxHandles(const EffectWrapper* effect, const CMaterialParamsInfo* table, SHandles& handles);

  // ---- per-draw upload: UpdateParameters runs the others in this order,
  // the matrices last (they bypass the value cache).
  virtual void UpdateParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateInternalParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateLightParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateInstanceParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateResourceParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateExternalParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateRenderStateParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateMatrixParameters(const CRenderDeviceStateContext& context);
  virtual void UpdateShadowParameters(const CRenderDeviceStateContext& context);

  // Stream record: INGMaterial base, effect id in the context's pack,
  // effect parameters, effect name, technique name.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create (or CMaterialManager::Create); public for the engine allocator.
  NGEffectMaterial();

 protected:
  void Uninitialize();

 private:
  // Table, handles, block padding and technique for the current effect.
  void BindEffect(unsigned typeVersion);
  unsigned RegisteredTypeVersion() const;
  void SendSkinPalette(const CRenderDevice& device);

  EffectWrapper* m_pEffect;
  SInitEffectParams m_oEffectParams;
  TString<char> m_sEffectName;
  TString<char> m_sTechnique;
  SHandles m_oHandles;
  bool m_bBegun;
};

}  // namespace ORV
