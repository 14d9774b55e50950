// System file handles: opens of regular files, the advisory lock, and
// positioned reads and writes that finish or say why not.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pl/file.h"

namespace pl {

namespace {

void SetError(int* error, int value) {
  if (error) *error = value;
}

// Opens with the flags and keeps the handle only for a regular file.
int OpenRegular(const char* path, int flags, int* error) {
  // Without this check the caller would get whatever open reports for a null path; here it is
  // EINVAL and no system call is made.
  if (!path) {
    SetError(error, EINVAL);
    return kNoHandle;
  }
  // The 0666 counts only when O_CREAT is among the flags, and the process umask still trims it.
  int fd = open(path, flags, 0666);
  if (fd < 0) {
    SetError(error, errno);
    return kNoHandle;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    SetError(error, errno);
    close(fd);
    return kNoHandle;
  }
  // A directory opened read-only passes open without complaint, so it is caught here and reported
  // as EISDIR.
  if (!S_ISREG(st.st_mode)) {
    SetError(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    close(fd);
    return kNoHandle;
  }
  return fd;
}

}  // namespace

// Without a create flag the file must already exist. O_EXCL makes CreateNew fail with EEXIST when
// the name is taken, even by a symbolic link.
int HandleOpen(const char* path, HandleMode mode, int* error) {
  int flags = O_RDWR | O_CLOEXEC;
  if (mode == HandleMode::CreateNew) flags |= O_CREAT | O_EXCL;
  if (mode == HandleMode::OpenOrCreate) flags |= O_CREAT;
  return OpenRegular(path, flags, error);
}

int HandleOpenForReading(const char* path, int* error) { return OpenRegular(path, O_RDONLY | O_CLOEXEC, error); }

void HandleClose(int handle) {
  if (handle >= 0) close(handle);
}

// Never waits: a lock held through another open of the file fails at once with EWOULDBLOCK. The
// lock belongs to this open and goes when its last descriptor closes.
bool HandleTryLock(int handle, int* error) {
  while (flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    SetError(error, errno);
    return false;
  }
  return true;
}

// Compares device and inode, so it turns false once another file has been renamed over the path.
bool HandleIsNamed(int handle, const char* path) {
  struct stat held, named;
  return path && fstat(handle, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Returns fewer bytes than asked only at end of file: 20 bytes at offset 90 of a 100-byte file
// give 10, then 0, so the result is 10.
int64_t HandleReadAt(int handle, uint64_t offset, void* buffer, uint32_t size, int* error) {
  uint8_t* at = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = pread(handle, at + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool HandleWriteAt(int handle, uint64_t offset, const void* buffer, uint32_t size, int* error) {
  const uint8_t* at = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(handle, at + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, errno);
      return false;
    }
    // Zero progress counts as a full disk; otherwise the loop could spin forever.
    if (n == 0) {
      SetError(error, ENOSPC);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool HandleTruncate(int handle, uint64_t length, int* error) {
  if (ftruncate(handle, static_cast<off_t>(length)) == 0) return true;
  SetError(error, errno);
  return false;
}

int64_t HandleSize(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool HandleSync(int handle, int* error) {
  if (fsync(handle) == 0) return true;
  SetError(error, errno);
  return false;
}

// Flushes the folder's entries, which is what makes a rename inside it durable.
bool SyncDirectory(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace pl
