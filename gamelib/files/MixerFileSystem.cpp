// The game's file system and the module-wide state of the file layer.
#include "gamelib/files/MixerFileSystem.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "gamelib/files/EnAsyncFile.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/files/FileCache.h"
#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixArchive.h"
#include "orv/FileSystemPC.h"

namespace {

CMixerFileSystem* g_pFileSystem = nullptr;
// Handed to the file system when AllocStaticResources creates it, so it has to be set before that
// call to have an effect.
ORV::CEngine* g_pEngine = nullptr;
std::atomic<int32_t> g_iDefaultSource{eFILESOURCE_DISK_ARCHIVE};
char g_szLanguageFolder[GameFiles::kMaxPath] = {};

// Bytes are counted on the thread that last set the hook. CountReadProgress leaves on other
// threads before it touches m_uCounter, which is a plain integer.
struct SReadProgress {
  std::atomic<PFN_ReadProgress> m_pHook{nullptr};
  std::thread::id m_oThread;
  std::atomic<bool> m_bEnabled{false};
  uint32_t m_uCounter = 0;
} g_oProgress;

SRamDriveHooks g_oRamDrive = {nullptr, nullptr, nullptr, nullptr};
// While this is null, read-mode asynchronous opens go to the previous file system too.
PFN_CreateAsyncFile g_pCreateAsyncFile = nullptr;

PFN_EngineSetFileSystem g_pEngineInstaller = nullptr;

// Installs a file system as the engine's and as the current one and answers
// the one installed before (ORV::CEngine::SetFileSystem through the
// installer the shell set; else the core's current pointer alone).
ORV::IFileSystem* SwapEngineFileSystem(ORV::CEngine* engine, ORV::IFileSystem* fileSystem) {
  if (g_pEngineInstaller) return g_pEngineInstaller(engine, fileSystem);
  ORV::IFileSystem* previous = ORV::GetCurrentFileSystem();
  ORV::SetCurrentFileSystem(fileSystem);
  return previous;
}

// Valid only for handles with a non-zero m_uKind. For the others m_pFile is a native GFile or
// GFileA, and this cast would be wrong.
CEnFile* GameFile(const SGameFileHandle* h) { return static_cast<CEnFile*>(h->m_pFile); }

// The previous file system's side of a native handle, for either handle type.
int NativeClose(ORV::GFile* file) { return ORV::fclose(file); }
int NativeClose(ORV::GFileA* file) { return ORV::fcloseA(file); }
int NativeGetPosition(ORV::GFile* file, int64_t* position) { return ORV::fgetpos(file, position); }
int NativeGetPosition(ORV::GFileA* file, int64_t* position) { return ORV::fgetposA(file, position); }
int NativeAtEnd(ORV::GFile* file) { return ORV::_feof(file); }
int NativeAtEnd(ORV::GFileA* file) { return ORV::_feofA(file); }
int64_t NativeSize(ORV::GFile* file) { return ORV::fsize(file); }
int64_t NativeSize(ORV::GFileA* file) { return ORV::fsizeA(file); }

}  // namespace

// ------------------------------------------------------------- file system

CMixerFileSystem::CMixerFileSystem()
    : m_pPrevious(nullptr), m_pOwnFileSystem(nullptr), m_bActive(false), m_pEngine(nullptr) {
  std::memset(static_cast<void*>(m_aHandles), 0, sizeof(m_aHandles));
}

CMixerFileSystem::~CMixerFileSystem() {}

// Both opens send modes 2 and 4 to the previous file system, so from them only mode 1 yields a
// usable string here; an unknown mode yields "_ERROR_".
const char* CMixerFileSystem::OpenModeString(uint32_t mode) {
  switch (mode) {
    case 1: return "rb";
    case 2: return "wb";
    case 4: return "w+b";
  }
  return "_ERROR_";
}

// Looks only at which of r, w, + and a occur; their order and letters such as b do not matter.
// "rb" gives read, "r+b" read-update, "wb" write, "w+b" read-write and "ab" append. A null mode
// means read.
uint32_t CMixerFileSystem::NativeModeFromText(const char* mode) {
  if (!mode) return ORV::GFILEOPENMODE_READ;
  bool r = std::strchr(mode, 'r') != nullptr;
  bool w = std::strchr(mode, 'w') != nullptr;
  bool plus = std::strchr(mode, '+') != nullptr;
  bool a = std::strchr(mode, 'a') != nullptr;
  if (r) {
    if (!w && !plus && !a) return ORV::GFILEOPENMODE_READ;
    // Updating an existing file keeps its contents (read-write would
    // truncate it).
    if (plus && !w && !a) return ORV::GFILEOPENMODE_READUPDATE;
    return ORV::GFILEOPENMODE_READWRITE;
  }
  if (w && !plus && !a) return ORV::GFILEOPENMODE_WRITE;
  // Reached without an r, so "a+" is append as well. Text with none of the four characters falls
  // through to read-write.
  if (a) return ORV::GFILEOPENMODE_APPEND;
  return ORV::GFILEOPENMODE_READWRITE;
}

// Puts this object in front of another file system, which stays reachable as m_pPrevious for
// native files. With an engine that is the one the engine had; without one it is a CFileSystem
// created here. The engine must therefore be set before this call.
ORV::eFileSystemResult CMixerFileSystem::Initialize() {
  m_bActive = true;
  {
    GameFiles::ScopedLock lock(m_oLock);
    std::memset(static_cast<void*>(m_aHandles), 0, sizeof(m_aHandles));
    for (int i = 0; i < kHandles; ++i) m_aHandles[i].m_uState = ORV::eFILESTATUS_FREE;
  }
  if (m_pEngine) {
    m_pPrevious = SwapEngineFileSystem(m_pEngine, this);
  } else {
    m_pOwnFileSystem = GameFiles::New<ORV::CFileSystem>();
    // Comes before SetCurrentFileSystem(this): in the other order the native file system would end
    // up as the current one. If the allocation failed, m_pPrevious is null and native opens return
    // null.
    if (m_pOwnFileSystem) m_pOwnFileSystem->Initialize();  // makes it current
    m_pPrevious = m_pOwnFileSystem;
    ORV::SetCurrentFileSystem(this);
  }
  return ORV::eFILESYSTEM_OK;
}

ORV::eFileSystemResult CMixerFileSystem::Destroy() {
  if (m_pEngine) {
    SwapEngineFileSystem(m_pEngine, m_pPrevious);
  } else {
    // Clears the current pointer only if it still names this object, so a file system installed
    // later stays in place. This happens before the own file system is deleted.
    if (ORV::GetCurrentFileSystem() == this) ORV::SetCurrentFileSystem(nullptr);
    if (m_pOwnFileSystem) {
      m_pOwnFileSystem->Destroy();
      GameFiles::Delete(m_pOwnFileSystem);
      m_pOwnFileSystem = nullptr;
    }
    m_pPrevious = nullptr;
  }
  m_bActive = false;
  return ORV::eFILESYSTEM_OK;
}

ORV::eFileSystemResult CMixerFileSystem::Update() {
  if (m_pPrevious) m_pPrevious->Update();
  for (int i = 0; i < kHandles; ++i) {
    SGameFileHandle& h = m_aHandles[i];
    // Asks without waiting. The call stores the new status in the handle, so a finished operation
    // leaves the pending state even if its user never asks.
    if (h.m_pOwner == this && h.m_uState == ORV::eFILESTATUS_PENDING)
      fsyncA(reinterpret_cast<ORV::GFileA*>(&h), false);
  }
  return ORV::eFILESYSTEM_OK;
}

// Takes the first free slot and marks it claimed under the lock, so two threads cannot get the
// same one. The owner stays null, which makes HandleOf refuse the slot until an open sets it.
// Returns null when all slots are in use.
SGameFileHandle* CMixerFileSystem::AllocHandle() {
  GameFiles::ScopedLock lock(m_oLock);
  for (int i = 0; i < kHandles; ++i) {
    if (m_aHandles[i].m_uState == ORV::eFILESTATUS_FREE) {
      SGameFileHandle& h = m_aHandles[i];
      h.m_pFile = nullptr;
      h.m_pOwner = nullptr;
      h.m_uKind = 0;
      h.m_pCallback = nullptr;
      h.m_pUser = nullptr;
      h.m_uState = ORV::eFILESTATUS_CLAIMED;
      return &h;
    }
  }
  return nullptr;
}

// Clearing the owner makes HandleOf refuse the closed handle; setting the state to free lets
// AllocHandle give the slot out again.
void CMixerFileSystem::FreeHandle(SGameFileHandle* h) {
  GameFiles::ScopedLock lock(m_oLock);
  h->m_pFile = nullptr;
  h->m_pOwner = nullptr;
  h->m_uState = ORV::eFILESTATUS_FREE;
}

// Turns the engine's opaque pointer back into a slot. The range test comes first, so m_pOwner is
// read only from memory inside the table; null and handles of another file system give null.
SGameFileHandle* CMixerFileSystem::HandleOf(const void* file) const {
  const SGameFileHandle* h = static_cast<const SGameFileHandle*>(file);
  if (h < m_aHandles || h >= m_aHandles + kHandles || h->m_pOwner != this) return nullptr;
  return const_cast<SGameFileHandle*>(h);
}

// H is GFile or GFileA and selects the matching NativeClose overload, so one body serves fclose
// and fcloseA. The slot is freed last, so no other open can take it while its file is still being
// closed.
template <class H>
int CMixerFileSystem::CloseHandle(H* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  if (h->m_uKind) {
    GameFile(h)->Close();
    GameFile(h)->Release();
  } else {
    NativeClose(static_cast<H*>(h->m_pFile));
  }
  FreeHandle(h);
  return 0;
}

// For game files a null position is accepted and nothing is stored.
template <class H>
int CMixerFileSystem::GetPosition(H* file, int64_t* position) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  if (!h->m_uKind) return NativeGetPosition(static_cast<H*>(h->m_pFile), position);
  if (position) *position = GameFile(h)->Tell();
  return 0;
}

// A handle that is not ours counts as at its end, so a loop that reads until the end stops.
template <class H>
int CMixerFileSystem::AtEnd(H* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return 1;
  if (!h->m_uKind) return NativeAtEnd(static_cast<H*>(h->m_pFile));
  return GameFile(h)->IsEOF() ? 1 : 0;
}

template <class H>
int64_t CMixerFileSystem::SizeOf(H* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  if (!h->m_uKind) return NativeSize(static_cast<H*>(h->m_pFile));
  return GameFile(h)->GetSize();
}

// Modes 2, 4, 8 and the pass-through mode open a native file through the previous file system; any
// other mode opens a CEnFile. m_uKind records the choice, and the later calls on the handle branch
// on it.
ORV::GFile* CMixerFileSystem::fopen(const char* name, ORV::eGFILEOPENMODE mode) {
  SGameFileHandle* h = AllocHandle();
  if (!h) return nullptr;
  bool ok = false;
  uint32_t m = mode;
  if (m == 2 || m == 4 || m == 8 || m == kGFILEOPENMODE_PASSTHROUGH) {
    h->m_uKind = 0;
    h->m_pFile = m_pPrevious ? m_pPrevious->fopen(name, mode) : nullptr;
    ok = h->m_pFile != nullptr;
  } else {
    h->m_uKind = 1;
    CEnFile* f = CEnFile::Create();
    if (f) {
      ok = f->Open(name, OpenModeString(m), eFILESOURCE_DEFAULT, false);
      if (ok) {
        h->m_pFile = f;
      } else {
        // The file never got into the slot, so the reference is dropped here; FreeHandle below
        // only returns the slot.
        f->Release();
      }
    }
  }
  if (!ok) {
    FreeHandle(h);
    return nullptr;
  }
  // Set only after the open has succeeded: from here on HandleOf accepts the handle.
  h->m_pOwner = this;
  h->m_uState = ORV::eFILESTATUS_OK;
  return reinterpret_cast<ORV::GFile*>(h);
}

int CMixerFileSystem::fclose(ORV::GFile* file) { return CloseHandle(file); }

// For game files the sign of an origin 2 offset is flipped: -10 from the engine, ten bytes before
// the end, becomes 10. INT64_MIN has no positive counterpart, so INT64_MAX stands in for it.
int CMixerFileSystem::fseek(ORV::GFile* file, int64_t offset, int origin) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  if (!h->m_uKind) return ORV::fseek(static_cast<ORV::GFile*>(h->m_pFile), offset, origin);
  // Engine code seeks with stdio's meaning of origin 2 (end + offset); a
  // game file counts origin 2 backwards from the end.
  if (origin == 2) return GameFile(h)->Seek(offset == INT64_MIN ? INT64_MAX : -offset, 2) ? 0 : -1;
  return GameFile(h)->Seek(offset, origin) ? 0 : -1;
}

unsigned CMixerFileSystem::fread(void* buffer, unsigned size, unsigned count, ORV::GFile* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return 0;
  if (!h->m_uKind) return ORV::fread(buffer, size, count, static_cast<ORV::GFile*>(h->m_pFile));
  return GameFile(h)->Read(buffer, size, count);
}

unsigned CMixerFileSystem::fwrite(const void* buffer, unsigned size, unsigned count, ORV::GFile* file) {
  SGameFileHandle* h = HandleOf(file);
  // A request for zero bytes is answered here and does not reach the native write. The product is
  // formed in 64 bits so that it cannot wrap to 0.
  if (!h || static_cast<uint64_t>(size) * count == 0) return 0;
  if (h->m_uKind) return 0;  // game files are read-only
  return ORV::fwrite(buffer, size, count, static_cast<ORV::GFile*>(h->m_pFile));
}

int CMixerFileSystem::fgetpos(ORV::GFile* file, int64_t* position) { return GetPosition(file, position); }
int CMixerFileSystem::_feof(ORV::GFile* file) { return AtEnd(file); }
int64_t CMixerFileSystem::fsize(ORV::GFile* file) { return SizeOf(file); }

// Game files are read one byte at a time, up to size - 1 bytes or through a newline, which is
// kept. With size 4 and the text "abcdef" the buffer gets "abc" and a zero. A size of 1 gives an
// empty string without reading.
char* CMixerFileSystem::fgets(char* buffer, unsigned size, ORV::GFile* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return nullptr;
  if (!h->m_uKind) return ORV::fgets(buffer, size, static_cast<ORV::GFile*>(h->m_pFile));
  if (!buffer || size == 0) return nullptr;
  CEnFile* f = GameFile(h);
  unsigned i = 0;
  while (i + 1 < size) {
    char c;
    if (f->Read(&c, 1, 1) != 1) {
      // Null means the end came before any byte; a last line without a newline is still returned.
      if (i == 0) return nullptr;
      break;
    }
    buffer[i++] = c;
    if (c == '\n') break;
  }
  buffer[i] = 0;
  return buffer;
}

// Game files are read-only, so they answer -1 like a bad handle; ftrunc does the same.
int CMixerFileSystem::fputs(const char* text, ORV::GFile* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h || h->m_uKind) return -1;
  return ORV::fputs(text, static_cast<ORV::GFile*>(h->m_pFile));
}

int CMixerFileSystem::ftrunc(ORV::GFile* file, int64_t length) {
  SGameFileHandle* h = HandleOf(file);
  if (!h || h->m_uKind) return -1;
  return ORV::ftrunc(static_cast<ORV::GFile*>(h->m_pFile), length);
}

int CMixerFileSystem::fflush(ORV::GFile* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  if (h->m_uKind) return 0;  // nothing buffered for writing
  return ORV::fflush(static_cast<ORV::GFile*>(h->m_pFile));
}

// -------------------------------------------------------------- asynchronous

void CMixerFileSystem::AsyncHandleCallback(void*, const int64_t& value, unsigned, int operation, void* user) {
  // The user pointer is the slot that fopenA registered, not the caller's own. The caller's
  // callback and pointer are taken from the slot, so it is told about the handle it holds and not
  // about the CEnFile behind it.
  SGameFileHandle* h = static_cast<SGameFileHandle*>(user);
  if (!h || !h->m_pCallback) return;
  int64_t v;
  unsigned status;
  // The top bit of the operation marks a failure and the rest is the operation code. A failed read
  // thus arrives as the read code with status failed and the value 1.
  int op = operation & 0x7FFFFFFF;
  if (operation & static_cast<int>(0x80000000u)) {
    status = ORV::eFILESTATUS_FAILED;
    v = 1;
  } else if (op == ORV::eFILEOP_READ || op == ORV::eFILEOP_WRITE || op == ORV::eFILEOP_SEEK) {
    status = ORV::eFILESTATUS_OK;
    // The value is passed on for reads, writes and seeks; other operations that succeed report 0.
    v = value;
  } else {
    status = ORV::eFILESTATUS_OK;
    v = 0;
  }
  h->m_pCallback(h, v, status, op, h->m_pUser);
}

ORV::GFileA* CMixerFileSystem::fopenA(const char* name, ORV::eGFILEOPENMODE mode, ORV::GFileACallback callback,
                                      void* user) {
  SGameFileHandle* h = AllocHandle();
  if (!h) return nullptr;
  // Unlike fopen, the owner is set before the open, so a callback that runs during the open
  // already has a handle the other methods accept.
  h->m_pOwner = this;
  bool ok = false;
  uint32_t m = mode;
  bool native = m == 2 || m == 4 || m == 8 || m == kGFILEOPENMODE_PASSTHROUGH || !g_pCreateAsyncFile;
  if (native) {
    h->m_uKind = 0;
    // The caller's callback goes directly to the previous file system here; the slot's m_pCallback
    // stays null and AsyncHandleCallback takes no part.
    ORV::GFileA* f = m_pPrevious ? m_pPrevious->fopenA(name, mode, callback, user) : nullptr;
    if (f) {
      h->m_pFile = f;
      h->m_uState = ORV::fstatusA(f);
      ok = true;
    }
  } else {
    h->m_uKind = 1;
    CEnFile* f = g_pCreateAsyncFile();
    if (f) {
      // Callback and user are stored before Open, because AsyncHandleCallback reads them from the
      // slot and drops the event when the callback is null.
      h->m_pCallback = callback;
      h->m_pUser = user;
      f->SetCallback(&CMixerFileSystem::AsyncHandleCallback, h);
      h->m_pFile = f;
      if (f->Open(name, OpenModeString(m), eFILESOURCE_DEFAULT, true)) {
        ok = true;
        h->m_uState = ORV::fstatusA(static_cast<ORV::GFileA*>(f->GetHandle()));
      } else {
        f->Release();
        h->m_pFile = nullptr;
      }
    }
  }
  if (!ok) {
    FreeHandle(h);
    return nullptr;
  }
  return reinterpret_cast<ORV::GFileA*>(h);
}

int CMixerFileSystem::fcloseA(ORV::GFileA* file) { return CloseHandle(file); }

// Uses the same origin 2 conversion as fseek, then refreshes the stored status.
int CMixerFileSystem::fseekA(ORV::GFileA* file, int64_t offset, int origin) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return -1;
  int result;
  if (!h->m_uKind) {
    result = ORV::fseekA(static_cast<ORV::GFileA*>(h->m_pFile), offset, origin);
  } else if (origin == 2) {
    // As fseek: the engine's origin 2 is end + offset.
    result = GameFile(h)->Seek(offset == INT64_MIN ? INT64_MAX : -offset, 2) ? 0 : -1;
  } else {
    result = GameFile(h)->Seek(offset, origin) ? 0 : -1;
  }
  // Called for its side effect: it stores the status in m_uState. Update polls only handles marked
  // pending, so an operation started here would otherwise be missed. freadA and fwriteA do the
  // same.
  fstatusA(file);
  return result;
}

unsigned CMixerFileSystem::freadA(void* buffer, unsigned size, unsigned count, ORV::GFileA* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return 0;
  unsigned result = h->m_uKind ? GameFile(h)->Read(buffer, size, count)
                               : ORV::freadA(buffer, size, count, static_cast<ORV::GFileA*>(h->m_pFile));
  fstatusA(file);
  return result;
}

unsigned CMixerFileSystem::fwriteA(const void* buffer, unsigned size, unsigned count, ORV::GFileA* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h || h->m_uKind) return 0;
  unsigned result = ORV::fwriteA(buffer, size, count, static_cast<ORV::GFileA*>(h->m_pFile));
  fstatusA(file);
  return result;
}

int CMixerFileSystem::fgetposA(ORV::GFileA* file, int64_t* position) { return GetPosition(file, position); }
int CMixerFileSystem::_feofA(ORV::GFileA* file) { return AtEnd(file); }
int64_t CMixerFileSystem::fsizeA(ORV::GFileA* file) { return SizeOf(file); }

// Asks the engine for the status of the underlying handle and caches it in the slot. A game file
// without an engine handle reports unknown, and a handle that is not ours reports free.
ORV::eFileStatus CMixerFileSystem::fstatusA(ORV::GFileA* file) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return ORV::eFILESTATUS_FREE;
  ORV::eFileStatus s;
  if (h->m_uKind) {
    ORV::GFileA* engineHandle = static_cast<ORV::GFileA*>(GameFile(h)->GetHandle());
    s = engineHandle ? ORV::fstatusA(engineHandle) : ORV::eFILESTATUS_UNKNOWN;
  } else {
    s = ORV::fstatusA(static_cast<ORV::GFileA*>(h->m_pFile));
  }
  h->m_uState = s;
  return s;
}

// Follows the same path as fstatusA but calls the engine's sync, passing on whether to wait;
// Update passes false.
ORV::eFileStatus CMixerFileSystem::fsyncA(ORV::GFileA* file, bool wait) {
  SGameFileHandle* h = HandleOf(file);
  if (!h) return ORV::eFILESTATUS_FREE;
  ORV::eFileStatus s;
  if (h->m_uKind) {
    ORV::GFileA* engineHandle = static_cast<ORV::GFileA*>(GameFile(h)->GetHandle());
    s = engineHandle ? ORV::fsyncA(engineHandle, wait) : ORV::eFILESTATUS_UNKNOWN;
  } else {
    s = ORV::fsyncA(static_cast<ORV::GFileA*>(h->m_pFile), wait);
  }
  h->m_uState = s;
  return s;
}

// Bypasses the game files even for reading. The result is the previous file system's own handle
// and not a slot of m_aHandles, so it must be used with the ORV functions; this object's methods
// would refuse it.
ORV::GFile* CMixerFileSystem::OpenNative(const char* name, const char* mode) {
  if (!m_pPrevious) return nullptr;
  return m_pPrevious->fopen(name, static_cast<ORV::eGFILEOPENMODE>(NativeModeFromText(mode)));
}

ORV::GFileA* CMixerFileSystem::OpenNativeAsync(const char* name, const char* mode, ORV::GFileACallback callback,
                                                void* user) {
  if (!m_pPrevious) return nullptr;
  return m_pPrevious->fopenA(name, static_cast<ORV::eGFILEOPENMODE>(NativeModeFromText(mode)), callback, user);
}

// ----------------------------------------------------------- module functions

void SetFilesEngine(ORV::CEngine* engine) { g_pEngine = engine; }
void SetEngineFileSystemInstaller(PFN_EngineSetFileSystem installer) { g_pEngineInstaller = installer; }

CMixerFileSystem* GetMixerFileSystem() { return g_pFileSystem; }

// May be called again: an existing file system and an async factory already set are kept. If the
// file system cannot be allocated the pointer stays null, and OpenNativeFile falls back to the
// current one.
void AllocStaticResources() {
  if (!g_pFileSystem) {
    CMixerFileSystem* fs = GameFiles::New<CMixerFileSystem>();
    if (fs) {
      // Must come before Initialize, which chooses between the engine's file system and one of its
      // own by this pointer. The global is set last, so it never points to a file system that is
      // not initialized.
      fs->SetEngine(g_pEngine);
      fs->Initialize();
      g_pFileSystem = fs;
    }
  }
  AllocFileCacheArray();
  // Read-mode asynchronous opens become asynchronous game files.
  if (!g_pCreateAsyncFile) g_pCreateAsyncFile = &CEnAsyncFile::CreateAsyncFile;
}

// The file system goes last, so it is still installed while the RAM drive shuts down and the
// caches are released.
void FreeStaticResources() {
  if (g_oRamDrive.Shutdown) g_oRamDrive.Shutdown();
  FreeFileCacheArray();
  CMixerRTLib::ResetCache();
  if (g_pFileSystem) {
    g_pFileSystem->Destroy();
    GameFiles::Delete(g_pFileSystem);
    g_pFileSystem = nullptr;
  }
}

bool HasFileCache() { return GetFileCacheArray() != nullptr; }

void SetDefaultFileSource(int32_t source) {
  // Holding the open lock keeps the default from changing while another thread holds that lock.
  // GetDefaultFileSource takes no lock and relies on the atomic.
  GameFiles::ScopedLock lock(GameFiles::FileOpenLock());
  g_iDefaultSource = source;
}

int32_t GetDefaultFileSource() { return g_iDefaultSource; }

const char* GetPlatformFolder() { return "PC_ORV"; }

void SetLanguageFolder(const char* name) {
  GameFiles::ScopedLock lock(GameFiles::FileOpenLock());
  g_szLanguageFolder[0] = 0;
  if (name) {
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // longer names are cut. A null name leaves the folder empty.
    std::strncpy(g_szLanguageFolder, name, sizeof(g_szLanguageFolder) - 1);
    g_szLanguageFolder[sizeof(g_szLanguageFolder) - 1] = 0;
  }
}

// Copies under the lock instead of returning a pointer, so a later SetLanguageFolder cannot change
// the text the caller holds. A small buffer gets a shortened, terminated name.
void GetLanguageFolder(char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  GameFiles::ScopedLock lock(GameFiles::FileOpenLock());
  std::strncpy(out, g_szLanguageFolder, capacity - 1);
  out[capacity - 1] = 0;
}

// The calling thread becomes the one whose reads are counted, so this has to be called from the
// thread the hook should run on.
void SetReadProgressCallback(PFN_ReadProgress hook) {
  g_oProgress.m_oThread = std::this_thread::get_id();
  g_oProgress.m_pHook = hook;
}

void EnableReadProgress(bool on) {
  g_oProgress.m_bEnabled = on;
  g_oProgress.m_uCounter = 0;
}

// Calls the hook once more than 4096 bytes have gathered: 3000 and 1000 make 4000 and stay silent,
// 97 more make 4097 and call it. The excess is dropped, so one large read gives a single call.
// While progress is disabled the bytes are still counted, but no call is made.
void CountReadProgress(uint64_t bytes) {
  if (bytes < 1 || std::this_thread::get_id() != g_oProgress.m_oThread) return;
  uint64_t c = g_oProgress.m_uCounter + bytes;
  if (c > 4096) {
    g_oProgress.m_uCounter = 0;
    // Read once into a local, so the null test and the call use the same pointer even if another
    // thread changes the hook.
    PFN_ReadProgress hook = g_oProgress.m_pHook;
    if (g_oProgress.m_bEnabled && hook) hook();
  } else {
    g_oProgress.m_uCounter = static_cast<uint32_t>(c);
  }
}

// The table is copied, so the caller's structure need not stay alive. Null removes all hooks.
void SetRamDriveHooks(const SRamDriveHooks* hooks) {
  if (hooks) {
    g_oRamDrive = *hooks;
  } else {
    g_oRamDrive = SRamDriveHooks{nullptr, nullptr, nullptr, nullptr};
  }
}

const void* RamDriveFind(const char* name, int64_t* size) {
  if (!g_oRamDrive.FindData) return nullptr;
  return g_oRamDrive.FindData(name, size);
}

// Prefers the hook that also hands out a pin, to be given back through RamDriveRelease. Without
// that hook it falls back to the plain lookup and the pin stays null.
const void* RamDriveAcquire(const char* name, int64_t* size, void** pin) {
  *pin = nullptr;
  if (g_oRamDrive.AcquireData) return g_oRamDrive.AcquireData(name, size, pin);
  return RamDriveFind(name, size);
}

// Does nothing for a null pin, so callers can release after a plain lookup or a miss without
// checking.
void RamDriveRelease(void* pin) {
  if (pin && g_oRamDrive.ReleaseData) g_oRamDrive.ReleaseData(pin);
}

// Null is allowed: read-mode asynchronous opens then go native until the next AllocStaticResources
// puts the standard factory back.
void SetAsyncFileFactory(PFN_CreateAsyncFile factory) { g_pCreateAsyncFile = factory; }

// Tries the module's active file system first, then whatever is current. Returns null when there
// is neither.
ORV::GFile* OpenNativeFile(const char* name, const char* mode) {
  if (g_pFileSystem && g_pFileSystem->IsActive()) return g_pFileSystem->OpenNative(name, mode);
  ORV::IFileSystem* fs = ORV::GetCurrentFileSystem();
  if (!fs) return nullptr;
  // Calling fopen on a mixer file system in read mode would open a game file, so its OpenNative is
  // used to reach the file system behind it.
  if (CMixerFileSystem* mixer = dynamic_cast<CMixerFileSystem*>(fs)) return mixer->OpenNative(name, mode);
  return fs->fopen(name, static_cast<ORV::eGFILEOPENMODE>(CMixerFileSystem::NativeModeFromText(mode)));
}
