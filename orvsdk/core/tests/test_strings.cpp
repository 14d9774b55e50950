// Narrow and UTF-16 strings: the same cases for both.
#include <gtest/gtest.h>

#include <string>

#include "orv/TString.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

namespace {

// A string of the tested character type from ASCII text.
template <class T>
TString<T> S(const char* ascii) {
  // Going through unsigned char keeps a negative char from turning into a large UTF-16 value.
  std::basic_string<T> text;
  for (const char* p = ascii; *p; ++p) text.push_back(static_cast<T>(static_cast<unsigned char>(*p)));
  return TString<T>(text.c_str());
}

template <class T>
std::string Ascii(const TString<T>& s) {
  std::string out;
  // Copies by Length and not up to a terminator, so a wrong length shows in the comparison. Each
  // character is narrowed, which lets both string types use the same expected literals.
  for (unsigned i = 0; i < s.Length(); ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

template <class T>
class StringTest : public ::testing::Test {};
using CharTypes = ::testing::Types<char, char16_t>;
// Runs each TYPED_TEST below once for char and once for char16_t.
TYPED_TEST_SUITE(StringTest, CharTypes);

}  // namespace

TYPED_TEST(StringTest, EmptyStringAndTerminator) {
  using T = TypeParam;
  TString<T> empty;
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.c_str()[0], T(0));
  EXPECT_EQ(empty.capacity(), 16u);
  TString<T> abc = S<T>("abc");
  // The search includes the terminator, so looking for 0 gives the length, here 3, and not -1.
  EXPECT_EQ(abc.Find(T(0)), 3);
  EXPECT_EQ(abc.Find(T('c')), 2);
  EXPECT_EQ(abc.Find(T('z')), -1);
  EXPECT_EQ(S<T>("abca").FindLast(T('a')), 3);
}

TYPED_TEST(StringTest, OrderIsLengthFirst) {
  using T = TypeParam;
  // The shorter string comes first whatever its letters are. The order suits sorted lookup, not an
  // alphabetical listing; letters decide only between equal lengths.
  EXPECT_TRUE(S<T>("yy") < S<T>("aaa"));
  EXPECT_FALSE(S<T>("aaa") < S<T>("yy"));
  EXPECT_TRUE(S<T>("abc") < S<T>("abd"));
  EXPECT_FALSE(S<T>("abc") < S<T>("abc"));
  // Equal strings must not be less than each other, as sorting and searching require.
  EXPECT_FALSE(TString<T>() < TString<T>());
  EXPECT_TRUE(S<T>("abc") == S<T>("abc"));
  EXPECT_TRUE(S<T>("abc") != S<T>("abC"));
  EXPECT_TRUE(TString<T>() == S<T>(""));
}

TYPED_TEST(StringTest, ReplaceAndFind) {
  using T = TypeParam;
  struct Case {
    // Replacement goes from left to right and does not look at its own output again: "aabb"
    // without "ab" leaves "ab", and "aaaa" holds two matches of "aa", not three. An empty search
    // text changes nothing, and case has to match.
    const char *text, *from, *to, *result;
  } cases[] = {
      {"aXbX", "X", "YY", "aYYbYY"}, {"abcabc", "abc", "", ""},   {"aabb", "ab", "", "ab"},
      {"xxabcxx", "ABC", "Q", "xxabcxx"}, {"aaaa", "aa", "b", "bb"}, {"abc", "", "z", "abc"},
      {"a.b.c", ".", "::", "a::b::c"},
  };
  for (const Case& c : cases) {
    TString<T> s = S<T>(c.text);
    s.Replace(S<T>(c.from), S<T>(c.to));
    EXPECT_EQ(Ascii(s), c.result) << c.text << " / " << c.from;
  }
  // Unlike Replace, this search ignores case, so "ABC" is found at 2.
  EXPECT_EQ(S<T>("xxabcxx").Find(S<T>("ABC")), 2);
  // An empty text matches at the very start.
  EXPECT_EQ(S<T>("xxabcxx").Find(S<T>("")), 0);
  EXPECT_EQ(S<T>("xxabcxx").Find(S<T>("abd")), -1);
  TString<T> s = S<T>("a-b-c");
  s.Replace(T('-'), T('+'));
  EXPECT_EQ(Ascii(s), "a+b+c");
  EXPECT_EQ(Ascii(S<T>("MiXeD 1").ToLowerCase()), "mixed 1");
  EXPECT_EQ(Ascii(S<T>("MiXeD 1").ToUpperCase()), "MIXED 1");
}

TYPED_TEST(StringTest, TrimAndSubstrings) {
  using T = TypeParam;
  EXPECT_EQ(Ascii(S<T>("  ab  ").trim()), "ab");
  EXPECT_EQ(Ascii(S<T>("   ").trim()), "");
  EXPECT_EQ(Ascii(S<T>("ab").trim()), "ab");
  EXPECT_EQ(Ascii(S<T>(" a").trim()), "a");
  // Tabs and line ends are trimmed like spaces, but the space between the letters stays.
  EXPECT_EQ(Ascii(S<T>("\t\r\na b\n").trim()), "a b");

  const TString<T> abcdef = S<T>("abcdef");
  EXPECT_EQ(Ascii(abcdef.Mid(2, 100)), "cdef");
  // A start equal to the length is allowed and gives an empty string.
  EXPECT_EQ(Ascii(abcdef.Mid(6, 1)), "");
  EXPECT_EQ(Ascii(abcdef.Mid(0, 6)), "abcdef");
  // Start plus count would wrap round to 0 in 32 bits, so the count has to be limited to the five
  // characters that remain.
  EXPECT_EQ(Ascii(abcdef.Mid(1, 0xFFFFFFFFu)), "bcdef");
  EXPECT_EQ(Ascii(abcdef.Mid(4)), "ef");
  EXPECT_EQ(Ascii(abcdef.Left(0)), "");
  EXPECT_EQ(Ascii(abcdef.Right(0)), "");
  EXPECT_EQ(Ascii(abcdef.Left(2)), "ab");
  EXPECT_EQ(Ascii(abcdef.Right(2)), "ef");
  EXPECT_EQ(Ascii(abcdef.Left(9)), "abcdef");
}

TYPED_TEST(StringTest, AppendingInsertingAndGrowth) {
  using T = TypeParam;
  TString<T> s;
  for (int i = 0; i < 15; ++i) s += T('a');
  EXPECT_EQ(s.capacity(), 16u);  // 15 characters and the terminator
  // The sixteenth character needs a seventeenth place for the terminator, so the buffer doubles
  // from 16 to 32.
  s += T('b');
  EXPECT_EQ(s.capacity(), 32u);
  EXPECT_EQ(s.Length(), 16u);

  TString<T> t = S<T>("ab");
  t += t;  // one copy of the text
  EXPECT_EQ(Ascii(t), "abab");
  // The source lies in the string's own buffer: from "abab" it takes "ba". The text must be read
  // correctly even if the append moves the buffer.
  t.append(t.c_str() + 1, 2);
  EXPECT_EQ(Ascii(t), "ababba");
  EXPECT_EQ(Ascii(t + S<T>("!")), "ababba!");
  // Returns the new length: 6 + 2 = 8.
  EXPECT_EQ(t.Insert(1, S<T>("XY")), 8u);
  EXPECT_EQ(Ascii(t), "aXYbabba");
  // A position beyond the end is cut back to the end, so the text is appended.
  EXPECT_EQ(t.Insert(100, S<T>("Z")), 9u);
  EXPECT_EQ(Ascii(t), "aXYbabbaZ");

  TString<T> exact = S<T>("abc");
  exact.append(S<T>("de").c_str(), 2);
  EXPECT_EQ(exact.capacity(), 16u);  // already room
  TString<T> sized;
  // A known size gets exact room, 20 characters and the terminator, and not a doubled buffer.
  sized.assign(20, T('q'));
  EXPECT_EQ(sized.capacity(), 21u);
  EXPECT_EQ(sized.Length(), 20u);
  sized.resize(3);
  EXPECT_EQ(Ascii(sized), "qqq");
  sized.resize(5, T('r'));
  EXPECT_EQ(Ascii(sized), "qqqrr");
  // The argument counts characters; the place for the terminator is added, which gives 41.
  sized.reserve(40);
  EXPECT_EQ(sized.capacity(), 41u);
  // Clear drops the text but keeps the buffer for reuse.
  sized.Clear();
  EXPECT_EQ(sized.Length(), 0u);
  EXPECT_EQ(sized.capacity(), 41u);

  TString<T> same = S<T>("self");
  // The source is the tail of the string being assigned, so it must not be overwritten or freed
  // before it is copied.
  same = same.c_str() + 2;
  EXPECT_EQ(Ascii(same), "lf");
}

TYPED_TEST(StringTest, PathSplitting) {
  using T = TypeParam;
  // A "$" ends a drive just as ":" does and comes back as ":". The path runs up to and including
  // the last slash of either kind, and parts that are missing come back empty.
  struct Case {
    const char *text, *drive, *path, *file;
  } cases[] = {
      {"C:\\dir\\file.txt", "C:", "\\dir\\", "file.txt"},
      {"file.txt", "", "", "file.txt"},
      {"C:file", "C:", "", "file"},
      {"data$models/bike.x", "data:", "models/", "bike.x"},
      {"a/b\\c", "", "a/b\\", "c"},
  };
  for (const Case& c : cases) {
    TString<T> drive, path, file;
    S<T>(c.text).FindDrivePathFilename(drive, path, file);
    EXPECT_EQ(Ascii(drive), c.drive) << c.text;
    EXPECT_EQ(Ascii(path), c.path) << c.text;
    EXPECT_EQ(Ascii(file), c.file) << c.text;
  }
  TString<T> name, ext;
  S<T>("dir.x/file").FindFilenameExtension(name, ext);
  // The split looks only for the dot, not for slashes, so a dot in a directory name counts. Split
  // off the path first when the text may contain one.
  EXPECT_EQ(Ascii(name), "dir");
  EXPECT_EQ(Ascii(ext), "x/file");
  S<T>("file").FindFilenameExtension(name, ext);
  EXPECT_EQ(Ascii(name), "file");
  // Without a dot the extension is cleared, so the "x/file" from the call before does not remain.
  EXPECT_EQ(Ascii(ext), "");
  TString<T> whole = S<T>("bike.tga");
  whole.FindFilenameExtension(whole, ext);  // outputs may be the string itself
  EXPECT_EQ(Ascii(whole), "bike");
  EXPECT_EQ(Ascii(ext), "tga");
}

TEST(StringFormat, NarrowAndWide) {
  TString<char> narrow;
  narrow.Format("%s%u.tga", "skid", 7u);
  EXPECT_EQ(narrow, "skid7.tga");
  EXPECT_EQ(narrow.capacity(), 16u);
  TString<char> longer;
  longer.Format("%040d", 5);
  // Zero padding makes 40 characters, and the buffer gets exactly one more for the terminator.
  EXPECT_EQ(longer.Length(), 40u);
  EXPECT_EQ(longer.capacity(), 41u);

  TString<char16_t> wide;
  wide.Format(u"%d", 42);
  EXPECT_EQ(wide.Length(), 2u);
  EXPECT_EQ(wide[1], u'2');
  // In the UTF-16 form %s takes UTF-16 text, not a narrow string.
  wide.Format(u"%s=%d", u"speed", 300);
  EXPECT_TRUE(wide == u"speed=300");
}

// The arguments may be the string's own text, also when it must grow.
TEST(StringFormat, ArgumentsMayBeTheStringItself) {
  TString<char> path("data/bike");
  // The argument points into the buffer that receives the result, so writing the leading "x"
  // straight into it would destroy the text still to be read.
  path.Format("x%s.bak", path.c_str());
  EXPECT_EQ(path, "xdata/bike.bak");
  TString<char> grown("0123456789");
  ASSERT_EQ(grown.capacity(), 16u);
  // Three times 10 characters and two dashes make 32, more than the buffer holds. The old buffer
  // has to stay valid until the arguments have been read.
  grown.Format("%s-%s-%s", grown.c_str(), grown.c_str(), grown.c_str());
  EXPECT_EQ(grown, "0123456789-0123456789-0123456789");
  std::string big(300, 'q');
  TString<char> large(big.c_str());
  large.Format("<%s>", large.c_str());
  EXPECT_EQ(std::string(large.c_str()), "<" + big + ">");

  TString<char16_t> wide(u"abc");
  wide.Format(u"%s/%s/%s/%s/%s/%s", wide.c_str(), wide.c_str(), wide.c_str(), wide.c_str(), wide.c_str(),
              wide.c_str());
  EXPECT_TRUE(wide == u"abc/abc/abc/abc/abc/abc");
}

TEST(StringFormat, ScanfPassesOnlyPointerConversions) {
  TString<char> text("5 6 % 7");
  int a = 0, b = 0;
  // "%*d" reads the 6 without storing it and "%%" matches the percent sign. Neither takes a
  // pointer, so only 5 and 7 are stored and counted.
  EXPECT_EQ(text.Scanf("%d %*d %% %d", &a, &b), 2);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 7);

  int v[11] = {};
  TString<char> many("1 2 3 4 5 6 7 8 9 10 11");
  // Eleven conversions are more than one call accepts. It refuses the whole format before
  // scanning, so v[0] is still 0.
  EXPECT_EQ(many.Scanf("%d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                       &v[8], &v[9], &v[10]),
            0);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(many.Scanf("no conversions"), 0);

  TString<char16_t> wide(u"12 x");
  int w = 0;
  EXPECT_EQ(wide.Scanf(u"%d", &w), 1);
  EXPECT_EQ(w, 12);
}

TEST(StringMemory, FailedGrowthKeepsTheText) {
  orvtest::RecordingAllocator recorder;
  // Installed before the strings of the inner block and removed after them, so their buffers are
  // obtained from and returned to the same allocator.
  orvtest::ScopedAllocator scope(&recorder);
  {
    TString<char> s("fifteen chars..");
    // Fifteen characters and the terminator fill the buffer, so the next character already needs
    // an allocation.
    ASSERT_EQ(s.capacity(), 16u);
    recorder.failing = true;
    s += 'x';
    s += "more";
    s.Insert(0, TString<char>("ab"));  // the argument itself cannot be built either
    s.Format("%s", "a much longer text than before");
    // Each failed change has to leave the text whole: neither cut short nor partly overwritten.
    EXPECT_EQ(s, "fifteen chars..");
    TString<char> none;  // no buffer at all: reads as empty
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_STREQ(none.c_str(), "");
    none += "x";
    EXPECT_STREQ(none.c_str(), "");
    recorder.failing = false;
  }
}
