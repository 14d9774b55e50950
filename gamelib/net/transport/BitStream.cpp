/*
 * Carries out the buffer set-up, copying, bulk transfer and cursor moves of a bit stream; single
 * values go through the inline paths of the header. Each constructor fixes where bytes are written
 * and read and how many may be loaded, and SetSize derives from that how far reads can take the
 * fast path. Bulk calls check the room for the whole request once, then use memmove at a byte
 * boundary or unchecked 32- and 8-bit steps elsewhere. Since the size is the larger of the
 * recorded size and the position, it must be recorded before the cursor moves back.
 */
#include "gamelib/net/transport/BitStream.h"

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {

BitStream::BitStream()
    : m_write(m_inline),
      m_read(m_inline),
      m_writeLimit(STACK_BYTE_SIZE_FRAGMENT * 8u),
      m_bufferSize(STACK_BYTE_SIZE_FRAGMENT),
      m_readable(STACK_BYTE_SIZE_FRAGMENT + WINDOW_PAD) {}

BitStream::BitStream(uint32_t size) {
  // (A size too large to count the pad in 32 bits could not be had anyway.)
  const bool possible = size != 0 && size <= 0xFFFFFFFFu - WINDOW_PAD;
  m_owned = possible ? static_cast<uint8_t*>(NetMalloc(size_t(size) + WINDOW_PAD)) : nullptr;
  m_write = m_owned ? m_owned : m_inline;  // a failed allocation has no room at all
  m_read = m_write;
  m_bufferSize = m_owned ? size : 0;
  m_readable = m_bufferSize + WINDOW_PAD;
  m_writeLimit = BitsOf(m_bufferSize);
}

BitStream::BitStream(const void* bytes, uint32_t length)
    : m_write(nullptr),
      m_read(static_cast<const uint8_t*>(bytes)),
      m_bufferSize(bytes ? length : 0),
      m_readable(bytes ? length : 0) {
  // Without bytes the view points at its own inline buffer with nothing readable, so m_read is
  // never null.
  if (!m_read) m_read = m_inline;
  SetSize(bytes ? BitsOf(length) : 0);
}

BitStream::BitStream(const BitStream& other) { InitFrom(other); }

BitStream& BitStream::operator=(const BitStream& other) {
  // Freeing first would destroy the very buffer InitFrom is about to copy.
  if (this != &other) {
    FreeOwned();
    InitFrom(other);
  }
  return *this;
}

BitStream::~BitStream() { FreeOwned(); }

void BitStream::FreeOwned() {
  if (m_owned) NetFree(m_owned);
  m_owned = nullptr;
}

void BitStream::SetSize(uint32_t bits) {
  m_bitSize = bits;
  // A window loaded at byte i needs i + 8 readable bytes; a read of n >= 1
  // bits ending at or before 8 * (readable - 7) starts at a byte i <= readable - 8.
  const uint64_t windows = m_readable >= 8u ? uint64_t(m_readable - 7u) * 8u : 0u;
  // For a 10-byte view, windows is 3 * 8 = 24: a read ending at bit 24 loads bytes 2 to 9 at most,
  // and later ones go through GetBitsSlow. With the pad counted in, the bit size is the smaller
  // value.
  m_readLimit = windows < bits ? static_cast<uint32_t>(windows) : bits;
}

void BitStream::InitFrom(const BitStream& other) {
  m_owned = nullptr;
  m_readError = other.m_readError;
  m_writeError = other.m_writeError;
  if (other.IsReadOnly()) {
    m_write = nullptr;
    // A copied view shares the caller's bytes, which must outlive both streams. A view on its own
    // inline buffer is redirected, or the copy would point into the other object.
    m_read = other.m_read == other.m_inline ? m_inline : other.m_read;
    m_bufferSize = other.m_bufferSize;
    m_readable = other.m_readable;
    m_writeLimit = 0;
    SetSize(other.Size());
    MovePosAfterChange(other.Pos());
    return;
  }
  if (other.m_owned) {
    // The copy gets the full capacity of the source, not just its used bytes, so it can go on
    // being appended to.
    m_owned = static_cast<uint8_t*>(NetMalloc(size_t(other.m_bufferSize) + WINDOW_PAD));
    m_write = m_owned ? m_owned : m_inline;
    m_bufferSize = m_owned ? other.m_bufferSize : 0;
  } else {
    m_write = m_inline;
    m_bufferSize = other.m_bufferSize;
  }
  m_read = m_write;
  m_readable = m_bufferSize + WINDOW_PAD;
  m_writeLimit = BitsOf(m_bufferSize);
  const uint32_t otherBytes = other.GetByteSize();
  const uint32_t room = m_writeLimit / 8u;
  const uint32_t bytes = otherBytes < room ? otherBytes : room;
  std::memcpy(m_write, other.m_read, bytes);
  if (bytes < otherBytes) {
    m_writeError = true;
    SetSize(bytes * 8u);
  } else {
    SetSize(other.Size());
  }
  // In mid-byte this leaves the kept bits invalid, so the next write fetches them from the copied
  // buffer.
  MovePosAfterChange(other.Pos() < m_bitSize ? other.Pos() : m_bitSize);
}

// Reached when a read ends beyond m_readLimit: either it passes the bit size and is refused, or it
// lies in the last bytes of a view, where a full 8-byte load would overrun.
uint32_t BitStream::GetBitsSlow(uint32_t n) {
  if (!CanRead(n)) return 0;
  return GetBitsUnchecked(n);
}

bool BitStream::WriteBytes(const void* bytes, uint32_t n) {
  if (n == 0) return true;
  if (!bytes || !CanWrite(uint64_t(n) * 8u)) {
    m_writeError = true;
    return false;
  }
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  const uint32_t pos = Pos();
  if ((pos & 7u) == 0) {
    const uint32_t i = pos >> 3;
    // The source may overlap this stream's own buffer, hence memmove.
    std::memmove(m_write + i, src, n);
    if (i + n < m_bufferSize) m_write[i + n] = 0;  // as any write: what follows reads as zero
    MovePosAfterChange(pos + n * 8u);
    return true;
  }
  uint32_t done = 0;
  for (; done + 4 <= n; done += 4) {
    uint32_t w;
    std::memcpy(&w, src + done, 4);
    // The swap puts the first source byte on top, as bits go out most significant first: 01 02 03
    // 04 loads as 0x04030201 and is written as 0x01020304.
    PutBitsUnchecked(__builtin_bswap32(w), 32);
  }
  for (; done < n; ++done) PutBitsUnchecked(src[done], 8);
  return true;
}

bool BitStream::WriteBits(const void* bytes, uint32_t n) {
  if (n == 0) return true;
  if (!bytes || !CanWrite(n)) {
    m_writeError = true;
    return false;
  }
  const uint32_t whole = n / 8u;
  const uint32_t rest = n % 8u;
  // The room for all n bits was checked above, so this cannot fail halfway. With n = 13, one whole
  // byte goes first, then the top 5 bits of the next, shifted down by 3.
  WriteBytes(bytes, whole);
  if (rest) {
    const uint8_t last = static_cast<const uint8_t*>(bytes)[whole];
    PutBitsUnchecked(static_cast<uint32_t>(last >> (8u - rest)), rest);
  }
  return true;
}

// Takes the other stream from bit 0 to its bit size, whatever its position, and writes at this
// stream's cursor.
bool BitStream::AppendBitStream(const BitStream& other) {
  if (&other == this) {
    // Appending a stream to itself reads bytes it is about to write.
    BitStream copy(other);
    return WriteBits(copy.GetReadBuffer(), copy.GetBitSize());
  }
  return WriteBits(other.GetReadBuffer(), other.GetBitSize());
}

bool BitStream::ReadBytes(void* bytes, uint32_t n) {
  if (n == 0) return true;
  if (!bytes) return false;
  uint8_t* dst = static_cast<uint8_t*>(bytes);
  if (!CanRead(uint64_t(n) * 8u)) {
    std::memset(dst, 0, n);
    return false;
  }
  const uint32_t pos = Pos();
  if ((pos & 7u) == 0) {
    std::memmove(dst, m_read + (pos >> 3), n);
    MovePos(pos + n * 8u);
    return true;
  }
  uint32_t done = 0;
  for (; done + 4 <= n; done += 4) {
    const uint32_t w = __builtin_bswap32(GetBitsUnchecked(32));
    std::memcpy(dst + done, &w, 4);
  }
  for (; done < n; ++done) dst[done] = static_cast<uint8_t>(GetBitsUnchecked(8));
  return true;
}

bool BitStream::ReadBits(void* bytes, uint32_t n) {
  if (n == 0) return true;
  if (!bytes) return false;
  uint8_t* dst = static_cast<uint8_t*>(bytes);
  const uint32_t whole = n / 8u;
  const uint32_t rest = n % 8u;
  if (!CanRead(n)) {
    std::memset(dst, 0, whole + (rest ? 1u : 0u));
    return false;
  }
  ReadBytes(dst, whole);
  if (rest) {
    const uint32_t pos = Pos();
    if ((pos & 7u) + rest <= 8u) {
      // The bits come from one stream byte: the lower bits stay clear.
      dst[whole] = static_cast<uint8_t>(GetBitsUnchecked(rest) << (8u - rest));
    } else {
      // Two stream bytes: the whole window of eight bits, the caller uses the top.
      dst[whole] = static_cast<uint8_t>(GetBitsUnchecked(8));
      // With 6 bits of the byte consumed and rest = 3, the read above took 8 bits, 5 too many.
      // Stepping back also keeps Size() from counting a position past the end.
      MovePos(pos + rest);
    }
  }
  return true;
}

void BitStream::AlignByte() {
  const uint32_t pos = Pos();
  const uint32_t aligned = (pos + 7u) & ~7u;
  if (m_write) {
    // Pad bits are already zero: writes clear the rest of their last byte.
    // Moving forward raises the bit size with it.
    MovePosAfterChange(aligned);
  } else {
    const uint32_t size = Size();
    MovePos(aligned <= size ? aligned : size);
  }
}

void BitStream::AlignNByte(uint32_t n) {
  AlignByte();
  const uint32_t size = Size();
  // Computed in 64 bits so that a huge n cannot wrap round and pass the limit tests. From position
  // 13 with n = 2, the cursor aligns to 16 and the target is 32.
  const uint64_t target = uint64_t(Pos()) + uint64_t(n) * 8u;
  if (m_write) {
    if (target > m_writeLimit) {
      m_writeError = true;
      return;
    }
    // The skipped bytes that were never written read as zero.
    if (target > size) {
      const uint32_t from = size / 8u > Pos() / 8u ? size / 8u : Pos() / 8u;
      std::memset(m_write + from, 0, static_cast<size_t>(target / 8u - from));
      SetSize(static_cast<uint32_t>(target));
    }
    MovePosAfterChange(static_cast<uint32_t>(target));
  } else {
    if (target > size) {
      m_readError = true;
      MovePos(size);
      return;
    }
    MovePos(static_cast<uint32_t>(target));
  }
}

// The end itself is a valid position. A refusal leaves the cursor and the error flags as they
// were.
bool BitStream::SetBitPosition(uint32_t p) {
  if (p > Size()) return false;
  SetCursor(p);
  return true;
}

bool BitStream::SetBytePosition(uint32_t b) {
  // Compares in bits: a stream of 13 bits accepts byte 1 but not byte 2, although GetByteSize
  // answers 2.
  if (uint64_t(b) * 8u > Size()) return false;
  SetCursor(b * 8u);
  return true;
}

// Keeps the buffer and its capacity. Old bytes stay in place but are out of reach, as reads stop
// at the bit size.
void BitStream::Clear() {
  SetSize(0);
  MovePosAfterChange(0);
  m_readError = m_writeError = false;
}

void BitStream::Copy(const BitStream& other) {
  if (!m_write) {
    m_writeError = true;
    return;
  }
  if (&other == this) return;
  const uint32_t otherBytes = other.GetByteSize();
  const uint32_t room = m_writeLimit / 8u;
  const uint32_t bytes = otherBytes < room ? otherBytes : room;
  std::memmove(m_write, other.GetReadBuffer(), bytes);
  // The size becomes whole bytes, so 13 bits arrive as 16. Unlike assignment, this keeps the
  // stream's own buffer and error flags, and cuts a longer source to the room without setting an
  // error.
  SetSize(bytes * 8u);
  MovePosAfterChange(other.Pos() < m_bitSize ? other.Pos() : m_bitSize);
}

}  // namespace NET
