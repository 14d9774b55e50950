// CDB_PilotMng: the rider list of "Data\DB_Pilots.xml", in table order (the
// order of grids, championships and the session simulation). Its member
// walk carries every rider's lock state and career numbers in the profile.
#pragma once

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/roster/CDB_Pilot.h"

class CDB_PilotMng : public CDB_BasicManager<CDB_Pilot> {
 public:
  CDB_PilotMng();
  ~CDB_PilotMng() override;
  // The rider list of the running game (the last one constructed), or null.
  static CDB_PilotMng* Instance();

  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path) { return LoadByTag(path, u"Pilot"); }

  // Sizes list to the riders of team and fills it with them in table order.
  // The list is a count-prefixed block of the engine allocator (DB::NewArray)
  // or null; it is reallocated only when its size changes. Answers the count.
  uint32_t GetTeamPilots(const CDB_Team* team, CDB_Pilot**& list) const;

  // Offers every locked rider that belongs to a deck to the award manager
  // again. Riders are read before the awards file, so at read time no deck
  // exists; the master loader calls this once the decks are there.
  void RegisterDeckItems() const;

  // For each rider in table order: its key, then its walk. Loading stops at
  // the first key that names no rider and fails the whole load.
  void Serialize(uint16_t id) override;
};
