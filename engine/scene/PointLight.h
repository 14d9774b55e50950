// ORV::CPointLight: a light at its world translation with three attenuation
// terms. The engine stores, copies and saves its parameters; the game reads
// them.
#pragma once

#include "engine/scene/AttenuatedLight.h"

namespace ORV {

class ORV_API CPointLight : public CAttenuatedLight {
 public:
  CPointLight();
  explicit CPointLight(GArchive& archive) : CAttenuatedLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CPointLight; }
  // Memory image: the scene-object image and the block, 256 bytes.
  unsigned Serialize(GArchive& archive) override;

  static CObject3d* Create();
  // Record: the light base record, then the block field by field.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
