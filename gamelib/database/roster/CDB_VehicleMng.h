// CDB_VehicleMng: the bike list of "Data\DB_Vehicles.xml". Teams name their
// bike by key, and the bike settings list keeps one record per distinct
// settings key of this list.
#pragma once

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/roster/CDB_Vehicle.h"

class CDB_VehicleMng : public CDB_BasicManager<CDB_Vehicle> {
 public:
  CDB_VehicleMng();
  ~CDB_VehicleMng() override;

  // The generic load by "Vehicle", then each bike learns its position.
  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path);
};
