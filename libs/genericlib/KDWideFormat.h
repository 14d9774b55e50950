// The game's wide-text formatter. A wide format is cut into pieces: literal
// text, copied as it stands, and conversions, each running from its `%` up
// to the next `%` or blank. A plain `%s` takes a wide (char16_t) argument
// and copies it unchanged; other conversions go through the narrow C
// formatter and come back widened. The literal text that follows a
// conversion in its piece is kept unchanged.
//
// Texts from outside (player names from the online service, labels from
// menu data) pass through `%s`, so the output is bounded: it never holds
// more than capacity characters, the terminator included, and is cut there.
// Conversions that read or write through a pointer (`%n`, `%p`) and
// malformed ones are copied as literal text and take no argument.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace GenericLib {

// Characters written (without the terminator). capacity 0 writes nothing.
size_t KD_vsnwprintf(char16_t* out, size_t capacity, const char16_t* format, va_list arguments);
size_t KD_swprintf(char16_t* out, size_t capacity, const char16_t* format, ...);

// Converts one conversion piece in place (piece holds capacity characters)
// against the next argument of cursor and answers its new length.
size_t TranslateCommand(char16_t* piece, size_t capacity, va_list* cursor);

}  // namespace GenericLib
