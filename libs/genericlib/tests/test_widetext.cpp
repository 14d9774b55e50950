// The wide-text toolkit: the formatter's edge cases and its bound, the
// string functions, the scanners and their limits, paths and blanks.
#include <gtest/gtest.h>

#include <string>

#include "libs/genericlib/KDNarrowText.h"
#include "libs/genericlib/KDWideFormat.h"
#include "libs/genericlib/KDWideParse.h"
#include "libs/genericlib/KDWideString.h"

namespace {

using namespace GenericLib;
using std::u16string;

// Checks the 16-bit text functions against fixed tables: formatting, copying and comparing, number
// scanning and conversion from UTF-8, then the path and blank helpers for narrow text. Much of it
// concerns limits, such as what happens when output or input is too long. Buffers are marked with
// '#' where a write past the bound has to show. The format rows share one buffer, and each result
// is copied into a string before the next row overwrites it.
TEST(WideFormat, Table) {
  char16_t out[256];
  struct Case {
    u16string got;
    u16string expected;
  } cases[] = {
      {(KD_swprintf(out, 256, u"%s", u"Caf\u00e9 \u4e16"), out), u"Caf\u00e9 \u4e16"},
      {(KD_swprintf(out, 256, u"%dkm left", 42), out), u"42km left"},
      {(KD_swprintf(out, 256, u"%s%u%s", u"Lap ", 3u, u"/5"), out), u"Lap 3/5"},
      {(KD_swprintf(out, 256, u"%s %d%s", u"P", 7, u"th"), out), u"P 7th"},
      {(KD_swprintf(out, 256, u"%03u:%02u", 5u, 7u), out), u"005:07"},
      {(KD_swprintf(out, 256, u"%.0f", 12.6), out), u"13"},
      {(KD_swprintf(out, 256, u"--"), out), u"--"},
      {(KD_swprintf(out, 256, u"%d points", 10), out), u"10 points"},
      {(KD_swprintf(out, 256, u"%d\u00e9t\u00e9", 2), out), u"2\u00e9t\u00e9"},  // tail kept as it stands
      {(KD_swprintf(out, 256, u"100%%"), out), u"100%"},
      {(KD_swprintf(out, 256, u"%n %d", 5), out), u"%n 5"},  // never written through
      {(KD_swprintf(out, 256, u"%-4s|", u"ab"), out), u"ab  |"},
      {(KD_swprintf(out, 256, u"%lld", 1LL << 40), out), u"1099511627776"},
      {(KD_swprintf(out, 256, u"%c%c", u'\u00e9', u'x'), out), u"\u00e9x"},
      {(KD_swprintf(out, 256, u"%99999d", 1), out), u"%99999d"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got);
}

// The capacity includes the terminator, so 5 yields the four characters "Play". At 15 the
// terminator lands at index 14, and the '#' behind it must survive.
TEST(WideFormat, OutputIsCutAtItsCapacity) {
  const u16string name(300, u'N');
  char16_t out[16];
  out[15] = u'#';
  for (size_t capacity : {size_t(1), size_t(5), size_t(15)}) {
    SCOPED_TRACE(capacity);
    const size_t n = KD_swprintf(out, capacity, u"Player %s joined", name.c_str());
    EXPECT_EQ(capacity - 1, n);
    EXPECT_EQ(u16string(u"Player NNNNNNNN").substr(0, capacity - 1), u16string(out));
    EXPECT_EQ(u'#', out[15]);
  }
  EXPECT_EQ(0u, KD_swprintf(out, 0, u"x"));
  // A %s argument longer than one piece is cut, never overrun.
  const u16string huge(5000, u'x');
  // The buffer has room for all 5000 characters, so the cut at 1023 comes from the limit on a
  // single argument and not from the capacity.
  char16_t big[6000];
  EXPECT_EQ(1023u, KD_swprintf(big, 6000, u"%s", huge.c_str()));
}

TEST(WideString, Functions) {
  char16_t buffer[8];
  // The marks show exactly how far the copy writes: with n = 6, two characters and four zeros,
  // leaving the last two marks.
  for (char16_t& c : buffer) c = u'#';
  KDwcsncpy(buffer, u"ab", 6);
  EXPECT_EQ(u16string(u"ab\0\0\0\0##", 8), u16string(buffer, 8));  // zero fill up to n
  const char16_t* text = u"abc";
  EXPECT_EQ(text + 3, KDwcschr(text, u'\0'));
  EXPECT_EQ(text + 1, KDwcschr(text, u'b'));
  EXPECT_EQ(nullptr, KDwcschr(text, u'z'));
  EXPECT_EQ(0, KDwcsicmp(u"Menu_OK", u"mENU_ok"));
  EXPECT_NE(0, KDwcsicmp(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));  // only ASCII letters fold
  // Folding decides only whether two characters match. The result is then taken from them
  // unfolded, 97 - 66 = 31, so "xa" compares greater than "xB" although a comes before b.
  EXPECT_EQ(u'a' - u'B', KDwcsicmp(u"xa", u"xB"));  // the difference as the characters stand
  EXPECT_LT(KDwcscmp(u"abc", u"abd"), 0);
  EXPECT_EQ(0, KDwcsncmp(u"abX", u"abY", 2));
  EXPECT_EQ(0, KDwcsncmp(u"a", u"b", 0));
  char16_t joined[16];
  EXPECT_EQ(3u, KDwcscpyLen(joined, u"abc"));
  KDwcscat(joined, u"de");
  EXPECT_EQ(u16string(u"abcde"), u16string(joined));
  EXPECT_EQ(5u, KDwcslen(joined));
}

// The result is the number of values read: 1 for a number, 0 for text that is none, and -1 when
// there is nothing but blanks. The prefix picks the base, so 0x1F is 31 and 010 is 8, and too
// large a number stops at the highest int.
TEST(WideParse, ScannersAndTheirLimits) {
  int i = -1;
  unsigned u = 0;
  struct IntCase {
    const char16_t* text;
    int count;
    int value;
  } ints[] = {{u"42", 1, 42}, {u"  -7x", 1, -7}, {u"0x1F", 1, 31}, {u"010", 1, 8}, {u"abc", 0, -1},
              {u"   ", -1, -1}, {u"99999999999", 1, 2147483647}};
  for (const IntCase& c : ints) {
    // Set again for each row, so that the rows without a number can show that the output was not
    // touched.
    i = -1;
    EXPECT_EQ(c.count, KDwscanInt(c.text, &i));
    EXPECT_EQ(c.value, i);
  }
  EXPECT_EQ(1, KDwscanHex(u"ff", &u));
  EXPECT_EQ(255u, u);
  const u16string long1023(1023, u'7');
  const u16string long1024(1024, u'7');
  EXPECT_EQ(1, KDwscanInt(long1023.c_str(), &i));
  i = 5;
  // 1023 characters are still scanned, but one more makes the whole text fail as if it were empty,
  // and i keeps its 5.
  EXPECT_EQ(-1, KDwscanInt(long1024.c_str(), &i));  // refused whole
  EXPECT_EQ(5, i);

  const char16_t* end = nullptr;
  const char16_t* number = u"2.5e1rest";
  EXPECT_DOUBLE_EQ(25.0, KDwcstod(number, &end));
  // The end pointer stops after "2.5e1", five characters in, at the start of "rest".
  EXPECT_EQ(number + 5, end);
  const u16string digits31(31, u'1');
  const u16string digits32(32, u'1');
  EXPECT_GT(KDwcstod(digits31.c_str(), nullptr), 1e29);
  // 31 digits are still read, but 32 are refused whole: the value is 0 and the end pointer is back
  // at the start, as for text without a number.
  EXPECT_EQ(0.0, KDwcstod(digits32.c_str(), &end));
  EXPECT_EQ(digits32.c_str(), end);

  EXPECT_EQ(-12, KDwtoi(u"-12 laps"));
  EXPECT_DOUBLE_EQ(1.5, KDwtof(u"1.5"));
  EXPECT_EQ(77, KDwtoi((u16string(u"77") + u16string(400, u'\u00e9')).c_str()));

  char16_t wide[8];
  // Five bytes of UTF-8 become four characters, because the last two bytes form one. Without a
  // destination the characters are only counted.
  EXPECT_EQ(4u, KDmbstowcs(wide, "Caf\xc3\xa9", 8));
  EXPECT_EQ(u16string(u"Caf\u00e9"), u16string(wide));
  EXPECT_EQ(4u, KDmbstowcs(nullptr, "Caf\xc3\xa9", 0));
  EXPECT_EQ(2u, KDmbstowcs(wide, "Caf\xc3\xa9", 2));
}

// Only the last extension is replaced, and the new one may come with or without its dot. An empty
// one also takes away the dot, so "name.tar.gz" becomes "name.tar".
TEST(NarrowText, ChangeExtensionAndTrim) {
  char out[64];
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"Data\\Bikes\\a.xml", "bml", "Data\\Bikes\\a.bml"},
      {"data/menu.v1/page", ".swf", "data/menu.v1/page.swf"},  // dot of a directory is not an extension
      {"C:file.txt", "dat", "C:file.dat"},
      {"name.tar.gz", "", "name.tar"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(KDChangeExtension(out, sizeof out, c.path, c.extension));
    EXPECT_STREQ(c.expected, out);
  }
  EXPECT_FALSE(KDChangeExtension(out, sizeof out, "a.b", nullptr));
  // The result "abc.efgh" needs 9 bytes with its terminator. It does not fit into 5, so the call
  // answers false.
  EXPECT_FALSE(KDChangeExtension(out, 5, "abc.d", "efgh"));

  // Trimming works in place, so the text has to be a writable array. The result is the new length,
  // which is 0 when there were only blanks.
  char blanks[] = " \t \n";
  EXPECT_EQ(0u, KDTrim(blanks));
  EXPECT_STREQ("", blanks);
  char padded[] = "  Rider One \r\n";
  EXPECT_EQ(9u, KDTrim(padded));
  EXPECT_STREQ("Rider One", padded);
}

}  // namespace
