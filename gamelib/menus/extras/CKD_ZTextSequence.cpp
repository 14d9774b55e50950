/*
 * Walks numbered dictionary keys and hands out a text entry for each one that exists. Read a
 * group's lines until NextLine returns null, and call ResetLine before the lines of the next
 * group, since NextGroup resets neither line nor column.
 */
#include "gamelib/menus/extras/CKD_ZTextSequence.h"

#include <cstdio>

#include "orv/Report.h"

CKD_ZTextSequence::CKD_ZTextSequence(HasText hasText, void* context, const char* groupPrefix, const char* linePrefix)
    : m_pfHasText(hasText),
      m_pContext(context),
      m_sGroupPrefix(groupPrefix ? groupPrefix : "C_MAIN"),
      m_sLinePrefix(linePrefix ? linePrefix : "C_GROUP") {}

const CKD_ZTextEntry* CKD_ZTextSequence::HandOut(const char* key, uint16_t column) {
  if (!m_pfHasText || !m_pfHasText(m_pContext, key, column)) return nullptr;
  // Credits needing more entries than the sequence holds end there.
  if (m_iUsed >= kEntries) {
    if (!m_bFullReported) ORV::Report("CKD_ZTextSequence: more than %d credits texts; the rest is left out", kEntries);
    m_bFullReported = true;
    return nullptr;
  }
  // Entries are never reused, and the array does not move, so earlier pointers stay valid as long
  // as the sequence does.
  CKD_ZTextEntry& e = m_aoEntries[m_iUsed++];
  e.SetId(key, column);
  return &e;
}

const CKD_ZTextEntry* CKD_ZTextSequence::NextGroup() {
  ++m_iGroup;
  char key[96];
  std::snprintf(key, sizeof key, "%s%i", m_sGroupPrefix.c_str(), static_cast<int>(m_iGroup));
  return HandOut(key, static_cast<uint16_t>(m_iColumn));
}

const CKD_ZTextEntry* CKD_ZTextSequence::NextLine() {
  char key[96];
  // With columns 1 and 2 present in C_GROUP1_0, the third call misses column 3 and hands out
  // C_GROUP1_1 at column 0.
  ++m_iColumn;
  std::snprintf(key, sizeof key, "%s%i_%i", m_sLinePrefix.c_str(), static_cast<int>(m_iGroup),
                static_cast<int>(m_iLine));
  if (const CKD_ZTextEntry* e = HandOut(key, static_cast<uint16_t>(m_iColumn & 0xFFFF))) return e;
  // The key's columns are over: the next line from its column 0.
  ++m_iLine;
  m_iColumn = 0;
  std::snprintf(key, sizeof key, "%s%i_%i", m_sLinePrefix.c_str(), static_cast<int>(m_iGroup),
                static_cast<int>(m_iLine));
  return HandOut(key, 0);
}
