/*
 * Reads and rewrites INI files as lists of lines, keeping the last file read in a cache. Lookups
 * go through WithLines, which checks the file's size and write time on each call and reads it
 * again only when something differs. A write edits a copy of the lines and replaces the whole
 * file, so comments and unrelated entries stay, while every line end becomes CRLF. Section and key
 * names match whatever their case.
 */
#include "Setupbox/ProfileIni.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "pl/file.h"

namespace sbx {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The last file read, kept while its size and time of last write stay.
struct CachedFile {
  std::string path;
  uint64_t size = 0, writeStamp = 0;
  std::vector<std::string> lines;
};

// Guards g_cache. The read counter is atomic and needs no lock.
std::mutex g_cacheLock;
CachedFile g_cache;
std::atomic<uint64_t> g_reads{0};

bool ReadLinesFromDisk(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  g_reads.fetch_add(1, std::memory_order_relaxed);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened as binary, so the CR of a CRLF line end is still there and is dropped
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

// Hands the file's lines to use, from the cache while the file is unchanged
// on disk. False when the file is missing or cannot be read.
template <class F>
bool WithLines(const std::string& file, F use) {
  std::string path;
  pl::ResolvePath(file.c_str(), &path);
  pl::FileStatus status;
  if (!pl::GetFileStatus(path.c_str(), &status) || !status.isRegular) return false;
  // The lock is held while use runs. The mutex is not recursive, so use must not read an INI file
  // itself.
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (g_cache.path != path || g_cache.size != status.size || g_cache.writeStamp != status.writeStamp) {
    // Filled apart from the cache, so a failed read leaves the cached file whole.
    CachedFile fresh;
    if (!ReadLinesFromDisk(path, &fresh.lines)) return false;
    fresh.path = path;
    fresh.size = status.size;
    fresh.writeStamp = status.writeStamp;
    g_cache = std::move(fresh);
  }
  use(g_cache.lines);
  return true;
}

// Hands out a copy that the caller may edit without changing the cache.
bool ReadLines(const std::string& file, std::vector<std::string>* lines) {
  return WithLines(file, [&](const std::vector<std::string>& cached) { *lines = cached; });
}

// Text after the bracket is ignored: "[ Video ] x" names the section Video.
bool IsSection(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

// Splits at the first equals sign, so "a=b=c" gives key a and value "b=c". A semicolon starts a
// comment only at the front of a line; later on it belongs to the value.
bool IsKey(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Leaves value untouched when nothing matches. The return inside the lambda ends only the scan, at
// the first match.
bool Find(const std::string& file, const char* section, const char* key, std::string* value) {
  bool found = false;
  WithLines(file, [&](const std::vector<std::string>& lines) {
    bool inSection = false;
    for (const std::string& line : lines) {
      std::string name, k, v;
      if (IsSection(line, &name)) {
        inSection = strcasecmp(name.c_str(), section) == 0;
      } else if (inSection && IsKey(line, &k, &v) && strcasecmp(k.c_str(), key) == 0) {
        *value = v;
        found = true;
        return;
      }
    }
  });
  return found;
}

// Sets one key in the lines, adding its section or key when missing.
void SetInLines(std::vector<std::string>* lines, const char* section, const char* key, const std::string& value) {
  const std::string entry = std::string(key) + "=" + value;
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // line after the section's last key
  for (size_t i = 0; i < lines->size(); ++i) {
    std::string name, k, v;
    if (IsSection((*lines)[i], &name)) {
      // The next section header ends the search, and the key is then added to the section just
      // left.
      if (inSection) break;
      inSection = strcasecmp(name.c_str(), section) == 0;
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (IsKey((*lines)[i], &k, &v)) {
        if (strcasecmp(k.c_str(), key) == 0) {
          (*lines)[i] = entry;
          return;
        }
        // Only key lines move the insertion point, so a new key goes before trailing blank lines.
        // With "[A]", "x=1", "" and "[B]" it ends at 2, and the entry lands right after "x=1".
        sectionEnd = i + 1;
      }
    }
  }
  // No such section was found, so the header and the entry go at the end.
  if (sectionEnd == std::string::npos) {
    lines->push_back(std::string("[") + section + "]");
    lines->push_back(entry);
  } else {
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
  }
}

}  // namespace

// Sets value only when the result is Read. "4294967297" gives Overflow instead of wrapping round
// to 1, "12px" reads as 12, and text without a leading number reads as 0. errno is cleared
// beforehand because strtoll sets it only on an error.
IniInt IniReadInt(const std::string& file, const char* section, const char* key, int32_t* value) {
  std::string v;
  if (!Find(file, section, key, &v)) return IniInt::Missing;
  // A number beyond 32 bits is no value of these settings: never cut it down
  // to one that looks valid.
  errno = 0;
  const long long n = std::strtoll(v.c_str(), nullptr, 10);
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return IniInt::Overflow;
  *value = static_cast<int32_t>(n);
  return IniInt::Read;
}

// The default covers both a missing key and a number out of range.
int32_t IniGetInt(const std::string& file, const char* section, const char* key, int32_t def) {
  int32_t value = def;
  return IniReadInt(file, section, key, &value) == IniInt::Read ? value : def;
}

std::string IniGetString(const std::string& file, const char* section, const char* key, const char* def) {
  std::string v;
  if (!Find(file, section, key, &v)) return def;
  // Strips one pair of equal quotes; the size test keeps a value that is a single quote mark from
  // matching itself.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

bool IniSetString(const std::string& file, const char* section, const char* key, const std::string& value) {
  return IniSetStrings(file, {{section, key, value}});
}

// Applies all values to one set of lines and replaces the file once, so several settings cost a
// single rewrite.
bool IniSetStrings(const std::string& file, const std::vector<IniValue>& values) {
  std::vector<std::string> lines;
  ReadLines(file, &lines);  // a missing file starts empty
  for (const IniValue& v : values) SetInLines(&lines, v.section, v.key, v.value);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  const bool written = pl::ReplaceFile(file.c_str(), text.data(), text.size());
  // The next read takes the file from disk: a rewrite within the file
  // system's time resolution would not show in the time of last write.
  std::lock_guard<std::mutex> lock(g_cacheLock);
  g_cache = CachedFile();
  return written;
}

// Counts files opened for reading, not lookups answered from the cache.
uint64_t IniFileReads() { return g_reads.load(std::memory_order_relaxed); }

bool IniSetInt(const std::string& file, const char* section, const char* key, int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the closing NUL, so 16 bytes are
  // enough.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return IniSetString(file, section, key, buf);
}

}  // namespace sbx
