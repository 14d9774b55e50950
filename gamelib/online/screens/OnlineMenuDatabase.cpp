#include "gamelib/online/screens/OnlineMenuDatabase.h"

#include "gamelib/database/CDB_OLChampionship.h"
#include "gamelib/database/CDB_OLQuickRace.h"
#include "gamelib/database/CDB_Options.h"
#include "gamelib/database/CDB_QRBDatabase.h"
#include "gamelib/database/CDB_RaceMng.h"
#include "gamelib/database/DBTypes.h"

namespace OnlineMenuDb {

namespace {
CDB_OLQuickRace* OnlineRaceRecord() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_poRaceMng ? db->m_poRaceMng->m_poOLQuickRace : nullptr;
}
}  // namespace

int32_t GetGameMode() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eGameMode : DB::GAMEMODE_NONE;
}

void SetGameMode(int32_t mode) {
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->SetGameMode(mode);
}

CDB_OLChampionship* GetChampionship() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poOLChampionship : nullptr;
}

bool IsTeamChampionship() {
  CDB_OLChampionship* champ = GetChampionship();
  return champ && champ->m_bTeam;
}

bool IsTeamChampionshipMode() { return GetGameMode() == DB::ONLINE_CHAMPIONSHIP && IsTeamChampionship(); }

int32_t GetMatchType() {
  CDB_OLQuickRace* race = OnlineRaceRecord();
  return race ? race->m_iWord6 : 2;
}

void SetMatchType(int32_t type) {
  if (CDB_OLQuickRace* race = OnlineRaceRecord()) race->m_iWord6 = type;
}

CKD_OLMatchOptions* GetMatchOptions(EOptionsRecord which) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_Options* options = db ? db->m_poOptions : nullptr;
  if (!options) return nullptr;
  switch (which) {
    case kQuickSearch: return &options->m_oQuickSearch;
    case kChampSearch: return &options->m_oChampSearch;
    case kQuickCreate: return &options->m_oQuickRoom;
    case kChampCreate: return &options->m_oChampRoom;
  }
  return nullptr;
}

}  // namespace OnlineMenuDb
