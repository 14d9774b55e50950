// Internals shared by the game's file layer.
#include "gamelib/files/FilesCommon.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "gamelib/files/MixerFileSystem.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "pl/file.h"

namespace GameFiles {

// A zero size is raised to one byte, so the allocator is never asked for an empty block.
void* Alloc(size_t size) {
  ORV::IAllocator* allocator = ORV::IAllocator::Instance();
  return allocator ? allocator->Alloc(size ? size : 1, __FILE__, __LINE__, __func__, ORV::eAllocType_Untyped)
                   : nullptr;
}

void Free(void* block) {
  if (!block || ORV::IsMemoryLocked(block)) return;
  if (ORV::IAllocator* allocator = ORV::IAllocator::Instance())
    allocator->Dealloc(block, __FILE__, __LINE__, __func__, ORV::eAllocType_Untyped);
}

void* AllocAligned(size_t size, size_t alignment) {
  return ORV::GMemAlignedAlloc(size, alignment, __FILE__, __LINE__, __func__);
}

void FreeAligned(void* block) { ORV::GMemAlignedFree(block, __FILE__, __LINE__, __func__); }

uint32_t SectorSize() {
  static const uint32_t s_uSize = [] {
    uint32_t n = pl::FileSystemBlockSize(".");
    // n & (n - 1) clears the lowest set bit, so only a power of two leaves zero: 4096 & 4095 is 0,
    // while 1536 & 1535 is 1024 and gives the fallback.
    bool usable = n >= 512 && (n & (n - 1)) == 0;
    return usable ? n : 4096u;
  }();
  return s_uSize;
}

namespace {
std::atomic<PFN_FileErrorCallback> g_pFileError{nullptr};
// Counts nested probe scopes per thread, so probing on one thread does not hold back errors raised
// on another.
thread_local int t_iProbeDepth = 0;
}  // namespace

// The lock is built on first use, so code that runs during static initialisation can already take
// it.
pl::CriticalSection& FileOpenLock() {
  static pl::CriticalSection s_oLock;
  return s_oLock;
}

void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ORV::ReportV(format, args);
  va_end(args);
}

void RaiseFileError(const char* text) {
  if (t_iProbeDepth > 0) {
    Report("file error while probing: %s", text ? text : "");
    return;
  }
  // The pointer is read once: a SetFileErrorCallback(nullptr) from another thread between the test
  // and the call cannot make this call go through null.
  PFN_FileErrorCallback cb = g_pFileError;
  if (cb) cb(text ? text : "");
}

// Each part is a piece of the input, so the length check is what keeps the copies below within
// their buffers. "C:\data\a.b.txt" gives "C:", "\data\", "a.b" and ".txt". On failure all four
// parts are empty strings.
bool SplitPath(const char* path, SPathParts* parts) {
  parts->drive[0] = parts->dir[0] = parts->name[0] = parts->ext[0] = 0;
  if (!path) return false;
  size_t len = std::strlen(path);
  if (len >= kMaxPath) return false;
  const char* p = path;
  if (len >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    parts->drive[0] = path[0];
    parts->drive[1] = ':';
    parts->drive[2] = 0;
    p += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* file = p;
  if (lastSep) {
    size_t n = static_cast<size_t>(lastSep + 1 - p);
    std::memcpy(parts->dir, p, n);
    parts->dir[n] = 0;
    file = lastSep + 1;
  }
  // The search starts after the last separator, so a dot in a folder name does not begin an
  // extension: "a.b\c" has the name "c" and no extension. A file called ".cfg" has an empty name.
  const char* dot = std::strrchr(file, '.');
  size_t nameLen = dot ? static_cast<size_t>(dot - file) : std::strlen(file);
  std::memcpy(parts->name, file, nameLen);
  parts->name[nameLen] = 0;
  if (dot) std::strcpy(parts->ext, dot);
  return true;
}

bool JoinPath(char* out, size_t capacity, const char* a, const char* b, const char* c, const char* d, const char* e,
              const char* f, const char* g, const char* h) {
  const char* parts[8] = {a, b, c, d, e, f, g, h};
  size_t pos = 0;
  for (const char* s : parts) {
    if (!s) continue;
    size_t n = std::strlen(s);
    // The >= keeps a byte for the terminator: a buffer of 260 takes at most 259 characters. A
    // result that does not fit is emptied, not left cut short.
    if (pos + n >= capacity) {
      if (capacity) out[0] = 0;
      return false;
    }
    std::memcpy(out + pos, s, n);
    pos += n;
  }
  if (capacity) out[pos] = 0;
  return capacity > 0;
}

// Null equals nothing, not even another null.
bool PathEquals(const char* a, const char* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
    if (ca == '/') ca = '\\';
    if (cb == '/') cb = '\\';
    if (ca != cb) return false;
    // The two characters are equal here, so a zero means that both strings ended together.
    if (!ca) return true;
  }
}

}  // namespace GameFiles

// ---------------------------------------------------------- file-error channel

void SetFileErrorCallback(PFN_FileErrorCallback callback) { GameFiles::g_pFileError = callback; }

// Scopes may nest; errors reach the callback again once the outermost one ends. A scope must end
// on the thread that began it, because the counter belongs to the thread.
CFileProbeScope::CFileProbeScope() { ++GameFiles::t_iProbeDepth; }
CFileProbeScope::~CFileProbeScope() { --GameFiles::t_iProbeDepth; }
bool CFileProbeScope::IsProbing() { return GameFiles::t_iProbeDepth > 0; }
