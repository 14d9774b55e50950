/*
 * Formats 16-bit text in the manner of printf into a bounded buffer. KD_vsnwprintf cuts the format
 * into literal runs and pieces that start at a percent sign; TranslateCommand rewrites a piece in
 * place with the result of Convert. One argument cursor is passed by pointer through all three, so
 * each conversion continues where the last one stopped. An unsupported piece takes no argument and
 * appears in the output as written.
 */
#include "libs/genericlib/KDWideFormat.h"

#include <cstdio>
#include <cstring>

#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/KDWideString.h"

namespace GenericLib {

namespace {

constexpr size_t kPieceSize = 1024;
// Together with the limit of four flags this bounds the rebuilt specification: at most 16
// characters with its terminator, within the 24 of spec.
constexpr int kMaxDigits = 3;  // width and precision stay below 1000

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads up to kMaxDigits digits into spec; false when there are more.
bool Digits(const char16_t* piece, size_t* i, char* spec, size_t* s, int* value) {
  int n = 0;
  *value = 0;
  while (IsDigit(piece[*i])) {
    if (++n > kMaxDigits) return false;
    *value = *value * 10 + (piece[*i] - u'0');
    spec[(*s)++] = static_cast<char>(piece[(*i)++]);
  }
  return true;
}

// Formats the conversion at the start of piece (followed by its literal
// tail) into value; false for a conversion that is not supported.
bool Convert(const char16_t* piece, size_t room, va_list* cursor, char16_t* value, size_t* count) {
  char spec[24];
  size_t s = 0;
  spec[s++] = '%';
  size_t i = 1;
  bool left = false;
  // The test against 128 comes before the narrowing cast, which would otherwise turn U+012D into
  // '-'. The zero test is needed because strchr also finds the terminator.
  for (int flags = 0; piece[i] < 128 && piece[i] && std::strchr("-+#0", static_cast<char>(piece[i])); ++flags) {
    if (flags >= 4) return false;
    if (piece[i] == u'-') left = true;
    spec[s++] = static_cast<char>(piece[i++]);
  }
  // -1 means no precision was given; a dot without digits gives 0, so "%.s" prints no characters.
  int width, precision = -1;
  if (!Digits(piece, &i, spec, &s, &width)) return false;
  if (piece[i] == u'.') {
    spec[s++] = '.';
    ++i;
    if (!Digits(piece, &i, spec, &s, &precision)) return false;
  }
  bool wide = false;  // a 64-bit integer argument
  if (piece[i] == u'h') {
    spec[s++] = 'h';
    if (piece[++i] == u'h') spec[s++] = 'h', ++i;
  } else if (piece[i] == u'l') {
    // One l, two l and I64 all read a long long, whatever the size of long, so "%ld" needs a
    // 64-bit argument. Floating conversions refuse the prefix, and "%lf" stays text.
    wide = true;
    if (piece[++i] == u'l') ++i;
  } else if (piece[i] == u'I' && piece[i + 1] == u'6' && piece[i + 2] == u'4') {
    wide = true;
    i += 3;
  }
  const char16_t letter = piece[i];
  size_t n = 0;
  char narrow[1100];
  narrow[0] = 0;
  if (letter == u's') {
    // A wide argument, copied as it stands; width and precision count characters.
    const char16_t* text = va_arg(*cursor, const char16_t*);
    if (!text) text = u"(null)";
    size_t textLength = 0;
    while (text[textLength] && (precision < 0 || textLength < static_cast<size_t>(precision))) ++textLength;
    // "%5s" with "ab" needs 3 blanks. Without the minus flag the first loop uses them up before
    // the text, and the last loop finds none left; with it they follow the text.
    size_t pad = static_cast<size_t>(width) > textLength ? static_cast<size_t>(width) - textLength : 0;
    if (!left)
      for (; pad && n < room; --pad) value[n++] = u' ';
    for (size_t k = 0; k < textLength && n < room; ++k) value[n++] = text[k];
    for (; pad && n < room; --pad) value[n++] = u' ';
  } else if (letter == u'c') {
    if (room) value[n++] = static_cast<char16_t>(va_arg(*cursor, int));
  } else if (letter && letter < 128 && std::strchr("diouxX", static_cast<char>(letter))) {
    if (wide) spec[s++] = 'l', spec[s++] = 'l';
    spec[s++] = static_cast<char>(letter);
    spec[s] = 0;
    if (wide)
      std::snprintf(narrow, sizeof narrow, spec, va_arg(*cursor, long long));
    else
      std::snprintf(narrow, sizeof narrow, spec, va_arg(*cursor, int));
  } else if (letter && letter < 128 && std::strchr("eEfFgGaA", static_cast<char>(letter)) && !wide) {
    spec[s++] = static_cast<char>(letter);
    spec[s] = 0;
    std::snprintf(narrow, sizeof narrow, spec, va_arg(*cursor, double));
  } else {
    return false;
  }
  // narrow is still empty after a text or character conversion, so this adds something for numbers
  // only.
  for (const char* p = narrow; *p && n < room; ++p) value[n++] = static_cast<unsigned char>(*p);
  // The literal text that followed the conversion in its piece.
  for (const char16_t* tail = piece + i + 1; *tail && n < room; ++tail) value[n++] = *tail;
  *count = n;
  return true;
}

}  // namespace

size_t TranslateCommand(char16_t* piece, size_t capacity, va_list* cursor) {
  if (!piece || !capacity) return 0;
  // The cap matches the size of value below, which receives the converted text.
  if (capacity > kPieceSize) capacity = kPieceSize;
  piece[capacity - 1] = 0;
  const size_t length = KDwcslen(piece);
  if (piece[0] != u'%') return length;
  // A separate buffer is needed because Convert still reads the literal tail from piece while it
  // writes a result that may be longer than the conversion.
  char16_t value[kPieceSize];
  size_t n = 0;
  if (!Convert(piece, capacity - 1, cursor, value, &n)) {
    Report("GenericLib::TranslateCommand", "Conversion not supported; kept as text");
    return length;
  }
  std::memcpy(piece, value, n * sizeof(char16_t));
  piece[n] = 0;
  return n;
}

// Answers the number of characters stored, not the length a larger buffer would have needed. A
// result that is cut short gives capacity - 1 and is still terminated.
size_t KD_vsnwprintf(char16_t* out, size_t capacity, const char16_t* format, va_list arguments) {
  if (!out || !capacity) return 0;
  out[0] = 0;
  if (!format) return 0;
  size_t written = 0;
  auto append = [&](const char16_t* text, size_t n) {
    const size_t room = capacity - 1 - written;
    if (n > room) n = room;
    std::memcpy(out + written, text, n * sizeof(char16_t));
    written += n;
  };
  va_list cursor;
  // The copy leaves the caller's list untouched. It also gives a true va_list to point at, since
  // an array-typed va_list parameter decays to a pointer.
  va_copy(cursor, arguments);
  char16_t piece[kPieceSize];
  const char16_t* f = format;
  while (*f && written < capacity - 1) {
    // Must be tested first, or the percent sign would begin a piece with no conversion in it.
    if (f[0] == u'%' && f[1] == u'%') {
      append(u"%", 1);
      f += 2;
    } else if (*f == u'%') {
      // A piece ends before the next percent sign or space. "%d of %s" splits into "%d", " of "
      // and "%s", while "%dkm" stays one piece whose "km" Convert copies. A space therefore cannot
      // serve as a flag.
      const char16_t* end = f + 1;
      while (*end && *end != u'%' && *end != u' ') ++end;
      size_t n = static_cast<size_t>(end - f);
      if (n >= kPieceSize) {
        Report("GenericLib::KD_vsnwprintf", "Error, string too long!");
        // The characters beyond the limit are dropped, because f moves on to end regardless.
        n = kPieceSize - 1;
      }
      std::memcpy(piece, f, n * sizeof(char16_t));
      piece[n] = 0;
      append(piece, TranslateCommand(piece, kPieceSize, &cursor));
      f = end;
    } else {
      const char16_t* end = f;
      while (*end && *end != u'%') ++end;
      append(f, static_cast<size_t>(end - f));
      f = end;
    }
  }
  va_end(cursor);
  out[written] = 0;
  return written;
}

size_t KD_swprintf(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const size_t n = KD_vsnwprintf(out, capacity, format, arguments);
  va_end(arguments);
  return n;
}

}  // namespace GenericLib
