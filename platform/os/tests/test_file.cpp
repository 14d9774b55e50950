// Files and case-insensitive paths, in a scratch directory.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pl/file.h"

namespace {

using namespace pl;

// Gives each test a new directory of its own and deletes it with its contents afterwards. m_root
// carries no trailing separator, so the tests append "/..." or "\\..." themselves.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only an absolute TMPDIR is taken. With a relative one, m_root would point elsewhere as soon
    // as a test changes the current directory.
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/pl_files_XXXXXX";
    // mkdtemp writes the chosen name over the six X characters in place, so it needs the string's
    // own writable buffer; afterwards pattern holds the real path.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    // The single quotes keep a path with spaces together as one argument for the shell.
    std::string cmd = "rm -rf '" + m_root + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string At(const std::string& rel) const { return m_root + "/" + rel; }
  // Uses plain fopen, so the file gets exactly the spelling given here whatever the path functions
  // do. A failed ASSERT leaves only this helper, not the calling test.
  void Write(const std::string& rel, const std::string& text) {
    FILE* f = fopen(At(rel).c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  // Reads from the current position to the end in blocks of 256 bytes, so callers that have moved
  // in the file must seek back first.
  static std::string ReadAll(FILE* f) {
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    return out;
  }

  std::string m_root;
};

TEST_F(FileTest, UpperCaseBackslashNameOpensLowerCaseFile) {
  ASSERT_EQ(mkdir(At("media").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("media/pictures").c_str(), 0755), 0);
  Write("media/pictures/orv.dds", "DDS picture");
  // The path mixes the "/" of m_root with backslashes, and each of its upper-case parts has to be
  // matched to a lower-case name on disk.
  FILE* f = FileOpen((m_root + "\\MEDIA\\PICTURES\\ORV.DDS").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "DDS picture");
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_TRUE(FileExists((m_root + "\\Media\\Pictures\\Orv.Dds").c_str()));
  // A trailing separator does not stop a folder from being found.
  EXPECT_TRUE(DirectoryExists((m_root + "\\MEDIA\\PICTURES\\").c_str()));
  // The two checks exclude each other: a folder is no file, and a file is no folder.
  EXPECT_FALSE(FileExists((m_root + "\\MEDIA\\PICTURES").c_str()));
  EXPECT_FALSE(DirectoryExists((m_root + "\\MEDIA\\PICTURES\\ORV.DDS").c_str()));
}

TEST_F(FileTest, ResolveKeepsGivenCaseFromTheFirstMissingComponent) {
  ASSERT_EQ(mkdir(At("media").c_str(), 0755), 0);
  std::string out;
  // The result is false because "New" does not exist, but out is filled all the same: "MEDIA"
  // becomes the existing "media", and the rest keeps its spelling with slashes turned round. This
  // is the path a new file would be created under.
  EXPECT_FALSE(ResolvePath((m_root + "\\MEDIA\\New\\Sub\\File.TXT").c_str(), &out));
  EXPECT_EQ(out, m_root + "/media/New/Sub/File.TXT");
  EXPECT_TRUE(ResolvePath((m_root + "/MEDIA/").c_str(), &out));
  EXPECT_EQ(out, m_root + "/media/");
  // The doubled slash shrinks to one, while the "." part and the closing slash are kept.
  EXPECT_TRUE(ResolvePath((m_root + "//MEDIA/./").c_str(), &out));
  EXPECT_EQ(out, m_root + "/media/./");
  // The exact name wins over another spelling of it.
  Write("Name.txt", "a");
  Write("NAME.TXT", "b");
  EXPECT_TRUE(ResolvePath((m_root + "/NAME.TXT").c_str(), &out));
  EXPECT_EQ(out, m_root + "/NAME.TXT");
  EXPECT_TRUE(ResolvePath((m_root + "/Name.txt").c_str(), &out));
  EXPECT_EQ(out, m_root + "/Name.txt");
  // Neither file matches exactly now. Both match when case is ignored, and "NAME.TXT" comes first
  // because 'A' (65) sorts before 'a' (97).
  EXPECT_TRUE(ResolvePath((m_root + "/name.TXT").c_str(), &out));
  EXPECT_EQ(out, m_root + "/NAME.TXT");  // first match in name order
  // Empty and null paths are refused rather than taken as the current directory.
  EXPECT_FALSE(ResolvePath("", &out));
  EXPECT_FALSE(ResolvePath(nullptr, &out));
}

TEST_F(FileTest, WriteMixedCaseReadBackDifferentlyCased) {
  ASSERT_TRUE(MakeDirectories((m_root + "\\Saves\\Slot1").c_str()));
  // A different spelling of the same folders counts as success. Were a second tree made here, the
  // upper-case paths used later would lead into it and miss Game.Dat.
  EXPECT_TRUE(MakeDirectories((m_root + "\\SAVES\\SLOT1").c_str()));  // already there
  FILE* f = FileOpen((m_root + "\\Saves\\Slot1\\Game.Dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("lap times", f);
  FileClose(f);
  // The system's own stat is case-sensitive, so it shows the real spelling on disk without any
  // help from the path functions.
  struct stat st;
  EXPECT_EQ(stat(At("Saves/Slot1/Game.Dat").c_str(), &st), 0);  // created as named

  f = FileOpen((m_root + "/SAVES/slot1/GAME.DAT").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "lap times");
  FileClose(f);

  // Append and update modes go to the same file.
  f = FileOpen((m_root + "\\saves\\SLOT1\\game.dat").c_str(), "ab");
  ASSERT_NE(f, nullptr);
  fputs("!", f);
  FileClose(f);
  // "r+b" starts at the beginning and keeps the contents, so the read returns the original text
  // with the appended "!" behind it.
  f = FileOpen((m_root + "\\saves\\SLOT1\\game.dat").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "lap times!");
  FileClose(f);

  // The source is found whatever its case. The target's folders are matched to the existing ones,
  // and its last part, which does not exist yet, keeps the spelling "Old.dat".
  EXPECT_TRUE(FileRename((m_root + "\\SAVES\\SLOT1\\GAME.DAT").c_str(), (m_root + "\\SAVES\\SLOT1\\Old.dat").c_str()));
  EXPECT_EQ(stat(At("Saves/Slot1/Old.dat").c_str(), &st), 0);
  EXPECT_TRUE(FileDelete((m_root + "/saves/slot1/OLD.DAT").c_str()));
  // The same call fails the second time, as the name no longer matches any file.
  EXPECT_FALSE(FileDelete((m_root + "/saves/slot1/OLD.DAT").c_str()));
  EXPECT_TRUE(RemoveDirectory((m_root + "/SAVES/SLOT1").c_str()));
  EXPECT_FALSE(DirectoryExists((m_root + "/saves/slot1").c_str()));
}

TEST_F(FileTest, ModesAndReadOnly) {
  // The file is created as "ro.bin" but addressed as "RO.BIN", so SetReadOnly has to resolve case
  // too.
  Write("ro.bin", "keep");
  ASSERT_TRUE(SetReadOnly(At("RO.BIN").c_str(), true));
  struct stat st;
  ASSERT_EQ(stat(At("ro.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  FILE* f = FileOpen(At("RO.BIN").c_str(), "r+b");  // clears the read-only bit first
  ASSERT_NE(f, nullptr);
  FileClose(f);
  // The mode is read again after the close, which shows that the open changed the file itself and
  // that the write bit stays on.
  ASSERT_EQ(stat(At("ro.bin").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);

  // Case does not matter, "t" is accepted, and the plus may stand before or after the "b". These
  // modes all need an existing file and leave its contents alone.
  for (const char* good : {"rb", "r", "RB", "rt", "r+b", "rb+", "r+"}) {
    f = FileOpen(At("ro.bin").c_str(), good);
    EXPECT_NE(f, nullptr) << good;
    if (f) FileClose(f);
  }
  for (const char* bad : {"", "x", "br", "rbb", "r++", "rw", "wx"}) EXPECT_EQ(FileOpen(At("other").c_str(), bad), nullptr) << bad;
  EXPECT_EQ(FileOpen(At("missing.bin").c_str(), "rb"), nullptr);
  EXPECT_EQ(FileOpen(m_root.c_str(), "rb"), nullptr);  // a directory
}

TEST_F(FileTest, PositionsAndLengthsAreSixtyFourBit) {
  FILE* f = FileOpen(At("Big.bin").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  fputs("head", f);
  // That is 5368709123, above the 32-bit limit of 4294967296. Cut to 32 bits it would become
  // 1073741827, so a narrow offset anywhere on the way shows up at once.
  const int64_t big = (int64_t{5} << 30) + 3;  // past 4 GiB, sparse
  // Truncation also lengthens a file. "head" was written through the stream just before, and the
  // last read shows that its start survives the resizing.
  ASSERT_TRUE(FileTruncate(f, big));
  EXPECT_EQ(FileLength(f), big);
  // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // Here the position is that of the final byte, so the write below does not make the file longer.
  ASSERT_EQ(FileSeek(f, big - 1, 0), 0);
  EXPECT_EQ(FileTell(f), big - 1);
  fputc('z', f);
  EXPECT_EQ(FileTell(f), big);
  // Counted from the current position big, so it lands on big - 2; a negative distance must keep
  // its sign.
  ASSERT_EQ(FileSeek(f, -2, 1), 0);
  EXPECT_EQ(FileTell(f), big - 2);
  ASSERT_EQ(FileSeek(f, 0, 2), 0);
  EXPECT_EQ(FileTell(f), big);
  // An origin outside 0 to 2 is reported by a non-zero result.
  EXPECT_NE(FileSeek(f, 0, 7), 0);
  // Shrinking to 2 bytes leaves "he" of "head". The stream still stands at the old end, hence the
  // seek to 0 before reading.
  ASSERT_TRUE(FileTruncate(f, 2));
  EXPECT_EQ(FileLength(f), 2);
  ASSERT_EQ(FileSeek(f, 0, 0), 0);
  EXPECT_EQ(ReadAll(f), "he");
  FileClose(f);
}

TEST_F(FileTest, CurrentDirectoryAndUserDataHome) {
  // The current directory belongs to the whole process. It is put back below so that later tests
  // start where this one did, and so that the scratch directory is not in use when it is removed.
  std::string before;
  ASSERT_TRUE(GetCurrentDir(&before));
  ASSERT_TRUE(MakeDirectories(At("Work/Here").c_str()));
  ASSERT_TRUE(SetCurrentDir((m_root + "\\WORK\\HERE").c_str()));
  Write("Work/Here/data.txt", "x");
  // Relative names go through the same case matching, starting from the current directory; a
  // leading "." or ".." is passed through before the next part is matched.
  EXPECT_TRUE(FileExists("DATA.TXT"));
  EXPECT_TRUE(FileExists(".\\Data.Txt"));
  EXPECT_TRUE(FileExists("..\\HERE\\data.txt"));
  ASSERT_TRUE(SetCurrentDir(before.c_str()));

  // Values are copied because setenv may invalidate what getenv returned. After this the two
  // pointers serve only to tell whether the variable was set.
  const char* xdg = getenv("XDG_DATA_HOME");
  std::string savedXdg = xdg ? xdg : "";
  const char* home = getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("HOME", "/home/rider", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(UserDataHome(), "/data/xdg");
  setenv("XDG_DATA_HOME", "relative/xdg", 1);  // must be absolute to count
  EXPECT_EQ(UserDataHome(), "/home/rider/.local/share");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataHome(), "/home/rider/.local/share");
  // Without HOME (or with a relative one) the home comes from the password
  // database, never the program folder.
  struct passwd* user = getpwuid(getuid());
  // A home of "/" must not give a doubled slash: "/" becomes "/.local/share", while "/home/rider"
  // becomes "/home/rider/.local/share". With no absolute home the answer is an empty string.
  const std::string expected = user && user->pw_dir && user->pw_dir[0] == '/'
                                   ? std::string(user->pw_dir) + (std::string(user->pw_dir) == "/" ? "" : "/") +
                                         ".local/share"
                                   : std::string();
  for (const char* relative : {"", "rider"}) {
    setenv("HOME", relative, 1);
    EXPECT_EQ(UserDataHome(), expected) << relative;
  }
  unsetenv("HOME");
  EXPECT_EQ(UserDataHome(), expected);
  // An empty home joined without a check would give this relative path, which would depend on the
  // current directory.
  EXPECT_NE(UserDataHome(), ".local/share");
  // XDG_DATA_HOME is already unset here, so it needs work only if it had a value. HOME may have
  // been changed from either state and needs both branches.
  if (xdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
