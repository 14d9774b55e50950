/*
 * Turns a folder tree into a mix archive: it collects the paths of the regular files, sorts them,
 * reads each one and settles whether it is stored, compressed or external, then hands the whole
 * list to WriteMixArchive. The contents of all files are in memory together before the archive is
 * written, and a failure to list or read ends the work before that step.
 */
#include "gamelib/files/MixFolderPacker.h"

#include <algorithm>
#include <filesystem>

#include "gamelib/files/LzwEncoder.h"
#include "gamelib/files/MixInspector.h"

namespace {

// Either slash matches the other: snd/A.WAV ends with \a.wav. An empty suffix matches every text.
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
  // Directory iteration has no fixed order; sorting gives the same files the same entry order on
  // each run.
  std::sort(names.begin(), names.end());
  std::vector<SMixWriterEntry> entries;
  for (const std::string& rel : names) {
    SMixWriterEntry e;
    e.m_sName = rel;
    std::replace(e.m_sName.begin(), e.m_sName.end(), '/', '\\');
    if (!ReadRegularFile((base / rel).string(), &e.m_aData, error)) return false;
    e.m_eKind = EMixEntryKind::Stored;
    for (const std::string& suffix : options.m_aExternalSuffixes)
      if (EndsWithNoCase(rel, suffix)) e.m_eKind = EMixEntryKind::External;
    if (e.m_eKind == EMixEntryKind::Stored && options.m_bCompress && !e.m_aData.empty()) {
      std::vector<uint8_t> codes;
      LzwEncode(e.m_aData.data(), e.m_aData.size(), &codes);
      // The codes are only measured here: the entry keeps its plain bytes, and at equal size it
      // stays Stored.
      if (codes.size() < e.m_aData.size()) e.m_eKind = EMixEntryKind::Compressed;
    }
    entries.push_back(std::move(e));
  }
  if (!WriteMixArchive(archive, entries, error)) return false;
  // Reached only on success; the caller's earlier contents are replaced.
  if (packed) packed->swap(entries);
  return true;
}
