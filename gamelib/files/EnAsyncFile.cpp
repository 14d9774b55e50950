// The asynchronous game file.
#include "gamelib/files/EnAsyncFile.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"

using GameFiles::JoinPath;
using GameFiles::kMaxPath;
using GameFiles::SPathParts;

namespace {

// Top bit of an int, or-ed into an operation code to mark it failed. The client therefore sees a
// negative operation for a failure and can mask the bit off to learn which operation it was.
constexpr int kFailed = static_cast<int>(0x80000000u);

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

CEnAsyncFile* FileOf(void* user) { return static_cast<CEnAsyncFile*>(user); }

// The engine's callbacks: a disk file, a stored entry inside its archive
// file, a compressed entry. One state machine serves all three.
void CEnAsyncFile_AsyncOpCallBack(void* file, const int64_t& value, unsigned status, int operation, void* user) {
  FileOf(user)->OnEngine(file, value, status, operation);
}
void CEnAsyncFile_AsyncMOpCallBack(void* file, const int64_t& value, unsigned status, int operation, void* user) {
  FileOf(user)->OnEngine(file, value, status, operation);
}
void CEnAsyncFile_AsyncMPOpCallBack(void* file, const int64_t& value, unsigned status, int operation, void* user) {
  FileOf(user)->OnEngine(file, value, status, operation);
}

}  // namespace

// ------------------------------------------------------------------ lifetime

CEnFile* CEnAsyncFile::CreateAsyncFile() { return GameFiles::New<CEnAsyncFile>(); }

// A sector start of -1 means no sector is held, since 0 is a valid start. The item size begins at
// 1 because FinishRead divides by it.
CEnAsyncFile::CEnAsyncFile()
    : m_pfnCallback(nullptr),
      m_pUser(nullptr),
      m_pHandle(nullptr),
      m_eKind(eKIND_NONE),
      m_oEntry(),
      m_pArchive(nullptr),
      m_uSectorSize(GameFiles::SectorSize()),
      m_pSector(nullptr),
      m_iBase(0),
      m_iLength(0),
      m_iFilePos(0),
      m_iLogical(0),
      m_iSectorStart(-1),
      m_uSectorValid(0),
      m_pDest(nullptr),
      m_uItemSize(1),
      m_uWanted(0),
      m_uRemaining(0),
      m_eStage(eSTAGE_IDLE),
      m_bOpening(false),
      m_bOpenFailed(false),
      m_bInOpen(false),
      m_iDeferredOperation(0),
      m_iDeferredValue(0),
      m_bClosing(false),
      m_pPacked(nullptr),
      m_uPackedStart(0),
      m_pDecoded(nullptr),
      m_uDecodedSize(0),
      m_uDecodedPos(0) {
  m_szName[0] = 0;
}

// A compressed entry that failed to decode has neither a handle nor decoded bytes but still holds
// a user of its archive. Testing IsOpen alone would leave that user unreleased.
CEnAsyncFile::~CEnAsyncFile() {
  if (IsOpen() || m_pArchive) Close();
}

const char* CEnAsyncFile::GetName() { return m_szName; }

bool CEnAsyncFile::SetCallback(PFN_GameAsyncCallback callback, void* user) {
  m_pfnCallback = callback;
  m_pUser = user;
  return true;
}

// A compressed entry is open through its handle while its bytes load and through the decoded
// buffer afterwards. True does not mean ready: the handle is set while the open's completion may
// still be pending.
bool CEnAsyncFile::IsOpen() { return m_pHandle != nullptr || m_pDecoded != nullptr; }

// While Open runs, a single operation and value are kept for later and the count is dropped, so a
// later notification in that span replaces an earlier one. Outside Open the client's callback runs
// inside this call and may start the next operation, which is why callers set the stage to idle
// first.
void CEnAsyncFile::Notify(int operation, int64_t value, uint32_t count) {
  if (m_bInOpen) {
    // An open that completes at once is reported after Open leaves the
    // file-open lock: the client's callback runs under no lock of ours.
    m_iDeferredOperation = operation;
    m_iDeferredValue = value;
    return;
  }
  if (m_pfnCallback) m_pfnCallback(this, value, count, operation, m_pUser);
}

// The sector buffer comes from the aligned allocator and must go back through its own free. The
// region's base and length and the archive user are left to the caller.
void CEnAsyncFile::FreeBuffers() {
  GameFiles::FreeAligned(m_pSector);
  GameFiles::Free(m_pPacked);
  GameFiles::Free(m_pDecoded);
  m_pSector = m_pPacked = m_pDecoded = nullptr;
  m_uDecodedSize = m_uDecodedPos = 0;
  m_iSectorStart = -1;
  m_uSectorValid = 0;
  m_iFilePos = m_iLogical = 0;
}

bool CEnAsyncFile::Close() {
  // Both values are taken before anything is torn down: GetSize depends on the kind, and the close
  // notification reports the size the file had.
  bool wasOpen = IsOpen();
  int64_t size = GetSize();
  m_bClosing = true;  // a completion the engine still delivers starts nothing
  if (m_pHandle) {
    ORV::GFileA* h = m_pHandle;
    m_pHandle = nullptr;
    ORV::fcloseA(h);
  }
  m_bClosing = false;
  FreeBuffers();
  m_eStage = eSTAGE_IDLE;
  m_eKind = eKIND_NONE;
  m_iBase = m_iLength = 0;
  // Released after the engine handle is closed, so the archive keeps its user for as long as this
  // object could read from it.
  if (m_pArchive) {
    m_pArchive->ReleaseUser();
    m_pArchive = nullptr;
  }
  // Sent last, when the object is already back in its closed state, so the callback may open
  // another file with it. A Close on a file that never opened stays silent.
  if (wasOpen) Notify(ORV::eFILEOP_CLOSE, size, 0);
  return true;
}

// -------------------------------------------------------------------- opens

bool CEnAsyncFile::Open(const char* path, const char* mode, int32_t source, bool skipRamDrive) {
  if (!path) return false;
  // Closing before m_bInOpen is set lets the old file's close notification go out at once instead
  // of being deferred and then overwritten by the new open's.
  if (IsOpen() || m_pArchive) Close();
  m_bInOpen = true;
  m_iDeferredOperation = 0;
  // A true result says an engine file was opened, not that the data is ready. The OPEN
  // notification, with the length or the failure bit, settles that, and it may come from here or
  // later from the engine.
  bool ok = OpenLocked(path, mode, source, skipRamDrive);
  m_bInOpen = false;
  if (m_iDeferredOperation) {
    int operation = m_iDeferredOperation;
    m_iDeferredOperation = 0;
    Notify(operation, m_iDeferredValue, 0);
  }
  return ok;
}

// Holds the file-open lock through the whole search. The mode is ignored, as files are opened for
// reading whatever the caller asks.
bool CEnAsyncFile::OpenLocked(const char* path, const char* /*mode*/, int32_t source, bool /*skipRamDrive*/) {
  GameFiles::ScopedLock lock(GameFiles::FileOpenLock());
  if (source == eFILESOURCE_DEFAULT) source = GetDefaultFileSource();
  bool ok = false;
  switch (source) {
    case eFILESOURCE_ARCHIVE:
    case eFILESOURCE_DISK:
      ok = OpenSource(path, source);
      break;
    case eFILESOURCE_DISK_ARCHIVE:
      // The second source is tried when the first yields no open engine file. A failure that
      // arrives after that does not come back here to try the other source.
      ok = OpenSource(path, eFILESOURCE_DISK) || OpenSource(path, eFILESOURCE_ARCHIVE);
      break;
    case eFILESOURCE_ARCHIVE_DISK:
      ok = OpenSource(path, eFILESOURCE_ARCHIVE) || OpenSource(path, eFILESOURCE_DISK);
      break;
    default:
      break;
  }
  if (ok) {
    // Keeps the path as the caller gave it, not the candidate that matched. strncpy leaves a path
    // that fills the buffer unterminated, hence the explicit zero.
    std::strncpy(m_szName, path, sizeof(m_szName) - 1);
    m_szName[sizeof(m_szName) - 1] = 0;
  } else {
    m_szName[0] = 0;
  }
  return ok;
}

bool CEnAsyncFile::OpenSource(const char* path, int32_t source) {
  SPathParts p;
  if (!GameFiles::SplitPath(path, &p)) return false;
  char lang[kMaxPath];
  GetLanguageFolder(lang, sizeof(lang));
  const char* platform = GetPlatformFolder();
  char candidate[kMaxPath];
  // The candidates in CEnFile's order: platform and language folder, platform
  // folder, language folder, the path as given.
  char candidates[4][kMaxPath];
  int n = 0;
  // n advances when a join succeeds, so a path too long for its slot is overwritten by the next
  // candidate. For folder data\, file a.txt, platform folder pc and language folder it, the order
  // is data\pc\it\a.txt, data\pc\a.txt, data\it\a.txt, data\a.txt. Without a language folder, two
  // candidates remain.
  if (lang[0] && JoinPath(candidates[n], kMaxPath, p.drive, p.dir, platform, "\\", lang, "\\", p.name, p.ext)) ++n;
  if (JoinPath(candidates[n], kMaxPath, p.drive, p.dir, platform, "\\", p.name, p.ext)) ++n;
  if (lang[0] && JoinPath(candidates[n], kMaxPath, p.drive, p.dir, lang, "\\", p.name, p.ext)) ++n;
  if (JoinPath(candidates[n], kMaxPath, p.drive, p.dir, p.name, p.ext)) ++n;

  if (source == eFILESOURCE_DISK) {
    for (int i = 0; i < n; ++i)
      if (OpenEngineFile(candidates[i], eKIND_DISK)) return true;
    return false;
  }
  if (source != eFILESOURCE_ARCHIVE) return false;

  const char* archiveFolder = p.dir;
  if (p.drive[0] && IsSeparator(archiveFolder[0])) ++archiveFolder;
  CMixerRTLib* archive = nullptr;
  // An open archive matching the language path wins over one matching the plain path. The wider
  // search by FindArchiveFor runs last, and just for the plain path.
  if (lang[0] && JoinPath(candidate, sizeof(candidate), archiveFolder, lang, "\\", p.name, p.ext))
    archive = FindInOpenArchives(candidate, nullptr);
  if (!archive && JoinPath(candidate, sizeof(candidate), archiveFolder, p.name, p.ext)) {
    archive = FindInOpenArchives(candidate, nullptr);
    if (!archive) archive = CEnFile::FindArchiveFor(candidate);
  }
  if (!archive) return false;
  // From here the archive's user is owned by this call, so each way out must either release it or
  // hand it to the file through OpenArchiveEntry.
  for (int i = 0; i < n; ++i) {
    SPathParts c;
    char entryPath[kMaxPath];
    if (!GameFiles::SplitPath(candidates[i], &c)) continue;
    const char* folder = c.dir;
    if (IsSeparator(folder[0])) ++folder;
    if (!JoinPath(entryPath, sizeof(entryPath), folder, c.name, c.ext)) continue;
    const SEntryRecord* e = archive->FindEntry(entryPath);
    if (!e) continue;
    SEntryRecord entry = *e;
    if (entry.m_bExternal) {
      // Listed in the archive, its bytes in a disk file beside it.
      char diskPath[kMaxPath];
      // The data lives in its own disk file, so the archive can be released at once. The result is
      // final either way: no later candidate is tried.
      bool ok = CEnFile::ExternalEntryPath(archive, entryPath, diskPath) && OpenEngineFile(diskPath, eKIND_DISK);
      archive->ReleaseUser();
      return ok;
    }
    // The archive keeps the user it gained until Close, so it stays open
    // while the file reads it.
    if (OpenArchiveEntry(archive, entry)) return true;
    // An entry that was found but could not be opened ends the search; a less specific candidate
    // does not take its place.
    break;
  }
  archive->ReleaseUser();
  return false;
}

// Entry and archive are stored before the engine open because its completion can arrive inside
// that call, and OnOpened reads the entry. On failure the archive pointer is merely dropped;
// OpenSource still owns the user and releases it.
bool CEnAsyncFile::OpenArchiveEntry(CMixerRTLib* archive, const SEntryRecord& entry) {
  m_oEntry = entry;
  m_pArchive = archive;
  if (OpenEngineFile(archive->GetName(), entry.m_bCompressed ? eKIND_COMPRESSED : eKIND_STORED)) return true;
  m_pArchive = nullptr;
  return false;
}

bool CEnAsyncFile::OpenEngineFile(const char* name, EKind kind) {
  ORV::GFileACallback callback = kind == eKIND_DISK     ? &CEnAsyncFile_AsyncOpCallBack
                                 : kind == eKIND_STORED ? &CEnAsyncFile_AsyncMOpCallBack
                                                        : &CEnAsyncFile_AsyncMPOpCallBack;
  // Kind and flags must be set before the open call, which may run OnEngine before it returns.
  // m_bOpening lets OnEngine turn a failure at this point into a return value, so candidates that
  // do not exist cause no notification to the client.
  m_eKind = kind;
  m_bOpening = true;
  m_bOpenFailed = false;
  CMixerFileSystem* fs = GetMixerFileSystem();
  ORV::GFileA* h = nullptr;
  // An active mixer file system opens the file through its native call; otherwise the engine's
  // current file system does. With neither, the handle stays null and the open fails.
  if (fs && fs->IsActive()) {
    h = fs->OpenNativeAsync(name, "rb", callback, this);
  } else if (ORV::IFileSystem* current = ORV::GetCurrentFileSystem()) {
    h = current->fopenA(name, ORV::GFILEOPENMODE_READ, callback, this);
  }
  m_bOpening = false;
  if (!h || m_bOpenFailed) {
    // Whatever the open's completion set up goes again.
    if (h) ORV::fcloseA(h);
    m_pHandle = nullptr;
    FreeBuffers();
    m_eStage = eSTAGE_IDLE;
    m_eKind = eKIND_NONE;
    return false;
  }
  m_pHandle = h;
  return true;
}

// ------------------------------------------------------ engine completions

void CEnAsyncFile::OnEngine(void* file, int64_t value, unsigned status, int operation) {
  // The close notification comes from Close itself, so the engine's own is ignored. Completions
  // delivered while a handle is being closed are dropped too, so a read cut short that way is
  // never reported as a read.
  if (operation == ORV::eFILEOP_CLOSE || m_bClosing) return;
  if (status == ORV::eFILESTATUS_FAILED) {
    if (operation == ORV::eFILEOP_OPEN && m_bOpening) {
      m_bOpenFailed = true;  // OpenSource goes on with the next candidate
      return;
    }
    Fail(m_eStage);
    return;
  }
  switch (operation) {
    case ORV::eFILEOP_OPEN:
      // The engine completes the open before fopenA returns the handle.
      m_pHandle = static_cast<ORV::GFileA*>(file);
      OnOpened();
      break;
    case ORV::eFILEOP_SEEK: OnSeekDone(); break;
    case ORV::eFILEOP_READ: OnReadDone(value); break;
    default: break;
  }
}

// Translates the internal stage into the operation the client asked for: a failed engine seek in
// the middle of a read is reported as a failed READ. Idle, open and packed stages count as OPEN.
// The value is 0 even if part of a read had already reached the buffer.
void CEnAsyncFile::Fail(EStage stage) {
  m_eStage = eSTAGE_IDLE;
  int operation = ORV::eFILEOP_OPEN;
  switch (stage) {
    case eSTAGE_SEEK_SEEK:
    case eSTAGE_SEEK_READ: operation = ORV::eFILEOP_SEEK; break;
    case eSTAGE_READ_SEEK:
    case eSTAGE_READ_DIRECT:
    case eSTAGE_READ_SECTOR: operation = ORV::eFILEOP_READ; break;
    default: break;
  }
  Notify(operation | kFailed, 0, 0);
}

void CEnAsyncFile::OnOpened() {
  m_pSector = static_cast<uint8_t*>(GameFiles::AllocAligned(m_uSectorSize, 32));
  m_iSectorStart = -1;
  m_uSectorValid = 0;
  m_eStage = eSTAGE_IDLE;
  // The stage passed here just selects OPEN as the operation to report.
  if (!m_pSector) {
    Fail(eSTAGE_OPEN_SEEK);
    return;
  }
  // Rounds down to a sector start, which works because the sector size is taken to be a power of
  // two. With 2048-byte sectors, offset 5000 becomes 4096.
  const int64_t mask = ~static_cast<int64_t>(m_uSectorSize - 1);
  switch (m_eKind) {
    case eKIND_DISK:
      m_iBase = 0;
      m_iLength = ORV::fsizeA(m_pHandle);
      m_iFilePos = m_iLogical = 0;
      Notify(ORV::eFILEOP_OPEN, m_iLength, 0);
      break;
    case eKIND_STORED:
      m_iBase = m_oEntry.m_uDataOffset;
      m_iLength = m_oEntry.m_uSize;
      m_iFilePos = 0;
      m_iLogical = m_iBase;
      // An entry that does not start at 0 is reported open after a seek and the read of its first
      // sector. At 0 the engine is already in place, and the first Read fetches the sector.
      if (m_iBase > 0) {
        StartSeek(m_iBase & mask, eSTAGE_OPEN_SEEK);
      } else {
        Notify(ORV::eFILEOP_OPEN, m_iLength, 0);
      }
      break;
    case eKIND_COMPRESSED:
      m_iBase = m_oEntry.m_uDataOffset;
      m_iLength = m_oEntry.m_uSize;
      m_iFilePos = 0;
      if (m_iBase > 0) {
        StartSeek(m_iBase & mask, eSTAGE_PACKED_SEEK);
      } else {
        StartPackedRead();
      }
      break;
    default:
      break;
  }
}

// Stage and expected position are recorded before the call, so a completion finds them in place.
// m_iFilePos tracks where the engine file stands, m_iLogical where the client does.
void CEnAsyncFile::StartSeek(int64_t position, EStage stage) {
  m_eStage = stage;
  m_iFilePos = position;
  if (ORV::fseekA(m_pHandle, position, 0) != 0) Fail(stage);
}

void CEnAsyncFile::StartSectorRead(EStage stage) {
  m_eStage = stage;
  // One engine operation at a time per handle: a handle still pending makes this step fail instead
  // of starting a second read into the same buffer.
  if (ORV::fstatusA(m_pHandle) == ORV::eFILESTATUS_PENDING) {
    Fail(stage);
    return;
  }
  ORV::freadA(m_pSector, 1, m_uSectorSize, m_pHandle);
  if (ORV::fstatusA(m_pHandle) != ORV::eFILESTATUS_PENDING) Fail(stage);
}

// Picks the step after a seek by its stage. Opening and client seeks go on to load the sector, a
// read resumes its loop, and a compressed entry loads its stored bytes.
void CEnAsyncFile::OnSeekDone() {
  switch (m_eStage) {
    case eSTAGE_OPEN_SEEK: StartSectorRead(eSTAGE_OPEN_READ); break;
    case eSTAGE_SEEK_SEEK: StartSectorRead(eSTAGE_SEEK_READ); break;
    case eSTAGE_READ_SEEK: ContinueRead(); break;
    case eSTAGE_PACKED_SEEK: StartPackedRead(); break;
    default: break;
  }
}

void CEnAsyncFile::OnReadDone(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  EStage stage = m_eStage;
  if (stage == eSTAGE_PACKED_READ) {
    FinishPacked(bytes);
    return;
  }
  if (stage == eSTAGE_READ_DIRECT) {
    m_iFilePos += bytes;
    m_iLogical += bytes;
    m_pDest += bytes;
    // Recomputed before m_uRemaining is reduced, so it gives the same figure ContinueRead
    // requested. Taken after the subtraction, it would describe the next piece and the short-read
    // test would be wrong.
    uint64_t asked = DirectBytes();
    m_uRemaining -= static_cast<uint64_t>(bytes);
    if (static_cast<uint64_t>(bytes) < asked) {
      FinishRead();  // the engine file ended early
    } else {
      ContinueRead();
    }
    return;
  }
  // A sector arrived.
  m_iSectorStart = m_iFilePos;
  // Fewer bytes than a sector are valid at the end of the file. The engine position moves by that
  // number, so after a short sector it is no longer aligned and the next engine read seeks first.
  m_uSectorValid = static_cast<uint32_t>(std::min<int64_t>(bytes, m_uSectorSize));
  m_iFilePos += m_uSectorValid;
  // Idle before any notification, so the client may issue its next operation from the callback.
  m_eStage = eSTAGE_IDLE;
  switch (stage) {
    case eSTAGE_OPEN_READ: Notify(ORV::eFILEOP_OPEN, m_iLength, 0); break;
    case eSTAGE_SEEK_READ: Notify(ORV::eFILEOP_SEEK, m_iLogical - m_iBase, static_cast<uint32_t>(m_iLogical - m_iBase)); break;
    case eSTAGE_READ_SECTOR:
      m_eStage = eSTAGE_READ_SECTOR;
      CopyFromSector();
      // A short sector means the file has no more bytes. Going on would seek back to the same
      // sector and read it again without end, so the read finishes with what it has.
      if (m_uRemaining == 0 || m_uSectorValid < m_uSectorSize) {
        FinishRead();
      } else {
        ContinueRead();
      }
      break;
    default: break;
  }
}

// --------------------------------------------------------- compressed entries

void CEnAsyncFile::StartPackedRead() {
  // Widens the stored bytes to whole sectors. With 2048-byte sectors, base 5000 and stored size
  // 3000, the read starts at 4096 and covers 4096 bytes, and the entry begins 904 bytes into the
  // buffer.
  const int64_t start = m_iBase & ~static_cast<int64_t>(m_uSectorSize - 1);
  const int64_t end = m_iBase + m_oEntry.m_uStoredSize;
  const int64_t size = (end - start + m_uSectorSize - 1) / m_uSectorSize * m_uSectorSize;
  m_pPacked = static_cast<uint8_t*>(GameFiles::Alloc(static_cast<size_t>(size)));
  m_uPackedStart = static_cast<uint32_t>(m_iBase - start);
  // freadA takes an unsigned size, so a region above 4 GB is refused instead of being cut down by
  // the cast. The buffer is freed later by FreeBuffers.
  if (!m_pPacked || size > 0xFFFFFFFFll) {
    Fail(eSTAGE_PACKED_READ);
    return;
  }
  m_eStage = eSTAGE_PACKED_READ;
  ORV::freadA(m_pPacked, 1, static_cast<unsigned>(size), m_pHandle);
  if (ORV::fstatusA(m_pHandle) != ORV::eFILESTATUS_PENDING) Fail(eSTAGE_PACKED_READ);
}

void CEnAsyncFile::FinishPacked(int64_t bytes) {
  m_eStage = eSTAGE_IDLE;
  // The archive file is not needed once the stored bytes are in memory.
  ORV::GFileA* h = m_pHandle;
  m_pHandle = nullptr;
  m_bClosing = true;
  ORV::fcloseA(h);
  m_bClosing = false;
  // Checks the bytes the entry needs, not the rounded size, because the last sector may reach past
  // the archive's end. In the example of base 5000, 904 + 3000 = 3904 bytes are enough out of 4096
  // asked.
  bool ok = bytes >= static_cast<int64_t>(m_uPackedStart) + m_oEntry.m_uStoredSize;
  if (ok) {
    // At least one byte, so that an empty entry still has a non-null buffer; IsOpen and Read take
    // null to mean not open.
    m_pDecoded = static_cast<uint8_t*>(GameFiles::Alloc(m_oEntry.m_uSize ? m_oEntry.m_uSize : 1));
    CLzwMemDecoder* decoder = GameFiles::New<CLzwMemDecoder>();
    ok = m_pDecoded && decoder &&
         decoder->Decode(m_pDecoded, m_oEntry.m_uSize, m_pPacked + m_uPackedStart, m_oEntry.m_uStoredSize) ==
             m_oEntry.m_uSize &&
         !decoder->IsFailed();
    GameFiles::Delete(decoder);
  }
  GameFiles::Free(m_pPacked);
  m_pPacked = nullptr;
  if (!ok) {
    // A damaged stream never opens as a partial file.
    GameFiles::Report("Compressed entry of %s does not decode", m_pArchive ? m_pArchive->GetName() : "?");
    GameFiles::Free(m_pDecoded);
    m_pDecoded = nullptr;
    // The archive user is kept here and goes back in Close or the destructor.
    Notify(ORV::eFILEOP_OPEN | kFailed, 0, 0);
    return;
  }
  m_uDecodedSize = m_oEntry.m_uSize;
  m_uDecodedPos = 0;
  Notify(ORV::eFILEOP_OPEN, m_uDecodedSize, 0);
}

// ------------------------------------------------------------- reads, seeks

uint32_t CEnAsyncFile::Read(void* buffer, uint32_t size, uint32_t count) {
  // One operation at a time, because stage, destination and counters are shared. A refused read
  // returns 0 and sends no notification.
  if (m_eStage != eSTAGE_IDLE) {
    GameFiles::Report("%s: a read while an operation is pending is refused", m_szName);
    return 0;
  }
  // Multiplied in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32. A null buffer turns
  // into a read of nothing, which still completes with a notification.
  uint64_t total = static_cast<uint64_t>(size) * count;
  if (!buffer) total = 0;
  if (m_eKind == eKIND_COMPRESSED) {
    if (!m_pDecoded) return 0;
    // The subtraction cannot wrap, since reads and the clamp in Seek keep the position within the
    // decoded size. Decoded entries finish here, and the callback runs before Read returns.
    uint64_t bytes = std::min<uint64_t>(total, m_uDecodedSize - m_uDecodedPos);
    if (bytes) std::memcpy(buffer, m_pDecoded + m_uDecodedPos, bytes);
    m_uDecodedPos += static_cast<uint32_t>(bytes);
    // Whole items are counted, but the position moves over all bytes copied. With 10 bytes left, a
    // read of 4-byte items returns 2 and still reaches the end.
    uint32_t items = size ? static_cast<uint32_t>(bytes / size) : 0;
    Notify(ORV::eFILEOP_READ, static_cast<int64_t>(bytes), items);
    return items;
  }
  // Without a sector buffer the open has not completed, and the read is turned away without a
  // notification.
  if (!m_pHandle || !m_pSector) return 0;
  // Never past the region: bytes after a stored entry belong to the next.
  int64_t available = std::max<int64_t>(0, m_iBase + m_iLength - m_iLogical);
  m_pDest = static_cast<uint8_t*>(buffer);
  m_uItemSize = size ? size : 1;
  m_uWanted = m_uRemaining = std::min<uint64_t>(total, static_cast<uint64_t>(available));
  m_eStage = eSTAGE_READ_SECTOR;
  ContinueRead();
  // Returned even when the held sector satisfied the read at once. The counts come with the READ
  // notification, and the caller's buffer must stay valid until then.
  return 0;
}

// Does nothing unless the client's position lies inside the valid part of the held sector, so it
// can be called at any point of a read.
void CEnAsyncFile::CopyFromSector() {
  if (m_iSectorStart < 0 || m_iLogical < m_iSectorStart || m_iLogical >= m_iSectorStart + m_uSectorValid) return;
  uint64_t k = std::min<uint64_t>(m_uRemaining, static_cast<uint64_t>(m_iSectorStart + m_uSectorValid - m_iLogical));
  std::memcpy(m_pDest, m_pSector + (m_iLogical - m_iSectorStart), k);
  m_pDest += k;
  m_iLogical += static_cast<int64_t>(k);
  m_uRemaining -= k;
}

// One turn of the read loop, re-entered from each completion. With 2048-byte sectors, nothing held
// and the engine at 0, 6000 bytes from position 1000 take a sector read giving 1048, a direct read
// of 4096, then another sector read for the last 856.
void CEnAsyncFile::ContinueRead() {
  CopyFromSector();
  if (m_uRemaining == 0) {
    FinishRead();
    return;
  }
  const int64_t aligned = m_iLogical & ~static_cast<int64_t>(m_uSectorSize - 1);
  if (m_iFilePos != aligned) {
    StartSeek(aligned, eSTAGE_READ_SEEK);
    return;
  }
  if (m_iLogical == aligned && m_uRemaining >= m_uSectorSize) {
    // Whole sectors go straight into the caller's memory (in pieces of at
    // most 1 GB, all whole sectors).
    uint64_t bytes = DirectBytes();
    m_eStage = eSTAGE_READ_DIRECT;
    ORV::freadA(m_pDest, 1, static_cast<unsigned>(bytes), m_pHandle);
    if (ORV::fstatusA(m_pHandle) != ORV::eFILESTATUS_PENDING) Fail(eSTAGE_READ_DIRECT);
    return;
  }
  StartSectorRead(eSTAGE_READ_SECTOR);
}

uint64_t CEnAsyncFile::DirectBytes() const {
  return std::min<uint64_t>(m_uRemaining / m_uSectorSize * m_uSectorSize, 1u << 30);
}

// Also the end of a short read, so the client must compare counts. If 6000 bytes were wanted in
// items of 1000 and 500 are missing, it reports 5500 bytes and 5 items.
void CEnAsyncFile::FinishRead() {
  m_eStage = eSTAGE_IDLE;
  uint64_t delivered = m_uWanted - m_uRemaining;
  m_uRemaining = 0;
  m_pDest = nullptr;
  Notify(ORV::eFILEOP_READ, static_cast<int64_t>(delivered), static_cast<uint32_t>(delivered / m_uItemSize));
}

bool CEnAsyncFile::Seek(int64_t offset, int origin) {
  if (m_eStage != eSTAGE_IDLE) {
    GameFiles::Report("%s: a seek while an operation is pending is refused", m_szName);
    return false;
  }
  if (!IsOpen()) return false;
  const int64_t size = GetSize();
  const int64_t position = Tell();
  int64_t target = 0;
  switch (origin) {
    case 0: target = offset; break;
    case 1:
      if (__builtin_add_overflow(position, offset, &target)) target = offset < 0 ? 0 : size;
      break;
    case 2:
      // From the end, the offset is subtracted: 10 means ten bytes before the end, the opposite
      // sign to fseek. A sum or difference that overflows goes to the bound it was heading for.
      if (__builtin_sub_overflow(size, offset, &target)) target = offset < 0 ? size : 0;
      break;
    default:
      GameFiles::Report("Others origins not yet supported");
      target = position;
      break;
  }
  // Seeking outside the file is not an error; the target moves to the nearest end. An unknown
  // origin keeps the position and still completes as a seek.
  target = std::clamp<int64_t>(target, 0, size);
  if (m_eKind == eKIND_COMPRESSED) {
    m_uDecodedPos = static_cast<uint32_t>(target);
    Notify(ORV::eFILEOP_SEEK, target, static_cast<uint32_t>(target));
    return true;
  }
  const int64_t absolute = m_iBase + target;
  if (m_iSectorStart >= 0 && absolute >= m_iSectorStart && absolute < m_iSectorStart + m_uSectorValid) {
    // The engine position is left alone here; ContinueRead compares it with the needed sector and
    // seeks if they differ.
    m_iLogical = absolute;  // inside the held sector: nothing to read
    Notify(ORV::eFILEOP_SEEK, target, static_cast<uint32_t>(target));
    return true;
  }
  // Set before the engine has moved, so Tell gives the new position while the seek is pending. The
  // seek completes after its sector is loaded, which lets the next read start from memory.
  m_iLogical = absolute;
  StartSeek(absolute & ~static_cast<int64_t>(m_uSectorSize - 1), eSTAGE_SEEK_SEEK);
  return true;
}

// Positions are relative to the start of the entry, so the client never sees its offset in the
// archive.
int64_t CEnAsyncFile::Tell() {
  if (m_eKind == eKIND_COMPRESSED) return m_uDecodedPos;
  return m_iLogical - m_iBase;
}

// True as soon as the position reaches the end, without a failed read first as feof needs. A
// closed file, at 0 of 0, counts as at its end.
bool CEnAsyncFile::IsEOF() { return Tell() >= GetSize(); }

// For archive entries the size comes from the entry record and is known before the open completes.
// For a disk file it is the length OnOpened asked the engine for.
int64_t CEnAsyncFile::GetSize() {
  if (m_eKind == eKIND_COMPRESSED || m_eKind == eKIND_STORED) return m_oEntry.m_uSize;
  return m_eKind == eKIND_DISK ? m_iLength : 0;
}

// ------------------------------------------------------------ not supported

bool CEnAsyncFile::OpenFromBuffer(const void*, int64_t) { return false; }
// This call and those below answer with false, zero or null, leave the position alone and send no
// notification. Data goes through Read alone.
bool CEnAsyncFile::Truncate() { return false; }
uint32_t CEnAsyncFile::Write(const void*, uint32_t, uint32_t) { return 0; }
int CEnAsyncFile::PutString(const char*) { return 0; }
int CEnAsyncFile::PutChar(int) { return 0; }
int CEnAsyncFile::Printf(const char*, ...) { return 0; }
char16_t* CEnAsyncFile::GetStringT(char16_t*, int32_t) { return nullptr; }
char* CEnAsyncFile::GetString(char*, int32_t) { return nullptr; }
int32_t CEnAsyncFile::GetCharT() { return 0; }
int32_t CEnAsyncFile::GetChar() { return 0; }
int32_t CEnAsyncFile::ReadTextT(char16_t*, int32_t, const char16_t*, bool, bool) { return 0; }
int32_t CEnAsyncFile::ReadText(char*, int32_t, const char*, bool, bool) { return 0; }
bool CEnAsyncFile::ReadWordT(char16_t*, int32_t) { return false; }
bool CEnAsyncFile::ReadWord(char*, int32_t) { return false; }
bool CEnAsyncFile::ReadFloatT(float*) { return false; }
bool CEnAsyncFile::ReadFloat(float*) { return false; }
bool CEnAsyncFile::ReadDoubleT(double*) { return false; }
bool CEnAsyncFile::ReadDouble(double*) { return false; }
bool CEnAsyncFile::ReadIntT(int32_t*) { return false; }
bool CEnAsyncFile::ReadInt(int32_t*) { return false; }
bool CEnAsyncFile::ReadHexT(int32_t*) { return false; }
bool CEnAsyncFile::ReadHex(int32_t*) { return false; }
bool CEnAsyncFile::ReadCharT(char16_t*) { return false; }
bool CEnAsyncFile::ReadCharNB(char*) { return false; }
int32_t CEnAsyncFile::Skip(const char*, bool) { return 0; }
int32_t CEnAsyncFile::SkipT(const char16_t*, bool) { return 0; }
