// Arbitrary messages into the online race manager of a host and of a
// client, from any sender: the first byte picks the receiver and the
// sender, the rest is the message (its first byte the kind). Each race is
// made once and brought to racing by a scripted exchange, so that the
// state exchange and the results are reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/tests/FakeRaceSession.h"

namespace {

constexpr uint64_t kFuzzIds[3] = {0x11, 0x22, 0x33};

struct FuzzPeers {
  nettest::FakeHub hub;
  nettest::FakeRaceSession host{hub, kFuzzIds[0], true};
  nettest::FakeRaceSession client{hub, kFuzzIds[1], false};
  CDB_OLPlayer players[2][2];
  CRaceOnline* races[2] = {};

  FuzzPeers() {
    SetSimulationFrequency(60.0f);
    hub.peers = {&host, &client};
    nettest::FakeRaceSession* sessions[2] = {&host, &client};
    for (int p = 0; p < 2; ++p) {
      auto* params = DB::New<SKD_RaceParameters>();
      params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
      params->m_iLaps = 2;
      params->m_iRiderCount = 2;
      for (int i = 0; i < 2; ++i) {
        players[p][i].m_auIds[0] = static_cast<uint32_t>(kFuzzIds[i]);
        players[p][i].m_bLocal = i == p;
        SKD_VehicleEntry* e = params->NewEntry(i);
        e->m_pOnlinePlayer = &players[p][i];
        e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == p ? 0 : SKD_VehicleEntry::REMOTE);
      }
      SetNetRaceSession(sessions[p]);
      races[p] = new CRaceOnline;
      races[p]->Init(params, nullptr);
      races[p]->Reset();
      races[p]->StartProcedure();
    }
    SetNetRaceSession(nullptr);
    const uint32_t end = hub.now + 30000;
    while (hub.now < end && races[1]->GetManager()->GetSyncState() != CNetOnlineRaceMng::SYNC_RACING) {
      hub.now += 17;
      races[0]->UpdateFrame(0.017f, 0.017f);
      races[1]->UpdateFrame(0.017f, 0.017f);
      hub.Pump();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzPeers peers;
  if (size < 2 || size > 4096) return 0;
  CRaceOnline* to = peers.races[data[0] & 1];
  const uint64_t from = kFuzzIds[(data[0] >> 1) % 3];
  std::vector<uint8_t> message(data + 1, data + size);
  to->GetManager()->OnMessage(message[0], message.data(), static_cast<uint32_t>(message.size()), from);
  // A frame, so that whatever was accepted is applied and answered.
  peers.hub.now += 17;
  to->UpdateFrame(0.017f, 0.017f);
  peers.hub.queue.clear();
  return 0;
}
