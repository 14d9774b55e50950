// The ".mix" archive format, shared by the reader and the packer.
//
// All integers are little-endian; offsets count from the start of the file.
//
// Header, 16 bytes at offset 0:
//   +0  u32  magic "MIX1" (an archive without it is damaged)
//   +4  s32  number of entries (0: an empty archive; negative: damaged)
//   +8  u32  offset of the entry table
//   +12 u32  not used (0)
//
// Entry table: the entries one after another, 26 + n bytes each:
//   u32 n               byte length of the stored name (1..260)
//   n bytes             the scrambled name: a path such as callers request it
//                       ("Data\Tracks\grid.dds"), zero-terminated within n
//   u32 data offset     of the contents
//   u32 stored size     bytes at the data offset (compressed size when compressed)
//   u32 size            size of the contents as readers see them
//   u8  compressed      non-zero: the stored bytes are an LZW code stream
//   u8  external        non-zero: the contents are the disk file named by the
//                       archive's own folder followed by the entry's path;
//                       the data fields are not used
//   u32, u32            not used (0)
//
// The writer starts stored entries of kMixAlignedEntryMin bytes or more at
// a multiple of kMixEntryAlignment (readers take any data offset).
//
// Name scramble: byte i of the name buffer is XORed with the low 8 bits of
// i * kMixNameMultiplier. The scramble is its own inverse.
//
// LZW code stream: 8-bit symbols, 256 clear, 257 end, first string code 258,
// codes of 9 to 12 bits packed least significant bit first; the width grows
// when the next free code reaches 512, 1024 and 2048; the stream starts with
// a clear code and the writer clears again before the dictionary would pass
// 4096 entries.
#pragma once

#include <cstdint>

constexpr uint32_t kMixMagic = 0x3158494Du;  // "MIX1"
constexpr uint32_t kMixHeaderSize = 16;
constexpr uint32_t kMixEntryFixedSize = 26;
constexpr uint32_t kMixMaxNameLength = 260;  // stored name bytes, terminator included
constexpr uint32_t kMixEntryAlignment = 4096;
constexpr uint32_t kMixAlignedEntryMin = 64 * 1024;
// The project's scramble multiplier (an 8-bit constant of the format).
constexpr uint8_t kMixNameMultiplier = 0x5B;

inline void ScrambleMixName(uint8_t* bytes, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] ^ static_cast<uint8_t>(i * kMixNameMultiplier));
}

// One entry as the reader keeps it.
struct SEntryRecord {
  uint32_t m_uDataOffset;
  uint32_t m_uStoredSize;
  uint32_t m_uSize;
  uint8_t m_bCompressed;
  uint8_t m_bExternal;
};

// LZW code values.
constexpr uint32_t kLzwClear = 256;
constexpr uint32_t kLzwEnd = 257;
constexpr uint32_t kLzwFirstCode = 258;
constexpr uint32_t kLzwMaxCodes = 4096;
constexpr uint32_t kLzwStackSize = 4087;
