// Bit-level serialiser of every network message.
//
// Bits go most significant first within a byte; multi-byte integers and
// floats go least significant byte first. One cursor serves reading and
// writing. Three kinds of stream: an inline 1024-byte buffer (no size
// given), an owned buffer in the networking pool (a size given), or a
// read-only view of the caller's bytes.
//
// A write defines the bits it writes and clears the rest of the 8-byte
// window it starts in (at most up to the capacity): streams are built by
// appending, and writing over earlier bits clears what follows them.
//
// Every read is bounded by the bit size and every write by the capacity:
// a read past the end answers zero (the destination zero-filled) and a
// write that does not fit is not made; either sets a sticky error that
// HasError reports, so a short or lying payload from a peer is refused
// rather than read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/QrbExport.h"

namespace NET {

class QRB_API BitStream {
 public:
  static constexpr uint32_t STACK_BYTE_SIZE_FRAGMENT = 1024;
  static constexpr uint32_t DEFAULT_BYTE_SIZE_FRAGMENT = 1024;
  static constexpr uint32_t MAX_BYTE_SIZE_FRAGMENT = 1024;

  BitStream();
  // Owned buffer of size bytes from the networking pool; an exhausted pool
  // leaves a stream of capacity 0 on which every write fails.
  explicit BitStream(uint32_t size);
  // Read-only view of length bytes (not owned).
  BitStream(const void* bytes, uint32_t length);
  BitStream(const BitStream& other);
  BitStream& operator=(const BitStream& other);
  ~BitStream();

  // ---- writing (false when the stream is read-only or full)
  bool WriteUInt8(uint8_t v) { return PutBits(v, 8, true); }
  bool WriteInt8(int8_t v) { return WriteUInt8(static_cast<uint8_t>(v)); }
  bool WriteUInt16(uint16_t v) { return PutBits(__builtin_bswap16(v), 16, true); }
  bool WriteInt16(int16_t v) { return WriteUInt16(static_cast<uint16_t>(v)); }
  bool WriteUInt32(uint32_t v) { return PutBits(__builtin_bswap32(v), 32, true); }
  bool WriteInt32(int32_t v) { return WriteUInt32(static_cast<uint32_t>(v)); }
  bool WriteReal(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return WriteUInt32(u);
  }
  bool WriteUInt64(uint64_t v);
  bool WriteInt64(int64_t v) { return WriteUInt64(static_cast<uint64_t>(v)); }
  bool WriteBit(bool flag) { return PutBits(flag ? 1u : 0u, 1, false); }
  // n div 8 whole bytes, then the top n mod 8 bits of the next byte.
  bool WriteBits(const void* bytes, uint32_t n);
  bool WriteBytes(const void* bytes, uint32_t n);
  bool AppendBitStream(const BitStream& other);
  // n = 0 or n >= the width writes the whole value as raw bytes; otherwise
  // n div 8 bytes low first, then the low n mod 8 bits of the next byte.
  bool WriteIntBits(uint8_t v, uint32_t n);
  bool WriteIntBits(uint32_t v, uint32_t n);
  bool WriteIntBits(uint64_t v, uint32_t n);
  // The value's bytes in memory order (4 or 8 bytes).
  template <class T>
  bool WriteRaw(const T& v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "raw values are 4 or 8 bytes");
    return WriteBytes(&v, sizeof(T));
  }

  // ---- reading (zero, and the error set, past the bit size)
  uint8_t ReadUInt8() { return static_cast<uint8_t>(GetBits(8)); }
  int8_t ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
  uint16_t ReadUInt16() { return __builtin_bswap16(static_cast<uint16_t>(GetBits(16))); }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  uint32_t ReadUInt32() { return __builtin_bswap32(GetBits(32)); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  float ReadReal() {
    const uint32_t u = ReadUInt32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  uint64_t ReadUInt64();
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  bool ReadBit() { return GetBits(1) != 0; }
  // Whole bytes first, then the remaining n mod 8 bits in the top bits of
  // the next destination byte.
  bool ReadBits(void* bytes, uint32_t n);
  bool ReadBytes(void* bytes, uint32_t n);
  void ReadIntBits(uint8_t& v, uint32_t n);
  void ReadIntBits(uint32_t& v, uint32_t n);
  void ReadIntBits(uint64_t& v, uint32_t n);
  uint32_t ReadIntBits(uint32_t n) {
    uint32_t v;
    ReadIntBits(v, n);
    return v;
  }
  template <class T>
  bool ReadRaw(T& v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "raw values are 4 or 8 bytes");
    return ReadBytes(&v, sizeof(T));
  }

  // ---- position and size
  void AlignByte();
  void AlignNByte(uint32_t n);
  bool IsAlignedByte() const { return (m_bitSize & 7u) == 0; }
  void Begin() { m_bitPos = 0; }
  void End() { m_bitPos = m_bitSize; }
  bool IsBegin() const { return m_bitPos == 0; }
  bool IsEnd() const { return m_bitPos == m_bitSize; }
  bool Empty() const { return m_bitSize == 0; }
  bool SetBitPosition(uint32_t p);
  bool SetBytePosition(uint32_t b);
  uint32_t GetBufferSize() const { return m_bufferSize; }
  uint32_t GetByteSize() const { return static_cast<uint32_t>((uint64_t(m_bitSize) + 7u) / 8u); }
  uint32_t GetBitSize() const { return m_bitSize; }
  uint32_t GetBitPosition() const { return m_bitPos; }
  uint32_t GetCurrentByte() const { return m_bitPos / 8u; }
  uint32_t GetCurrentByteOffset() const { return m_bitPos % 8u; }
  const uint8_t* GetReadBuffer() const { return m_read; }
  const uint8_t* GetCurrentPointer() const { return m_read + m_bitPos / 8u; }
  uint32_t GetRemainingByteSize() const { return GetByteSize() - m_bitPos / 8u; }
  uint32_t GetRemainingBitSize() const { return m_bitSize - m_bitPos; }
  bool IsReadOnly() const { return m_write == nullptr; }
  void Clear();
  // Copies the other stream's readable bytes (as many as fit).
  void Copy(const BitStream& other);

  // ---- errors
  bool HasError() const { return m_readError || m_writeError; }
  bool HasReadError() const { return m_readError; }
  bool HasWriteError() const { return m_writeError; }
  void ClearError() { m_readError = m_writeError = false; }

 private:
  void InitFrom(const BitStream& other);
  void FreeOwned();
  bool CanWrite(uint64_t bits);
  bool CanRead(uint64_t bits);
  // Writes the low n (1..32) bits of bits, most significant first.
  bool PutBits(uint32_t bits, uint32_t n, bool byteWrite);
  void PutBitsUnchecked(uint32_t bits, uint32_t n, bool byteWrite);
  // Reads n (1..32) bits; zero and the error set past the bit size.
  uint32_t GetBits(uint32_t n);
  uint32_t GetBitsUnchecked(uint32_t n);

  uint8_t m_inline[STACK_BYTE_SIZE_FRAGMENT];
  uint8_t* m_write = nullptr;
  const uint8_t* m_read = nullptr;
  uint32_t m_bufferSize = 0;
  uint8_t* m_owned = nullptr;
  uint32_t m_bitSize = 0;
  uint32_t m_bitPos = 0;
  uint64_t m_writeLimit = 0;  // capacity in bits; 0 for a read-only stream
  bool m_readError = false;
  bool m_writeError = false;
};

// ---- hot paths, inline so that message packing stays cheap

namespace detail {
// An 8-byte store at any address (every read of the bytes is a byte read).
using UnalignedStore = unsigned long long __attribute__((aligned(1)));
// The first w (0..4) bytes of v, low byte first, as one big-endian number.
inline uint32_t LowBytesBigEndian(uint32_t v, uint32_t w) {
  return w == 0 ? 0u : (__builtin_bswap32(v) >> (32u - 8u * w));
}
}  // namespace detail

inline bool BitStream::CanWrite(uint64_t bits) {
  if (uint64_t(m_bitPos) + bits <= m_writeLimit) return true;
  m_writeError = true;
  return false;
}

inline bool BitStream::CanRead(uint64_t bits) {
  if (uint64_t(m_bitPos) + bits <= m_bitSize) return true;
  m_readError = true;
  m_bitPos = m_bitSize;
  return false;
}

inline void BitStream::PutBitsUnchecked(uint32_t bits, uint32_t n, bool byteWrite) {
  const uint32_t i = m_bitPos >> 3;
  const uint32_t k = m_bitPos & 7u;
  const uint64_t val = (uint64_t(bits) & ((n == 32u) ? 0xFFFFFFFFull : ((1ull << n) - 1u))) << (64u - k - n);
  // Only the bits of the first byte before the cursor are kept, so only
  // that one byte is read back (and none at a byte boundary).
  const uint64_t kept = k ? uint64_t(m_write[i] & static_cast<uint8_t>(0xFF00u >> k)) << 56 : 0u;
  const uint64_t w = __builtin_bswap64(kept | val);
  const uint32_t avail = m_bufferSize - i;
  if (avail >= 8u) {
    // The whole 8-byte window is defined: the bits written, zeros after them.
    *reinterpret_cast<detail::UnalignedStore*>(m_write + i) = w;
  } else {
    // Near the end of the buffer: the bytes this write defines, within the capacity.
    uint32_t endBytes = byteWrite ? (k + n) / 8u + 1u : (k + n + 7u) / 8u;
    if (endBytes > avail) endBytes = avail;
    std::memcpy(m_write + i, &w, endBytes);
  }
  m_bitPos += n;
  if (m_bitPos > m_bitSize) m_bitSize = m_bitPos;
}

inline bool BitStream::PutBits(uint32_t bits, uint32_t n, bool byteWrite) {
  if (!CanWrite(n)) return false;
  PutBitsUnchecked(bits, n, byteWrite);
  return true;
}

inline uint32_t BitStream::GetBitsUnchecked(uint32_t n) {
  const uint32_t i = m_bitPos >> 3;
  const uint32_t k = m_bitPos & 7u;
  const uint32_t avail = m_bufferSize - i;
  uint64_t w;
  if (avail >= 8u) {
    std::memcpy(&w, m_read + i, 8);
  } else {
    uint8_t tmp[8] = {};
    std::memcpy(tmp, m_read + i, avail);
    std::memcpy(&w, tmp, 8);
  }
  w = __builtin_bswap64(w);
  m_bitPos += n;
  return static_cast<uint32_t>((w << k) >> (64u - n));
}

inline uint32_t BitStream::GetBits(uint32_t n) {
  if (!CanRead(n)) return 0;
  return GetBitsUnchecked(n);
}

inline bool BitStream::WriteUInt64(uint64_t v) {
  if (!CanWrite(64)) return false;
  PutBitsUnchecked(__builtin_bswap32(static_cast<uint32_t>(v)), 32, true);
  PutBitsUnchecked(__builtin_bswap32(static_cast<uint32_t>(v >> 32)), 32, true);
  return true;
}

inline uint64_t BitStream::ReadUInt64() {
  if (!CanRead(64)) return 0;
  const uint64_t lo = __builtin_bswap32(GetBitsUnchecked(32));
  const uint64_t hi = __builtin_bswap32(GetBitsUnchecked(32));
  return lo | (hi << 32);
}

inline bool BitStream::WriteIntBits(uint8_t v, uint32_t n) {
  if (n == 0 || n > 7) return WriteUInt8(v);
  return PutBits(v & ((1u << n) - 1u), n, false);
}

inline bool BitStream::WriteIntBits(uint32_t v, uint32_t n) {
  if (n == 0 || n >= 32) return WriteUInt32(v);
  // n div 8 whole bytes low first, then the low n mod 8 bits of the next
  // byte: as one run of bits, the bytes big-endian followed by those bits.
  const uint32_t w = n / 8u, r = n % 8u;
  const uint32_t rest = (v >> (8u * w)) & ((1u << r) - 1u);
  const uint32_t bits = (detail::LowBytesBigEndian(v, w) << r) | rest;
  return PutBits(bits, n, r == 0);
}

inline bool BitStream::WriteIntBits(uint64_t v, uint32_t n) {
  if (n == 0 || n >= 64) return WriteUInt64(v);
  if (n < 32) return WriteIntBits(static_cast<uint32_t>(v), n);
  if (!CanWrite(n)) return false;
  PutBitsUnchecked(__builtin_bswap32(static_cast<uint32_t>(v)), 32, true);
  if (n > 32) {
    const uint32_t hi = static_cast<uint32_t>(v >> 32), m = n - 32u;
    const uint32_t w = m / 8u, r = m % 8u;
    const uint32_t rest = (hi >> (8u * w)) & ((1u << r) - 1u);
    PutBitsUnchecked((detail::LowBytesBigEndian(hi, w) << r) | rest, m, r == 0);
  }
  return true;
}

inline void BitStream::ReadIntBits(uint8_t& v, uint32_t n) {
  v = (n == 0 || n > 7) ? ReadUInt8() : static_cast<uint8_t>(GetBits(n));
}

inline void BitStream::ReadIntBits(uint32_t& v, uint32_t n) {
  if (n == 0 || n >= 32) {
    v = ReadUInt32();
    return;
  }
  const uint32_t bits = GetBits(n);
  const uint32_t w = n / 8u, r = n % 8u;
  const uint32_t rest = bits & ((1u << r) - 1u);
  const uint32_t bytes = w ? __builtin_bswap32((bits >> r) << (32u - 8u * w)) : 0u;
  v = bytes | (rest << (8u * w));
}

inline void BitStream::ReadIntBits(uint64_t& v, uint32_t n) {
  if (n == 0 || n >= 64) {
    v = ReadUInt64();
    return;
  }
  if (n < 32) {
    uint32_t low;
    ReadIntBits(low, n);
    v = low;
    return;
  }
  v = 0;
  if (!CanRead(n)) return;
  const uint64_t lo = __builtin_bswap32(GetBitsUnchecked(32));
  uint64_t hi = 0;
  if (n > 32) {
    const uint32_t m = n - 32u;
    const uint32_t bits = GetBitsUnchecked(m);
    const uint32_t w = m / 8u, r = m % 8u;
    const uint32_t rest = bits & ((1u << r) - 1u);
    const uint32_t bytes = w ? __builtin_bswap32((bits >> r) << (32u - 8u * w)) : 0u;
    hi = bytes | (uint64_t(rest) << (8u * w));
  }
  v = lo | (hi << 32);
}

}  // namespace NET
