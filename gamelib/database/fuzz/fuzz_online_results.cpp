// libFuzzer target: arbitrary final results, as peers would report them,
// into the online race kind's results and the online championship's
// scoring. Positions, identity words and flags come from the input; the
// tables must stay within their twelve entries and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->m_poRaceMng || !db->m_poOLChampionship || size < 2) return 0;
  CDB_OLQuickRace* race = db->m_poRaceMng->m_poOLQuickRace;
  CDB_OLChampionship* champ = db->m_poOLChampionship;
  // Twelve players whose identity words are small numbers, so that inputs
  // hit them.
  const CDB_OLPlayer* players[CDB_OLQuickRace::kPlayers];
  int32_t teams[CDB_OLQuickRace::kPlayers];
  for (int32_t i = 0; i < CDB_OLQuickRace::kPlayers; ++i) {
    race->SetPlayer(i, u"P", nullptr, nullptr, i % 3, i == 0, static_cast<uint32_t>(i), 0);
    players[i] = race->GetPlayer(i);
    teams[i] = i % 3;
  }
  race->SetPlayerCount(data[0] % 13);
  db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  champ->Reset((data[1] & 1) != 0);
  champ->SetRaceCount(data[1] >> 1, (data[1] & 0x80) != 0);
  champ->Start(players, teams, race->GetPlayerCount(), players[0], 0, data[0]);
  data += 2;
  size -= 2;

  // The rest: records of final results, each 20 bytes.
  constexpr size_t kRecord = 20;
  SKD_OnlineResult results[16];
  int32_t n = 0;
  for (; n < 16 && size >= kRecord; ++n, data += kRecord, size -= kRecord) {
    SKD_OnlineResult& r = results[n];
    r.m_auIds[0] = data[0] % 16;
    r.m_auIds[1] = data[1] % 2;
    std::memcpy(&r.m_fRaceTime, data + 2, 4);
    std::memcpy(&r.m_fBestTime, data + 6, 4);
    std::memcpy(&r.m_iPosition, data + 10, 4);
    r.m_uLeft = data[14], r.m_uState1 = data[15], r.m_uState2 = data[16], r.m_uFurther = data[17];
  }
  race->TakeFinalResults(results, n);
  for (int32_t i = 0; i < n; ++i) race->StoreRiderResult(results[i].m_auIds[0], results[i].m_auIds[1], i);
  // The championship scores the table directly as well, for any session.
  champ->AddResults(n % 5 - 1, n % 2 ? 3 : 10, race->GetRaceResultEntry(0), n);
  champ->Advance(race->GetRaceResultEntry(0), n);
  champ->GetTeamRacePoints(1, n % 3);
  champ->IsLocalPlayerWinner();
  SDB_Key keys[16];
  uint64_t code = 0;
  std::memcpy(&code, results, sizeof code < sizeof results ? sizeof code : sizeof results);
  UnpackOnlineTrackList(code, n, keys);
  db->ClearGameMode();
  race->Reset();
  return 0;
}
