// The message header as it travels (bit-packed, four bytes plus the
// optional machine id and fragment bytes), the message object that the
// transport queues, resends, reassembles and delivers, and the datagram
// framing around messages.
//
// Datagram: magic 0x5547 (bytes 47 55), messages back to back each on a
// byte boundary, then a u32 checksum over everything before it.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetTimer.h"
#include "gamelib/net/transport/NetTypes.h"

namespace NET {

class QRB_API NetMessageHeader {
 public:
  static constexpr uint32_t MSG_SIZE_PAYLOAD_BITS = 10;
  static constexpr uint32_t MSG_SIZE_CHANNEL = 5;
  static constexpr uint32_t MSG_SIZE_SEQUENCE = 11;
  static constexpr uint32_t MSG_SIZE_TYPE = 4;
  static constexpr uint32_t MSG_BYTE_HEADER_SIZE = 4;
  static constexpr uint32_t MSG_REDIRECTION_HEADER = 8;
  static constexpr uint32_t MSG_FRAGMENT_HEADER = 2;
  static constexpr uint32_t MSG_SEQUENCE_NUMBERS = 2048;
  static constexpr uint32_t MSG_SYSTEM_CHANNEL_ID = 15;
  static constexpr uint32_t MSG_FRAGMENT_SIZE = 940;
  static constexpr uint32_t MSG_MAX_DEFAULT_PAYLOAD_SIZE = 1006;
  static constexpr uint32_t MSG_MAX_MESSAGE_SIZE = 1018;
  static constexpr uint32_t MSG_PING_HEADER = 10;
  static constexpr uint32_t MSG_HANDSHAKE_HEADER = 1;
  static constexpr uint32_t MSG_CLOSE_HEADER = 1;
  static constexpr uint32_t MSG_DISCOVERY_HEADER = 1;
  static constexpr uint32_t MSG_ACK_HEADER = 0;
  static constexpr uint32_t MSG_MAX_PAYLOAD = (1u << MSG_SIZE_PAYLOAD_BITS) - 1u;

  NetMessageHeader() = default;
  // Reads a header; a header that cannot be read leaves length 0.
  explicit NetMessageHeader(BitStream& stream);

  // False without a stream, when the fields do not fit their widths, or
  // when the stream is full.
  bool Serialize(BitStream* stream) const;
  // False without a stream or when the stream ends inside the header.
  bool Deserialize(BitStream* stream);

  bool HasMachineId() const { return m_type == NET_MSG_USER_FORWARD || m_type == NET_MSG_USER_RELAYED; }
  // Bytes on the wire before the payload.
  uint32_t WireHeaderSize() const {
    return MSG_BYTE_HEADER_SIZE + (HasMachineId() ? MSG_REDIRECTION_HEADER : 0) + (m_fragment ? MSG_FRAGMENT_HEADER : 0);
  }

  uint32_t m_payloadLength = 0;
  int32_t m_sequence = -1;
  int32_t m_channel = -1;
  ENetMessageType m_type = NET_MSG_NONE;
  EPacketPriority m_priority = PRIORITY_MEDIUM;  // not on the wire
  uint8_t m_fragment = 0;
  uint8_t m_collector = 0;  // not on the wire: a message gathering fragments
  uint8_t m_fragmentIndex = 0;
  uint8_t m_fragmentCount = 0;
  uint32_t m_collectedBytes = 0;  // not on the wire
  uint64_t m_machineId = 0;
};

class QRB_API NetMessage {
 public:
  enum ECopyType : uint32_t {
    COPY_REFERENCE = 0,  // view the caller's bytes
    COPY_DUPLICATE = 1,  // copy them into an owned buffer
    COPY_ADOPT = 2,      // take over a buffer from the networking pool
  };
  enum EFragmentResult : uint32_t { FRAGMENT_REJECTED = 0, FRAGMENT_STORED = 1, FRAGMENT_COMPLETE = 2 };

  static constexpr uint8_t MSG_MAX_RESENDS = 20;
  static constexpr uint32_t MAX_FRAGMENTS = 255;

  NetMessage() = default;
  NetMessage(BitStream& stream, bool copy);
  NetMessage(BitStream& headerStream, const BitStream& payload, ECopyType copy);
  NetMessage(BitStream& headerStream, const uint8_t* bytes, uint32_t length, ECopyType copy);
  NetMessage(const NetMessageHeader& header, const BitStream* payload, ECopyType copy);
  NetMessage(const NetMessageHeader& header, const uint8_t* bytes, uint32_t length, ECopyType copy);
  // Shares the payload and keeps the resend count, droppable flag and age.
  NetMessage(const NetMessage& other);
  NetMessage& operator=(const NetMessage& other);
  ~NetMessage();

  // False (and an empty payload) when an owned buffer could not be had.
  bool SetPayload(const uint8_t* bytes, uint32_t length, ECopyType copy);
  bool CreatePayload(uint32_t length);
  bool CopyPayload(const uint8_t* bytes, uint32_t length);
  void Clear();

  void Replace(const NetMessage& other);
  bool DeepCopy(const NetMessage& other);
  void TransferOwnership(NetMessage& other);

  bool Serialize(BitStream* stream) const;
  // Reads a header and its payload at the cursor; false (nothing taken)
  // when the payload would run past the stream's end.
  bool Deserialize(BitStream* stream, bool copy);
  uint32_t GetEstimatedSerializedSize() const { return m_header.m_payloadLength + 4u; }

  const NetMessageHeader& GetHeader() const { return m_header; }
  NetMessageHeader& GetHeader() { return m_header; }
  void SetMessageHeader(const NetMessageHeader& h) { m_header = h; }
  ENetMessageType GetMessageType() const { return m_header.m_type; }
  void SetMessageType(ENetMessageType t) { m_header.m_type = t; }
  uint32_t GetPayloadSize() const { return m_header.m_payloadLength; }
  const uint8_t* GetPayload() const { return m_payload; }
  int32_t GetSequenceNumber() const { return m_header.m_sequence; }
  void SetSequenceNumber(int32_t s) { m_header.m_sequence = s; }
  int32_t GetChannelID() const { return m_header.m_channel; }
  EPacketPriority GetMessagePriority() const { return m_header.m_priority; }
  uint64_t GetRedirectionUID() const { return m_header.m_machineId; }
  bool IsSystemMessage() const { return m_header.m_type > NET_MSG_USER_RELAYED; }
  bool IsFragment() const { return m_header.m_fragment != 0; }
  bool IsFragmentCollector() const { return m_header.m_collector != 0; }
  uint32_t GetCurrentFragment() const { return IsFragment() ? m_header.m_fragmentIndex : 0xFFFFFFFFu; }
  uint32_t GetTotalFragments() const {
    return (IsFragment() || IsFragmentCollector()) ? m_header.m_fragmentCount : 0xFFFFFFFFu;
  }
  void SetFragmentNum(uint8_t index, uint8_t count) {
    m_header.m_fragmentIndex = index;
    m_header.m_fragmentCount = count;
    m_header.m_fragment = 1;
  }
  void IncrementNumresends() { ++m_resends; }
  void ClearNumresends() { m_resends = 0; }
  uint8_t GetNumResends() const { return m_resends; }
  void SetDiscardable(bool d) { m_droppable = d; }
  bool IsDiscardable() const { return m_droppable; }
  void StartTimer() { m_timer.Start(); }
  uint32_t TimeElapsedMilliSec() const { return m_timer.TimeElapsedMilliSec(); }
  int32_t PayloadUseCount() const { return m_count ? *m_count : 0; }
  // False while the payload is a view of someone else's bytes (such as the
  // receive buffer), which a message kept for later must not rely on.
  bool OwnsPayload() const { return m_count != nullptr || m_header.m_payloadLength == 0; }

  // Reassembly: gathers a piece into this collector (the first piece makes
  // it one). A piece that does not belong (other count or start, index out
  // of range, wrong length, already held) is rejected, and so is a first
  // piece when the pool has no room for the whole message.
  EFragmentResult SetFragment(const NetMessage& piece);
  // Whether a piece could be taken, without taking it.
  bool AcceptsFragment(const NetMessage& piece) const;
  bool IsBigMessageReady() const;
  // Number of sequence numbers the message spans (its pieces when reassembled).
  uint32_t GetSequenceSpan() const { return IsFragmentCollector() ? m_header.m_fragmentCount : 1u; }

  // 11-bit sequence arithmetic.
  static int32_t SequenceDistance(int32_t a, int32_t b);
  static bool InSequenceRange(int32_t a, int32_t first, int32_t last) {
    return SequenceDistance(a, first) >= 0 && SequenceDistance(a, last) <= 0;
  }
  static bool InRange(int32_t a, int32_t low, int32_t high) { return low <= a && a <= high; }
  static bool InRangeStrict(int32_t a, int32_t low, int32_t high) { return low < a && a < high; }
  static int32_t NextSequence(int32_t s) { return (s + 1) & 2047; }

 private:
  void ShareFrom(const NetMessage& other);
  bool PieceFits(const NetMessage& piece) const;

  NetMessageHeader m_header;
  const uint8_t* m_payload = nullptr;
  uint8_t* m_owned = nullptr;
  NetTimer m_timer{NetTimer::DeferStart{}};  // started when the message is queued or sent
  uint8_t m_resends = 0;
  int32_t* m_count = nullptr;
  bool m_droppable = true;
};

class QRB_API CUGNetUtils {
 public:
  // Two running sums over the bytes taken as signed: ((B mod 2^16) << 16) | (A mod 2^16).
  static int32_t GetCRC(const uint8_t* bytes, uint32_t length);
};

class QRB_API NetDatagram {
 public:
  static constexpr uint16_t MAGIC = 0x5547;
  static constexpr uint32_t MIN_SIZE = 6;
  static constexpr uint32_t RECEIVE_BUFFER_SIZE = 2048;
  static constexpr uint32_t WRITE_BUFFER_SIZE = 2048;

  enum ECheck : uint32_t {
    CHECK_RAW = 0,      // too short or without the magic: not the transport's
    CHECK_BAD_CRC = 1,  // the transport's, but damaged
    CHECK_OK = 2,
  };

  // Resets the stream and writes the magic.
  static void Begin(BitStream& stream);
  // Appends the checksum; false when it does not fit.
  static bool Finish(BitStream& stream);
  static ECheck Check(const uint8_t* data, uint32_t length);
  // Reads every message of a checked datagram; each is handed to visit
  // (payloads reference data). False, with nothing handed on, when any
  // message is malformed or runs past the message area.
  template <class F>
  static bool ForEachMessage(const uint8_t* data, uint32_t length, F&& visit) {
    if (!Validate(data, length)) return false;
    BitStream area(data, length - 4u);
    area.SetBytePosition(2);
    while (area.GetBitPosition() < area.GetBitSize()) {
      NetMessage m;
      if (!m.Deserialize(&area, false)) return false;
      visit(m);
    }
    return true;
  }
  static bool Validate(const uint8_t* data, uint32_t length);
};

}  // namespace NET
