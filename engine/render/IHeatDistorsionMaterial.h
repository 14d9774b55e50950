// ORV::IHeatDistorsionMaterial: the distortion settings of a heat-haze
// material and the scene textures it is given at render time. Texture,
// colour, cull and blend setters do nothing; the getters answer fixed values.
#pragma once

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
#include "orv/GVector.h"

namespace ORV {

// Holds the distortion and fog settings of a heat haze and answers the general material interface
// with constants. The setters only write fields, which CHeatDistorsionEffectMaterial reads in
// BeginMaterial, so a change shows from the next begin on. The scene textures are left to the
// derived class, which also keeps their references.
class ORV_API IHeatDistorsionMaterial : public CMaterial {
 public:
  virtual void SetSceneColorTexture(const ITexture* texture) = 0;
  // A second name for the same slot; it calls the virtual setter, so an override of that one
  // serves both.
  void SetSceneTexture(const ITexture* texture) { SetSceneColorTexture(texture); }
  virtual void SetSceneDepth(const ITexture* texture) = 0;

  // This and the setters below store the value as given, with no clamping, so the caller picks a
  // range that suits the effect.
  void SetStrenght(float v) { m_fStrength = v; }
  float GetStrenght() const { return m_fStrength; }
  void SetSpeed(float v) { m_fSpeed = v; }
  float GetSpeed() const { return m_fSpeed; }
  void SetSlide(float v) { m_fSlide = v; }
  float GetSlide() const { return m_fSlide; }
  void SetTimeScale(float v) { m_fTimeScale = v; }
  float GetTimeScale() const { return m_fTimeScale; }
  void SetOffset(float v) { m_fOffset = v; }
  float GetOffset() const { return m_fOffset; }
  void SetScale(const GVector2& v) { m_vScale = v; }
  const GVector2& GetScale() const { return m_vScale; }
  void SetFogMin(float v) { m_fFogMin = v; }
  float GetFogMin() const { return m_fFogMin; }
  void SetFogStrength(float v) { m_fFogStrength = v; }
  float GetFogStrength() const { return m_fFogStrength; }
  void SetFogCol(const GColor& c) { m_oFogColor = c; }
  const GColor& GetFogCol() const { return m_oFogColor; }

  // The general setters are accepted and ignored, so code that treats materials alike can still
  // call them.
  void SetTexture(const ITexture*, unsigned) override {}
  void SetAmbient(const GColor&, unsigned) override {}
  void SetDiffuse(const GColor&, unsigned) override {}
  void SetSpecular(const GColor&, unsigned) override {}
  void SetSpecularPower(const float&, unsigned) override {}
  void SetSrcBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetDstBlend(const eBlendFactor&, unsigned, unsigned) override {}
  void SetCullMode(eCullMode, unsigned) override {}
  // With the next getter this describes ordinary alpha blending: at alpha 0.25 the result is a
  // quarter source and three quarters destination.
  eBlendFactor GetSrcBlend(unsigned) const override { return BLEND_SRCALPHA; }
  eBlendFactor GetDstBlend(unsigned) const override { return BLEND_INVSRCALPHA; }
  unsigned GetSrcBlendFactor(unsigned) const override { return 0; }
  unsigned GetDstBlendFactor(unsigned) const override { return 0; }
  // All four channels are at full value, so the answer is opaque white whatever was passed to the
  // setter.
  GColor GetAmbient(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetDiffuse(unsigned) const override { return GColor(0xFFFFFFFFu); }
  GColor GetSpecular(unsigned) const override { return GColor(0xFFFFFFFFu); }
  float GetSpecularPower(unsigned) const override { return 0.0f; }
  eCullMode GetCullMode(unsigned) const override { return CULL_NONE; }
  // Null even while scene, mask or noise textures are set; those are reached through the derived
  // class's own getters.
  const ITexture* GetTexture(unsigned) const override { return nullptr; }

  // Stream record: CMaterial base, the nine settings.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  IHeatDistorsionMaterial(const char* name, eMaterialPipeline pipeline) : CMaterial(name, pipeline) {}

  // The derived constructor sets none of these fields, so a new material draws with the values
  // given here until a setter or Load changes them.
  float m_fStrength = 0.005f;
  float m_fSpeed = 0.05f;
  float m_fSlide = 0.1f;
  float m_fTimeScale = 0.8f;
  float m_fOffset = 0.3f;
  GVector2 m_vScale{0.4f, 0.6f};
  float m_fFogMin = 0.2f;
  float m_fFogStrength = 10.0f;
  GColor m_oFogColor{0xFFFFFFFFu};
};

}  // namespace ORV
