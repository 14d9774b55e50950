// The game's synchronous file object, path resolution and the valid-archive
// list.
#include "gamelib/files/EnFile.h"

#include <cstdint>
#include <cstring>

#include "gamelib/files/FileCache.h"
#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixArchive.h"

using GameFiles::JoinPath;
using GameFiles::kMaxPath;
using GameFiles::ScopedLock;
using GameFiles::SPathParts;

namespace {

// Opens a game file by asking the RAM drive first and then archives or disk in the order the
// source calls for, and serves its reads and seeks through a shared read cache laid over a stream.
// While a file is closed its stream is the shared CKD_FakeWrapper instance, so queries are
// forwarded without null checks. An open succeeds only once GetFreeCache has tied a cache to the
// stream; otherwise the stream is released again. Reads go through that cache, writes go straight
// to the stream. The valid-archive list, when it holds names, limits which archives FindArchiveFor
// may open.
pl::CriticalSection& CacheLock() {
  static pl::CriticalSection s_oLock;
  return s_oLock;
}

// The valid-archive list: 64 slots of 64 bytes, upper-cased.
constexpr int32_t kValidLibSlots = 64;
constexpr int32_t kValidLibLength = 64;
// Only the first g_iValidLibCount rows count: loading a shorter list leaves older names behind
// them. Each loaded row keeps its terminating zero, so a name has at most 63 characters.
char g_aValidLibs[kValidLibSlots][kValidLibLength];
int32_t g_iValidLibCount = 0;

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// An external entry names a disk file under the archive's folder: it must
// stay there (no drive, no leading separator, no ".." component).
bool IsContainedRelativePath(const char* path) {
  // A colon is refused anywhere in the path, not just in second place, so no form of drive prefix
  // gets through.
  if (!path || !*path || IsPathSeparator(path[0]) || std::strchr(path, ':')) return false;
  const char* p = path;
  while (*p) {
    const char* end = p;
    while (*end && !IsPathSeparator(*end)) ++end;
    // Only a component of exactly two dots is refused: "a\..\b" fails at its second component,
    // while "a\..b" passes because that component has three characters.
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = *end ? end + 1 : end;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ lifetime

CEnFile* CEnFile::Create() { return GameFiles::New<CEnFile>(); }

CEnFile::CEnFile() : m_pStream(CKD_FakeWrapper::Instance()), m_pCache(nullptr), m_bTextMode(false) {}

CEnFile::~CEnFile() {
  // A virtual call made from a destructor runs this class's own Close, so a derived class has to
  // undo its own open state in its own destructor.
  if (m_pStream->IsOpen()) Close();
}

void CEnFile::Release() { GameFiles::Delete(this); }

const char* CEnFile::GetName() { return m_pStream->GetName(); }

// Takes the first valid slot that has no stream. m_pStream must already be the newly opened
// stream, because the slot is attached to it here. The lock spans the search and the attachment,
// so two files opening at once cannot take the same slot, and it also covers the first allocation
// of the array.
bool CEnFile::GetFreeCache() {
  ScopedLock lock(CacheLock());
  if (!GetFileCacheArray() && !AllocFileCacheArray()) return false;
  CFileCache* caches = GetFileCacheArray();
  for (int i = 0; i < kFileCacheCount; ++i) {
    if (!caches[i].GetStream() && caches[i].IsValid()) {
      caches[i].Attach(m_pStream);
      m_pCache = &caches[i];
      return true;
    }
  }
  GameFiles::Report("No free file cache for %s", m_pStream->GetName());
  return false;
}

// Attaching null is what hands the slot back for the next GetFreeCache. Does nothing to the caches
// when this file holds none.
void CEnFile::ReleaseCache() {
  ScopedLock lock(CacheLock());
  if (m_pCache) m_pCache->Attach(nullptr);
  m_pCache = nullptr;
}

bool CEnFile::OpenFromBuffer(const void* data, int64_t size) {
  // An earlier file is closed before the new wrapper is allocated, so a failure further down
  // leaves the object closed, not on its old contents.
  if (m_pStream->IsOpen()) Close();
  CKD_BufferWrapper* w = GameFiles::New<CKD_BufferWrapper>(data, size);
  if (!w) return false;
  m_pStream = w;
  if (!GetFreeCache()) {
    // All caches are taken: the open fails rather than read uncached.
    w->Release();
    m_pStream = CKD_FakeWrapper::Instance();
    return false;
  }
  return true;
}

bool CEnFile::Close() {
  if (!m_pStream->IsOpen()) return false;
  IFileWrapper* s = m_pStream;
  // The order matters: the object first looks closed, then the cache lets go of the stream, and
  // the stream is released last. Releasing it earlier would leave a shared cache slot pointing at
  // a dead stream.
  m_pStream = CKD_FakeWrapper::Instance();
  ReleaseCache();
  s->Release();
  return true;
}

// -------------------------------------------------------------------- opens

bool CEnFile::Open(const char* path, const char* mode, int32_t source, bool skipRamDrive) {
  if (!path || !mode) return false;
  // Held until the open has ended, so the path search, the archive lookups and the cache claim of
  // one file do not interleave with another open under the same lock.
  ScopedLock lock(GameFiles::FileOpenLock());
  if (source == eFILESOURCE_DEFAULT) source = GetDefaultFileSource();
  if (m_pStream->IsOpen()) Close();
  // "rb" is read-only; "r+b" and "wb" are not, and CreateWrapper then refuses them for archives.
  bool readOnly = std::strpbrk(mode, "+wW") == nullptr;
  // Text is the default: "r" and "rt" give text mode, "rb" gives binary, and a t wins if both
  // letters appear.
  m_bTextMode = std::strpbrk(mode, "tT") != nullptr || std::strpbrk(mode, "bB") == nullptr;

  if (!skipRamDrive) {
    // The RAM drive is asked without the drive and its separator: "D:\Data\a.dds" becomes
    // "Data\a.dds". A path without a colon is passed unchanged.
    const char* name = path;
    if (const char* colon = std::strchr(path, ':')) {
      name = colon + 1;
      if (IsPathSeparator(*name)) ++name;
    }
    int64_t size = -1;
    void* pin = nullptr;
    const void* data = RamDriveAcquire(name, &size, &pin);
    if (data && size >= 0) {
      // The open file holds the pin: an unload meanwhile leaves the block
      // until the file closes.
      bool ok = OpenFromBuffer(data, size);
      // On success the wrapper takes over the pin and its release function; on failure the pin has
      // no other owner and must be given back here.
      if (ok && pin) static_cast<CKD_BufferWrapper*>(m_pStream)->SetRelease(&RamDriveRelease, pin);
      else RamDriveRelease(pin);
      // A block found in the RAM drive settles the open: if no cache is free, the result is false
      // and the archives and the disk are not tried.
      return ok;
    }
    RamDriveRelease(pin);
  }

  switch (source) {
    case eFILESOURCE_ARCHIVE:
    case eFILESOURCE_DISK:
      OpenFromSource(path, readOnly, source);
      break;
    case eFILESOURCE_DISK_ARCHIVE:
      // The second source is tried only after the first failed for every folder variant, so a
      // plain file in the first source wins over a language version in the second.
      if (!OpenFromSource(path, readOnly, eFILESOURCE_DISK)) OpenFromSource(path, readOnly, eFILESOURCE_ARCHIVE);
      break;
    case eFILESOURCE_ARCHIVE_DISK:
      if (!OpenFromSource(path, readOnly, eFILESOURCE_ARCHIVE)) OpenFromSource(path, readOnly, eFILESOURCE_DISK);
      break;
    default:
      break;
  }
  // Reached only by archive and disk opens, since a RAM drive hit has returned above; the cache is
  // already attached by now.
  if (m_pStream->IsOpen()) m_pStream->OnOpened();
  return m_pStream->IsOpen();
}

bool CEnFile::OpenFromSource(const char* path, bool readOnly, int32_t source) {
  SPathParts p;
  if (!GameFiles::SplitPath(path, &p)) return false;
  char lang[kMaxPath];
  GetLanguageFolder(lang, sizeof(lang));
  const char* platform = GetPlatformFolder();
  char candidate[kMaxPath];

  CMixerRTLib* archive = nullptr;
  if (source == eFILESOURCE_ARCHIVE) {
    const char* archiveFolder = p.dir;
    // Archives are searched without the drive: "D:\Data\Tracks\grid.dds" is looked up as
    // "Data\Tracks\grid.dds". A leading separator is dropped only when a drive stood before it.
    if (p.drive[0] && IsPathSeparator(archiveFolder[0])) ++archiveFolder;
    if (lang[0] && JoinPath(candidate, sizeof(candidate), archiveFolder, lang, "\\", p.name, p.ext))
      archive = FindInOpenArchives(candidate, nullptr);
    // FindArchiveFor, which may open another archive, runs only for the path without the language
    // folder and only after both lookups among the open archives missed.
    if (!archive && JoinPath(candidate, sizeof(candidate), archiveFolder, p.name, p.ext)) {
      archive = FindInOpenArchives(candidate, nullptr);
      if (!archive) archive = FindArchiveFor(candidate);
    }
    if (!archive) return false;
  }

  IFileWrapper* stream = nullptr;
  // Candidates run from the most specific to the plainest. For "Data\grid.dds" they are platform
  // and language folder, platform folder, language folder, then the path itself. The first stream
  // wins; a candidate too long for the buffer is passed over, and the two language forms are left
  // out when no language folder is set.
  if (lang[0] && JoinPath(candidate, sizeof(candidate), p.drive, p.dir, platform, "\\", lang, "\\", p.name, p.ext))
    stream = CreateWrapper(archive, candidate, readOnly, source);
  if (!stream && JoinPath(candidate, sizeof(candidate), p.drive, p.dir, platform, "\\", p.name, p.ext))
    stream = CreateWrapper(archive, candidate, readOnly, source);
  if (!stream && lang[0] && JoinPath(candidate, sizeof(candidate), p.drive, p.dir, lang, "\\", p.name, p.ext))
    stream = CreateWrapper(archive, candidate, readOnly, source);
  if (!stream && JoinPath(candidate, sizeof(candidate), p.drive, p.dir, p.name, p.ext))
    stream = CreateWrapper(archive, candidate, readOnly, source);

  // Gives back the user that the archive search obtained, whether or not a stream was found. It
  // has to follow the last CreateWrapper, which still looks up entries in the archive.
  if (archive) archive->ReleaseUser();
  if (!stream) return false;
  m_pStream = stream;
  if (!GetFreeCache()) {
    stream->Release();
    m_pStream = CKD_FakeWrapper::Instance();
    return false;
  }
  return true;
}

IFileWrapper* CEnFile::CreateWrapper(CMixerRTLib* archive, const char* candidate, bool readOnly, int32_t source) {
  if (source == eFILESOURCE_DISK) return OpenDiskWrapper(candidate, readOnly);
  if (source != eFILESOURCE_ARCHIVE || !archive || !readOnly) return nullptr;
  SPathParts p;
  if (!GameFiles::SplitPath(candidate, &p)) return nullptr;
  const char* folder = p.dir;
  // Entry paths carry neither drive nor leading separator, so both are dropped from the candidate
  // before the lookup.
  if (IsPathSeparator(folder[0])) ++folder;
  char entryPath[kMaxPath];
  if (!JoinPath(entryPath, sizeof(entryPath), folder, p.name, p.ext)) return nullptr;
  const SEntryRecord* e = archive->FindEntry(entryPath);
  if (!e) return nullptr;
  // An external entry has no data to read in the archive: its path leads to a disk file, which is
  // opened like any other.
  if (!e->m_bExternal) return OpenArchiveEntry(archive, entryPath, readOnly);
  char diskPath[kMaxPath];
  if (!ExternalEntryPath(archive, entryPath, diskPath)) return nullptr;
  return OpenDiskWrapper(diskPath, readOnly);
}

bool CEnFile::ExternalEntryPath(CMixerRTLib* archive, const char* entryPath, char* out) {
  if (!IsContainedRelativePath(entryPath)) {
    GameFiles::Report("External entry %s leaves the folder of %s", entryPath, archive->GetName());
    return false;
  }
  SPathParts a;
  // The entry's path is put behind the archive's folder: for "D:\Game\Data.mix" and "Tracks\a.dds"
  // the result is "D:\Game\Tracks\a.dds".
  return GameFiles::SplitPath(archive->GetName(), &a) && JoinPath(out, kMaxPath, a.drive, a.dir, entryPath);
}

CMixerRTLib* CEnFile::FindArchiveFor(const char* path) {
  SPathParts p;
  char text[kMaxPath];
  if (GameFiles::SplitPath(path, &p) && JoinPath(text, sizeof(text), p.drive, p.dir)) {
    if (!p.dir[0]) text[0] = 0;
    for (;;) {
      // Each round cuts the last component and tries the rest as an archive name: "Data\Tracks\"
      // gives "Data\Tracks.mix", then "Data.mix". A path without a folder has nothing to cut and
      // finds no archive.
      char* cut = std::strrchr(text, '\\');
      if (!cut) cut = std::strrchr(text, '/');
      if (!cut) break;
      *cut = 0;
      char name[kMaxPath];
      if (!JoinPath(name, sizeof(name), text, ".mix")) break;
      CMixerRTLib* lib = nullptr;
      // An empty list restricts nothing; once names are loaded, only listed archives are opened.
      if (CMixerRTLib::GetValidLibCount() == 0 || CMixerRTLib::IsValidLib(name)) lib = CMixerRTLib::Open(name);
      if (lib) return lib;
    }
  }
  // Depends on the default source, not on the one this open asked for. With another default a miss
  // here is silent.
  if (GetDefaultFileSource() == eFILESOURCE_ARCHIVE) GameFiles::RaiseFileError(path ? path : "");
  return nullptr;
}

bool GameFileExists(const char* path, int32_t source) {
  CFileProbeScope probe;
  CEnFile* f = CEnFile::Create();
  if (!f) return false;
  // This is a full open, cache slot included, so the answer is also false while no cache is free.
  bool ok = f->Open(path, "rb", source, false);
  f->Release();
  return ok;
}

// ---------------------------------------------------------------- queries

bool CEnFile::IsOpen() { return m_pStream->IsOpen(); }
bool CEnFile::IsReadOnly() { return m_pStream->IsReadOnly(); }
bool CEnFile::IsTextMode() { return m_bTextMode; }
void* CEnFile::GetHandle() { return m_pStream->GetHandle(); }
void* CEnFile::GetHandle2() { return m_pStream->GetHandle2(); }

bool CEnFile::Seek(int64_t offset, int origin) {
  // A closed file accepts the seek and ignores it; an unknown origin below is treated the same
  // way.
  if (!m_pCache) return true;
  // Offsets may come from file contents: extreme values saturate (the cache
  // clamps to the file) instead of overflowing.
  int64_t target = offset;
  switch (origin) {
    case 0: break;
    case 1:
      if (__builtin_add_overflow(m_pCache->Tell(), offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
      break;
    case 2:
      // With a size of 100, offset 30 leads to 70, and offset -5 leads to 105, which the cache
      // clamps to the end.
      if (__builtin_sub_overflow(m_pCache->GetSize(), offset, &target)) target = offset < 0 ? INT64_MAX : 0;
      break;
    default: return true;
  }
  m_pCache->Seek(target);
  return true;
}

int64_t CEnFile::Tell() { return m_pCache ? m_pCache->Tell() : 0; }
bool CEnFile::IsEOF() { return Tell() >= GetSize(); }
int64_t CEnFile::GetSize() { return m_pCache ? m_pCache->GetSize() : m_pStream->GetSize(); }
bool CEnFile::Truncate() { return m_pStream->Truncate(); }

uint32_t CEnFile::Write(const void* buffer, uint32_t size, uint32_t count) {
  if (size == 0 || count == 0) return 0;
  uint64_t total = static_cast<uint64_t>(size) * count;
  // The byte count must fit 32 bits and stay a whole number of items: for items of 4096 bytes the
  // limit is 4294963200. The early return for size 0 also protects this division.
  if (total > 0xFFFFFFFFu) total = 0xFFFFFFFFu / size * size;
  return m_pStream->Write(buffer, static_cast<uint32_t>(total)) / size;
}

int CEnFile::PutString(const char* text) { return m_pStream->PutString(text); }
int CEnFile::PutChar(int c) { return m_pStream->PutChar(c); }

int CEnFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = m_pStream->VPrintf(format, args);
  va_end(args);
  return r;
}

uint32_t CEnFile::Read(void* buffer, uint32_t size, uint32_t count) {
  uint64_t total = static_cast<uint64_t>(size) * count;
  if (total < 1 || !buffer) return 0;
  if (total > 0xFFFFFFFFu) total = 0xFFFFFFFFu / size * size;
  // Counts the bytes asked for, before it is known how many arrive, and even when no cache is
  // attached.
  CountReadProgress(total);
  if (!m_pCache) return 0;
  return m_pCache->StreamRead(buffer, static_cast<uint32_t>(total)) / size;
}

bool CEnFile::SetCallback(PFN_GameAsyncCallback, void*) { return false; }

// -------------------------------------------------------- valid-archive list

bool CMixerRTLib::LoadValidLibs(const char* listPath) {
  // Open takes the same lock again on this thread, so the lock has to allow nested entry.
  ScopedLock lock(GameFiles::FileOpenLock());
  CEnFile* f = CEnFile::Create();
  if (!f) return false;
  if (!f->Open(listPath, "rb", eFILESOURCE_DISK, false)) {
    f->Release();
    return false;
  }
  bool ok = true;
  int32_t count = 0;
  // Names gather in a local copy, so a list that fails halfway leaves the previous one in force.
  char libs[kValidLibSlots][kValidLibLength];
  while (!f->IsEOF()) {
    char name[258];
    int32_t n = f->ReadText(name, sizeof(name), "\r\n\t", false, false);
    int32_t skipped = f->Skip("\r\n\t", true);
    // An empty name, such as from a file that begins with a line break, spoils the list. So does a
    // name that no separator follows before the end of the file, which happens when 257 characters
    // filled the buffer.
    if (n == 0 || (skipped == 0 && !f->IsEOF())) {
      ok = false;
      break;
    }
    // The list has 64 slots of 64 bytes: a longer name or a 65th name makes
    // the list unusable rather than silently cut.
    if (n >= kValidLibLength || count >= kValidLibSlots) {
      GameFiles::Report("Lib name too long or too many libs: %s", name);
      ok = false;
      break;
    }
    // Only a report: names of 32 to 63 characters are still stored.
    if (n > 31) GameFiles::Report("Lib name too long!");
    // Runs to n inclusive to copy the terminating zero as well.
    for (int32_t i = 0; i <= n; ++i) {
      char c = name[i];
      libs[count][i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    ++count;
  }
  f->Release();
  if (ok) {
    std::memcpy(g_aValidLibs, libs, sizeof(libs[0]) * static_cast<size_t>(count));
    // An empty file succeeds with a count of 0, which lifts the restriction on archives.
    g_iValidLibCount = count;
  }
  return ok;
}

int32_t CMixerRTLib::GetValidLibCount() { return g_iValidLibCount; }

const char* CMixerRTLib::GetValidLib(int32_t index) {
  return index >= 0 && index < g_iValidLibCount ? g_aValidLibs[index] : nullptr;
}

bool CMixerRTLib::IsValidLib(const char* archivePath) {
  for (int32_t i = 0; i < g_iValidLibCount; ++i)
    if (GameFiles::PathEquals(g_aValidLibs[i], archivePath)) return true;
  return false;
}
