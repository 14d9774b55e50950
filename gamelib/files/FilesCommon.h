// Internals shared by the game's file layer: memory, locks, reports, the
// file-error channel and Windows-style path splitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "pl/thread.h"

namespace GameFiles {

// ---- memory
// Every block of the file layer (saves included) comes from the engine's
// allocator through these four functions: plain blocks through Alloc and
// Dealloc, aligned ones through MemAlign and MemAlignFree. Null when memory
// is short (or the allocator is gone); null and locked blocks are never
// freed.
void* Alloc(size_t size);
void Free(void* block);
void* AllocAligned(size_t size, size_t alignment);
void FreeAligned(void* block);

template <class T, class... Args>
T* New(Args&&... args) {
  void* p = Alloc(sizeof(T));
  if (!p) return nullptr;
  return new (p) T(std::forward<Args>(args)...);
}

template <class T>
void Delete(T* object) {
  if (!object) return;
  object->~T();
  Free(object);
}

// ---- the sector size of the working directory's drive: the unit of
// asynchronous reads and of the RAM drive's blocks. Asked once; 4096 when the
// platform cannot tell or answers something that is not a power of two of
// at least 512.
uint32_t SectorSize();

// ---- locks
using pl::ScopedLock;

// The file-open lock: serialises game file opens, the valid-archive list and
// changes of the default source and the language folder.
pl::CriticalSection& FileOpenLock();

// ---- reports of failed internal checks: they go to the engine's report
// handler (orv/Report.h), which discards them unless one is installed.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- the file-error channel (see MixerFileSystem.h). Raises the installed
// callback unless the calling thread is probing (CFileProbeScope).
void RaiseFileError(const char* text);

// ---- paths
constexpr size_t kMaxPath = 260;

// Splits a path as Windows does: drive ("X:" or empty), folder (up to and
// including the last "\" or "/"), name and extension (with its dot). False
// when the path does not fit the kMaxPath buffers.
struct SPathParts {
  char drive[3];
  char dir[kMaxPath];
  char name[kMaxPath];
  char ext[kMaxPath];
};
bool SplitPath(const char* path, SPathParts* parts);

// Bounded concatenation into a kMaxPath buffer: false when it does not fit.
// The output must not be one of the inputs.
bool JoinPath(char* out, size_t capacity, const char* a, const char* b = "", const char* c = "",
              const char* d = "", const char* e = "", const char* f = "", const char* g = "",
              const char* h = "");

// Compares paths without regard to ASCII case, "\" and "/" equal.
bool PathEquals(const char* a, const char* b);

}  // namespace GameFiles
