// CKD_WildcardPattern: a compiled wildcard pattern. `*` a run of characters
// (never the empty run at the very end: "abc*" does not match "abc"), `?`
// one character, `[a-c,x]` a set (`[!...]` negated; commas separate and are
// never members), `!` negates the rest, `\` quotes, `{one|two}`
// alternatives. Menu pages match their button names with it.
//
// A set holds at most 47 characters and a pattern at most 128 elements;
// a pattern beyond either, with an unterminated `[` or `{`, or with more
// alternatives than fit, does not compile. Alternatives are sub-patterns
// from the engine allocator and always compare without regard to case.
#pragma once

#include <cstdint>

class CKD_WildcardPattern {
 public:
  static constexpr int kMaxElements = 128;
  static constexpr int kSetSize = 48;  // 47 characters and the terminator
  static constexpr int kMaxAlternatives = 48;
  static constexpr int kMaxPatternLength = 1024;

  enum EElement : int32_t {
    eElement_Literal = 0,
    eElement_AnyRun = 1,
    eElement_Set = 2,
    eElement_NegatedSet = 3,
    eElement_AnyChar = 4,
    eElement_Negate = 5,
    eElement_End = 6,
  };

  CKD_WildcardPattern() { Reset(); }
  ~CKD_WildcardPattern() { Release(); }
  CKD_WildcardPattern(const CKD_WildcardPattern&) = delete;
  CKD_WildcardPattern& operator=(const CKD_WildcardPattern&) = delete;

  // Clears both flags and forgets the sub-patterns (Release frees them).
  void Reset();
  void SetCaseSensitive(bool caseSensitive) { m_bCaseSensitive = caseSensitive; }
  // False when the pattern is malformed or beyond the limits; the pattern
  // then matches nothing.
  bool Compile(const char* pattern);
  bool Match(const char* text) const;
  // Frees every sub-pattern, recursively.
  void Release();

 private:
  struct SElement {
    int32_t m_iType;
    char m_szChars[kSetSize];
  };

  bool CompileAlternatives(const char* pattern, int* budget);
  bool CompilePlain(const char* pattern);
  bool Compile(const char* pattern, int* budget);
  bool MatchFrom(int element, const char* text, long* budget) const;
  bool Equal(char a, char b) const;

  SElement m_aElements[kMaxElements];
  uint8_t m_bCaseSensitive;
  uint8_t m_bHasAlternatives;
  uint8_t m_bCompiled;
  CKD_WildcardPattern* m_apSubPatterns[kMaxAlternatives];
};
