// libFuzzer target: the database's member walk loading arbitrary images for
// every save category (weekend and championship in both game modes, the
// training ghosts with the player's ghost), and the advice queue's and the
// ghost manager's own walks. A load either
// succeeds or leaves the database as it was; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/telemetry/CVOS_GhostManager.h"
#include "gamelib/database/master/DBTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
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
