// Batched packing of a record over a NET::BitStream: BitWriteBatch and
// BitReadBatch are told the bits of the whole record up front and check the
// capacity (or the readable size) once. Both count the record's bits from
// its own start, so that with the field widths known where a record is
// packed, every field's place is a constant the compiler folds: a field
// written is shifted into a 64-bit word of the record and each full word is
// stored once (shifted to the record's bit offset in the stream); a field
// read is cut out of one 8-byte window loaded at a 3-byte step of the
// record (each holds at least 57 of its bits: any field of 32 bits or less
// that starts in a step lies in its window). The bytes on the wire are
// exactly those of the field-by-field calls (same field forms: integers low
// byte first, bits most significant first). A record that does not fit
// writes nothing and sets the stream's write error; a record longer than
// what is left to read reads as zeros and sets the read error. Writing or
// reading more bits than announced is refused the same way. The stream's
// position moves past the record's bits when the batch ends (Finish or the
// destructor), not field by field.
#pragma once

#include <cstdint>
#include <cstring>

#include "gamelib/net/transport/BitStream.h"

namespace NET {

class BitWriteBatch {
 public:
  BitWriteBatch(BitStream& s, uint32_t bits) : m_s(s), m_left(bits) {
    // A read-only stream has no capacity, so only an empty record needs
    // the test of its own (the widths are constants where records are
    // packed: it folds away).
    m_ok = s.CanWrite(bits) && (bits != 0 || !s.IsReadOnly());
    if (!m_ok) {
      s.m_writeError = true;
      m_left = 0;  // every field is then refused by the one test of PutBits
      return;
    }
    // The first store starts at the position's byte with the bits already
    // in it before the position.
    const uint64_t cursor = s.m_cursor;
    m_start = BitStream::PosOf(cursor);
    m_at = s.m_write + (m_start >> 3);
    m_k = m_start & 7u;
    m_carry = s.Kept(cursor);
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
    const uint32_t used = m_rel & 63u;  // bits of the record in m_word
    m_rel += n;
    if (used + n < 64u) {
      m_word |= bits << (64u - used - n);
      return;
    }
    // The word fills: store it and keep what did not fit.
    const uint32_t over = used + n - 64u;
    Store(m_word | (bits >> over));
    m_word = over ? bits << (64u - over) : 0;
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

  // Stores what is left of the record and moves the stream's position past
  // it (the destructor does it too).
  void Finish() {
    if (!m_ok || m_done) return;
    m_done = true;
    // The last word, zeros after the bits (past the capacity they fall in
    // the stream's pad), as a field-by-field write leaves it; a record
    // whose last bits run into the next word (k + bits over 64) stores
    // that one too.
    const uint32_t inLast = m_k + (m_rel & 63u);  // stream bits in the last word
    uint64_t last = m_carry | (m_word >> m_k);
    detail::StoreWord(m_at, __builtin_bswap64(last));
    uint32_t lastBits = inLast;
    if (inLast > 64u) {
      last = (m_word << (63u - m_k)) << 1;
      detail::StoreWord(m_at + 8, __builtin_bswap64(last));
      lastBits = inLast - 64u;
    }
    // The bits of the end position's byte before it (none when the record
    // ends on a word boundary).
    m_s.m_kept = lastBits < 64u ? last << (lastBits & ~7u) : 0u;
    m_s.m_cursor = BitStream::CursorAt(m_start + m_rel) | BitStream::KEPT_VALID;
  }

 private:
  // Stores a full word of the record: the stream's 8 bytes from m_at hold
  // the carry (the bits before the word) and the word's first 64 - k bits.
  void Store(uint64_t word) {
    detail::StoreWord(m_at, __builtin_bswap64(m_carry | (word >> m_k)));
    m_at += 8;
    m_carry = (word << (63u - m_k)) << 1;  // its last k bits (none for k = 0)
  }

  void Refuse() {
    Finish();
    m_ok = false;
    m_left = 0;
    m_s.m_writeError = true;
  }

  BitStream& m_s;
  uint8_t* m_at = nullptr;  // where the next word goes
  uint64_t m_word = 0;      // record bits not yet stored, from the top
  uint64_t m_carry = 0;     // stream bits before m_word's first bit in m_at's word, from the top
  uint32_t m_start = 0;     // the record's first bit in the stream
  uint32_t m_k = 0;         // m_start mod 8
  uint32_t m_rel = 0;       // bits of the record written
  uint32_t m_left;          // bits announced and not yet written
  bool m_ok;
  bool m_done = false;
};

class BitReadBatch {
 public:
  BitReadBatch(BitStream& s, uint32_t bits) : m_s(s), m_readable(s.m_readable) {
    m_start = s.Pos();
    if (__builtin_expect(uint64_t(m_start) + bits <= s.m_readLimit, 1)) {
      // Within the recorded size and clear of the last 8 bytes of a buffer
      // without pad: one test for the common record.
      m_ok = true;
      m_bits = bits;
    } else {
      m_ok = s.CanRead(bits);
      m_start = s.Pos();
      m_bits = m_ok ? bits : 0;
      // Every field then loads its window straight from the buffer (a
      // window starts at or before its field's first byte).
      m_windows = m_bits == 0 || uint64_t((m_start + m_bits - 1u) >> 3) + 8u <= m_readable;
    }
    m_first = s.m_read + (m_start >> 3);
    m_k = m_start & 7u;
  }
  ~BitReadBatch() { Finish(); }
  BitReadBatch(const BitReadBatch&) = delete;
  BitReadBatch& operator=(const BitReadBatch&) = delete;

  bool Ok() const { return m_ok; }

  // n (1..32) bits; zero once the batch failed.
  uint32_t GetBits(uint32_t n) {
    if (n == 0 || n > 32) return 0;
    if (__builtin_expect(n > m_bits - m_rel, 0)) {
      Refuse();
      return 0;
    }
    const uint32_t rel = m_rel;
    m_rel = rel + n;
    // The window of the field's 3-byte step: record bits 24j on, at least
    // 57 of them; the field ends within its first 55.
    const uint32_t step = rel / 24u;
    const uint64_t w = __builtin_expect(m_windows, 1) ? Window(m_first + 3u * step)
                                                       : NearEnd(m_s.m_read, m_readable, (m_start >> 3) + 3u * step);
    return static_cast<uint32_t>(((w << m_k) << (rel - 24u * step)) >> (64u - n));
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
    if (m_ok) m_s.m_cursor = BitStream::CursorAt(m_start + m_rel);
  }

 private:
  static uint64_t Window(const uint8_t* at) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    return __builtin_bswap64(w);
  }
  // The window at a byte in the last 8 of a caller's buffer: the bytes up
  // to its end, zeros after. Takes values, not the batch, so that the
  // batch's counts stay in registers (a batch whose address escaped would
  // reload and test them per field).
  __attribute__((noinline, cold)) static uint64_t NearEnd(const uint8_t* base, uint32_t readable, uint32_t byte) {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, base + byte, readable - byte < 8u ? readable - byte : 8u);
    return Window(bytes);
  }

  void Refuse() {
    if (m_ok) {
      m_s.m_cursor = BitStream::CursorAt(m_start + m_rel);
      m_s.m_readError = true;
    }
    m_ok = false;
    m_bits = m_rel;
  }

  BitStream& m_s;
  const uint8_t* m_first = nullptr;  // the record's first byte
  uint32_t m_readable;               // bytes that may be loaded from the stream's start
  uint32_t m_start = 0;              // the record's first bit in the stream
  uint32_t m_k = 0;                  // m_start mod 8
  uint32_t m_rel = 0;                // bits of the record read
  uint32_t m_bits = 0;               // bits of the record
  bool m_ok;
  bool m_windows = true;  // the record ends 8 bytes or more before the loadable end
};

}  // namespace NET
