// Files and paths.
//
// Data names arrive with "\" or "/" separators and in any letter case:
// "MEDIA\\PICTURES\\ORV.DDS" opens media/pictures/orv.dds. Every function
// here accepts both separators and resolves each name component against
// the real directory tree case-insensitively; a component that does not
// exist yet keeps the case it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pl/export.h"
#include "pl/time.h"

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

// The block size of the file system that holds the path (statvfs's
// f_bsize): the unit of sector-aligned reads. 0 when it cannot be read.
PL_API uint32_t FileSystemBlockSize(const char* path);

// The per-user data folder: $XDG_DATA_HOME when absolute, else
// ~/.local/share with the home from $HOME when absolute, else from the
// password database. Empty when no home can be found: the caller refuses
// to store the user's data rather than putting it in the program folder.
PL_API std::string UserDataHome();

// ---------------------------------------------------------------- folders

struct DirectoryEntry {
  std::string name;
  bool isDirectory;
};
// The entries of a directory, "." and ".." left out, in the order the file
// system gives them. A symbolic link is listed as what it is, not followed
// (so never as a directory). False when the directory cannot be read.
PL_API bool ListDirectory(const char* path, std::vector<DirectoryEntry>* entries);

// A file's directory record; times in local time.
struct FileStatus {
  bool isDirectory;
  bool isRegular;             // a plain file (not a folder, device, pipe or socket)
  bool readOnly;              // the owner may not write
  uint64_t size;
  SystemTime creation;        // birth time where the file system keeps it, else the last change
  SystemTime lastAccess;
  SystemTime lastWrite;
  uint64_t writeStamp;        // the last write in nanoseconds since 1970, to tell a rewritten file
};
PL_API bool GetFileStatus(const char* path, FileStatus* status);

// Space of the file system holding path, or its nearest existing parent.
struct DiskSpace {
  uint64_t unit;       // allocation unit in bytes
  uint64_t available;  // free bytes this user may fill
  uint64_t total;      // size of the file system
};
PL_API bool GetDiskSpace(const char* path, DiskSpace* space);

// ---------------------------------------------------------------- handles
//
// System file handles for positioned reads and writes, for the few writers
// that keep a file open and locked (the saves) and for readers that read at
// offsets straight into their own memory (the archives). Paths are used as given:
// resolve them first with ResolvePath. Failures give the system's error
// number (<cerrno> values) through *error.

enum class HandleMode {
  Existing,         // the file must exist
  CreateNew,        // the file must not exist yet (EEXIST otherwise)
  OpenOrCreate      // opened, created when missing
};
constexpr int kNoHandle = -1;

// Opens for reading and writing; only regular files (EISDIR, EINVAL).
PL_API int HandleOpen(const char* path, HandleMode mode, int* error);
// Opens an existing regular file for reading only (for HandleReadAt by
// readers of data files that may be write-protected).
PL_API int HandleOpenForReading(const char* path, int* error);
PL_API void HandleClose(int handle);
// Takes the exclusive advisory lock of the open file without waiting
// (EWOULDBLOCK when another open, here or in another process, holds it).
// The lock ends with the handle, also when the process dies.
PL_API bool HandleTryLock(int handle, int* error);
// True while path still names the open file (it was not replaced or
// removed since the open).
PL_API bool HandleIsNamed(int handle, const char* path);
// Reads up to size bytes at offset; answers the bytes read (fewer only at
// the end of the file) or -1.
PL_API int64_t HandleReadAt(int handle, uint64_t offset, void* buffer, uint32_t size, int* error);
// Writes all bytes at offset, or answers false.
PL_API bool HandleWriteAt(int handle, uint64_t offset, const void* buffer, uint32_t size, int* error);
PL_API bool HandleTruncate(int handle, uint64_t length, int* error);
PL_API int64_t HandleSize(int handle);
// Flushes the file's data to the medium.
PL_API bool HandleSync(int handle, int* error);
// Flushes a folder's entries to the medium (after a rename into it).
PL_API bool SyncDirectory(const char* path);

// ---------------------------------------------------------------- atomic replacement
//
// Every writer of settings, profiles and saves replaces its file the same
// way: the new contents go to a scratch file beside it, which is flushed,
// renamed over the file, and the folder flushed. A crash at any moment
// leaves the old file or the new one whole, never a mix.

// Told the name of each step ("fsync", "rename", "fsync-dir") before it is
// taken; crash tests stop the writer there.
using ReplaceStep = void (*)(const char* step);

// Lands a scratch file its writer filled through a handle: flushes the
// handle, renames scratchPath over path and flushes the folder. False when
// it did not land; the scratch file is then the caller's to remove.
PL_API bool CommitReplacement(int handle, const char* scratchPath, const char* path, ReplaceStep step = nullptr,
                              int* error = nullptr);
// Replaces the file's contents with data through the scratch file
// path + ".tmp". ownerOnly gives the file owner-only permissions (records
// that hold secrets). On failure the file is untouched and the scratch
// file removed.
PL_API bool ReplaceFile(const char* path, const void* data, size_t size, bool ownerOnly = false);

}  // namespace pl
