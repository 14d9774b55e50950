// Atomic replacement: the file holds the old contents or the new, the
// scratch file never stays behind, and the steps come in their order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pl/file.h"
#include "scratch_folder.h"

namespace {

using FileReplace = ScratchFolderTest;

// Where NoteStep writes. It is passed as a plain function that receives just the step's name, so
// the list has to be reached through a global.
std::vector<std::string>* g_steps = nullptr;
// Works only while g_steps points at a live vector. The test sets it right before the commit and
// clears it right after, because the vector is a local.
void NoteStep(const char* step) { g_steps->push_back(step); }

TEST_F(FileReplace, ReplacesOrCreatesAndLeavesNoScratchFile) {
  Write("Config.ini", "old contents that are longer");
  ASSERT_TRUE(pl::ReplaceFile(At("Config.ini").c_str(), "new", 3));
  EXPECT_EQ(Read("Config.ini"), "new");
  // Zero bytes are valid contents: the file is created and left empty.
  ASSERT_TRUE(pl::ReplaceFile(At("Fresh.ini").c_str(), "", 0));
  EXPECT_EQ(Read("Fresh.ini"), "");
  // The scratch file takes the target's name with ".tmp" added, in the same folder.
  EXPECT_FALSE(pl::FileExists(At("Config.ini.tmp").c_str()));
  EXPECT_FALSE(pl::FileExists(At("Fresh.ini.tmp").c_str()));
}

TEST_F(FileReplace, NameIsResolvedCaseInsensitively) {
  Write("Settings.dat", "old");
  // The existing spelling is kept and gets the new contents. A second file under the typed
  // spelling would show up in the last check, where Read gives "<missing>".
  ASSERT_TRUE(pl::ReplaceFile(At("SETTINGS.DAT").c_str(), "new", 3));
  EXPECT_EQ(Read("Settings.dat"), "new");
  EXPECT_EQ(Read("SETTINGS.DAT"), "<missing>");
}

TEST_F(FileReplace, OwnerOnlyAlsoWhenAStaleScratchFileWasOpenToAll) {
  // A mode passed at creation has no effect on a file that already exists. A leftover scratch file
  // would keep 0666 and hand it on through the rename, so the mode has to be set explicitly.
  Write("Settings.dat.tmp", "stale");
  ASSERT_EQ(chmod(At("Settings.dat.tmp").c_str(), 0666), 0);
  // The last argument asks for access by the owner alone, which is checked as exactly 0600.
  ASSERT_TRUE(pl::ReplaceFile(At("Settings.dat").c_str(), "secret", 6, true));
  struct stat st;
  ASSERT_EQ(stat(At("Settings.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Read("Settings.dat"), "secret");
}

TEST_F(FileReplace, FailureLeavesTheOldFileWhole) {
  EXPECT_FALSE(pl::ReplaceFile(At("missing/Config.ini").c_str(), "new", 3));  // no folder for the scratch file
  EXPECT_FALSE(pl::DirectoryExists(At("missing").c_str()));

  ASSERT_EQ(mkdir(At("Folder").c_str(), 0755), 0);
  // Gives the folder contents, so that an attempt to remove it first and put a file in its place
  // would fail as well.
  Write("Folder/keep", "");
  EXPECT_FALSE(pl::ReplaceFile(At("Folder").c_str(), "new", 3));  // a folder is not replaced
  EXPECT_TRUE(pl::DirectoryExists(At("Folder").c_str()));
  // The failed replacement must also clear away its scratch file.
  EXPECT_FALSE(pl::FileExists(At("Folder.tmp").c_str()));
}

TEST_F(FileReplace, CommitFlushesRenamesThenFlushesTheFolder) {
  Write("save.dat", "old");
  int h = pl::HandleOpen(At("save.new").c_str(), pl::HandleMode::CreateNew, nullptr);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(pl::HandleWriteAt(h, 0, "new", 3, nullptr));
  std::vector<std::string> steps;
  g_steps = &steps;
  // The order matters. The contents reach the disk before the name points at them, or a crash
  // could leave the name on an incomplete file; the folder is flushed last so that the rename
  // itself lasts.
  EXPECT_TRUE(pl::CommitReplacement(h, At("save.new").c_str(), At("save.dat").c_str(), &NoteStep));
  g_steps = nullptr;
  pl::HandleClose(h);
  EXPECT_EQ(steps, (std::vector<std::string>{"fsync", "rename", "fsync-dir"}));
  EXPECT_EQ(Read("save.dat"), "new");
  EXPECT_FALSE(pl::FileExists(At("save.new").c_str()));

  // A scratch file that is gone cannot land: the save stays.
  h = pl::HandleOpen(At("save.dat").c_str(), pl::HandleMode::Existing, nullptr);
  int error = 0;
  EXPECT_FALSE(pl::CommitReplacement(h, At("gone.new").c_str(), At("save.dat").c_str(), nullptr, &error));
  pl::HandleClose(h);
  // The handle given was that of the save itself, and the failed rename has left its contents as
  // they were.
  EXPECT_EQ(Read("save.dat"), "new");
}

}  // namespace
