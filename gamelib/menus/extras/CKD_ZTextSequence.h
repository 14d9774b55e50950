// CKD_ZTextSequence: walks the keys of a credits dictionary. Groups are
// the keys "<group prefix><g>" (g = 1, 2, ...) at column 0, up to the first
// missing; a group's lines are the columns of "<line prefix><g>_<l>" for
// l = 1, 2, ... (line 0 from column 1 on), up to the first line without a
// column 0. The entries handed out live in the sequence; it holds at most
// kEntries of them and then hands out none.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plyxplayer/ZTextEntry.h"

class CKD_ZTextSequence {
 public:
  static constexpr int kEntries = 400;
  // Whether a dictionary has a text at a key's column.
  using HasText = bool (*)(void* context, const char* key, uint16_t column);

  CKD_ZTextSequence(HasText hasText, void* context, const char* groupPrefix = "C_MAIN",
                    const char* linePrefix = "C_GROUP");

  // The next group's title, or null when the groups (or the entries) end.
  const CKD_ZTextEntry* NextGroup();
  // The next line of the current group, or null when the group ends.
  const CKD_ZTextEntry* NextLine();
  void ResetLine() { m_iLine = 0; }
  int GetUsed() const { return m_iUsed; }

 private:
  const CKD_ZTextEntry* HandOut(const char* key, uint16_t column);

  HasText m_pfHasText;
  void* m_pContext;
  int32_t m_iGroup = 0;
  int32_t m_iLine = 0;
  int32_t m_iColumn = 0;
  std::string m_sGroupPrefix;
  std::string m_sLinePrefix;
  CKD_ZTextEntry m_aoEntries[kEntries];
  int m_iUsed = 0;
  bool m_bFullReported = false;
};
