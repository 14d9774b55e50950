// ORV::TEffectMaterial: the mechanism the fixed-layout effect materials
// share, over one of their interfaces: the effect (one resource-cache
// reference), the technique chosen by name and looked up at the next draw,
// the blend and cull settings, the pass protocol, and copying of these
// between two materials of one class.
#pragma once

#include <cstdint>

#include "engine/render/EffectMaterialCommon.h"
#include "engine/render/EffectWrapper.h"
#include "orv/Archive.h"
#include "orv/TString.h"

namespace ORV {

template <class Interface>
class TEffectMaterial : public Interface {
 public:
  ~TEffectMaterial() override { ReleaseIfNotNull(m_pEffect); }

  EffectWrapper* GetEffect() override { return m_pEffect; }
  const EffectWrapper* GetEffect() const override { return m_pEffect; }

  bool BeginPass(const unsigned& pass, const CRenderDeviceStateContext&) override {
    if (!m_bBegun) return false;
    m_pEffect->ClearChanged();
    return pl::gfx::Succeeded(m_pEffect->GetEffect()->BeginPass(pass));
  }
  bool EndPass() override {
    if (m_bBegun) m_pEffect->GetEffect()->EndPass();
    return true;
  }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override {
    if (m_bBegun) m_pEffect->GetEffect()->End();
    m_bBegun = false;
    return MATERIAL_SUCCESS;
  }

  void SetSrcBlend(const eBlendFactor& blend, unsigned factor, unsigned) override {
    m_oBlend.m_eSrcBlend = blend;
    m_oBlend.m_uSrcBlendFactor = factor;
  }
  void SetDstBlend(const eBlendFactor& blend, unsigned factor, unsigned) override {
    m_oBlend.m_eDstBlend = blend;
    m_oBlend.m_uDstBlendFactor = factor;
  }
  eBlendFactor GetSrcBlend(unsigned) const override { return m_oBlend.m_eSrcBlend; }
  eBlendFactor GetDstBlend(unsigned) const override { return m_oBlend.m_eDstBlend; }
  unsigned GetSrcBlendFactor(unsigned) const override { return m_oBlend.m_uSrcBlendFactor; }
  unsigned GetDstBlendFactor(unsigned) const override { return m_oBlend.m_uDstBlendFactor; }
  void SetCullMode(eCullMode mode, unsigned) override { m_oBlend.m_eCullMode = mode; }
  eCullMode GetCullMode(unsigned) const override { return m_oBlend.m_eCullMode; }

  const TString<char>& GetSelectedTechnique() const { return m_sTechnique; }
  pl::gfx::FxHandle GetTechniqueHandle() const { return m_hTechnique; }
  uint64_t GetDrawTechnique() const override { return m_hTechnique; }

 protected:
  TEffectMaterial(const char* name, eMaterialPipeline pipeline) : Interface(name, pipeline) {}

  // Asks the resource cache for the effect when none is held (default
  // variant); false when there is none.
  bool AcquireEffect(const TString<char>& file, eCreateEffectMode mode = eCreateEffectMode_Shared) {
    if (!m_pEffect) EffectWrapper::CreateEffectFromFile(file.c_str(), &m_pEffect, SInitEffectParams::DEFAULT, mode);
    return m_pEffect != nullptr;
  }
  HwHandle Param(const char* name) const { return m_pEffect ? m_pEffect->GetParamIndexByName(name) : 0; }
  pl::gfx::FxHandle TechniqueByName(const char* name) const {
    return m_pEffect && m_pEffect->GetEffect() && name ? m_pEffect->GetEffect()->GetTechniqueByName(name) : 0;
  }
  // Selects the technique (when one is chosen) and begins the effect: the
  // pass count, 0 when nothing was begun.
  int BeginTechnique() {
    m_bBegun = false;
    pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
    if (!fx) return 0;
    if (m_hTechnique && pl::gfx::Failed(fx->SetTechnique(m_hTechnique))) return 0;
    uint32_t passes = 0;
    if (pl::gfx::Failed(fx->Begin(&passes, 0))) return 0;
    m_bBegun = true;
    return static_cast<int>(passes);
  }
  // The start of a copy: the target as a material of the calling class,
  // after the plain material fields went into it; null when it is this
  // material or of another class (nothing more to copy).
  template <class Derived>
  Derived* BeginCopyTo(CMaterial& targetMaterial) const {
    auto* target = dynamic_cast<Derived*>(&targetMaterial);
    if (target == this) return nullptr;
    this->CMaterial::Copy(targetMaterial);
    return target;
  }
  // Effect (one more reference), technique name and handle and the blend
  // fields into target; its cull mode stays its own.
  void CopyEffectTo(TEffectMaterial& target) const {
    if (&target == this) return;
    AddRefIfNotNull(m_pEffect);
    ReleaseIfNotNull(target.m_pEffect);
    target.m_pEffect = m_pEffect;
    target.m_sTechnique = m_sTechnique;
    target.m_hTechnique = m_hTechnique;
    const eCullMode cull = target.m_oBlend.m_eCullMode;
    target.m_oBlend = m_oBlend;
    target.m_oBlend.m_eCullMode = cull;
  }
  // Source blend, its factor, destination blend, its factor.
  void WriteBlend(ArchiveStream& stream) const {
    stream << m_oBlend.m_eSrcBlend << m_oBlend.m_uSrcBlendFactor << m_oBlend.m_eDstBlend << m_oBlend.m_uDstBlendFactor;
  }
  void ReadBlend(ArchiveStream& stream) {
    stream >> m_oBlend.m_eSrcBlend >> m_oBlend.m_uSrcBlendFactor >> m_oBlend.m_eDstBlend >> m_oBlend.m_uDstBlendFactor;
  }

  EffectWrapper* m_pEffect = nullptr;
  TString<char> m_sTechnique;
  pl::gfx::FxHandle m_hTechnique = 0;
  SMaterialBlend m_oBlend;
  bool m_bBegun = false;
};

}  // namespace ORV
