// Mix archives: one file holding many files, stored or LZW-compressed, or
// only listed while their bytes lie in a disk file beside the archive.
//
// At most ten archives are open at once in a module-wide table; they open
// on demand when a path is looked up, are shared by every file that reads
// from them, and close again, least recently used first, when room is
// needed. Each keeps a catalogue that finds an entry by hashes of its folder
// and file name, and reads its file through one 128 KB cache shared by its
// open entries under a read lock. Large reads of stored bytes go from the
// archive file straight into the caller's memory, one positioned read each.
#pragma once

#include <atomic>
#include <cstdint>

#include "gamelib/files/FileCache.h"
#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixFormat.h"
#include "pl/thread.h"

// ---- name hashes
// The hash of up to 128 characters of a text, letters a-z upper-cased: the
// sum over the text's 32-bit little-endian words of (word - 0x30303030)
// times 1, 0x2F2F2F2F, 0x9DF44AA1 in turn, stopping before the first word
// whose first byte is zero (the first word always counts).
uint32_t NameHash(const char* text);
// The pair of NameHash of the text's first len/2+1 characters and of the
// following characters (at most as many).
struct SHashPair {
  uint32_t m_uFirst;
  uint32_t m_uSecond;
  bool operator==(const SHashPair& o) const { return m_uFirst == o.m_uFirst && m_uSecond == o.m_uSecond; }
};
SHashPair HashHalves(const char* text);

// ---- catalogue nodes
struct SCatalogueDir {
  SHashPair m_oHash;
};
struct SCatalogueFile {
  SHashPair m_oHash;
  int32_t m_iDir;
  SEntryRecord m_oEntry;
};

// A list of nodes taken from a module-wide node pool (linked by index).
struct SPoolList {
  int32_t m_iHead;
  int32_t m_iTail;
  int32_t m_iCount;
  int32_t m_iListSlot;  // -1: no list taken
};

// The catalogue of one archive.
class CFilesHolder {
 public:
  CFilesHolder();
  ~CFilesHolder();
  bool IsValid() const { return m_oDirs.m_iListSlot >= 0 && m_oFiles.m_iListSlot >= 0; }
  // False when no node is free (the caller may evict and try again).
  bool AddEntry(const char* path, const SEntryRecord& entry);
  const SEntryRecord* FindEntry(const char* path) const;
  int32_t GetFileCount() const { return m_oFiles.m_iCount; }

 private:
  int32_t FindDir(const SHashPair& hash) const;
  int32_t FindOrAddDir(const SHashPair& hash);
  SPoolList m_oDirs;
  SPoolList m_oFiles;
};

// Budget of the node pools (all open archives together).
constexpr int32_t kPoolDirNodes = 256;
constexpr int32_t kPoolFileNodes = 20000;
constexpr int32_t kPoolEntryNodes = 20000;
constexpr int32_t kPoolDirLists = 16;
constexpr int32_t kPoolFileLists = 16;
constexpr int32_t kPoolEntryLists = 11;
// Free nodes of each pool (for tests).
int32_t PoolFreeDirNodes();
int32_t PoolFreeFileNodes();
int32_t PoolFreeEntryNodes();

class CAbsMixerLib {
 public:
  virtual ~CAbsMixerLib() {}
  virtual uint32_t Read(void* buffer, uint32_t n) = 0;
};

class CMixerRTLib : public CAbsMixerLib {
 public:
  static constexpr int kMaxOpen = 10;

  // Opens (or finds, without regard to case) an archive and gives it one
  // user more; null when the file cannot be opened, or when ten archives
  // are open and none can be closed.
  static CMixerRTLib* Open(const char* path);
  // Closes every open archive; answers false.
  static bool ResetCache();
  // Closes the least recently used archive without users.
  static bool EvictArchive();
  // Loads the valid-archive list ("mixfiles.lst"): names separated by CR,
  // LF or TAB, not starting with one. False on a missing or malformed list.
  static bool LoadValidLibs(const char* listPath);
  static int32_t GetValidLibCount();
  static const char* GetValidLib(int32_t index);
  static bool IsValidLib(const char* archivePath);
  static int32_t GetOpenCount();

  // Lookup (takes the archive-table lock) and the form for callers that hold it.
  const SEntryRecord* FindEntry(const char* path);
  const SEntryRecord* FindEntryLocked(const char* path) const { return m_oCatalogue.FindEntry(path); }

  // Read lock around every read of an archive stream: takes the lock and
  // moves the cache to the raw position; LockForRead(nullptr, 0) releases.
  void LockForRead(const void* stream, int64_t rawPosition);
  uint32_t Read(void* buffer, uint32_t n) override;
  // Under the read lock: reads n bytes at a raw position straight from the
  // archive file into the caller's memory (one positioned read of the file
  // when its read handle is open, else through the disk stream), leaving
  // the cache's window as it is (for large reads of stored entries).
  // Answers the bytes read.
  uint32_t ReadDirect(void* buffer, uint32_t n, int64_t rawPosition);
  int64_t CacheTell() { return m_pCache ? m_pCache->Tell() : 0; }

  void AddUser() { m_iUsers.fetch_add(1); }
  void ReleaseUser() { m_iUsers.fetch_sub(1); }
  int32_t GetUsers() const { return m_iUsers.load(); }
  const char* GetName() const { return m_szName; }
  int32_t GetEntryCount() const { return m_oCatalogue.GetFileCount(); }
  bool IsDamaged() const { return m_bDamaged; }

  ~CMixerRTLib() override;

 private:
  CMixerRTLib(const char* name, IFileWrapper* diskStream);
  bool IsValid() const;
  void ReadHeader();
  bool ReadEntryRecord(uint8_t* nameBuffer, SEntryRecord* entry);
  void Damaged(const char* format, ...) __attribute__((format(printf, 2, 3)));

  SPoolList m_oEntries;
  CFilesHolder m_oCatalogue;
  char m_szName[GameFiles::kMaxPath];
  const void* m_pCurrentReader;
  IFileWrapper* m_pDiskStream;
  std::atomic<int32_t> m_iUsers;
  uint32_t m_uLastUse;
  pl::CriticalSection m_oReadLock;
  CMixerCache* m_pCache;
  int m_iReadHandle;  // the archive file opened for positioned reads, or pl::kNoHandle
  bool m_bDamaged;
};

// The archive-table lock (taken by lookups on behalf of callers).
pl::CriticalSection& ArchiveTableLock();

// Asks every open archive in table order for the path; the first that has
// it gains a user and is returned with the entry.
CMixerRTLib* FindInOpenArchives(const char* path, const SEntryRecord** entry);

// An archive stream for a read-only request; null when the entry is absent.
IFileWrapper* OpenArchiveEntry(CMixerRTLib* archive, const char* entryPath, bool readOnly);
