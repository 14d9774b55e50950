// ORV::MemoryOutputStream: an output stream into a block of memory it owns.
// An archive is built in it before it is stored, so that its file can be
// replaced whole (a failed write then leaves the old file, never half of a
// new one). Seeks move within what was written; a write past the end grows
// the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orv/Stream.h"

namespace ORV {

class ORV_API MemoryOutputStream : public OutputStream {
 public:
  unsigned int Write(const void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return false; }
  bool IsSeekSupported() const override { return true; }
  OutputStream& operator<<(const Seek& seek) override;
  using OutputStream::operator<<;
  const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};

}  // namespace ORV
