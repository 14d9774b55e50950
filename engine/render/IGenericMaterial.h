// ORV::IGenericMaterial: the settings of the generic mesh materials (emissive
// colour, alpha as specular, texture scrolling, technique and effect by name),
// and the interfaces of its two lit variants, which add nothing to it.
#pragma once

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"

namespace ORV {

class ORV_API IGenericMaterial : public CMaterial {
 public:
  virtual void SetEmissive(const GColor& colour) = 0;
  virtual void SetAlphaAsSpecular(bool enable) = 0;
  virtual bool GetAlphaAsSpecular() const = 0;
  virtual void SetUVShift(float u, float v, unsigned slot) = 0;
  virtual void GetUVShift(float& u, float& v, unsigned slot) const = 0;
  virtual void SetUVShiftTimeAnimated(bool enable) = 0;
  virtual bool GetUVShiftTimeAnimated() const = 0;
  // Takes effect at the next BeginMaterial.
  virtual void SelectTechniqueByName(const TString<char>& name) = 0;
  virtual GColor GetEmissive() const = 0;
  virtual bool LoadEffect(const TString<char>& file) = 0;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  IGenericMaterial(const char* name, eMaterialPipeline pipeline) : CMaterial(name, pipeline) {}
};

class ORV_API IGenericLightingMaterial : public IGenericMaterial {
 public:
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  using IGenericMaterial::IGenericMaterial;
};

class ORV_API ISkinningLightingMaterial : public IGenericMaterial {
 public:
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  using IGenericMaterial::IGenericMaterial;
};

}  // namespace ORV
