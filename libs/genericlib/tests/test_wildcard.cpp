// Wildcard patterns: the menu's button pattern, the edges of runs, sets and
// negation, and patterns that must not compile.
#include <gtest/gtest.h>

#include <string>

#include "CountingAllocator.h"
#include "libs/genericlib/CKD_WildcardPattern.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Wildcard, MatchTable) {
  const MatchCase cases[] = {
      {"{BTN_[0-9][0-9]|BTN_LIST_[0-9][0-9]}", "BTN_07", true},
      {"{BTN_[0-9][0-9]|BTN_LIST_[0-9][0-9]}", "btn_list_12", true},
      {"{BTN_[0-9][0-9]|BTN_LIST_[0-9][0-9]}", "BTN_7", false},
      {"{BTN_[0-9][0-9]|BTN_LIST_[0-9][0-9]}", "BTN_LIST_123", false},
      {"a*", "a", false},  // a run never matches at the very end
      {"a*", "ab", true},
      {"abc*", "abc", false},
      {"*c", "abc", true},
      {"a*c", "ac", true},
      {"a*b*c", "axxbyyc", true},
      {"[a-c,x]", "x", true},
      {"[a-c,x]", ",", false},
      {"[a-c,x]", "b", true},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[c-a]", "b", false},  // a reversed range adds nothing
      {"[ab-]", "a", true},
      {"[ab-]", "b", false},  // "b-]" ends the set without b
      {"?", "", false},
      {"??", "ab", true},
      {"!abc", "abd", true},
      {"!abc", "abc", false},
      {"x!y*", "xzz", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"", "", true},
      {"", "a", false},
      {"ABC", "abc", true},  // case folded unless asked otherwise
      {"pre{a|b}post", "prebpost", true},
      {"{a|b}{c|d}", "bd", true},
      {"{a|b}{c|d}", "ba", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    CKD_WildcardPattern p;
    // ASSERT leaves the test body at once, so a row whose pattern does not compile hides the rows
    // after it, while a wrong match at the EXPECT lets them run.
    ASSERT_TRUE(p.Compile(c.pattern));
    EXPECT_EQ(c.matches, p.Match(c.text));
  }
}

// The flag reaches the top pattern only: abc is refused by ABC but still accepted by {ABC|DEF}
// under the same setting.
TEST(Wildcard, CaseSensitiveTopPatternButAlternativesFoldCase) {
  CKD_WildcardPattern p;
  p.SetCaseSensitive(true);
  ASSERT_TRUE(p.Compile("ABC"));
  EXPECT_FALSE(p.Match("abc"));
  EXPECT_TRUE(p.Match("ABC"));
  CKD_WildcardPattern q;
  q.SetCaseSensitive(true);
  ASSERT_TRUE(q.Compile("{ABC|DEF}"));
  EXPECT_TRUE(q.Match("abc"));
}

TEST(Wildcard, MalformedOrOversizedPatternsDoNotCompile) {
  // The two sets sit on either side of the limit: 47 characters compile and 48 do not, even though
  // all are the same letter.
  const std::string set47 = "[" + std::string(47, 'a') + "]";
  const std::string set48 = "[" + std::string(48, 'a') + "]";
  const std::string range48 = "[\x01-\x30]";  // 48 characters from one range
  const std::string elements127(127, 'a');
  const std::string elements128(128, 'a');
  std::string manyAlternatives = "{";
  // Gives 49 alternatives, a to z and then a to w, with no bar before the first.
  for (int i = 0; i < 49; ++i) manyAlternatives += std::string(i ? "|" : "") + char('a' + i % 26);
  manyAlternatives += "}";
  std::string nested;
  // The text is only 72 characters, shorter than the 127 that compile, so what is tested is the
  // 65536 combinations.
  for (int i = 0; i < 8; ++i) nested += "{a|b|c|d}";  // 4^8 sub-patterns
  const struct {
    std::string pattern;
    bool compiles;
  } cases[] = {
      {"abc[def", false}, {"{abc|def", false}, {"x}{y", false}, {set47, true},      {set48, false},
      {range48, false},   {elements127, true}, {elements128, false}, {manyAlternatives, false}, {nested, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 40));
    gltest::ScopedCounting scope;
    {
      // p dies with this block, before the live count is read, so zero is demanded of patterns
      // that compile as well.
      CKD_WildcardPattern p;
      EXPECT_EQ(c.compiles, p.Compile(c.pattern.c_str()));
      if (!c.compiles) {
        EXPECT_FALSE(p.Match("a"));
      }
    }
    EXPECT_EQ(0, scope.counter.live);  // sub-patterns of a failed compilation are freed
  }
}

TEST(Wildcard, CostlyRunsEndWithoutAMatch) {
  CKD_WildcardPattern p;
  // The text holds no b, so no split of it among the runs can succeed, and a matcher that tried
  // every split of 200 characters would practically never return. No time limit is set here; such
  // a matcher shows as a test that hangs.
  ASSERT_TRUE(p.Compile("*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_FALSE(p.Match(std::string(200, 'a').c_str()));
}

}  // namespace
