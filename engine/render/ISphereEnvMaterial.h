// ORV::ISphereEnvMaterial: the settings of the sphere-environment material:
// technique and effect by name and the environment intensity.
#pragma once

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"

namespace ORV {

class ORV_API ISphereEnvMaterial : public CMaterial {
 public:
  virtual void SelectTechniqueByName(const TString<char>& name) = 0;
  virtual bool LoadEffect(const TString<char>& file) = 0;
  virtual void SetUseAlphaTextureForEnvIntensity(bool enable) = 0;
  virtual bool GetUseAlphaTextureForEnvIntensity() const = 0;
  virtual void SetEnvIntensity(float intensity) = 0;
  virtual float GetEnvIntensity() const = 0;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  ISphereEnvMaterial(const char* name, eMaterialPipeline pipeline) : CMaterial(name, pipeline) {}
};

}  // namespace ORV
