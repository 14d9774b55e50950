// The game's file system. It takes the engine's file interface over: reads
// go to the game's file objects (Mix archives, disk, RAM drive, with
// platform and language variants of the path); writes, read-write and
// append opens go unchanged to the file system installed before it.
//
// This header also holds the module-wide state of the game's file layer:
// static resources, default file source, language folder, file-error
// callback and read-progress hook.
#pragma once

#include <cstdint>

#include "orv/FileSystem.h"
#include "pl/thread.h"

namespace ORV {
class CEngine;
class CFileSystem;
}  // namespace ORV

class CEnFile;

// File sources of a game file open.
enum eFILESOURCE : int32_t {
  eFILESOURCE_DEFAULT = 0,
  eFILESOURCE_ARCHIVE = 1,
  eFILESOURCE_DISK = 2,
  eFILESOURCE_DISK_ARCHIVE = 3,  // disk first
  eFILESOURCE_ARCHIVE_DISK = 4,  // archives first
};

// The open mode the engine never uses for reading; it goes to the previous
// file system like the write modes.
constexpr uint32_t kGFILEOPENMODE_PASSTHROUGH = 22;

// Callback of the game's asynchronous file objects: (file, value, count,
// operation, user). The top bit of the operation marks a failure.
typedef void (*PFN_GameAsyncCallback)(void* file, const int64_t& value, unsigned count, int operation, void* user);

// One record of the handle table; its address is the GFile*/GFileA*.
struct SGameFileHandle {
  void* m_pFile;               // native handle of the previous file system, or CEnFile*
  ORV::IFileSystem* m_pOwner;  // this file system while in use, null when free
  volatile uint32_t m_uState;  // 1 free, 6 reserved, 3 open; asynchronous: last eFileStatus
  uint8_t m_uKind;             // 1 game file object, 0 native handle
  ORV::GFileACallback m_pCallback;
  void* m_pUser;
};

class CMixerFileSystem : public ORV::IFileSystem {
 public:
  static constexpr int kHandles = 16;

  CMixerFileSystem();
  ~CMixerFileSystem() override;

  // Before Initialize: the engine into which the file system installs
  // itself; without one it serves the previous side with its own
  // ORV::CFileSystem.
  void SetEngine(ORV::CEngine* engine) { m_pEngine = engine; }
  ORV::IFileSystem* GetPreviousFileSystem() const { return m_pPrevious; }
  bool IsActive() const { return m_bActive; }

  ORV::eFileSystemResult Initialize() override;
  ORV::eFileSystemResult Destroy() override;
  ORV::eFileSystemResult Update() override;
  ORV::GFile* fopen(const char* name, ORV::eGFILEOPENMODE mode) override;
  int fclose(ORV::GFile* file) override;
  int fseek(ORV::GFile* file, int64_t offset, int origin) override;
  unsigned fread(void* buffer, unsigned size, unsigned count, ORV::GFile* file) override;
  unsigned fwrite(const void* buffer, unsigned size, unsigned count, ORV::GFile* file) override;
  int fgetpos(ORV::GFile* file, int64_t* position) override;
  int _feof(ORV::GFile* file) override;
  int64_t fsize(ORV::GFile* file) override;
  char* fgets(char* buffer, unsigned size, ORV::GFile* file) override;
  int fputs(const char* text, ORV::GFile* file) override;
  int ftrunc(ORV::GFile* file, int64_t length) override;
  int fflush(ORV::GFile* file) override;
  ORV::GFileA* fopenA(const char* name, ORV::eGFILEOPENMODE mode, ORV::GFileACallback callback,
                      void* user) override;
  int fcloseA(ORV::GFileA* file) override;
  int fseekA(ORV::GFileA* file, int64_t offset, int origin) override;
  unsigned freadA(void* buffer, unsigned size, unsigned count, ORV::GFileA* file) override;
  unsigned fwriteA(const void* buffer, unsigned size, unsigned count, ORV::GFileA* file) override;
  int fgetposA(ORV::GFileA* file, int64_t* position) override;
  int _feofA(ORV::GFileA* file) override;
  int64_t fsizeA(ORV::GFileA* file) override;
  ORV::eFileStatus fstatusA(ORV::GFileA* file) override;
  ORV::eFileStatus fsyncA(ORV::GFileA* file, bool wait) override;

  // Opens a disk file through the previous file system with a stdio mode
  // text ("r" alone reads; "r" with "w", "+" or "a" is read-write; "w"
  // alone writes; anything else is read-write).
  ORV::GFile* OpenNative(const char* name, const char* mode);
  ORV::GFileA* OpenNativeAsync(const char* name, const char* mode, ORV::GFileACallback callback, void* user);

  static const char* OpenModeString(uint32_t mode);
  static uint32_t NativeModeFromText(const char* mode);

 private:
  SGameFileHandle* AllocHandle();
  void FreeHandle(SGameFileHandle* handle);
  SGameFileHandle* HandleOf(const void* file) const;
  // What synchronous and asynchronous handles (H: GFile or GFileA) do alike:
  // a game file object answers itself, a native handle asks the previous
  // file system.
  template <class H>
  int CloseHandle(H* file);
  template <class H>
  int GetPosition(H* file, int64_t* position);
  template <class H>
  int AtEnd(H* file);
  template <class H>
  int64_t SizeOf(H* file);
  static void AsyncHandleCallback(void* file, const int64_t& value, unsigned count, int operation, void* user);

  SGameFileHandle m_aHandles[32];  // only the first kHandles are used
  ORV::IFileSystem* m_pPrevious;
  ORV::CFileSystem* m_pOwnFileSystem;  // previous side when no engine is known
  bool m_bActive;
  pl::CriticalSection m_oLock;
  ORV::CEngine* m_pEngine;
};

// ---- module functions
// The engine the game shell stored; used by AllocStaticResources.
void SetFilesEngine(ORV::CEngine* engine);
// How the file system installs itself into an engine and gets the previous
// one back. The game shell, which links the engine facade, sets this to a
// call of ORV::CEngine::SetFileSystem; until then the core's current file
// system is switched directly (the engine's own pointer is not updated).
typedef ORV::IFileSystem* (*PFN_EngineSetFileSystem)(ORV::CEngine* engine, ORV::IFileSystem* fileSystem);
void SetEngineFileSystemInstaller(PFN_EngineSetFileSystem installer);
// Creates the file-system singleton and the ten file caches (once).
void AllocStaticResources();
// Frees the RAM drive, the caches, the open archives and the singleton.
void FreeStaticResources();
bool HasFileCache();
CMixerFileSystem* GetMixerFileSystem();

void SetDefaultFileSource(int32_t source);
int32_t GetDefaultFileSource();
// The platform folder inserted before file names: "PC_ORV".
const char* GetPlatformFolder();
void SetLanguageFolder(const char* name);
// Copies the language folder (empty when none) into out (kMaxPath bytes).
void GetLanguageFolder(char* out, size_t capacity);

// The file layer's data-error channel. The callback receives "Mix file
// damaged!", "IOERR_TEST_READ_", an empty text (short disk read before the
// end) or the path of a file for which no archive exists while the default
// source is archives. The game's handler does not return.
typedef void (*PFN_FileErrorCallback)(const char* text);
void SetFileErrorCallback(PFN_FileErrorCallback callback);

// While an object of this class lives on a thread, file errors raised on
// that thread do not reach the callback: opening a file that may be missing
// ("probing") must not be fatal. Scopes nest.
class CFileProbeScope {
 public:
  CFileProbeScope();
  ~CFileProbeScope();
  CFileProbeScope(const CFileProbeScope&) = delete;
  CFileProbeScope& operator=(const CFileProbeScope&) = delete;
  static bool IsProbing();
};

// Read-progress hook: called by the thread that installed it once more than
// 4096 bytes were read since the last call, while enabled.
typedef void (*PFN_ReadProgress)();
void SetReadProgressCallback(PFN_ReadProgress hook);
void EnableReadProgress(bool on);
// Counts bytes read by the calling thread (CEnFile::Read).
void CountReadProgress(uint64_t bytes);

// Hooks of the parts that plug into the file layer.
// RAM drive: FindData answers the block of a preloaded file (name after any
// ":" prefix), with its size, or null; Shutdown frees the drive.
// AcquireData answers the same and pins the block for a reader until
// ReleaseData gets the pin back (an unload meanwhile frees nothing the
// reader still reads); without them game files read the FindData block.
struct SRamDriveHooks {
  const void* (*FindData)(const char* name, int64_t* size);
  void (*Shutdown)();
  const void* (*AcquireData)(const char* name, int64_t* size, void** pin);
  void (*ReleaseData)(void* pin);
};
void SetRamDriveHooks(const SRamDriveHooks* hooks);
const void* RamDriveFind(const char* name, int64_t* size);
// A pinned lookup; *pin (null when the drive pins nothing) goes back
// through RamDriveRelease.
const void* RamDriveAcquire(const char* name, int64_t* size, void** pin);
void RamDriveRelease(void* pin);

// Asynchronous game files: creates a closed asynchronous file object. Until
// one is installed, read-mode asynchronous opens go to the previous file
// system (disk files only).
typedef CEnFile* (*PFN_CreateAsyncFile)();
void SetAsyncFileFactory(PFN_CreateAsyncFile factory);

// A disk file through the singleton's previous file system (or the current
// engine file system when there is no singleton).
ORV::GFile* OpenNativeFile(const char* name, const char* mode);
