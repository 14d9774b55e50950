// libFuzzer target: arbitrary final results, as peers would report them,
// into the online race kind's results and the online championship's
// scoring. Positions, identity words and flags come from the input; the
// tables must stay within their twelve entries and nothing may crash.
//
// Seeds (ORV_FUZZ_SEEDS): final results as a finished race reports them
// (places from the first, race and best times, one rider who left), in the
// harness's record layout, for a quick race and a championship.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

constexpr size_t kRecord = 20;

// The input through the race and the championship; the number of places
// the race gave to players (-1 when the input was too short to start).
int32_t TakeResults(const uint8_t* data, size_t size) {
  static CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->m_poRaceMng || !db->m_poOLChampionship || size < 2) return -1;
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
  int32_t taken = 0;  // places given to a player
  for (int32_t i = 0; i < race->GetResultCount(); ++i) taken += race->GetRaceResultEntry(i)->m_pPlayerResult != nullptr;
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
  return taken;
}

// One record in the harness's layout.
void AppendResult(std::vector<uint8_t>& out, uint8_t player, float raceTime, float bestTime, int32_t place,
                  bool left) {
  uint8_t r[kRecord] = {player, 0};
  std::memcpy(r + 2, &raceTime, 4);
  std::memcpy(r + 6, &bestTime, 4);
  std::memcpy(r + 10, &place, 4);
  r[14] = left ? 1 : 0;
  out.insert(out.end(), r, r + kRecord);
}

void Keep(const char* dir, const char* name, const std::vector<uint8_t>& bytes, int32_t results) {
  if (TakeResults(bytes.data(), bytes.size()) != results) {
    std::fprintf(stderr, "seed %s: the race did not take its %d results\n", name, results);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  // Two players, a quick race of one event: both finish.
  std::vector<uint8_t> two = {2, 2};
  AppendResult(two, 1, 70.1f, 70.1f, 0, false);
  AppendResult(two, 0, 72.4f, 72.4f, 1, false);
  Keep(dir, "two_finish", two, 2);
  // Four players, a championship of three races: three finish, one left.
  std::vector<uint8_t> four = {4, 3 << 1 | 1};
  AppendResult(four, 2, 140.5f, 69.0f, 0, false);
  AppendResult(four, 0, 141.2f, 69.8f, 1, false);
  AppendResult(four, 3, 150.9f, 73.3f, 2, false);
  AppendResult(four, 1, -1.f, 75.0f, 3, true);
  Keep(dir, "four_one_left", four, 4);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TakeResults(data, size);
  return 0;
}
