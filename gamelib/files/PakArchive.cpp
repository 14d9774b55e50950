// Reading the header of ".pak" bundles.
#include "gamelib/files/PakArchive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gamelib/files/FilesCommon.h"

namespace {

// Validates the header of a pak image, then walks its records for callers. CheckHeader judges
// whatever part of the header is held and can be called again with more bytes until it answers
// complete or damaged. The other header readers do not check the records again, so they may run
// only on a header found complete. Numbers are put together byte by byte, so neither a record's
// alignment nor the machine's byte order matters. No state is kept between calls, and names handed
// out point into the caller's header.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Names compare as the RAM drive compares them: no case, "/" as "\".
char Upper(char c) {
  if (c == '/') return '\\';
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Both strings are walked until they differ or end together. Comparing the folded characters as
// unsigned puts bytes above 127 after ASCII, whatever the sign of char.
int Compare(const char* a, const char* b) {
  for (; Upper(*a) == Upper(*b); ++a, ++b)
    if (!*a) return 0;
  return static_cast<unsigned char>(Upper(*a)) < static_cast<unsigned char>(Upper(*b)) ? -1 : 1;
}

}  // namespace

bool CKD_PakArchiveMng::IsPakName(const char* name) {
  return name && std::strstr(name, ".pak") && std::strstr(name, "Pak");
}

CKD_PakArchiveMng::ECheck CKD_PakArchiveMng::CheckHeader(const uint8_t* data, uint64_t held, uint64_t fileSize,
                                                        uint32_t* headerSize, const char** error) {
  *headerSize = 0;
  *error = nullptr;
  if (held > fileSize) held = fileSize;
  if (fileSize < kPakHeaderFixedSize) {
    *error = "shorter than a pak header";
    return eCHECK_DAMAGED;
  }
  if (fileSize > 0xFFFFFFFFu) {
    *error = "larger than 4 GB";
    return eCHECK_DAMAGED;
  }
  if (held < kPakHeaderFixedSize) {
    *headerSize = kPakHeaderFixedSize;
    return eCHECK_NEED_MORE;
  }
  // The product is formed in 64 bits, so a huge count cannot wrap. A file of 50 bytes leaves 42
  // after the fixed part: 2 children pass, 3 would need 63 and are refused.
  int32_t count = static_cast<int32_t>(U32(data + 4));
  // Each record takes at least 21 bytes: a count the file cannot hold is
  // refused before anything is sized by it.
  if (count < 0 || static_cast<uint64_t>(count) * (kPakRecordFixedSize + 1) > fileSize - kPakHeaderFixedSize) {
    *error = "child count does not fit the file";
    return eCHECK_DAMAGED;
  }
  uint64_t offset = kPakHeaderFixedSize;
  uint64_t contents = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (offset + 4 > held) {
      *headerSize = static_cast<uint32_t>(offset + 4);
      return offset + 4 > fileSize ? (*error = "record outside the file", eCHECK_DAMAGED) : eCHECK_NEED_MORE;
    }
    uint32_t size = U32(data + offset);
    // The least size accepted is 22: the 20 fixed bytes, one character and its zero. A size of 0,
    // which would keep the walk on one record, is refused too.
    if (size < kPakRecordFixedSize + 2 || offset + size > fileSize) {
      *error = "record size outside the file or too small for a name";
      return eCHECK_DAMAGED;
    }
    if (offset + size > held) {
      *headerSize = static_cast<uint32_t>(offset + size);
      return eCHECK_NEED_MORE;
    }
    const char* name = reinterpret_cast<const char*>(data + offset + kPakRecordFixedSize);
    size_t room = size - kPakRecordFixedSize;
    size_t length = strnlen(name, room);
    // strnlen stops at the record's end, so length == room means that no zero was found inside it.
    if (length == room || length == 0 || length >= GameFiles::kMaxPath) {
      *error = "child name empty, too long or not terminated in its record";
      return eCHECK_DAMAGED;
    }
    contents += U32(data + offset + 8);
    offset += size;
  }
  // With one record of 24 bytes the header ends at 32, so in a file of 42 bytes the child must
  // claim exactly 10.
  if (contents != fileSize - offset) {
    *error = "children's sizes do not match the bytes after the header";
    return eCHECK_DAMAGED;
  }
  // Two children of one name would be one RAM-drive file twice over.
  std::vector<const char*> names;
  names.reserve(static_cast<size_t>(count));
  for (const uint8_t* r = data + kPakHeaderFixedSize; names.size() < static_cast<size_t>(count); r += U32(r))
    names.push_back(reinterpret_cast<const char*>(r + kPakRecordFixedSize));
  // Sorting puts equal names side by side, so one pass over neighbours finds each duplicate.
  std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return Compare(a, b) < 0; });
  for (size_t i = 1; i < names.size(); ++i) {
    if (Compare(names[i - 1], names[i]) == 0) {
      *error = "two children of one name";
      return eCHECK_DAMAGED;
    }
  }
  *headerSize = static_cast<uint32_t>(offset);
  return eCHECK_COMPLETE;
}

int32_t CKD_PakArchiveMng::GetChildCount(const uint8_t* header) { return static_cast<int32_t>(U32(header + 4)); }

uint32_t CKD_PakArchiveMng::GetHeaderSize(const uint8_t* header) {
  uint32_t offset = kPakHeaderFixedSize;
  for (int32_t i = 0, n = GetChildCount(header); i < n; ++i) offset += U32(header + offset);
  return offset;
}

bool CKD_PakArchiveMng::GetFileProperty(const uint8_t* header, int32_t index, const char** name, uint32_t* size) {
  if (index < 0 || index >= GetChildCount(header)) {
    GameFiles::Report("richiesto file con indice inopportuno");
    return false;
  }
  // Records differ in size, so the walk starts at the first one on each call.
  const uint8_t* record = header + kPakHeaderFixedSize;
  for (int32_t i = 0; i < index; ++i) record += U32(record);
  *name = reinterpret_cast<const char*>(record + kPakRecordFixedSize);
  *size = U32(record + 8);
  return true;
}
