// RenderLib::AfterEffectRenderSection: a render section whose pass is one
// full-screen engine after effect instead of a list of objects. The scene
// binds its targets like any section's (usually COLOR_DEFAULT in and out,
// so the picture ping-pongs through the render-target manager); the
// section hands the effect its inputs, sets the full-screen states and the
// viewport of the current target and lets the world's parameter object of
// its kind render. At every synchronisation it swaps the parameter object's
// copies and switches itself on or off by whether the effect is active.
//
// Each bound section holds its own reference on the engine effect, so any
// number of sections of a kind (none included) balance.
#pragma once

#include <cstdint>

#include "gamelib/renderlib/CKD_AbstractAfx.h"
#include "gamelib/renderlib/CKD_Bloom.h"
#include "gamelib/renderlib/CKD_DepthOfField.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/CKD_Fog.h"
#include "gamelib/renderlib/CKD_MotionBlur.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/ClassIds.h"

namespace RenderLib {

// What the world sees of every after-effect kind.
class AfterEffectSectionBase : public CWorldRenderSection {
 public:
  // Binds the world's parameter object of the section's kind (false for an
  // object of another kind); the section takes its own effect reference.
  virtual bool BindParameterObject(CKD_MT_AbstractAfx* object) = 0;
  virtual CKD_MT_AbstractAfx* GetParameterObject() const = 0;
  // "disabled": the world's switch for the effect is off.
  bool IsDisabled() const { return !IsEffectEnabled(); }
};

template <class T, class M, uint32_t EffectClassId, uint32_t SectionClassId>
class AfterEffectRenderSection : public AfterEffectSectionBase {
 public:
  static constexpr uint32_t kClassId = SectionClassId;
  ~AfterEffectRenderSection() override {
    if (m_pEffect) m_pEffect->Release();
  }
  unsigned GetClassId() const override { return SectionClassId; }

  bool BindParameterObject(CKD_MT_AbstractAfx* object) override {
    M* typed = dynamic_cast<M*>(object);
    if (object && !typed) return false;
    m_pObject = typed;
    T* effect = typed ? typed->Copy(0).GetEffect() : nullptr;
    if (effect) effect->AddRef();
    if (m_pEffect) m_pEffect->Release();
    m_pEffect = effect;
    return true;
  }
  CKD_MT_AbstractAfx* GetParameterObject() const override { return m_pObject; }
  M* GetObject() const { return m_pObject; }
  T* GetEffect() const { return m_pEffect; }

  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>*, float,
                 float) override {
    RenderEffect(device, camera);
    return 1;
  }

  void Synchronize() override {
    CWorldRenderSection::Synchronize();
    if (!m_pObject) {
      SetFlags(0);
      return;
    }
    m_pObject->SwapIndices();
    m_pObject->SynchronizeMT();
    SetFlags(!IsDisabled() && EnableCondition() ? 0xFFu : 0u);
  }

 protected:
  // The template's pass: full-screen states, inputs, viewport, the
  // parameter object's render.
  void RenderEffect(ORV::CRenderDevice* device, ORV::CCamera* camera) {
    if (!IsRenderEnabled() || !device || !m_pObject) return;
    ORV::CRenderDeviceStateContext states(device);
    states.SetRenderState(ORV::RS_ALPHABLENDENABLE, nullptr, 0);
    states.SetRenderState(ORV::RS_ALPHATESTENABLE, nullptr, 0);
    states.SetRenderState(ORV::RS_CULLMODE, reinterpret_cast<void*>(uintptr_t{ORV::CULL_NONE}), 0);
    states.SetRenderState(ORV::RS_ZENABLE, nullptr, 0);
    states.SetRenderState(ORV::RS_SCISSORTESTENABLE, nullptr, 0);
    BindInputTextures();
    if (const ORV::ITexture* target = device->GetRenderTarget(0))
      device->SetViewport(0, 0, target->GetWidth(0), target->GetHeight(0), 0.0f, 1.0f);
    m_pObject->Render(device, camera);
    states.CloseContext();
  }
  virtual void BindInputTextures() = 0;
  virtual bool EnableCondition() = 0;

  M* m_pObject = nullptr;
  T* m_pEffect = nullptr;
};

class FogRenderSection;

// A section whose pass can apply the fog of the fog pass just before it
// (given SetFoldedFog, for one render), so that pass need not be drawn.
class FogFoldingSection {
 public:
  virtual bool CanApplyFog() const = 0;
  virtual void SetFoldedFog(FogRenderSection* fog) = 0;

 protected:
  ~FogFoldingSection() = default;
};

class BloomRenderSection;

// A section whose in-place pass can add the glow of the bloom pass right
// after it (given SetFoldedBloom, for one render), so the bloom draws no
// full-size pass of its own.
class BloomFoldingSection {
 public:
  virtual bool CanApplyGlow() const = 0;
  virtual void SetFoldedBloom(BloomRenderSection* bloom) = 0;

 protected:
  ~BloomFoldingSection() = default;
};

class MotionBlurRenderSection
    : public AfterEffectRenderSection<ORV::AFX_EffectBased_MotionBlur, CKD_MT_MotionBlur,
                                      ORV::ClassId::AFX_EffectBased_MotionBlur, ClassId::MotionBlurRenderSection>,
      public FogFoldingSection,
      public BloomFoldingSection {
 public:
  void OnDefaultLightFound() override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  bool CanApplyFog() const override { return m_pEffect && m_pEffect->CanApplyFog(); }
  void SetFoldedFog(FogRenderSection* fog) override { m_pFoldedFog = fog; }
  bool CanApplyGlow() const override { return m_pEffect && m_pEffect->CanApplyGlow(); }
  void SetFoldedBloom(BloomRenderSection* bloom) override { m_pFoldedBloom = bloom; }
  // The render targets' numbers of the scene's depth buffer and depth colour.
  static constexpr int32_t kSceneDepth = 3;
  static constexpr int32_t kSceneDepthColour = 4;

 protected:
  void BindInputTextures() override;
  bool EnableCondition() override;

 private:
  FogRenderSection* m_pFoldedFog = nullptr;
  BloomRenderSection* m_pFoldedBloom = nullptr;
};

class FogRenderSection : public AfterEffectRenderSection<ORV::AFX_EffectBased_Fog, CKD_MT_Fog,
                                                         ORV::ClassId::AFX_EffectBased_Fog, ClassId::FogRenderSection>,
                         public BloomFoldingSection {
 public:
  void OnDefaultLightFound() override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  // The fog's parameters for this frame's camera, set on its effect without
  // drawing, for a pass that applies the fog itself; null without an effect.
  ORV::AFX_EffectBased_Fog* PrepareFolded(const ORV::CCamera* camera);
  bool CanApplyGlow() const override { return m_pEffect && m_pEffect->CanApplyGlow(); }
  void SetFoldedBloom(BloomRenderSection* bloom) override { m_pFoldedBloom = bloom; }

 protected:
  void BindInputTextures() override;
  bool EnableCondition() override;

 private:
  BloomRenderSection* m_pFoldedBloom = nullptr;
};

class BloomRenderSection
    : public AfterEffectRenderSection<ORV::AFX_EffectBased_Bloom, CKD_MT_Bloom, ORV::ClassId::AFX_EffectBased_Bloom,
                                      ClassId::BloomRenderSection> {
 public:
  // The render-target manager's glow target, the bloom's user source.
  static constexpr int32_t kGlowTarget = 20;
  void OnDefaultLightFound() override;
  // Render side, after the synchronisation: the glow alone is asked for and
  // the effect can make it for another pass to add.
  bool CanFold() const;
  // The glow of this frame made from `source` (first blurred by `dof` and
  // fogged by `fog` from `depth`, null for none) for the pass that adds it;
  // that glow's picture and strength, or null with nothing drawn.
  ORV::ITexture* PrepareFolded(ORV::CRenderDevice* device, const ORV::CCamera* camera, ORV::ITexture* source,
                               ORV::ITexture* depth, const ORV::AFX_EffectBased_Fog* fog,
                               const ORV::AFX_EffectBased_DOF* dof, float& strength);

 protected:
  void BindInputTextures() override;
  bool EnableCondition() override;
};

class DofRenderSection : public AfterEffectRenderSection<ORV::AFX_EffectBased_DOF, CKD_MT_DepthOfField,
                                                         ORV::ClassId::AFX_EffectBased_DOF, ClassId::DofRenderSection>,
                         public FogFoldingSection,
                         public BloomFoldingSection {
 public:
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;
  bool CanApplyFog() const override { return m_pEffect && m_pEffect->CanApplyFog(); }
  void SetFoldedFog(FogRenderSection* fog) override { m_pFoldedFog = fog; }
  bool CanApplyGlow() const override { return m_pEffect && m_pEffect->CanApplyGlow(); }
  void SetFoldedBloom(BloomRenderSection* bloom) override { m_pFoldedBloom = bloom; }

 protected:
  void BindInputTextures() override;
  bool EnableCondition() override;

 private:
  FogRenderSection* m_pFoldedFog = nullptr;
  BloomRenderSection* m_pFoldedBloom = nullptr;
};

class WaterDropRenderSection
    : public AfterEffectRenderSection<ORV::AFX_EffectBased_WaterDrops, CKD_MT_DropManager,
                                      ORV::ClassId::AFX_EffectBased_WaterDrops, ClassId::WaterDropRenderSection> {
 protected:
  void BindInputTextures() override;
  bool EnableCondition() override;
};

// With a depth output bound, the flare's pass is the sun-occlusion query;
// without one it draws the effect.
class FlareRenderSection
    : public AfterEffectRenderSection<ORV::AFX_EffectBased_Flare, CKD_MT_Flare, ORV::ClassId::AFX_EffectBased_Flare,
                                      ClassId::FlareRenderSection> {
 public:
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;

 protected:
  void BindInputTextures() override {}
  bool EnableCondition() override;
};

}  // namespace RenderLib
