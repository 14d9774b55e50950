/*
 * Compiles a wildcard pattern into a fixed array of elements and matches whole texts against it. A
 * pattern with a brace is instead expanded into one sub-pattern per alternative, each compiled by
 * the same code, so further braces recurse until plain patterns remain; a match then tries the
 * sub-patterns in order. Until a compilation has succeeded, no text matches. Compiling and
 * matching each count down a budget passed by pointer through the recursion, which bounds the
 * total work and not just the depth.
 */
#include "libs/genericlib/CKD_WildcardPattern.h"

#include <cstring>

#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/GenericReport.h"

using namespace GenericLib;

namespace {
// Sub-patterns of one compilation in all: nested braces multiply.
constexpr int kSubPatternBudget = 256;
// Element steps of one match: runs against runs can take long on crafted
// input; past this the text is taken as not matching.
constexpr long kMatchBudget = 1L << 20;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Drops the sub-pattern pointers without freeing them, which suits the constructor, where the
// array is still uninitialised. On a pattern that holds sub-patterns, Release has to come first.
void CKD_WildcardPattern::Reset() {
  m_bCaseSensitive = 0;
  m_bHasAlternatives = 0;
  m_bCompiled = 0;
  m_aElements[0].m_iType = eElement_End;
  for (CKD_WildcardPattern*& p : m_apSubPatterns) p = nullptr;
}

void CKD_WildcardPattern::Release() {
  for (CKD_WildcardPattern*& p : m_apSubPatterns) {
    EngineDestroy(p);  // its destructor releases its own sub-patterns
    p = nullptr;
  }
  m_bHasAlternatives = 0;
  m_bCompiled = 0;
}

bool CKD_WildcardPattern::Compile(const char* pattern) {
  int budget = kSubPatternBudget;
  return Compile(pattern, &budget);
}

bool CKD_WildcardPattern::Compile(const char* pattern, int* budget) {
  Release();
  m_aElements[0].m_iType = eElement_End;
  // The length limit also guarantees that every expanded text fits the buffer in
  // CompileAlternatives.
  if (!pattern || std::strlen(pattern) > static_cast<size_t>(kMaxPatternLength)) return false;
  const bool ok = std::strchr(pattern, '{') ? CompileAlternatives(pattern, budget) : CompilePlain(pattern);
  if (!ok) {
    Release();
    m_aElements[0].m_iType = eElement_End;
    return false;
  }
  m_bCompiled = 1;
  return true;
}

// Expands the first brace only and leaves later ones to the recursion. "{a|b}{c|d}" makes "a{c|d}"
// and "b{c|d}", which make "ac", "ad", "bc" and "bd": six sub-patterns charged to the one budget.
bool CKD_WildcardPattern::CompileAlternatives(const char* pattern, int* budget) {
  m_bHasAlternatives = 1;
  const char* open = std::strchr(pattern, '{');
  const char* close = std::strchr(open, '}');
  if (!close) return false;
  const size_t prefix = static_cast<size_t>(open - pattern);
  const char* suffix = close + 1;
  const size_t suffixLength = std::strlen(suffix);
  char text[kMaxPatternLength + 1];
  int slot = 0;
  for (const char* alt = open + 1;;) {
    const char* end = alt;
    while (end < close && *end != '|') ++end;
    const size_t altLength = static_cast<size_t>(end - alt);
    // prefix + alternative + suffix is never longer than the pattern.
    std::memcpy(text, pattern, prefix);
    std::memcpy(text + prefix, alt, altLength);
    std::memcpy(text + prefix + altLength, suffix, suffixLength + 1);
    if (slot >= kMaxAlternatives || --*budget < 0) return false;
    CKD_WildcardPattern* sub = EngineNew<CKD_WildcardPattern>();
    if (!sub) return false;
    // Stored before it is compiled, so that the Release after a failure finds and frees it.
    m_apSubPatterns[slot++] = sub;
    if (!sub->Compile(text, budget)) return false;
    // The last alternative ends at the brace. Empty alternatives count too: "a{|b}" gives "a" and
    // "ab".
    if (end >= close) break;
    alt = end + 1;
  }
  return true;
}

bool CKD_WildcardPattern::CompilePlain(const char* p) {
  int count = 0;
  while (*p) {
    if (count >= kMaxElements - 1) return false;  // keep room for the end element
    SElement& e = m_aElements[count++];
    // The zero fill terminates the set, since MatchFrom reads members up to the first zero.
    std::memset(e.m_szChars, 0, sizeof e.m_szChars);
    const char c = *p++;
    switch (c) {
      case '*': e.m_iType = eElement_AnyRun; break;
      case '?': e.m_iType = eElement_AnyChar; break;
      case '!': e.m_iType = eElement_Negate; break;
      case '\\':
        e.m_iType = eElement_Literal;
        // A backslash at the very end has nothing to quote and stands for itself.
        e.m_szChars[0] = *p ? *p++ : '\\';
        break;
      case '[': {
        const char* close = std::strchr(p, ']');
        if (!close) return false;
        e.m_iType = eElement_Set;
        if (*p == '!') {
          e.m_iType = eElement_NegatedSet;
          ++p;
        }
        int n = 0;
        auto add = [&](char member) {
          if (n >= kSetSize - 1) return false;
          e.m_szChars[n++] = member;
          return true;
        };
        while (p < close) {
          if (*p == ',') {
            ++p;
          } else if (p[1] == '-' && p + 2 < close) {
            // "a-c" adds a, b and c; a descending range such as "c-a" adds nothing. The int
            // counter can pass 127 without wrapping, so the loop ends.
            for (int m = static_cast<signed char>(p[0]); m <= static_cast<signed char>(p[2]); ++m)
              if (!add(static_cast<char>(m))) return false;
            p += 3;
          } else if (p[1] == '-' && p + 2 == close) {
            p = close;  // "x-]": the set ends without x
          } else {
            if (!add(*p)) return false;
            ++p;
          }
        }
        p = close + 1;
        break;
      }
      default:
        e.m_iType = eElement_Literal;
        e.m_szChars[0] = c;
        break;
    }
  }
  m_aElements[count].m_iType = eElement_End;
  return true;
}

bool CKD_WildcardPattern::Equal(char a, char b) const { return m_bCaseSensitive ? a == b : Fold(a) == Fold(b); }

bool CKD_WildcardPattern::Match(const char* text) const {
  if (!text || !m_bCompiled) return false;
  if (m_bHasAlternatives) {
    // Each plain sub-pattern starts with a fresh step budget, so one that runs out is reported and
    // the next is still tried.
    for (const CKD_WildcardPattern* sub : m_apSubPatterns)
      if (sub && sub->Match(text)) return true;
    return false;
  }
  long budget = kMatchBudget;
  const bool matched = MatchFrom(0, text, &budget);
  // Tested before the result is used, because a negation turns the false of an exhausted budget
  // into true.
  if (budget < 0) {
    Report("CKD_WildcardPattern::Match", "Pattern too costly for the text; taken as no match");
    return false;
  }
  return matched;
}

bool CKD_WildcardPattern::MatchFrom(int i, const char* t, long* budget) const {
  for (;; ++i, ++t) {
    if (--*budget < 0) return false;
    const SElement& e = m_aElements[i];
    if (e.m_iType == eElement_End) return *t == 0;
    // Stands before the switch, so every element but the end needs a character: "!abc" does not
    // match the empty text.
    if (*t == 0) return false;
    switch (e.m_iType) {
      case eElement_Literal:
        if (!Equal(*t, e.m_szChars[0])) return false;
        break;
      case eElement_Set:
      case eElement_NegatedSet: {
        bool member = false;
        for (const char* m = e.m_szChars; *m && !member; ++m) member = Equal(*t, *m);
        if (member != (e.m_iType == eElement_Set)) return false;
        break;
      }
      case eElement_AnyChar:
        break;
      case eElement_AnyRun:
        if (m_aElements[i + 1].m_iType == eElement_End) return true;
        // Tries the shortest run first, beginning with the empty one, so "a*b" matches "ab". For
        // "a*c" on "abc" the rest fails at "bc" and succeeds at "c".
        for (; *t; ++t) {
          if (MatchFrom(i + 1, t, budget)) return true;
          if (*budget < 0) return false;
        }
        return false;
      case eElement_Negate:
        // The recursion judges the whole remaining text: "a!b" refuses "ab" but accepts "ac" and
        // "abc".
        return !MatchFrom(i + 1, t, budget);
      default:
        return false;
    }
  }
}
