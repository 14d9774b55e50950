/*
 * Reads numbers from wide text by filling a narrow buffer on the stack and handing it to the C
 * library. The scanners and KDwcstod go through Narrow, which refuses a long text; KDwtoi and
 * KDwtof go through ToUtf8, which cuts it instead. KDmbstowcs works the other way, from UTF-8 to
 * wide.
 */
#include "libs/genericlib/KDWideParse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "libs/genericlib/GenericReport.h"
#include "pl/utf16.h"

namespace GenericLib {

namespace {

constexpr size_t kScanLimit = 1024;
constexpr size_t kDoubleLimit = 32;
constexpr size_t kUtf8Limit = 256;

// The low byte of each character into out (size limit); false when the
// text does not fit.
bool Narrow(const char16_t* text, char* out, size_t limit) {
  size_t n = 0;
  for (; text[n]; ++n) {
    // The limit counts the terminator: with 32, a text of 31 characters fits and one of 32 is
    // refused.
    if (n + 1 >= limit) return false;
    out[n] = static_cast<char>(text[n] & 0xFF);
  }
  out[n] = 0;
  return true;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Shared by the two integer scanners: 1, 0 or -1 as sscanf answers.
int Scan(const char16_t* text, int base, long long* value) {
  if (!text) return -1;
  char narrow[kScanLimit];
  if (!Narrow(text, narrow, sizeof narrow)) {
    Report("GenericLib::KD_vsnwprintf", "Error, string too long!");
    return -1;
  }
  // Skipped here rather than left to strtoll, so that a blank text answers -1 instead of 0 and the
  // sign test below sees the first real character.
  const char* p = narrow;
  while (IsBlank(*p)) ++p;
  if (!*p) return -1;
  char* end = nullptr;
  // strtoll leaves errno alone on success, so a stale ERANGE would pass for an overflow.
  errno = 0;
  *value = std::strtoll(p, &end, base);
  if (end == p) return 0;
  if (errno == ERANGE) *value = (*p == '-') ? LLONG_MIN : LLONG_MAX;
  return 1;
}

}  // namespace

int KDwscanInt(const char16_t* text, int* out) {
  long long v = 0;
  const int n = Scan(text, 0, &v);
  if (n == 1 && out) *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return n;
}

int KDwscanHex(const char16_t* text, unsigned* out) {
  long long v = 0;
  const int n = Scan(text, 16, &v);
  // A negative number wraps: "-1" gives 0xFFFFFFFF.
  if (n == 1 && out) *out = static_cast<unsigned>(static_cast<unsigned long long>(v));
  return n;
}

double KDwcstod(const char16_t* text, const char16_t** end) {
  if (end) *end = text;
  if (!text) return 0.0;
  char narrow[kDoubleLimit];
  if (!Narrow(text, narrow, sizeof narrow)) {
    Report("GenericLib::KDwcstod", "Error, string too long!");
    return 0.0;
  }
  char* stop = nullptr;
  const double v = std::strtod(narrow, &stop);
  // Narrow writes one byte per character, so the offset holds in both texts: "2.5x" puts end at
  // text + 3.
  if (end) *end = text + (stop - narrow);
  return v;
}

namespace {
// UTF-8 of text cut to kUtf8Limit - 1 bytes on a character boundary.
void ToUtf8(const char16_t* text, char* out) {
  out[0] = 0;
  if (!text) return;
  const std::string utf8 = pl::ToUtf8(text);
  // With two-byte characters, a cut at 255 falls inside a pair and the loop steps back to 254.
  size_t n = utf8.size() < kUtf8Limit - 1 ? utf8.size() : kUtf8Limit - 1;
  while (n < utf8.size() && n && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, utf8.data(), n);
  out[n] = 0;
}
}  // namespace

// Base 10 only: "0x1F" gives 0 and "010" gives 10, where KDwscanInt gives 31 and 8. Null also
// gives 0.
int KDwtoi(const char16_t* text) {
  char narrow[kUtf8Limit];
  ToUtf8(text, narrow);
  errno = 0;
  const long v = std::strtol(narrow, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

double KDwtof(const char16_t* text) {
  char narrow[kUtf8Limit];
  ToUtf8(text, narrow);
  return std::strtod(narrow, nullptr);
}

size_t KDmbstowcs(char16_t* out, const char* text, size_t n) {
  if (!text) return 0;
  const std::u16string wide = pl::FromUtf8(text);
  // Leaves out the terminator; a buffer sized from this needs one more character.
  if (!out) return wide.size();
  const size_t count = wide.size() < n ? wide.size() : n;
  std::memcpy(out, wide.data(), count * sizeof(char16_t));
  if (count < n) out[count] = 0;
  return count;
}

}  // namespace GenericLib
