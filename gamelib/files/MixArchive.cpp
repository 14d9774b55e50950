// Mix archives, their catalogues and the module-wide archive table.
#include "gamelib/files/MixArchive.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "gamelib/files/MixerFileSystem.h"
#include "pl/file.h"

// ---------------------------------------------------------------- name hashes

namespace {

// Upper-cases the text into a zero-filled buffer and sums it word by word, so a short last word is
// padded with zeros. The sum wraps at 32 bits: "data" becomes the word 0x41544144 and hashes to
// 0x11241114, an empty text hashes to 0 - 0x30303030 = 0xCFCFCFD0.
uint32_t NameHashN(const char* text, size_t n) {
  uint8_t buf[128] = {};
  if (n > sizeof(buf)) n = sizeof(buf);
  for (size_t i = 0; i < n && text[i]; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    buf[i] = c;
  }
  static const uint32_t kWeights[3] = {1u, 0x2F2F2F2Fu, 0x9DF44AA1u};
  uint32_t sum = 0;
  for (int i = 0; i < 32; ++i) {
    const uint8_t* w = buf + 4 * i;
    if (i > 0 && w[0] == 0) break;
    uint32_t word = static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 8 |
                    static_cast<uint32_t>(w[2]) << 16 | static_cast<uint32_t>(w[3]) << 24;
    sum += (word - 0x30303030u) * kWeights[i % 3];
  }
  return sum;
}

}  // namespace

uint32_t NameHash(const char* text) { return NameHashN(text ? text : "", text ? std::strlen(text) : 0); }

// Ten characters split into 6 and 4, five into 3 and 2. One or two characters all go to the first
// half, and the second hash is then that of an empty text. Null counts as empty.
SHashPair HashHalves(const char* text) {
  if (!text) text = "";
  size_t len = std::strlen(text);
  size_t part = len / 2 + 1;
  size_t firstLen = part < len ? part : len;
  size_t secondLen = len > part ? (len - part < part ? len - part : part) : 0;
  SHashPair h;
  h.m_uFirst = NameHashN(text, firstLen);
  h.m_uSecond = NameHashN(text + firstLen, secondLen);
  return h;
}

// ----------------------------------------------------------------- node pools

namespace {

// A fixed pool of N nodes shared by up to L lists. One m_aNext array links both the free chain and
// the lists, since a node is in just one of them at a time; -1 ends a chain. The pool takes no
// lock itself, so code that changes it must hold the table lock.
template <class T, int32_t N, int32_t L>
struct SNodePool {
  T m_aNodes[N];
  int32_t m_aNext[N];
  int32_t m_iFreeHead;
  int32_t m_iFreeCount;
  bool m_aListUsed[L];

  SNodePool() {
    for (int32_t i = 0; i < N; ++i) m_aNext[i] = i + 1;
    m_aNext[N - 1] = -1;
    m_iFreeHead = 0;
    m_iFreeCount = N;
    for (bool& b : m_aListUsed) b = false;
  }
  bool TakeList(SPoolList* list) {
    list->m_iHead = list->m_iTail = -1;
    list->m_iCount = 0;
    list->m_iListSlot = -1;
    for (int32_t s = 0; s < L; ++s) {
      if (!m_aListUsed[s]) {
        m_aListUsed[s] = true;
        list->m_iListSlot = s;
        return true;
      }
    }
    return false;
  }
  void GiveList(SPoolList* list) {
    if (list->m_iListSlot < 0) return;
    for (int32_t n = list->m_iHead; n >= 0;) {
      // The successor is read before its link is overwritten. Nodes go to the head of the free
      // chain one by one: returning 3, 7 to a chain that starts at 9 leaves 7, 3, 9.
      int32_t next = m_aNext[n];
      m_aNext[n] = m_iFreeHead;
      m_iFreeHead = n;
      ++m_iFreeCount;
      n = next;
    }
    m_aListUsed[list->m_iListSlot] = false;
    list->m_iHead = list->m_iTail = -1;
    list->m_iCount = 0;
    list->m_iListSlot = -1;
  }
  // Moves a free node to the end of the list; -1 when none is free.
  int32_t Append(SPoolList* list) {
    if (m_iFreeHead < 0 || list->m_iListSlot < 0) return -1;
    int32_t n = m_iFreeHead;
    m_iFreeHead = m_aNext[n];
    --m_iFreeCount;
    // The node still links to the rest of the free chain; without the -1 a walk over the list
    // would run on into free nodes.
    m_aNext[n] = -1;
    if (list->m_iTail >= 0) {
      m_aNext[list->m_iTail] = n;
    } else {
      list->m_iHead = n;
    }
    list->m_iTail = n;
    ++list->m_iCount;
    return n;
  }
};

SNodePool<SCatalogueDir, kPoolDirNodes, kPoolDirLists> g_oDirPool;
SNodePool<SCatalogueFile, kPoolFileNodes, kPoolFileLists> g_oFilePool;
SNodePool<SEntryRecord, kPoolEntryNodes, kPoolEntryLists> g_oEntryPool;

// Archive table.
pl::CriticalSection& TableLock() {
  // Built at the first call, so it is ready whenever it is first needed. It must be re-entrant:
  // Open holds it while the CMixerRTLib constructor, AddEntry and EvictArchive take it again on
  // the same thread.
  static pl::CriticalSection s_oLock;
  return s_oLock;
}
CMixerRTLib* g_apArchives[CMixerRTLib::kMaxOpen] = {};
int32_t g_iArchiveCount = 0;
std::atomic<uint32_t> g_uUseCounter{0};

// Makes the two catalogue keys of a path: drive with folder, and name with extension. AddEntry and
// FindEntry both come through here, so stored and looked-up paths are normalised alike. The hashes
// are written only on success.
bool SplitCatalogueKey(const char* path, SHashPair* dirHash, SHashPair* fileHash) {
  GameFiles::SPathParts parts;
  if (!GameFiles::SplitPath(path, &parts)) return false;
  char file[GameFiles::kMaxPath * 2];
  char dir[GameFiles::kMaxPath + 4];
  if (!GameFiles::JoinPath(file, sizeof(file), parts.name, parts.ext)) return false;
  if (!GameFiles::JoinPath(dir, sizeof(dir), parts.drive, parts.dir)) return false;
  // The hash folds case but not separators, so the two slash styles would otherwise give different
  // folder keys.
  for (char* p = dir; *p; ++p)
    if (*p == '/') *p = '\\';
  *dirHash = HashHalves(dir);
  *fileHash = HashHalves(file);
  return true;
}

}  // namespace

int32_t PoolFreeDirNodes() { return g_oDirPool.m_iFreeCount; }
int32_t PoolFreeFileNodes() { return g_oFilePool.m_iFreeCount; }
int32_t PoolFreeEntryNodes() { return g_oEntryPool.m_iFreeCount; }

pl::CriticalSection& ArchiveTableLock() { return TableLock(); }

// ---------------------------------------------------------------- catalogue

CFilesHolder::CFilesHolder() {
  GameFiles::ScopedLock lock(TableLock());
  g_oDirPool.TakeList(&m_oDirs);
  g_oFilePool.TakeList(&m_oFiles);
}

CFilesHolder::~CFilesHolder() {
  GameFiles::ScopedLock lock(TableLock());
  g_oFilePool.GiveList(&m_oFiles);
  g_oDirPool.GiveList(&m_oDirs);
}

// Answers the folder's place in the list, not its node number. Folders are only appended, so the
// place holds for the catalogue's life and can be kept in m_iDir.
int32_t CFilesHolder::FindDir(const SHashPair& hash) const {
  int32_t index = 0;
  for (int32_t n = m_oDirs.m_iHead; n >= 0; n = g_oDirPool.m_aNext[n], ++index) {
    if (g_oDirPool.m_aNodes[n].m_oHash == hash) return index;
  }
  return -1;
}

int32_t CFilesHolder::FindOrAddDir(const SHashPair& hash) {
  int32_t index = FindDir(hash);
  if (index >= 0) return index;
  int32_t n = g_oDirPool.Append(&m_oDirs);
  if (n < 0) return -1;
  g_oDirPool.m_aNodes[n].m_oHash = hash;
  return m_oDirs.m_iCount - 1;
}

bool CFilesHolder::AddEntry(const char* path, const SEntryRecord& entry) {
  SHashPair dirHash, fileHash;
  // Answering true keeps ReadHeader from evicting archives over a name that free nodes would not
  // help.
  if (!SplitCatalogueKey(path, &dirHash, &fileHash)) return true;  // an unusable name is skipped
  GameFiles::ScopedLock lock(TableLock());
  // Checked before the folder is added, so that running out of file nodes leaves no folder without
  // files behind and a retry after an eviction starts from the same state.
  if (g_oFilePool.m_iFreeHead < 0 || m_oFiles.m_iListSlot < 0) return false;
  int32_t dir = FindOrAddDir(dirHash);
  if (dir < 0) return false;
  int32_t n = g_oFilePool.Append(&m_oFiles);
  if (n < 0) return false;
  SCatalogueFile& f = g_oFilePool.m_aNodes[n];
  f.m_oHash = fileHash;
  f.m_iDir = dir;
  f.m_oEntry = entry;
  return true;
}

// Compares hashes only, and the first match in insertion order wins when a path was added twice.
// The caller holds the table lock. The result points into the shared pool and lasts only until the
// archive is destroyed.
const SEntryRecord* CFilesHolder::FindEntry(const char* path) const {
  SHashPair dirHash, fileHash;
  if (!SplitCatalogueKey(path, &dirHash, &fileHash)) return nullptr;
  int32_t dir = FindDir(dirHash);
  if (dir < 0) return nullptr;
  for (int32_t n = m_oFiles.m_iHead; n >= 0; n = g_oFilePool.m_aNext[n]) {
    const SCatalogueFile& f = g_oFilePool.m_aNodes[n];
    if (f.m_iDir == dir && f.m_oHash == fileHash) return &f.m_oEntry;
  }
  return nullptr;
}

// ------------------------------------------------------------------ archives

CMixerRTLib::CMixerRTLib(const char* name, IFileWrapper* diskStream)
    : m_pCurrentReader(nullptr),
      m_pDiskStream(diskStream),
      m_iUsers(0),
      m_uLastUse(0),
      m_pCache(nullptr),
      m_iReadHandle(pl::kNoHandle),
      m_bDamaged(false) {
  {
    GameFiles::ScopedLock lock(TableLock());
    g_oEntryPool.TakeList(&m_oEntries);
  }
  m_pCache = GameFiles::New<CMixerCache>(this, 131072, 65536, 16384);
  // ReadHeader reads through the cache alone, so the stream must be attached first. The name is
  // also set before it, because its messages print it.
  if (m_pCache && m_pCache->IsValid()) m_pCache->Attach(m_pDiskStream);
  std::strncpy(m_szName, name, sizeof(m_szName) - 1);
  m_szName[sizeof(m_szName) - 1] = 0;
  // Damage found here does not make the archive invalid: it opens with the entries accepted so
  // far.
  if (IsValid()) ReadHeader();
  m_uLastUse = 0;
}

CMixerRTLib::~CMixerRTLib() {
  pl::HandleClose(m_iReadHandle);
  if (m_pDiskStream) m_pDiskStream->Release();
  m_pDiskStream = nullptr;
  GameFiles::ScopedLock lock(TableLock());
  // The catalogue's two lists go back after this body, when m_oCatalogue is destroyed and takes
  // the lock itself.
  g_oEntryPool.GiveList(&m_oEntries);
  GameFiles::Delete(m_pCache);
  m_pCache = nullptr;
}

bool CMixerRTLib::IsValid() const {
  return m_pDiskStream && m_pCache && m_pCache->IsValid() && m_oCatalogue.IsValid() && m_oEntries.m_iListSlot >= 0;
}

void CMixerRTLib::Damaged(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The text can contain an entry name from the file, so it goes in as an argument; used as the
  // format, a percent sign in it would be interpreted.
  GameFiles::Report("%s", text);
  if (!m_bDamaged) {
    m_bDamaged = true;
    GameFiles::RaiseFileError("Mix file damaged!");
  }
}

namespace {
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

// Reads one table record at the cache's position: a 4-byte name length n, n scrambled name bytes,
// then 22 more. nameBuffer must hold kMixMaxNameLength + 1 bytes. After a false answer the
// position may be inside the record, so the caller can't go on to the next one.
bool CMixerRTLib::ReadEntryRecord(uint8_t* nameBuffer, SEntryRecord* entry) {
  uint8_t word[4];
  if (m_pCache->Read(word, 4) != 4) return false;
  uint32_t n = Le32(word);
  // The name length comes from the file: it must fit the name buffer.
  if (n == 0 || n > kMixMaxNameLength) return false;
  std::memset(nameBuffer, 0, kMixMaxNameLength + 1);
  if (m_pCache->Read(nameBuffer, n) != n) return false;
  ScrambleMixName(nameBuffer, n);
  if (!std::memchr(nameBuffer, 0, n)) return false;  // not terminated within n
  // Offset and sizes take bytes 0 to 11, the flags bytes 12 and 13. The last eight are not used
  // but must be read to reach the next record.
  uint8_t rest[22];
  if (m_pCache->Read(rest, sizeof(rest)) != sizeof(rest)) return false;
  entry->m_uDataOffset = Le32(rest);
  entry->m_uStoredSize = Le32(rest + 4);
  entry->m_uSize = Le32(rest + 8);
  entry->m_bCompressed = rest[12];
  entry->m_bExternal = rest[13];
  return true;
}

void CMixerRTLib::ReadHeader() {
  uint8_t header[kMixHeaderSize];
  m_pCache->Seek(0);
  const int64_t fileSize = m_pCache->GetSize();
  if (m_pCache->Read(header, sizeof(header)) != sizeof(header)) {
    Damaged("Error in %s header: file too short", m_szName);
    return;
  }
  if (Le32(header) != kMixMagic) {
    Damaged("Error in %s header: not a mix archive", m_szName);
    return;
  }
  int32_t count = static_cast<int32_t>(Le32(header + 4));
  uint32_t tableOffset = Le32(header + 8);
  if (count < 0) {
    Damaged("Error in %s header: entry count %d", m_szName, count);
    return;
  }
  // An empty archive keeps its (empty) table right at the end of the file.
  if (static_cast<int64_t>(tableOffset) > fileSize || (count > 0 && static_cast<int64_t>(tableOffset) == fileSize)) {
    Damaged("Error in %s header: FileTable offset %u >= FileSize %lld", m_szName, tableOffset,
            static_cast<long long>(fileSize));
    return;
  }
  m_pCache->Seek(tableOffset);
  uint8_t name[kMixMaxNameLength + 1];
  for (int32_t i = 0; i < count; ++i) {
    // Each entry takes at least 27 bytes: a count running past the end of
    // the file stops here instead of reading on.
    if (m_pCache->Tell() >= fileSize) {
      Damaged("Error in %s header reading file number %d", m_szName, i);
      return;
    }
    SEntryRecord entry;
    if (!ReadEntryRecord(name, &entry)) {
      Damaged("Error in %s header reading file number %d", m_szName, i);
      return;
    }
    const char* path = reinterpret_cast<const char*>(name);
    if (!entry.m_bExternal) {
      // Added in 64 bits: in 32 bits, offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and
      // pass.
      bool fits = static_cast<int64_t>(entry.m_uDataOffset) + entry.m_uStoredSize <= fileSize;
      bool sane = entry.m_bCompressed ? true : entry.m_uSize <= entry.m_uStoredSize;
      if (!fits || !sane) {
        Damaged("Error in %s: entry %s lies outside the file", m_szName, path);
        continue;
      }
    }
    int32_t node;
    {
      GameFiles::ScopedLock lock(TableLock());
      // Each eviction gives back the nodes of one unused archive. The archive being read is not in
      // the table yet, so it can't evict itself. When nothing is left to evict, the entries added
      // so far stay.
      while ((node = g_oEntryPool.Append(&m_oEntries)) < 0) {
        if (!EvictArchive()) {
          GameFiles::Report("Can't add file. Out of memory!");
          return;
        }
      }
      g_oEntryPool.m_aNodes[node] = entry;
      while (!m_oCatalogue.AddEntry(path, entry)) {
        if (!EvictArchive()) {
          GameFiles::Report("Can't add file. End of file or end of Dir");
          return;
        }
      }
    }
  }
}

// Holds the table lock from the search to the insertion, so two threads can't both add the same
// archive. The caller owes one ReleaseUser for each successful call.
CMixerRTLib* CMixerRTLib::Open(const char* path) {
  if (!path || std::strlen(path) >= GameFiles::kMaxPath) return nullptr;
  GameFiles::ScopedLock lock(TableLock());
  for (int32_t i = 0; i < g_iArchiveCount; ++i) {
    if (GameFiles::PathEquals(g_apArchives[i]->m_szName, path)) {
      g_apArchives[i]->AddUser();
      return g_apArchives[i];
    }
  }
  IFileWrapper* disk = OpenDiskWrapper(path, true);
  if (!disk) return nullptr;
  CMixerRTLib* lib = static_cast<CMixerRTLib*>(GameFiles::Alloc(sizeof(CMixerRTLib)));
  if (!lib) {
    disk->Release();
    return nullptr;
  }
  // From here the archive owns the disk stream, and deleting the archive releases it.
  new (lib) CMixerRTLib(path, disk);
  if (!lib->IsValid()) {
    GameFiles::Delete(lib);
    return nullptr;
  }
  // The read handle serves large reads only while it shows the file the
  // disk stream opened (the same size: the entries were checked against it).
  std::string resolved;
  pl::ResolvePath(path, &resolved);
  lib->m_iReadHandle = pl::HandleOpenForReading(resolved.c_str(), nullptr);
  if (lib->m_iReadHandle != pl::kNoHandle && pl::HandleSize(lib->m_iReadHandle) != disk->GetSize()) {
    pl::HandleClose(lib->m_iReadHandle);
    lib->m_iReadHandle = pl::kNoHandle;
  }
  // Room is made only now, when the new archive is already built, so eleven can exist for a
  // moment; kPoolEntryLists is 11 to allow that.
  if (g_iArchiveCount == kMaxOpen && !EvictArchive()) {
    GameFiles::Report("Can't open %s: %d archives open and in use", path, kMaxOpen);
    GameFiles::Delete(lib);
    return nullptr;
  }
  g_apArchives[g_iArchiveCount++] = lib;
  lib->m_iUsers = 1;
  return lib;
}

// Picks the lowest use stamp among archives without users; on a tie the earlier one in the table
// goes. With stamps 7, 3, 5 and a user on the second, the third is closed. False when no archive
// is free of users.
bool CMixerRTLib::EvictArchive() {
  GameFiles::ScopedLock lock(TableLock());
  int32_t best = -1;
  for (int32_t i = 0; i < g_iArchiveCount; ++i) {
    if (g_apArchives[i]->GetUsers() != 0) continue;
    if (best < 0 || g_apArchives[i]->m_uLastUse < g_apArchives[best]->m_uLastUse) best = i;
  }
  if (best < 0) return false;
  CMixerRTLib* victim = g_apArchives[best];
  for (int32_t i = best; i + 1 < g_iArchiveCount; ++i) g_apArchives[i] = g_apArchives[i + 1];
  g_apArchives[--g_iArchiveCount] = nullptr;
  GameFiles::Delete(victim);
  return true;
}

// Archives with users stay and close up to the front in their old order: with only B in use, A, B,
// C becomes B with a count of 1.
bool CMixerRTLib::ResetCache() {
  GameFiles::ScopedLock lock(TableLock());
  int32_t kept = 0;
  for (int32_t i = 0; i < g_iArchiveCount; ++i) {
    CMixerRTLib* lib = g_apArchives[i];
    if (lib->GetUsers() != 0) {
      // Files still read from it: closing it would leave them dangling.
      GameFiles::Report("Lib %s already in use!", lib->m_szName);
      g_apArchives[kept++] = lib;
      continue;
    }
    GameFiles::Delete(lib);
  }
  for (int32_t i = kept; i < g_iArchiveCount; ++i) g_apArchives[i] = nullptr;
  g_iArchiveCount = kept;
  return false;
}

int32_t CMixerRTLib::GetOpenCount() {
  GameFiles::ScopedLock lock(TableLock());
  return g_iArchiveCount;
}

const SEntryRecord* CMixerRTLib::FindEntry(const char* path) {
  GameFiles::ScopedLock lock(TableLock());
  return m_oCatalogue.FindEntry(path);
}

// The streams share one cache, so each sets its position anew after entering, as another may have
// moved it. The releasing call must come from the thread that entered.
void CMixerRTLib::LockForRead(const void* stream, int64_t rawPosition) {
  if (stream) {
    m_oReadLock.Enter();
    m_pCurrentReader = stream;
    // The stamp that EvictArchive compares. An archive not read since it was opened keeps 0.
    m_uLastUse = g_uUseCounter.fetch_add(1);
    m_pCache->Seek(rawPosition);
  } else {
    m_pCurrentReader = nullptr;
    m_oReadLock.Leave();
  }
}

uint32_t CMixerRTLib::Read(void* buffer, uint32_t n) { return m_pCache ? m_pCache->StreamRead(buffer, n) : 0; }

uint32_t CMixerRTLib::ReadDirect(void* buffer, uint32_t n, int64_t rawPosition) {
  if (!m_pDiskStream || !m_pCache) return 0;
  uint32_t got;
  if (m_iReadHandle != pl::kNoHandle && rawPosition >= 0) {
    // One system call and one copy; the disk stream's position is left.
    const int64_t r = pl::HandleReadAt(m_iReadHandle, static_cast<uint64_t>(rawPosition), buffer, n, nullptr);
    got = r > 0 ? static_cast<uint32_t>(r) : 0u;
    // A short read is an error only before the end of the file: of 200 bytes asked at 900 in a
    // 1000-byte file, getting 100 is normal and getting 50 raises the error.
    if (got < n && rawPosition + got < m_pDiskStream->GetSize()) GameFiles::RaiseFileError(m_szName);
  } else {
    if (m_pDiskStream->Tell() != rawPosition && !m_pDiskStream->Seek(rawPosition)) return 0;
    got = m_pDiskStream->Read(buffer, n);
  }
  // The cache's read position follows, so that CacheTell stays the raw
  // position after the bytes read.
  m_pCache->Seek(rawPosition + got);
  return got;
}

// The user is added under the same lock as the lookup, so the archive can't be evicted in between,
// and the entry stays valid until that user is released.
CMixerRTLib* FindInOpenArchives(const char* path, const SEntryRecord** entry) {
  GameFiles::ScopedLock lock(TableLock());
  for (int32_t i = 0; i < g_iArchiveCount; ++i) {
    const SEntryRecord* e = g_apArchives[i]->FindEntryLocked(path);
    if (e) {
      g_apArchives[i]->AddUser();
      if (entry) *entry = e;
      return g_apArchives[i];
    }
  }
  return nullptr;
}

IFileWrapper* OpenArchiveEntry(CMixerRTLib* archive, const char* entryPath, bool readOnly) {
  if (!archive || !readOnly) return nullptr;
  SEntryRecord entry;
  {
    GameFiles::ScopedLock lock(TableLock());
    const SEntryRecord* e = archive->FindEntryLocked(entryPath);
    if (!e) return nullptr;
    // Copied under the lock, so the stream built below does not depend on the pool node.
    entry = *e;
  }
  CMixerWrapper* w = GameFiles::New<CMixerWrapper>(archive, entry, entryPath);
  if (w && !w->IsValid()) {
    w->Release();
    w = nullptr;
  }
  return w;
}
