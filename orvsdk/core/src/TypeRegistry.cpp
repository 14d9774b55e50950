// The stream archive's type registry and the core library's entries.
#include "orv/TypeRegistry.h"

#include "orv/ClassIds.h"

namespace ORV {

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

TypeRegistry::TypeRegistry() {}

TypeRegistry::~TypeRegistry() {
  m_types.clear();
  m_types.MinimizeCapacity();
}

bool TypeRegistry::Register(const TypeInfo& info) {
  if (info.version == 0 || info.version > 0xFF) return false;
  return m_types.insert(info).second;
}

void TypeRegistry::Unregister(unsigned int classId) {
  TypeInfo* it = m_types.find(classId);
  if (it != m_types.end()) m_types.erase(it);
}

const TypeInfo* TypeRegistry::FindTypeInfo(unsigned int classId) const {
  const TypeInfo* it = m_types.find(classId);
  return it != m_types.end() ? it : nullptr;
}

namespace {

// What an archive record of the bare base class creates.
class BareObject : public Object {};

}  // namespace

template <>
void RegisterType<Object>() {
  TypeRegistry::Instance().Register(
      MakeCountedTypeInfo<Object>(ClassId::Object, 1, &TypeInfoFunctions::CreateDefault<BareObject, Object>));
}

void RegisterCoreArchiveTypes() {
  RegisterType<Object>();
  RegisterType<UserData>();
  RegisterType<PropertyCollection>();
}

}  // namespace ORV
