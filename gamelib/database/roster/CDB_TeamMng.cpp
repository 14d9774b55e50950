/*
 * Keeps the team list in the registry's team slot while it exists.
 */
#include "gamelib/database/roster/CDB_TeamMng.h"

#include "gamelib/database/master/DBRegistry.h"

CDB_TeamMng::CDB_TeamMng() { DB::RegisterManager(DB::SLOT_TEAMS, this); }
CDB_TeamMng::~CDB_TeamMng() { DB::UnregisterManager(DB::SLOT_TEAMS, this); }
