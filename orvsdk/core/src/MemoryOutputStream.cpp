/*
 * A byte stream in memory: Write copies to the current position, overwriting or growing the
 * buffer, and a seek moves that position relative to itself, stopping at zero.
 */
#include "orv/MemoryOutputStream.h"

#include <cstring>

namespace ORV {

unsigned int MemoryOutputStream::Write(const void* buffer, unsigned int count, unsigned int size) {
  const size_t n = static_cast<size_t>(count) * size;
  if (n == 0) return count;
  // After a seek past the end, the gap is filled with zeros.
  if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n, 0);
  std::memcpy(m_bytes.data() + m_pos, buffer, n);
  m_pos += n;
  return count;
}

OutputStream& MemoryOutputStream::operator<<(const Seek& seek) {
  const int64_t to = static_cast<int64_t>(m_pos) + seek.offset;
  m_pos = to < 0 ? 0 : static_cast<size_t>(to);
  return *this;
}

}  // namespace ORV
