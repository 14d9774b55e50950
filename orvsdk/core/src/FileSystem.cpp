// The free file functions: opens go to the current file system, every other
// call to the file system recorded in the handle.
#include "orv/FileSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace ORV {

namespace {

// Written at start-up and when the game installs its file system; like the
// rest of the engine's start-up state it is not locked.
IFileSystem* g_pCurrentFileSystem = nullptr;

// Only A to Z are folded, so the result does not depend on the locale. Both strings must be
// non-null.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// C mode strings and the open mode each stands for.
struct SModeText {
  const char* text;
  eGFILEOPENMODE mode;
};
// Only the listed spellings are accepted, apart from case: "r+" and "ab", for example, are
// refused. "a+" opens in the same mode as "a".
constexpr SModeText kModeTexts[] = {
    {"r", GFILEOPENMODE_READ},       {"rb", GFILEOPENMODE_READ},       {"w", GFILEOPENMODE_WRITE},
    {"wb", GFILEOPENMODE_WRITE},     {"a", GFILEOPENMODE_APPEND},      {"a+", GFILEOPENMODE_APPEND},
    {"w+", GFILEOPENMODE_READWRITE}, {"w+b", GFILEOPENMODE_READWRITE},
};
// Asynchronous files have no append.
constexpr SModeText kModeTextsA[] = {
    {"r", GFILEOPENMODE_READ},       {"rb", GFILEOPENMODE_READ},        {"w", GFILEOPENMODE_WRITE},
    {"wb", GFILEOPENMODE_WRITE},     {"rw", GFILEOPENMODE_READWRITE},   {"rwb", GFILEOPENMODE_READWRITE},
};

// The mode of a mode string (without regard to case); false, with a report
// naming the caller, for any other text.
template <size_t N>
bool ParseMode(const char* mode, const SModeText (&table)[N], const char* caller, const char* name,
               eGFILEOPENMODE* out) {
  // The output is written only on a match, so callers must test the result before using the mode.
  for (const SModeText& t : table) {
    if (EqualNoCase(mode, t.text)) {
      *out = t.mode;
      return true;
    }
  }
  Report("%s: unsupported open mode \"%s\" for %s\n", caller, mode, name ? name : "(null)");
  return false;
}

// Calls an operation of the file system recorded in the handle; a null
// handle (no owner) answers the failure value instead.
template <class H, class R, class... P, class... A>
R CallOwner(H* file, std::type_identity_t<R> failure, R (IFileSystem::*operation)(P...), A... args) {
  // The failure parameter is a non-deduced type, so R comes from the member pointer alone and
  // literals such as -1, 0 or nullptr convert to it.
  IFileSystem* owner = GetFileOwner(file);
  return owner ? (owner->*operation)(args...) : failure;
}

// The position through the owner's fgetpos / fgetposA, or -1.
template <class H>
int64_t TellThrough(H* file, int (IFileSystem::*getpos)(H*, int64_t*)) {
  int64_t position = -1;
  // Both a null handle and a nonzero result from the owner end up as -1, so a position left behind
  // by a failed call is never returned.
  return CallOwner(file, -1, getpos, file, &position) == 0 ? position : -1;
}

}  // namespace

IFileSystem* GetCurrentFileSystem() { return g_pCurrentFileSystem; }
// Only the pointer is stored, with no transfer of ownership, and null makes later opens return
// null. Files already open keep using the file system recorded in their handle, which must
// therefore outlive them.
void SetCurrentFileSystem(IFileSystem* fileSystem) { g_pCurrentFileSystem = fileSystem; }

IFileSystem* GetFileOwner(const void* handle) {
  if (!handle) return nullptr;
  IFileSystem* owner = nullptr;
  // The owner sits one pointer into the handle, at byte 8 on a 64-bit build, so every file system
  // must lay out its synchronous and asynchronous handles that way. Copying the bytes avoids
  // needing the concrete handle type.
  std::memcpy(&owner, static_cast<const char*>(handle) + sizeof(void*), sizeof(owner));
  return owner;
}

void SetFileReportHook(FileReportHook hook) { SetReportHandler(hook); }

void FileReport(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportV(format, args);
  va_end(args);
}

// ---------------------------------------------------------------- synchronous

GFile* fopen(const char* name, eGFILEOPENMODE mode) {
  // The global is read once, so the null test and the call use the same pointer.
  IFileSystem* fs = g_pCurrentFileSystem;
  return fs ? fs->fopen(name, mode) : nullptr;
}

GFile* fopen(const char* name, const char* mode) {
  eGFILEOPENMODE m;
  // A null mode fails silently, while an unknown one is reported by ParseMode. Neither reaches the
  // file system.
  if (!mode || !ParseMode(mode, kModeTexts, "ORV::fopen", name, &m)) return nullptr;
  return fopen(name, m);
}

int fclose(GFile* file) { return CallOwner(file, -1, &IFileSystem::fclose, file); }
int fseek(GFile* file, int64_t offset, int origin) {
  return CallOwner(file, -1, &IFileSystem::fseek, file, offset, origin);
}
// Transfers answer 0 for a null handle, the same as nothing moved, while most other calls answer
// -1.
unsigned fread(void* buffer, unsigned size, unsigned count, GFile* file) {
  return CallOwner(file, 0, &IFileSystem::fread, buffer, size, count, file);
}
unsigned fwrite(const void* buffer, unsigned size, unsigned count, GFile* file) {
  return CallOwner(file, 0, &IFileSystem::fwrite, buffer, size, count, file);
}
int fgetpos(GFile* file, int64_t* position) { return CallOwner(file, -1, &IFileSystem::fgetpos, file, position); }
// A null handle counts as being at the end, so a loop that reads until the end stops instead of
// spinning.
int _feof(GFile* file) { return CallOwner(file, 1, &IFileSystem::_feof, file); }
int64_t fsize(GFile* file) { return CallOwner(file, -1, &IFileSystem::fsize, file); }
char* fgets(char* buffer, unsigned size, GFile* file) {
  return CallOwner(file, nullptr, &IFileSystem::fgets, buffer, size, file);
}
int fputs(const char* text, GFile* file) { return CallOwner(file, -1, &IFileSystem::fputs, text, file); }
int ftrunc(GFile* file, int64_t length) { return CallOwner(file, -1, &IFileSystem::ftrunc, file, length); }
int fflush(GFile* file) { return CallOwner(file, -1, &IFileSystem::fflush, file); }
int64_t ftell(GFile* file) { return TellThrough(file, &IFileSystem::fgetpos); }

// Only the low byte is written, but success returns the argument unchanged: 0x141 writes 0x41 and
// returns 0x141.
int fputc(int character, GFile* file) {
  unsigned char byte = static_cast<unsigned char>(character);
  return fwrite(&byte, 1, 1, file) == 1 ? character : -1;
}

// Formats the whole text first and passes it to the owner in a single write with an item size of
// 1, so the result counts characters. A null handle or format returns 0.
unsigned fprintf(GFile* file, const char* format, ...) {
  IFileSystem* o = GetFileOwner(file);
  if (!o || !format) return 0;
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy, made
  // beforehand.
  va_copy(copy, args);
  char small[512];
  int length = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  unsigned written = 0;
  // An empty result or a formatting error writes nothing and returns 0.
  if (length > 0) {
    // vsnprintf returns the full length even when it truncates. A text of 511 characters still
    // fits with its terminator, while 512 takes the heap path.
    if (static_cast<size_t>(length) < sizeof(small)) {
      written = o->fwrite(small, 1, static_cast<unsigned>(length), file);
    } else {
      // The extra character gives vsnprintf room for the terminator, which is left out of the
      // write below.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, copy);
      written = o->fwrite(text.data(), 1, static_cast<unsigned>(length), file);
    }
  }
  // Reached on every path after va_copy, which must be paired with its own va_end.
  va_end(copy);
  return written;
}

// --------------------------------------------------------------- asynchronous

GFileA* fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user) {
  IFileSystem* fs = g_pCurrentFileSystem;
  return fs ? fs->fopenA(name, mode, callback, user) : nullptr;
}

GFileA* fopenA(const char* name, const char* mode, GFileACallback callback, void* user) {
  eGFILEOPENMODE m;
  // The asynchronous table differs from the synchronous one: "rw" is accepted here but "w+" and
  // "a" are not.
  if (!mode || !ParseMode(mode, kModeTextsA, "ORV::fopenA", name, &m)) return nullptr;
  return fopenA(name, m, callback, user);
}

int fcloseA(GFileA* file) { return CallOwner(file, -1, &IFileSystem::fcloseA, file); }
int fseekA(GFileA* file, int64_t offset, int origin) {
  return CallOwner(file, -1, &IFileSystem::fseekA, file, offset, origin);
}
unsigned freadA(void* buffer, unsigned size, unsigned count, GFileA* file) {
  return CallOwner(file, 0, &IFileSystem::freadA, buffer, size, count, file);
}
unsigned fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file) {
  return CallOwner(file, 0, &IFileSystem::fwriteA, buffer, size, count, file);
}
int fgetposA(GFileA* file, int64_t* position) { return CallOwner(file, -1, &IFileSystem::fgetposA, file, position); }
int _feofA(GFileA* file) { return CallOwner(file, 1, &IFileSystem::_feofA, file); }
int64_t fsizeA(GFileA* file) { return CallOwner(file, -1, &IFileSystem::fsizeA, file); }
// A null handle reports the free status, for this call and for fsyncA, so neither returns an error
// code of its own.
eFileStatus fstatusA(GFileA* file) { return CallOwner(file, eFILESTATUS_FREE, &IFileSystem::fstatusA, file); }
eFileStatus fsyncA(GFileA* file, bool wait) {
  return CallOwner(file, eFILESTATUS_FREE, &IFileSystem::fsyncA, file, wait);
}
int64_t ftellA(GFileA* file) { return TellThrough(file, &IFileSystem::fgetposA); }

}  // namespace ORV
