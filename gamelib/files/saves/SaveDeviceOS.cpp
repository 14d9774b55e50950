#include "gamelib/files/saves/SaveDeviceOS.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace KDSaveOS {

namespace {

StepHook g_pfnStepHook = nullptr;

bool Lock(int fd, int* error) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (error) *error = errno;
    return false;
  }
  return true;
}

pl::SystemTime ToLocal(const struct timespec& ts) {
  pl::SystemTime out{};
  time_t t = ts.tv_sec;
  struct tm tm;
  if (!localtime_r(&t, &tm)) return out;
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

struct SDirWalk {
  DIR* dir;
};

void SetStepHook(StepHook hook) { g_pfnStepHook = hook; }

void Step(const char* step) {
  if (g_pfnStepHook) g_pfnStepHook(step);
}

// After the lock is taken the path must still name the locked file: a save
// that was replaced (renamed over) while this open waited for it would
// otherwise be held in its old, unlinked version, and a scratch file that
// landed as the save would be truncated under its new name.
static bool StillNamed(int fd, const char* path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int OpenExclusive(const char* path, EOpen mode, bool* existed, int* error) {
  for (int attempt = 0;; ++attempt) {
    int fd = -1;
    bool was = true;
    if (mode == EOpen::CreateIfMissing) {
      fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0)
        was = false;
      else if (errno != EEXIST) {
        if (error) *error = errno;
        return -1;
      }
    }
    if (fd < 0) fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = errno;
      return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      if (error) *error = errno;
      close(fd);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      if (error) *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      close(fd);
      return -1;
    }
    Step("lock");
    if (!Lock(fd, error)) {
      close(fd);
      return -1;
    }
    if (StillNamed(fd, path)) {
      if (existed) *existed = was;
      return fd;
    }
    close(fd);
    if (attempt == 8) {
      // Replaced again and again: treat it as held by another open.
      if (error) *error = EWOULDBLOCK;
      return -1;
    }
  }
}

int CreateScratch(const char* path, int* error) {
  for (int attempt = 0;; ++attempt) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (error) *error = errno;
      return -1;
    }
    // Truncate only once the lock is held: a scratch file another save is
    // still filling is not ours to clear.
    if (!Lock(fd, error)) {
      close(fd);
      return -1;
    }
    if (StillNamed(fd, path)) {
      if (ftruncate(fd, 0) != 0) {
        if (error) *error = errno;
        close(fd);
        return -1;
      }
      return fd;
    }
    close(fd);
    if (attempt == 8) {
      if (error) *error = EWOULDBLOCK;
      return -1;
    }
  }
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

int64_t ReadAt(int fd, uint64_t offset, void* buffer, uint32_t size, int* error) {
  uint8_t* at = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, at + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, uint32_t size, int* error) {
  Step("write");
  const uint8_t* at = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, at + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno;
      return false;
    }
    if (n == 0) {
      if (error) *error = ENOSPC;
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool Truncate(int fd, uint64_t length, int* error) {
  Step("truncate");
  if (ftruncate(fd, static_cast<off_t>(length)) == 0) return true;
  if (error) *error = errno;
  return false;
}

int64_t Size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool Sync(int fd, int* error) {
  Step("fsync");
  if (fsync(fd) == 0) return true;
  if (error) *error = errno;
  return false;
}

bool SyncDirectory(const char* path) {
  Step("fsync-dir");
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

int ResultFromError(int error) {
  switch (error) {
    case EIO:
    case EBADMSG:
#ifdef EUCLEAN
    case EUCLEAN:
#endif
      return 2;
    default:
      return 6;
  }
}

bool StatFile(const char* path, SFileEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  struct stat st;
  if (stat(path, &st) != 0) return false;
  entry->attributes = S_ISDIR(st.st_mode) ? 0x10u : 0x80u;
  if (!(st.st_mode & S_IWUSR)) entry->attributes |= 0x01u;
  struct timespec born = st.st_ctim;
#ifdef STATX_BTIME
  struct statx sx;
  if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    born.tv_sec = sx.stx_btime.tv_sec;
    born.tv_nsec = sx.stx_btime.tv_nsec;
  }
#endif
  entry->creation = ToLocal(born);
  entry->lastAccess = ToLocal(st.st_atim);
  entry->lastWrite = ToLocal(st.st_mtim);
  entry->size = static_cast<uint64_t>(st.st_size);
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  std::strncpy(entry->name, name, sizeof entry->name - 1);
  return true;
}

SDirWalk* OpenDirWalk(const char* path) {
  DIR* d = opendir(path);
  if (!d) return nullptr;
  SDirWalk* walk = new (std::nothrow) SDirWalk{d};
  if (!walk) closedir(d);
  return walk;
}

namespace {

bool Next(SDirWalk* walk, std::string* name, bool directories) {
  if (!walk) return false;
  while (dirent* e = readdir(walk->dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    if (fstatat(dirfd(walk->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) != directories) continue;
    *name = e->d_name;
    return true;
  }
  return false;
}

}  // namespace

bool NextDirectory(SDirWalk* walk, std::string* name) { return Next(walk, name, true); }
bool NextFile(SDirWalk* walk, std::string* name) { return Next(walk, name, false); }

void CloseDirWalk(SDirWalk* walk) {
  if (!walk) return;
  closedir(walk->dir);
  delete walk;
}

bool QuerySpace(const char* path, SSpace* space) {
  std::memset(space, 0, sizeof *space);
  std::string probe = path && *path ? path : ".";
  struct statvfs vfs;
  while (statvfs(probe.c_str(), &vfs) != 0) {
    // Not there yet: ask the nearest parent that exists.
    if (probe == "/" || probe == ".") return false;
    while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos)
      probe = ".";
    else
      probe.resize(slash ? slash : 1);
  }
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  space->unit = unit;
  space->available = static_cast<uint64_t>(vfs.f_bavail) * unit;
  space->total = static_cast<uint64_t>(vfs.f_blocks) * unit;
  return true;
}

}  // namespace KDSaveOS
