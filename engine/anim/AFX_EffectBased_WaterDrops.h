// ORV::AFX_EffectBased_WaterDrops: water drops on the camera lens
// ("WaterDrops.fx"). It keeps a persistent drop texture at a third of the
// back-buffer size: a normal map whose alpha marks where water lies. Each
// frame the game brackets its drops with BeginDropUpdate and EndDropUpdate:
// the begin fades the earlier drops towards the flat, dry state, DrawDrop
// adds drop sprites. Render then distorts and lights the picture through
// the drop texture. Render must not run inside the update bracket.
#pragma once

#include "engine/anim/AfterFXBase.h"

namespace ORV {

class ORV_API AFX_EffectBased_WaterDrops : public AfterFXBase {
 public:
  AFX_EffectBased_WaterDrops();
  ~AFX_EffectBased_WaterDrops() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  void BeginDropUpdate(CRenderDevice* device);
  // x, y in fractions of the drop texture, alpha 0 to 1, scale of the
  // sprite's own size. Only between BeginDropUpdate and EndDropUpdate.
  void DrawDrop(float x, float y, float alpha, float scale) { DrawSingleDrop(x, y, alpha, scale); }
  void EndDropUpdate();
  // The next BeginDropUpdate clears the drop texture.
  void Reset() { m_bClearPending = true; }

  void SetInputTexture(ITexture* texture) { AfterFXHoldTexture(m_pInputTexture, texture); }
  void SetDropSprite(ITexture* texture) { AfterFXHoldTexture(m_pDropSprite, texture); }
  ITexture* GetDropSprite() const { return m_pDropSprite; }
  // Stores the half-way vector between the view-space direction and the
  // view axis, normalised.
  void SetLightDirInViewSpace(const GVector3& direction);
  void SetSpecularExp(float v) { m_fSpecularExp = v; }
  void SetSpecularPower(float v) { m_fSpecularPower = v; }
  void SetPersistence(float normal, float alpha) {
    m_fNormalPersistence = normal;
    m_fAlphaPersistence = alpha;
  }
  void SetDistortionConstant(float v) { m_fDistortionConstant = v; }

  const GVector3& GetLightHalfVector() const { return m_vLightHalf; }
  ITexture* GetDropTexture() const { return m_pDropTexture; }
  bool IsUpdating() const { return m_pUpdateDevice != nullptr; }

 private:
  enum { kSource, kDrop, kLightDir, kSpecularExp, kSpecularPower, kDistortion, kConstPersistence, kConstColor,
         kDropMix, kParamCount };

  void DrawSingleDrop(float x, float y, float alpha, float scale);

  ITexture* m_pInputTexture = nullptr;
  ITexture2d* m_pDropTexture = nullptr;
  ITexture* m_pDropSprite = nullptr;
  pl::gfx::FxHandle m_hTechnique = 0;
  pl::gfx::FxHandle m_hConstBlend = 0;
  pl::gfx::FxHandle m_hConstPersistence = 0;
  HwHandle m_ahParams[kParamCount] = {};
  GVector3 m_vLightHalf{0.0f, 0.0f, 0.0f};
  float m_fSpecularExp = 50.0f;
  float m_fSpecularPower = 0.8f;
  float m_fNormalPersistence = 0.05f;
  float m_fAlphaPersistence = 0.1f;
  float m_fDistortionConstant = 0.2f;
  bool m_bClearPending = true;
  CRenderDevice* m_pUpdateDevice = nullptr;
  CRenderDeviceStateContext m_oUpdateStates;
  AfterFXTargetScope m_oUpdateTargets;
  bool m_bSpriteMode = false;
};

}  // namespace ORV
