/*
 * Builds a ".mix" archive in memory and, for WriteMixArchive, puts the finished image on disk.
 * Entry data is appended behind a blank header while a parallel list of records keeps the offsets
 * and sizes; the table is then written from both lists, and the header is filled in last. The
 * caller's output is replaced only when everything has succeeded.
 */
#include "gamelib/files/MixWriter.h"

#include "gamelib/files/LzwEncoder.h"
#include "gamelib/files/MixInspector.h"
#include "pl/file.h"

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool BuildMixArchive(const std::vector<SMixWriterEntry>& entries, std::vector<uint8_t>* out, std::string* error) {
  // With the header's 16 bytes reserved, image.size() is at each point the file offset of the next
  // byte appended.
  std::vector<uint8_t> image(kMixHeaderSize, 0);
  std::vector<SEntryRecord> records;
  for (const SMixWriterEntry& e : entries) {
    // The added 1 is the terminator, so a name may have at most 259 characters. A zero inside the
    // name is refused because the reader would cut the name there.
    if (e.m_sName.empty() || e.m_sName.size() + 1 > kMixMaxNameLength || e.m_sName.find('\0') != std::string::npos) {
      if (error) *error = "entry name does not fit the archive format: " + e.m_sName;
      return false;
    }
    // Names the readers refuse (absolute, with a drive or a ".." component)
    // are never stored.
    std::string relative;
    // The converted path serves only as a check; the table stores the name as it was given.
    if (!MixNameToRelativePath(e.m_sName, &relative)) {
      if (error) *error = "entry name leaves the archive's folder: " + e.m_sName;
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
        // Large stored entries start on a page: reads of them then copy
        // whole pages of the file (zeros fill the gap).
        if (e.m_aData.size() >= kMixAlignedEntryMin) {
          // Rounds up to the next multiple of 4096: a size of 5000 gives 9095 / 4096 = 2, so the
          // data starts at 8192.
          image.resize((image.size() + kMixEntryAlignment - 1) / kMixEntryAlignment * kMixEntryAlignment, 0);
          r.m_uDataOffset = static_cast<uint32_t>(image.size());
        }
        r.m_uStoredSize = r.m_uSize;
        image.insert(image.end(), e.m_aData.begin(), e.m_aData.end());
      }
    }
    // Keeps the table offset and the data offsets within 32 bits. It runs after each entry, before
    // the next one takes its offset from the image size.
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
    // The terminator belongs to the n stored bytes and is scrambled with them.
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
  // The table offset is known only now. The header's fourth word keeps the zero it was created
  // with.
  for (int i = 0; i < 4; ++i) image[i] = static_cast<uint8_t>(kMixMagic >> (8 * i));
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(entries.size()) >> (8 * i));
  for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<uint8_t>(tableOffset >> (8 * i));
  out->swap(image);
  return true;
}

bool WriteMixArchive(const std::string& path, const std::vector<SMixWriterEntry>& entries, std::string* error) {
  std::vector<uint8_t> image;
  if (!BuildMixArchive(entries, &image, error)) return false;
  // Through a scratch file renamed over the archive: a failed write (a full
  // disk) leaves the archive that was there whole.
  if (!pl::ReplaceFile(path.c_str(), image.data(), image.size())) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}
