// Scene descriptions: the keys the race registers read from a ".scn" file,
// and the three path forms resolved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamelib/files/EnFile.h"
#include "gamelib/renderlib/CSceneDescription.h"
#include "orv/FileSystemPC.h"

namespace {

// Fixture that gives each test its own folder tree under the temporary directory, named by process
// id so that parallel runs don't share files, and a PC file system initialized before any scene
// description is loaded.
class SceneDescriptionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = (std::filesystem::temp_directory_path() / ("scn_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(m_dir + "/Tracks/Ring");
    m_fs.Initialize();
  }
  void TearDown() override {
    m_fs.Destroy();
    // Clears the current file system so that nothing run later can reach m_fs, a member that is
    // destroyed with the fixture.
    ORV::SetCurrentFileSystem(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  ORV::CPCFileSystem m_fs;
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_dir + "/Tracks/Ring/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller loads it.
    std::ofstream(path) << text;
    return path;
  }
  std::string m_dir;
};

TEST_F(SceneDescriptionFile, ReadsRegisteredKeysIndependently) {
  const std::string path = Write("ring.scn", WriteSceneDescription({{"SplFile", "ring.spl"},
                                                                      {"StrGrdSplFile", "grid.spl"},
                                                                      {"AdjFile", "..\\Shared\\ring.adj"},
                                                                      {"CamFile", ""}}));
  CSceneDescription d;
  // EnvFile is registered but not in the file, while BufFile, asked for below, is not registered
  // at all. Both read as an empty string, not null.
  for (const char* key : {"EnvFile", "AdjFile", "SplFile", "StrGrdSplFile", "CamFile"}) d.AddFileType(key, "x");
  ASSERT_TRUE(d.Load(path.c_str()));
  const std::string folder = m_dir + "/Tracks/Ring/";
  EXPECT_EQ(std::string(d.GetFile("SplFile")), folder + "ring.spl");
  EXPECT_EQ(std::string(d.GetFile("StrGrdSplFile")), folder + "grid.spl");
  // The leading "..\" takes Ring off the folder, and the rest is appended with its backslash kept,
  // hence the mixed separators in the expected path.
  EXPECT_EQ(std::string(d.GetFile("AdjFile")), m_dir + "/Tracks/Shared\\ring.adj");
  EXPECT_STREQ(d.GetFile("CamFile"), "");   // empty value
  EXPECT_STREQ(d.GetFile("EnvFile"), "");   // missing
  EXPECT_STREQ(d.GetFile("BufFile"), "");   // never registered
  // The file must be a ".scn" and must open.
  EXPECT_FALSE(d.Load((m_dir + "/Tracks/Ring/ring.spl").c_str()));
  EXPECT_FALSE(d.Load((m_dir + "/Tracks/Ring/none.scn").c_str()));
  EXPECT_FALSE(d.Load(""));
}

TEST(SceneDescriptionPaths, ResolvesTheThreeForms) {
  struct Case {
    const char* game;
    const char* source;
    const char* expected;
  } cases[] = {
      {"C:\\Game", "[GamePath]\\Data\\x.bin", "C:\\Game\\Data\\x.bin"},
      {"C:\\Game\\", "[gamepath]\\Data\\x.bin", "C:\\Game\\Data\\x.bin"},
      {"", "[GamePath]Data", "Data"},
      {"C:\\Game", "D:\\Other\\y.env", "D:\\Other\\y.env"},
      {"C:\\Game", "..\\Common\\z.cam", "Tracks\\Common\\z.cam"},
      {"C:\\Game", ".\\a.spl", "Tracks\\Ring\\a.spl"},
      {"C:\\Game", "..\\..\\..\\..\\w.rpl", "w.rpl"},
  };
  // Relative sources start from Tracks\Ring\, the folder of the path given to Load.
  // "..\Common\z.cam" drops Ring and gives Tracks\Common\z.cam; four steps up from two folders
  // stop at the empty path, leaving w.rpl. The [GamePath] tag matches in either case, and a game
  // path that already ends in a backslash does not produce a second one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CSceneDescription d;
    d.SetGamePath(c.game);
    // The description's folder is set by Load; a failed load keeps the path.
    d.Load("Tracks\\Ring\\ring.scn");
    char out[CSceneDescription::kPathSize];
    ASSERT_TRUE(d.ResolvePath(out, c.source, sizeof out));
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(SceneDescriptionPaths, ResultsThatDoNotFitAreRefusedAndStayTerminated) {
  CSceneDescription d;
  d.SetGamePath("C:\\Game");
  d.Load("Tracks\\ring.scn");
  // size counts the terminator. "C:\Game\x" has 9 characters and just fits in 10, "C:\Game\xy"
  // needs 11 and is refused. The kept text is compared for accepted cases only.
  const struct {
    const char* source;
    size_t size;
    bool ok;
    const char* kept;
  } cases[] = {
      {"D:\\abc", 8, true, "D:\\abc"},       {"D:\\abcde", 8, false, nullptr},
      {"[GamePath]\\x", 10, true, "C:\\Game\\x"}, {"[GamePath]\\xy", 10, false, nullptr},
      {"ab.bin", 16, true, "Tracks\\ab.bin"},  {"a_long_relative_name.bin", 8, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    char out[32];
    // The fill makes a stray write visible: out is larger than the biggest size in the table, so
    // out[c.size] exists and must still hold 'z'.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(c.ok, d.ResolvePath(out, c.source, c.size));
    EXPECT_LT(std::strlen(out), c.size);  // terminated inside the destination
    EXPECT_EQ('z', out[c.size]);           // nothing written past it
    if (c.ok) {
      EXPECT_STREQ(c.kept, out);
    }
  }
}

}  // namespace
