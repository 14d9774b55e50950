// User data: one reference-counted object that a 3D object can carry, chosen
// by class id. CUserDataRegistry creates user data by class id (a copied 3D
// object gets a fresh user data of the same class this way).
#pragma once

#include "orv/ClassIds.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"
#include "orv/SerializeResult.h"

namespace ORV {

class ArchiveStream;
class GArchive;

class ORV_API UserData : public Object {
 public:
  // Stream archive: the Object base record, answered as ClassId::UserData.
  // Saving fails with eARCHIVE_UNREGISTERED_CLASS when Object is not
  // registered.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

 protected:
  UserData() {}
  explicit UserData(GArchive& archive) : Object(archive) {}
};

class ORV_API CUserDataRegistry : public TRegistry<UserData> {
 public:
  ~CUserDataRegistry() override;
  // A new user data of that class with one reference; null when the class
  // has no registered create function.
  static UserData* Create(unsigned int classId);
};

}  // namespace ORV
