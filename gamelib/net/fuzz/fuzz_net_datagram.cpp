// Fuzz target: datagram parsing, message dispatch and reassembly. A network
// manager on an in-memory socket accepts one peer through the handshake;
// the input is then cut into datagrams from that peer (length byte pairs
// followed by the bytes). Datagrams whose flag bit is set get the magic and
// a correct checksum, so that the fuzzer reaches the message parser, the
// connection and the channels rather than stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/UGNetworkManager.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

using namespace NET;

class NullSocket : public INetSocketBackend {
 public:
  bool Open(const UGNetAddress&) override { return true; }
  void Close() override {}
  ESocketResult Receive(uint8_t*, uint32_t, UGNetAddress&, uint32_t& length) override {
    length = 0;
    return SOCKET_RESULT_EMPTY;
  }
  int Send(const uint8_t*, uint32_t length, const UGNetAddress&, pl::NetError* error) override {
    if (error) *error = pl::kNetOk;
    return static_cast<int>(length);
  }
  bool EnableBroadcast(bool) override { return true; }
  uint16_t BoundPort() const override { return 33766; }
};

std::vector<uint8_t> Frame(const uint8_t* body, size_t n) {
  std::vector<uint8_t> d = {0x47, 0x55};
  d.insert(d.end(), body, body + n);
  const uint32_t crc = static_cast<uint32_t>(CUGNetUtils::GetCRC(d.data(), static_cast<uint32_t>(d.size())));
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return d;
}

std::vector<uint8_t> Control(uint8_t code, const std::vector<uint8_t>& rest) {
  BitStream s(2048);
  NetMessageHeader h;
  h.m_type = NET_MSG_CONNECTION;
  h.m_channel = 15;
  h.m_sequence = 1;
  std::vector<uint8_t> payload = {code};
  payload.insert(payload.end(), rest.begin(), rest.end());
  NetMessage(h, payload.data(), static_cast<uint32_t>(payload.size()), NetMessage::COPY_REFERENCE).Serialize(&s);
  return Frame(s.GetReadBuffer(), s.GetByteSize());
}

// One input record: the two length bytes with the framing flag, then body.
void AppendRecord(std::vector<uint8_t>& input, const BitStream& body) {
  const uint32_t n = body.GetByteSize();
  input.push_back(static_cast<uint8_t>(0x80 | (n >> 8)));
  input.push_back(static_cast<uint8_t>(n));
  input.insert(input.end(), body.GetReadBuffer(), body.GetReadBuffer() + n);
}

// Messages written by the message writer, framed by the target: user
// messages on each of the four channels, a run of sequenced messages, a
// ping and a close.
void WriteSeeds(const char* dir) {
  NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
  auto message = [](ENetMessageType type, uint8_t channel, uint16_t sequence, const std::vector<uint8_t>& payload) {
    BitStream s(2048);
    NetMessageHeader h;
    h.m_type = type;
    h.m_channel = channel;
    h.m_sequence = sequence;
    NetMessage(h, payload.data(), static_cast<uint32_t>(payload.size()), NetMessage::COPY_REFERENCE).Serialize(&s);
    return s;
  };
  for (uint8_t channel = 0; channel < 4; ++channel) {
    std::vector<uint8_t> input;
    AppendRecord(input, message(NET_MSG_USER, channel, 1, {1, 2, 3, 4, channel}));
    fuzzseeds::Write(dir, "user_channel" + std::to_string(channel), input);
  }
  std::vector<uint8_t> run;
  for (uint16_t sequence = 3; sequence > 0; --sequence)
    AppendRecord(run, message(NET_MSG_USER, 3, sequence, std::vector<uint8_t>(20 * sequence, 9)));
  fuzzseeds::Write(dir, "ordered_out_of_order", run);
  std::vector<uint8_t> control;
  AppendRecord(control, message(NET_MSG_PING, 15, 2, {0, 0, 0, 0}));
  AppendRecord(control, message(NET_MSG_CLOSE, 15, 3, {}));
  fuzzseeds::Write(dir, "ping_close", control);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!NetMemoryManager::IsInitialized()) NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
  NetSeedRandom(1);
  NullSocket socket;
  UGNetworkManager manager;
  manager.GetSocket().SetBackend(&socket);
  const NetChannelSettings channels[] = {
      NetChannelSettings(0, CHANNEL_UNRELIABLE), NetChannelSettings(1, CHANNEL_RELIABLE),
      NetChannelSettings(2, CHANNEL_SEQUENTIAL), NetChannelSettings(3, CHANNEL_ORDERED)};
  NetCallbacks cb;
  cb.connectionRequest = [](const UGNetAddress&, EConnectionResult reason, const BitStream*, BitStream&) -> uint64_t {
    return reason == CONNECTION_RESULT_DECIDE ? 0x77 : 0;
  };
  size_t delivered = 0;
  cb.messageReceived = [&delivered](uint64_t, uint32_t, BitStream& payload) {
    delivered += payload.GetByteSize();
    // The online race's signed and raw reads over whatever arrived, every
    // width in turn: each stops at the end of the payload.
    int16_t v = 0;
    for (uint32_t n = 0; !payload.IsEnd(); n = (n + 1) % 18)
      if (!payload.ReadSignedBits(v, n) && !payload.ReadInt16Raw(v)) payload.ReadUInt8();
    BitStream echo(8);
    for (int i = 0; i < 3; ++i) echo.WriteInt32Raw(v);  // the third does not fit
  };
  if (!manager.Init(cb, channels, 4) || !manager.Open(16, 33766, 0x11)) return 0;

  const UGNetAddress peer(0x7F000001u, 40000);
  std::vector<uint8_t> d = Control(CONTROL_REQUEST_INITIAL, {});
  manager.HandleDatagram(d.data(), static_cast<uint32_t>(d.size()), peer);
  d = Control(CONTROL_REQUEST_CONNECTION, {1, 2, 3});
  manager.HandleDatagram(d.data(), static_cast<uint32_t>(d.size()), peer);

  size_t at = 0;
  while (at + 2 <= size) {
    const bool fix = (data[at] & 0x80) != 0;
    size_t n = ((size_t(data[at]) & 0x07) << 8) | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    if (fix && n + 6 <= NetDatagram::RECEIVE_BUFFER_SIZE) {
      d = Frame(data + at, n);
    } else {
      d.assign(data + at, data + at + n);
    }
    manager.HandleDatagram(d.data(), static_cast<uint32_t>(d.size()), peer);
    at += n;
  }
  manager.Update();
  manager.Flush();
  (void)delivered;
  return 0;
}
