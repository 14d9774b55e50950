// The free file functions: opens go to the current file system, every other
// call to the file system recorded in the handle.
#include "orv/FileSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace ORV {

namespace {

// Written at start-up and when the game installs its file system; like the
// rest of the engine's start-up state it is not locked.
IFileSystem* g_pCurrentFileSystem = nullptr;

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

template <class H>
IFileSystem* Owner(H* handle) {
  return GetFileOwner(handle);
}

}  // namespace

IFileSystem* GetCurrentFileSystem() { return g_pCurrentFileSystem; }
void SetCurrentFileSystem(IFileSystem* fileSystem) { g_pCurrentFileSystem = fileSystem; }

IFileSystem* GetFileOwner(const void* handle) {
  if (!handle) return nullptr;
  IFileSystem* owner = nullptr;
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
  IFileSystem* fs = g_pCurrentFileSystem;
  return fs ? fs->fopen(name, mode) : nullptr;
}

GFile* fopen(const char* name, const char* mode) {
  if (!mode) return nullptr;
  eGFILEOPENMODE m;
  if (EqualNoCase(mode, "r") || EqualNoCase(mode, "rb")) {
    m = GFILEOPENMODE_READ;
  } else if (EqualNoCase(mode, "w") || EqualNoCase(mode, "wb")) {
    m = GFILEOPENMODE_WRITE;
  } else if (EqualNoCase(mode, "a") || EqualNoCase(mode, "a+")) {
    m = GFILEOPENMODE_APPEND;
  } else if (EqualNoCase(mode, "w+") || EqualNoCase(mode, "w+b")) {
    m = GFILEOPENMODE_READWRITE;
  } else {
    Report("ORV::fopen: unsupported open mode \"%s\" for %s\n", mode, name ? name : "(null)");
    return nullptr;
  }
  return fopen(name, m);
}

int fclose(GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fclose(file) : -1;
}

int fseek(GFile* file, int64_t offset, int origin) {
  IFileSystem* o = Owner(file);
  return o ? o->fseek(file, offset, origin) : -1;
}

unsigned fread(void* buffer, unsigned size, unsigned count, GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fread(buffer, size, count, file) : 0;
}

unsigned fwrite(const void* buffer, unsigned size, unsigned count, GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fwrite(buffer, size, count, file) : 0;
}

int fgetpos(GFile* file, int64_t* position) {
  IFileSystem* o = Owner(file);
  return o ? o->fgetpos(file, position) : -1;
}

int _feof(GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->_feof(file) : 1;
}

int64_t fsize(GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fsize(file) : -1;
}

char* fgets(char* buffer, unsigned size, GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fgets(buffer, size, file) : nullptr;
}

int fputs(const char* text, GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fputs(text, file) : -1;
}

int ftrunc(GFile* file, int64_t length) {
  IFileSystem* o = Owner(file);
  return o ? o->ftrunc(file, length) : -1;
}

int fflush(GFile* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fflush(file) : -1;
}

int64_t ftell(GFile* file) {
  IFileSystem* o = Owner(file);
  if (!o) return -1;
  int64_t position = -1;
  if (o->fgetpos(file, &position) != 0) return -1;
  return position;
}

int fputc(int character, GFile* file) {
  IFileSystem* o = Owner(file);
  if (!o) return -1;
  unsigned char byte = static_cast<unsigned char>(character);
  return o->fwrite(&byte, 1, 1, file) == 1 ? character : -1;
}

unsigned fprintf(GFile* file, const char* format, ...) {
  IFileSystem* o = Owner(file);
  if (!o || !format) return 0;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int length = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  unsigned written = 0;
  if (length > 0) {
    if (static_cast<size_t>(length) < sizeof(small)) {
      written = o->fwrite(small, 1, static_cast<unsigned>(length), file);
    } else {
      std::string text(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, copy);
      written = o->fwrite(text.data(), 1, static_cast<unsigned>(length), file);
    }
  }
  va_end(copy);
  return written;
}

// --------------------------------------------------------------- asynchronous

GFileA* fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user) {
  IFileSystem* fs = g_pCurrentFileSystem;
  return fs ? fs->fopenA(name, mode, callback, user) : nullptr;
}

GFileA* fopenA(const char* name, const char* mode, GFileACallback callback, void* user) {
  if (!mode) return nullptr;
  eGFILEOPENMODE m;
  if (EqualNoCase(mode, "r") || EqualNoCase(mode, "rb")) {
    m = GFILEOPENMODE_READ;
  } else if (EqualNoCase(mode, "w") || EqualNoCase(mode, "wb")) {
    m = GFILEOPENMODE_WRITE;
  } else if (EqualNoCase(mode, "rw") || EqualNoCase(mode, "rwb")) {
    m = GFILEOPENMODE_READWRITE;
  } else {
    Report("ORV::fopenA: unsupported open mode \"%s\" for %s\n", mode, name ? name : "(null)");
    return nullptr;
  }
  return fopenA(name, m, callback, user);
}

int fcloseA(GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fcloseA(file) : -1;
}

int fseekA(GFileA* file, int64_t offset, int origin) {
  IFileSystem* o = Owner(file);
  return o ? o->fseekA(file, offset, origin) : -1;
}

unsigned freadA(void* buffer, unsigned size, unsigned count, GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->freadA(buffer, size, count, file) : 0;
}

unsigned fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fwriteA(buffer, size, count, file) : 0;
}

int fgetposA(GFileA* file, int64_t* position) {
  IFileSystem* o = Owner(file);
  return o ? o->fgetposA(file, position) : -1;
}

int _feofA(GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->_feofA(file) : 1;
}

int64_t fsizeA(GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fsizeA(file) : -1;
}

eFileStatus fstatusA(GFileA* file) {
  IFileSystem* o = Owner(file);
  return o ? o->fstatusA(file) : eFILESTATUS_FREE;
}

eFileStatus fsyncA(GFileA* file, bool wait) {
  IFileSystem* o = Owner(file);
  return o ? o->fsyncA(file, wait) : eFILESTATUS_FREE;
}

int64_t ftellA(GFileA* file) {
  IFileSystem* o = Owner(file);
  if (!o) return -1;
  int64_t position = -1;
  if (o->fgetposA(file, &position) != 0) return -1;
  return position;
}

}  // namespace ORV
