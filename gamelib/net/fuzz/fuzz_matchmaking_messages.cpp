// Fuzz target: what a peer can send the matchmaker. The first byte picks
// the reader: 0 a client record, 1 a player record, 2 a matchmaking message
// reaching the host from its client, 3 one reaching the client from its
// host, 4 a game or voice channel message. A host and a client joined over
// loopback once serve every input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/net/tests/MatchMakerHarness.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

using namespace NET;

// Two peers driven through a real create and join over one fake service. The service is declared
// first, so it outlives both peers when the members are destroyed in reverse order. Any step that
// fails or times out leaves ready false, and the message cases then return without delivering
// anything.
struct JoinedPair {
  test::FakeService service;
  std::unique_ptr<test::MMPeer> host;
  std::unique_ptr<test::MMPeer> client;
  bool ready = false;

  JoinedPair() {
    UGNetAddress::OverrideLocalAddress(0x7F000001u);
    host.reset(new test::MMPeer(service, 0x1001, "Host"));
    client.reset(new test::MMPeer(service, 0x2002, "Client"));
    if (!host->Start() || !client->Start()) return;
    COLS_NetSessionCreateFormat create;
    create.m_matchType = MATCH_STANDARD;
    create.m_publicSlots = 16;
    host->mm.CreateSession(&create);
    std::vector<test::MMPeer*> both = {host.get(), client.get()};
    if (!test::RunUntil(both, [&] { return host->mm.GetState() == MM_STATE_LOBBY; })) return;
    // The join target is read from the host's link only after the host has reached the lobby.
    COLS_NetHost target(host->link.hosted);
    client->mm.JoinSession(&target);
    // Both sides must count two members; one side alone could still be in the middle of the join.
    ready = test::RunUntil(both, [&] { return client->mm.GetNumClients() == 2 && host->mm.GetNumClients() == 2; });
  }
};

std::vector<uint8_t> Input(uint8_t target, const BitStream& s) {
  std::vector<uint8_t> v = {target};
  v.insert(v.end(), s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
  return v;
}

void WriteSeeds(const char* dir) {
  // Seed writing does not pass through the entry point's pool check, so it sets up the pool
  // itself.
  NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
  COLS_NetClient c;
  c.SetMachineId(0x3003);
  c.BindToProfile("Seed", 0x3003, 0);
  BitStream record;
  c.Serialize(record);
  fuzzseeds::Write(dir, "client_record", Input(0, record));
  BitStream player;
  c.GetPlayerByIndex(0)->Serialize(player);
  fuzzseeds::Write(dir, "player_record", Input(1, player));
  BitStream info;
  info.WriteUInt8(MM_MSG_CLIENT_INFO);
  c.Serialize(info);
  fuzzseeds::Write(dir, "client_info", Input(3, info));
  BitStream clock;
  clock.WriteUInt8(MM_MSG_CLOCK_REQUEST);
  clock.WriteUInt32(0);
  clock.WriteUInt32(1234);
  fuzzseeds::Write(dir, "clock_request", Input(2, clock));
  BitStream kick;
  kick.WriteUInt8(MM_MSG_KICK);
  // The type byte and seven zeros put the first 64-bit id at offset 8.
  for (int i = 0; i < 7; ++i) kick.WriteUInt8(0);
  // This id is neither 0x1001 nor 0x2002, so the kick names a machine outside the pair.
  kick.WriteUInt64(0x3003);
  kick.WriteUInt64(5);
  fuzzseeds::Write(dir, "kick_other", Input(3, kick));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!NetMemoryManager::IsInitialized()) NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
  if (size < 1) return 0;
  // The remainder maps any first byte to a reader, so 7 selects 2 and the seeds' 0 to 4 stay as
  // they are.
  const uint8_t target = data[0] % 5;
  const uint8_t* body = data + 1;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  switch (target) {
    case 0: {
      BitStream s(body, n);
      COLS_NetClient c;
      c.Deserialize(s);
      return 0;
    }
    case 1: {
      BitStream s(body, n);
      COLS_NetPlayer p;
      p.Deserialize(s);
      return 0;
    }
    default:
      break;
  }
  // Built on the first input that needs it, so record inputs never pay for the join. Whatever one
  // message changes in the pair is still there for the next.
  static JoinedPair pair;
  if (!pair.ready) return 0;
  switch (target) {
    case 2:
      pair.host->mm.DeliverMessage(0x2002, MM_CHANNEL_SESSION, body, n);
      break;
    case 3:
      pair.client->mm.DeliverMessage(0x1001, MM_CHANNEL_SESSION, body, n);
      break;
    default:
      // The next byte picks the channel, reduced to a valid index. The n check guards that read,
      // and a body of one byte delivers an empty message.
      if (n > 0) pair.client->mm.DeliverMessage(0x1001, body[0] % MM_CHANNEL_COUNT, body + 1, n - 1);
      break;
  }
  return 0;
}
