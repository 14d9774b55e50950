/*
 * Creates null objects and archives them by passing the CObject3d base record through the stream's
 * owner, with no fields of their own, so Save and Load must keep handling that one record alike.
 */
#include "engine/scene/NullObject.h"

#include "orv/Archive.h"

namespace ORV {

CObject3d* CNullObject::Create() { return GMemNew<CNullObject>(gmem, __FILE__, __LINE__, __func__); }

SerializeResult CNullObject::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  return SerializeResult{ClassId::CNullObject, 0, nullptr};
}

SerializeResult CNullObject::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  return SerializeResult{ClassId::CNullObject, 0, nullptr};
}

}  // namespace ORV
