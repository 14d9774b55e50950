/*
 * Appends id and name pairs to a fixed table and finds a name by scanning the entries in use.
 */
#include "libs/plyxplayer/ZExportAssets.h"

#include <cstring>

#include "orv/Report.h"

bool CKD_ZExportAssets::AddAssets(uint16_t id, const char* name) {
  if (!name) {
    ORV::Report("CKD_ZExportAssets::AddAssets: Invalid Name for an exported assets");
    return false;
  }
  // Comes before the capacity test, so a repeated id is refused without a report even when the
  // table is full.
  if (GetName(id)) return false;
  if (m_uCount >= kMaxAssets) {
    ORV::Report("CKD_ZExportAssets::AddAssets: Not enought slots to contain all the exported assets");
    return false;
  }
  const size_t length = std::strlen(name);
  // A length of 23 passes and, with its terminator, fills the 24-byte field; 24 is refused.
  if (length > static_cast<size_t>(kMaxNameLength)) {
    ORV::Report("CKD_ZExportAssets::AddAssets: Assets Name too Long (%s)", name);
    return false;
  }
  SEntry& e = m_aEntries[m_uCount++];
  e.id = id;
  std::memcpy(e.name, name, length + 1);
  return true;
}

const char* CKD_ZExportAssets::GetName(uint16_t id) const {
  // Stops at the count because Clear leaves old entries in place.
  for (uint16_t i = 0; i < m_uCount; ++i)
    if (m_aEntries[i].id == id) return m_aEntries[i].name;
  return nullptr;
}
