/*
 * Stores each save in a folder below the save root and finds, lists, sorts and deletes such
 * folders. GameName2Dir turns a save name into a numeric folder name, so creating and deleting by
 * name meet at the same place. Paths are joined with backslashes and pass through RealPath before
 * the KDSaveOS calls. Saves handed out by CreateSaveGame and OpenSaveGame are counted as open, and
 * a directory search lives in a handle the caller has to close. A reference-counted manager gives
 * access to the disk device or to a substitute set with UseDevice.
 */
#include "gamelib/files/saves/SaveDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/saves/SaveMemory.h"
#include "pl/file.h"
#include "pl/utf16.h"

namespace {

const char kDataFile[] = "savedata.dat";

// Orders a calendar time chronologically.
uint64_t TimeKey(const pl::SystemTime& t) {
  // Each factor exceeds the largest value of the field added, so a later field can't outweigh an
  // earlier one: within a year, 31 January gives 1 * 32 + 31 = 63 and 1 February gives 2 * 32 + 1
  // = 65.
  uint64_t k = t.year;
  k = k * 13 + t.month;
  k = k * 32 + t.day;
  k = k * 24 + t.hour;
  k = k * 60 + t.minute;
  k = k * 60 + t.second;
  return k * 1000 + t.milliseconds;
}

// Comparing with < instead of subtracting matters because the difference of two 64-bit keys
// wouldn't fit the int that qsort expects.
template <class Get>
int CompareBy(const void* a, const void* b, Get get) {
  auto ka = get(*static_cast<const SKD_SaveListEntry*>(a));
  auto kb = get(*static_cast<const SKD_SaveListEntry*>(b));
  return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

int FirstAscending(const void* a, const void* b) {
  return CompareBy(a, b, [](const SKD_SaveListEntry& e) { return TimeKey(e.first); });
}
int FirstDescending(const void* a, const void* b) { return FirstAscending(b, a); }
int SecondAscending(const void* a, const void* b) {
  return CompareBy(a, b, [](const SKD_SaveListEntry& e) { return TimeKey(e.second); });
}
int SecondDescending(const void* a, const void* b) { return SecondAscending(b, a); }
int NameAscending(const void* a, const void* b) {
  const char16_t* x = static_cast<const SKD_SaveListEntry*>(a)->name;
  const char16_t* y = static_cast<const SKD_SaveListEntry*>(b)->name;
  size_t i = 0;
  while (i < KD_SAVE_NAME_UNITS && x[i] && x[i] == y[i]) ++i;
  // Has to come before the units are read: here i is already one past the end of both names.
  if (i == KD_SAVE_NAME_UNITS) return 0;
  // Units compare by code, so Z (90) sorts before a (97), and a name that ends first sorts before
  // a longer one that begins with it.
  return static_cast<int>(x[i]) - static_cast<int>(y[i]);
}
int NameDescending(const void* a, const void* b) { return NameAscending(b, a); }

size_t BoundedLength(const char16_t* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

CKD_PCSaveGameMng* g_poSaveGameMng = nullptr;
uint32_t g_uSaveGameMngRefs = 0;

}  // namespace

bool GameName2Dir(const char16_t* name, char* out) {
  if (!name || !out) return false;
  if (BoundedLength(name, 260) >= 260) return false;  // "String TOO LONG!!"

  uint8_t buffer[128] = {};
  for (size_t i = 0; i < 127 && name[i]; ++i) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    if (!c) break;  // a unit narrowing to zero ends the narrow name
    buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  }
  static const uint32_t kWeights[3] = {1u, 0x2F2F2F2Fu, 0x9DF44AA1u};
  uint32_t sum = 0;
  for (size_t j = 0; j < 32; ++j) {
    const uint8_t* w = buffer + 4 * j;
    // The first word is summed even for an empty name; after it, a word that starts with 0 marks
    // the end, so a name of four characters stops at j = 1.
    if (j > 0 && w[0] == 0) break;
    uint32_t word = w[0] | (w[1] << 8) | (w[2] << 16) | (static_cast<uint32_t>(w[3]) << 24);
    // Unsigned arithmetic wraps modulo 2 to the 32nd, and the wrap is part of the result: changing
    // it would yield other folder names, and existing saves wouldn't be found.
    sum += (word - 0x30303030u) * kWeights[j % 3];
  }
  std::snprintf(out, KD_SAVE_DIR_PART_SIZE, "\\%u\\", sum);
  return true;
}

// ------------------------------------------------------------ CAbsMemDevice

CAbsMemDevice::~CAbsMemDevice() = default;  // "Save game not released!!" when saves are still open

bool CAbsMemDevice::HasFreeSpace(uint64_t) { return false; }

int CAbsMemDevice::GetDeviceInfo(SKD_MemDeviceInfo* info) {
  if (info) std::memset(info, 0, sizeof *info);
  return GetDeviceType();
}

bool CAbsMemDevice::SortSaveList(SKD_SaveListEntry*, uint32_t, KD_SaveListCompare, int) { return false; }

// -------------------------------------------------------- CKD_PCMemDeviceHD

CKD_PCMemDeviceHD::CKD_PCMemDeviceHD() { SetSaveRoot(nullptr); }

CKD_PCMemDeviceHD::~CKD_PCMemDeviceHD() = default;

CKD_PCMemDeviceHD& CKD_PCMemDeviceHD::Instance() {
  static CKD_PCMemDeviceHD device;
  return device;
}

void CKD_PCMemDeviceHD::SetSaveRoot(const char* path) {
  if (path && *path) {
    m_szSaveRoot = path;
  } else {
    // Without a home there is nowhere to save: the device is unavailable
    // rather than rooted at the top of the file system.
    const std::string home = pl::UserDataHome();
    m_szSaveRoot = home.empty() ? std::string() : home + "/Tavrigo/QRB09";
  }
  // Decided before the trimming below, which leaves at least one character and so can't empty the
  // path.
  m_bAvailable = m_szSaveRoot.empty() ? 0 : 1;
  // A trailing separator would double the one every save path adds.
  while (m_szSaveRoot.size() > 1 && (m_szSaveRoot.back() == '\\' || m_szSaveRoot.back() == '/'))
    m_szSaveRoot.pop_back();
}

std::string CKD_PCMemDeviceHD::GetSavesFolder() const { return m_szSaveRoot + "\\Saves"; }

std::string CKD_PCMemDeviceHD::RealPath(const std::string& path) {
  std::string real;
  pl::ResolvePath(path.c_str(), &real);
  return real;
}

bool CKD_PCMemDeviceHD::HasFreeSpace(uint64_t bytes) {
  SKD_MemDeviceInfo info;
  GetDeviceInfo(&info);
  return info.freeBytes >= static_cast<double>(bytes);
}

int CKD_PCMemDeviceHD::GetDeviceInfo(SKD_MemDeviceInfo* info) {
  if (!info) return 0;
  std::memset(info, 0, sizeof *info);
  if (!IsConnected()) return 0;
  KDSaveOS::SSpace space;
  if (KDSaveOS::QuerySpace(RealPath(m_szSaveRoot).c_str(), &space)) {
    info->freeBytes = static_cast<double>(space.available);
    info->totalBytes = static_cast<double>(space.total);
  }
  // An override of 0 or more replaces the measured free space, also when the query failed; a
  // negative one is ignored.
  if (m_dFreeOverride >= 0) info->freeBytes = m_dFreeOverride;
  auto blocks = [](double bytes) {
    // A block is 16384 bytes and partial ones are dropped: 40000 bytes make 2. The cap is needed
    // because converting a double beyond the uint32_t range is undefined.
    double b = bytes / 16384.0;
    return b >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(b);
  };
  info->freeBlocks = blocks(info->freeBytes);
  info->totalBlocks = blocks(info->totalBytes);
  return GetDeviceType();
}

uint32_t CKD_PCMemDeviceHD::GetClusterSize() {
  if (m_uClusterOverride) return m_uClusterOverride;
  KDSaveOS::SSpace space;
  // A unit of 0 would make RoundToClusters divide by zero, so it and units above 1 GiB fall
  // through to 4096.
  if (KDSaveOS::QuerySpace(RealPath(m_szSaveRoot).c_str(), &space) && space.unit && space.unit <= 0x40000000u)
    return static_cast<uint32_t>(space.unit);
  return 4096;
}

uint64_t CKD_PCMemDeviceHD::RoundToClusters(uint64_t size) {
  uint64_t unit = GetClusterSize();
  // With clusters of 4096 bytes, 5000 becomes (5000 + 4095) / 4096 = 2 clusters or 8192 bytes,
  // while 8192 stays 8192.
  return (size + unit - 1) / unit * unit;
}

uint32_t CKD_PCMemDeviceHD::GetSpaceNeeded(uint32_t dataSize) {
  // One cluster is added on top of the rounded size; the sum is made in 64 bits so that a huge
  // size ends at the cap instead of wrapping to a small one.
  uint64_t needed = RoundToClusters(static_cast<uint64_t>(dataSize) + KD_SAVE_HEADER_SIZE) + GetClusterSize();
  return needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(needed);
}

bool CKD_PCMemDeviceHD::CheckSpaceForSave(const char16_t*, uint32_t dataSize, int, uint32_t* needed, int) {
  uint32_t n = GetSpaceNeeded(dataSize);
  if (needed) *needed = n;
  return HasFreeSpace(n);
}

int CKD_PCMemDeviceHD::FindSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) {
  return OpenSaveGame(save, name, folder);
}

int CKD_PCMemDeviceHD::CreateSaveGame(CAbsSaveGame** save, const char16_t* name, const char16_t* secondName, int kind,
                                      const char* text, int overwrite) {
  if (!save) return KD_SAVE_FAILED;  // "Null Pointer"
  *save = nullptr;
  if (!IsConnected()) return KD_SAVE_FAILED;
  CKD_PCSaveGame* created = kind == 2 ? KDSave::New<CKD_PCSaveSettings>(this) : KDSave::New<CKD_PCSaveGame>(this);
  if (!created) return KD_SAVE_FAILED;
  int result = created->Create(name, secondName, text, overwrite);
  if (result != KD_SAVE_OK) {
    KDSave::Delete(created);
    return result;
  }
  AddOpenSave();
  *save = created;
  return KD_SAVE_OK;
}

// A non-null save doesn't mean success: with KD_SAVE_CORRUPT the caller also gets an object that
// counts as open.
int CKD_PCMemDeviceHD::OpenSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) {
  if (!save) return KD_SAVE_FAILED;
  *save = nullptr;
  CKD_PCSaveGame* opened = KDSave::New<CKD_PCSaveGame>(this);
  if (!opened) return KD_SAVE_FAILED;
  int result = opened->OpenByName(name, folder);
  if (result == KD_SAVE_OK || result == KD_SAVE_CORRUPT) {
    // A damaged save is handed out too, so that it can be deleted or
    // overwritten.
    AddOpenSave();
    *save = opened;
  } else {
    KDSave::Delete(opened);
  }
  return result;
}

bool CKD_PCMemDeviceHD::SortSaveList(SKD_SaveListEntry* entries, uint32_t count, KD_SaveListCompare compare,
                                     int order) {
  if (!compare) {
    static const KD_SaveListCompare kBuiltIn[6] = {FirstAscending,  FirstDescending, SecondAscending,
                                                   SecondDescending, NameAscending,   NameDescending};
    // The order is checked just for the built-in comparisons; with a comparison of the caller's
    // own it isn't used.
    if (order < 0 || order > 5) return false;
    compare = kBuiltIn[order];
  }
  if (entries && count > 1) std::qsort(entries, count, sizeof *entries, compare);
  return true;
}

// On success the caller owns the open descriptor in fd. Past the null checks a failure leaves fd
// at -1, though folders already made remain.
int CKD_PCMemDeviceHD::CreateSaveFolder(const char16_t* name, std::string* folder, int overwrite, int* fd,
                                        bool* existed) {
  if (!name || !folder || !fd) return KD_SAVE_FAILED;
  *fd = -1;
  // Longer names cannot be stored whole in the header and would share a
  // folder with every name of the same first 127 units.
  if (BoundedLength(name, KD_SAVE_NAME_MAX + 1) > KD_SAVE_NAME_MAX) return KD_SAVE_FAILED;  // "savegame name too long!!"
  char part[KD_SAVE_DIR_PART_SIZE];
  if (!GameName2Dir(name, part)) return KD_SAVE_FAILED;
  std::string saves = GetSavesFolder();
  if (!pl::MakeDirectories(saves.c_str())) return KD_SAVE_FAILED;
  std::string path = saves + part;
  if (!pl::MakeDirectories(path.c_str())) return KD_SAVE_FAILED;
  *folder = path;
  bool was = false;
  int error = 0;
  int handle = KDSaveOS::OpenExclusive(RealPath(path + kDataFile).c_str(), KDSaveOS::EOpen::CreateIfMissing, &was,
                                       &error);
  if (handle < 0) return KD_SAVE_FAILED;
  if (was && overwrite != 1) {
    KDSaveOS::Close(handle);
    return KD_SAVE_FAILED;
  }
  *fd = handle;
  if (existed) *existed = was;
  return KD_SAVE_OK;
}

int CKD_PCMemDeviceHD::DeleteSaveFolder(const char16_t* name) {
  char part[KD_SAVE_DIR_PART_SIZE];
  if (!name || !GameName2Dir(name, part)) return KD_SAVE_CLOSE_FAILED;
  return DeleteFolder(GetSavesFolder() + part);
}

int CKD_PCMemDeviceHD::DeleteFolder(const std::string& path) {
  std::string folder = RealPath(path);
  KDSaveOS::SDirWalk* walk = KDSaveOS::OpenDirWalk(folder.c_str());
  if (!walk) return KD_SAVE_CLOSE_FAILED;
  bool ok = true;
  std::string entry;
  // A file that can't be deleted doesn't stop the loop; the others are still tried and the failure
  // shows in the result.
  while (KDSaveOS::NextFile(walk, &entry))
    if (!pl::FileDelete((folder + "/" + entry).c_str())) ok = false;
  KDSaveOS::CloseDirWalk(walk);
  if (!pl::RemoveDirectory(folder.c_str())) ok = false;
  return ok ? KD_SAVE_OK : KD_SAVE_CLOSE_FAILED;
}

void CKD_PCMemDeviceHD::CloseSaveSearch(KDSaveOS::SDirWalk** handle) {
  if (handle && *handle) {
    KDSaveOS::CloseDirWalk(*handle);
    *handle = nullptr;
  }
}

int CKD_PCMemDeviceHD::FindFirstSave(SKD_SaveFolderInfo* record, SKD_SaveHeader* header,
                                     KDSaveOS::SDirWalk** handle) {
  if (!handle) return -1;
  // The handle has to be null or a running search on entry, as an old search is closed first; an
  // uninitialised one would be passed to CloseDirWalk.
  CloseSaveSearch(handle);
  *handle = KDSaveOS::OpenDirWalk(RealPath(GetSavesFolder()).c_str());
  return FindNextSave(record, header, handle);
}

int CKD_PCMemDeviceHD::FindNextSave(SKD_SaveFolderInfo* record, SKD_SaveHeader* header,
                                    KDSaveOS::SDirWalk** handle) {
  if (!handle || !*handle || !record) return -1;
  std::string dir;
  // Save paths are written with "\" separators, so a folder whose own name
  // holds one would name some other place (up out of the save root with
  // ".."): it is no save folder.
  do {
    // At the end the walk stays open; CloseSaveSearch has to end it.
    if (!KDSaveOS::NextDirectory(*handle, &dir)) return -1;
  } while (dir.find('\\') != std::string::npos);
  ReadSaveFolder(GetSavesFolder() + "\\" + dir + "\\", record, header);
  return 0;
}

void CKD_PCMemDeviceHD::ReadSaveFolder(const std::string& folder, SKD_SaveFolderInfo* record,
                                       SKD_SaveHeader* header) {
  record->folder = folder;
  std::memset(record->name, 0, sizeof record->name);
  std::memset(&record->file, 0, sizeof record->file);
  std::string file = RealPath(record->folder + kDataFile);
  if (header) {
    header->Clear();
    // State 2 holds until a whole header has been read; the copy then brings its own state, so 1
    // is set after it.
    header->SetState(2);
    if (FILE* f = pl::FileOpen(file.c_str(), "rb")) {
      SKD_SaveHeader read;
      if (std::fread(read.bytes, 1, KD_SAVE_HEADER_SIZE, f) == KD_SAVE_HEADER_SIZE) {
        *header = read;
        header->SetState(1);
        header->GetName(record->name);
      }
      pl::FileClose(f);
    }
  }
  KDSaveOS::StatFile(file.c_str(), &record->file);
}

int CKD_PCMemDeviceHD::ReadHeader(int fd, SKD_SaveHeader* header) {
  if (!header) return KD_SAVE_FAILED;
  int error = 0;
  int64_t n = KDSaveOS::ReadAt(fd, 0, header->bytes, KD_SAVE_HEADER_SIZE, &error);
  // A read error is a failure, fewer bytes than a whole header mean a corrupt save.
  int result = n < 0 ? KD_SAVE_FAILED : (n < KD_SAVE_HEADER_SIZE ? KD_SAVE_CORRUPT : KD_SAVE_OK);
  header->SetState(result == KD_SAVE_OK ? 1 : 2);
  return result;
}

int CKD_PCMemDeviceHD::WriteHeader(int fd, const SKD_SaveHeader* header) {
  if (!header) return KD_SAVE_FAILED;
  int error = 0;
  return KDSaveOS::WriteAt(fd, 0, header->bytes, KD_SAVE_HEADER_SIZE, &error) ? KD_SAVE_OK : KD_SAVE_FAILED;
}

// -------------------------------------------------------- save-game manager

CAbsSaveGameMng::~CAbsSaveGameMng() = default;

CKD_PCSaveGameMng* CKD_PCSaveGameMng::AcquireInstance() {
  if (!g_poSaveGameMng) {
    g_poSaveGameMng = KDSave::New<CKD_PCSaveGameMng>();
    if (!g_poSaveGameMng) return nullptr;
  }
  ++g_uSaveGameMngRefs;
  return g_poSaveGameMng;
}

void CKD_PCSaveGameMng::ReleaseInstance() {
  if (!g_uSaveGameMngRefs) return;
  // Two acquires need two releases: the count goes 2, 1, 0 and the manager is deleted at 0. A
  // release beyond that returns early above.
  if (--g_uSaveGameMngRefs == 0) {
    KDSave::Delete(g_poSaveGameMng);
    g_poSaveGameMng = nullptr;
  }
}

uint32_t CKD_PCSaveGameMng::GetReferenceCount() { return g_uSaveGameMngRefs; }

namespace {
CAbsMemDevice* g_poDeviceOverride = nullptr;
}

// The device isn't taken over: its owner has to keep it alive while it is set, and null returns to
// the disk device.
void CKD_PCSaveGameMng::UseDevice(CAbsMemDevice* device) { g_poDeviceOverride = device; }

CAbsMemDevice* CKD_PCSaveGameMng::Device() {
  return g_poDeviceOverride ? g_poDeviceOverride : &CKD_PCMemDeviceHD::Instance();
}
