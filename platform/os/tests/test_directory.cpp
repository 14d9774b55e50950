// Folder listings, file records and free space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "pl/file.h"
#include "pl/writable.h"
#include "scratch_folder.h"

namespace {

using Directory = ScratchFolderTest;

// The links, dots and order of a listing are checked as one sorted set of names, where a "/" is
// added to each entry flagged as a folder.
TEST_F(Directory, ListsFilesAndFoldersWithoutDotsAndWithoutFollowingLinks) {
  ASSERT_EQ(mkdir(At("Saves").c_str(), 0755), 0);
  Write("a.dat", "1");
  Write("B.TXT", "22");
  // The link points at a folder, yet the expected name is plain "link" without "/". The kind must
  // come from the link itself, since following it would give "link/".
  ASSERT_EQ(symlink(At("Saves").c_str(), At("link").c_str()), 0);
  std::vector<pl::DirectoryEntry> entries;
  ASSERT_TRUE(pl::ListDirectory(m_root.c_str(), &entries));
  std::vector<std::string> seen;
  for (const pl::DirectoryEntry& e : entries) seen.push_back(e.name + (e.isDirectory ? "/" : ""));
  // The order of a listing is not part of the check, so the names are sorted first. Byte order
  // puts capitals ahead: "B.TXT", "Saves/", then "a.dat" and "link".
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"B.TXT", "Saves/", "a.dat", "link"}));

  // The vector still holds the root's four entries here, so an empty result also proves that a
  // listing replaces the old contents and does not append to them.
  ASSERT_TRUE(pl::ListDirectory(At("Saves").c_str(), &entries));
  EXPECT_TRUE(entries.empty());
  // A name that is not there and a plain file both fail, while the empty folder above succeeds; a
  // caller can tell "nothing in it" from "not a folder".
  EXPECT_FALSE(pl::ListDirectory(At("missing").c_str(), &entries));
  EXPECT_FALSE(pl::ListDirectory(At("a.dat").c_str(), &entries));
}

TEST_F(Directory, FileStatusGivesSizeKindWriteBitAndLocalTimes) {
  Write("save.dat", "12345");
  pl::FileStatus st;
  ASSERT_TRUE(pl::GetFileStatus(At("save.dat").c_str(), &st));
  EXPECT_FALSE(st.isDirectory);
  EXPECT_TRUE(st.isRegular);
  EXPECT_FALSE(st.readOnly);
  EXPECT_EQ(st.size, 5u);
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  // tm_year counts from 1900, whereas the record holds the full year.
  EXPECT_EQ(st.lastWrite.year, local.tm_year + 1900);
  EXPECT_GE(st.creation.year, 2000);
  EXPECT_GE(st.lastAccess.month, 1);

  // Mode 0444 drops every write bit, which has to turn up as readOnly in a fresh query.
  ASSERT_EQ(chmod(At("save.dat").c_str(), 0444), 0);
  ASSERT_TRUE(pl::GetFileStatus(At("save.dat").c_str(), &st));
  EXPECT_TRUE(st.readOnly);
  ASSERT_TRUE(pl::GetFileStatus(m_root.c_str(), &st));
  EXPECT_TRUE(st.isDirectory);
  EXPECT_FALSE(st.isRegular);
  // A device is neither a folder nor a regular file, so isRegular cannot be taken as the opposite
  // of isDirectory.
  ASSERT_TRUE(pl::GetFileStatus("/dev/null", &st));
  EXPECT_FALSE(st.isRegular);
  EXPECT_FALSE(pl::GetFileStatus(At("missing").c_str(), &st));
}

TEST_F(Directory, DiskSpaceIsAskedOfTheNearestExistingFolder) {
  pl::DiskSpace here, below;
  ASSERT_TRUE(pl::GetDiskSpace(m_root.c_str(), &here));
  EXPECT_GT(here.unit, 0u);
  EXPECT_GT(here.total, 0u);
  EXPECT_LE(here.available, here.total);
  // None of the three levels exists, so the query has to climb to the scratch folder. Only unit
  // and total are compared, as the available space can change between the two calls.
  ASSERT_TRUE(pl::GetDiskSpace(At("not/yet/made/").c_str(), &below));
  EXPECT_EQ(below.unit, here.unit);
  EXPECT_EQ(below.total, here.total);
}

TEST_F(Directory, FilesCanBeMadeOnlyUnderAFolderThatTakesThem) {
  ASSERT_EQ(mkdir(At("Saves").c_str(), 0755), 0);
  Write("plain", "x");
  struct SCase {
    std::string path;
    bool canCreate;
  };
  const SCase cases[] = {
      {At("Saves"), true},
      {At("not/yet/made/"), true},  // its nearest existing parent decides
      {At("plain"), false},
      {At("plain/below/it"), false},  // no folder can be made under a file
      {"/proc/self/status/x", false},
  };
  // The path is printed with a failure because every row shares this one line.
  for (const SCase& c : cases) EXPECT_EQ(pl::CanCreateUnder(c.path.c_str()), c.canCreate) << c.path;
}

}  // namespace
