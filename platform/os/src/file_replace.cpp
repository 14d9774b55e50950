// Atomic replacement of a file: scratch file beside it, flushed, renamed
// over it, folder flushed.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pl/file.h"

namespace pl {

namespace {

void Tell(ReplaceStep step, const char* name) {
  if (step) step(name);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash ? path.substr(0, slash) : "/";
}

}  // namespace

bool CommitReplacement(int handle, const char* scratchPath, const char* path, ReplaceStep step, int* error) {
  Tell(step, "fsync");
  if (!HandleSync(handle, error)) return false;
  Tell(step, "rename");
  if (!FileRename(scratchPath, path)) {
    if (error) *error = errno;
    return false;
  }
  // The file has landed; a folder that cannot be flushed leaves it in place
  // and the rename to the next flush of the file system.
  Tell(step, "fsync-dir");
  std::string target;
  ResolvePath(path, &target);
  SyncDirectory(FolderOf(target).c_str());
  return true;
}

bool ReplaceFile(const char* path, const void* data, size_t size, bool ownerOnly) {
  if (!path || (!data && size)) return false;
  std::string target;
  ResolvePath(path, &target);
  if (target.empty()) return false;
  const std::string scratch = target + ".tmp";
  const mode_t mode = ownerOnly ? 0600 : 0666;
  int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // A scratch file left by an earlier run keeps its old permissions.
  bool ok = !ownerOnly || fchmod(fd, 0600) == 0;
  const uint8_t* at = static_cast<const uint8_t*>(data);
  for (size_t done = 0; ok && done < size;) {
    ssize_t n = write(fd, at + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && CommitReplacement(fd, scratch.c_str(), target.c_str());
  close(fd);
  if (!ok) unlink(scratch.c_str());
  return ok;
}

}  // namespace pl
