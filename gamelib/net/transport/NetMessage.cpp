/*
 * Turns messages into bytes and back, shares their payloads between copies, rebuilds large
 * messages from pieces, and frames datagrams with a mark and a checksum. A payload is either
 * borrowed from a buffer that must outlive the message, or held in a pool block whose reference
 * count the copies share. The first piece given to SetFragment turns a message into a collector,
 * and later pieces fill its slots until it is complete. A datagram is built by Begin, then
 * Serialize for each message, then Finish; Check and Validate test that frame before its messages
 * are read.
 */
#include "gamelib/net/transport/NetMessage.h"

#include <cstring>

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {
namespace {

constexpr uint32_t kFragmentSize = NetMessageHeader::MSG_FRAGMENT_SIZE;
// 32 bytes give 256 bits, enough for the fragment count, which travels as one byte and so is at
// most 255.
constexpr uint32_t kMaskBytes = 32;  // one bit per piece of a collector, after its payload

}  // namespace

// ---------------------------------------------------------------- header

NetMessageHeader::NetMessageHeader(BitStream& stream) {
  // A constructor cannot return failure, so an unreadable header is left declaring no payload.
  if (!Deserialize(&stream)) m_payloadLength = 0;
}

bool NetMessageHeader::Serialize(BitStream* stream) const {
  if (!stream) return false;
  // Every field must fit its width on the wire, and the room for the whole header is checked next,
  // before the first write. A refusal here leaves the stream as it was.
  if (m_payloadLength > MSG_MAX_PAYLOAD || m_channel < 0 || m_channel > 31 || m_sequence < 0 ||
      m_sequence >= int32_t(MSG_SEQUENCE_NUMBERS) || uint32_t(m_type) > 15) {
    return false;
  }
  uint32_t bits = MSG_BYTE_HEADER_SIZE * 8u;
  if (HasMachineId()) bits += 64;
  if (m_fragment) bits += 16;
  if (uint64_t(stream->GetBitPosition()) + bits > uint64_t(stream->GetBufferSize()) * 8u || stream->IsReadOnly()) {
    return false;
  }
  stream->WriteIntBits(uint32_t(m_payloadLength), MSG_SIZE_PAYLOAD_BITS);
  stream->WriteIntBits(uint8_t(m_channel), MSG_SIZE_CHANNEL);
  stream->WriteIntBits(uint32_t(m_sequence), MSG_SIZE_SEQUENCE);
  stream->WriteBit(m_fragment != 0);
  stream->WriteIntBits(uint8_t(m_type), MSG_SIZE_TYPE);
  stream->WriteBit(false);
  if (HasMachineId()) stream->WriteUInt64(m_machineId);
  if (m_fragment) {
    stream->WriteUInt8(m_fragmentCount);
    stream->WriteUInt8(m_fragmentIndex);
  }
  return !stream->HasWriteError();
}

bool NetMessageHeader::Deserialize(BitStream* stream) {
  if (!stream) return false;
  if (stream->GetRemainingBitSize() < MSG_BYTE_HEADER_SIZE * 8u) return false;
  m_payloadLength = stream->ReadIntBits(MSG_SIZE_PAYLOAD_BITS);
  uint8_t channel = 0;
  stream->ReadIntBits(channel, MSG_SIZE_CHANNEL);
  m_channel = channel;
  m_sequence = static_cast<int32_t>(stream->ReadIntBits(MSG_SIZE_SEQUENCE));
  m_fragment = stream->ReadBit() ? 1 : 0;
  uint8_t type = 0;
  stream->ReadIntBits(type, MSG_SIZE_TYPE);
  m_type = static_cast<ENetMessageType>(type);
  stream->ReadBit();  // pad
  // Whether the machine id and the fragment bytes follow is known only once the type and the
  // fragment bit are read, hence this second size check. On failure the stream stays past the
  // fixed part; NetMessage::Deserialize rewinds it.
  const uint32_t extra = (HasMachineId() ? 64u : 0u) + (m_fragment ? 16u : 0u);
  if (stream->GetRemainingBitSize() < extra) return false;
  m_machineId = HasMachineId() ? stream->ReadUInt64() : 0;
  if (m_fragment) {
    m_fragmentCount = stream->ReadUInt8();
    m_fragmentIndex = stream->ReadUInt8();
  } else {
    m_fragmentCount = 0;
    m_fragmentIndex = 0;
  }
  // Serialize does not write these fields, so a header object that is used again must not keep
  // their old values.
  m_priority = PRIORITY_MEDIUM;
  m_collector = 0;
  m_collectedBytes = 0;
  return true;
}

// ---------------------------------------------------------------- message

NetMessage::NetMessage(BitStream& stream, bool copy) {
  if (!m_header.Deserialize(&stream)) {
    m_header.m_payloadLength = 0;
    return;
  }
  const uint32_t at = (stream.GetBitPosition() + 7u) / 8u;
  const uint32_t rest = stream.GetByteSize() > at ? stream.GetByteSize() - at : 0;
  SetPayload(stream.GetReadBuffer() + at, rest, copy ? COPY_DUPLICATE : COPY_REFERENCE);
}

NetMessage::NetMessage(BitStream& headerStream, const BitStream& payload, ECopyType copy)
    : m_header(headerStream) {
  SetPayload(payload.GetReadBuffer(), payload.GetByteSize(), copy);
}

NetMessage::NetMessage(BitStream& headerStream, const uint8_t* bytes, uint32_t length, ECopyType copy)
    : m_header(headerStream) {
  SetPayload(bytes, length, copy);
}

NetMessage::NetMessage(const NetMessageHeader& header, const BitStream* payload, ECopyType copy)
    : m_header(header) {
  if (payload) {
    SetPayload(payload->GetReadBuffer(), payload->GetByteSize(), copy);
  } else {
    // The header may still declare a length; left in place without bytes, it would make Serialize
    // refuse the message.
    m_header.m_payloadLength = 0;
  }
}

NetMessage::NetMessage(const NetMessageHeader& header, const uint8_t* bytes, uint32_t length, ECopyType copy)
    : m_header(header) {
  SetPayload(bytes, length, copy);
}

NetMessage::NetMessage(const NetMessage& other)
    : m_header(other.m_header), m_timer(other.m_timer), m_resends(other.m_resends), m_droppable(other.m_droppable) {
  ShareFrom(other);
}

NetMessage& NetMessage::operator=(const NetMessage& other) {
  if (this != &other) Replace(other);
  return *this;
}

NetMessage::~NetMessage() { Clear(); }

// Overwrites the payload pointers without releasing them, so the caller must be new or cleared. A
// borrowed payload has no count: both messages then point at the same outside bytes.
void NetMessage::ShareFrom(const NetMessage& other) {
  m_payload = other.m_payload;
  m_owned = other.m_owned;
  m_count = other.m_count;
  if (m_count) ++*m_count;
}

void NetMessage::Clear() {
  // The last holder frees the block and its count. For a borrowed payload m_count is null and
  // nothing is freed.
  if (m_count && --*m_count == 0) {
    NetFree(m_owned);
    NetFree(m_count);
  }
  m_payload = nullptr;
  m_owned = nullptr;
  m_count = nullptr;
  m_header.m_payloadLength = 0;
}

bool NetMessage::SetPayload(const uint8_t* bytes, uint32_t length, ECopyType copy) {
  Clear();
  m_resends = 0;
  if (!bytes || length == 0) {
    // COPY_ADOPT takes the buffer over in every case, even when it is empty or the count cannot be
    // allocated, so the caller must not free it afterwards. The buffer must come from NetMalloc,
    // as it is released with NetFree.
    if (copy == COPY_ADOPT && bytes) NetFree(const_cast<uint8_t*>(bytes));
    return true;  // an empty payload
  }
  switch (copy) {
    case COPY_REFERENCE:
      m_payload = bytes;
      m_header.m_payloadLength = length;
      return true;
    case COPY_DUPLICATE:
      return CopyPayload(bytes, length);
    case COPY_ADOPT: {
      m_count = static_cast<int32_t*>(NetMalloc(sizeof(int32_t)));
      if (!m_count) {
        NetFree(const_cast<uint8_t*>(bytes));
        return false;
      }
      *m_count = 1;
      m_owned = const_cast<uint8_t*>(bytes);
      m_payload = m_owned;
      m_header.m_payloadLength = length;
      return true;
    }
  }
  return false;
}

bool NetMessage::CreatePayload(uint32_t length) {
  Clear();
  if (length == 0) return true;
  uint8_t* buffer = static_cast<uint8_t*>(NetMalloc(length));
  int32_t* count = static_cast<int32_t*>(NetMalloc(sizeof(int32_t)));
  // Both blocks are needed or neither is kept; NetFree ignores null, so it does not matter which
  // one failed. The message is then already empty.
  if (!buffer || !count) {
    NetFree(buffer);
    NetFree(count);
    return false;
  }
  std::memset(buffer, 0, length);
  *count = 1;
  m_owned = buffer;
  m_payload = buffer;
  m_count = count;
  m_header.m_payloadLength = length;
  return true;
}

bool NetMessage::CopyPayload(const uint8_t* bytes, uint32_t length) {
  NetMessage keep(*this);  // the bytes may be this message's own payload
  // The copy above raises the count, so the Clear inside CreatePayload leaves an owned source
  // block alive until memcpy is done.
  if (!CreatePayload(length)) return false;
  if (length && bytes) std::memcpy(m_owned, bytes, length);
  return true;
}

void NetMessage::Replace(const NetMessage& other) {
  if (this == &other) return;
  NetMessage keep(other);  // other may share this message's payload
  Clear();
  m_header = keep.m_header;
  ShareFrom(keep);
  m_resends = keep.m_resends;
  m_droppable = keep.m_droppable;
  m_timer = other.m_timer;
}

// Gives this message a block of its own, even when the other one only borrows its bytes. The
// header and the droppable flag carry over, the resend count starts again at 0 and the timer is
// left alone. If the pool is full, the result is false and the payload is empty.
bool NetMessage::DeepCopy(const NetMessage& other) {
  if (this == &other) return true;
  NetMessage keep(other);
  Clear();
  m_header = keep.m_header;
  m_header.m_payloadLength = 0;
  m_droppable = keep.m_droppable;
  const bool ok = CopyPayload(keep.m_payload, keep.m_header.m_payloadLength);
  m_resends = 0;
  return ok;
}

// No bytes are copied: the share is taken first and the other message then drops its own, so the
// block never reaches a count of 0 in between.
void NetMessage::TransferOwnership(NetMessage& other) {
  if (this == &other) return;
  Replace(other);
  other.Clear();
}

bool NetMessage::Serialize(BitStream* stream) const {
  if (!stream) return false;
  if (m_header.m_payloadLength && !m_payload) return false;
  // Counts header and payload together, so that a header is not written for a payload that has no
  // room.
  if (uint64_t(stream->GetBitPosition()) + uint64_t(m_header.WireHeaderSize() + m_header.m_payloadLength) * 8u >
      uint64_t(stream->GetBufferSize()) * 8u) {
    return false;
  }
  if (!m_header.Serialize(stream)) return false;
  if (m_header.m_payloadLength) return stream->WriteBytes(m_payload, m_header.m_payloadLength);
  return true;
}

bool NetMessage::Deserialize(BitStream* stream, bool copy) {
  Clear();
  if (!stream) return false;
  NetMessageHeader header;
  const uint32_t start = stream->GetBitPosition();
  if (!header.Deserialize(stream)) {
    stream->SetBitPosition(start);
    return false;
  }
  // The payload starts on a whole byte: a header ending at bit 41 would put it at byte 48 / 8 = 6.
  const uint32_t at = (stream->GetBitPosition() + 7u) / 8u;
  const uint32_t length = header.m_payloadLength;
  // The sum is taken in 64 bits so that it cannot wrap. Every failure puts the stream back at the
  // start of the header, so the caller finds its position unchanged.
  if (uint64_t(at) + length > stream->GetByteSize() || uint64_t(at + length) * 8u > stream->GetBitSize()) {
    stream->SetBitPosition(start);
    return false;  // the declared payload runs past what was received
  }
  m_header = header;
  m_header.m_payloadLength = 0;
  if (!SetPayload(stream->GetReadBuffer() + at, length, copy ? COPY_DUPLICATE : COPY_REFERENCE)) {
    stream->SetBitPosition(start);
    return false;
  }
  m_header.m_payloadLength = length;
  // Leaves the stream at the first byte after the payload, where a following message would begin.
  stream->SetBitPosition((at + length) * 8u);
  return true;
}

// Signed shortest way from b to a on the ring of 2048 numbers; positive means that a is newer. For
// a = 5 and b = 2040 the plain difference is -2035, and adding 2048 gives 13. Numbers exactly 1024
// apart are not wrapped, so the sign then follows the plain difference.
int32_t NetMessage::SequenceDistance(int32_t a, int32_t b) {
  int32_t d = a - b;
  if (a < b && b - a > 1024) {
    d += 2048;
  } else if (a >= b && a - b > 1024) {
    d -= 2048;
  }
  return d;
}

bool NetMessage::PieceFits(const NetMessage& piece) const {
  if (!piece.IsFragment() || !piece.m_payload) return false;
  const uint32_t count = piece.m_header.m_fragmentCount;
  const uint32_t index = piece.m_header.m_fragmentIndex;
  const uint32_t length = piece.m_header.m_payloadLength;
  if (count == 0 || index >= count || length == 0 || length > kFragmentSize) return false;
  if (index + 1 < count && length != kFragmentSize) return false;  // only the last piece is short
  if (piece.m_header.m_sequence < 0) return false;
  // A first piece has no collector to agree with, so the checks on its own fields are enough.
  if (!IsFragmentCollector()) return true;
  if (count != m_header.m_fragmentCount) return false;
  // Pieces carry consecutive numbers, so each one leads back to the number of piece 0: piece 3
  // with sequence 1 gives (1 - 3) & 2047 = 2046.
  if (((piece.m_header.m_sequence - int32_t(index)) & 2047) != m_header.m_sequence) return false;
  const uint8_t* mask = m_owned + count * kFragmentSize;
  // Piece 10 is bit 2 of mask byte 1. A bit already set means a duplicate, which is refused so
  // that its bytes are not counted twice.
  return (mask[index / 8] & (1u << (index % 8))) == 0;
}

bool NetMessage::AcceptsFragment(const NetMessage& piece) const { return PieceFits(piece); }

NetMessage::EFragmentResult NetMessage::SetFragment(const NetMessage& piece) {
  if (!PieceFits(piece)) return FRAGMENT_REJECTED;
  const uint32_t count = piece.m_header.m_fragmentCount;
  const uint32_t index = piece.m_header.m_fragmentIndex;
  if (!IsFragmentCollector()) {
    // The full size is allocated at the first piece, whichever index it has, so each piece can be
    // copied straight to its final place.
    const uint32_t bytes = count * kFragmentSize + kMaskBytes;
    uint8_t* buffer = static_cast<uint8_t*>(NetMalloc(bytes));
    int32_t* refs = static_cast<int32_t*>(NetMalloc(sizeof(int32_t)));
    if (!buffer || !refs) {
      NetFree(buffer);
      NetFree(refs);
      return FRAGMENT_REJECTED;
    }
    // Cleared only after both allocations succeeded, so a full pool leaves the message as it was.
    Clear();
    m_header = piece.m_header;
    m_header.m_fragment = 0;
    m_header.m_collector = 1;
    m_header.m_collectedBytes = 0;
    m_header.m_sequence = (piece.m_header.m_sequence - int32_t(index)) & 2047;
    m_header.m_fragmentIndex = 0;
    m_header.m_payloadLength = 0;
    // Only the mask needs zeroing; the payload area is filled by the pieces before the message
    // counts as complete.
    std::memset(buffer + count * kFragmentSize, 0, kMaskBytes);
    *refs = 1;
    m_owned = buffer;
    m_payload = buffer;
    m_count = refs;
    m_resends = 0;
  }
  std::memcpy(m_owned + index * kFragmentSize, piece.m_payload, piece.m_header.m_payloadLength);
  m_owned[count * kFragmentSize + index / 8] |= static_cast<uint8_t>(1u << (index % 8));
  m_header.m_collectedBytes += piece.m_header.m_payloadLength;
  if (IsBigMessageReady()) {
    // Until now the length was 0; from here on the collector reads as an ordinary message of the
    // collected size.
    m_header.m_payloadLength = m_header.m_collectedBytes;
    return FRAGMENT_COMPLETE;
  }
  return FRAGMENT_STORED;
}

bool NetMessage::IsBigMessageReady() const {
  // All pieces but the last are full and none counts twice, so the total passes count - 1 full
  // pieces only when every piece is in. With 3 pieces, any two bring at most 2 * kFragmentSize,
  // and the third adds at least one byte.
  return IsFragmentCollector() && m_header.m_collectedBytes > (uint32_t(m_header.m_fragmentCount) - 1u) * kFragmentSize;
}

// ---------------------------------------------------------------- checksum and datagrams

int32_t CUGNetUtils::GetCRC(const uint8_t* bytes, uint32_t length) {
  // A = sum of the bytes (taken as signed), B = sum of the running A, both
  // modulo 2^32 (only their low 16 bits are kept). Whole blocks of 16 bytes
  // are summed per position: p[j] sums position j over the blocks so far
  // and q[j] sums p[j] as it was before each block, which gives
  // B = 16 * sum(q) + sum((16 - j) * p[j]) after the blocks.
  uint32_t p[16] = {};
  uint32_t q[16] = {};
  uint32_t i = 0;
  for (; i + 16 <= length; i += 16) {
    for (uint32_t j = 0; j < 16; ++j) {
      // Must come before p[j] takes the new byte, as q[j] sums the values from before each block.
      q[j] += p[j];
      p[j] += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i + j])));
    }
  }
  uint32_t a = 0;
  uint32_t b = 0;
  for (uint32_t j = 0; j < 16; ++j) {
    a += p[j];
    // For one block of sixteen bytes of value 1, each p[j] is 1 and each q[j] is 0, so a = 16, b =
    // 16 + 15 + ... + 1 = 136 and the result is 0x00880010.
    b += 16u * q[j] + (16u - j) * p[j];
  }
  // The last 0 to 15 bytes follow the plain definition, continuing from the sums of the blocks.
  for (; i < length; ++i) {
    a += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
    b += a;
  }
  return static_cast<int32_t>(((b & 0xFFFFu) << 16) | (a & 0xFFFFu));
}

void NetDatagram::Begin(BitStream& stream) {
  stream.Clear();
  stream.WriteUInt16(MAGIC);
}

bool NetDatagram::Finish(BitStream& stream) {
  stream.AlignByte();
  const uint32_t length = stream.GetByteSize();
  // The sum covers the mark and the messages but not itself, so Finish has to be the last write.
  const int32_t crc = CUGNetUtils::GetCRC(stream.GetReadBuffer(), length & 0xFFFFu);
  return stream.WriteUInt32(static_cast<uint32_t>(crc));
}

NetDatagram::ECheck NetDatagram::Check(const uint8_t* data, uint32_t length) {
  // Too short or without the mark means raw data and not an error; only marked data can be
  // answered with a bad checksum.
  if (!data || length < MIN_SIZE) return CHECK_RAW;
  if ((uint32_t(data[0]) | (uint32_t(data[1]) << 8)) != MAGIC) return CHECK_RAW;
  const uint8_t* tail = data + length - 4;
  const uint32_t stored = uint32_t(tail[0]) | (uint32_t(tail[1]) << 8) | (uint32_t(tail[2]) << 16) | (uint32_t(tail[3]) << 24);
  return static_cast<uint32_t>(CUGNetUtils::GetCRC(data, length - 4)) == stored ? CHECK_OK : CHECK_BAD_CRC;
}

// Walks from header to header without looking at the payloads. The messages must fill the space
// between mark and checksum exactly: leftover bytes too few for a header make Deserialize fail,
// and so does a payload length that runs past the end.
bool NetDatagram::Validate(const uint8_t* data, uint32_t length) {
  if (Check(data, length) != CHECK_OK) return false;
  // The four checksum bytes are left out here, and the two bytes of the mark are skipped next.
  BitStream area(data, length - 4u);
  area.SetBytePosition(2);
  NetMessageHeader header;
  while (area.GetBitPosition() < area.GetBitSize()) {
    if (!header.Deserialize(&area)) return false;
    const uint32_t at = area.GetBitPosition() / 8u;
    if (uint64_t(at) + header.m_payloadLength > area.GetByteSize()) return false;
    area.SetBytePosition(at + header.m_payloadLength);
  }
  return true;
}

}  // namespace NET
