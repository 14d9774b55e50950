// Writing and inspecting ".mix" archives.
#include "gamelib/files/MixWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/LzwEncoder.h"

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool BuildMixArchive(const std::vector<SMixWriterEntry>& entries, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> image(kMixHeaderSize, 0);
  std::vector<SEntryRecord> records;
  for (const SMixWriterEntry& e : entries) {
    if (e.m_sName.empty() || e.m_sName.size() + 1 > kMixMaxNameLength || e.m_sName.find('\0') != std::string::npos) {
      if (error) *error = "entry name does not fit the archive format: " + e.m_sName;
      return false;
    }
    SEntryRecord r = {};
    r.m_uSize = static_cast<uint32_t>(e.m_aData.size());
    if (e.m_eKind == EMixEntryKind::External) {
      r.m_bExternal = 1;
    } else {
      r.m_uDataOffset = static_cast<uint32_t>(image.size());
      if (e.m_eKind == EMixEntryKind::Compressed) {
        std::vector<uint8_t> codes;
        LzwEncode(e.m_aData.data(), e.m_aData.size(), &codes);
        r.m_bCompressed = 1;
        r.m_uStoredSize = static_cast<uint32_t>(codes.size());
        image.insert(image.end(), codes.begin(), codes.end());
      } else {
        r.m_uStoredSize = r.m_uSize;
        image.insert(image.end(), e.m_aData.begin(), e.m_aData.end());
      }
    }
    if (image.size() > 0xFFFFFFF0u) {
      if (error) *error = "archive larger than 4 GiB";
      return false;
    }
    records.push_back(r);
  }
  uint32_t tableOffset = static_cast<uint32_t>(image.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].m_sName;
    uint32_t n = static_cast<uint32_t>(name.size() + 1);
    std::vector<uint8_t> scrambled(name.begin(), name.end());
    scrambled.push_back(0);
    ScrambleMixName(scrambled.data(), n);
    Put32(&image, n);
    image.insert(image.end(), scrambled.begin(), scrambled.end());
    const SEntryRecord& r = records[i];
    Put32(&image, r.m_uDataOffset);
    Put32(&image, r.m_uStoredSize);
    Put32(&image, r.m_uSize);
    image.push_back(r.m_bCompressed);
    image.push_back(r.m_bExternal);
    Put32(&image, 0);
    Put32(&image, 0);
  }
  for (int i = 0; i < 4; ++i) image[i] = static_cast<uint8_t>(kMixMagic >> (8 * i));
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(entries.size()) >> (8 * i));
  for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<uint8_t>(tableOffset >> (8 * i));
  out->swap(image);
  return true;
}

bool WriteMixArchive(const std::string& path, const std::vector<SMixWriterEntry>& entries, std::string* error) {
  std::vector<uint8_t> image;
  if (!BuildMixArchive(entries, &image, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

bool ReadMixTable(const std::vector<uint8_t>& image, std::vector<SMixTableEntry>* entries, std::string* error) {
  entries->clear();
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  if (image.size() < kMixHeaderSize) return fail("file shorter than the header");
  int32_t count = static_cast<int32_t>(Get32(&image[4]));
  uint64_t pos = Get32(&image[8]);
  if (pos >= image.size() && count > 0) return fail("table offset beyond the end of the file");
  for (int32_t i = 0; i < count; ++i) {
    if (pos + 4 > image.size()) return fail("table ends early");
    uint32_t n = Get32(&image[pos]);
    pos += 4;
    if (n == 0 || n > kMixMaxNameLength) return fail("bad name length");
    if (pos + n + 22 > image.size()) return fail("table ends early");
    std::vector<uint8_t> name(image.begin() + static_cast<std::ptrdiff_t>(pos),
                              image.begin() + static_cast<std::ptrdiff_t>(pos + n));
    ScrambleMixName(name.data(), n);
    if (!std::memchr(name.data(), 0, n)) return fail("name not terminated");
    pos += n;
    SMixTableEntry e;
    e.m_sName = reinterpret_cast<const char*>(name.data());
    e.m_oRecord.m_uDataOffset = Get32(&image[pos]);
    e.m_oRecord.m_uStoredSize = Get32(&image[pos + 4]);
    e.m_oRecord.m_uSize = Get32(&image[pos + 8]);
    e.m_oRecord.m_bCompressed = image[pos + 12];
    e.m_oRecord.m_bExternal = image[pos + 13];
    pos += 22;
    entries->push_back(e);
  }
  return true;
}

bool ExtractMixEntry(const std::vector<uint8_t>& image, const SEntryRecord& r, std::vector<uint8_t>* out,
                     std::string* error) {
  out->clear();
  if (r.m_bExternal) {
    if (error) *error = "external entry: its contents lie in a disk file";
    return false;
  }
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
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kPiece, r.m_uSize - got));
    out->resize(static_cast<size_t>(got + want));
    uint32_t n = decoder->Decode(out->data() + got, want, input.data(), r.m_uStoredSize);
    got += n;
    if (n < want) break;
  }
  out->resize(static_cast<size_t>(got));
  bool failed = decoder->IsFailed();
  std::string why = failed ? decoder->GetError() : "";
  delete decoder;
  if (failed || got != r.m_uSize) {
    if (error) *error = failed ? "damaged compressed entry: " + why : "compressed entry shorter than its size";
    return false;
  }
  return true;
}

// ------------------------------------------------------------- folder packing

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (suffix.size() > s.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = s[s.size() - suffix.size() + i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if ((a == '/' || a == '\\') && (b == '/' || b == '\\')) continue;
    if (a != b) return false;
  }
  return true;
}

}  // namespace

bool PackFolderToMix(const std::string& root, const std::string& folder, const std::string& archive,
                     const SMixPackOptions& options, std::vector<SMixWriterEntry>* packed, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::path(root.empty() ? "." : root);
  fs::path top = base / folder;
  if (!fs::is_directory(top, ec)) {
    if (error) *error = "not a folder: " + top.string();
    return false;
  }
  fs::path archivePath = fs::absolute(fs::path(archive), ec);
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (fs::absolute(it->path(), ec) == archivePath) continue;  // never pack the archive into itself
    std::string rel = fs::relative(it->path(), base, ec).generic_string();
    names.push_back(rel);
  }
  if (ec) {
    if (error) *error = "cannot list " + top.string() + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  std::vector<SMixWriterEntry> entries;
  for (const std::string& rel : names) {
    SMixWriterEntry e;
    e.m_sName = rel;
    std::replace(e.m_sName.begin(), e.m_sName.end(), '/', '\\');
    std::ifstream in(base / rel, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot read " + rel;
      return false;
    }
    e.m_aData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    e.m_eKind = EMixEntryKind::Stored;
    for (const std::string& suffix : options.m_aExternalSuffixes)
      if (EndsWithNoCase(rel, suffix)) e.m_eKind = EMixEntryKind::External;
    if (e.m_eKind == EMixEntryKind::Stored && options.m_bCompress && !e.m_aData.empty()) {
      std::vector<uint8_t> codes;
      LzwEncode(e.m_aData.data(), e.m_aData.size(), &codes);
      if (codes.size() < e.m_aData.size()) e.m_eKind = EMixEntryKind::Compressed;
    }
    entries.push_back(std::move(e));
  }
  if (!WriteMixArchive(archive, entries, error)) return false;
  if (packed) packed->swap(entries);
  return true;
}

bool MixNameToRelativePath(const std::string& name, std::string* relative) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return false;
  *relative = out;
  return true;
}
