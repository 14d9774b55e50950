// Files and paths.
//
// Data names arrive with "\" or "/" separators and in any letter case:
// "MEDIA\\PICTURES\\ORV.DDS" opens media/pictures/orv.dds. Every function
// here accepts both separators and resolves each name component against
// the real directory tree case-insensitively; a component that does not
// exist yet keeps the case it was given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pl/export.h"

namespace pl {

// Translates separators and resolves letter case. True when the path exists.
PL_API bool ResolvePath(const char* path, std::string* resolved);

// C stdio with the modes "rb", "r+b", "wb", "w+b", "ab" (and their text
// forms). A write open first clears the file's read-only bit.
PL_API FILE* FileOpen(const char* path, const char* mode);
PL_API int FileClose(FILE* file);
// Positions are 64-bit; origin 0 = set, 1 = current, 2 = end. 0 on success.
PL_API int FileSeek(FILE* file, int64_t offset, int origin);
PL_API int64_t FileTell(FILE* file);
PL_API int64_t FileLength(FILE* file);
PL_API bool FileTruncate(FILE* file, int64_t length);

PL_API bool FileExists(const char* path);
PL_API bool DirectoryExists(const char* path);
PL_API bool FileDelete(const char* path);
PL_API bool FileRename(const char* from, const char* to);
// Creates the directory and every missing parent.
PL_API bool MakeDirectories(const char* path);
PL_API bool RemoveDirectory(const char* path);
PL_API bool SetReadOnly(const char* path, bool readOnly);
PL_API bool GetCurrentDir(std::string* out);
PL_API bool SetCurrentDir(const char* path);

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share.
PL_API std::string UserDataHome();

}  // namespace pl
