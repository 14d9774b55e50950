// libFuzzer target: the database's member walk loading arbitrary images for
// every save category (weekend and championship in both game modes, the
// training ghosts with the player's ghost), and the advice queue's and the
// ghost manager's own walks. A load either
// succeeds or leaves the database as it was; nothing crashes.
//
// Seeds (ORV_FUZZ_SEEDS): the category word followed by the database's own
// save image of that category (the profile, a weekend, a started
// championship, the training ghosts, each bike settings record), saved
// from a database made as the target makes its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz_memory_file.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/telemetry/CVOS_GhostManager.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

constexpr uint32_t kBikeSettings = 2;

// The database the target loads into and the seeds are saved from: a bare
// one with a small roster of its own, enough to start a championship (a
// full field of riders, a one-event calendar read through the database's
// own reader) and to give bike settings slots 0x101 and 0x102 a record.
CDB_QRBDatabase* MakeDatabase() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->m_poPilots || !db->m_poVehicleSettings || !db->m_poChampionshipEvents) return db;
  CDB_PilotMng& riders = *db->m_poPilots;
  riders.Clear();
  riders.m_poItems = DB::NewArray<CDB_Pilot>(DB::TOTAL_COMPETITORS);
  riders.m_uCount = riders.m_poItems ? DB::TOTAL_COMPETITORS : 0;
  for (uint32_t i = 0; i < riders.m_uCount; ++i)
    riders.m_poItems[i].m_oKey = SDB_Key(("R_Fuzz" + std::to_string(i)).c_str());
  CDB_VehicleSettingsMng& settings = *db->m_poVehicleSettings;
  settings.Clear();
  settings.m_poItems = DB::NewArray<CDB_VehicleSettings>(kBikeSettings);
  settings.m_uCount = settings.m_poItems ? kBikeSettings : 0;
  for (uint32_t i = 0; i < settings.m_uCount; ++i) {
    settings.m_poItems[i].m_oKey = SDB_Key(("VS_Fuzz" + std::to_string(i)).c_str());
    settings.m_poItems[i].m_iBikeIndex = static_cast<int32_t>(i);
  }
  static const std::vector<uint8_t> calendar = xmlseeds::BmlOf(
      "<ChampionshipDB><Event key=\"EV_Fuzz\"><Date>14/9/2008</Date><Weekday>Sunday</Weekday></Event>"
      "</ChampionshipDB>");
  fuzz_db::ServeFromMemory(calendar.data(), calendar.size());
  db->m_poChampionshipEvents->Load("Data\\DB_Championship.xml");
  return db;
}

// The image of one category in the given game mode (none: 0), checked to
// load back into the database it came from.
void KeepCategory(const char* dir, CDB_QRBDatabase* db, uint16_t id, int32_t mode) {
  if (mode) db->SetGameMode(mode);
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  const uint32_t size = db->GetSize(id);
  bytes.resize(2 + size);
  uint32_t written = 0;
  const bool saved = db->Save(id, bytes.data() + 2, size, &written) && written == size;
  const bool loads = saved && db->Load(id, bytes.data() + 2, size, nullptr);
  if (mode) db->ClearGameMode();
  if (!loads) {
    std::fprintf(stderr, "seed for category %u: the saved image does not load\n", id);
    std::exit(1);
  }
  fuzzseeds::Write(dir, "category_" + std::to_string(id), bytes);
}

void WriteSeeds(const char* dir) {
  CDB_QRBDatabase* db = MakeDatabase();
  if (!db) std::exit(1);
  KeepCategory(dir, db, 0, 0);
  KeepCategory(dir, db, 1, DB::WEEKEND);
  KeepCategory(dir, db, 48, 0);
  for (uint16_t record = 0; record < kBikeSettings; ++record) KeepCategory(dir, db, 0x101 + record, 0);
  // A championship image holds its season only once one is started.
  db->SetGameMode(DB::CHAMPIONSHIP);
  CDB_Championship* championship = db->m_poRaceMng ? db->m_poRaceMng->m_poChampionship : nullptr;
  if (!championship || !championship->Start()) {
    std::fprintf(stderr, "seed for category 2: no championship starts\n");
    std::exit(1);
  }
  KeepCategory(dir, db, 2, 0);
  db->ClearGameMode();
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDB_QRBDatabase* db = MakeDatabase();
  static CVOS_GhostManager ghosts;
  if (!db || size < 2) return 0;
  KD_SetGhostSide(&ghosts);
  // The first two bytes choose the category; the rest is the image.
  uint16_t category = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t kCategories[] = {0, 1, 2, 8, 48, 80, 0x100, 0x108, 263, category};
  for (uint16_t id : kCategories) db->Load(id, data + 2, static_cast<uint32_t>(size - 2), nullptr);
  // The weekend walk prepares a weekend when it loads in WEEKEND mode.
  for (int32_t mode : {DB::WEEKEND, DB::CHAMPIONSHIP}) {
    db->SetGameMode(mode);
    db->Load(mode == DB::WEEKEND ? 1 : 2, data + 2, static_cast<uint32_t>(size - 2), nullptr);
    db->ClearGameMode();
  }
  ghosts.Load(category & 1 ? 48 : 80, data + 2, static_cast<uint32_t>(size - 2), nullptr);
  static CDB_Ranking ranking(DB::TOTAL_COMPETITORS);
  ranking.Load(category, data + 2, static_cast<uint32_t>(size - 2), nullptr);
  static CDB_VehicleSettings settings;
  settings.Load(category & 1 ? 48 : 80, data + 2, static_cast<uint32_t>(size - 2), nullptr);
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance()) {
    advices->Load(1, data + 2, static_cast<uint32_t>(size - 2), nullptr);
    advices->Clear();
  }
  return 0;
}
