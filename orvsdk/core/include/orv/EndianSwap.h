// Byte-order reversal of records described by a format string.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

extern "C" {
// Reverses, in place, the byte order of the fields of count consecutive
// records at data. Format items (each optionally preceded by a decimal
// repeat count n): "c" n bytes left as they are, "s" n 16-bit values,
// "i"/"f" n 32-bit values, "d"/"q" n 64-bit values, "(" ... ")" a group
// applied n times; any other character is ignored. reserved is passed on to
// groups and never used. When formatEnd is not null it receives where
// reading stopped: just past the ")" that ended the last repetition, else
// the start of format. Answers the address just past the last byte covered.
ORV_API void* GEndianSwap(void* data, void* reserved, const char* format, int count, const char** formatEnd);
}

}  // namespace ORV
