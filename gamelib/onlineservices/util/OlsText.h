// Small text helpers of the online-service modules: comparison without
// regard to (ASCII) case, as the service's keys and host names compare.
#pragma once
#include <string>

namespace OnlineSvc {

// <0, 0, >0 like strcmp, with A..Z folded to a..z. Null sorts first.
int OlsCompareNoCase(const char* a, const char* b);
inline bool OlsEqualNoCase(const char* a, const char* b) { return OlsCompareNoCase(a, b) == 0; }
std::string OlsLower(const std::string& s);
// UTF-16 to UTF-8, at most maxBytes bytes, cut on a character boundary;
// unpaired surrogates become U+FFFD.
std::string OlsUtf16ToUtf8(const char16_t* text, size_t maxBytes);

}  // namespace OnlineSvc
