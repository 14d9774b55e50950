// ORV::CBitArray: the growable bit set of sectors and potentially-visible
// sets, one bit per object of a world's object list. Bit i lives in byte
// i / 8 at position i % 8 (least significant bit first). In archives it is
// a 32-bit byte count followed by the bytes; a stored count is checked
// against the stream before anything is allocated.
#pragma once

#include <cstdint>

#include "orv/Archive.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CBitArray {
 public:
  CBitArray() {}
  CBitArray(const CBitArray& other) : m_aBytes(other.m_aBytes) {}
  CBitArray& operator=(const CBitArray& other) {
    if (this != &other) m_aBytes = other.m_aBytes;
    return *this;
  }

  // Grow to at least i / 8 + 1 bytes (new bytes 0), then set or clear bit
  // i. False when the storage cannot grow (nothing changes).
  bool AddBit(unsigned i);
  bool ClearBit(unsigned i);
  // Bits beyond the array read as 0.
  bool GetBit(unsigned i) const {
    const unsigned byte = i >> 3;
    return byte < m_aBytes.size() && ((m_aBytes[byte] >> (i & 7)) & 1u) != 0;
  }
  unsigned CountBits() const;
  void Zero();
  void One();
  // ORs other into this array, byte by byte, over the shorter length.
  void Merge(const CBitArray& other);

  bool push_back(uint8_t byte) { return m_aBytes.push_back(byte); }
  // New bytes are 0.
  bool resize(unsigned bytes);
  void clear() { m_aBytes.clear(); }
  unsigned size() const { return m_aBytes.size(); }
  uint8_t* GetData() { return m_aBytes.data(); }
  const uint8_t* GetData() const { return m_aBytes.data(); }
  bool operator==(const CBitArray& other) const;

  friend ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const CBitArray& bits);
  friend ORV_API ArchiveStream& operator>>(ArchiveStream& stream, CBitArray& bits);

 private:
  bool Grow(unsigned bytes);

  CGrowableArray<uint8_t> m_aBytes;
};

}  // namespace ORV
