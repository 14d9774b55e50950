// The save device's file operations, over the platform's file handles
// (pl/file.h). Paths given here are real paths (already resolved with
// pl::ResolvePath).
//
// - Exclusive opens: a save file is held by one open at a time, in this
//   process or another, through the file's advisory lock, which ends with
//   the handle (also when the process dies).
// - Positioned reads and writes that finish or report why not, truncation,
//   size, and the atomic replacement of a save by its scratch file.
// - Listing the save folders and their file entries with their times.
// - Free and total space and the allocation unit of the save root's file
//   system.
// Every change on disk passes a named step first, where tests cut in.
#pragma once

#include <cstdint>
#include <string>

#include "pl/time.h"

namespace KDSaveOS {

enum class EOpen {
  Existing,           // the file must exist
  CreateIfMissing,    // created when missing
  ExistingForReading  // the file must exist; opened for reading only
};

// Opens path for reading and writing (or only reading) and takes the
// exclusive lock on the file the path names once the lock is held (a file
// replaced while this open raced for it is opened again).
// Answers the descriptor or -1; *existed tells whether the file was there
// before (CreateIfMissing). *error receives errno on failure (EWOULDBLOCK
// when another open holds the file).
int OpenExclusive(const char* path, EOpen mode, bool* existed, int* error);
// Creates (truncating) a scratch file beside a save, locked the same way.
int CreateScratch(const char* path, int* error);
void Close(int fd);

// Reads up to size bytes at offset; answers the bytes read (fewer only at
// the end of the file) or -1 with *error set.
int64_t ReadAt(int fd, uint64_t offset, void* buffer, uint32_t size, int* error);
// Writes all bytes at offset; false with *error set when that fails.
bool WriteAt(int fd, uint64_t offset, const void* buffer, uint32_t size, int* error);
bool Truncate(int fd, uint64_t length, int* error);
int64_t Size(int fd);
// Lands the filled scratch file over target (flushed, renamed, folder
// flushed); false when it did not land.
bool Commit(int scratchFd, const char* scratchPath, const char* target, int* error);

// Save results from OS errors: a damaged medium or file gives 2 (corrupt),
// anything else 6 (failure).
int ResultFromError(int error);
// The file or its folder may not be written by this process (permissions,
// a read-only file system): the file itself is not damaged.
bool IsWriteDenied(int error);

// A file's directory entry with its times in local time.
struct SFileEntry {
  uint32_t attributes;       // 0x10 directory, 0x01 read-only, 0x80 normal
  pl::SystemTime creation;   // birth time where the file system keeps it, else the last change
  pl::SystemTime lastAccess;
  pl::SystemTime lastWrite;
  uint64_t size;
  char name[260];
};
bool StatFile(const char* path, SFileEntry* entry);

// Walks the sub-directories of a directory ("." and ".." skipped).
struct SDirWalk;
SDirWalk* OpenDirWalk(const char* path);
// Next entry: directories only, or every non-directory entry.
bool NextDirectory(SDirWalk* walk, std::string* name);
bool NextFile(SDirWalk* walk, std::string* name);
void CloseDirWalk(SDirWalk* walk);

// Space of the file system holding path (or its nearest existing parent).
struct SSpace {
  uint64_t unit;       // allocation unit in bytes
  uint64_t available;  // free bytes available to this user
  uint64_t total;      // size of the file system
};
bool QuerySpace(const char* path, SSpace* space);

// Test hook: called with a step name before each change the saves make on
// disk (writes, truncation, fsync, rename) and before an open takes a save
// file's lock. Null by default.
using StepHook = void (*)(const char* step);
void SetStepHook(StepHook hook);
void Step(const char* step);

}  // namespace KDSaveOS
