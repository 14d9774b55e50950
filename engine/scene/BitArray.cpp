/*
 * Stores a set of bits in a byte array that lengthens on demand. Setting or clearing a bit first
 * goes through Grow, which zeroes whatever it adds, so a bit nobody has set reads as 0. Merge and
 * comparison work on whole bytes.
 */
#include "engine/scene/BitArray.h"

#include <cstring>

#include "orv/ArchiveCollections.h"

namespace ORV {

bool CBitArray::Grow(unsigned bytes) {
  const unsigned old = m_aBytes.size();
  if (bytes <= old) return true;
  // Doubling from at least 16 bytes keeps a run of rising bit indices from reallocating at each
  // new byte.
  if (m_aBytes.capacity() < bytes) {
    unsigned capacity = m_aBytes.capacity() * 2;
    if (capacity < 16) capacity = 16;
    if (capacity < bytes) capacity = bytes;
    if (!m_aBytes.reserve(capacity)) return false;
  }
  if (!m_aBytes.resize(bytes)) return false;
  std::memset(m_aBytes.data() + old, 0, bytes - old);
  return true;
}

bool CBitArray::resize(unsigned bytes) {
  if (bytes <= m_aBytes.size()) return m_aBytes.resize(bytes);
  return Grow(bytes);
}

bool CBitArray::AddBit(unsigned i) {
  if (!Grow((i >> 3) + 1)) return false;
  // Bit 10 goes to byte 1 under mask 1 << 2, which is 4.
  m_aBytes[i >> 3] = static_cast<uint8_t>(m_aBytes[i >> 3] | (1u << (i & 7)));
  return true;
}

bool CBitArray::ClearBit(unsigned i) {
  if (!Grow((i >> 3) + 1)) return false;
  m_aBytes[i >> 3] = static_cast<uint8_t>(m_aBytes[i >> 3] & ~(1u << (i & 7)));
  return true;
}

unsigned CBitArray::CountBits() const {
  unsigned count = 0;
  for (unsigned i = 0; i < m_aBytes.size(); ++i) count += static_cast<unsigned>(__builtin_popcount(m_aBytes[i]));
  return count;
}

void CBitArray::Zero() {
  if (m_aBytes.size()) std::memset(m_aBytes.data(), 0, m_aBytes.size());
}

void CBitArray::One() {
  if (m_aBytes.size()) std::memset(m_aBytes.data(), 0xFF, m_aBytes.size());
}

void CBitArray::Merge(const CBitArray& other) {
  // Bits of other past this array's end are dropped, since merging never grows it.
  const unsigned n = other.size() < size() ? other.size() : size();
  for (unsigned i = 0; i < n; ++i) m_aBytes[i] = static_cast<uint8_t>(m_aBytes[i] | other.m_aBytes[i]);
}

bool CBitArray::operator==(const CBitArray& other) const {
  // Length counts: equal bits with an extra zero byte compare unequal.
  return size() == other.size() && (size() == 0 || std::memcmp(GetData(), other.GetData(), size()) == 0);
}

ArchiveStream& operator<<(ArchiveStream& stream, const CBitArray& bits) { return stream << bits.m_aBytes; }

ArchiveStream& operator>>(ArchiveStream& stream, CBitArray& bits) { return stream >> bits.m_aBytes; }

}  // namespace ORV
