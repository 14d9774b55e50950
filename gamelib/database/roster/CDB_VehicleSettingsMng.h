// CDB_VehicleSettingsMng: seven bike-settings records, one per distinct
// settings key of the bike list in bike order (records beyond the keys in
// use keep their construction values). Each bike-settings save slot holds
// one record.
#pragma once

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"

class CDB_VehicleSettingsMng : public CDB_BasicManager<CDB_VehicleSettings> {
 public:
  static constexpr uint32_t kRecords = 7;

  CDB_VehicleSettingsMng();
  ~CDB_VehicleSettingsMng() override;

  // Reads the one description of the file into a record per distinct
  // settings key of the registered bike list. False when the file cannot
  // be read.
  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path);
  // max(laps, 3) into every record.
  void SetRaceLaps(int32_t laps);
  void ResetAllToDefaults();
  // Leaving mode 1 for mode 0 puts every record back to its defaults.
  void SetMode(int32_t mode);
  int32_t GetMode() const { return m_iMode; }
  // Only with the bike-settings flag: record (id - 0x101).
  void Serialize(uint16_t id) override;

 private:
  int32_t m_iMode = 0;
};
