// The file-system query under a path.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "pl/file.h"

namespace {

TEST(FileSystemInfo, BlockSizeIsTheFileSystemsOwn) {
  struct statvfs vfs;
  ASSERT_EQ(statvfs(".", &vfs), 0);
  EXPECT_EQ(pl::FileSystemBlockSize("."), static_cast<uint32_t>(vfs.f_bsize));
  // An empty path is answered as the current folder, with the same value as ".".
  EXPECT_EQ(pl::FileSystemBlockSize(""), static_cast<uint32_t>(vfs.f_bsize));
}

TEST(FileSystemInfo, UnknownAnswersZero) {
  // Zero stands for "not known", so callers must check before dividing by it.
  EXPECT_EQ(pl::FileSystemBlockSize(nullptr), 0u);
  EXPECT_EQ(pl::FileSystemBlockSize("/no/such/folder/anywhere"), 0u);
}

}  // namespace
