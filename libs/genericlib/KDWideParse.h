// Numbers read from wide text, and the multibyte (UTF-8) to wide
// conversion. The scanners narrow the text by keeping the low byte of each
// character; texts longer than their limit (1024 characters for the integer
// scanners, 32 for KDwcstod) are refused whole with a report, never read in
// part.
#pragma once

#include <cstddef>

namespace GenericLib {

// "%i" (decimal, 0x hexadecimal, 0 octal) and "%x". The count of converted
// fields: 1, 0 when no number starts the text, -1 when the text is blank or
// refused. out is written only on success; values beyond 32 bits saturate
// ("%i") or keep their low 32 bits ("%x").
int KDwscanInt(const char16_t* text, int* out);
int KDwscanHex(const char16_t* text, unsigned* out);
// The C library's string-to-double; end (when given) receives where the
// conversion stopped in text. 0.0 and end = text for a refused text.
double KDwcstod(const char16_t* text, const char16_t** end);
// Through UTF-8 of at most 256 bytes, then the C library's conversion.
int KDwtoi(const char16_t* text);
double KDwtof(const char16_t* text);
// UTF-8 to UTF-16: at most n characters written (terminated when room
// remains); answers the characters written, or the length needed when out
// is null.
size_t KDmbstowcs(char16_t* out, const char* text, size_t n);

}  // namespace GenericLib
