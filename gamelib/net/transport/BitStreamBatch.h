// Batched packing of a record over a NET::BitStream: BitWriteBatch and
// BitReadBatch are told the bits of the whole record up front, check the
// capacity (or the readable size) once, gather the fields in a 64-bit
// register and move them to the stream 32 bits at a time. The bytes on the
// wire are exactly those of the field-by-field calls (same field forms:
// integers low byte first, bits most significant first). A record that
// does not fit writes nothing and sets the stream's write error; a record
// longer than what is left to read reads as zeros and sets the read error.
// Writing or reading more bits than announced is refused the same way.
// The stream's position moves past the record's bits when the batch ends
// (Finish or the destructor), not field by field.
#pragma once

#include <cstdint>
#include <cstring>

#include "gamelib/net/transport/BitStream.h"

namespace NET {

class BitWriteBatch {
 public:
  BitWriteBatch(BitStream& s, uint32_t bits) : m_s(s), m_left(bits) {
    m_ok = !s.IsReadOnly() && s.CanWrite(bits);
    if (!m_ok) {
      s.m_writeError = true;
      m_left = 0;  // every field is then refused by the one test of PutBits
      return;
    }
    // The register starts with the bits already in the position's byte, so
    // that whole words can be stored from that byte on.
    const uint64_t cursor = s.m_cursor;
    const uint32_t pos = BitStream::PosOf(cursor);
    m_at = s.m_write + (pos >> 3);
    m_reg = s.Kept(cursor);
    m_count = pos & 7u;
    m_end = pos + bits;
  }
  ~BitWriteBatch() { Finish(); }
  BitWriteBatch(const BitWriteBatch&) = delete;
  BitWriteBatch& operator=(const BitWriteBatch&) = delete;

  bool Ok() const { return m_ok; }

  // The low n (1..32) bits of v, most significant first.
  void PutBits(uint32_t v, uint32_t n) {
    if (n == 0 || n > 32) return;
    if (__builtin_expect(n > m_left, 0)) {
      Refuse();
      return;
    }
    m_left -= n;
    const uint64_t bits = uint64_t(v) & (~0ull >> (64u - n));
    const uint32_t room = 64u - m_count;
    if (n < room) {
      m_reg |= bits << (room - n);
      m_count += n;
      return;
    }
    // The register fills: store it whole and keep what did not fit.
    const uint32_t over = n - room;
    m_reg |= bits >> over;
    detail::StoreWord(m_at, __builtin_bswap64(m_reg));
    m_at += 8;
    m_reg = over ? bits << (64u - over) : 0;
    m_count = over;
  }
  void Bit(bool b) { PutBits(b ? 1u : 0u, 1); }
  void UInt8(uint8_t v) { PutBits(v, 8); }
  void UInt16(uint16_t v) { PutBits(__builtin_bswap16(v), 16); }
  void UInt32(uint32_t v) { PutBits(__builtin_bswap32(v), 32); }
  void UInt64(uint64_t v) {
    UInt32(static_cast<uint32_t>(v));
    UInt32(static_cast<uint32_t>(v >> 32));
  }
  void Real(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    UInt32(u);
  }
  // As BitStream::WriteIntBits (n 1..31: n div 8 bytes low first, then the
  // low n mod 8 bits of the next byte; 0 or 32: the whole value).
  void IntBits(uint32_t v, uint32_t n) {
    if (n == 0 || n >= 32) {
      UInt32(v);
      return;
    }
    const uint32_t w = n / 8u, r = n % 8u;
    const uint32_t rest = (v >> (8u * w)) & ((1u << r) - 1u);
    PutBits((detail::LowBytesBigEndian(v, w) << r) | rest, n);
  }

  // Stores what is left in the register and moves the stream's position
  // past the record (the destructor does it too).
  void Finish() {
    if (!m_ok || m_done) return;
    m_done = true;
    // The last word, zeros after the bits (past the capacity they fall in
    // the stream's pad), as a field-by-field write leaves it.
    detail::StoreWord(m_at, __builtin_bswap64(m_reg));
    const uint32_t pos = m_end - m_left;
    m_s.m_kept = m_reg << (m_count & ~7u);
    m_s.m_cursor = BitStream::CursorAt(pos) | BitStream::KEPT_VALID;
  }

 private:
  void Refuse() {
    Finish();
    m_ok = false;
    m_left = 0;
    m_s.m_writeError = true;
  }

  BitStream& m_s;
  uint8_t* m_at = nullptr;
  uint64_t m_reg = 0;
  uint32_t m_count = 0;
  uint32_t m_left;
  uint32_t m_end = 0;
  bool m_ok;
  bool m_done = false;
};

class BitReadBatch {
 public:
  BitReadBatch(BitStream& s, uint32_t bits) : m_s(s) {
    m_ok = s.CanRead(bits);
    m_pos = s.Pos();
    m_end = m_ok ? m_pos + bits : m_pos;
    // Every field then loads its 8-byte window straight from the buffer.
    m_windows = m_end == m_pos || uint64_t((m_end - 1u) >> 3) + 8u <= s.m_readable;
  }
  ~BitReadBatch() { Finish(); }
  BitReadBatch(const BitReadBatch&) = delete;
  BitReadBatch& operator=(const BitReadBatch&) = delete;

  bool Ok() const { return m_ok; }

  // n (1..32) bits; zero once the batch failed.
  uint32_t GetBits(uint32_t n) {
    if (n == 0 || n > 32) return 0;
    if (__builtin_expect(n > m_end - m_pos, 0)) {
      Refuse();
      return 0;
    }
    const uint32_t pos = m_pos;
    m_pos = pos + n;
    if (__builtin_expect(m_windows, 1))
      return static_cast<uint32_t>((m_s.LoadWindow(pos >> 3) << (pos & 7u)) >> (64u - n));
    return NearEnd(pos, n);
  }
  bool Bit() { return GetBits(1) != 0; }
  uint8_t UInt8() { return static_cast<uint8_t>(GetBits(8)); }
  uint16_t UInt16() { return __builtin_bswap16(static_cast<uint16_t>(GetBits(16))); }
  uint32_t UInt32() { return __builtin_bswap32(GetBits(32)); }
  uint64_t UInt64() {
    const uint64_t lo = UInt32();
    return lo | (uint64_t(UInt32()) << 32);
  }
  float Real() {
    const uint32_t u = UInt32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  uint32_t IntBits(uint32_t n) {
    if (n == 0 || n >= 32) return UInt32();
    const uint32_t bits = GetBits(n);
    const uint32_t w = n / 8u, r = n % 8u;
    const uint32_t rest = bits & ((1u << r) - 1u);
    const uint32_t bytes = w ? __builtin_bswap32((bits >> r) << (32u - 8u * w)) : 0u;
    return bytes | (rest << (8u * w));
  }

  // Moves the stream's position past what was read (the destructor does
  // it too).
  void Finish() {
    if (m_ok) m_s.m_cursor = BitStream::CursorAt(m_pos);
  }

 private:
  // A field of a record that ends in the last 8 bytes of a caller's buffer.
  __attribute__((noinline, cold)) uint32_t NearEnd(uint32_t pos, uint32_t n) {
    m_s.m_cursor = BitStream::CursorAt(pos);
    return m_s.GetBitsUnchecked(n);
  }

  void Refuse() {
    if (m_ok) {
      m_s.m_cursor = BitStream::CursorAt(m_pos);
      m_s.m_readError = true;
    }
    m_ok = false;
    m_end = m_pos;
  }

  BitStream& m_s;
  uint32_t m_pos = 0;  // the next bit to read
  uint32_t m_end = 0;  // the end of the record
  bool m_ok;
  bool m_windows = true;  // the record ends 8 bytes or more before the loadable end
};

}  // namespace NET
