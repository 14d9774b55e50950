/*
 * Turns XML files into binary caches, one at a time or for a whole folder tree. A conversion opens
 * a document, parses it, builds the image in memory, writes it only once it is complete, and
 * closes the document whether or not those steps worked. The folder run collects its list first
 * and converts each file on its own, so one bad file doesn't stop the rest.
 */
#include "libs/xmllib/XmlToBml.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystem.h"
#include "pl/file.h"

namespace XmlLib {

bool ConvertXmlFileToBml(const char* xmlPath, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // A missing or unreadable disk file is told as such, not as malformed XML
  // (under the game's file system the file may lie in an archive).
  if (!xmlPath) return fail("no such file");
  pl::FileStatus status;
  if (!ORV::GetCurrentFileSystem()) {
    if (!pl::GetFileStatus(xmlPath, &status)) return fail("no such file");
    if (!status.isRegular) return fail("not a regular file");
  }
  CKD_AbsXmlMng& mng = CKD_AbsXmlMng::Instance();
  CKD_AbsXmlDoc* doc = mng.Open(xmlPath, true);
  if (!doc) return fail("out of memory");
  bool ok = false;
  if (!mng.ParseXml(doc, true)) {
    // The answer of fail is dropped here and below because ok is already false and the document
    // must still be closed.
    fail("not a well-formed XML file");
  } else {
    // The image grows with the document: start from the default and double
    // until it fits.
    std::error_code ec;
    uintmax_t textSize = std::filesystem::file_size(xmlPath, ec);
    uint64_t capacity = kXmlDefaultImageCapacity;
    // A text of 2,000,000 bytes starts at 8,065,536, or at the default if that is larger. When the
    // size can't be read from disk, the default alone is the start.
    if (!ec) capacity = std::max<uint64_t>(capacity, textSize * 4 + 65536);
    bool built = false;
    // Capacity is 64 bits wide so that doubling can't wrap, and the limit of 2^31 keeps the cast
    // to uint32_t lossless.
    while (!built && capacity <= 0x80000000ull) {
      built = doc->PrecomputeBinaryData(false, nullptr, static_cast<uint32_t>(capacity));
      capacity *= 2;
    }
    if (!built)
      fail("document too large for a binary cache");
    else if (!doc->WriteBinaryData(nullptr))
      fail("cannot write the binary cache");
    else
      ok = true;
  }
  mng.Close(doc);
  return ok;
}

BmlFolderResult ConvertFolderToBml(const char* folder) {
  BmlFolderResult result;
  std::error_code ec;
  std::vector<std::string> files;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().string();
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".xml") files.push_back(name);
  }
  if (ec) result.errors.push_back(std::string(folder) + ": " + ec.message());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string why;
    if (ConvertXmlFileToBml(f.c_str(), &why)) {
      ++result.converted;
    } else {
      ++result.failed;
      result.errors.push_back(f + ": " + why);
    }
  }
  // A walk that broke off counts as one failure, though the files found before it were still
  // tried.
  if (ec) ++result.failed;
  return result;
}

}  // namespace XmlLib
