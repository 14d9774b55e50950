// Batched packing of a record over a NET::BitStream: BitWriteBatch and
// BitReadBatch are told the bits of the whole record up front, check the
// capacity (or the readable size) once, gather the fields in a 64-bit
// register and move them to the stream 32 bits at a time. The bytes on the
// wire are exactly those of the field-by-field calls (same field forms:
// integers low byte first, bits most significant first). A record that
// does not fit writes nothing and sets the stream's write error; a record
// longer than what is left to read reads as zeros and sets the read error.
// Writing or reading more bits than announced is refused the same way.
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
    if (!m_ok || n == 0 || n > 32) return;
    if (n > m_left) {
      Refuse();
      return;
    }
    m_left -= n;
    m_written += n;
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
    m_s.m_writeError = true;
  }

  BitStream& m_s;
  uint8_t* m_at = nullptr;
  uint64_t m_reg = 0;
  uint32_t m_count = 0;
  uint32_t m_left;
  uint32_t m_end = 0;
  uint32_t m_written = 0;
  bool m_ok;
  bool m_done = false;
};

class BitReadBatch {
 public:
  BitReadBatch(BitStream& s, uint32_t bits) : m_s(s), m_left(bits) {
    m_ok = s.CanRead(bits);
    m_next = s.Pos();
    m_start = m_next;
  }
  BitReadBatch(const BitReadBatch&) = delete;
  BitReadBatch& operator=(const BitReadBatch&) = delete;

  bool Ok() const { return m_ok; }

  // n (1..32) bits; zero once the batch failed.
  uint32_t GetBits(uint32_t n) {
    if (!m_ok || n == 0 || n > 32) return 0;
    if (n > m_left + m_count) {
      m_s.m_cursor = BitStream::CursorAt(m_start + m_consumed);
      m_ok = false;
      m_s.m_readError = true;
      return 0;
    }
    if (m_count < n) Refill();
    const uint32_t v = static_cast<uint32_t>(m_reg >> (64u - n));
    m_reg <<= n;
    m_count -= n;
    m_consumed += n;
    // The stream's position follows what was read.
    m_s.m_cursor = BitStream::CursorAt(m_start + m_consumed);
    return v;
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

 private:
  // Loads as many of the record's next bits as the register holds (at
  // least 57 from a whole 8-byte window; 32 at a time near the buffer end).
  void Refill() {
    const uint32_t byte = m_next >> 3;
    uint32_t take;
    uint64_t top;
    if (byte + 8u <= m_s.m_readable) {
      const uint64_t w = m_s.LoadWindow(byte) << (m_next & 7u);
      take = 64u - (m_next & 7u);
      if (take > 64u - m_count) take = 64u - m_count;
      if (take > m_left) take = m_left;
      top = take == 64u ? w : (w & ~(~0ull >> take));
    } else {
      take = m_left < 32u ? m_left : 32u;
      m_s.m_cursor = BitStream::CursorAt(m_next);
      top = uint64_t(m_s.GetBitsUnchecked(take)) << (64u - take);
    }
    m_reg |= top >> m_count;
    m_count += take;
    m_left -= take;
    m_next += take;
  }

  BitStream& m_s;
  uint64_t m_reg = 0;
  uint32_t m_count = 0;
  uint32_t m_left;
  uint32_t m_next = 0;
  uint32_t m_start = 0;
  uint32_t m_consumed = 0;
  bool m_ok;
};

}  // namespace NET
