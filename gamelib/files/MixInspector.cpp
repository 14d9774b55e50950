/*
 * Reads ".mix" archives back for tools: the table with its names, the bytes of one entry, and a
 * relative path made from an entry name. Both table readers end in ParseTable; one hands it a
 * whole image, the other reads just the header and the bytes from the table offset to the end of
 * the file. A record from that table then goes to ExtractMixEntry together with the full archive
 * image. Damage is reported by a false return, with text for callers that passed an error string.
 */
#include "gamelib/files/MixInspector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gamelib/files/LzwDecoder.h"
#include "pl/file.h"

namespace {

// Joins single bytes, low byte first, so it works at unaligned positions and with either host byte
// order. The caller must have checked that four bytes are there.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Parses the table from the bytes of the file that start at the table's
// offset (table, tableSize), given the header and the file's size.
bool ParseTable(const uint8_t* header, const uint8_t* table, uint64_t tableSize, uint64_t fileSize,
                std::vector<SMixTableEntry>* entries, std::string* error) {
  entries->clear();
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  if (Get32(&header[0]) != kMixMagic) return fail("not a mix archive (no MIX1 magic)");
  // Read as signed, so 0xFFFFFFFF becomes -1 and is refused. No memory is reserved from the count:
  // a count too large for the table runs into "table ends early" instead.
  int32_t count = static_cast<int32_t>(Get32(&header[4]));
  if (count < 0) return fail("negative entry count");
  // An empty archive (our writer's, with its table at the end of the header)
  // is whole; a table of entries must start inside the file.
  if (Get32(&header[8]) > fileSize || (Get32(&header[8]) == fileSize && count > 0))
    return fail("table offset beyond the end of the file");
  // 64 bits wide, so the sums in the bounds checks below cannot wrap.
  uint64_t pos = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (pos + 4 > tableSize) return fail("table ends early");
    uint32_t n = Get32(&table[pos]);
    pos += 4;
    if (n == 0 || n > kMixMaxNameLength) return fail("bad name length");
    // After the name come 22 bytes: three 4-byte fields, two flag bytes and 8 unused bytes. With
    // the length word that makes 26 + n, so a 3-letter name (n = 4) takes 30 bytes.
    if (pos + n + 22 > tableSize) return fail("table ends early");
    std::vector<uint8_t> name(table + pos, table + pos + n);
    ScrambleMixName(name.data(), n);
    // The name is read as a C string below, which would run past the buffer without a zero in it.
    // Bytes after the first zero are dropped.
    if (!std::memchr(name.data(), 0, n)) return fail("name not terminated");
    pos += n;
    SMixTableEntry e;
    e.m_sName = reinterpret_cast<const char*>(name.data());
    e.m_oRecord.m_uDataOffset = Get32(&table[pos]);
    e.m_oRecord.m_uStoredSize = Get32(&table[pos + 4]);
    e.m_oRecord.m_uSize = Get32(&table[pos + 8]);
    e.m_oRecord.m_bCompressed = table[pos + 12];
    e.m_oRecord.m_bExternal = table[pos + 13];
    pos += 22;
    entries->push_back(e);
  }
  return true;
}

// Opens path for reading when it is a regular file.
FILE* OpenRegular(const std::string& path, std::string* error) {
  pl::FileStatus status;
  if (!pl::GetFileStatus(path.c_str(), &status)) {
    if (error) *error = "cannot read " + path + ": no such file";
    return nullptr;
  }
  if (!status.isRegular) {
    if (error) *error = "cannot read " + path + ": not a regular file";
    return nullptr;
  }
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f && error) *error = "cannot read " + path;
  return f;
}

// A short read counts as a failure. A size of 0 succeeds with an empty vector, which an empty
// archive with its table offset at the end of the file relies on.
bool ReadAt(FILE* f, uint64_t offset, uint64_t size, std::vector<uint8_t>* out) {
  out->resize(static_cast<size_t>(size));
  return pl::FileSeek(f, static_cast<int64_t>(offset), 0) == 0 &&
         std::fread(out->data(), 1, out->size(), f) == out->size();
}

}  // namespace

bool ReadMixTable(const std::vector<uint8_t>& image, std::vector<SMixTableEntry>* entries, std::string* error) {
  entries->clear();
  if (image.size() < kMixHeaderSize) {
    if (error) *error = "file shorter than the header";
    return false;
  }
  // Clamped so that the pointer and the remaining size stay inside the image. ParseTable still
  // sees the raw offset in the header: with 100 bytes and an offset of 500 it gets an empty table
  // and fails on 500 > 100.
  const uint64_t offset = std::min<uint64_t>(Get32(&image[8]), image.size());
  return ParseTable(image.data(), image.data() + offset, image.size() - offset, image.size(), entries, error);
}

bool ReadMixTableFromFile(const std::string& path, std::vector<SMixTableEntry>* entries, std::string* error) {
  entries->clear();
  FILE* f = OpenRegular(path, error);
  if (!f) return false;
  const int64_t length = pl::FileLength(f);
  std::vector<uint8_t> header, table;
  bool ok = length >= 0;
  if (ok && static_cast<uint64_t>(length) < kMixHeaderSize) {
    pl::FileClose(f);
    if (error) *error = "file shorter than the header";
    return false;
  }
  ok = ok && ReadAt(f, 0, kMixHeaderSize, &header);
  const uint64_t size = static_cast<uint64_t>(length);
  const uint64_t offset = ok ? std::min<uint64_t>(Get32(&header[8]), size) : 0;
  ok = ok && ReadAt(f, offset, size - offset, &table);
  pl::FileClose(f);
  if (!ok) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return ParseTable(header.data(), table.data(), table.size(), size, entries, error);
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* image, std::string* error) {
  image->clear();
  FILE* f = OpenRegular(path, error);
  if (!f) return false;
  const int64_t length = pl::FileLength(f);
  bool ok = length >= 0 && ReadAt(f, 0, static_cast<uint64_t>(length), image);
  pl::FileClose(f);
  if (!ok) {
    // ReadAt has already resized the vector, so a failed read would otherwise leave bytes that
    // look like contents.
    image->clear();
    if (error) *error = "cannot read " + path;
  }
  return ok;
}

bool ExtractMixEntry(const std::vector<uint8_t>& image, const SEntryRecord& r, std::vector<uint8_t>* out,
                     std::string* error) {
  out->clear();
  if (r.m_bExternal) {
    if (error) *error = "external entry: its contents lie in a disk file";
    return false;
  }
  // Added in 64 bits: two large 32-bit values could wrap around and pass the check.
  if (static_cast<uint64_t>(r.m_uDataOffset) + r.m_uStoredSize > image.size()) {
    if (error) *error = "entry data beyond the end of the file";
    return false;
  }
  const uint8_t* data = image.data() + r.m_uDataOffset;
  if (!r.m_bCompressed) {
    if (r.m_uSize > r.m_uStoredSize) {
      if (error) *error = "stored entry larger than its data";
      return false;
    }
    out->assign(data, data + r.m_uSize);
    return true;
  }
  // The memory decoder keeps its whole state inline; keep it off the stack.
  std::vector<uint8_t> input(data, data + r.m_uStoredSize);
  CLzwMemDecoder* decoder = new CLzwMemDecoder();
  // The size word comes from the file: the output grows with what the code
  // stream really yields instead of being allocated from it up front.
  constexpr uint32_t kPiece = 1u << 20;
  uint64_t got = 0;
  while (got < r.m_uSize) {
    // An entry of 2.5 MiB is asked for as 1 MiB, 1 MiB and 0.5 MiB. The same decoder serves all
    // pieces and carries its position in the stream from one call to the next.
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kPiece, r.m_uSize - got));
    out->resize(static_cast<size_t>(got + want));
    uint32_t n = decoder->Decode(out->data() + got, want, input.data(), r.m_uStoredSize);
    got += n;
    // A short piece means the stream ended or failed; the checks after the loop tell which.
    if (n < want) break;
  }
  out->resize(static_cast<size_t>(got));
  bool failed = decoder->IsFailed();
  // Copied into a string because the decoder is deleted before the message is put together.
  std::string why = failed ? decoder->GetError() : "";
  delete decoder;
  if (failed || got != r.m_uSize) {
    if (error) *error = failed ? "damaged compressed entry: " + why : "compressed entry shorter than its size";
    return false;
  }
  return true;
}

// Splits at both kinds of slash, drops empty and "." parts and joins the rest with "/":
// "Data\.\Tracks\\grid.dds" gives "Data/Tracks/grid.dds". The output string is written on success
// only.
bool MixNameToRelativePath(const std::string& name, std::string* relative) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    // Compares the whole part, so a name such as "..a" passes.
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  // Names such as "." have no part left to write to.
  if (out.empty()) return false;
  *relative = out;
  return true;
}
