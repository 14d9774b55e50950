// Name and block hashes.
#include "orv/Hash.h"

#include <cstring>

namespace ORV {

namespace {

// Upper-case table of Hash32(const char*): a-z map to A-Z, all else to itself.
struct UpperTable {
  uint32_t entry[256];
  constexpr UpperTable() : entry() {
    for (int i = 0; i < 256; ++i) entry[i] = (i >= 97 && i <= 122) ? static_cast<uint32_t>(i - 32) : i;
  }
};
constexpr UpperTable s_uprtable;

// Every step can be undone, so two different states of a, b and c never merge into one. The order
// and the shift counts decide the hash values; changing them changes every result.
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Builds the word byte by byte, lowest first, so the result does not depend on alignment or the
// machine's byte order.
inline uint32_t Word(const unsigned char* k) {
  return k[0] + (static_cast<uint32_t>(k[1]) << 8) + (static_cast<uint32_t>(k[2]) << 16) +
         (static_cast<uint32_t>(k[3]) << 24);
}

// Changes the ASCII letters alone and ignores the locale, so a name hashes alike everywhere.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Sums the upper-cased name in four-byte words, each reduced by 0x30303030 and weighted by its
// position modulo 3. The value for null or empty is what a single zero word would give: 0 -
// 0x30303030 wraps to 0xCFCFCFD0. "a" gives that plus 0x41.
uint32_t Hash32(const char* name) {
  static constexpr uint32_t kWeights[3] = {1u, 0x2F2F2F2Fu, 0x9DF44AA1u};
  if (!name || !*name) return 0xCFCFCFD0u;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  const size_t length = std::strlen(name);
  uint32_t h = 0;
  size_t n = 0;
  for (; (n + 1) * 4 <= length; ++n) {
    const unsigned char* w = p + n * 4;
    const uint32_t v = s_uprtable.entry[w[0]] + (s_uprtable.entry[w[1]] << 8) + (s_uprtable.entry[w[2]] << 16) +
                       (s_uprtable.entry[w[3]] << 24);
    h += (v - 0x30303030u) * kWeights[n % 3];
  }
  // One to three left-over characters form a last word whose upper bytes are zero. For five
  // characters n is 1 here, so the fifth gets the second weight.
  const size_t rest = length - n * 4;
  if (rest) {
    uint32_t v = 0;
    for (size_t i = 0; i < rest; ++i) v += s_uprtable.entry[p[n * 4 + i]] << (8 * i);
    h += (v - 0x30303030u) * kWeights[n % 3];
  }
  return h;
}

uint32_t Hash32(const unsigned char* k, int length, unsigned int seed) {
  if (length < 0 || !k) length = 0;
  uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = seed;
  uint32_t len = static_cast<uint32_t>(length);
  while (len >= 12) {
    a += Word(k);
    b += Word(k + 4);
    c += Word(k + 8);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // Adds the full length, not the remainder, so inputs that differ only by trailing zero bytes
  // enter the last mix differently.
  c += static_cast<uint32_t>(length);
  switch (len) {  // the lowest byte of c is taken by the length
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  Mix(a, b, c);
  return c;
}

uint64_t Hash64(const unsigned char* data, int length, int bits) {
  if (length < 0 || !data) length = 0;
  const int n = length < 48 ? length : 48;
  unsigned char chained[48];
  // Each byte becomes the XOR of all data bytes up to it. This gives h1 a different input from h2,
  // which is hashed from the plain data.
  for (int i = 0; i < n; ++i) chained[i] = i ? static_cast<unsigned char>(data[i] ^ chained[i - 1]) : data[0];
  const uint32_t h1 = Hash32(chained, n, 0xCAFFE0u);
  const uint32_t h2 = Hash32(data, length, h1);
  // For 64 bits the shift is 32, so h1 fills the upper half above h2. For 32 bits the two are
  // XORed together. A count below 32 wraps to a large shift, and the guard then gives 0, because
  // C++ does not define shifts of 64 or more.
  const unsigned shift = static_cast<unsigned>(bits - 32) & 0xFFu;
  const uint64_t s = shift >= 64 ? 0 : static_cast<uint64_t>(h1) << shift;
  return h2 ^ s;
}

uint64_t Hash64(const char* name) {
  if (!name) name = "";
  uint64_t value;
  // A leading '#' means the text spells the hash in hexadecimal: "#1F" gives 31. Characters that
  // are not hex digits, the '#' included, are skipped, and beyond 16 digits the earliest ones
  // shift out.
  if (name[0] == '#') {
    value = 0;
    for (const char* p = name; *p; ++p) {
      const int digit = HexDigit(*p);
      if (digit >= 0) value = value * 16 + static_cast<uint64_t>(digit);
    }
  } else {
    unsigned char lowered[kNameHashLength];
    int n = 0;
    for (; n < kNameHashLength && name[n]; ++n) lowered[n] = static_cast<unsigned char>(LowerAscii(name[n]));
    value = Hash64(lowered, n, 64);
  }
  // Zero is never returned; even "#0" gives 1.
  return value ? value : 1;
}

bool NamesMatch(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  // The text comparison rules out different names that share a hash.
  return Hash64(a) == Hash64(b) && NameTextsMatch(a, b);
}

bool NameTextsMatch(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  // A '#' form has no text to compare, so this answers true and the hash alone must decide. Call
  // it only after the hashes have been found equal, as NamesMatch does.
  if (a[0] == '#' || b[0] == '#') return true;
  for (; *a && *b; ++a, ++b)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  // At least one string has ended here, so they are equal only if both have: "ab" against "abc"
  // compares 0 with 'c'.
  return *a == *b;
}

}  // namespace ORV
