// Fuzz target: what a peer can send online play. The first byte picks the
// reader: 0 a player record, 1 a match record, 2 a session message
// reaching the host from a member, 3 one reaching a member from its host
// (messages the session does not know go on to a race session listening
// there), 4 a spectator snapshot. A host and a guest met in a lobby over loopback once serve every
// input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/SpectatorSnapshot.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

using namespace ONLINE;

struct FuzzRaceSink : INetRaceMessageListener {
  uint32_t bytes = 0;
  void OnMessage(uint8_t, const uint8_t* data, uint32_t size, uint64_t) override {
    // Summing reads each byte that size announces, so a size larger than the buffer really touches
    // the memory behind it, where a memory checker can report it.
    for (uint32_t i = 0; i < size; ++i) bytes += data[i];
  }
};

// Member order matters: the service is declared before the peers that use it and so outlives them,
// and race, built on the guest's session, is destroyed before the guest.
struct LobbyPair {
  NET::test::FakeService service;
  std::unique_ptr<test::OnlinePeer> host, guest;
  std::unique_ptr<COnlineRaceSession> race;
  FuzzRaceSink sink;
  NET::COLS_NetPlayer* guestOnHost = nullptr;
  NET::COLS_NetPlayer* hostOnGuest = nullptr;
  bool ready = false;

  LobbyPair() {
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    // The network's time moves with the peers' frames (test::RunPeersUntil).
    NET::SetNetClockSource(&NET::test::ManualClock::Read);
    SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    host.reset(new test::OnlinePeer(service, 0x1111, "Host"));
    guest.reset(new test::OnlinePeer(service, 0x2222, "Guest"));
    // Any early return leaves ready false. As the pair is built once per process, message inputs
    // are then ignored for the whole run.
    if (!host->manager->LoginMatchMaker() || !guest->manager->LoginMatchMaker()) return;
    MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
    host->manager->CreateMatch(m);
    std::vector<test::OnlinePeer*> both = {host.get(), guest.get()};
    // The guest searches only after the host has a session, so that there is a match for it to
    // find.
    if (!test::RunPeersUntil(both, [&] { return host->Session() != nullptr; })) return;
    guest->manager->QuickMatch(1, GAMEMODE_OL_QUICKRACE);
    if (!test::RunPeersUntil(both, [&] {
          return guest->Session() && guest->Session()->GetInternalState() == SESSION_STATE_LOBBY;
        }))
      return;
    // Each side looks up the other's machine id. The two results serve as the senders of the
    // fuzzed messages: guestOnHost for target 2, hostOnGuest for target 3.
    guestOnHost = host->MM().GetPlayerByMachineId(0x2222);
    hostOnGuest = guest->MM().GetPlayerByMachineId(0x1111);
    race.reset(new COnlineRaceSession(*guest->Session()));
    race->AddMessageListener(&sink);
    ready = guestOnHost && hostOnGuest;
  }
};

// Puts the selector byte in front of the stream's bytes, the layout the fuzz entry point takes
// apart again: target 3 is stored as 3, and 3 % 5 picks reader 3.
std::vector<uint8_t> FuzzInput(uint8_t target, const NET::BitStream& s) {
  std::vector<uint8_t> v = {target};
  v.insert(v.end(), s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
  return v;
}

// Makes one valid input for each record and message kind below with the game's own serializers, so
// fuzzing starts from data that gets past the first checks. A change of format carries over to the
// seeds when they are written again.
void WriteSeeds(const char* dir) {
  SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
  PlayerData p;
  p.m_uPlayerId = 0x2222;
  NET::BitStream player(32);
  p.Serialize(player);
  fuzzseeds::Write(dir, "player_record", FuzzInput(0, player));
  MatchData m;
  NET::BitStream match(80);
  m.Serialize(match);
  fuzzseeds::Write(dir, "match_record", FuzzInput(1, match));
  NET::BitStream data(32);
  data.WriteUInt8('B');
  p.Serialize(data);
  fuzzseeds::Write(dir, "player_data_message", FuzzInput(2, data));
  NET::BitStream config(80);
  config.WriteUInt8('F');
  config.WriteUInt8(0);
  m.Serialize(config);
  fuzzseeds::Write(dir, "match_config_message", FuzzInput(3, config));
  NET::BitStream timer(8);
  timer.WriteUInt8('@');
  // Three zero bytes place the 32-bit value at offset 4, which makes the message 1 + 3 + 4 = 8
  // bytes long.
  for (int i = 0; i < 3; ++i) timer.WriteUInt8(0);
  timer.WriteUInt32(20000);
  fuzzseeds::Write(dir, "lobby_timer", FuzzInput(3, timer));
  SpectatorSnapshot snapshot;
  snapshot.m_uCount = 2;
  snapshot.m_aEntries[0].m_uPlayerId = 0x1111;
  snapshot.m_aEntries[1].m_uPlayerId = 0x2222;
  NET::BitStream standings(64);
  snapshot.Write(standings);
  fuzzseeds::Write(dir, "spectator_snapshot", FuzzInput(4, standings));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The network memory pool is set up once, before the first stream or peer is made; later inputs
  // find it ready.
  if (!NET::NetMemoryManager::IsInitialized())
    NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE);
  if (size < 1) return 0;
  // The remainder gives every first byte a reader, so no input is wasted: 7, for example, picks
  // reader 2.
  const uint8_t target = data[0] % 5;
  const uint8_t* body = data + 1;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  if (target == 0) {
    NET::BitStream s(body, n);
    PlayerData p;
    // The result is ignored, since refusing a malformed record is a normal outcome; only a crash
    // or a memory error counts.
    p.Deserialize(s);
    return 0;
  }
  if (target == 1) {
    // This target returns before the lobby pair is built, so the track names cannot be left to the
    // pair's constructor.
    SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    NET::BitStream s(body, n);
    MatchData m;
    m.Deserialize(s);
    return 0;
  }
  if (target == 4) {
    NET::BitStream s(body, n);
    SpectatorSnapshot snapshot;
    snapshot.Read(s);
    return 0;
  }
  // Built by the first input that needs it. The sessions keep their state between inputs, so a
  // failure may depend on messages that came earlier and not repeat from its own input alone.
  static LobbyPair pair;
  if (!pair.ready) return 0;
  // A copy the size of the input, so that reading past it is seen.
  std::vector<uint8_t> message(body, body + n);
  // The session is asked for again on each input, because an earlier message may have ended it;
  // without one the input does nothing.
  if (target == 2 && pair.host->Session())
    pair.host->Session()->OnMessage(message.data(), n, pair.guestOnHost);
  else if (target == 3 && pair.guest->Session())
    pair.guest->Session()->OnMessage(message.data(), n, pair.hostOnGuest);
  return 0;
}
