// 16-bit wide text: formatting, scanning, conversion and the string functions.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "pl/utf16.h"

namespace {

using namespace pl;

// These tests pin down the 16-bit counterparts of the C formatting, scanning and string functions,
// and the conversions to and from UTF-8. Most are tables or runs of calls with exact expected
// results, including return counts and the places where parsing stops. Table rows are turned into
// UTF-8 before they are compared, so a mismatch prints as readable text.
std::string U8(const std::u16string& s) { return ToUtf8(s.c_str(), s.size()); }

// Formats into a fixed buffer and returns the text, or a marker string when the format is refused.
// The result n is the full length needed, even when the output was cut, so a row must stay below
// 256 units or the string would be built from beyond the buffer.
std::u16string F(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  char16_t buffer[256];
  int n = u16vsnprintf(buffer, 256, format, args);
  va_end(args);
  if (n < 0) return u"<bad format>";
  return std::u16string(buffer, static_cast<size_t>(n));
}

TEST(Utf16Format, WideStringAndNumber) {
  char16_t buffer[64];
  EXPECT_EQ(u16snprintf(buffer, 64, u"%s=%d", u"speed", 42), 8);
  EXPECT_EQ(std::u16string(buffer), u"speed=42");
}

// The size prefixes narrow their arguments: %hd turns 70000 into 70000 - 65536 = 4464, and %hhu
// turns 300 into 300 - 256 = 44. Exact halves round to the even digit, so 2.5 prints as 2 with
// %.0f and 2.25 as 2.2 with one decimal.
TEST(Utf16Format, Table) {
  struct Row {
    std::u16string got;
    std::u16string want;
  } rows[] = {
      {F(u"%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42), u"   42|42   |00042|+42| 42"},
      {F(u"%.3s|%8.3f|%-6s|%6s", u"abcdef", 3.14159, u"ab", u"ab"), u"abc|   3.142|ab    |    ab"},
      {F(u"%hs and %S and %ls and %ws", "narrow", "caps", u"long", u"wide"), u"narrow and caps and long and wide"},
      {F(u"%.2hs|%5hs", "abc", "xy"), u"ab|   xy"},
      {F(u"%x %X %#x %o %#o", 255u, 255u, 255u, 8u, 8u), u"ff FF 0xff 10 010"},
      {F(u"%I64d %I64u %lld %I64X", -5000000000LL, 18446744073709551615ULL, 1LL << 40, 0xABCDEF012345ULL),
       u"-5000000000 18446744073709551615 1099511627776 ABCDEF012345"},
      {F(u"%zu %hd %hhu %ld %I32d", size_t{7}, 70000, 300, -3L, -8), u"7 4464 44 -3 -8"},
      {F(u"%c%hc%C%lc|%3c|%-3c|", u'W', 'n', 'N', u'L', u'r', u'l'), u"WnNL|  r|l  |"},
      {F(u"%*d|%-*d|%.*f|%*.*f", 4, 7, 3, 7, 2, 2.5, 6, 1, 2.25), u"   7|7  |2.50|   2.2"},
      {F(u"%e %g %G %.0f %#.0f", 12345.678, 0.0001, 1e20, 2.5, 3.0), u"1.234568e+04 0.0001 1E+20 2 3."},
      {F(u"%f %Lf", -0.5, 1.25L), u"-0.500000 1.250000"},
      {F(u"100%% %s", static_cast<const char16_t*>(nullptr)), u"100% (null)"},
      {F(u"%p|%20p", reinterpret_cast<void*>(0xABC), reinterpret_cast<void*>(0x10)),
       u"0000000000000ABC|    0000000000000010"},
      {F(u"%s|%hs", u"\u00e9\u20ac\U0001F600", "\xc3\xa9"), u"\u00e9\u20ac\U0001F600|\u00e9"},
      {F(u"%d %u", INT32_MIN, UINT32_MAX), u"-2147483648 4294967295"},
  };
  for (const Row& r : rows) EXPECT_EQ(U8(r.got), U8(r.want));
}

TEST(Utf16Format, AnswersNeededLengthLikeC99) {
  char16_t small[5];
  // The answer is the 8 units the whole text needs, while the buffer holds four of them and the
  // terminator.
  EXPECT_EQ(u16snprintf(small, 5, u"%s=%d", u"speed", 42), 8);
  EXPECT_EQ(std::u16string(small), u"spee");  // truncated and terminated
  EXPECT_EQ(u16snprintf(nullptr, 0, u"%s=%d", u"speed", 42), 8);
  char16_t one[1] = {u'x'};
  EXPECT_EQ(u16snprintf(one, 1, u"%d", 12345), 5);
  EXPECT_EQ(one[0], 0);
  // A width wider than any stack buffer.
  EXPECT_EQ(u16snprintf(nullptr, 0, u"%300d", 1), 300);
}

TEST(Utf16Format, RefusesBadFormats) {
  char16_t buffer[16];
  int n = 0;
  EXPECT_EQ(u16snprintf(buffer, 16, u"abc%"), -1);
  // The literal "abc" comes before the fault, yet the buffer ends up empty, so a caller never sees
  // partial output.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(u16snprintf(buffer, 16, u"%y", 1), -1);
  EXPECT_EQ(u16snprintf(buffer, 16, u"%n", &n), -1);  // never writes through the arguments
  EXPECT_EQ(n, 0);
}

TEST(Utf16Scan, Table) {
  int a = 0, b = 0, c = 0, d = 0;
  unsigned u = 0, x = 0;
  // %i takes the base from the prefix: 0x1F is 31 and 017 is octal, 8 + 7 = 15.
  EXPECT_EQ(u16sscanf(u"12 -7 0x1F 017", u"%d %i %i %i", &a, &b, &c, &d), 4);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(c, 31);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(u16sscanf(u"ff 255", u"%x %u", &x, &u), 2);
  EXPECT_EQ(x, 255u);
  EXPECT_EQ(u, 255u);

  float f = 0, g = 0;
  double lf = 0;
  // The last number has an exponent mark with no digits after it; it still counts, as -1.
  EXPECT_EQ(u16sscanf(u"3.5 2.25e2 -1e", u"%f %lf %g", &f, &lf, &g), 3);
  EXPECT_EQ(f, 3.5f);
  EXPECT_EQ(lf, 225.0);
  EXPECT_EQ(g, -1.0f);

  char16_t wide[16] = {};
  char narrow[16] = {};
  EXPECT_EQ(u16sscanf(u"name=Bike42 rest", u"name=%s %hs", wide, narrow), 2);
  EXPECT_EQ(std::u16string(wide), u"Bike42");
  EXPECT_STREQ(narrow, "rest");

  EXPECT_EQ(u16sscanf(u"123456", u"%3d%d", &a, &b), 2);
  EXPECT_EQ(a, 123);
  EXPECT_EQ(b, 456);
  EXPECT_EQ(u16sscanf(u"abcdef", u"%3s", wide), 1);
  EXPECT_EQ(std::u16string(wide), u"abc");

  // A starred conversion consumes its word but stores nothing and is left out of the count.
  EXPECT_EQ(u16sscanf(u"skip 9", u"%*s %d", &a), 1);
  EXPECT_EQ(a, 9);

  char16_t wc[2] = {};
  char nc = 0;
  // %c stores a single unit and no terminator.
  EXPECT_EQ(u16sscanf(u"ab", u"%c%hc", wc, &nc), 2);
  EXPECT_EQ(wc[0], u'a');
  EXPECT_EQ(nc, 'b');

  int pos = 0;
  // %n stores how many units have been read so far, 3 after "abc", and does not add to the count.
  EXPECT_EQ(u16sscanf(u"abc 12", u"%*s%n %d", &pos, &a), 1);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(a, 12);

  char16_t key[16] = {}, value[16] = {};
  EXPECT_EQ(u16sscanf(u"key:value", u"%[^:]:%s", key, value), 2);
  EXPECT_EQ(std::u16string(key), u"key");
  EXPECT_EQ(std::u16string(value), u"value");
  EXPECT_EQ(u16sscanf(u"abc123", u"%[a-c]%d", key, &a), 2);
  EXPECT_EQ(std::u16string(key), u"abc");
  EXPECT_EQ(a, 123);

  long long big = 0;
  EXPECT_EQ(u16sscanf(u"50%: -5000000000", u"50%%: %I64d", &big), 1);
  EXPECT_EQ(big, -5000000000LL);
}

TEST(Utf16Scan, FailuresAndEndOfInput) {
  int a = -1, b = -1;
  EXPECT_EQ(u16sscanf(u"x12", u"%d", &a), 0);  // matching failure
  EXPECT_EQ(a, -1);
  EXPECT_EQ(u16sscanf(u"", u"%d", &a), -1);  // input ended before the first conversion
  EXPECT_EQ(u16sscanf(u"   ", u"%d", &a), -1);
  // Once a conversion has succeeded, running out of input gives the count so far, not -1.
  EXPECT_EQ(u16sscanf(u"5", u"%d %d", &a, &b), 1);
  EXPECT_EQ(u16sscanf(u"1,2", u"%d;%d", &a, &b), 1);
  EXPECT_EQ(u16sscanf(u"-", u"%d", &a), 0);
  float f = 0;
  EXPECT_EQ(u16sscanf(u".", u"%f", &f), 0);
}

TEST(Utf16Scan, TenArguments) {
  int v[10] = {};
  // Ten pointers are more than the usual 64-bit calling conventions pass in registers, so the
  // later ones are fetched from the stack.
  EXPECT_EQ(u16sscanf(u"1 2 3 4 5 6 7 8 9 10", u"%d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7], &v[8], &v[9]),
            10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], i + 1);
}

TEST(Utf8, RoundTripWithSurrogatePair) {
  const std::u16string text = u"A \u00e9 \u20ac \U0001F600";
  ASSERT_EQ(text.size(), 8u);  // the emoji is a surrogate pair
  std::string utf8 = ToUtf8(text.c_str());
  EXPECT_EQ(utf8, "A \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8(utf8.c_str()), text);
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
  // Each byte of an overlong, surrogate or too large sequence gets its own replacement, but a
  // valid start that is cut short gets one for the whole piece: E2 82 before "x" gives a single
  // U+FFFD. The literal "a\xFF" "b" is split because the hex escape would otherwise take in the b.
  struct Row {
    const char* in;
    std::u16string want;
  } rows[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                          // truncated
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE2\x82" "x", u"\uFFFDx"},
  };
  for (const Row& r : rows) EXPECT_EQ(U8(FromUtf8(r.in)), U8(r.want)) << r.in;
  // The high surrogate is followed by an ordinary letter, which must be kept and not swallowed as
  // its other half.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
  EXPECT_EQ(ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(nullptr), "");
}

TEST(Utf16Strings, CompareSearchCopyAndNumbers) {
  EXPECT_EQ(u16len(u"four"), 4u);
  EXPECT_LT(u16cmp(u"abc", u"abd"), 0);
  EXPECT_GT(u16cmp(u"\u00e9", u"z"), 0);  // unsigned units
  EXPECT_EQ(u16ncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(u16icmp(u"Media\\Pictures", u"MEDIA\\PICTURES"), 0);
  EXPECT_LT(u16icmp(u"ABC", u"abd"), 0);
  EXPECT_EQ(u16nicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_EQ(u16tolower(u'\u00C9'), u'\u00C9');  // C locale: only A-Z
  EXPECT_EQ(u16toupper(u'q'), u'Q');

  const char16_t* s = u"a/b/c";
  EXPECT_EQ(u16chr(s, u'/'), s + 1);
  EXPECT_EQ(u16rchr(s, u'/'), s + 3);
  // Searching for zero finds the terminator, five units in.
  EXPECT_EQ(u16chr(s, 0), s + 5);
  EXPECT_EQ(u16chr(s, u'z'), nullptr);
  EXPECT_EQ(u16str(s, u"b/c"), s + 2);
  EXPECT_EQ(u16str(s, u"b/d"), nullptr);

  char16_t buf[8];
  // The buffer starts uninitialised, so the zeros in units 2 and 3 come from the padding up to the
  // count of 4.
  u16ncpy(buf, u"ab", 4);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(std::u16string(u16cpy(buf, u"xyz")), u"xyz");

  char16_t* end = nullptr;
  const char16_t* num = u"  -42xyz";
  EXPECT_EQ(u16tol(num, &end, 10), -42);
  // Two spaces, the sign and two digits were consumed, so the end pointer rests on the x.
  EXPECT_EQ(end, num + 5);
  EXPECT_EQ(u16tol(u"1F", nullptr, 16), 31);
  const char16_t* dbl = u"2.5e3z";
  EXPECT_EQ(u16tod(dbl, &end), 2500.0);
  EXPECT_EQ(end, dbl + 5);
  const char16_t* none = u"\u00e9";
  EXPECT_EQ(u16tod(none, &end), 0.0);
  // With no number to read, the end pointer stays at the start, which tells this 0.0 from a parsed
  // zero.
  EXPECT_EQ(end, none);
}

}  // namespace
