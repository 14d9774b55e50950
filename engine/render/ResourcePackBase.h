// The abstract resource pack: what a stream archive's engine context holds
// so that the objects of an archive can refer to shared device resources by
// small ids. DX9ResourcePack is the device form.
#pragma once

#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class ArchiveStream;

class ORV_API ResourcePackBase : public Object {
 public:
  ~ResourcePackBase() override;
  unsigned GetClassId() const override;
  // Gives up every resource held.
  virtual void Clear() = 0;

  // Its record is the Object base record only.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

  // A pack of the registered class, or null when the id is not registered.
  static ResourcePackBase* Create(unsigned classId);
};

}  // namespace ORV
