// printf and scanf over 16-bit wide text.
//
// The wide printf family this program was written against reads "%s" as a
// wide string and "%hs"/"%S" as a narrow one (the reverse of C99's wide
// functions), so the engine here parses formats itself. Numbers are handed
// to the C library in the C locale and widened, which keeps their digits,
// rounding and flags exactly as C prints them.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "pl/utf16.h"
#include "utf16_internal.h"

namespace pl {

namespace {

// Formats and scans 16-bit text with a hand-written parser for each direction, both relying on one
// C locale object that is created on first use and then kept. Printing walks the format once,
// fetches arguments from a private copy of the list, and sends its results through an Output,
// which counts everything but stores only what fits. Scanning walks format and input together,
// gathers the characters of a number into a narrow string for the C library, and moves past them
// only when they convert. Both stop at the first failure, and the variadic functions just wrap the
// va_list ones.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Switches the calling thread to the C locale for the life of the object.
class CLocaleScope {
 public:
  // If the C locale could not be created, m_previous stays null, and neither the constructor nor
  // the destructor changes the thread's locale.
  CLocaleScope() : m_previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (m_previous) uselocale(m_previous);
  }
  // A copy would put the previous locale back a second time, at whatever moment it happened to be
  // destroyed.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

// The range from tab to carriage return is codes 9 to 13, so vertical tab and form feed count too,
// but a no-break space does not.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// ---------------------------------------------------------------- printf

// Collects output; counts every unit, stores what fits.
class Output {
 public:
  // A null buffer gets capacity 0, which turns the object into a pure counter, so a caller can
  // measure text before allocating room for it.
  Output(char16_t* buffer, size_t capacity) : m_buffer(buffer), m_capacity(buffer ? capacity : 0) {}
  void Put(char16_t c) {
    // One place is held back for the terminator: with capacity 4, "abcdef" stores "abc" while the
    // count goes on to 6.
    if (m_count + 1 < m_capacity) m_buffer[m_count] = c;
    ++m_count;
  }
  void Repeat(char16_t c, size_t n) {
    for (; n; --n) Put(c);
  }
  void Terminate() {
    // Text that fits is ended right after its last unit, truncated text in the last place; with
    // capacity 0 nothing is written.
    if (m_capacity) m_buffer[m_count < m_capacity ? m_count : m_capacity - 1] = 0;
  }
  size_t Count() const { return m_count; }

 private:
  char16_t* m_buffer;
  size_t m_capacity;
  size_t m_count = 0;
};

// Shared by both parsers. A switch that has no case for a value, such as kI32, falls to its
// default and uses plain int; kWide matters only to the text conversions.
enum class Length { kNone, kHH, kH, kL, kLL, kBigL, kSize, kI32, kWide };

// A precision of -1 means none was given, which differs from 0: "%.0s" prints nothing, "%s" the
// whole string. The width is not negative once parsed, since a negative "*" argument becomes the
// left flag.
struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  Length length = Length::kNone;
};

// Zeros go only on the left; with the left flag the padding is always spaces, since trailing zeros
// would look like part of the text. Text longer than the width is not cut.
void EmitPadded(Output& out, const Conversion& spec, const char16_t* text, size_t length, bool zeroPad) {
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  size_t pad = width > length ? width - length : 0;
  if (!spec.left) out.Repeat(zeroPad ? u'0' : u' ', pad);
  for (size_t i = 0; i < length; ++i) out.Put(text[i]);
  if (spec.left) out.Repeat(u' ', pad);
}

// Formats one number with the C library and widens the ASCII result.
template <typename T>
void EmitNumber(Output& out, const Conversion& spec, const char* lengthModifier, char conversion, T value) {
  // The longest format holds a percent sign, five flags, "*.*", a two-letter modifier, the
  // conversion and the terminator: 13 characters.
  char format[32];
  char* f = format;
  *f++ = '%';
  if (spec.left) *f++ = '-';
  if (spec.plus) *f++ = '+';
  if (spec.space) *f++ = ' ';
  if (spec.alt) *f++ = '#';
  if (spec.zero) *f++ = '0';
  *f++ = '*';
  *f++ = '.';
  *f++ = '*';
  for (const char* m = lengthModifier; *m;) *f++ = *m++;
  *f++ = conversion;
  *f = '\0';
  // "%.*" with a negative precision means "no precision", as in C.
  char small[128];
  // Width and precision travel as int arguments, so their digits need no room in the format. T
  // must match the modifier and conversion, because snprintf reads the value by those alone.
  int n = snprintf(small, sizeof(small), format, spec.width, spec.precision, value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof(small)) {
    for (int i = 0; i < n; ++i) out.Put(static_cast<unsigned char>(small[i]));
    return;
  }
  // The first call returned the full length, so the second can be given exactly enough room plus a
  // terminator. For example, "%f" of 1e300 needs 308 characters and does not fit in small.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  snprintf(&big[0], big.size(), format, spec.width, spec.precision, value);
  for (int i = 0; i < n; ++i) out.Put(static_cast<unsigned char>(big[static_cast<size_t>(i)]));
}

std::u16string NarrowToWide(const char* s, int precision) {
  // With a precision, strnlen reads at most that many bytes, so the string needs no terminator
  // within them. The limit counts bytes before conversion, not 16-bit units after it.
  size_t n = precision >= 0 ? strnlen(s, static_cast<size_t>(precision)) : strlen(s);
  return FromUtf8(s, n);
}

}  // namespace

// Returns the full length without the terminator, even when the buffer was too small, or -1 on a
// bad format.
int u16vsnprintf(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
  Output out(buffer, capacity);
  if (!format) {
    out.Terminate();
    return -1;
  }
  // EmitNumber uses plain snprintf, which follows the thread's locale; without this scope the
  // decimal point could come out as a comma.
  CLocaleScope cLocale;
  va_list ap;
  // Arguments are taken from a copy, so the caller's list is not advanced and can be used again,
  // say to measure first and print second.
  va_copy(ap, args);
  int result = 0;
  const char16_t* f = format;
  while (*f) {
    if (*f != u'%') {
      out.Put(*f++);
      continue;
    }
    ++f;
    Conversion spec;
    // flags
    for (;; ++f) {
      if (*f == u'-') spec.left = true;
      else if (*f == u'+') spec.plus = true;
      else if (*f == u' ') spec.space = true;
      else if (*f == u'#') spec.alt = true;
      else if (*f == u'0') spec.zero = true;
      else break;
    }
    // width
    if (*f == u'*') {
      int w = va_arg(ap, int);
      // A negative argument means left alignment with its absolute value, so -8 acts like "%-8d".
      // INT_MIN has no positive counterpart in int and becomes INT_MAX.
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? INT_MAX : -w;
      }
      spec.width = w;
      ++f;
    } else {
      while (IsDigit(*f)) {
        // Checking before multiplying keeps the sum within int: 214748363 * 10 + 9 is 2147483639,
        // the largest width accepted. The break leaves only the digit loop, so result is tested
        // again below.
        if (spec.width > (INT_MAX - 9) / 10) {
          result = -1;
          break;
        }
        spec.width = spec.width * 10 + (*f++ - u'0');
      }
      if (result < 0) break;
    }
    // precision
    if (*f == u'.') {
      ++f;
      // A dot with no digits after it means precision 0, not "none".
      spec.precision = 0;
      if (*f == u'*') {
        int p = va_arg(ap, int);
        spec.precision = p < 0 ? -1 : p;
        ++f;
      } else {
        while (IsDigit(*f)) {
          if (spec.precision > (INT_MAX - 9) / 10) {
            result = -1;
            break;
          }
          spec.precision = spec.precision * 10 + (*f++ - u'0');
        }
        if (result < 0) break;
      }
    }
    // length
    switch (*f) {
      case u'h':
        ++f;
        if (*f == u'h') ++f, spec.length = Length::kHH;
        else spec.length = Length::kH;
        break;
      case u'l':
        ++f;
        if (*f == u'l') ++f, spec.length = Length::kLL;
        else spec.length = Length::kL;
        break;
      case u'q':
      case u'j':
        ++f, spec.length = Length::kLL;
        break;
      case u'L':
        ++f, spec.length = Length::kBigL;
        break;
      case u'z':
      case u't':
        ++f, spec.length = Length::kSize;
        break;
      case u'w':
        ++f, spec.length = Length::kWide;
        break;
      // "I64" and "I32" name a size in bits, while a bare "I" means pointer size. The tests run
      // left to right, so f[2] is not read when the format ends after the "I".
      case u'I':
        if (f[1] == u'6' && f[2] == u'4') f += 3, spec.length = Length::kLL;
        else if (f[1] == u'3' && f[2] == u'2') f += 3, spec.length = Length::kI32;
        else ++f, spec.length = Length::kSize;
        break;
      default:
        break;
    }
    char16_t conv = *f;
    // The format ended inside a conversion, as in "abc%" or "%5l", which fails the whole call.
    if (!conv) {
      result = -1;
      break;
    }
    ++f;
    switch (conv) {
      case u'%':
        out.Put(u'%');
        break;
      case u'd':
      case u'i': {
        long long v;
        switch (spec.length) {
          // Small types arrive promoted to int and are cut back here, so "%hhd" with 300 prints
          // 44.
          case Length::kHH: v = static_cast<signed char>(va_arg(ap, int)); break;
          case Length::kH: v = static_cast<short>(va_arg(ap, int)); break;
          case Length::kL: v = va_arg(ap, long); break;
          case Length::kLL: v = va_arg(ap, long long); break;
          case Length::kSize: v = va_arg(ap, ptrdiff_t); break;
          default: v = va_arg(ap, int); break;
        }
        // Every signed size has been widened to long long by now, so "ll" is always the matching
        // modifier.
        EmitNumber(out, spec, "ll", 'd', v);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        unsigned long long v;
        switch (spec.length) {
          // The unsigned cast drops the sign extension of the promoted argument: "%hhx" with -1
          // prints "ff", not "ffffffff".
          case Length::kHH: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          case Length::kH: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case Length::kL: v = va_arg(ap, unsigned long); break;
          case Length::kLL: v = va_arg(ap, unsigned long long); break;
          case Length::kSize: v = va_arg(ap, size_t); break;
          default: v = va_arg(ap, unsigned); break;
        }
        EmitNumber(out, spec, "ll", static_cast<char>(conv), v);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        if (spec.length == Length::kBigL)
          EmitNumber(out, spec, "L", static_cast<char>(conv), va_arg(ap, long double));
        else
          EmitNumber(out, spec, "", static_cast<char>(conv), va_arg(ap, double));
        break;
      case u'p': {
        // Pointers print as upper-case hex digits, zero-filled to the
        // pointer's width, without a prefix.
        Conversion p = spec;
        p.plus = p.space = p.alt = p.zero = false;
        // The zeros come from the precision, not the zero flag: with 8-byte pointers, 0x1234
        // prints as 0000000000001234. Width and left alignment from the format still apply.
        p.precision = static_cast<int>(sizeof(void*) * 2);
        EmitNumber(out, p, "ll", 'X', static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
        break;
      }
      case u'c':
      case u'C': {
        // "%c" is wide unless marked "h", and "%C" is narrow unless marked "l" or "w"; strings
        // below follow the same rule.
        bool narrow = (conv == u'C') ? (spec.length != Length::kL && spec.length != Length::kWide)
                                     : (spec.length == Length::kH);
        // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
        // extended to 0xFFE9.
        char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(va_arg(ap, int)))
                            : static_cast<char16_t>(va_arg(ap, int));
        EmitPadded(out, spec, &c, 1, spec.zero && !spec.left);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = (conv == u'S') ? (spec.length != Length::kL && spec.length != Length::kWide)
                                     : (spec.length == Length::kH);
        if (narrow) {
          const char* s = va_arg(ap, const char*);
          std::u16string w = NarrowToWide(s ? s : "(null)", spec.precision);
          EmitPadded(out, spec, w.data(), w.size(), spec.zero && !spec.left);
        } else {
          const char16_t* s = va_arg(ap, const char16_t*);
          if (!s) s = u"(null)";
          size_t n = 0;
          if (spec.precision >= 0)
            while (n < static_cast<size_t>(spec.precision) && s[n]) ++n;
          else
            n = u16len(s);
          EmitPadded(out, spec, s, n, spec.zero && !spec.left);
        }
        break;
      }
      default:
        // Unknown conversions, and "%n": a format never writes through
        // the argument list here.
        result = -1;
        break;
    }
    if (result < 0) break;
  }
  va_end(ap);
  out.Terminate();
  if (result < 0) {
    // No half-formatted text for callers that miss the error.
    if (buffer && capacity) buffer[0] = 0;
    return -1;
  }
  return out.Count() > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(out.Count());
}

// A result equal to or above capacity means the text was truncated.
int u16snprintf(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = u16vsnprintf(buffer, capacity, format, args);
  va_end(args);
  return n;
}

// ---------------------------------------------------------------- scanf

namespace detail {

// If the C locale could not be created, this falls back to strtod in the current locale.
double StrToDoubleC(const char* s, char** end) {
  locale_t l = CLocale();
  return l ? strtod_l(s, end, l) : strtod(s, end);
}

long double StrToLongDoubleC(const char* s, char** end) {
  locale_t l = CLocale();
  return l ? strtold_l(s, end, l) : strtold(s, end);
}

}  // namespace detail

namespace {

// The 99 is above any base used here, so a caller's single test "value < base" also rejects
// characters that are not digits, including the terminator.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// Stores one scanned character in a wide or narrow destination; narrow
// destinations get one byte per character so that a caller's buffer sized
// by the field width always holds the field.
char NarrowUnit(char16_t c) { return c < 0x100 ? static_cast<char>(c) : '?'; }

// Members are not copied: begin and end point into the format string, which must outlive the set.
struct ScanSet {
  bool negate = false;
  const char16_t* begin = nullptr;  // set members, ']' closes
  const char16_t* end = nullptr;
  bool Contains(char16_t c) const {
    bool in = false;
    for (const char16_t* p = begin; p < end; ++p) {
      // A dash forms a range only with a member on both sides, so in "[a-]" it stands for itself.
      // A reversed range such as "z-a" matches nothing.
      if (p + 2 < end && p[1] == u'-') {
        if (c >= p[0] && c <= p[2]) in = true;
        p += 2;
      } else if (*p == c) {
        in = true;
      }
    }
    return in != negate;
  }
};

}  // namespace

// Returns the number of stored fields, not counting "%n" or suppressed ones. Each unsuppressed
// conversion needs a pointer of the type its length selects.
int u16vsscanf(const char16_t* input, const char16_t* format, va_list args) {
  if (!input || !format) return -1;
  va_list ap;
  va_copy(ap, args);
  const char16_t* in = input;
  const char16_t* f = format;
  int assigned = 0;
  // Kept apart from assigned because suppressed fields count as conversions: "%*d %d" on "5"
  // returns 0, not -1.
  bool converted = false;
  bool inputFailure = false;

  while (*f) {
    // Any run of white space in the format matches any amount in the input, including none.
    if (IsSpace(*f)) {
      while (IsSpace(*f)) ++f;
      while (IsSpace(*in)) ++in;
      continue;
    }
    // Literals must match exactly, but "%%" first skips white space in the input, which an
    // ordinary character does not.
    if (*f != u'%' || f[1] == u'%') {
      if (*f == u'%') {
        ++f;
        while (IsSpace(*in)) ++in;
      }
      if (!*in) {
        inputFailure = true;
        break;
      }
      if (*in != *f) break;
      ++in, ++f;
      continue;
    }
    ++f;
    bool suppress = false;
    if (*f == u'*') suppress = true, ++f;
    size_t width = 0;
    while (IsDigit(*f)) {
      // The cap keeps the arithmetic from overflowing; once the width reaches 100000, further
      // digits are consumed without effect.
      if (width < 100000) width = width * 10 + static_cast<size_t>(*f - u'0');
      ++f;
    }
    Length length = Length::kNone;
    switch (*f) {
      case u'h':
        ++f;
        if (*f == u'h') ++f, length = Length::kHH;
        else length = Length::kH;
        break;
      case u'l':
        ++f;
        if (*f == u'l') ++f, length = Length::kLL;
        else length = Length::kL;
        break;
      case u'q':
      case u'j':
        ++f, length = Length::kLL;
        break;
      case u'L':
        ++f, length = Length::kBigL;
        break;
      case u'z':
      case u't':
        ++f, length = Length::kSize;
        break;
      case u'w':
        ++f, length = Length::kWide;
        break;
      case u'I':
        if (f[1] == u'6' && f[2] == u'4') f += 3, length = Length::kLL;
        else if (f[1] == u'3' && f[2] == u'2') f += 3, length = Length::kI32;
        else ++f, length = Length::kSize;
        break;
      default:
        break;
    }
    char16_t conv = *f;
    if (!conv) break;
    ++f;

    // Handled before the end-of-input test, so it still stores its count when the input is used
    // up. It reads no input and does not raise the return value.
    if (conv == u'n') {
      if (!suppress) {
        long long n = in - input;
        switch (length) {
          case Length::kHH: *va_arg(ap, signed char*) = static_cast<signed char>(n); break;
          case Length::kH: *va_arg(ap, short*) = static_cast<short>(n); break;
          case Length::kL: *va_arg(ap, long*) = static_cast<long>(n); break;
          case Length::kLL: *va_arg(ap, long long*) = n; break;
          case Length::kSize: *va_arg(ap, size_t*) = static_cast<size_t>(n); break;
          default: *va_arg(ap, int*) = static_cast<int>(n); break;
        }
      }
      continue;
    }
    // These conversions take white space as data, so "%c" on " a" yields the space.
    if (conv != u'c' && conv != u'[' && conv != u'C')
      while (IsSpace(*in)) ++in;
    if (!*in) {
      inputFailure = true;
      break;
    }
    size_t limit = width ? width : SIZE_MAX;

    bool ok = true;
    switch (conv) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        // Base 0 means that "%i" picks the base from the prefix: "0x1F" is 31, "017" is 15 and
        // "17" is 17.
        int base = conv == u'd' || conv == u'u' ? 10 : conv == u'o' ? 8 : conv == u'i' ? 0 : 16;
        std::string text;
        size_t used = 0;
        const char16_t* p = in;
        // The sign counts towards the width: "%2d" on "-123" reads -1 and leaves "23".
        if (used < limit && (*p == u'+' || *p == u'-')) text += static_cast<char>(*p++), ++used;
        if ((base == 0 || base == 16) && used < limit && *p == u'0') {
          text += '0', ++p, ++used;
          // The x is taken only if a hex digit follows, so "0xg" reads as 0 and leaves "xg" in the
          // input.
          if (used < limit && (*p == u'x' || *p == u'X') && DigitValue(p[1]) < 16) {
            text += 'x', ++p, ++used;
            base = 16;
          } else if (base == 0) {
            base = 8;
          }
        }
        if (base == 0) base = 10;
        size_t digitsStart = text.size();
        while (used < limit && DigitValue(*p) < base) text += static_cast<char>(*p++), ++used;
        // A leading zero was taken before digitsStart, so it is checked separately. "%i" on "08"
        // switches to octal, finds no octal digit in "8", and still succeeds with 0.
        bool hasDigits = text.size() > digitsStart || (digitsStart > 0 && text[digitsStart - 1] == '0');
        if (!hasDigits) {
          ok = false;
          break;
        }
        in = p;
        converted = true;
        // A suppressed field has consumed its input but must not take an argument, or later fields
        // would get the wrong pointers.
        if (suppress) break;
        if (conv == u'd' || conv == u'i') {
          long long v = strtoll(text.c_str(), nullptr, base);
          switch (length) {
            case Length::kHH: *va_arg(ap, signed char*) = static_cast<signed char>(v); break;
            case Length::kH: *va_arg(ap, short*) = static_cast<short>(v); break;
            case Length::kL: *va_arg(ap, long*) = static_cast<long>(v); break;
            case Length::kLL: *va_arg(ap, long long*) = v; break;
            case Length::kSize: *va_arg(ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
            default: *va_arg(ap, int*) = static_cast<int>(v); break;
          }
        } else {
          // strtoull accepts a sign and wraps, so "-1" read with "%u" stores 4294967295 in a
          // 32-bit unsigned.
          unsigned long long v = strtoull(text.c_str(), nullptr, base);
          switch (length) {
            case Length::kHH: *va_arg(ap, unsigned char*) = static_cast<unsigned char>(v); break;
            case Length::kH: *va_arg(ap, unsigned short*) = static_cast<unsigned short>(v); break;
            case Length::kL: *va_arg(ap, unsigned long*) = static_cast<unsigned long>(v); break;
            case Length::kLL: *va_arg(ap, unsigned long long*) = v; break;
            case Length::kSize: *va_arg(ap, size_t*) = static_cast<size_t>(v); break;
            default: *va_arg(ap, unsigned*) = static_cast<unsigned>(v); break;
          }
        }
        ++assigned;
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        std::string text;
        // Characters are gathered through p while in stays put, so a failed match leaves the input
        // where the field began.
        const char16_t* p = in;
        auto take = [&]() {
          text += static_cast<char>(*p++);
        };
        if (text.size() < limit && (*p == u'+' || *p == u'-')) take();
        bool digits = false;
        while (text.size() < limit && IsDigit(*p)) take(), digits = true;
        if (text.size() < limit && *p == u'.') {
          take();
          while (text.size() < limit && IsDigit(*p)) take(), digits = true;
        }
        if (digits && text.size() < limit && (*p == u'e' || *p == u'E')) {
          size_t k = 1;
          if (p[k] == u'+' || p[k] == u'-') ++k;
          // The exponent is taken only if its mark, sign and first digit all fit the width. "%3f"
          // on "1e+5" has size 1 and k 2, and 1 + 2 is not below 3, so it reads 1 and leaves
          // "e+5".
          if (IsDigit(p[k]) && text.size() + k < limit) {
            while (k--) take();
            while (text.size() < limit && IsDigit(*p)) take();
          }
        }
        if (!digits) {
          // "inf", "infinity", "nan"
          while (text.size() < limit && ((*p >= u'a' && *p <= u'z') || (*p >= u'A' && *p <= u'Z'))) take();
        }
        char* stop = nullptr;
        long double v = detail::StrToLongDoubleC(text.c_str(), &stop);
        size_t took = static_cast<size_t>(stop - text.c_str());
        // A word must be consumed whole: "inf" converts, but "info" fails because the library
        // stops after three of its four letters.
        if (took == 0 || (!digits && took != text.size())) {
          ok = false;
          break;
        }
        in += took;
        converted = true;
        if (suppress) break;
        // Without a modifier the destination is a float, unlike in printf, where it is a double.
        // Each type is parsed from the text by its own function, so the value is rounded only
        // once.
        if (length == Length::kL) {
          *va_arg(ap, double*) = detail::StrToDoubleC(text.c_str(), nullptr);
        } else if (length == Length::kBigL) {
          *va_arg(ap, long double*) = v;
        } else {
          *va_arg(ap, float*) = strtof_l(text.c_str(), nullptr, CLocale());
        }
        ++assigned;
        break;
      }
      case u's':
      case u'S': {
        bool narrow = conv == u'S' ? (length != Length::kL && length != Length::kWide) : length == Length::kH;
        char16_t* wide = nullptr;
        char* bytes = nullptr;
        if (!suppress) {
          // The destination needs room for the field and a terminator: "%3s" writes up to four
          // units.
          if (narrow) bytes = va_arg(ap, char*);
          else wide = va_arg(ap, char16_t*);
        }
        size_t n = 0;
        for (; n < limit && *in && !IsSpace(*in); ++n, ++in) {
          if (wide) wide[n] = *in;
          if (bytes) bytes[n] = NarrowUnit(*in);
        }
        if (wide) wide[n] = 0;
        if (bytes) bytes[n] = 0;
        converted = true;
        if (!suppress) ++assigned;
        break;
      }
      case u'c':
      case u'C': {
        bool narrow = conv == u'C' ? (length != Length::kL && length != Length::kWide) : length == Length::kH;
        // All characters must be present before anything is stored: "%5c" on "abc" fails and
        // leaves the buffer untouched. On success no terminator is added.
        size_t count = width ? width : 1;
        size_t available = 0;
        while (available < count && in[available]) ++available;
        if (available < count) {
          inputFailure = true;
          ok = false;
          break;
        }
        if (!suppress) {
          if (narrow) {
            char* bytes = va_arg(ap, char*);
            for (size_t i = 0; i < count; ++i) bytes[i] = NarrowUnit(in[i]);
          } else {
            char16_t* wide = va_arg(ap, char16_t*);
            for (size_t i = 0; i < count; ++i) wide[i] = in[i];
          }
          ++assigned;
        }
        in += count;
        converted = true;
        break;
      }
      case u'[': {
        ScanSet set;
        if (*f == u'^') set.negate = true, ++f;
        set.begin = f;
        // A bracket right after the opening or after "^" is a member, so "[]x]" matches "]" and
        // "x".
        if (*f == u']') ++f;
        while (*f && *f != u']') ++f;
        if (!*f) {
          ok = false;  // unterminated set: a bad format
          break;
        }
        set.end = f++;
        bool narrow = length == Length::kH;
        char16_t* wide = nullptr;
        char* bytes = nullptr;
        size_t n = 0;
        while (n < limit && in[n] && set.Contains(in[n])) ++n;
        // An empty match fails before an argument is taken, so the destination keeps its old
        // contents.
        if (n == 0) {
          ok = false;
          break;
        }
        if (!suppress) {
          if (narrow) bytes = va_arg(ap, char*);
          else wide = va_arg(ap, char16_t*);
          for (size_t i = 0; i < n; ++i) {
            if (wide) wide[i] = in[i];
            if (bytes) bytes[i] = NarrowUnit(in[i]);
          }
          if (wide) wide[n] = 0;
          if (bytes) bytes[n] = 0;
          ++assigned;
        }
        in += n;
        converted = true;
        break;
      }
      default:
        ok = false;
        break;
    }
    if (!ok) break;
  }
  va_end(ap);
  // Only input that ran out before any conversion succeeded gives -1; a mismatch such as "%d" on
  // "x" gives 0.
  if (inputFailure && !converted) return -1;
  return assigned;
}

int u16sscanf(const char16_t* input, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = u16vsscanf(input, format, args);
  va_end(args);
  return n;
}

}  // namespace pl
