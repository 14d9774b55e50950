// Bit-level serialiser of every network message.
//
// Bits go most significant first within a byte; multi-byte integers and
// floats go least significant byte first. One cursor serves reading and
// writing. Three kinds of stream: an inline 1024-byte buffer (no size
// given), an owned buffer in the networking pool (a size given), or a
// read-only view of the caller's bytes.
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
  bool WriteReal(float v);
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
  float ReadReal();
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
  // Writes the low n (1..32) bits of bits, most significant first. A byte
  // write also sets the byte after its last bit (zero when aligned).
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
  bool m_readError = false;
  bool m_writeError = false;
};

// ---- hot paths, inline so that message packing stays cheap

inline bool BitStream::CanWrite(uint64_t bits) {
  if (m_write && uint64_t(m_bitPos) + bits <= uint64_t(m_bufferSize) * 8u) return true;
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
  // Bits (counted from the top of the 8-byte window at byte i) that this
  // write defines: its own, the rest of its last byte, and for a byte write
  // the byte after it. Never past the capacity.
  uint32_t endBits = byteWrite ? ((k + n) / 8u + 1u) * 8u : ((k + n + 7u) / 8u) * 8u;
  const uint32_t avail = m_bufferSize - i;
  if (endBits > avail * 8u) endBits = avail * 8u;
  const uint64_t keep = k ? (~0ull << (64u - k)) : 0ull;
  const uint64_t tail = endBits >= 64u ? 0ull : (~0ull >> endBits);
  const uint64_t val = (uint64_t(bits) & ((n == 32u) ? 0xFFFFFFFFull : ((1ull << n) - 1u))) << (64u - k - n);
  uint8_t* p = m_write + i;
  if (avail >= 8u) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(w);
    w = (w & (keep | tail)) | val;
    w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
  } else {
    uint8_t tmp[8] = {};
    std::memcpy(tmp, p, avail);
    uint64_t w;
    std::memcpy(&w, tmp, 8);
    w = __builtin_bswap64(w);
    w = (w & (keep | tail)) | val;
    w = __builtin_bswap64(w);
    std::memcpy(tmp, &w, 8);
    std::memcpy(p, tmp, avail);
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

}  // namespace NET
