// Internal helper of the vertex- and index-buffer records: reading a
// counted block of bytes whose count comes from the record.
#pragma once

#include <cstdint>
#include <cstring>

#include "orv/Archive.h"
#include "orv/GrowableArray.h"

namespace ORV::detail {

// A block of count elements of size bytes that a record announces. The
// count is first checked against what the record and the stream can still
// hold (Prepare), before anything is created. When the stream itself tells
// its size the bytes are then read straight into the destination (Read);
// otherwise (a record's size is only a claim of the file) they are first
// read into a staging array that grows by bounded steps, so a count the
// stream cannot back never leads to a large allocation.
class CountedBlockReader {
 public:
  CountedBlockReader(ArchiveStream& stream, uint32_t count, uint32_t size)
      : m_stream(stream), m_count(count), m_size(size) {}

  // False (the archive holds the error) when the bytes are not there.
  bool Prepare() {
    if (!m_stream.CheckCount(m_count, m_size)) return false;
    if (m_stream.AllocationStep(m_count, m_size) == m_count) return true;
    m_staged = true;
    uint32_t done = 0;
    while (done < m_count) {
      const uint32_t step = m_stream.AllocationStep(m_count - done, m_size);
      const uint64_t bytes = uint64_t(done + step) * m_size;
      // Grows geometrically, but never beyond twice what has arrived.
      if (bytes <= UINT32_MAX && m_staging.capacity() < bytes) {
        const uint64_t doubled = uint64_t(m_staging.capacity()) * 2;
        m_staging.reserve(static_cast<unsigned>(doubled > bytes && doubled <= UINT32_MAX ? doubled : bytes));
      }
      if (bytes > UINT32_MAX || !m_staging.resize(static_cast<unsigned>(bytes))) {
        m_stream.SetError(eARCHIVE_LOAD_FAILED);
        return false;
      }
      m_stream >> InputStream::RawData{m_staging.data() + uint64_t(done) * m_size, step, m_size};
      if (!m_stream.CanContinue()) return false;
      done += step;
    }
    return true;
  }

  // Fills dest (count x size bytes).
  bool Read(void* dest) {
    if (m_staged) {
      if (m_count) std::memcpy(dest, m_staging.data(), size_t(m_count) * m_size);
      return true;
    }
    m_stream >> InputStream::RawData{dest, m_count, m_size};
    return m_stream.CanContinue();
  }

 private:
  ArchiveStream& m_stream;
  uint32_t m_count;
  uint32_t m_size;
  bool m_staged = false;
  CGrowableArray<uint8_t> m_staging;
};

}  // namespace ORV::detail
