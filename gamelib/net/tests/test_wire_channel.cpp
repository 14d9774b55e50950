/*
 * Checks the transport's message layer from the bottom up: checksum, header bits, sequence
 * numbers, datagram framing, payload ownership and the joining of fragments. The channel tests
 * then pass hand-made messages to HandleIncomingMessage and compare its verdict with what reached
 * a FakeOwner, which records deliveries, forwards and broadcasts. Sequence numbers run from 0 to
 * 2047 and wrap, so many cases sit right at the wrap or at the edge of the receive window.
 * Messages built with COPY_REFERENCE only point at their bytes, so the buffers behind them have to
 * outlive them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/NetChannelOrdered.h"
#include "gamelib/net/transport/NetChannelReliable.h"
#include "gamelib/net/transport/NetChannelSequential.h"
#include "gamelib/net/transport/NetChannelUnreliable.h"
#include "gamelib/net/transport/NetMessage.h"

namespace NET {
namespace {

std::vector<uint8_t> Bytes(const BitStream& s) {
  return std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
}

// Sets only what the tests vary; fragment, machine id and priority keep the defaults of the
// header's constructor.
NetMessageHeader Header(ENetMessageType type, int32_t channel, int32_t seq, uint32_t length = 0) {
  NetMessageHeader h;
  h.m_type = type;
  h.m_channel = channel;
  h.m_sequence = seq;
  h.m_payloadLength = length;
  return h;
}

TEST(NetWire, Checksum) {
  // The low half is the sum of the bytes and the high half the sum of the running sums. For "abc"
  // the sums are 97, 195 and 294 (0x126), which add up to 586 (0x24A).
  EXPECT_EQ(CUGNetUtils::GetCRC(reinterpret_cast<const uint8_t*>("abc"), 3), 0x024A0126);
  const uint8_t ff = 0xFF;
  // Bytes count as signed, so 0xFF is -1 and both halves become 0xFFFF.
  EXPECT_EQ(static_cast<uint32_t>(CUGNetUtils::GetCRC(&ff, 1)), 0xFFFFFFFFu);
  EXPECT_EQ(CUGNetUtils::GetCRC(nullptr, 0), 0);
  // Inputs of many lengths against the byte-by-byte definition.
  std::vector<uint8_t> bytes(2048);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 97 + (i >> 3));
  // The lengths lie on and around multiples of 16, where an implementation that works in blocks
  // would switch to its remainder.
  for (uint32_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 70u, 1022u, 2048u}) {
    int32_t a = 0, b = 0;
    for (uint32_t i = 0; i < n; ++i) {
      a += static_cast<int8_t>(bytes[i]);
      b += a;
    }
    const uint32_t expected = (uint32_t(b & 0xFFFF) << 16) | uint32_t(a & 0xFFFF);
    EXPECT_EQ(static_cast<uint32_t>(CUGNetUtils::GetCRC(bytes.data(), n)), expected) << n;
  }
}

TEST(NetWire, HeaderLayout) {
  {
    BitStream s;
    ASSERT_TRUE(Header(NET_MSG_USER, 16, 1029, 5).Serialize(&s));
    // Length takes 10 bits, channel 5 and sequence 11. Bits fill each byte from the top, and a
    // value's low 8 bits go first. Length 5 gives 0x05 and two zero bits; channel 16 adds 10000.
    // Sequence 1029 is 0x405, so 00000101 is followed by 100, which makes the third byte 00001011,
    // or 0x0B.
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x05, 0x20, 0x0B, 0x00}));
  }
  {
    BitStream s;
    ASSERT_TRUE(Header(NET_MSG_ACK, 15, 0).Serialize(&s));
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x00, 0x1E, 0x00, 0x0A}));
  }
  // Machine id and fragment bytes follow the four header bytes.
  NetMessageHeader h = Header(NET_MSG_USER_RELAYED, 31, 2047, 1023);
  h.m_machineId = 0x1122334455667788ull;
  h.m_fragment = 1;
  h.m_fragmentCount = 3;
  h.m_fragmentIndex = 2;
  BitStream s;
  ASSERT_TRUE(h.Serialize(&s));
  // Four header bytes, eight for the machine id with its low byte first, then the fragment count
  // and the fragment index.
  ASSERT_EQ(s.GetByteSize(), 14u);
  EXPECT_EQ(s.GetReadBuffer()[4], 0x88);
  EXPECT_EQ(s.GetReadBuffer()[12], 3);
  EXPECT_EQ(s.GetReadBuffer()[13], 2);
  // Rewinds the stream, which would otherwise be read from where the writing ended.
  s.Begin();
  NetMessageHeader back(s);
  EXPECT_EQ(back.m_payloadLength, 1023u);
  EXPECT_EQ(back.m_channel, 31);
  EXPECT_EQ(back.m_sequence, 2047);
  EXPECT_EQ(back.m_type, NET_MSG_USER_RELAYED);
  EXPECT_EQ(back.m_machineId, 0x1122334455667788ull);
  EXPECT_EQ(back.m_fragmentCount, 3);
  EXPECT_EQ(back.m_fragmentIndex, 2);
  EXPECT_EQ(back.m_priority, PRIORITY_MEDIUM);

  // Fields that do not fit their widths are refused.
  BitStream t;
  // Each value is one past the largest its field can hold: 31 for the channel, 2047 for the
  // sequence and 1023 for the length.
  EXPECT_FALSE(Header(NET_MSG_USER, 32, 0).Serialize(&t));
  EXPECT_FALSE(Header(NET_MSG_USER, 0, 2048).Serialize(&t));
  EXPECT_FALSE(Header(NET_MSG_USER, 0, 0, 1024).Serialize(&t));
  EXPECT_FALSE(Header(NET_MSG_USER, 0, 0).Serialize(nullptr));
  // A header cut short is not read.
  const uint8_t cut[6] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00};  // type 1 wants 8 more bytes
  BitStream c(cut, 6);
  NetMessageHeader none;
  EXPECT_FALSE(none.Deserialize(&c));
}

// The distance is a - b taken around a circle of 2048 numbers: 0 - 2047 becomes 1, and 0 - 1025
// becomes 1023. Exactly half way round both signs are possible, and the plain difference keeps its
// own, hence 1024 and -1024.
TEST(NetWire, SequenceArithmetic) {
  struct Case {
    int32_t a, b, d;
  } cases[] = {{0, 2047, 1}, {0, 1025, 1023}, {1024, 0, 1024}, {0, 1024, -1024}, {5, 5, 0}, {2047, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(NetMessage::SequenceDistance(c.a, c.b), c.d) << c.a << " " << c.b;
  // This range crosses the wrap and holds 2046, 2047, 0 and 1. Both ends belong to it, while
  // InRangeStrict leaves out the lower one.
  EXPECT_TRUE(NetMessage::InSequenceRange(0, 2046, 1));
  EXPECT_TRUE(NetMessage::InSequenceRange(2046, 2046, 1));
  EXPECT_FALSE(NetMessage::InSequenceRange(2, 2046, 1));
  EXPECT_TRUE(NetMessage::InRange(3, 3, 4));
  EXPECT_FALSE(NetMessage::InRangeStrict(3, 3, 4));
  EXPECT_EQ(NetMessage::NextSequence(2047), 0);
}

TEST(NetWire, DatagramFramingAndParsing) {
  BitStream d;
  NetDatagram::Begin(d);
  const uint8_t p1[3] = {1, 2, 3};
  NetMessage a(Header(NET_MSG_USER, 16, 7), p1, 3, NetMessage::COPY_REFERENCE);
  NetMessageHeader hb = Header(NET_MSG_USER_FORWARD, 2, 8);
  hb.m_machineId = 42;
  NetMessage b(hb, nullptr, 0, NetMessage::COPY_REFERENCE);
  ASSERT_TRUE(a.Serialize(&d));
  ASSERT_TRUE(b.Serialize(&d));
  // Appends the checksum, so it has to come after the last message.
  ASSERT_TRUE(NetDatagram::Finish(d));
  std::vector<uint8_t> wire = Bytes(d);
  EXPECT_EQ(wire[0], 0x47);
  EXPECT_EQ(wire[1], 0x55);
  EXPECT_EQ(NetDatagram::Check(wire.data(), uint32_t(wire.size())), NetDatagram::CHECK_OK);

  std::vector<std::pair<int32_t, std::vector<uint8_t>>> seen;
  EXPECT_TRUE(NetDatagram::ForEachMessage(wire.data(), uint32_t(wire.size()), [&](const NetMessage& m) {
    // The payload is copied during the visit because the message may only point into the datagram.
    seen.push_back({m.GetSequenceNumber(), std::vector<uint8_t>(m.GetPayload(), m.GetPayload() + m.GetPayloadSize())});
    if (m.GetMessageType() == NET_MSG_USER_FORWARD) {
      EXPECT_EQ(m.GetRedirectionUID(), 42u);
    }
  }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(seen[1].first, 8);

  // Damage anywhere fails the checksum.
  std::vector<uint8_t> bad = wire;
  // Byte 6 is the first payload byte, after two magic bytes and four of header.
  bad[6] ^= 1;
  EXPECT_EQ(NetDatagram::Check(bad.data(), uint32_t(bad.size())), NetDatagram::CHECK_BAD_CRC);
  // Short or foreign datagrams are not the transport's, even with the magic.
  const uint8_t five[5] = {0x47, 0x55, 0, 0, 0};
  EXPECT_EQ(NetDatagram::Check(five, 5), NetDatagram::CHECK_RAW);
  EXPECT_EQ(NetDatagram::Check(reinterpret_cast<const uint8_t*>("\\status\\"), 8), NetDatagram::CHECK_RAW);
}

// A datagram whose checksum is right but whose message lies about its length.
std::vector<uint8_t> Forge(std::vector<uint8_t> body) {
  std::vector<uint8_t> d = {0x47, 0x55};
  d.insert(d.end(), body.begin(), body.end());
  const uint32_t crc = static_cast<uint32_t>(CUGNetUtils::GetCRC(d.data(), uint32_t(d.size())));
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return d;
}

TEST(NetWire, LyingLengthsAreNotRead) {
  const std::vector<std::vector<uint8_t>> forged = {
      {0x10, 0x20, 0x0B, 0x00, 1, 2, 3},                // 16 bytes declared, 3 present
      {0x05, 0x20, 0x0B, 0x00, 1, 2, 3, 4, 5, 0x01},    // second header cut short
      {0x00, 0x00, 0x00, 0x02, 1, 2, 3},                // machine id cut short
      {0x02, 0x20, 0x0B, 0x20, 3},                      // fragment bytes cut short
  };
  for (const auto& body : forged) {
    std::vector<uint8_t> d = Forge(body);
    ASSERT_EQ(NetDatagram::Check(d.data(), uint32_t(d.size())), NetDatagram::CHECK_OK);
    EXPECT_FALSE(NetDatagram::Validate(d.data(), uint32_t(d.size())));
    int visits = 0;
    EXPECT_FALSE(NetDatagram::ForEachMessage(d.data(), uint32_t(d.size()), [&](const NetMessage&) { ++visits; }));
    // No visit at all, even for the second body, whose first message is whole. The entire datagram
    // is therefore checked before the first message is handed out, and a caller never acts on half
    // of a bad one.
    EXPECT_EQ(visits, 0);
  }
  // The payload may not reach into the checksum.
  std::vector<uint8_t> d = Forge({0x04, 0x20, 0x0B, 0x00});
  EXPECT_FALSE(NetDatagram::Validate(d.data(), uint32_t(d.size())));
}

// Follows one payload through copies that share it, a deep copy with bytes of its own, and a
// transfer that empties the source. The used size at the end shows that each buffer was released.
TEST(NetMessage, SharedPayloadLifetime) {
  const size_t before = NetMemoryManager::GetUsedSize();
  {
    const uint8_t bytes[4] = {9, 8, 7, 6};
    NetMessage a(Header(NET_MSG_USER, 0, 1), bytes, 4, NetMessage::COPY_DUPLICATE);
    EXPECT_EQ(a.PayloadUseCount(), 1);
    NetMessage b(a);
    EXPECT_EQ(a.PayloadUseCount(), 2);
    EXPECT_EQ(b.GetPayload(), a.GetPayload());
    a.Clear();
    EXPECT_EQ(b.PayloadUseCount(), 1);
    EXPECT_EQ(b.GetPayload()[3], 6);
    NetMessage c;
    c.DeepCopy(b);
    EXPECT_NE(c.GetPayload(), b.GetPayload());
    c = c;  // self-assignment keeps the payload
    EXPECT_EQ(c.GetPayload()[0], 9);
    NetMessage d;
    d.TransferOwnership(c);
    EXPECT_EQ(c.GetPayload(), nullptr);
    EXPECT_EQ(d.GetPayloadSize(), 4u);
    // Copying a message's own bytes into itself.
    d.CopyPayload(d.GetPayload() + 1, 3);
    EXPECT_EQ(d.GetPayload()[0], 8);
    // A message that is no fragment reports 0xFFFFFFFF for both numbers, so 0 remains a real
    // index.
    EXPECT_EQ(d.GetCurrentFragment(), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetTotalFragments(), 0xFFFFFFFFu);
  }
  EXPECT_EQ(NetMemoryManager::GetUsedSize(), before);
}

TEST(NetMessage, DeserializeMovesToTheNextMessage) {
  BitStream s;
  const uint8_t x[2] = {0xAA, 0xBB};
  NetMessage(Header(NET_MSG_USER, 1, 1), x, 2, NetMessage::COPY_REFERENCE).Serialize(&s);
  NetMessage(Header(NET_MSG_USER, 1, 2), x, 1, NetMessage::COPY_REFERENCE).Serialize(&s);
  s.Begin();
  NetMessage m;
  ASSERT_TRUE(m.Deserialize(&s, true));
  // The first message takes 4 header and 2 payload bytes, and the stream now stands at the start
  // of the second.
  EXPECT_EQ(s.GetBitPosition(), 6u * 8u);
  EXPECT_EQ(m.PayloadUseCount(), 1);  // a copy of its own
  ASSERT_TRUE(m.Deserialize(&s, false));
  EXPECT_EQ(m.GetSequenceNumber(), 2);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_FALSE(m.Deserialize(&s, false));
}

// Cuts piece number index out of store, where each piece starts at a multiple of 940. Only the
// last piece of a message may be shorter. The result points into store and does not own the bytes.
NetMessage Piece(int32_t seq, uint8_t index, uint8_t count, uint32_t length, std::vector<uint8_t>& store,
                 ENetMessageType type = NET_MSG_USER, int32_t channel = 16) {
  NetMessageHeader h = Header(type, channel, seq);
  h.m_fragment = 1;
  h.m_fragmentIndex = index;
  h.m_fragmentCount = count;
  return NetMessage(h, store.data() + index * 940, length, NetMessage::COPY_REFERENCE);
}

// The 940 spare bytes leave room for a full-sized piece at the end. Since 940 is no multiple of
// 256, neighbouring pieces hold different bytes, and a mix-up would show.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n + 940);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

TEST(NetMessage, CollectorInAnyOrder) {
  std::vector<uint8_t> data = Pattern(2000);
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  for (const auto& order : orders) {
    NetMessage collector;
    NetMessage::EFragmentResult last = NetMessage::FRAGMENT_REJECTED;
    for (int i : order) {
      const uint32_t len = i == 2 ? 120 : 940;
      // A piece's sequence minus its index gives the number of the first piece, so even piece 2
      // arriving first, with 102, places the message at 100. The sizes 940 + 940 + 120 make up the
      // 2000 bytes.
      last = collector.SetFragment(Piece(100 + i, uint8_t(i), 3, len, data));
      EXPECT_NE(last, NetMessage::FRAGMENT_REJECTED);
    }
    EXPECT_EQ(last, NetMessage::FRAGMENT_COMPLETE);
    EXPECT_TRUE(collector.IsBigMessageReady());
    EXPECT_TRUE(collector.IsFragmentCollector());
    EXPECT_EQ(collector.GetSequenceNumber(), 100);
    EXPECT_EQ(collector.GetSequenceSpan(), 3u);
    ASSERT_EQ(collector.GetPayloadSize(), 2000u);
    EXPECT_EQ(std::memcmp(collector.GetPayload(), data.data(), 2000), 0);
  }
}

// The first four refusals hit an empty collector and must leave it empty, or the good piece after
// them would not be stored. From then on the collector is bound to first sequence 10 and a count
// of 3.
TEST(NetMessage, CollectorRefusesPiecesThatDoNotBelong) {
  std::vector<uint8_t> data = Pattern(3000);
  NetMessage c;
  EXPECT_EQ(c.SetFragment(Piece(10, 0, 3, 939, data)), NetMessage::FRAGMENT_REJECTED);  // inner piece short
  EXPECT_EQ(c.SetFragment(Piece(10, 3, 3, 940, data)), NetMessage::FRAGMENT_REJECTED);  // index past the count
  EXPECT_EQ(c.SetFragment(Piece(10, 0, 0, 940, data)), NetMessage::FRAGMENT_REJECTED);  // no count
  EXPECT_EQ(c.SetFragment(Piece(12, 2, 3, 941, data)), NetMessage::FRAGMENT_REJECTED);  // piece too long
  ASSERT_EQ(c.SetFragment(Piece(10, 0, 3, 940, data)), NetMessage::FRAGMENT_STORED);
  EXPECT_EQ(c.SetFragment(Piece(10, 0, 3, 940, data)), NetMessage::FRAGMENT_REJECTED);  // index held already
  // Index 0 at sequence 14 means a message that starts at 14, while this one starts at 10.
  EXPECT_EQ(c.SetFragment(Piece(14, 0, 3, 940, data)), NetMessage::FRAGMENT_REJECTED);  // another message
  EXPECT_EQ(c.SetFragment(Piece(11, 1, 4, 940, data)), NetMessage::FRAGMENT_REJECTED);  // other count
  EXPECT_EQ(c.SetFragment(Piece(11, 1, 3, 940, data)), NetMessage::FRAGMENT_STORED);
  EXPECT_EQ(c.SetFragment(Piece(12, 2, 3, 1, data)), NetMessage::FRAGMENT_COMPLETE);
  // Two full pieces and a last one of a single byte: 940 + 940 + 1.
  EXPECT_EQ(c.GetPayloadSize(), 1881u);
}

// ---------------------------------------------------------------- channels

struct Delivery {
  uint64_t from;
  uint32_t channel;
  std::vector<uint8_t> bytes;
};

// Records what a channel asks of its owner. Payload bytes are copied, since the stream is only
// lent for the call. The peer is machine 77, and origin 1 is the one the peer may not relay for.
class FakeOwner : public INetChannelOwner {
 public:
  uint64_t GetPeerMachineId() const override { return 77; }
  void DeliverToApplication(uint64_t from, uint32_t channelId, BitStream& payload) override {
    delivered.push_back({from, channelId, std::vector<uint8_t>(payload.GetReadBuffer(),
                                                                payload.GetReadBuffer() + payload.GetByteSize())});
  }
  bool ForwardToMachine(uint64_t to, uint32_t, EPacketPriority, ESendFlags, const uint8_t*, uint32_t) override {
    forwarded.push_back(to);
    return true;
  }
  bool BroadcastOnBehalf(uint32_t, EPacketPriority, ESendFlags, const uint8_t*, uint32_t) override {
    ++broadcasts;
    return true;
  }
  bool MayRelayFrom(uint64_t origin) const override { return origin != 1; }

  std::vector<Delivery> delivered;
  std::vector<uint64_t> forwarded;
  int broadcasts = 0;
};

NetMessage Msg(int32_t seq, uint8_t tag = 0, ENetMessageType type = NET_MSG_USER, uint64_t machineId = 0) {
  // Static because the returned message only points at its tag byte, which has to stay valid after
  // this function ends.
  static uint8_t tags[256];
  for (int i = 0; i < 256; ++i) tags[i] = static_cast<uint8_t>(i);
  NetMessageHeader h = Header(type, 3, seq);
  h.m_machineId = machineId;
  return NetMessage(h, &tags[tag], 1, NetMessage::COPY_REFERENCE);
}

std::vector<int> Tags(const FakeOwner& o) {
  std::vector<int> v;
  for (const Delivery& d : o.delivered) v.push_back(d.bytes.empty() ? -1 : d.bytes[0]);
  return v;
}

// A number is taken up to 256 ahead of the newest and up to 256 behind it, once. With 100 as the
// newest, 357 is 257 ahead and refused while 356 fits; then 200 is 156 behind and still new, but
// 99 is 257 behind.
TEST(NetChannel, UnreliableWindow) {
  FakeOwner owner;
  NetChannelUnreliable ch(NetChannelSettings(9, CHANNEL_UNRELIABLE), 3, &owner);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(10, 1)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(10, 2)), MSG_HANDLE_DUPLICATE);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(100, 3)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(357, 4)), MSG_HANDLE_REJECTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(356, 5)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(200, 6)), MSG_HANDLE_ACCEPTED);  // older, but in the window and new
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(200, 7)), MSG_HANDLE_DUPLICATE);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(99, 8)), MSG_HANDLE_REJECTED);  // more than 256 behind
  EXPECT_EQ(Tags(owner), (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(owner.delivered[0].from, 77u);
  EXPECT_EQ(owner.delivered[0].channel, 9u);  // the id of the settings
}

TEST(NetChannel, WindowRearmsAcrossManyWraps) {
  FakeOwner owner;
  NetChannelUnreliable ch(NetChannelSettings(0, CHANNEL_UNRELIABLE), 0, &owner);
  // Each number arrives twice, a little out of order; each is taken once.
  int accepted = 0;
  // Sends 1 0 1 0, then 3 2 3 2 and so on, going round the 2048 numbers almost five times. Marks
  // left over from an earlier round would lower the total, and repeats taken twice would raise it.
  for (int i = 0; i < 10000; i += 2) {
    const int32_t a = (i + 1) & 2047, b = i & 2047;
    for (int32_t s : {a, b, a, b}) accepted += ch.HandleIncomingMessage(Msg(s)) == MSG_HANDLE_ACCEPTED;
  }
  EXPECT_EQ(accepted, 10000);
}

TEST(NetChannel, FirstSequenceMayBeAnyNumber) {
  FakeOwner owner;
  NetChannelReliable ch(NetChannelSettings(0, CHANNEL_RELIABLE), 0, &owner);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(2047)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(0)), MSG_HANDLE_ACCEPTED);
  // A number outside 0 to 2047 is refused and not wrapped.
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(-1)), MSG_HANDLE_REJECTED);
}

TEST(NetChannel, SequentialTakesOnlyNewer) {
  FakeOwner owner;
  NetChannelSequential ch(NetChannelSettings(0, CHANNEL_SEQUENTIAL), 0, &owner);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(5, 5)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(7, 7)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(6, 6)), MSG_HANDLE_REJECTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(7, 7)), MSG_HANDLE_REJECTED);
  // Newer than 7, but 257 ahead and so outside the window.
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(7 + 257, 1)), MSG_HANDLE_REJECTED);
  EXPECT_EQ(Tags(owner), (std::vector<int>{5, 7}));
}

TEST(NetChannel, OrderedDeliversInSequence) {
  FakeOwner owner;
  NetChannelOrdered ch(NetChannelSettings(0, CHANNEL_ORDERED), 0, &owner);
  EXPECT_EQ(ch.ProduceOutgoingSequenceNumber(), 0u);  // the sender starts at 0 as well
  // This channel expects 0 from the start, so 1 and 2 are acknowledged but held back until 0
  // arrives and releases all three.
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(1, 1)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(2, 2)), MSG_HANDLE_ACCEPTED);
  EXPECT_TRUE(owner.delivered.empty());
  EXPECT_EQ(ch.GetHeldCount(), 2u);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(0, 0)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(Tags(owner), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ch.GetExpectedSequence(), 3);
  EXPECT_EQ(ch.HandleIncomingMessage(Msg(1, 1)), MSG_HANDLE_DUPLICATE);
  EXPECT_EQ(ch.GetHeldCount(), 0u);
}

TEST(NetChannel, OrderedShuffledAcrossTheWrap) {
  FakeOwner owner;
  NetChannelOrdered ch(NetChannelSettings(0, CHANNEL_ORDERED), 0, &owner);
  std::vector<int> order;
  for (int i = 0; i < 3000; ++i) order.push_back(i);
  // Shuffle inside blocks of 64 so every message stays within the window.
  uint32_t seed = 7;
  for (size_t b = 0; b < order.size(); b += 64) {
    for (size_t i = b; i < std::min(order.size(), b + 64); ++i) {
      seed = seed * 1664525u + 1013904223u;
      std::swap(order[i], order[b + seed % (std::min(order.size(), b + 64) - b)]);
    }
  }
  for (int i : order) ch.HandleIncomingMessage(Msg(i & 2047, uint8_t(i & 0xFF)));
  ASSERT_EQ(owner.delivered.size(), 3000u);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(owner.delivered[i].bytes[0], uint8_t(i & 0xFF)) << i;
}

TEST(NetChannel, ReassemblyOnReliableChannels) {
  std::vector<uint8_t> data = Pattern(2000);
  FakeOwner owner;
  NetChannelOrdered ch(NetChannelSettings(0, CHANNEL_ORDERED), 0, &owner);
  EXPECT_EQ(ch.HandleIncomingMessage(Piece(2, 2, 3, 120, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.HandleIncomingMessage(Piece(0, 0, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(ch.GetCollectorCount(), 1u);
  // Its number has been received already, so it counts as a duplicate and not as a piece that does
  // not fit.
  EXPECT_EQ(ch.HandleIncomingMessage(Piece(0, 0, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_DUPLICATE);
  EXPECT_EQ(ch.HandleIncomingMessage(Piece(1, 1, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  ASSERT_EQ(owner.delivered.size(), 1u);
  EXPECT_EQ(owner.delivered[0].bytes, std::vector<uint8_t>(data.begin(), data.begin() + 2000));
  // The joined message uses up the sequence numbers of all three pieces.
  EXPECT_EQ(ch.GetExpectedSequence(), 3);
  EXPECT_EQ(ch.GetCollectorCount(), 0u);

  // A piece that claims another layout for the same numbers is refused, not acknowledged.
  FakeOwner o2;
  NetChannelReliable r(NetChannelSettings(0, CHANNEL_RELIABLE), 0, &o2);
  EXPECT_EQ(r.HandleIncomingMessage(Piece(10, 0, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  // Index 0 at 11 contradicts the message that started at 10. The refusal must not mark 11 as
  // received, or the right piece with that number would be dropped as a duplicate below.
  EXPECT_EQ(r.HandleIncomingMessage(Piece(11, 0, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_REJECTED);
  EXPECT_EQ(r.HandleIncomingMessage(Piece(11, 5, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_REJECTED);
  EXPECT_EQ(r.HandleIncomingMessage(Piece(11, 1, 3, 940, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  EXPECT_EQ(r.HandleIncomingMessage(Piece(12, 2, 3, 80, data, NET_MSG_USER, 0)), MSG_HANDLE_ACCEPTED);
  ASSERT_EQ(o2.delivered.size(), 1u);
  EXPECT_EQ(o2.delivered[0].bytes.size(), 1960u);
}

// Nothing is joined on this channel: each piece reaches the application by itself, the last with
// its 120 bytes.
TEST(NetChannel, UnreliableDeliversPiecesSeparately) {
  std::vector<uint8_t> data = Pattern(2000);
  FakeOwner owner;
  NetChannelUnreliable ch(NetChannelSettings(0, CHANNEL_UNRELIABLE), 0, &owner);
  for (uint8_t i = 0; i < 3; ++i) ch.HandleIncomingMessage(Piece(i, i, 3, i == 2 ? 120 : 940, data));
  ASSERT_EQ(owner.delivered.size(), 3u);
  EXPECT_EQ(owner.delivered[2].bytes.size(), 120u);
}

// A forward goes to the machine named in the header and a broadcast to the owner's broadcast call;
// neither is delivered here. Only the relayed message is, which is why one delivery is counted
// after three messages.
TEST(NetChannel, RelayTypes) {
  FakeOwner owner;
  NetChannelReliable ch(NetChannelSettings(4, CHANNEL_RELIABLE), 3, &owner);
  ch.HandleIncomingMessage(Msg(1, 1, NET_MSG_USER_FORWARD, 55));
  EXPECT_EQ(owner.forwarded, (std::vector<uint64_t>{55}));
  ch.HandleIncomingMessage(Msg(2, 2, NET_MSG_USER_BROADCAST));
  EXPECT_EQ(owner.broadcasts, 1);
  ch.HandleIncomingMessage(Msg(3, 3, NET_MSG_USER_RELAYED, 66));
  ASSERT_EQ(owner.delivered.size(), 1u);
  EXPECT_EQ(owner.delivered[0].from, 66u);  // as coming from the origin
  ch.HandleIncomingMessage(Msg(4, 4, NET_MSG_USER_RELAYED, 1));  // an origin this peer may not speak for
  EXPECT_EQ(owner.delivered.size(), 1u);
}

}  // namespace
}  // namespace NET
