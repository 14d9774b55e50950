// CDB_TeamMng: the team list of "Data\DB_Teams.xml". Riders name their team
// by key; the bike physics link loads one parameter set per team.
#pragma once

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/roster/CDB_Team.h"

class CDB_TeamMng : public CDB_BasicManager<CDB_Team> {
 public:
  CDB_TeamMng();
  ~CDB_TeamMng() override;

  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path) { return LoadByTag(path, u"Team"); }
};
