// User data.
#include "orv/UserData.h"

#include "orv/Archive.h"
#include "orv/TypeRegistry.h"

namespace ORV {

// The whole body of the record is the Object base part, because the class adds no fields of its
// own. Code 0 in the result means success.
SerializeResult UserData::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  return SerializeResult{ClassId::UserData, 0, nullptr};
}

// Reads back exactly the one base part that Save writes. A field added to one must be added to the
// other at the same place.
SerializeResult UserData::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  return SerializeResult{ClassId::UserData, 0, nullptr};
}

CUserDataRegistry::~CUserDataRegistry() {}

// Gives null both when there is no registry and when the registry has no create function for the
// class id.
UserData* CUserDataRegistry::Create(unsigned int classId) {
  TRegistry<UserData>* registry = TRegistry<UserData>::GetInstance();
  if (!registry) return nullptr;
  const CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

namespace {

// What an archive record of the bare user-data class creates.
class BareUserData : public UserData {};

}  // namespace

// Running this again changes nothing, since Register refuses an id it already holds.
template <>
void RegisterType<UserData>() {
  TypeRegistry::Instance().Register(
      MakeCountedTypeInfo<UserData>(ClassId::UserData, 1, &TypeInfoFunctions::CreateDefault<BareUserData, UserData>));
}

}  // namespace ORV
