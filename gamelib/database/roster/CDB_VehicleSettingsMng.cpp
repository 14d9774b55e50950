/*
 * Builds the shared set-up records from the bike list and one XML description, and maps each save
 * slot to a record. Load looks up the bike manager in the registry, so the bikes must be loaded
 * first. Without one it still succeeds, with every record at its construction values.
 */
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"

#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/master/DBRegistry.h"

CDB_VehicleSettingsMng::CDB_VehicleSettingsMng() { DB::RegisterManager(DB::SLOT_BIKE_SETTINGS, this); }
CDB_VehicleSettingsMng::~CDB_VehicleSettingsMng() { DB::UnregisterManager(DB::SLOT_BIKE_SETTINGS, this); }

bool CDB_VehicleSettingsMng::Load(const char* path) {
  Clear();
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  m_poItems = DB::NewArray<CDB_VehicleSettings>(kRecords);
  if (!m_poItems) {
    DB::CloseDocument(doc);
    return false;
  }
  m_uCount = kRecords;
  auto* bikes = static_cast<CDB_VehicleMng*>(DB::GetManager(DB::SLOT_BIKES));
  uint32_t filled = 0;
  for (uint32_t b = 0; bikes && b < bikes->GetCount() && filled < kRecords; ++b) {
    const CDB_Vehicle& bike = *bikes->GetItem(b);
    bool held = false;
    // Only the first bike with a given settings key makes a record: keys A, B, A give two records,
    // with bike indexes 0 and 1.
    for (uint32_t i = 0; i < filled && !held; ++i) held = m_poItems[i].m_oKey == bike.m_oSettingsKey;
    if (held) continue;
    CDB_VehicleSettings& r = m_poItems[filled++];
    // The same document is read again for each record, so all filled records start with equal
    // values.
    r.ReadXML(DB::RootOf(doc));
    r.m_iBikeIndex = static_cast<int32_t>(b);
    r.m_oKey = bike.m_oSettingsKey;
  }
  DB::CloseDocument(doc);
  return true;
}

void CDB_VehicleSettingsMng::SetRaceLaps(int32_t laps) {
  for (uint32_t i = 0; i < m_uCount; ++i) m_poItems[i].m_oTyres.m_iRaceLaps = laps < 3 ? 3 : laps;
}

void CDB_VehicleSettingsMng::ResetAllToDefaults() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_poItems[i].ResetToDefaults();
}

void CDB_VehicleSettingsMng::SetMode(int32_t mode) {
  if (m_iMode == 1 && mode == 0) ResetAllToDefaults();
  m_iMode = mode;
}

void CDB_VehicleSettingsMng::Serialize(uint16_t id) {
  if (!(id & 0x100)) return;
  // Slot 0x101 is record 0 and 0x107 is record 6. For 0x100 the subtraction wraps round, which the
  // test below catches.
  uint32_t record = static_cast<uint32_t>(id) - 0x101;
  if (id < 0x101 || record >= m_uCount) {
    FailPass();  // no record for this slot
    return;
  }
  SerializeObj(&m_poItems[record], id);
}
