// ORV::TLitEffectMaterial: what the lit mesh materials (generic and skinned
// lighting) share over TEffectMaterial: one diffuse texture (every slot
// names it), ambient and diffuse colours, no specular or emissive colour
// (answered as white, power 0.000001) and no alpha-as-specular, the
// technique chosen by name, and the copy of these between two materials.
#pragma once

#include "engine/render/EffectMaterial.h"
#include "engine/render/MaterialInterfaces.h"

namespace ORV {

template <class Interface>
class TLitEffectMaterial : public TEffectMaterial<Interface> {
 public:
  ~TLitEffectMaterial() override { ReleaseMaterialTexture(m_pTexture); }

  void SetTexture(const ITexture* texture, unsigned) override { SwapMaterialTexture(m_pTexture, texture); }
  const ITexture* GetTexture(unsigned) const override { return m_pTexture; }
  void SetAmbient(const GColor& c, unsigned) override { m_oAmbient = c; }
  void SetDiffuse(const GColor& c, unsigned) override { m_oDiffuse = c; }
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  void SetEmissive(const GColor&) override {}
  GColor GetAmbient(unsigned) const override { return m_oAmbient; }
  GColor GetDiffuse(unsigned) const override { return m_oDiffuse; }
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetEmissive() const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 0.000001f; }
  void SetAlphaAsSpecular(bool) override {}
  bool GetAlphaAsSpecular() const override { return false; }
  void SelectTechniqueByName(const TString<char>& name) override {
    this->m_sTechnique = name;
    this->m_hTechnique = 0;
  }

 protected:
  TLitEffectMaterial() : TEffectMaterial<Interface>("UnknownMaterial", MATERIAL_PIPELINE_GENERIC) {}

  // Texture (one more reference), effect, technique, blend and the colours.
  void CopyLitFieldsTo(TLitEffectMaterial& target) const {
    SwapMaterialTexture(target.m_pTexture, m_pTexture);
    this->CopyEffectTo(target);
    target.m_oAmbient = m_oAmbient;
    target.m_oDiffuse = m_oDiffuse;
  }

  const ITexture* m_pTexture = nullptr;
  GColor m_oAmbient{0xFFFFFFFFu}, m_oDiffuse{0xFFFFFFFFu};
};

}  // namespace ORV
