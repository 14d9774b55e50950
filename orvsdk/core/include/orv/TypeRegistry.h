// The stream archive's type registry.
//
// Every class that can appear in a "GARCHIVE" archive, as a whole object or
// as the base part of one, is described once by a TypeInfo: its class id,
// the version of its record layout and five functions (identify, create,
// release, load, save). The process-wide registry keeps the descriptions
// sorted by class id; the engine fills it at start-up, before any archive
// is read, and only reads it afterwards (it has no lock).
//
// Object pointers travel through the archive as void pointers. The pointer
// given to a description's functions always points at an object of that
// description's class (the create function's result, the part handed to
// LoadInterface / SaveBaseInterface, or the object itself).
#pragma once

#include <cstdint>
#include <cstring>

#include "orv/Memory.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/ReleaseQueue.h"
#include "orv/SerializeResult.h"
#include "orv/SortedArray.h"

namespace ORV {

class ArchiveStream;

struct TypeInfo {
  // The actual class id of an object seen through this type.
  using GetClassIdFunc = unsigned int (*)(const void* object);
  // A default-constructed object of the type (one reference for counted
  // types), or null for abstract types and failed allocations.
  using CreateFunc = void* (*)(IAllocator* allocator);
  // Undoes a create that nobody took over.
  using ReleaseFunc = void (*)(void* object, IAllocator* allocator);
  using LoadFunc = SerializeResult* (*)(SerializeResult* out, void* object, ArchiveStream& stream,
                                        unsigned int version);
  using SaveFunc = SerializeResult* (*)(SerializeResult* out, const void* object, ArchiveStream& stream);

  char name[16];         // for messages; zero-filled
  uint32_t classId;      // the key, written in records
  uint32_t version;      // record layout version, 1 to 255
  uint32_t counted;      // 1 for reference-counted types
  GetClassIdFunc getClassId;
  CreateFunc create;
  ReleaseFunc release;
  LoadFunc load;
  SaveFunc save;

  // A longer name keeps its last 15 characters.
  void SetName(const char* text) {
    std::memset(name, 0, sizeof name);
    if (!text) return;
    size_t length = std::strlen(text);
    if (length > 15) {
      text += length - 15;
      length = 15;
    }
    std::memcpy(name, text, length);
  }
};

class ORV_API TypeRegistry {
 public:
  // The process-wide registry, created on the first call.
  static TypeRegistry& Instance();

  // Inserts a copy at its sorted place. A class id already present keeps its
  // first description (answer false). A version outside 1 to 255 cannot be
  // written as a record's version byte and is refused (false).
  bool Register(const TypeInfo& info);
  void Unregister(unsigned int classId);
  // Null when absent; valid until the next Register or Unregister.
  const TypeInfo* FindTypeInfo(unsigned int classId) const;
  unsigned int GetNumTypes() const { return m_types.size(); }

  TypeRegistry();
  ~TypeRegistry();
  TypeRegistry(const TypeRegistry&) = delete;
  TypeRegistry& operator=(const TypeRegistry&) = delete;

 private:
  struct ByClassId {
    bool operator()(const TypeInfo& a, const TypeInfo& b) const { return a.classId < b.classId; }
    bool operator()(const TypeInfo& a, unsigned int id) const { return a.classId < id; }
    bool operator()(unsigned int id, const TypeInfo& b) const { return id < b.classId; }
  };

  GMem m_gmem;  // keeps the allocator and the locked memory registry alive
  SetArray<TypeInfo, ByClassId> m_types;
};

// The registration routine of one type (the engine's start-up calls one per
// registered type); each type defines its own specialisation.
template <class T>
void RegisterType();

class UserData;
class PropertyCollection;
template <>
ORV_API void RegisterType<Object>();
template <>
ORV_API void RegisterType<UserData>();
template <>
ORV_API void RegisterType<PropertyCollection>();

// Registers the core library's own types: Object, UserData and
// PropertyCollection. Repeated calls change nothing.
ORV_API void RegisterCoreArchiveTypes();

// The usual shapes of a description's functions.
namespace TypeInfoFunctions {

// Counted types: the object's own virtual class id.
template <class T>
unsigned int VirtualClassId(const void* object) {
  return static_cast<const T*>(object)->GetClassId();
}

// Plain types (managers, records): always the type's own class id.
template <uint32_t Id>
unsigned int FixedClassId(const void*) {
  return Id;
}

// A T seen as its description's class As.
template <class T, class As = T>
void* CreateDefault(IAllocator*) {
  return static_cast<As*>(GMemNew<T>(gmem, __FILE__, __LINE__, __func__));
}

inline void* CreateNothing(IAllocator*) { return nullptr; }
inline void ReleaseNothing(void*, IAllocator*) {}

// Drops the archive's creation reference.
template <class T>
void ReleaseCounted(void* object, IAllocator*) {
  ReleaseQueue::ReleaseUsingObjectInterface(static_cast<const Object*>(static_cast<T*>(object)));
}

// Destroys the object; its block goes back unless it is locked memory.
template <class T>
void ReleasePlain(void* object, IAllocator*) {
  GMemDelete(gmem, static_cast<T*>(object));
}

// Adapters to the class's own Load and Save members.
template <class T>
SerializeResult* LoadMember(SerializeResult* out, void* object, ArchiveStream& stream, unsigned int version) {
  *out = static_cast<T*>(object)->Load(stream, version);
  return out;
}
template <class T>
SerializeResult* SaveMember(SerializeResult* out, const void* object, ArchiveStream& stream) {
  *out = static_cast<const T*>(object)->Save(stream);
  return out;
}

}  // namespace TypeInfoFunctions

// A description with a zero-filled name.
inline TypeInfo MakeTypeInfo(uint32_t classId, uint32_t version, bool counted, TypeInfo::GetClassIdFunc getClassId,
                             TypeInfo::CreateFunc create, TypeInfo::ReleaseFunc release, TypeInfo::LoadFunc load,
                             TypeInfo::SaveFunc save) {
  TypeInfo info;
  info.SetName(nullptr);
  info.classId = classId;
  info.version = version;
  info.counted = counted ? 1u : 0u;
  info.getClassId = getClassId;
  info.create = create;
  info.release = release;
  info.load = load;
  info.save = save;
  return info;
}

// A reference-counted class with its own Load and Save members. Create
// defaults to a default-constructed object through the engine allocator.
template <class T>
TypeInfo MakeCountedTypeInfo(uint32_t classId, uint32_t version,
                             TypeInfo::CreateFunc create = &TypeInfoFunctions::CreateDefault<T>) {
  using namespace TypeInfoFunctions;
  return MakeTypeInfo(classId, version, true, &VirtualClassId<T>, create, &ReleaseCounted<T>, &LoadMember<T>,
                      &SaveMember<T>);
}

// An abstract reference-counted class: never created, never released by
// the archive.
template <class T>
TypeInfo MakeAbstractTypeInfo(uint32_t classId, uint32_t version) {
  using namespace TypeInfoFunctions;
  return MakeTypeInfo(classId, version, true, &VirtualClassId<T>, &CreateNothing, &ReleaseNothing, &LoadMember<T>,
                      &SaveMember<T>);
}

}  // namespace ORV
