// The stand-in session on real loopback sockets: a host and a client find
// each other, broadcasts and sends to one player arrive with their kind,
// bytes and sender, and a client that goes away is announced. Every wait
// has a deadline.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/race/CNetLoopbackSession.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace {

struct Got {
  uint8_t kind;
  std::vector<uint8_t> bytes;
  uint64_t sender;
};

class Recorder : public INetRaceMessageListener, public INetRaceSessionListener {
 public:
  // The bytes are copied because they are compared long after this call has returned. The kind is
  // stored beside them as it was passed, so the two can be checked against each other.
  void OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t sender) override {
    got.push_back({kind, std::vector<uint8_t>(data, data + size), sender});
  }
  void OnPlayerLeft(uint64_t id) override { left.push_back(id); }
  void OnGameOver() override {}
  std::vector<Got> got;
  std::vector<uint64_t> left;
};

class LoopbackSession : public ::testing::Test {
 protected:
  void SetUp() override { NET::UGNetAddress::OverrideLocalAddress(0x7F000001u); }
  void TearDown() override { NET::UGNetAddress::OverrideLocalAddress(0); }
  // Drives all the peers by turns on the calling thread and tests the condition after each full
  // round, so neither side waits on the other. Gives false once the limit has passed.
  bool RunUntil(const std::vector<CNetLoopbackSession*>& peers, const std::function<bool()>& done,
                uint32_t limitMs = 15000) {
    const uint32_t start = pl::TickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    while (pl::TickCount() - start < limitMs) {
      for (CNetLoopbackSession* p : peers) p->Update();
      if (done()) return true;
      pl::SleepMs(1);
    }
    return false;
  }
};

TEST_F(LoopbackSession, CarriesMessagesBothWaysAndAnnouncesALeaver) {
  CNetLoopbackSession host;
  ASSERT_TRUE(host.StartHost(7, 0));
  // On the heap so that the client can be destroyed halfway through while the host lives on.
  auto client = std::make_unique<CNetLoopbackSession>();
  // The port is read back from the host, as the test fixes none itself.
  ASSERT_TRUE(client->StartClient(9, 7, host.Port()));
  // Each side must see the other before anything is sent.
  ASSERT_TRUE(RunUntil({&host, client.get()}, [&] { return host.IsConnected(9) && client->IsConnected(7); }));
  EXPECT_TRUE(host.IsHost());
  EXPECT_FALSE(client->IsHost());
  EXPECT_EQ(client->GetHostPlayerId(), 7u);
  EXPECT_FALSE(host.HasClient(8));
  // One clock for every process on the machine.
  EXPECT_LE(host.GetNetTime() - client->GetNetTime() + 1u, 2u);

  Recorder atHost, atClient;
  host.AddMessageListener(&atHost);
  host.AddSessionListener(&atHost);
  client->AddMessageListener(&atClient);
  NET::BitStream a;
  // The first byte written is the message's kind. It arrives both as the kind argument and as the
  // first of the bytes.
  a.WriteUInt8(77);
  client->SendSessionMessage(a, INetRaceSession::kSessionChannel);
  NET::BitStream b;
  b.WriteUInt8(81);
  b.WriteUInt32(0xA1B2C3D4u);
  host.SendToPlayer(9, b, INetRaceSession::kStateChannel);
  ASSERT_TRUE(RunUntil({&host, client.get()}, [&] { return !atHost.got.empty() && !atClient.got.empty(); }));
  EXPECT_EQ(atHost.got[0].kind, 77);
  EXPECT_EQ(atHost.got[0].sender, 9u);
  EXPECT_EQ(atHost.got[0].bytes, std::vector<uint8_t>{77});
  EXPECT_EQ(atClient.got[0].kind, 81);
  EXPECT_EQ(atClient.got[0].sender, 7u);
  // The 32-bit value travels low byte first, so 0xA1B2C3D4 follows the kind 81 as D4 C3 B2 A1.
  EXPECT_EQ(atClient.got[0].bytes, (std::vector<uint8_t>{81, 0xD4, 0xC3, 0xB2, 0xA1}));

  client->RemoveMessageListener(&atClient);
  client.reset();  // gone without a word
  // Only the host is left to update, and it must find out by itself that the client is gone, so it
  // gets 20 s instead of the usual 15.
  ASSERT_TRUE(RunUntil({&host}, [&] { return !atHost.left.empty(); }, 20000));
  EXPECT_EQ(atHost.left[0], 9u);
  EXPECT_FALSE(host.HasClient(9));
  // The recorders are declared after the host and destroyed before it, so they are taken off its
  // lists first.
  host.RemoveMessageListener(&atHost);
  host.RemoveSessionListener(&atHost);
}

}  // namespace
