// An object identifier: a name with its 64-bit hash (Hash64). Ids compare
// by hash; when both ids carry their names, the names must match too, so
// two distinct long names that share their hashed prefix stay distinct.
#pragma once

#include <cstdint>

#include "orv/Memory.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class GArchive;

class ORV_API CObjectId {
 public:
  // Hash 0 and an empty name of its own.
  CObjectId();
  CObjectId(const TString<char>& name);
  CObjectId(const CObjectId& other);
  // Memory-image construction: the fields stay as loaded.
  explicit CObjectId(GArchive& archive);
  ~CObjectId();

  CObjectId& operator=(const CObjectId& other);

  // Stores Hash64 of the text and a copy of it; answers the new hash.
  uint64_t SetName(const TString<char>& name);
  uint64_t GetNameHash() const { return m_uNameHash; }
  // Hash64 of text equals the hash (and, when this id has its name, the
  // names match).
  bool IsEqual(const char* text) const;
  bool operator==(const CObjectId& other) const;
  bool operator!=(const CObjectId& other) const { return !(*this == other); }
  const TString<char>& DebugGetName() const;
  // True when the id holds a name of its own (not one loaded from an image).
  bool HasOwnName() const;
  // Keeps only a hash, without a name of its own (as ids loaded from an
  // image or from an archive that stored no name).
  void SetNameHashOnly(uint64_t hash) {
    FreeName();
    m_pName = &m_sSerializationString;
    m_uNameHash = hash;
  }

  // Memory-image walk; answers 16.
  unsigned Serialize(GArchive& archive);

 private:
  TString<char>* NewName(const TString<char>& text);
  void FreeName();

  uint64_t m_uNameHash;
  TString<char>* m_pName;  // own string, or the shared serialization string
  uint32_t m_uReserved;

  // Holds the allocator while the shared string lives.
  static GMem m_safetyGMem;
  // The name of ids loaded from an image (their text is not kept).
  static TString<char> m_sSerializationString;
};

}  // namespace ORV
