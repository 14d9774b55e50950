// File handles: open modes, the advisory lock, positioned reads and writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "pl/file.h"
#include "scratch_folder.h"

namespace {

using FileHandle = ScratchFolderTest;

TEST_F(FileHandle, OpenModesTable) {
  // The single byte is there to be lost: the last line reads it back after three rows have dealt
  // with this file.
  Write("there.dat", "x");
  struct Case {
    const char* name;
    pl::HandleMode mode;
    bool opens;
    int error;
  } cases[] = {
      {"there.dat", pl::HandleMode::Existing, true, 0},
      {"missing.dat", pl::HandleMode::Existing, false, ENOENT},
      {"there.dat", pl::HandleMode::CreateNew, false, EEXIST},
      {"new.dat", pl::HandleMode::CreateNew, true, 0},
      {"there.dat", pl::HandleMode::OpenOrCreate, true, 0},
      {"other.dat", pl::HandleMode::OpenOrCreate, true, 0},
      {"", pl::HandleMode::Existing, false, EISDIR},  // the scratch folder itself
  };
  // The rows run in order in one folder, so a file made by one row is there for the rows after it.
  for (const Case& c : cases) {
    int error = 0;
    int h = pl::HandleOpen(At(c.name).c_str(), c.mode, &error);
    EXPECT_EQ(h >= 0, c.opens) << c.name;
    // The error code is compared only for failures; nothing is asked of its value after a
    // successful open.
    if (!c.opens) {
      EXPECT_EQ(error, c.error) << c.name;
    }
    // Reached after failed opens too, so HandleClose must put up with the negative value they
    // return.
    pl::HandleClose(h);
  }
  EXPECT_EQ(Read("there.dat"), "x");  // opens never truncate
}

TEST_F(FileHandle, ReadingOpenReadsAtOffsetsAndNeverWrites) {
  Write("data.dat", "abcdef");
  // With the write bit gone, an open that asked for write access would normally be refused, so the
  // reading open has to ask for reading alone.
  ASSERT_TRUE(pl::SetReadOnly(At("data.dat").c_str(), true));
  int h = pl::HandleOpenForReading(At("data.dat").c_str(), nullptr);
  ASSERT_GE(h, 0);
  char buf[8] = {};
  // Six bytes from offset 2 leave four. Asking for 8 gives a short count and no error.
  EXPECT_EQ(pl::HandleReadAt(h, 2, buf, 8, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  int error = 0;
  EXPECT_FALSE(pl::HandleWriteAt(h, 0, "x", 1, &error));
  // EBADF is what the system answers when a descriptor opened for reading is written to, so the
  // refusal comes from the handle and not from the file's mode.
  EXPECT_EQ(error, EBADF);
  pl::HandleClose(h);
  EXPECT_EQ(Read("data.dat"), "abcdef");
  ASSERT_TRUE(pl::SetReadOnly(At("data.dat").c_str(), false));

  const struct {
    const char* name;
    int error;
  } refused[] = {{"missing.dat", ENOENT}, {"", EISDIR}};  // "": the scratch folder itself
  for (const auto& c : refused) {
    error = 0;
    EXPECT_EQ(pl::HandleOpenForReading(At(c.name).c_str(), &error), pl::kNoHandle) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(FileHandle, LockIsHeldByOneOpenUntilItCloses) {
  Write("save.dat", "");
  // Both handles belong to one process and one file. The lock must therefore go with the single
  // open: one held by the whole process would let the second attempt succeed.
  int first = pl::HandleOpen(At("save.dat").c_str(), pl::HandleMode::Existing, nullptr);
  int second = pl::HandleOpen(At("save.dat").c_str(), pl::HandleMode::Existing, nullptr);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(pl::HandleTryLock(first, nullptr));
  int error = 0;
  EXPECT_FALSE(pl::HandleTryLock(second, &error));
  EXPECT_EQ(error, EWOULDBLOCK);
  // Closing is the release; there is no separate unlock step before the second handle gets its
  // turn.
  pl::HandleClose(first);
  EXPECT_TRUE(pl::HandleTryLock(second, nullptr));
  pl::HandleClose(second);
}

TEST_F(FileHandle, IsNamedSeesAReplacementOrRemoval) {
  Write("save.dat", "old");
  Write("new.dat", "new");
  int h = pl::HandleOpen(At("save.dat").c_str(), pl::HandleMode::Existing, nullptr);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(pl::HandleIsNamed(h, At("save.dat").c_str()));
  // The rename puts a different file under the same name while h keeps the old one open. The
  // comparison must go by the file's identity, since the name has not changed.
  ASSERT_EQ(std::rename(At("new.dat").c_str(), At("save.dat").c_str()), 0);
  EXPECT_FALSE(pl::HandleIsNamed(h, At("save.dat").c_str()));
  // A name that leads to no file answers false, just as a replaced one does.
  EXPECT_FALSE(pl::HandleIsNamed(h, At("missing.dat").c_str()));
  pl::HandleClose(h);
}

TEST_F(FileHandle, PositionedReadsWritesAndTruncation) {
  int h = pl::HandleOpen(At("data.bin").c_str(), pl::HandleMode::CreateNew, nullptr);
  ASSERT_GE(h, 0);
  // Writing at offset 4 first leaves a gap at 0 to 3, which the next write fills. Neither depends
  // on a current position, and the size ends up as 8.
  ASSERT_TRUE(pl::HandleWriteAt(h, 4, "WXYZ", 4, nullptr));
  ASSERT_TRUE(pl::HandleWriteAt(h, 0, "abcd", 4, nullptr));
  EXPECT_EQ(pl::HandleSize(h), 8);
  char buf[16] = {};
  // The file now reads "abcdWXYZ", so four bytes from offset 2 cross from one write into the
  // other.
  EXPECT_EQ(pl::HandleReadAt(h, 2, buf, 4, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4), "cdWX");
  EXPECT_EQ(pl::HandleReadAt(h, 6, buf, 10, nullptr), 2);  // short only at the end
  // Starting past the end gives 0 and not -1; the negative result is kept for real failures such
  // as the bad handle below.
  EXPECT_EQ(pl::HandleReadAt(h, 20, buf, 4, nullptr), 0);
  // Cuts the eight bytes to the first three, which the final read confirms as "abc".
  ASSERT_TRUE(pl::HandleTruncate(h, 3, nullptr));
  EXPECT_EQ(pl::HandleSize(h), 3);
  EXPECT_TRUE(pl::HandleSync(h, nullptr));
  pl::HandleClose(h);
  EXPECT_EQ(Read("data.bin"), "abc");

  int error = 0;
  // Every call on a handle of -1 reports failure through its result, and the caller may leave out
  // the error pointer or pass one.
  EXPECT_EQ(pl::HandleReadAt(-1, 0, buf, 4, &error), -1);
  EXPECT_EQ(error, EBADF);
  EXPECT_FALSE(pl::HandleWriteAt(-1, 0, buf, 4, &error));
  EXPECT_EQ(pl::HandleSize(-1), -1);
}

}  // namespace
