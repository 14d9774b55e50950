#include "gamelib/files/MixInspector.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/LzwDecoder.h"

namespace {

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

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
