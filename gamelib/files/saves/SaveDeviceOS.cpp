/*
 * Opens, locks, reads, writes, replaces and lists save files through the pl handle calls. An open
 * gets its handle first, then the lock, then checks that the path still names that file, and
 * starts over if it does not. A save is replaced by filling the handle from CreateScratch with
 * WriteAt and Truncate and passing it, still open, to Commit; closing it afterwards is left to the
 * caller. Step reports to a single hook shared by the whole process.
 */
#include "gamelib/files/saves/SaveDeviceOS.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "pl/file.h"

namespace KDSaveOS {

namespace {

StepHook g_pfnStepHook = nullptr;

}  // namespace

// The listing is read whole when the walk opens, so deleting files during the walk does not
// disturb it; next is the index of the first entry not yet looked at.
struct SDirWalk {
  std::vector<pl::DirectoryEntry> entries;
  size_t next = 0;
};

void SetStepHook(StepHook hook) { g_pfnStepHook = hook; }

void Step(const char* step) {
  if (g_pfnStepHook) g_pfnStepHook(step);
}

// After the lock is taken the path must still name the locked file: a save
// that was replaced (renamed over) while this open waited for it would
// otherwise be held in its old, unlinked version, and a scratch file that
// landed as the save would be truncated under its new name.
int OpenExclusive(const char* path, EOpen mode, bool* existed, int* error) {
  for (int attempt = 0;; ++attempt) {
    int fd = pl::kNoHandle;
    // Set afresh on each attempt, so *existed describes the file finally locked and not one
    // created in an earlier round.
    bool was = true;
    if (mode == EOpen::CreateIfMissing) {
      int created = 0;
      fd = pl::HandleOpen(path, pl::HandleMode::CreateNew, &created);
      // EEXIST is no failure here: the file is there, so the code below opens it as an existing
      // one. Other errors end the call.
      if (fd >= 0)
        was = false;
      else if (created != EEXIST) {
        if (error) *error = created;
        return -1;
      }
    }
    if (fd < 0)
      fd = mode == EOpen::ExistingForReading ? pl::HandleOpenForReading(path, error)
                                             : pl::HandleOpen(path, pl::HandleMode::Existing, error);
    if (fd < 0) return -1;
    Step("lock");
    if (!pl::HandleTryLock(fd, error)) {
      pl::HandleClose(fd);
      return -1;
    }
    if (pl::HandleIsNamed(fd, path)) {
      if (existed) *existed = was;
      return fd;
    }
    pl::HandleClose(fd);
    // Attempts count from 0, so the ninth mismatch gives up.
    if (attempt == 8) {
      // Replaced again and again: treat it as held by another open.
      if (error) *error = EWOULDBLOCK;
      return -1;
    }
  }
}

int CreateScratch(const char* path, int* error) {
  for (int attempt = 0;; ++attempt) {
    int fd = pl::HandleOpen(path, pl::HandleMode::OpenOrCreate, error);
    if (fd < 0) return -1;
    // Truncate only once the lock is held: a scratch file another save is
    // still filling is not ours to clear.
    if (!pl::HandleTryLock(fd, error)) {
      pl::HandleClose(fd);
      return -1;
    }
    if (pl::HandleIsNamed(fd, path)) {
      if (!pl::HandleTruncate(fd, 0, error)) {
        pl::HandleClose(fd);
        return -1;
      }
      return fd;
    }
    pl::HandleClose(fd);
    if (attempt == 8) {
      if (error) *error = EWOULDBLOCK;
      return -1;
    }
  }
}

void Close(int fd) { pl::HandleClose(fd); }

int64_t ReadAt(int fd, uint64_t offset, void* buffer, uint32_t size, int* error) {
  return pl::HandleReadAt(fd, offset, buffer, size, error);
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, uint32_t size, int* error) {
  Step("write");
  return pl::HandleWriteAt(fd, offset, buffer, size, error);
}

bool Truncate(int fd, uint64_t length, int* error) {
  Step("truncate");
  return pl::HandleTruncate(fd, length, error);
}

int64_t Size(int fd) { return pl::HandleSize(fd); }

bool Commit(int scratchFd, const char* scratchPath, const char* target, int* error) {
  return pl::CommitReplacement(scratchFd, scratchPath, target, &Step, error);
}

// A full disk (ENOSPC) or a file held elsewhere (EWOULDBLOCK) takes the default and gives 6, so
// the save is not reported as corrupt.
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

bool IsWriteDenied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool StatFile(const char* path, SFileEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  pl::FileStatus status;
  if (!pl::GetFileStatus(path, &status)) return false;
  // The read-only bit is added to either kind: a read-only file gives 0x81, a read-only directory
  // 0x11.
  entry->attributes = status.isDirectory ? 0x10u : 0x80u;
  if (status.readOnly) entry->attributes |= 0x01u;
  entry->creation = status.creation;
  entry->lastAccess = status.lastAccess;
  entry->lastWrite = status.lastWrite;
  entry->size = status.size;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  // Copies at most 259 characters; the memset above keeps the last byte zero, so a longer name is
  // cut but still terminated.
  std::strncpy(entry->name, name, sizeof entry->name - 1);
  return true;
}

SDirWalk* OpenDirWalk(const char* path) {
  SDirWalk* walk = new (std::nothrow) SDirWalk;
  if (walk && !pl::ListDirectory(path, &walk->entries)) {
    delete walk;
    return nullptr;
  }
  return walk;
}

namespace {

// Entries of the other kind are passed over for good, so listing both files and directories takes
// two walks.
bool Next(SDirWalk* walk, std::string* name, bool directories) {
  if (!walk) return false;
  while (walk->next < walk->entries.size()) {
    const pl::DirectoryEntry& e = walk->entries[walk->next++];
    if (e.isDirectory != directories) continue;
    *name = e.name;
    return true;
  }
  return false;
}

}  // namespace

bool NextDirectory(SDirWalk* walk, std::string* name) { return Next(walk, name, true); }
bool NextFile(SDirWalk* walk, std::string* name) { return Next(walk, name, false); }

void CloseDirWalk(SDirWalk* walk) { delete walk; }

bool QuerySpace(const char* path, SSpace* space) {
  pl::DiskSpace disk;
  bool ok = pl::GetDiskSpace(path, &disk);
  space->unit = disk.unit;
  space->available = disk.available;
  space->total = disk.total;
  return ok;
}

}  // namespace KDSaveOS
