// The resource file beside a Direct3D memory image (".res"): the textures,
// buffers and effects the image refers to by resource id.
//
// Layout (little-endian): archive class id, path mode (2 bytes), a zero
// word (2 bytes), entry count, one unread word; then 12-byte entries (key:
// type in the top 4 bits, id in the low 28; offset; size) and the entries'
// blocks one after another in table order. A block is as long as the next
// entry's offset minus its own; the last one is its size field long.
//
// The file is outside input: the entry table is checked against the file
// size before anything is allocated, and a block that runs past the end of
// the file (or whose length the offsets make negative) is marked short and
// skipped, as a short read would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

enum eDX9ResourceFileType : uint32_t {
  DX9RES_TEXTURE2D = 1,
  DX9RES_VERTEXBUFFER = 2,
  DX9RES_INDEXBUFFER = 3,
  DX9RES_CUBETEXTURE = 4,
  DX9RES_VOLUMETEXTURE = 5,
  DX9RES_EXTERNAL_TEXTURE2D = 6,
  DX9RES_EXTERNAL_CUBETEXTURE = 7,
  DX9RES_EXTERNAL_VOLUMETEXTURE = 8,
  DX9RES_EFFECT = 9,
  DX9RES_EXTERNAL_EFFECT = 10,
};

inline constexpr uint32_t kDX9ResourceIdMask = 0x0FFFFFFFu;
inline constexpr unsigned kDX9ResourceHeaderSize = 16;
inline constexpr unsigned kDX9VertexBufferDescSize = 24;  // format, type, usage, pool, size, FVF
inline constexpr unsigned kDX9IndexBufferDescSize = 20;   // format, type, usage, pool, size

struct DX9ResourceFileEntry {
  uint32_t type = 0;
  uint32_t id = 0;
  const uint8_t* data = nullptr;  // into the parsed bytes
  uint32_t size = 0;
  bool complete = false;  // false: the block was short and is skipped
};

struct DX9ResourceFile {
  uint16_t pathMode = 0;
  CGrowableArray<DX9ResourceFileEntry> entries;
};

// Parses the bytes (they must outlive the result). Answers 1, -4 (another
// class id), -2 (the word at 6 is not 0) or -1 (short header or table).
ORV_API int ParseDX9ResourceFile(const uint8_t* bytes, size_t size, uint32_t classId, DX9ResourceFile& out);

// A zero-terminated text at the start of a block, bounded by it; false when
// the block holds no terminator. *end gets the offset after the terminator.
ORV_API bool ReadDX9ResourceName(const DX9ResourceFileEntry& entry, const char** text, uint32_t* end);

// Builds a resource file entry by entry.
class ORV_API DX9ResourceFileWriter {
 public:
  explicit DX9ResourceFileWriter(uint16_t pathMode = 0) : m_pathMode(pathMode) {}
  bool Add(uint32_t type, uint32_t id, const void* data, uint32_t size);
  bool AddName(uint32_t type, uint32_t id, const char* name);
  // A buffer: its six (vertex) or five (index) description words, then data.
  bool AddBuffer(uint32_t type, uint32_t id, const uint32_t* desc, const void* data, uint32_t size);
  bool Write(uint32_t classId, CGrowableArray<uint8_t>& out) const;
  unsigned GetCount() const { return m_keys.size(); }

 private:
  uint16_t m_pathMode;
  CGrowableArray<uint32_t> m_keys;
  CGrowableArray<uint32_t> m_sizes;
  CGrowableArray<uint8_t> m_blocks;
};

}  // namespace ORV
