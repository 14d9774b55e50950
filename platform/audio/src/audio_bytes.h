// Little-endian byte writer and bounded reader used by the bank writer and
// checker. The reader never reads past its end: every call answers false
// instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pl::audio {

// Provides a growing byte buffer for building files and a cursor for reading them back. Wider
// writes are made of single bytes, low byte first, and a caller may write a placeholder and patch
// it later through put16 or put32. Taking the result moves the buffer out and ends the writer's
// work. Numeric reads go through one length-checked copy that advances only on success.
class ByteWriter {
 public:
  void u8(uint8_t v) { m_bytes.push_back(v); }
  void u16(uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
  void f32(float v) { uint32_t u; std::memcpy(&u, &v, 4); u32(u); }
  void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
  void bytes(const void* p, size_t n) { auto b = static_cast<const uint8_t*>(p); m_bytes.insert(m_bytes.end(), b, b + n); }
  // The extra byte is the string's own terminating zero.
  void str(const std::string& s) { bytes(s.c_str(), s.size() + 1); }
  // Overwrites bytes that were already written and does not grow the buffer, so both positions
  // must exist.
  void put16(size_t at, uint16_t v) { m_bytes[at] = v & 0xFF; m_bytes[at + 1] = v >> 8; }
  void put32(size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); }
  size_t size() const { return m_bytes.size(); }
  std::vector<uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Borrows the data, which must outlive the reader. The position stays at or below the size, so
// left() cannot wrap.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool bytes(void* out, size_t n) {
    // Comparing with what is left, rather than adding to the position, keeps a huge length from
    // overflowing.
    if (n > left()) return false;
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }
  bool skip(size_t n) { if (n > left()) return false; m_pos += n; return true; }
  bool u8(uint8_t* v) { return bytes(v, 1); }
  bool u16(uint16_t* v) { uint8_t b[2]; if (!bytes(b, 2)) return false; *v = static_cast<uint16_t>(b[0] | b[1] << 8); return true; }
  bool u32(uint32_t* v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool f32(float* v) { uint32_t u; if (!u32(&u)) return false; std::memcpy(v, &u, 4); return true; }
  // A zero-terminated string inside the data.
  bool cstr(std::string* out) {
    const void* end = std::memchr(m_data + m_pos, 0, left());
    if (!end) return false;
    const size_t n = static_cast<const uint8_t*>(end) - (m_data + m_pos);
    if (out) out->assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n + 1;
    return true;
  }
  // Seeking exactly to the end is allowed and leaves nothing to read.
  bool seek(size_t at) { if (at > m_size) return false; m_pos = at; return true; }
  size_t pos() const { return m_pos; }
  size_t left() const { return m_size - m_pos; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

}  // namespace pl::audio
