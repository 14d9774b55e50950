#include "gamelib/net/transport/BitStream.h"

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {

BitStream::BitStream()
    : m_write(m_inline),
      m_read(m_inline),
      m_bufferSize(STACK_BYTE_SIZE_FRAGMENT),
      m_writeLimit(uint64_t(STACK_BYTE_SIZE_FRAGMENT) * 8u) {}

BitStream::BitStream(uint32_t size) {
  m_owned = size ? static_cast<uint8_t*>(NetMalloc(size)) : nullptr;
  m_write = m_owned ? m_owned : m_inline;  // a failed allocation has no room at all
  m_read = m_write;
  m_bufferSize = m_owned ? size : 0;
  m_writeLimit = uint64_t(m_bufferSize) * 8u;
}

BitStream::BitStream(const void* bytes, uint32_t length)
    : m_write(nullptr),
      m_read(static_cast<const uint8_t*>(bytes)),
      m_bufferSize(bytes ? length : 0),
      m_bitSize(bytes ? length * 8u : 0) {
  if (!m_read) m_read = m_inline;
}

BitStream::BitStream(const BitStream& other) { InitFrom(other); }

BitStream& BitStream::operator=(const BitStream& other) {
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

void BitStream::InitFrom(const BitStream& other) {
  m_owned = nullptr;
  m_readError = other.m_readError;
  m_writeError = other.m_writeError;
  if (other.IsReadOnly()) {
    m_write = nullptr;
    m_read = other.m_read == other.m_inline ? m_inline : other.m_read;
    m_bufferSize = other.m_bufferSize;
    m_bitSize = other.m_bitSize;
    m_bitPos = other.m_bitPos;
    m_writeLimit = 0;
    return;
  }
  if (other.m_owned) {
    m_owned = static_cast<uint8_t*>(NetMalloc(other.m_bufferSize));
    m_write = m_owned ? m_owned : m_inline;
    m_bufferSize = m_owned ? other.m_bufferSize : 0;
  } else {
    m_write = m_inline;
    m_bufferSize = other.m_bufferSize;
  }
  m_read = m_write;
  m_writeLimit = uint64_t(m_bufferSize) * 8u;
  const uint32_t bytes = other.GetByteSize() < m_bufferSize ? other.GetByteSize() : m_bufferSize;
  std::memcpy(m_write, other.m_read, bytes);
  if (bytes < other.GetByteSize()) {
    m_writeError = true;
    m_bitSize = bytes * 8u;
  } else {
    m_bitSize = other.m_bitSize;
  }
  m_bitPos = other.m_bitPos < m_bitSize ? other.m_bitPos : m_bitSize;
}

bool BitStream::WriteBytes(const void* bytes, uint32_t n) {
  if (n == 0) return true;
  if (!bytes || !CanWrite(uint64_t(n) * 8u)) {
    m_writeError = true;
    return false;
  }
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  if ((m_bitPos & 7u) == 0) {
    const uint32_t i = m_bitPos >> 3;
    std::memmove(m_write + i, src, n);
    if (i + n < m_bufferSize) m_write[i + n] = 0;  // as any write: what follows reads as zero
      m_bitPos += n * 8u;
    if (m_bitPos > m_bitSize) m_bitSize = m_bitPos;
    return true;
  }
  uint32_t done = 0;
  for (; done + 4 <= n; done += 4) {
    uint32_t w;
    std::memcpy(&w, src + done, 4);
    PutBitsUnchecked(__builtin_bswap32(w), 32, true);
  }
  for (; done < n; ++done) PutBitsUnchecked(src[done], 8, true);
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
  WriteBytes(bytes, whole);
  if (rest) {
    const uint8_t last = static_cast<const uint8_t*>(bytes)[whole];
    PutBitsUnchecked(static_cast<uint32_t>(last >> (8u - rest)), rest, false);
  }
  return true;
}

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
  if ((m_bitPos & 7u) == 0) {
    std::memmove(dst, m_read + (m_bitPos >> 3), n);
    m_bitPos += n * 8u;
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
    const uint32_t k = m_bitPos & 7u;
    if (k + rest <= 8u) {
      // The bits come from one stream byte: the lower bits stay clear.
      dst[whole] = static_cast<uint8_t>(GetBitsUnchecked(rest) << (8u - rest));
    } else {
      // Two stream bytes: the whole window of eight bits, the caller uses the top.
      const uint32_t pos = m_bitPos;
      dst[whole] = static_cast<uint8_t>(GetBitsUnchecked(8));
      m_bitPos = pos + rest;
    }
  }
  return true;
}

void BitStream::AlignByte() {
  const uint32_t aligned = (m_bitPos + 7u) & ~7u;
  if (m_write) {
    // Pad bits are already zero: writes clear the rest of their last byte.
    m_bitPos = aligned;
    if (m_bitPos > m_bitSize) m_bitSize = m_bitPos;
  } else {
    m_bitPos = aligned <= m_bitSize ? aligned : m_bitSize;
  }
}

void BitStream::AlignNByte(uint32_t n) {
  AlignByte();
  const uint64_t target = uint64_t(m_bitPos) + uint64_t(n) * 8u;
  if (m_write) {
    if (target > uint64_t(m_bufferSize) * 8u) {
      m_writeError = true;
      return;
    }
    // The skipped bytes that were never written read as zero.
    if (target > m_bitSize) {
      const uint32_t from = m_bitSize / 8u > m_bitPos / 8u ? m_bitSize / 8u : m_bitPos / 8u;
      std::memset(m_write + from, 0, static_cast<size_t>(target / 8u - from));
          m_bitSize = static_cast<uint32_t>(target);
    }
    m_bitPos = static_cast<uint32_t>(target);
  } else {
    if (target > m_bitSize) {
      m_readError = true;
      m_bitPos = m_bitSize;
      return;
    }
    m_bitPos = static_cast<uint32_t>(target);
  }
}

bool BitStream::SetBitPosition(uint32_t p) {
  if (p > m_bitSize) return false;
  m_bitPos = p;
  return true;
}

bool BitStream::SetBytePosition(uint32_t b) {
  if (uint64_t(b) * 8u > m_bitSize) return false;
  m_bitPos = b * 8u;
  return true;
}

void BitStream::Clear() {
  m_bitPos = 0;
  m_bitSize = 0;
  m_readError = m_writeError = false;
}

void BitStream::Copy(const BitStream& other) {
  if (!m_write) {
    m_writeError = true;
    return;
  }
  if (&other == this) return;
  const uint32_t bytes = other.GetByteSize() < m_bufferSize ? other.GetByteSize() : m_bufferSize;
  std::memmove(m_write, other.GetReadBuffer(), bytes);
  m_bitSize = bytes * 8u;
  m_bitPos = other.GetBitPosition() < m_bitSize ? other.GetBitPosition() : m_bitSize;
}

}  // namespace NET
