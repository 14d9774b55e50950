// The game's wide-string operations. All displayed text is 16-bit
// (char16_t, UTF-16) and zero-terminated; these are the usual string
// functions over it, with case folding limited to the ASCII letters.
#pragma once

#include <cstddef>

namespace GenericLib {

size_t KDwcslen(const char16_t* s);
char16_t* KDwcscpy(char16_t* dst, const char16_t* src);
char16_t* KDwcscat(char16_t* dst, const char16_t* src);
// Copies at most n characters; when src ends first the rest of the n
// characters are zero-filled (no terminator when src has n or more).
char16_t* KDwcsncpy(char16_t* dst, const char16_t* src, size_t n);
// First c in s; the terminator itself can be found. Null when absent.
char16_t* KDwcschr(const char16_t* s, char16_t c);
// Difference of the first differing characters (0 when equal).
int KDwcscmp(const char16_t* a, const char16_t* b);
int KDwcsncmp(const char16_t* a, const char16_t* b, size_t n);
// a-z and A-Z match across case; the difference is of the characters as they stand.
int KDwcsicmp(const char16_t* a, const char16_t* b);
// Copies; answers the number of characters copied.
size_t KDwcscpyLen(char16_t* dst, const char16_t* src);

}  // namespace GenericLib
