// CKD_ZExportAssets: the names a movie's ExportAssets records give to its
// characters (128 entries of an identifier and a name of at most 23
// characters). A placement without an instance name takes its character's
// exported name.
#pragma once

#include <cstdint>

class CKD_ZExportAssets {
 public:
  static constexpr int kMaxAssets = 128;
  static constexpr int kMaxNameLength = 23;

  // False when the name was not stored: null, too long (refused whole, so a
  // cut name can never match another object), the identifier already named
  // (the first name stays), or the table full.
  bool AddAssets(uint16_t id, const char* name);
  const char* GetName(uint16_t id) const;
  uint16_t GetCount() const { return m_uCount; }
  void Clear() { m_uCount = 0; }

 private:
  struct SEntry {
    uint16_t id;
    char name[kMaxNameLength + 1];
  };
  uint16_t m_uCount = 0;
  SEntry m_aEntries[kMaxAssets] = {};
};
