// 16-bit wide text. The game's wide text is UTF-16 in memory, in files and
// on the wire; char16_t stands wherever the original used a 16-bit wchar_t.
//
// Formatting and scanning follow the wide printf family of the original
// platform: in a wide format "%s" (and "%ls") take a char16_t string, "%hs"
// and "%S" a narrow one; "%c" a char16_t, "%hc" a char. Numbers follow the C
// library (C locale), including the "%I64d"/"%I64u" forms.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pl/export.h"

namespace pl {

PL_API size_t u16len(const char16_t* s);
PL_API int u16cmp(const char16_t* a, const char16_t* b);
PL_API int u16ncmp(const char16_t* a, const char16_t* b, size_t n);
PL_API int u16icmp(const char16_t* a, const char16_t* b);
PL_API int u16nicmp(const char16_t* a, const char16_t* b, size_t n);
// C-locale case mapping: only A-Z / a-z change.
PL_API char16_t u16tolower(char16_t c);
PL_API char16_t u16toupper(char16_t c);
PL_API char16_t* u16cpy(char16_t* dst, const char16_t* src);
PL_API char16_t* u16ncpy(char16_t* dst, const char16_t* src, size_t n);
PL_API const char16_t* u16chr(const char16_t* s, char16_t c);
PL_API const char16_t* u16rchr(const char16_t* s, char16_t c);
PL_API const char16_t* u16str(const char16_t* s, const char16_t* sub);

// Like vsnprintf: writes at most capacity units (always terminated when
// capacity > 0) and answers the length the whole text needs, or -1 on a
// bad format.
PL_API int u16vsnprintf(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);
PL_API int u16snprintf(char16_t* buffer, size_t capacity, const char16_t* format, ...);
// Like vsscanf: answers the number of fields assigned, or -1 (EOF) when the
// input ended before the first conversion.
PL_API int u16vsscanf(const char16_t* input, const char16_t* format, va_list args);
PL_API int u16sscanf(const char16_t* input, const char16_t* format, ...);

// Number parsing with the C library's rules.
PL_API long u16tol(const char16_t* s, char16_t** end, int base);
PL_API double u16tod(const char16_t* s, char16_t** end);

// UTF-8 conversions (invalid sequences become U+FFFD).
PL_API std::string ToUtf8(const char16_t* s);
PL_API std::string ToUtf8(const char16_t* s, size_t length);
PL_API std::u16string FromUtf8(const char* s);
PL_API std::u16string FromUtf8(const char* s, size_t length);

}  // namespace pl
