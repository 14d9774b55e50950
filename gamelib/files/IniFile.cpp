/*
 * Turns ini text into one block of cleaned, zero-terminated lines and answers queries by scanning
 * that block. Both loaders empty the object first and hand an open file to LoadLines, which strips
 * comments and whitespace and drops blank lines. A query goes through Value, which finds the
 * section header, then the key below it, and returns a pointer into the block; the typed getters
 * convert the text found there. The last section found is remembered, so queries change the object
 * even though they only read the text, and threads sharing one need a lock of their own.
 */
#include "gamelib/files/IniFile.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <strings.h>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FilesCommon.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Number conversions always read the "C" locale's decimal point.
class CLocaleScope {
 public:
  // uselocale changes the calling thread only, so other threads keep their locale. If the "C"
  // locale cannot be created, m_old stays null and nothing is switched or restored.
  CLocaleScope() {
    static locale_t s_c = newlocale(LC_ALL_MASK, "C", nullptr);
    m_old = s_c ? uselocale(s_c) : nullptr;
  }
  ~CLocaleScope() {
    if (m_old) uselocale(m_old);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_old;
};

// There is no quoting: "//" cuts the line wherever it stands, so "path = a//b" keeps only "path =
// a".
void StripComment(std::string& line) {
  if (line.size() <= 1) return;
  size_t at = line.find("//");
  if (at != std::string::npos) line.resize(at);
}

void Trim(std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

// The brackets need at least one character between them, so "[]" does not end a section.
bool IsSectionLine(const char* line) {
  size_t n = strlen(line);
  return n > 2 && line[0] == '[' && line[n - 1] == ']';
}

}  // namespace

CKD_IniFile::~CKD_IniFile() { Free(); }

void CKD_IniFile::Free() {
  GameFiles::FreeAligned(m_pLines);
  m_pLines = nullptr;
  m_uFileSize = 0;
  // The remembered section points into the block just freed, so it has to be dropped with it.
  m_pLastSection = nullptr;
  m_bLastSectionValid = false;
}

bool CKD_IniFile::Load(const char* path) {
  Free();
  // Text mode: CR LF reads as LF.
  CEnFile file;
  if (!path || !file.Open(path, "rt")) return false;
  return LoadLines(file);
}

bool CKD_IniFile::LoadFromMemory(const void* data, size_t size) {
  Free();
  // A memory file reads in binary mode: a CR before an LF stays in the line
  // and is trimmed with the other whitespace at its end.
  CEnFile file;
  if (!data || !file.OpenFromBuffer(data, static_cast<int64_t>(size))) return false;
  return LoadLines(file);
}

bool CKD_IniFile::LoadLines(CEnFile& file) {
  int64_t fileSize = file.GetSize();
  if (fileSize <= 0 || fileSize > 0xFFFFFF00ll) return false;
  size_t size = static_cast<size_t>(fileSize);
  // A kept line can take one byte more than its source (a piece cut at the
  // buffer size, or a CR followed by a character, gains a terminator), so
  // the lines are gathered first and the block sized from them.
  std::string lines;
  lines.reserve(size + 1);
  char piece[1023];
  while (file.GetString(piece, sizeof piece)) {
    std::string line(piece);
    StripComment(line);
    Trim(line);
    // An empty line marks the end of the block, so a blank one stored here would hide everything
    // after it.
    if (line.empty()) continue;
    lines.append(line.c_str(), line.size() + 1);
  }
  // The extra byte holds the closing empty line. "[A]" and "x=1" take 4 bytes each with their
  // terminators, so the block has 9.
  m_pLines = static_cast<char*>(GameFiles::AllocAligned(lines.size() + 1, 32));
  if (!m_pLines) return false;
  if (!lines.empty()) memcpy(m_pLines, lines.data(), lines.size());
  m_pLines[lines.size()] = 0;
  m_uFileSize = static_cast<uint32_t>(size);
  return true;
}

const char* CKD_IniFile::FindSection(const char* name) {
  if (!m_pLines || !name) return nullptr;
  std::string wanted = std::string("[") + name + "]";
  // Repeated queries on one section skip the scan. A failed search stores null, which does not
  // pass this test, so a missing section is searched for again each time.
  if (m_bLastSectionValid && m_pLastSection && strcasecmp(m_pLastSection, wanted.c_str()) == 0)
    return m_pLastSection;
  const char* found = nullptr;
  // Adding the length plus one steps over the terminator to the next line. The first of several
  // sections with the same name wins.
  for (const char* line = m_pLines; *line; line += strlen(line) + 1)
    if (strcasecmp(line, wanted.c_str()) == 0) {
      found = line;
      break;
    }
  m_pLastSection = found;
  m_bLastSectionValid = true;
  return found;
}

// The section argument must point at a header line inside the block, since the scan starts at the
// line after it and runs to the next header or the end. The first matching key wins.
const char* CKD_IniFile::FindKey(const char* section, const char* key) {
  size_t keyLen = strlen(key);
  for (const char* line = section + strlen(section) + 1; *line && !IsSectionLine(line);
       line += strlen(line) + 1) {
    size_t n = strlen(line);
    if (n < keyLen || strncasecmp(line, key, keyLen) != 0) continue;
    const char* rest = line + keyLen;
    while (IsSpace(*rest)) ++rest;
    // A key alone on its line counts as present with an empty value, the same as "key =".
    if (!*rest) return rest;
    // The comparison above only matched a prefix: looking for "Size" in "SizeMax = 3" leaves "Max
    // = 3", which does not start with "=", so the scan goes on.
    if (*rest != '=') continue;
    ++rest;
    while (IsSpace(*rest)) ++rest;
    return rest;
  }
  return nullptr;
}

const char* CKD_IniFile::Value(const char* section, const char* key, bool needValue) {
  if (!key) return nullptr;
  const char* s = FindSection(section);
  if (!s) return nullptr;
  const char* v = FindKey(s, key);
  if (!v || (needValue && !*v)) return nullptr;
  return v;
}

bool CKD_IniFile::GetBool(const char* section, const char* key, bool* out) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  // Everything except "false" in any case and exactly "0" reads as true, so "no" and "00" do too.
  // A null output makes the query a test for presence.
  if (out) *out = !(strcasecmp(v, "false") == 0 || strcmp(v, "0") == 0);
  return true;
}

bool CKD_IniFile::GetString(const char* section, const char* key, char* buffer, int n) {
  const char* v = Value(section, key, false);
  if (!v) return false;
  if (buffer && n > 0) {
    size_t len = strlen(v);
    // A value too long for the buffer is cut to n - 1 characters, and the query still succeeds.
    if (len > static_cast<size_t>(n - 1)) len = static_cast<size_t>(n - 1);
    memcpy(buffer, v, len);
    buffer[len] = 0;
  }
  return true;
}

bool CKD_IniFile::GetFloat(const char* section, const char* key, float* out) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  // Must live until the conversion is done: in a locale with a decimal comma, "1.5" would read as
  // 1.
  CLocaleScope c;
  if (out) *out = static_cast<float>(strtod(v, nullptr));
  return true;
}

bool CKD_IniFile::GetUInt(const char* section, const char* key, unsigned* out) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  // Base 10 is fixed, so "010" reads as 10 and "0x10" as 0. Text without a number also gives 0 and
  // still answers true.
  if (out) *out = static_cast<unsigned>(strtoul(v, nullptr, 10));
  return true;
}

bool CKD_IniFile::GetVector4(const char* section, const char* key, float* out4) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  CLocaleScope c;
  // With fewer than four numbers, the remaining elements keep what the caller put there, so
  // defaults should be set beforehand.
  if (out4) sscanf(v, "%f %f %f %f", &out4[0], &out4[1], &out4[2], &out4[3]);
  return true;
}

namespace {
// Reads up to n values separated by whitespace and stops at the first that does not convert; the
// elements after it stay untouched and the caller is not told how many were read. The rest of each
// word is skipped after its number, so "3.7 5" read with "%d" gives 3 and 5. The format must match
// T.
template <class T>
void ReadList(const char* v, T* out, int n, const char* format) {
  CLocaleScope c;
  const char* p = v;
  for (int i = 0; i < n; ++i) {
    while (IsSpace(*p)) ++p;
    if (!*p) return;
    T value;
    if (sscanf(p, format, &value) != 1) return;
    out[i] = value;
    while (*p && !IsSpace(*p)) ++p;
  }
}
}  // namespace

bool CKD_IniFile::GetIntArray(const char* section, const char* key, int* out, int n) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  if (out) ReadList(v, out, n, "%d");
  return true;
}

bool CKD_IniFile::GetFloatArray(const char* section, const char* key, float* out, int n) {
  const char* v = Value(section, key, true);
  if (!v) return false;
  if (out) ReadList(v, out, n, "%f");
  return true;
}
