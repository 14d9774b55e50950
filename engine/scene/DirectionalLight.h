// ORV::CDirectionalLight: a light from infinitely far along its world Z axis.
// The lighting materials read every directional light of the device's
// list: the direction, the diffuse colour and the enabled flag.
#pragma once

#include "engine/scene/ColoredLight.h"

namespace ORV {

class ORV_API CDirectionalLight : public CColoredLight {
 public:
  CDirectionalLight();
  explicit CDirectionalLight(GArchive& archive) : CColoredLight(archive) {}

  unsigned GetClassId() const override { return ClassId::CDirectionalLight; }
  // Memory image: the scene-object image and the block, 240 bytes.
  unsigned Serialize(GArchive& archive) override;

  static CObject3d* Create();
  // Record: the light base record, then the block field by field.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
