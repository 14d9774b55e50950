// Helpers shared by the wide string files of the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pl::detail {

void AppendUtf8(std::string* out, uint32_t cp);
void AppendUtf16(std::u16string* out, uint32_t cp);
uint32_t DecodeUtf8(const unsigned char* s, size_t length, size_t* used);
// strtod in the C locale, whatever locale the program has set.
double StrToDoubleC(const char* s, char** end);
long double StrToLongDoubleC(const char* s, char** end);

}  // namespace pl::detail
