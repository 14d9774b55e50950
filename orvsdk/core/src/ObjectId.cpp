// Object identifiers.
#include "orv/ObjectId.h"

#include "orv/GArchive.h"
#include "orv/Hash.h"

namespace ORV {

// Constructed first and destroyed last among the library's statics: ids in
// other static objects may still release their names at unload.
GMem CObjectId::m_safetyGMem __attribute__((init_priority(101)));
TString<char> CObjectId::m_sSerializationString __attribute__((init_priority(102)));

TString<char>* CObjectId::NewName(const TString<char>& text) {
  return GMemNew<TString<char>>(gmem, "", 0, "", text);
}

void CObjectId::FreeName() {
  if (m_pName && m_pName != &m_sSerializationString) GMemDelete(gmem, m_pName);
  m_pName = nullptr;
}

CObjectId::CObjectId() : m_uNameHash(0), m_pName(GMemNew<TString<char>>(gmem, "", 0, "")), m_uReserved(0) {}

CObjectId::CObjectId(const TString<char>& name)
    : m_uNameHash(Hash64(name.c_str())), m_pName(NewName(name)), m_uReserved(0) {}

CObjectId::CObjectId(const CObjectId& other) : m_uNameHash(other.m_uNameHash), m_pName(nullptr), m_uReserved(0) {
  if (other.m_pName == &m_sSerializationString)
    m_pName = &m_sSerializationString;
  else
    m_pName = NewName(other.DebugGetName());
}

CObjectId::CObjectId(GArchive&) {}

CObjectId::~CObjectId() { FreeName(); }

CObjectId& CObjectId::operator=(const CObjectId& other) {
  if (&other == this) return *this;
  m_uNameHash = other.m_uNameHash;
  if (!m_pName || m_pName == &m_sSerializationString)
    m_pName = NewName(other.DebugGetName());
  else
    *m_pName = other.DebugGetName();
  return *this;
}

uint64_t CObjectId::SetName(const TString<char>& name) {
  m_uNameHash = Hash64(name.c_str());
  if (!m_pName || m_pName == &m_sSerializationString)
    m_pName = NewName(name);
  else if (m_pName != &name)
    *m_pName = name;
  return m_uNameHash;
}

bool CObjectId::HasOwnName() const { return m_pName && m_pName != &m_sSerializationString; }

bool CObjectId::IsEqual(const char* text) const {
  if (!text) text = "";
  if (Hash64(text) != m_uNameHash) return false;
  return !HasOwnName() || NameTextsMatch(m_pName->c_str(), text);
}

bool CObjectId::operator==(const CObjectId& other) const {
  if (m_uNameHash != other.m_uNameHash) return false;
  // Only the hash is known of an id loaded from an image.
  if (!HasOwnName() || !other.HasOwnName()) return true;
  return NameTextsMatch(m_pName->c_str(), other.m_pName->c_str());
}

const TString<char>& CObjectId::DebugGetName() const { return m_pName ? *m_pName : m_sSerializationString; }

// Image: the hash at 0, the name pointer at 8 (not kept: a loaded id holds
// only its hash, named by the shared serialization string), a word at 12.
unsigned CObjectId::Serialize(GArchive& archive) {
  if (archive.GetMode() == GArchive::Mode::Sizing) return 16;
  uint32_t low = static_cast<uint32_t>(m_uNameHash), high = static_cast<uint32_t>(m_uNameHash >> 32);
  archive.Plain(0, low);
  archive.Plain(4, high);
  archive.Blank(8);
  archive.Blank(12);
  if (archive.IsLoading() && !archive.WalkFailed()) SetNameHashOnly(uint64_t(high) << 32 | low);
  return 16;
}

}  // namespace ORV
