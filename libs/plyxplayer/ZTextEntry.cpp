/*
 * Holds either a key with its argument or an owned copy of a literal. The setters call Clear
 * before they store the new kind, so the two never stand together. Assignment copies whichever
 * kind the other entry holds, and the copy constructor goes through assignment.
 */
#include "libs/plyxplayer/ZTextEntry.h"

#include <cstring>

namespace {

size_t ZTextEntryLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

CKD_ZTextEntry::~CKD_ZTextEntry() { Clear(); }

CKD_ZTextEntry::CKD_ZTextEntry(const CKD_ZTextEntry& other) { *this = other; }

CKD_ZTextEntry& CKD_ZTextEntry::operator=(const CKD_ZTextEntry& other) {
  if (this == &other) return *this;
  if (other.m_pszLiteral) {
    SetLiteral(other.m_pszLiteral);
  } else {
    Clear();
    std::memcpy(m_szKey, other.m_szKey, sizeof m_szKey);
    m_uArgument = other.m_uArgument;
  }
  return *this;
}

void CKD_ZTextEntry::SetId(const char* key, uint16_t argument) {
  Clear();
  if (!key) return;
  size_t length = std::strlen(key);
  // A key cut short would name another text: refuse it whole.
  if (length >= kKeySize) return;
  // The length is at most 47 here, so the terminator still fits in the 48 bytes.
  std::memcpy(m_szKey, key, length + 1);
  m_uArgument = argument;
}

void CKD_ZTextEntry::SetLiteral(const char16_t* text) {
  if (text == m_pszLiteral) return;
  char16_t* copy = nullptr;
  if (text && text[0]) {
    size_t length = ZTextEntryLength(text);
    // The copy is complete before Clear frees the old literal, so text may point into that
    // literal.
    copy = new char16_t[length + 1];
    std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  }
  Clear();
  m_pszLiteral = copy;
}

void CKD_ZTextEntry::Clear() {
  delete[] m_pszLiteral;
  m_pszLiteral = nullptr;
  m_szKey[0] = 0;
  m_uArgument = 0;
}

bool CKD_ZTextEntry::operator==(const CKD_ZTextEntry& other) const {
  // A literal never equals a key; two literals compare by length first, so memcmp stays inside
  // both.
  if (m_pszLiteral || other.m_pszLiteral) {
    if (!m_pszLiteral || !other.m_pszLiteral) return false;
    size_t n = ZTextEntryLength(m_pszLiteral);
    return n == ZTextEntryLength(other.m_pszLiteral) && std::memcmp(m_pszLiteral, other.m_pszLiteral, n * 2) == 0;
  }
  return std::strcmp(m_szKey, other.m_szKey) == 0 && m_uArgument == other.m_uArgument;
}
