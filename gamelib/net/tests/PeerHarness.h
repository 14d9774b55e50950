// Transport peers for tests: a network manager with recording callbacks
// and a simple application protocol (the connection request carries the
// client's machine id, the reply the host's).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/net/tests/FakeNetwork.h"
#include "gamelib/net/transport/UGNetworkManager.h"

namespace NET {
namespace test {

// Wraps a network manager so that tests can drive a connection by hand and check what each side
// heard. Start opens the manager on a fake network or on its default socket, Connect sends the
// peer's id, the host's callback answers with its own, and Step moves the traffic. The callbacks
// append to public vectors that tests read directly. The payload helpers build messages whose
// index and contents can be checked on arrival.
enum TestChannel : uint32_t { CH_UNRELIABLE = 0, CH_RELIABLE = 1, CH_SEQUENTIAL = 2, CH_ORDERED = 3 };

// The enum values are the channel ids given here, so a new channel needs an entry in both.
inline std::vector<NetChannelSettings> TestChannels() {
  return {NetChannelSettings(CH_UNRELIABLE, CHANNEL_UNRELIABLE), NetChannelSettings(CH_RELIABLE, CHANNEL_RELIABLE),
          NetChannelSettings(CH_SEQUENTIAL, CHANNEL_SEQUENTIAL), NetChannelSettings(CH_ORDERED, CHANNEL_ORDERED)};
}

struct Received {
  uint64_t from;
  uint32_t channel;
  std::vector<uint8_t> bytes;
};

class Peer {
 public:
  // The callbacks capture this, so a Peer must stay at the same address for as long as its manager
  // can call them.
  explicit Peer(uint64_t id) : id(id) {
    NetCallbacks cb;
    cb.connectionRequest = [this](const UGNetAddress&, EConnectionResult reason, const BitStream* request,
                                  BitStream& reply) -> uint64_t {
      // Recorded before any check, so calls that are not asking for a decision show up as well.
      requestReasons.push_back(reason);
      if (reason != CONNECTION_RESULT_DECIDE) return 0;
      // Returning 0 is also how accept = false answers, so test peers need ids other than 0.
      if (!accept || !request || request->GetByteSize() < 8) return 0;
      // The request is const, so it is read through a second stream over the same bytes.
      BitStream r(request->GetReadBuffer(), request->GetByteSize());
      const uint64_t client = r.ReadUInt64();
      reply.WriteUInt64(this->id);
      return client;
    };
    cb.connectionResult = [this](uint64_t machineId, const BitStream* reply, bool success) -> uint64_t {
      results.push_back({machineId, success});
      // A failed attempt is still recorded in results above, but yields no host id.
      if (!success || !reply) return 0;
      BitStream r(reply->GetReadBuffer(), reply->GetByteSize());
      return r.ReadUInt64();
    };
    cb.disconnected = [this](uint64_t machineId, EDisconnectionReason reason) {
      disconnects.push_back({machineId, reason});
    };
    cb.messageReceived = [this](uint64_t from, uint32_t channel, BitStream& payload) {
      received.push_back({from, channel,
                          std::vector<uint8_t>(payload.GetReadBuffer(), payload.GetReadBuffer() + payload.GetByteSize())});
    };
    cb.lanRequest = [this](const UGNetAddress&, const BitStream* request, BitStream& reply) {
      ++lanRequests;
      reply.WriteUInt64(this->id);
      // The request is echoed after the 8-byte id, so a 3-byte request gets an 11-byte reply.
      if (request) reply.WriteBytes(request->GetReadBuffer(), request->GetByteSize());
      return true;
    };
    cb.lanReply = [this](const UGNetAddress& from, const BitStream* reply) {
      // Shorter replies are dropped because they cannot hold the id. Any echoed bytes after it are
      // not kept.
      if (reply && reply->GetByteSize() >= 8) {
        BitStream r(reply->GetReadBuffer(), reply->GetByteSize());
        lanReplies.push_back({r.ReadUInt64(), from.GetPort()});
      }
    };
    cb.rawDatagram = [this](const UGNetAddress&, const uint8_t*, uint32_t length) {
      rawLengths.push_back(length);
      return true;
    };
    callbacks = cb;
  }

  // Leaves the test's network (and whatever its hooks refer to) alone while
  // the manager shuts down.
  ~Peer() {
    if (endpoint) {
      manager.GetSocket().SetBackend(nullptr);
      // Frees the port in the network's table. The network owns the endpoint, so it must outlive
      // this peer.
      endpoint->Close();
    }
  }

  bool Start(uint16_t port, uint32_t maxConnections = 16, FakeNetwork* net = nullptr) {
    if (net) {
      endpoint = net->CreateEndpoint();
      // Set before Open, so that the port is opened on the fake network.
      manager.GetSocket().SetBackend(endpoint);
    }
    const std::vector<NetChannelSettings> channels = TestChannels();
    if (!manager.Init(callbacks, channels.data(), static_cast<uint32_t>(channels.size()))) return false;
    return manager.Open(maxConnections, port, id);
  }

  uint16_t Port() const { return manager.GetLocalAddr().GetPort(); }

  ENetworkResult Connect(const Peer& host) {
    BitStream request;
    request.WriteUInt64(id);
    // Reads the host's port, so the host must have been started first.
    return manager.ConnectPeer(UGNetAddress(0x7F000001u, host.Port()), &request);
  }

  bool Send(uint64_t to, uint32_t channel, const std::vector<uint8_t>& bytes, uint64_t via = 0,
            ESendFlags flags = SEND_FLAGS_CHANNEL_DEFAULT) {
    // The extra byte keeps the size argument above 0 when bytes is empty.
    BitStream s(static_cast<uint32_t>(bytes.size() + 1));
    s.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return manager.MessageSend(to, s, channel, PRIORITY_CHANNEL_DEFAULT, flags, via);
  }

  void Step() {
    manager.Update();
    // Comes after Update, so that whatever Update queued can leave in the same step.
    manager.Flush();
  }

  UGNetworkManager::ConnectionPtr ConnectionTo(uint64_t peer) const { return manager.FindConnectionByUid(peer); }

  uint64_t id;
  UGNetworkManager manager;
  NetCallbacks callbacks;
  FakeNetwork::Endpoint* endpoint = nullptr;
  bool accept = true;
  std::vector<EConnectionResult> requestReasons;
  std::vector<std::pair<uint64_t, bool>> results;
  std::vector<std::pair<uint64_t, EDisconnectionReason>> disconnects;
  std::vector<Received> received;
  std::vector<std::pair<uint64_t, uint16_t>> lanReplies;
  int lanRequests = 0;
  std::vector<uint32_t> rawLengths;
};

// A payload that names its channel and index, padded to size.
inline std::vector<uint8_t> Payload(uint32_t channel, uint32_t index, uint32_t size = 8) {
  // Sizes below 8 are raised to 8, which leaves at least four pattern bytes after the channel and
  // index. Index 300 is stored as 44, 1, 0, and byte 4 becomes 4 * 13 + 300 = 352, which wraps to
  // 96.
  std::vector<uint8_t> v(size < 8 ? 8 : size);
  v[0] = static_cast<uint8_t>(channel);
  v[1] = static_cast<uint8_t>(index);
  v[2] = static_cast<uint8_t>(index >> 8);
  v[3] = static_cast<uint8_t>(index >> 16);
  for (size_t i = 4; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 13 + index);
  return v;
}
inline uint32_t PayloadIndex(const std::vector<uint8_t>& v) {
  // Only 24 bits of the index are stored, so 0xFFFFFFFF cannot be mistaken for a real one.
  return v.size() < 4 ? 0xFFFFFFFFu : uint32_t(v[1]) | (uint32_t(v[2]) << 8) | (uint32_t(v[3]) << 16);
}
inline bool PayloadIntact(const std::vector<uint8_t>& v) {
  if (v.size() < 8) return false;
  const uint32_t index = PayloadIndex(v);
  for (size_t i = 4; i < v.size(); ++i) {
    // The pattern depends only on the index's low byte, so the stored 24 bits are enough to
    // recompute it. The channel, the upper index bytes and the expected length need their own
    // checks.
    if (v[i] != static_cast<uint8_t>(i * 13 + index)) return false;
  }
  return true;
}

}  // namespace test
}  // namespace NET
