// ".pak" bundles: many small files in one, loaded whole into the RAM drive
// (each child becomes a RAM-drive file under its own name). CKD_PakArchiveMng
// reads the header; PakWriter.h writes bundles.
//
// Layout, little-endian:
//   +0  u32  not read ("PAK1" from the packer)
//   +4  s32  number of children c
//   +8       c child records, one after another:
//              +0  u32  size of the record (offset of the next one)
//              +4  u32  not read (0)
//              +8  u32  size of the child's contents
//              +12 8 bytes not read (0)
//              +20 the child's name, zero-terminated, within the record
//   then the children's contents, concatenated in record order.
//
// A pak is outside input: the header is checked against the file's size
// before anything is allocated for it.
#pragma once

#include <cstdint>

constexpr uint32_t kPakMagic = 0x314B4150u;  // "PAK1"
constexpr uint32_t kPakHeaderFixedSize = 8;
constexpr uint32_t kPakRecordFixedSize = 20;

class CKD_PakArchiveMng {
 public:
  enum ECheck { eCHECK_COMPLETE, eCHECK_NEED_MORE, eCHECK_DAMAGED };

  // A name is a pak when it contains ".pak" and "Pak" (both with case):
  // Data\Pak\sounds.pak is one, Data\sounds.pak is not.
  static bool IsPakName(const char* name);

  // Checks the header of a pak of fileSize bytes whose first `held` bytes
  // are in data. Complete: *headerSize is the header's size. Need more: the
  // header goes on past what is held; *headerSize is how many bytes must be
  // held to go on. Damaged: *error says why. The whole header must satisfy:
  // a child count that the file can hold, records of at least 21 bytes
  // inside the file with a non-empty name ending inside the record, names
  // that differ from each other without regard to case, and contents that
  // add up to the bytes after the header.
  static ECheck CheckHeader(const uint8_t* data, uint64_t held, uint64_t fileSize, uint32_t* headerSize,
                            const char** error);

  // For a header that CheckHeader found complete.
  static int32_t GetChildCount(const uint8_t* header);
  static uint32_t GetHeaderSize(const uint8_t* header);
  // Name and contents size of child `index`; false (reported) for an index
  // outside the children.
  static bool GetFileProperty(const uint8_t* header, int32_t index, const char** name, uint32_t* size);
};
