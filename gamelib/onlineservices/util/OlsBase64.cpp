/*
 * Turns bytes into Base64 text and back for three alphabets that differ only in their last two
 * characters and the padding. The one-shot encoder and the stream encoder share one routine for a
 * group of up to three bytes, so their output is the same.
 */
#include "gamelib/onlineservices/util/OlsBase64.h"

#include <cstring>

namespace OnlineSvc {
namespace {

const char kOlsB64Core[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// One row per alphabet: the characters for 62 and 63, then the padding.
const char kOlsB64Tail[3][4] = {"+/=", "[]_", "-_="};

char OlsB64Char(int alphabet, unsigned v) { return v < 62 ? kOlsB64Core[v] : kOlsB64Tail[alphabet][v - 62]; }

int OlsB64Value(int alphabet, char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == kOlsB64Tail[alphabet][0]) return 62;
  if (c == kOlsB64Tail[alphabet][1]) return 63;
  return -1;
}

// Any other number falls back to alphabet 0, which keeps the index into kOlsB64Tail in range.
int OlsB64Alphabet(int a) { return a >= 0 && a <= 2 ? a : 0; }

// Needs n from 1 to 3. The bytes fill a 24-bit value from the top and missing ones count as zero:
// the single byte 0x4D gives the values 19 and 16, then two paddings, so "TQ==".
void OlsB64Group(const uint8_t* p, size_t n, int alphabet, char out[4]) {
  uint32_t v = static_cast<uint32_t>(p[0]) << 16;
  if (n > 1) v |= static_cast<uint32_t>(p[1]) << 8;
  if (n > 2) v |= p[2];
  const char pad = kOlsB64Tail[alphabet][2];
  out[0] = OlsB64Char(alphabet, (v >> 18) & 63);
  out[1] = OlsB64Char(alphabet, (v >> 12) & 63);
  out[2] = n > 1 ? OlsB64Char(alphabet, (v >> 6) & 63) : pad;
  out[3] = n > 2 ? OlsB64Char(alphabet, v & 63) : pad;
}

}  // namespace

std::string Base64Encode(const void* data, size_t length, int alphabet) {
  alphabet = OlsB64Alphabet(alphabet);
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; i += 3) {
    char g[4];
    OlsB64Group(p + i, length - i < 3 ? length - i : 3, alphabet, g);
    out.append(g, 4);
  }
  return out;
}

bool Base64Decode(const char* text, size_t length, std::vector<uint8_t>* out, int alphabet) {
  alphabet = OlsB64Alphabet(alphabet);
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == 0 || c == kOlsB64Tail[alphabet][2]) break;
    const int v = OlsB64Value(alphabet, c);
    if (v < 0) {
      out->clear();
      return false;
    }
    // Older bits simply shift out at the top; no more than the low 12 are still needed. For "TQ",
    // 19 * 64 + 16 = 1232 holds 12 bits, and 1232 >> 4 is 0x4D; the 4 bits left over are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

// Decodes the whole text to count, so it costs as much as decoding. The text must be
// zero-terminated.
size_t Base64DecodedLength(const char* text, int alphabet) {
  std::vector<uint8_t> bytes;
  return Base64Decode(text, std::strlen(text), &bytes, alphabet) ? bytes.size() : 0;
}

// Reads the caller's buffer directly, so that must outlive the encoder.
bool Base64StreamEncoder::Next(char out[4]) {
  if (m_pos >= m_length) return false;
  const size_t n = m_length - m_pos < 3 ? m_length - m_pos : 3;
  OlsB64Group(m_data + m_pos, n, OlsB64Alphabet(m_alphabet), out);
  m_pos += n;
  return true;
}

}  // namespace OnlineSvc
