// Archive encodings of collections: arrays of values, arrays of object
// pointers and object managers, and the description of a manager type.
//
//   array of values    32-bit count, then each element in its own encoding
//   array of objects   32-bit count, then one object record per element,
//                      written under the class id of the element type
//   TManager<T>        as an array of objects of T
//
// Reading checks the count against what the record and the stream can still
// hold before anything is allocated; after an error, or when the count
// cannot be backed, the array comes back empty.
#pragma once

#include <cstdint>
#include <type_traits>

#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/GrowableArray.h"
#include "orv/Manager.h"

namespace ORV {

// The class id under which objects of T are written and requested in
// object-pointer arrays and managers. Each archived element type provides
// a specialisation next to its class.
template <class T>
struct ArchiveClassIdOf;

template <>
struct ArchiveClassIdOf<Object> {
  static constexpr uint32_t value = ClassId::Object;
};

// The fewest bytes one element of T takes in an archive (used to bound
// counts); 1 unless a specialisation says more.
template <class T, class = void>
struct ArchiveMinSize {
  static constexpr unsigned int value = 1;
};
template <class T>
struct ArchiveMinSize<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
  static constexpr unsigned int value = std::is_enum_v<T> ? 4u : static_cast<unsigned int>(sizeof(T));
};
// An object record is at least a 3-byte null record.
template <class T>
struct ArchiveMinSize<T*, void> {
  static constexpr unsigned int value = 3;
};

namespace ArchiveDetail {

// Room for the first `next` of `count` elements read in steps: capacity at
// least doubles (up to count), so the elements read so far move a handful
// of times, not once per step, and storage stays below twice what has been
// asked for so far.
template <class T, unsigned N, unsigned M, class A, class S>
bool ReserveStep(CGrowableArray<T, N, M, A, S>& array, unsigned int next, unsigned int count) {
  const unsigned int capacity = array.capacity();
  if (capacity >= next) return true;
  const unsigned int doubled = capacity > count / 2 ? count : capacity * 2;
  return array.reserve(doubled > next ? doubled : next);
}

// Reads count elements into array with read(element); on failure the array
// is emptied. Storage grows only as far as the stream backs it.
template <class T, unsigned N, unsigned M, class A, class S, class ReadOne>
void ReadCounted(ArchiveStream& stream, CGrowableArray<T, N, M, A, S>& array, unsigned int minBytes,
                 ReadOne readOne) {
  uint32_t count = 0;
  stream >> count;
  array.clear();
  if (!stream.CanContinue() || !stream.CheckCount(count, minBytes)) return;
  const unsigned int step = stream.AllocationStep(count, static_cast<unsigned int>(sizeof(T)));
  if (array.capacity() < count && step == count && !array.reserve(count)) {
    stream.SetError(eARCHIVE_LOAD_FAILED);
    return;
  }
  unsigned int done = 0;
  while (done < count) {
    const unsigned int next = count - done > step ? done + step : count;
    if (!ReserveStep(array, next, count) || !array.resize(next)) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
    for (; done < next && stream.CanContinue(); ++done) readOne(array[done]);
    if (!stream.CanContinue()) break;
  }
  if (!stream.CanContinue()) array.clear();
}

}  // namespace ArchiveDetail

// ---- arrays of values or records
template <class T, unsigned N, unsigned M, class A, class S>
  requires(!std::is_pointer_v<T>)
ArchiveStream& operator<<(ArchiveStream& stream, const CGrowableArray<T, N, M, A, S>& array) {
  stream << static_cast<uint32_t>(array.size());
  for (unsigned int i = 0; i < array.size() && stream.CanContinue(); ++i) stream << array[i];
  return stream;
}

template <class T, unsigned N, unsigned M, class A, class S>
  requires(!std::is_pointer_v<T>)
ArchiveStream& operator>>(ArchiveStream& stream, CGrowableArray<T, N, M, A, S>& array) {
  if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    // Byte arrays: the bytes as one block per allocation step.
    uint32_t count = 0;
    stream >> count;
    array.clear();
    if (!stream.CanContinue() || !stream.CheckCount(count, 1)) return stream;
    const unsigned int step = stream.AllocationStep(count, 1);
    unsigned int done = 0;
    while (done < count && stream.CanContinue()) {
      const unsigned int next = count - done > step ? done + step : count;
      if (!ArchiveDetail::ReserveStep(array, next, count) || !array.resize(next)) {
        stream.SetError(eARCHIVE_LOAD_FAILED);
        break;
      }
      stream >> InputStream::RawData{array.data() + done, next - done, 1};
      done = next;
    }
    if (!stream.CanContinue()) array.clear();
  } else {
    ArchiveDetail::ReadCounted(stream, array, ArchiveMinSize<T>::value, [&stream](T& element) { stream >> element; });
  }
  return stream;
}

// ---- arrays of object pointers
template <class T, unsigned N, unsigned M, class A, class S>
ArchiveStream& operator<<(ArchiveStream& stream, const CGrowableArray<T*, N, M, A, S>& array) {
  constexpr uint32_t classId = ArchiveClassIdOf<std::remove_cv_t<T>>::value;
  stream << static_cast<uint32_t>(array.size());
  Archive* archive = stream.GetOwner();
  for (unsigned int i = 0; i < array.size() && stream.CanContinue(); ++i)
    archive->SaveDynamic(array[i], classId, Archive::MostDerived(array[i]));
  return stream;
}

// No reference is added: the owner of the array takes one where it keeps an
// object (the archive holds the objects it created until it is cleared).
template <class T, unsigned N, unsigned M, class A, class S>
ArchiveStream& operator>>(ArchiveStream& stream, CGrowableArray<T*, N, M, A, S>& array) {
  constexpr uint32_t classId = ArchiveClassIdOf<std::remove_cv_t<T>>::value;
  Archive* archive = stream.GetOwner();
  ArchiveDetail::ReadCounted(stream, array, ArchiveMinSize<T*>::value, [archive](T*& element) {
    void* part = nullptr;
    element = nullptr;
    archive->LoadDynamic(&part, classId);
    element = static_cast<T*>(part);
  });
  return stream;
}

// ---- managers
template <class T>
ArchiveStream& WriteManager(ArchiveStream& stream, const TManager<T>& manager) {
  return stream << manager.m_objects;
}

// Objects listed before are released first; every loaded entry gets the
// manager's reference.
template <class T>
ArchiveStream& ReadManager(ArchiveStream& stream, TManager<T>& manager) {
  manager.RemoveAll();
  stream >> manager.m_objects;
  for (unsigned int i = 0; i < manager.m_objects.size(); ++i)
    if (manager.m_objects[i]) manager.m_objects[i]->AddRef();
  return stream;
}

template <class T>
ArchiveStream& operator<<(ArchiveStream& stream, const TManager<T>& manager) {
  return WriteManager(stream, manager);
}
template <class T>
ArchiveStream& operator>>(ArchiveStream& stream, TManager<T>& manager) {
  return ReadManager(stream, manager);
}

// ---- manager types: plain records without a base record, created and
// destroyed by the archive unless handed out.
namespace TypeInfoFunctions {

template <class M, uint32_t Id>
SerializeResult* LoadManager(SerializeResult* out, void* object, ArchiveStream& stream, unsigned int) {
  stream >> *static_cast<M*>(object);
  *out = SerializeResult{Id, 0, nullptr};
  return out;
}

template <class M, uint32_t Id>
SerializeResult* SaveManager(SerializeResult* out, const void* object, ArchiveStream& stream) {
  stream << *static_cast<const M*>(object);
  *out = SerializeResult{Id, 0, nullptr};
  return out;
}

}  // namespace TypeInfoFunctions

// The description of manager class M (a TManager descendant) under Id.
template <class M, uint32_t Id>
TypeInfo MakeManagerTypeInfo(uint32_t version = 1) {
  using namespace TypeInfoFunctions;
  return MakeTypeInfo(Id, version, false, &FixedClassId<Id>, &CreateDefault<M>, &ReleasePlain<M>,
                      &LoadManager<M, Id>, &SaveManager<M, Id>);
}

// The "base only" shape: T adds nothing to the record of its base Base.
// Abstract types are never created or released by the archive.
template <class T, class Base, uint32_t Id, uint32_t BaseId, bool Abstract = false>
TypeInfo MakeBaseOnlyTypeInfo(uint32_t version) {
  using namespace TypeInfoFunctions;
  if constexpr (Abstract)
    return MakeTypeInfo(Id, version, true, &VirtualClassId<T>, &CreateNothing, &ReleaseNothing,
                        &LoadBaseOnly<T, Base, Id, BaseId>, &SaveBaseOnly<T, Base, Id, BaseId>);
  else
    return MakeTypeInfo(Id, version, true, &VirtualClassId<T>, &CreateDefault<T>, &ReleaseCounted<T>,
                        &LoadBaseOnly<T, Base, Id, BaseId>, &SaveBaseOnly<T, Base, Id, BaseId>);
}

}  // namespace ORV
