// Text conversions shared by the XML wrapper and its readers.
//
// Wide text is UTF-16 (char16_t). Narrow documents use Latin-1: every unit
// below 256 maps to the byte of the same value, anything else becomes '?'.
// libxml2 hands out UTF-8. Conversions into caller buffers always terminate
// the result and say whether it had to be cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace XmlLib {

size_t U16Len(const char16_t* s);
int U16Cmp(const char16_t* a, const char16_t* b);
// Case-insensitive compare folding only the ASCII letters.
int U16ICmp(const char16_t* a, const char16_t* b);
// Equality of narrow texts folding only the ASCII letters.
bool EqualsNoCase(const char* a, const char* b);

std::u16string Utf8ToUtf16(const char* s);
std::u16string Utf8ToUtf16(const char* s, size_t length);
std::string Utf16ToUtf8(const char16_t* s);
std::string Utf16ToUtf8(const char16_t* s, size_t length);
std::string Latin1ToUtf8(const char* s);
std::u16string Latin1ToUtf16(const char* s);
// A document's text in its own form (UTF-16 when wide, else Latin-1) as
// UTF-8; empty for null.
std::string TextToUtf8(const void* text, bool wide);

// Into a buffer of capUnits units / capBytes bytes (terminator included).
// Answers the units or bytes stored before the terminator; *cut tells
// whether the text did not fit. A zero capacity stores nothing.
size_t Utf16ToLatin1(const char16_t* s, char* out, size_t capBytes, bool* cut = nullptr);
size_t Utf8ToUtf16(const char* s, char16_t* out, size_t capUnits, bool* cut);
size_t Utf8ToLatin1(const char* s, char* out, size_t capBytes, bool* cut);
size_t CopyU16(const char16_t* s, char16_t* out, size_t capUnits, bool* cut = nullptr);

// s with '&', '<', '>' and '"' as entity references, for the writers that
// put text in a double-quoted attribute or between tags.
std::string EscapeText(const std::string& s);

}  // namespace XmlLib
