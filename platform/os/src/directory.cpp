// Folder listings, a file's directory record and the free space of a file
// system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pl/file.h"
#include "pl/writable.h"

namespace pl {

namespace {

// Reads folder listings, file records and free space from the system into the pl structures.
// ListDirectory and GetFileStatus need an existing path, while GetDiskSpace and CanCreateUnder
// climb from a missing one to its nearest existing parent. The climb works on the text alone,
// dropping the last component until a call succeeds or "/" or "." has failed.
SystemTime ToLocal(const struct timespec& ts) {
  SystemTime out{};
  time_t t = ts.tv_sec;
  struct tm tm;
  if (!localtime_r(&t, &tm)) return out;
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  out.year = static_cast<uint16_t>(tm.tm_year + 1900);
  out.month = static_cast<uint16_t>(tm.tm_mon + 1);
  out.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  out.day = static_cast<uint16_t>(tm.tm_mday);
  out.hour = static_cast<uint16_t>(tm.tm_hour);
  out.minute = static_cast<uint16_t>(tm.tm_min);
  out.second = static_cast<uint16_t>(tm.tm_sec);
  out.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  return out;
}

}  // namespace

bool ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  DIR* dir = opendir(path && *path ? path : ".");
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    // An entry removed since the listing began is left out.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The link itself was examined, so a symbolic link to a folder is not marked as a directory.
    entries->push_back(DirectoryEntry{e->d_name, S_ISDIR(st.st_mode)});
  }
  closedir(dir);
  return true;
}

bool GetFileStatus(const char* path, FileStatus* status) {
  *status = FileStatus{};
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  status->isDirectory = S_ISDIR(st.st_mode);
  status->isRegular = S_ISREG(st.st_mode);
  // Looks at the owner's write bit only, whoever is asking.
  status->readOnly = !(st.st_mode & S_IWUSR);
  status->size = static_cast<uint64_t>(st.st_size);
  struct timespec born = st.st_ctim;
#ifdef STATX_BTIME
  struct statx sx;
  // statx can succeed without a birth time, so the returned mask decides; otherwise the inode
  // change time stays.
  if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    born.tv_sec = sx.stx_btime.tv_sec;
    born.tv_nsec = sx.stx_btime.tv_nsec;
  }
#endif
  status->creation = ToLocal(born);
  status->lastAccess = ToLocal(st.st_atim);
  status->lastWrite = ToLocal(st.st_mtim);
  // Nanoseconds since 1970, finer than lastWrite: 2 s and 5 ns give 2000000005.
  status->writeStamp =
      static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool GetDiskSpace(const char* path, DiskSpace* space) {
  *space = DiskSpace{};
  std::string probe = path && *path ? path : ".";
  struct statvfs vfs;
  while (statvfs(probe.c_str(), &vfs) != 0) {
    // Not there yet: ask the nearest parent that exists.
    if (probe == "/" || probe == ".") return false;
    while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
    // "saves/slot" becomes "saves", then "."; "/saves" has its slash at 0 and becomes "/".
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos)
      probe.assign(1, '.');
    else
      probe.resize(slash ? slash : 1);
  }
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  space->unit = unit;
  space->available = static_cast<uint64_t>(vfs.f_bavail) * unit;
  space->total = static_cast<uint64_t>(vfs.f_blocks) * unit;
  return true;
}

bool CanCreateUnder(const char* path) {
  std::string probe = path && *path ? path : ".";
  struct stat st;
  while (::stat(probe.c_str(), &st) != 0) {
    // Only a missing entry lets the climb go on; a file used as a folder gives ENOTDIR and ends
    // it.
    if (errno != ENOENT || probe == "/" || probe == ".") return false;
    while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos)
      probe.assign(1, '.');
    else
      probe.resize(slash ? slash : 1);
  }
  // Making an entry takes both write and search permission on the folder.
  return S_ISDIR(st.st_mode) && ::access(probe.c_str(), W_OK | X_OK) == 0;
}

}  // namespace pl
