// What the operating system tells about the file system under a path.
#include <sys/statvfs.h>

#include <string>

#include "pl/file.h"

namespace pl {

uint32_t FileSystemBlockSize(const char* path) {
  if (!path) return 0;
  std::string resolved;
  ResolvePath(path, &resolved);  // a missing path keeps its case and still names a file system
  struct statvfs vfs;
  if (statvfs(resolved.empty() ? "." : resolved.c_str(), &vfs) != 0) return 0;
  return vfs.f_bsize > 0xFFFFFFFFul ? 0 : static_cast<uint32_t>(vfs.f_bsize);
}

}  // namespace pl
