// ORV::IParticleMaterial: what particle systems set on their material: the
// three palettes, the particle count and the softness.
#pragma once

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API IParticleMaterial : public CMaterial {
 public:
  // Palettes of four-float vectors, one per particle; not owned.
  virtual void SetPositionPalette(const GVector4* palette) = 0;
  virtual void SetScalePalette(const GVector4* palette) = 0;
  virtual void SetColorPalette(const GVector4* palette) = 0;
  // The number of particles the palettes hold.
  virtual void SetNumberOfPalette(unsigned count) = 0;
  virtual void SetParticleSoftness(float) {}
  virtual void SelectTechniqueByName(const TString<char>& name) = 0;
  virtual bool LoadEffect(const TString<char>& file, eCreateEffectMode mode) = 0;

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

 protected:
  IParticleMaterial(const char* name, eMaterialPipeline pipeline) : CMaterial(name, pipeline) {}
};

}  // namespace ORV
