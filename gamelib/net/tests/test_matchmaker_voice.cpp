// Session voice between matchmakers on loopback: captured voice reaching
// the other players through the host, the send rules (at once when the
// buffer is full, after 200 ms otherwise), voice presence, muting, and the
// checks on voice messages from peers.
#include <gtest/gtest.h>

#include <cstring>

#include "gamelib/net/tests/MatchMakerHarness.h"

namespace NET {
namespace test {
namespace {

class MatchMakerVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UGNetAddress::OverrideLocalAddress(0x7F000001u);
    create.m_matchType = MATCH_STANDARD;
    create.m_publicSlots = 4;
    query.m_matchType = MATCH_STANDARD;
    for (uint64_t id : {0x1001ull, 0x2002ull, 0x3003ull}) {
      peers.emplace_back(new MMPeer(service, id, "Voice"));
      all.push_back(peers.back().get());
      ASSERT_TRUE(peers.back()->Start());
    }
    host().mm.CreateSession(&create);
    ASSERT_TRUE(Run([&] { return host().mm.GetState() == MM_STATE_LOBBY; }));
    for (MMPeer* c : {&a(), &b()}) {
      c->mm.QuickJoin(&query, nullptr);
      ASSERT_TRUE(Run([&] { return c->mm.GetState() == MM_STATE_LOBBY; }));
    }
    ASSERT_TRUE(Run([&] {
      return host().mm.GetNumClients() == 3 && a().mm.GetNumClients() == 3 && b().mm.GetNumClients() == 3;
    }));
  }
  void TearDown() override { UGNetAddress::OverrideLocalAddress(0); }

  MMPeer& host() { return *peers[0]; }
  MMPeer& a() { return *peers[1]; }
  MMPeer& b() { return *peers[2]; }
  bool Run(const std::function<bool()>& done, uint32_t limitMs = 10000) { return RunUntil(all, done, limitMs); }

  FakeService service;
  std::vector<std::unique_ptr<MMPeer>> peers;
  std::vector<MMPeer*> all;
  COLS_NetSessionCreateFormat create;
  COLS_NetSessionQueryFormat query;
};

TEST_F(MatchMakerVoiceTest, VoiceReachesEveryOtherPlayerThroughTheHost) {
  // A full buffer leaves at once.
  host().voice.outgoing.assign(360, 0x11);
  ASSERT_TRUE(Run([&] { return a().voice.BytesFrom(0x1001) == 360 && b().voice.BytesFrom(0x1001) == 360; }));

  // A client's voice goes to the host, which plays and relays it. A full
  // buffer is read and sent in the same frame...
  a().voice.outgoing.assign(360, 0x22);
  ASSERT_TRUE(Run([&] { return a().voice.outgoing.empty(); }));
  const uint32_t sent = pl::TickCount();
  // ...a short one waits until 200 ms have passed since that send.
  a().voice.outgoing.assign(300, 0x23);
  ASSERT_TRUE(Run([&] { return b().voice.BytesFrom(0x2002) == 660 && host().voice.BytesFrom(0x2002) == 660; }));
  EXPECT_GE(pl::TickCount() - sent, CNetVoiceBase::SEND_AFTER_MS - 10);  // the frame loop's own delay
  EXPECT_EQ(a().voice.BytesFrom(0x2002), 0u);  // nobody hears themselves
  EXPECT_TRUE(b().mm.GetPlayerByMachineId(0x2002)->IsTalking() || !b().cb.talkingChanged.empty());
}

TEST_F(MatchMakerVoiceTest, DevicePresenceAndMutingTravel) {
  a().voice.capture = true;
  ASSERT_TRUE(Run([&] {
    return b().mm.GetPlayerByMachineId(0x2002)->HasVoice() && host().mm.GetPlayerByMachineId(0x2002)->HasVoice();
  }));
  EXPECT_NE(std::find(b().cb.voiceChanged.begin(), b().cb.voiceChanged.end(), 0x2002u), b().cb.voiceChanged.end());

  // B mutes A: A learns it, and B no longer plays A's voice.
  b().mm.MuteRemotePlayer(true, 0x2002);
  ASSERT_TRUE(Run([&] { return a().mm.GetPlayerByMachineId(0x3003)->HasMutedLocalPlayer(); }));
  const size_t before = b().voice.BytesFrom(0x2002);
  a().voice.outgoing.assign(400, 0x33);
  ASSERT_TRUE(Run([&] { return host().voice.BytesFrom(0x2002) >= 400; }));
  EXPECT_EQ(b().voice.BytesFrom(0x2002), before);
}

TEST_F(MatchMakerVoiceTest, ForgedVoiceMessagesAreIgnored) {
  auto info = [](uint64_t uid, uint32_t state, uint32_t size) {
    std::vector<uint8_t> m(24, 0);
    m[0] = MM_MSG_VOICE_INFO;
    std::memcpy(&m[8], &uid, 8);
    std::memcpy(&m[16], &state, 4);
    m.resize(size);
    return m;
  };
  struct Case {
    const char* name;
    uint64_t from;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"23 bytes", 0x2002, info(0x2002, 3, 23)},
      {"25 bytes", 0x2002, info(0x2002, 3, 25)},
      {"about another player", 0x2002, info(0x3003, 3, 24)},
  };
  for (const Case& c : cases) {
    host().mm.DeliverMessage(c.from, MM_CHANNEL_SESSION, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_FALSE(host().mm.GetPlayerByMachineId(0x3003)->HasVoice()) << c.name;
    EXPECT_FALSE(host().mm.GetPlayerByMachineId(0x2002)->HasVoice()) << c.name;
  }
  // Voice on another machine's channel, or straight from a client to a client.
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint32_t bChannel = host().mm.FindMember(0x3003)->GetVoiceIndex();
  host().mm.DeliverMessage(0x2002, bChannel, bytes, sizeof bytes);
  b().mm.DeliverMessage(0x2002, a().mm.FindMember(0)->GetVoiceIndex(), bytes, sizeof bytes);
  EXPECT_EQ(host().voice.BytesFrom(0x3003), 0u);
  EXPECT_EQ(b().voice.BytesFrom(0x2002), 0u);
  // The genuine one is taken.
  const std::vector<uint8_t> real = info(0x2002, 1, 24);
  host().mm.DeliverMessage(0x2002, MM_CHANNEL_SESSION, real.data(), 24);
  EXPECT_TRUE(host().mm.GetPlayerByMachineId(0x2002)->HasVoice());
}

TEST(MatchMakerVoice, TalkingLastsFourTenthsOfASecond) {
  struct Case {
    float last, now;
    bool talking;
  };
  const Case cases[] = {{10.0f, 10.39f, true}, {10.0f, 10.41f, false}, {0.0f, 0.1f, false}, {0.0005f, 0.1f, false}};
  for (const Case& c : cases) EXPECT_EQ(CNetVoiceBase::IsRecent(c.last, c.now), c.talking) << c.now;
}

}  // namespace
}  // namespace test
}  // namespace NET
