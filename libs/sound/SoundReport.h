// The sound library's diagnostic reports: "[Sound] where: text" to the
// engine's report hook. They never change what the library does.
#pragma once

namespace SoundLib {

void Report(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Case-insensitive comparison of two narrow names.
bool SameName(const char* a, const char* b);

// Copies text into a fixed field of `capacity` characters (terminator
// included); false, with nothing written, when it does not fit.
bool CopyName(char* field, unsigned capacity, const char* text);

}  // namespace SoundLib
