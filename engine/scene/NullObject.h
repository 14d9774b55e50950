// ORV::CNullObject: the concrete scene object without geometry, used as a
// pure transform node. Its archive record is the scene-object record alone.
#pragma once

#include "engine/scene/Object3d.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CNullObject : public CObject3d {
 public:
  CNullObject() {}
  explicit CNullObject(GArchive& archive) : CObject3d(archive) {}
  unsigned GetClassId() const override { return ClassId::CNullObject; }

  // A new null object with one reference, or null without memory.
  static CObject3d* Create();

  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
