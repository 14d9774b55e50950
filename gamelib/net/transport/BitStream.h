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
  bool WriteUInt8(uint8_t v) { return PutBits(v, 8); }
  bool WriteInt8(int8_t v) { return WriteUInt8(static_cast<uint8_t>(v)); }
  bool WriteUInt16(uint16_t v) { return PutBits(__builtin_bswap16(v), 16); }
  bool WriteInt16(int16_t v) { return WriteUInt16(static_cast<uint16_t>(v)); }
  bool WriteUInt32(uint32_t v) { return PutBits(__builtin_bswap32(v), 32); }
  bool WriteInt32(int32_t v) { return WriteUInt32(static_cast<uint32_t>(v)); }
  bool WriteReal(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return WriteUInt32(u);
  }
  bool WriteUInt64(uint64_t v);
  bool WriteInt64(int64_t v) { return WriteUInt64(static_cast<uint64_t>(v)); }
  bool WriteBit(bool flag) { return PutBits(flag ? 1u : 0u, 1); }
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
  // A signed value of n bits (n div 8 whole bytes low first, then the
  // remaining n mod 8 bits above them), sign-extended; n of 0 or 16 and
  // more reads two whole bytes. False, the target unchanged, when fewer
  // bits are left than asked.
  bool ReadSignedBits(int16_t& v, uint32_t n);
  // Two bytes in memory order; false (target unchanged) when short.
  bool ReadInt16Raw(int16_t& v);
  // Four bytes in memory order.
  bool WriteInt32Raw(int32_t v) { return WriteBytes(&v, 4); }
  template <class T>
  bool ReadRaw(T& v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "raw values are 4 or 8 bytes");
    return ReadBytes(&v, sizeof(T));
  }

  // ---- position and size
  void AlignByte();
  void AlignNByte(uint32_t n);
  bool IsAlignedByte() const { return (Size() & 7u) == 0; }
  void Begin() { SetCursor(0); }
  void End() { SetCursor(Size()); }
  bool IsBegin() const { return Pos() == 0; }
  bool IsEnd() const { return Pos() == Size(); }
  bool Empty() const { return Size() == 0; }
  bool SetBitPosition(uint32_t p);
  bool SetBytePosition(uint32_t b);
  uint32_t GetBufferSize() const { return m_bufferSize; }
  uint32_t GetByteSize() const { return static_cast<uint32_t>((uint64_t(Size()) + 7u) / 8u); }
  uint32_t GetBitSize() const { return Size(); }
  uint32_t GetBitPosition() const { return Pos(); }
  uint32_t GetCurrentByte() const { return Pos() / 8u; }
  uint32_t GetCurrentByteOffset() const { return Pos() % 8u; }
  const uint8_t* GetReadBuffer() const { return m_read; }
  const uint8_t* GetCurrentPointer() const { return m_read + Pos() / 8u; }
  uint32_t GetRemainingByteSize() const { return GetByteSize() - Pos() / 8u; }
  uint32_t GetRemainingBitSize() const { return Size() - Pos(); }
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
  friend class BitWriteBatch;
  friend class BitReadBatch;

  // Writable storage runs WINDOW_PAD bytes past the capacity, so that every
  // write stores one whole 8-byte window wherever the cursor is; the pad is
  // never part of the bit size and never read as stream bits.
  static constexpr uint32_t WINDOW_PAD = 8;
  // No position or size goes beyond MAX_BITS (a capacity or a view of
  // 512 MB or more is cut there), so that a position plus the width of
  // any one write or read stays within 32 bits.
  static constexpr uint32_t MAX_BITS = 0xFFFFFF00u;
  static uint32_t BitsOf(uint32_t bytes) {
    const uint64_t bits = uint64_t(bytes) * 8u;
    return bits < MAX_BITS ? static_cast<uint32_t>(bits) : MAX_BITS;
  }

  // The cursor word holds the bit position in its low 32 bits, and
  // KEPT_VALID while m_kept holds, in its top bits (the rest zero), the bits
  // of the position's byte that come before it. A write leaves them there
  // for its end, so that the next write, when it appends, takes them from
  // there instead of loading the byte just stored (a load that would have
  // to wait for that store). Every other move of the position drops
  // KEPT_VALID with the same store, except to a byte boundary after a change
  // of the buffer, where nothing is kept.
  static constexpr uint64_t KEPT_VALID = 1ull << 32;
  static uint64_t CursorAt(uint32_t pos) { return pos; }
  static uint32_t PosOf(uint64_t cursor) { return static_cast<uint32_t>(cursor); }

  uint32_t Pos() const { return PosOf(m_cursor); }
  // Writes only raise the position, so the bit size is the larger of the
  // size last recorded and the position: a write need not store both.
  uint32_t Size() const { return Pos() > m_bitSize ? Pos() : m_bitSize; }
  // Records the bit size (before the position moves other than forward).
  void CommitSize() { SetSize(Size()); }
  void SetSize(uint32_t bits);
  // Records the size, then moves the position to p.
  void SetCursor(uint32_t p) {
    CommitSize();
    MovePos(p);
  }
  // Moves the position forward (or anywhere once the size is recorded).
  void MovePos(uint32_t p) { m_cursor = CursorAt(p); }
  // The same, also after a change of the buffer.
  void MovePosAfterChange(uint32_t p) {
    m_kept = 0;
    m_cursor = CursorAt(p) | ((p & 7u) == 0 ? KEPT_VALID : 0u);
  }

  void InitFrom(const BitStream& other);
  void FreeOwned();
  bool CanWrite(uint64_t bits);
  bool CanRead(uint64_t bits);
  // Writes the low n (1..32) bits of bits, most significant first.
  bool PutBits(uint32_t bits, uint32_t n);
  void PutBitsUnchecked(uint32_t bits, uint32_t n);
  // The bits before the position in its byte, at the top of a word.
  uint64_t Kept(uint64_t cursor) const;
  // Reads n (1..32) bits; zero and the error set past the bit size.
  uint32_t GetBits(uint32_t n);
  uint32_t GetBitsSlow(uint32_t n);
  uint32_t GetBitsUnchecked(uint32_t n);
  uint64_t LoadWindow(uint32_t byte) const;

  uint8_t m_inline[STACK_BYTE_SIZE_FRAGMENT + WINDOW_PAD];
  uint8_t* m_write = nullptr;
  const uint8_t* m_read = nullptr;
  uint8_t* m_owned = nullptr;
  uint64_t m_cursor = KEPT_VALID;  // see KEPT_VALID
  uint64_t m_kept = 0;
  uint32_t m_writeLimit = 0;  // capacity in bits; 0 for a read-only stream
  uint32_t m_bufferSize = 0;
  uint32_t m_readable = 0;  // bytes that may be loaded from m_read (the pad included)
  uint32_t m_bitSize = 0;   // as last recorded; see Size()
  // Reads that end at or before it load their 8-byte window without any
  // further test: the recorded bit size, less the last bytes of a buffer
  // without pad.
  uint32_t m_readLimit = 0;
  bool m_readError = false;
  bool m_writeError = false;
};

// ---- hot paths, inline so that message packing stays cheap

namespace detail {
// An 8-byte store at any address. memcpy is the one portable spelling of an
// unaligned store (a pointer cast is undefined, and an alignment attribute on
// a type alias is not honoured by every compiler); it compiles to one move.
inline void StoreWord(uint8_t* at, uint64_t word) { std::memcpy(at, &word, sizeof word); }
// The first w (0..4) bytes of v, low byte first, as one big-endian number.
inline uint32_t LowBytesBigEndian(uint32_t v, uint32_t w) {
  return w == 0 ? 0u : (__builtin_bswap32(v) >> (32u - 8u * w));
}
}  // namespace detail

inline bool BitStream::CanWrite(uint64_t bits) {
  if (__builtin_expect(uint64_t(Pos()) + bits <= m_writeLimit, 1)) return true;
  m_writeError = true;
  return false;
}

inline bool BitStream::CanRead(uint64_t bits) {
  const uint32_t size = Size();
  if (__builtin_expect(uint64_t(Pos()) + bits <= size, 1)) return true;
  m_readError = true;
  SetCursor(size);
  return false;
}

inline uint64_t BitStream::Kept(uint64_t cursor) const {
  if (__builtin_expect((cursor & KEPT_VALID) != 0, 1)) return m_kept;
  // From the buffer: the position's byte when it has bits before the
  // position (then it lies within the bit size, also of a read-only stream).
  const uint32_t pos = PosOf(cursor);
  const uint32_t k = pos & 7u;
  return k ? uint64_t(m_read[pos >> 3] & (0xFF00u >> k)) << 56 : 0u;
}

inline bool BitStream::PutBits(uint32_t bits, uint32_t n) {
  // Written without an early return, and leaving the kept bits valid even
  // when the write is refused, so that the compiler can carry the position
  // and the kept bits from one write to the next in registers.
  const uint64_t cursor = m_cursor;
  const uint32_t pos = PosOf(cursor);
  const uint64_t kept = Kept(cursor);
  const bool fits = pos + n <= m_writeLimit;
  const uint32_t k = pos & 7u;
  const uint64_t w = kept | ((uint64_t(bits) & (~0ull >> (64u - n))) << (64u - k - n));
  // The whole 8-byte window: the bits written, zeros after them (past the
  // capacity they fall in the pad).
  if (__builtin_expect(fits, 1)) detail::StoreWord(m_write + (pos >> 3), __builtin_bswap64(w));
  // What stays of the window once the position has moved on to its last
  // byte is the kept bits of the new position (the bits after them are zero).
  m_kept = fits ? w << ((k + n) & ~7u) : kept;
  m_cursor = CursorAt(fits ? pos + n : pos) | KEPT_VALID;
  if (__builtin_expect(!fits, 0)) m_writeError = true;
  return fits;
}

inline void BitStream::PutBitsUnchecked(uint32_t bits, uint32_t n) {
  const uint64_t cursor = m_cursor;
  const uint32_t pos = PosOf(cursor);
  const uint32_t k = pos & 7u;
  const uint64_t w = Kept(cursor) | ((uint64_t(bits) & (~0ull >> (64u - n))) << (64u - k - n));
  detail::StoreWord(m_write + (pos >> 3), __builtin_bswap64(w));
  m_kept = w << ((k + n) & ~7u);
  m_cursor = CursorAt(pos + n) | KEPT_VALID;
}

inline uint64_t BitStream::LoadWindow(uint32_t byte) const {
  uint64_t w;
  std::memcpy(&w, m_read + byte, 8);
  return __builtin_bswap64(w);
}

inline uint32_t BitStream::GetBitsUnchecked(uint32_t n) {
  const uint32_t pos = Pos();
  const uint32_t i = pos >> 3;
  uint64_t w = 0;
  if (__builtin_expect(i + 8u <= m_readable, 1)) {
    std::memcpy(&w, m_read + i, 8);
  } else {
    // The last bytes of a caller's buffer.
    std::memcpy(&w, m_read + i, m_readable - i);
  }
  m_cursor = CursorAt(pos + n);
  return static_cast<uint32_t>((__builtin_bswap64(w) << (pos & 7u)) >> (64u - n));
}

inline uint32_t BitStream::GetBits(uint32_t n) {
  const uint32_t pos = Pos();
  if (__builtin_expect(pos + n <= m_readLimit, 1)) {
    m_cursor = CursorAt(pos + n);
    return static_cast<uint32_t>((LoadWindow(pos >> 3) << (pos & 7u)) >> (64u - n));
  }
  return GetBitsSlow(n);
}

inline bool BitStream::WriteUInt64(uint64_t v) {
  // As PutBits, refused whole when both halves do not fit. The eight bytes
  // low first as one run of bits are stored as the windows of its two
  // halves, just as two 32-bit writes would store them.
  const uint64_t cursor = m_cursor;
  const uint32_t pos = PosOf(cursor);
  const uint64_t kept = Kept(cursor);
  const bool fits = pos + 64u <= m_writeLimit;
  const uint32_t k = pos & 7u;
  const uint64_t run = __builtin_bswap64(v);
  const uint64_t second = run << (32u - k);
  if (__builtin_expect(fits, 1)) {
    detail::StoreWord(m_write + (pos >> 3), __builtin_bswap64(kept | (run >> k)));
    detail::StoreWord(m_write + (pos >> 3) + 4, __builtin_bswap64(second));
  }
  m_kept = fits ? second << 32 : kept;
  m_cursor = CursorAt(fits ? pos + 64u : pos) | KEPT_VALID;
  if (__builtin_expect(!fits, 0)) m_writeError = true;
  return fits;
}

inline uint64_t BitStream::ReadUInt64() {
  const uint32_t pos = Pos();
  if (__builtin_expect(pos + 64u <= m_readLimit, 1)) {
    const uint32_t k = pos & 7u;
    const uint64_t first = LoadWindow(pos >> 3) << k;
    const uint64_t second = LoadWindow((pos >> 3) + 4u) << k;
    m_cursor = CursorAt(pos + 64u);
    return __builtin_bswap64((first & 0xFFFFFFFF00000000ull) | (second >> 32));
  }
  if (!CanRead(64)) return 0;
  const uint64_t lo = __builtin_bswap32(GetBitsUnchecked(32));
  const uint64_t hi = __builtin_bswap32(GetBitsUnchecked(32));
  return lo | (hi << 32);
}

inline bool BitStream::WriteIntBits(uint8_t v, uint32_t n) {
  if (n == 0 || n > 7) return WriteUInt8(v);
  return PutBits(v & ((1u << n) - 1u), n);
}

inline bool BitStream::WriteIntBits(uint32_t v, uint32_t n) {
  if (n == 0 || n >= 32) return WriteUInt32(v);
  // n div 8 whole bytes low first, then the low n mod 8 bits of the next
  // byte: as one run of bits, the bytes big-endian followed by those bits.
  const uint32_t w = n / 8u, r = n % 8u;
  const uint32_t rest = (v >> (8u * w)) & ((1u << r) - 1u);
  const uint32_t bits = (detail::LowBytesBigEndian(v, w) << r) | rest;
  return PutBits(bits, n);
}

inline bool BitStream::WriteIntBits(uint64_t v, uint32_t n) {
  if (n == 0 || n >= 64) return WriteUInt64(v);
  if (n < 32) return WriteIntBits(static_cast<uint32_t>(v), n);
  if (!CanWrite(n)) return false;
  PutBitsUnchecked(__builtin_bswap32(static_cast<uint32_t>(v)), 32);
  if (n > 32) {
    const uint32_t hi = static_cast<uint32_t>(v >> 32), m = n - 32u;
    const uint32_t w = m / 8u, r = m % 8u;
    const uint32_t rest = (hi >> (8u * w)) & ((1u << r) - 1u);
    PutBitsUnchecked((detail::LowBytesBigEndian(hi, w) << r) | rest, m);
  }
  return true;
}

inline bool BitStream::ReadSignedBits(int16_t& v, uint32_t n) {
  const uint32_t width = (n == 0 || n >= 16) ? 16u : n;
  if (GetRemainingBitSize() < width) return false;
  if (width == 16) {
    v = ReadInt16();
    return true;
  }
  uint32_t bits = 0;
  ReadIntBits(bits, width);
  const uint32_t sign = 1u << (width - 1u);
  v = static_cast<int16_t>(static_cast<int32_t>((bits ^ sign) - sign));
  return true;
}

inline bool BitStream::ReadInt16Raw(int16_t& v) {
  if (GetRemainingBitSize() < 16u) return false;
  int16_t read = 0;
  if (!ReadBytes(&read, 2)) return false;
  v = read;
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
