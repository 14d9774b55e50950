// The Direct3D memory image's resource file: parsing and writing.
#include "engine/render/DX9ResourceFile.h"

#include <cstring>

namespace ORV {

namespace {

uint32_t ResFileLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The sum is formed in 64 bits so that it cannot wrap before the comparison; the output is held to
// 2^31 - 1 bytes. With size 0 the copy is skipped, so data may then be null.
bool ResFileAppend(CGrowableArray<uint8_t>& out, const void* data, uint32_t size) {
  const unsigned at = out.size();
  if (uint64_t(at) + size > 0x7FFFFFFFu || !out.resize(at + size)) return false;
  if (size) std::memcpy(out.data() + at, data, size);
  return true;
}

bool ResFileAppend32(CGrowableArray<uint8_t>& out, uint32_t v) {
  // Shifts fix the byte order whatever the host's is: 0x11223344 becomes 44 33 22 11.
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return ResFileAppend(out, b, 4);
}

}  // namespace

int ParseDX9ResourceFile(const uint8_t* bytes, size_t size, uint32_t classId, DX9ResourceFile& out) {
  out.entries.clear();
  if (!bytes || size < kDX9ResourceHeaderSize) return -1;
  if (ResFileLe32(bytes) != classId) return -4;
  if ((bytes[6] | bytes[7] << 8) != 0) return -2;
  out.pathMode = uint16_t(bytes[4] | bytes[5] << 8);
  const uint64_t count = ResFileLe32(bytes + 8);
  // Worked out in 64 bits, because a count near 2^32 times 12 would wrap in 32 and pass the size
  // check. Two entries give 16 + 24 = 40.
  const uint64_t tableEnd = kDX9ResourceHeaderSize + count * 12;
  if (tableEnd > size) return -1;
  if (!out.entries.resize(static_cast<unsigned>(count))) return -1;
  uint64_t cursor = tableEnd;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + kDX9ResourceHeaderSize + i * 12;
    DX9ResourceFileEntry& entry = out.entries[static_cast<unsigned>(i)];
    const uint32_t key = ResFileLe32(e);
    entry.type = key >> 28;
    entry.id = key & kDX9ResourceIdMask;
    int64_t length = ResFileLe32(e + 8);
    // e + 16 is the next entry's offset field. Offsets 40 and 100 give a length of 60; signed
    // 64-bit arithmetic makes falling offsets negative instead of huge.
    if (i + 1 < count) length = int64_t(ResFileLe32(e + 12 + 4)) - int64_t(ResFileLe32(e + 4));
    if (length < 0 || cursor + uint64_t(length) > size) {
      // A short read: this block and every later one are skipped.
      cursor = size;
      continue;
    }
    // The block's place is the running sum of lengths after the table, not the stored offset.
    // Nothing is copied.
    entry.data = bytes + cursor;
    entry.size = static_cast<uint32_t>(length);
    entry.complete = true;
    cursor += uint64_t(length);
  }
  return 1;
}

bool ReadDX9ResourceName(const DX9ResourceFileEntry& entry, const char** text, uint32_t* end) {
  if (!entry.complete || !entry.data) return false;
  // The search stops at the block's end. For "abc" the terminator is at 3, so *end becomes 4.
  const void* zero = std::memchr(entry.data, 0, entry.size);
  if (!zero) return false;
  *text = reinterpret_cast<const char*>(entry.data);
  *end = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - entry.data) + 1;
  return true;
}

bool DX9ResourceFileWriter::Add(uint32_t type, uint32_t id, const void* data, uint32_t size) {
  // Type 9 with id 5 gives the key 0x90000005; id bits above the low 28 are cut off.
  return m_keys.push_back(type << 28 | (id & kDX9ResourceIdMask)) && m_sizes.push_back(size) &&
         ResFileAppend(m_blocks, data, size);
}

bool DX9ResourceFileWriter::AddName(uint32_t type, uint32_t id, const char* name) {
  return Add(type, id, name, static_cast<uint32_t>(std::strlen(name) + 1));
}

bool DX9ResourceFileWriter::AddBuffer(uint32_t type, uint32_t id, const uint32_t* desc, const void* data,
                                      uint32_t size) {
  // Six words match kDX9VertexBufferDescSize (24 bytes) and five match kDX9IndexBufferDescSize
  // (20).
  const unsigned words = type == DX9RES_VERTEXBUFFER ? 6 : 5;
  CGrowableArray<uint8_t> block;
  for (unsigned i = 0; i < words; ++i)
    if (!ResFileAppend32(block, desc[i])) return false;
  return ResFileAppend(block, data, size) && Add(type, id, block.data(), block.size());
}

bool DX9ResourceFileWriter::Write(uint32_t classId, CGrowableArray<uint8_t>& out) const {
  out.clear();
  const uint16_t mode = m_pathMode;
  if (!ResFileAppend32(out, classId) || !ResFileAppend(out, &mode, 2) || !ResFileAppend(out, "\0\0", 2) ||
      !ResFileAppend32(out, m_keys.size()) || !ResFileAppend32(out, 0))
    return false;
  // The first block follows the table: with two entries of 10 and 20 bytes the offsets are 40 and
  // 50, and their difference gives the parser the first size back.
  uint32_t offset = kDX9ResourceHeaderSize + 12 * m_keys.size();
  for (unsigned i = 0; i < m_keys.size(); ++i) {
    if (!ResFileAppend32(out, m_keys[i]) || !ResFileAppend32(out, offset) || !ResFileAppend32(out, m_sizes[i]))
      return false;
    offset += m_sizes[i];
  }
  return ResFileAppend(out, m_blocks.data(), m_blocks.size());
}

}  // namespace ORV
