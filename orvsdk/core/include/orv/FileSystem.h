// The engine's file interface.
//
// Every file the engine or the game reads or writes goes through one
// abstract file system, IFileSystem, reached through the free functions
// below (ORV::fopen, ORV::fread, ...). An open goes to the current file
// system; every other call goes to the file system that opened the handle,
// whichever is current by then. The game module installs a file system of
// its own that implements the same interface, so the order of the virtual
// operations and the handle layout rule are a contract between modules.
//
// Handle layout rule: every implementation's handle record, synchronous
// (GFile) or asynchronous (GFileA), begins with two pointer-sized words:
//   1. the implementation's native handle,
//   2. the owning IFileSystem*.
// The free functions find the file system to call through the second word.
//
// Positions, seek offsets and truncation lengths are 64-bit everywhere, so
// files of 2 GiB and more work.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"
#include "orv/Report.h"

namespace ORV {

class IFileSystem;

// Open modes (stored values; other modules pass them through).
enum eGFILEOPENMODE : uint32_t {
  GFILEOPENMODE_READ = 1,       // "rb"
  GFILEOPENMODE_WRITE = 2,      // "wb": create or truncate
  GFILEOPENMODE_READWRITE = 4,  // "w+b": create or truncate
  GFILEOPENMODE_APPEND = 8,     // "ab"
  // Update an existing file without truncating it ("r+b"). Served by the
  // engine's own file system; the game's file system never routes it there
  // from fopen (its disk streams open it directly).
  GFILEOPENMODE_READUPDATE = 16,
};

enum eFileSystemResult : int32_t {
  eFILESYSTEM_OK = 1,
};

// State of a file table entry and of an asynchronous file.
enum eFileStatus : uint32_t {
  eFILESTATUS_UNKNOWN = 0,     // before Initialize / finished request of no known kind
  eFILESTATUS_FREE = 1,
  eFILESTATUS_PENDING = 2,     // an asynchronous request is in flight
  eFILESTATUS_OK = 3,          // open / last request succeeded
  eFILESTATUS_FAILED = 4,      // last request failed
  eFILESTATUS_CLAIMED = 6,     // claimed by an open in progress
  eFILESTATUS_OPENFAILED = 7,  // an asynchronous open failed, closing
};

// Operation codes of asynchronous requests, also passed to the callback.
enum eFileOperation : int32_t {
  eFILEOP_NONE = 1,
  eFILEOP_OPEN = 2,
  eFILEOP_READ = 3,
  eFILEOP_WRITE = 4,
  eFILEOP_SEEK = 5,
  eFILEOP_CLOSE = 6,
};

// Opaque handles. Only the leading two words are common (see above).
struct GFile;
struct GFileA;

// Completion callback of asynchronous files: (file handle, value, new
// status, operation, user value given to fopenA).
typedef void (*GFileACallback)(void* file, const int64_t& value, unsigned int status, int operation,
                               void* user);

class ORV_API IFileSystem {
 public:
  virtual ~IFileSystem() {}
  virtual eFileSystemResult Initialize() = 0;
  virtual eFileSystemResult Destroy() = 0;
  virtual eFileSystemResult Update() = 0;
  virtual GFile* fopen(const char* name, eGFILEOPENMODE mode) = 0;
  virtual int fclose(GFile* file) = 0;
  virtual int fseek(GFile* file, int64_t offset, int origin) = 0;
  virtual unsigned fread(void* buffer, unsigned size, unsigned count, GFile* file) = 0;
  virtual unsigned fwrite(const void* buffer, unsigned size, unsigned count, GFile* file) = 0;
  virtual int fgetpos(GFile* file, int64_t* position) = 0;
  virtual int _feof(GFile* file) = 0;
  virtual int64_t fsize(GFile* file) = 0;
  virtual char* fgets(char* buffer, unsigned size, GFile* file) = 0;
  virtual int fputs(const char* text, GFile* file) = 0;
  virtual int ftrunc(GFile* file, int64_t length) = 0;
  virtual int fflush(GFile* file) = 0;
  virtual GFileA* fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user) = 0;
  virtual int fcloseA(GFileA* file) = 0;
  virtual int fseekA(GFileA* file, int64_t offset, int origin) = 0;
  virtual unsigned freadA(void* buffer, unsigned size, unsigned count, GFileA* file) = 0;
  virtual unsigned fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file) = 0;
  virtual int fgetposA(GFileA* file, int64_t* position) = 0;
  virtual int _feofA(GFileA* file) = 0;
  virtual int64_t fsizeA(GFileA* file) = 0;
  virtual eFileStatus fstatusA(GFileA* file) = 0;
  virtual eFileStatus fsyncA(GFileA* file, bool wait) = 0;
};

// The current file system: set by CPCFileSystem::Initialize (and cleared
// by its Destroy), and by the engine facade's file-system setter.
ORV_API IFileSystem* GetCurrentFileSystem();
ORV_API void SetCurrentFileSystem(IFileSystem* fileSystem);

// The owner recorded in a handle's second word (null for a null handle).
ORV_API IFileSystem* GetFileOwner(const void* handle);

// ---- free functions: an open goes to the current file system, the rest to
// the handle's owner. A null handle, or no current file system, fails.
ORV_API GFile* fopen(const char* name, eGFILEOPENMODE mode);
// C mode strings, compared without regard to case: "r"/"rb" read, "w"/"wb"
// write, "a"/"a+" append, "w+"/"w+b" read-write; anything else (the C
// read-and-update modes among them) is refused with null.
ORV_API GFile* fopen(const char* name, const char* mode);
ORV_API int fclose(GFile* file);
ORV_API int fseek(GFile* file, int64_t offset, int origin);
ORV_API unsigned fread(void* buffer, unsigned size, unsigned count, GFile* file);
ORV_API unsigned fwrite(const void* buffer, unsigned size, unsigned count, GFile* file);
ORV_API int fgetpos(GFile* file, int64_t* position);
ORV_API int _feof(GFile* file);
ORV_API int64_t fsize(GFile* file);
ORV_API char* fgets(char* buffer, unsigned size, GFile* file);
ORV_API int fputs(const char* text, GFile* file);
ORV_API int ftrunc(GFile* file, int64_t length);
ORV_API int fflush(GFile* file);
// The position, or -1 when the owner's fgetpos fails.
ORV_API int64_t ftell(GFile* file);
// Writes the low byte; answers the character, or -1 when it was not written.
ORV_API int fputc(int character, GFile* file);
// Formats like printf and writes the text without its terminator; answers
// the owner's fwrite result (0 for an empty text).
ORV_API unsigned fprintf(GFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Asynchronous files. Mode strings: "r"/"rb" read, "w"/"wb" write,
// "rw"/"rwb" read-write; there is no asynchronous append.
ORV_API GFileA* fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user);
ORV_API GFileA* fopenA(const char* name, const char* mode, GFileACallback callback, void* user);
ORV_API int fcloseA(GFileA* file);
ORV_API int fseekA(GFileA* file, int64_t offset, int origin);
ORV_API unsigned freadA(void* buffer, unsigned size, unsigned count, GFileA* file);
ORV_API unsigned fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file);
ORV_API int fgetposA(GFileA* file, int64_t* position);
ORV_API int _feofA(GFileA* file);
ORV_API int64_t fsizeA(GFileA* file);
ORV_API eFileStatus fstatusA(GFileA* file);
ORV_API eFileStatus fsyncA(GFileA* file, bool wait);
ORV_API int64_t ftellA(GFileA* file);

// Diagnostics of the file layer go to the engine's report handler
// (orv/Report.h); these names forward to it. SetFileReportHook installs the
// one report handler, so the hook also sees the engine's other reports.
using FileReportHook = ReportHandler;
ORV_API void SetFileReportHook(FileReportHook hook);
ORV_API void FileReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ORV
