// ORV::IDualPassMaterial: the settings of the dual-pass material: alpha as
// specular, texture scrolling, technique and effect by name.
#pragma once

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"

namespace ORV {

// Declares what a dual-pass material must offer, leaving the settings, the technique choice and
// the effect loading to a derived class. The one-argument SetTexture and GetTexture forward to
// slot 0 of the CMaterial versions, which the using lines keep visible beside them.
class ORV_API IDualPassMaterial : public CMaterial {
 public:
  virtual void SetAlphaAsSpecular(bool enable) = 0;
  virtual bool GetAlphaAsSpecular() const = 0;
  virtual void SetUVShift(float u, float v, unsigned slot) = 0;
  virtual void GetUVShift(float& u, float& v, unsigned slot) const = 0;
  virtual void SetUVShiftTimeAnimated(bool enable) = 0;
  virtual bool GetUVShiftTimeAnimated() const = 0;
  virtual void SelectTechniqueByName(const TString<char>& name) = 0;
  virtual bool LoadEffect(const TString<char>& file) = 0;
  using CMaterial::GetTexture;
  using CMaterial::SetTexture;
  // Slot 0.
  void SetTexture(const ITexture* texture) { SetTexture(texture, 0); }
  const ITexture* GetTexture() const { return GetTexture(0); }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  // Protected, so it runs only as the base part of a derived material, which supplies the name and
  // pipeline type.
  IDualPassMaterial(const char* name, eMaterialPipeline pipeline) : CMaterial(name, pipeline) {}
};

}  // namespace ORV
