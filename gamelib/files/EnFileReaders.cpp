// Text and number readers of game files. Each reader has a narrow form
// (8-bit text) and a "T" form (16-bit little-endian units) built on one
// character primitive per form; number texts are collected in a local
// buffer of 128 characters and converted in the "C" locale.
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FilesCommon.h"

namespace {

// Reads text, words and numbers from a game file one character at a time. The public readers hand
// over to the EnFileTextIO templates, which fetch characters through ReadByte or ReadUnitT; these
// fold CR LF in text mode and tell how many bytes they consumed. A reader finds the end of its
// text by reading one character too many and seeking back by that byte count. Number readers skip
// blanks, collect digits in a narrow local buffer and convert that. Apart from the buffers, the
// state is the file's position and its text mode.
const char kBlanks[] = " \r\n\t";
const char kLineBreaks[] = "\r\n\t";
const char kDigits[] = "0123456789";
const char kHexDigits[] = "0123456789ABCDEFabcdef";
const char16_t kBlanksT[] = u" \r\n\t";
const char16_t kLineBreaksT[] = u"\r\n\t";
const char16_t kDigitsT[] = u"0123456789";
const char16_t kHexDigitsT[] = u"0123456789ABCDEFabcdef";

constexpr int kNumberText = 128;

locale_t CLocale() {
  // Created once at first use and kept for the life of the process. A locale with a decimal comma
  // would otherwise make strtod stop at the point and read "1.5" as 1.
  static locale_t s_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return s_locale;
}

double TextToDouble(const char* text) { return strtod_l(text, nullptr, CLocale()); }

// "%d" / "%i" / "%x" conversions, with out-of-range values wrapped to 32
// bits rather than left undefined.
int32_t TextToInt(const char* text, int base) {
  // Goes through 64 bits so that the low 32 survive: "4294967295" becomes -1 and "3000000000"
  // becomes -1294967296.
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text, nullptr, base)));
}
int32_t TextToHex(const char* text) { return static_cast<int32_t>(static_cast<uint32_t>(std::strtoull(text, nullptr, 16))); }

template <class Ch>
bool InSet(const Ch* set, uint32_t c) {
  // Hence a zero ends a text read up to a set, while a skip over a set passes it. Inside a number
  // it is consumed with the digits, but the conversion stops there.
  if (c == 0) return true;  // a zero belongs to every set
  if (!set) return false;
  for (; *set; ++set)
    if (static_cast<uint32_t>(*set) == c) return true;
  return false;
}

}  // namespace

// Character access for the reader templates: one form per character type.
struct EnFileTextIO {
  // The unnamed pointer only selects the overload by character type. The value in c counts only
  // when the result, the number of bytes consumed, is not 0.
  static int32_t ReadCh(CEnFile* f, char*, uint32_t* c) {
    uint8_t b;
    int32_t k = f->ReadByte(&b);
    *c = b;
    return k;
  }
  static int32_t ReadCh(CEnFile* f, char16_t*, uint32_t* c) {
    char16_t u;
    int32_t k = f->ReadUnitT(&u);
    *c = u;
    return k;
  }
  static void PushBack(CEnFile* f, int32_t bytes) { f->PushBack(bytes); }

  template <class Ch>
  static int32_t Read(CEnFile* f, uint32_t* c) {
    return ReadCh(f, static_cast<Ch*>(nullptr), c);
  }

  template <class Ch>
  static int32_t ReadText(CEnFile* f, Ch* buffer, int32_t n, const Ch* set, bool accept, bool unbounded) {
    // With a buffer the text is bounded by n (a buffer without a usable
    // size stores nothing); the unbounded form is for skipping only.
    if (buffer && n < 1) return 0;
    if (buffer) unbounded = false;
    int32_t i = 0;
    // n below 1 gets here only without a buffer and then sets no limit, which is how Skip works.
    // With a buffer of 4, "abcdef" stores "abc" and leaves "def" unread.
    while (unbounded || n < 1 || i < n - 1) {
      uint32_t c;
      int32_t k = Read<Ch>(f, &c);
      if (k == 0) break;
      bool in = InSet(set, c);
      if (accept ? !in : in) {
        // Goes back by the bytes consumed, not by one character: a folded CR LF is 2 bytes in
        // narrow text and 4 in the T form.
        PushBack(f, k);
        break;
      }
      if (buffer) buffer[i] = static_cast<Ch>(c);
      ++i;
    }
    if (buffer) {
      buffer[i] = 0;
      // Fires whenever the buffer is full, even if the text fitted exactly; the text is kept
      // either way.
      if (i == n - 1) GameFiles::Report("Text is too long!");
    }
    return i;
  }

  template <class Ch>
  static Ch* GetString(CEnFile* f, Ch* buffer, int32_t n) {
    if (!buffer || n < 2) return nullptr;
    int32_t i = 0;
    while (i < n - 1) {
      uint32_t c;
      if (Read<Ch>(f, &c) == 0) break;
      buffer[i++] = static_cast<Ch>(c);
      // The line break stays in the buffer, so a blank line is still a text of one character.
      if (c == '\n') break;
      if (c == '\r') {
        // Without folding, CR LF arrives as two characters; the LF is taken along, room
        // permitting, so that it does not turn up as a blank line in the next call.
        if (i < n - 1 && Read<Ch>(f, &c) != 0) buffer[i++] = static_cast<Ch>(c);
        break;
      }
    }
    // Null therefore means that the end of the file was reached before any character, or that the
    // buffer was unusable.
    if (i == 0) return nullptr;
    buffer[i] = 0;
    return buffer;
  }

  // Collects a number text: the first character, then characters of the
  // set; the narrow copy is what the C conversions read.
  // Each store is checked against the text's own size, which also keeps
  // the optimiser's view of the copy within bounds.
  template <class Ch>
  static int32_t Collect(CEnFile* f, char (&text)[kNumberText + 1], int32_t len, const Ch* set) {
    Ch units[kNumberText];
    // Room includes the terminator of ReadText: with one character already in the text it is 127,
    // so at most 126 more are taken and further digits stay in the file.
    int32_t room = kNumberText - len;
    if (len < 0 || room < 2) return len;
    int32_t k = ReadText<Ch>(f, units, room, set, true, false);
    for (int32_t i = 0; i < k && len < kNumberText; ++i) text[len++] = static_cast<char>(units[i]);
    text[len] = 0;
    return len;
  }

  template <class Ch>
  static bool ReadInt(CEnFile* f, int32_t* out, const Ch* blanks, const Ch* digits, int base) {
    ReadText<Ch>(f, nullptr, -1, blanks, true, false);
    uint32_t c;
    int32_t k = Read<Ch>(f, &c);
    // Only blanks or nothing were left: out is not touched.
    if (k == 0) return false;
    int32_t value = 0;
    // A lone sign counts as a number: it is consumed and converts to 0.
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
      char text[kNumberText + 1];
      text[0] = static_cast<char>(c);
      text[1] = 0;
      Collect<Ch>(f, text, 1, digits);
      value = TextToInt(text, base);
    } else {
      // The position does not move past this character although the result is true, so a caller
      // that loops until false must skip it itself.
      PushBack(f, k);
    }
    if (out) *out = value;
    return true;
  }

  template <class Ch>
  static bool ReadHex(CEnFile* f, int32_t* out, const Ch* blanks, const Ch* hexDigits) {
    ReadText<Ch>(f, nullptr, -1, blanks, true, false);
    uint32_t c;
    int32_t k = Read<Ch>(f, &c);
    if (k == 0) return false;
    int32_t value = 0;
    // Digits count only after a 0x prefix: "0x1F" gives 31, while "FF" gives 0 and stays unread. A
    // 0 without the x is consumed and gives 0.
    if (c == '0') {
      uint32_t x;
      int32_t k2 = Read<Ch>(f, &x);
      if (k2 != 0) {
        if (x == 'x' || x == 'X') {
          char text[kNumberText + 1];
          text[0] = 0;
          Collect<Ch>(f, text, 0, hexDigits);
          value = TextToHex(text);
        } else {
          PushBack(f, k2);
        }
      }
    } else {
      PushBack(f, k);
    }
    if (out) *out = value;
    return true;
  }

  template <class Ch>
  static bool ReadReal(CEnFile* f, double* out, const Ch* blanks, const Ch* digits) {
    ReadText<Ch>(f, nullptr, -1, blanks, true, false);
    uint32_t c;
    int32_t k = Read<Ch>(f, &c);
    if (k == 0) return false;
    double value = 0;
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
      char text[kNumberText + 1];
      text[0] = static_cast<char>(c);
      text[1] = 0;
      int32_t len = Collect<Ch>(f, text, 1, digits);
      uint32_t d;
      int32_t k2 = Read<Ch>(f, &d);
      if (k2 != 0) {
        // Takes one point and the digits after it, and no exponent: "1.5e3" gives 1.5 and leaves
        // "e3" unread. A number that starts with the point is not recognised and gives 0.
        if (d == '.' && len < kNumberText - 1) {
          text[len++] = '.';
          // Collect returns without writing when fewer than two places are left, so the text must
          // be terminated before the call.
          text[len] = 0;
          Collect<Ch>(f, text, len, digits);
        } else {
          PushBack(f, k2);
        }
      }
      value = TextToDouble(text);
    } else {
      PushBack(f, k);
    }
    if (out) *out = value;
    return true;
  }

  template <class Ch>
  static bool ReadOneChar(CEnFile* f, Ch* out, const Ch* lineBreaks, int32_t unitBytes) {
    // Line breaks and tabs are skipped but a space is not: it is delivered as a character.
    ReadText<Ch>(f, nullptr, -1, lineBreaks, true, false);
    uint32_t c;
    int32_t k = Read<Ch>(f, &c);
    if (out) *out = static_cast<Ch>(c);
    return k == unitBytes;
  }
};

// ---------------------------------------------------------- primitives

int32_t CEnFile::ReadByte(uint8_t* out) {
  uint8_t b;
  if (Read(&b, 1, 1) != 1) return 0;
  if (m_bTextMode && b == '\r') {
    uint8_t next;
    if (Read(&next, 1, 1) == 1) {
      if (next == '\n') {
        *out = '\n';
        // Two bytes stand behind this one character, and PushBack needs that count to return to
        // the CR.
        return 2;
      }
      // The CR stands alone, so the byte after it goes back and is delivered by the next call.
      PushBack(1);
    }
  }
  *out = b;
  return 1;
}

int32_t CEnFile::ReadUnitT(char16_t* out) {
  uint8_t b[2];
  // An odd last byte is no full unit and counts as the end of the file.
  if (Read(b, 1, 2) != 2) return 0;
  // Low byte first: bytes 0x41 0x00 make u'A'.
  char16_t u = static_cast<char16_t>(b[0] | (b[1] << 8));
  if (m_bTextMode && u == u'\r') {
    uint8_t n[2];
    uint32_t got = Read(n, 1, 2);
    if (got == 2 && (n[0] | (n[1] << 8)) == '\n') {
      *out = u'\n';
      return 4;
    }
    // May be a single byte when the file ends in half a unit; it goes back as well.
    if (got > 0) PushBack(static_cast<int32_t>(got));
  }
  *out = u;
  return 2;
}

// Counts bytes, not characters, and moves back from the current position.
void CEnFile::PushBack(int32_t bytes) { Seek(-static_cast<int64_t>(bytes), 1); }

// -------------------------------------------------------------- readers

char16_t* CEnFile::GetStringT(char16_t* buffer, int32_t n) { return EnFileTextIO::GetString<char16_t>(this, buffer, n); }
char* CEnFile::GetString(char* buffer, int32_t n) { return EnFileTextIO::GetString<char>(this, buffer, n); }

int32_t CEnFile::GetCharT() {
  char16_t u;
  // Units lie in 0 to 65535, so -1 is distinct from each of them.
  return ReadUnitT(&u) ? static_cast<int32_t>(u) : -1;
}

int32_t CEnFile::GetChar() {
  uint8_t c;
  // The byte is widened with its sign: 0xE9 gives -23, not 233.
  return ReadByte(&c) ? static_cast<int32_t>(static_cast<int8_t>(c)) : -1;
}

int32_t CEnFile::ReadTextT(char16_t* buffer, int32_t n, const char16_t* set, bool accept, bool unbounded) {
  return EnFileTextIO::ReadText<char16_t>(this, buffer, n, set, accept, unbounded);
}

int32_t CEnFile::ReadText(char* buffer, int32_t n, const char* set, bool accept, bool unbounded) {
  return EnFileTextIO::ReadText<char>(this, buffer, n, set, accept, unbounded);
}

bool CEnFile::ReadWordT(char16_t* buffer, int32_t n) {
  SkipT(kBlanksT, true);
  // The blank after the word stays unread. A word longer than n - 1 characters is split: the next
  // call goes on with its rest.
  return EnFileTextIO::ReadText<char16_t>(this, buffer, n, kBlanksT, false, false) > 0;
}

bool CEnFile::ReadWord(char* buffer, int32_t n) {
  Skip(kBlanks, true);
  return EnFileTextIO::ReadText<char>(this, buffer, n, kBlanks, false, false) > 0;
}

bool CEnFile::ReadFloatT(float* out) {
  double d;
  bool ok = EnFileTextIO::ReadReal<char16_t>(this, &d, kBlanksT, kDigitsT);
  // On false the caller's value is left as it was.
  if (ok && out) *out = static_cast<float>(d);
  return ok;
}

bool CEnFile::ReadFloat(float* out) {
  double d;
  bool ok = EnFileTextIO::ReadReal<char>(this, &d, kBlanks, kDigits);
  if (ok && out) *out = static_cast<float>(d);
  return ok;
}

bool CEnFile::ReadDoubleT(double* out) { return EnFileTextIO::ReadReal<char16_t>(this, out, kBlanksT, kDigitsT); }
bool CEnFile::ReadDouble(double* out) { return EnFileTextIO::ReadReal<char>(this, out, kBlanks, kDigits); }

// The narrow form converts like "%d" (decimal); the T form like "%i", so a
// leading 0 reads the digits as octal.
bool CEnFile::ReadIntT(int32_t* out) { return EnFileTextIO::ReadInt<char16_t>(this, out, kBlanksT, kDigitsT, 0); }
// "010" gives 10 here and 8 in the T form.
bool CEnFile::ReadInt(int32_t* out) { return EnFileTextIO::ReadInt<char>(this, out, kBlanks, kDigits, 10); }

bool CEnFile::ReadHexT(int32_t* out) { return EnFileTextIO::ReadHex<char16_t>(this, out, kBlanksT, kHexDigitsT); }
bool CEnFile::ReadHex(int32_t* out) { return EnFileTextIO::ReadHex<char>(this, out, kBlanks, kHexDigits); }

bool CEnFile::ReadCharT(char16_t* out) { return EnFileTextIO::ReadOneChar<char16_t>(this, out, kLineBreaksT, 2); }
bool CEnFile::ReadCharNB(char* out) { return EnFileTextIO::ReadOneChar<char>(this, out, kLineBreaks, 1); }

// The result counts characters, not bytes: in text mode a skipped CR LF adds 1.
int32_t CEnFile::Skip(const char* set, bool accept) { return EnFileTextIO::ReadText<char>(this, nullptr, -1, set, accept, false); }
int32_t CEnFile::SkipT(const char16_t* set, bool accept) {
  return EnFileTextIO::ReadText<char16_t>(this, nullptr, -1, set, accept, false);
}
