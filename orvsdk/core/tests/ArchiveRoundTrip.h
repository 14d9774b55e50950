// archivetest::SaveOne and LoadOne: one object saved as a "GARCHIVE" stream
// archive of its own, and one loaded back from such bytes, for the
// round-trip tests of the classes that archives carry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "orv/Archive.h"
#include "orv/Stream.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace archivetest {

// The archive's bytes; a step that fails fails the test.
template <class T>
std::vector<uint8_t> SaveOne(const T* object, uint32_t classId) {
  MemoryOutput out;
  ORV::Archive archive;
  EXPECT_EQ(ORV::eARCHIVE_OK, archive.BeginSave(out));
  EXPECT_EQ(ORV::eARCHIVE_OK, archive.SaveObject(object, classId));
  EXPECT_EQ(ORV::eARCHIVE_OK, archive.EndSave());
  return out.data;
}

// The archive's root object as classId, with a reference of the caller's
// own; null on any failure, whose result goes to *result when given. Plain
// objects (managers) handed out belong to the caller.
template <class T>
T* LoadOne(const std::vector<uint8_t>& bytes, uint32_t classId, ORV::eArchiveResult* result = nullptr) {
  ORV::MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  ORV::Archive reader;
  T* object = nullptr;
  if (reader.BeginLoad(in) == ORV::eARCHIVE_OK) reader.LoadObject(object, classId);
  const ORV::eArchiveResult r = reader.GetLastResult();
  if (result) *result = r;
  if (r != ORV::eARCHIVE_OK) return nullptr;
  if constexpr (std::is_base_of_v<ORV::Object, T>) {
    if (object) object->AddRef();
  }
  reader.EndLoad();
  return object;
}

}  // namespace archivetest
