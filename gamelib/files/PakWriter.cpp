// Writing and listing ".pak" bundles.
#include "gamelib/files/PakWriter.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixInspector.h"
#include "gamelib/files/PakArchive.h"
#include "pl/file.h"

namespace {

// Turns named byte buffers into a pak image and lists what such an image holds. CollectPakFolder
// gathers children from disk, BuildPak lays out header, records and contents in memory, and
// WritePak stores the result; ListPak works on an image already loaded. Building and listing both
// go through CKD_PakArchiveMng::CheckHeader, so writer and reader keep to one set of rules.
// Failures come back as false, with a text if the caller passed an error string.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool BuildPak(const std::vector<SPakWriterChild>& children, std::vector<uint8_t>* out, std::string* error) {
  // The bundle grows in a local buffer that is swapped into out only at the end, so a failed build
  // leaves out as it was.
  std::vector<uint8_t> image;
  PutU32(&image, kPakMagic);
  PutU32(&image, static_cast<uint32_t>(children.size()));
  uint64_t total = 0;
  for (const SPakWriterChild& c : children) {
    // A zero inside the name would end it early for the reader, which takes names as
    // zero-terminated.
    if (c.m_sName.empty() || c.m_sName.size() >= GameFiles::kMaxPath || c.m_sName.find('\0') != std::string::npos) {
      if (error) *error = "child name empty or too long: " + c.m_sName;
      return false;
    }
    // Records keep 4-byte alignment: the name's terminator and padding
    // fill the rest.
    uint32_t size = (kPakRecordFixedSize + static_cast<uint32_t>(c.m_sName.size()) + 1 + 3) & ~3u;
    PutU32(&image, size);
    PutU32(&image, 0);
    PutU32(&image, static_cast<uint32_t>(c.m_aData.size()));
    PutU32(&image, 0);
    PutU32(&image, 0);
    image.insert(image.end(), c.m_sName.begin(), c.m_sName.end());
    // A name of 10 characters gives size (20 + 10 + 1 + 3) & ~3 = 32, so 2 zero bytes follow it.
    // At least one is left for the terminator.
    image.resize(image.size() + size - kPakRecordFixedSize - c.m_sName.size(), 0);
    total += c.m_aData.size();
  }
  // The image holds only the header at this point, so the limit is tested before any contents are
  // copied.
  if (image.size() + total > 0xFFFFFFFFu) {
    if (error) *error = "a pak holds at most 4 GB";
    return false;
  }
  uint32_t headerSize = 0;
  const char* why = nullptr;
  // The reader's own check, so that nothing the game would refuse is written.
  image.reserve(image.size() + total);
  for (const SPakWriterChild& c : children) image.insert(image.end(), c.m_aData.begin(), c.m_aData.end());
  // Names given twice are caught here; the loop over the children does not compare them.
  if (CKD_PakArchiveMng::CheckHeader(image.data(), image.size(), image.size(), &headerSize, &why) !=
      CKD_PakArchiveMng::eCHECK_COMPLETE) {
    if (error) *error = why ? why : "header does not check";
    return false;
  }
  out->swap(image);
  return true;
}

bool WritePak(const std::string& path, const std::vector<SPakWriterChild>& children, std::string* error) {
  std::vector<uint8_t> image;
  if (!BuildPak(children, &image, error)) return false;
  // Through a scratch file renamed over the bundle: a failed write (a full
  // disk) leaves the bundle that was there whole.
  if (!pl::ReplaceFile(path.c_str(), image.data(), image.size())) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ListPak(const std::vector<uint8_t>& image, std::vector<SPakListEntry>* entries, std::string* error) {
  uint32_t headerSize = 0;
  const char* why = nullptr;
  if (CKD_PakArchiveMng::CheckHeader(image.data(), image.size(), image.size(), &headerSize, &why) !=
      CKD_PakArchiveMng::eCHECK_COMPLETE) {
    if (error) *error = why ? why : "damaged header";
    return false;
  }
  entries->clear();
  // Contents follow the header in record order, so a running sum gives each offset: a header of 56
  // and sizes 10 and 5 give 56 and 66.
  uint32_t offset = headerSize;
  for (int32_t i = 0, n = CKD_PakArchiveMng::GetChildCount(image.data()); i < n; ++i) {
    const char* name = nullptr;
    uint32_t size = 0;
    CKD_PakArchiveMng::GetFileProperty(image.data(), i, &name, &size);
    entries->push_back({name, size, offset});
    offset += size;
  }
  return true;
}

bool CollectPakFolder(const std::string& root, const std::string& folder, std::vector<SPakWriterChild>* children,
                      std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::path(root.empty() ? "." : root);
  fs::path top = base / folder;
  if (!fs::is_directory(top, ec)) {
    if (error) *error = "not a folder: " + top.string();
    return false;
  }
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), base, ec).generic_string());
  if (ec) {
    if (error) *error = "cannot list " + top.string() + ": " + ec.message();
    return false;
  }
  // Directory iteration has no fixed order; sorting gives the same folder the same child order
  // each time.
  std::sort(names.begin(), names.end());
  for (const std::string& rel : names) {
    SPakWriterChild c;
    c.m_sName = rel;
    std::replace(c.m_sName.begin(), c.m_sName.end(), '/', '\\');
    // The path on disk is built from rel, which still has "/". If a read fails, children added
    // before it stay in the list.
    if (!ReadRegularFile((base / rel).string(), &c.m_aData, error)) return false;
    children->push_back(std::move(c));
  }
  return true;
}
