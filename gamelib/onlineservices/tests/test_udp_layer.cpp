/*
 * Runs the process-wide UDP layer over loopback against a plain PT2 socket that plays the remote
 * machine. Callbacks on both ends only record results and payloads in the fixture, and the tests
 * wait for those records. Traffic advances while PumpUntil polls the two ends in turn. The layer
 * is global and refuses a second initialisation, so the fixture shuts it down after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gamelib/onlineservices/pt2/Pt2.h"
#include "gamelib/onlineservices/udplayer/UdpLayer.h"

using namespace OnlineSvc;

namespace {

constexpr uint32_t kLoop = 0x7F000001;

// Pads the name with zero bytes to the fixed 16-byte form that precedes a message: "svcpresence"
// is 11 characters plus 5 zeros. The name may have at most 16 characters, because memcpy copies
// its whole length.
std::string ChannelName(const char* n) {
  std::string s(16, '\0');
  std::memcpy(&s[0], n, std::strlen(n));
  return s;
}

// The process's layer with the channel "svcpresence", and a plain PT2
// socket as the remote peer.
class UdpLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UdpAppCallbacks app;
    // The explicit length keeps zero bytes inside the payload, which a padded channel name
    // contains.
    app.received = [this](uint32_t, uint16_t, const uint8_t* d, int n, bool) {
      appGot.emplace_back(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
    };
    ASSERT_EQ(UdpLayerInit(0, 1500, 1460, app), kUdpSuccess);
    UdpChannelHandlers h;
    h.connected = [this](uint32_t, uint16_t, int r) { channelConnected = r; };
    h.received = [this](uint32_t, uint16_t, const uint8_t* d, int n, bool) {
      channelGot.emplace_back(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
    };
    h.closed = [this](uint32_t, uint16_t, int) { channelClosed = true; };
    ASSERT_EQ(UdpLayerAddChannel("svcpresence", h), kUdpSuccess);
    PT2SocketCallbacks cb;
    // Accepts at once, so a connect started by the layer completes without help from the test.
    // peerConn stays null when the peer is the side that connects.
    cb.connectAttempt = [this](PT2Socket*, PT2Connection* c, uint32_t, uint16_t, int, const uint8_t*, int) {
      peerConn = c;
      pt2AcceptAttempt(c, PeerCallbacks());
    };
    ASSERT_EQ(pt2CreateSocketOn(&peer, "127.0.0.1:0", 0, 0, cb), kPT2Success);
  }
  // The callbacks capture this, so both ends are closed while the fixture still exists. After
  // ChannelNamesAndLifecycle this is the second shutdown in a row.
  void TearDown() override {
    pt2CloseSocketAll(peer);
    UdpLayerShutdown();
  }
  PT2ConnCallbacks PeerCallbacks() {
    PT2ConnCallbacks cb;
    cb.connected = [this](PT2Connection*, int r, const uint8_t*, int) { peerResult = r; };
    cb.received = [this](PT2Connection*, const uint8_t* d, int n, bool) {
      peerGot.emplace_back(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
    };
    return cb;
  }
  // The condition is tested after each round of polling and once more at the deadline, so it may
  // run many times and must not change anything. False means ten seconds passed without it.
  template <typename Cond>
  bool PumpUntil(Cond cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      UdpLayerPoll();
      pt2PollSocket(peer);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  std::string LayerAddress() const { return "127.0.0.1:" + std::to_string(UdpLayerGetLocalPort()); }

  PT2Socket* peer = nullptr;
  PT2Connection* peerConn = nullptr;
  // -1 stands for "no result yet", which the rejection test waits to see replaced.
  int peerResult = -1, channelConnected = -1;
  bool channelClosed = false;
  std::vector<std::string> appGot, channelGot, peerGot;
};

TEST_F(UdpLayerTest, IncomingPeerIsRoutedByChannelName) {
  const std::string name = ChannelName("svcpresence");
  PT2Connection* c = nullptr;
  ASSERT_EQ(pt2ConnectTo(&c, peer, LayerAddress().c_str(), name.data(), 16, 5000, PeerCallbacks(), false), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return peerResult == kPT2ConnectSuccess && channelConnected == 0; }));
  // The layer picks the channel from the first 16 bytes and hands over only what follows, here the
  // 5 bytes of "hello".
  const std::string toChannel = name + "hello";
  pt2SendMessage(c, toChannel.data(), static_cast<int>(toChannel.size()), true);
  const std::string fifteen(15, 's');
  pt2SendMessage(c, fifteen.data(), 15, true);
  // A full-length name that matches no channel goes to the application with the name still in
  // front, 17 bytes in all.
  const std::string unknown = ChannelName("other") + "x";
  pt2SendMessage(c, unknown.data(), static_cast<int>(unknown.size()), true);
  ASSERT_TRUE(PumpUntil([&] { return channelGot.size() == 1 && appGot.size() == 2; }));
  EXPECT_EQ(channelGot[0], "hello");
  EXPECT_EQ(appGot[0], fifteen) << "15 bytes can name no channel";
  EXPECT_EQ(appGot[1], unknown);

  // Sending puts the name back in front, so the peer receives 16 + 4 = 20 bytes.
  EXPECT_EQ(UdpLayerSend(kLoop, pt2LocalPort(peer), "svcpresence", "back", 4, true), kUdpSuccess);
  ASSERT_TRUE(PumpUntil([&] { return peerGot.size() == 1; }));
  EXPECT_EQ(peerGot[0], name + "back");

  pt2CloseConnection(c, false);
  ASSERT_TRUE(PumpUntil([&] { return channelClosed; }));
  EXPECT_EQ(UdpLayerPeerState(kLoop, pt2LocalPort(peer)), kPT2Closed);
  EXPECT_EQ(UdpLayerSend(kLoop, pt2LocalPort(peer), "svcpresence", "x", 1, true), kUdpNoConnection);
}

// The fixture sets no application callback except received, so the refusal has to come from the
// layer itself.
TEST_F(UdpLayerTest, AttemptNamingNoChannelIsRejectedWithoutAnApplicationAnswer) {
  PT2Connection* c = nullptr;
  ASSERT_EQ(pt2ConnectTo(&c, peer, LayerAddress().c_str(), "nobody", -1, 5000, PeerCallbacks(), false), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return peerResult != -1; }));
  EXPECT_EQ(peerResult, kPT2ConnectRejected);
}

TEST_F(UdpLayerTest, OutgoingConnectSecondConnectAndBufferLimit) {
  const uint16_t port = pt2LocalPort(peer);
  ASSERT_EQ(UdpLayerConnectPeer(kLoop, port, "svcpresence", 5000), kUdpSuccess);
  // Both ends are awaited: the layer's channel reports success and the peer has seen the attempt.
  ASSERT_TRUE(PumpUntil([&] { return channelConnected == 0 && peerConn; }));
  EXPECT_EQ(UdpLayerPeerState(kLoop, port), kPT2Connected);
  EXPECT_EQ(UdpLayerConnectPeer(kLoop, port, "svcpresence", 5000), kUdpAlreadyConnected);

  // The payload alone fills the reported free space, so the 16-byte name in front of it no longer
  // fits.
  std::vector<uint8_t> big(static_cast<size_t>(UdpLayerFreeSpace(kLoop, port)), 'b');
  EXPECT_EQ(UdpLayerSend(kLoop, port, "svcpresence", big.data(), static_cast<int>(big.size()), true), kUdpBufferFull);
  EXPECT_EQ(UdpLayerPeerState(kLoop, port), kPT2Connected) << "a refused message leaves the connection open";
  EXPECT_EQ(UdpLayerSend(kLoop, port, "svcpresence", "ok", 2, true), kUdpSuccess);
  // Exactly one message shows that no part of the refused one was sent.
  ASSERT_TRUE(PumpUntil([&] { return peerGot.size() == 1; }));
}

TEST_F(UdpLayerTest, ChannelNamesAndLifecycle) {
  UdpChannelHandlers none;
  // Names run from 1 to 16 characters; the next one has 17. A duplicate name and a second
  // initialisation both give kUdpAlreadyConnected.
  EXPECT_EQ(UdpLayerAddChannel("", none), kUdpBadArgument);
  EXPECT_EQ(UdpLayerAddChannel("seventeen-chars!!", none), kUdpBadArgument);
  EXPECT_EQ(UdpLayerAddChannel("svcpresence", none), kUdpAlreadyConnected);
  EXPECT_EQ(UdpLayerInit(0, 0, 0, {}), kUdpAlreadyConnected);
  EXPECT_FALSE(UdpLayerIsUnused());
  EXPECT_FALSE(UdpLayerHasNoCallbacks());
  EXPECT_EQ(UdpLayerRemoveChannel("svcpresence"), kUdpSuccess);
  EXPECT_TRUE(UdpLayerIsUnused());
  UdpLayerShutdown();
  EXPECT_FALSE(UdpLayerIsInitialised());
  EXPECT_EQ(UdpLayerSend(kLoop, 1, "svcpresence", "x", 1, true), kUdpNotInitialised);
}

}  // namespace
