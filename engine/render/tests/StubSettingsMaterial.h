// ORV::StubSettingsMaterial: a material whose settings are no-ops and read
// back as defaults, for test and bench materials that only override how
// they draw.
#pragma once

#include "engine/render/Material.h"

namespace ORV {

// Gives the material setters empty bodies and the getters fixed answers, so a derived class is
// left with the drawing side. Nothing is stored: GetDiffuse returns a default GColor whatever
// SetDiffuse was given, and every index argument is ignored.
class StubSettingsMaterial : public CMaterial {
 public:
  using CMaterial::CMaterial;
  // The pointer is not kept and no reference is taken, so ownership stays with the caller.
  void SetTexture(const ITexture*, unsigned) override {}
  void SetAmbient(const GColor&, unsigned) override {}
  void SetDiffuse(const GColor&, unsigned) override {}
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  void SetSrcBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetDstBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetCullMode(eCullMode, unsigned) override {}
  // Value-initialised, which is the enum's zero value whether or not an enumerator has it.
  eBlendFactor GetSrcBlend(unsigned) const override { return eBlendFactor{}; }
  eBlendFactor GetDstBlend(unsigned) const override { return eBlendFactor{}; }
  unsigned GetSrcBlendFactor(unsigned) const override { return 0; }
  unsigned GetDstBlendFactor(unsigned) const override { return 0; }
  GColor GetAmbient(unsigned) const override { return GColor(); }
  GColor GetDiffuse(unsigned) const override { return GColor(); }
  GColor GetSpecular(unsigned) const override { return GColor(); }
  float GetSpecularPower(unsigned) const override { return 0.0f; }
  eCullMode GetCullMode(unsigned) const override { return eCullMode{}; }
  // Null even after SetTexture.
  const ITexture* GetTexture(unsigned) const override { return nullptr; }
};

}  // namespace ORV
