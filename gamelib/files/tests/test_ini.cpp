// Ini files: sections, keys, comments and the typed queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamelib/files/IniFile.h"
#include "gamelib/files/tests/files_test_support.h"

namespace {

// Raw text for every test on the fixture below. Several lines are there as traps: Width stands in
// both sections with different values, SpdMax comes before Spd, Fullscreen has no equals sign
// while Empty has one with nothing after it, and Width carries a trailing comment that must not
// reach the number.
const char kIni[] =
    "  [Video]  \r\n"
    "Width = 800 // the horizontal resolution\r\n"
    "Fullscreen\r\n"
    "SpdMax=5\r\n"
    "Spd=3\r\n"
    "Title = 100% done\r\n"
    "On = TRUE\r\n"
    "Off = false\r\n"
    "Zero = 0\r\n"
    "Empty =\r\n"
    "// whole-line comment\r\n"
    "\r\n"
    "[Audio]\r\n"
    "Gain = 0.75\r\n"
    "Colour = 1 0.5 0.25 1\r\n"
    "Ints = 1 2 x 4\r\n"
    "Floats = 1.5   -2 3e1\r\n"
    "Width = 640\r\n";

class IniTest : public ::testing::Test {
 protected:
  // The -1 drops the literal's terminating zero, so the parser gets the text's length and nothing
  // more. gtest builds a fresh fixture for each test, so every test parses the text anew.
  void SetUp() override { ASSERT_TRUE(m_ini.LoadFromMemory(kIni, sizeof kIni - 1)); }
  CKD_IniFile m_ini;
};

TEST_F(IniTest, SectionsAndKeysIgnoreCase) {
  unsigned w = 0;
  EXPECT_TRUE(m_ini.GetUInt("video", "WIDTH", &w));
  EXPECT_EQ(w, 800u);
  EXPECT_TRUE(m_ini.GetUInt("Audio", "width", &w));
  EXPECT_EQ(w, 640u);
  // A failed query must leave the caller's variable alone, so callers can preset a default; 9 has
  // to survive both a missing section and a missing key.
  unsigned untouched = 9;
  EXPECT_FALSE(m_ini.GetUInt("Network", "Width", &untouched));
  EXPECT_FALSE(m_ini.GetUInt("Video", "Height", &untouched));
  EXPECT_EQ(untouched, 9u);
  // The key walk stops at the next section.
  float g = 0;
  EXPECT_FALSE(m_ini.GetFloat("Video", "Gain", &g));
}

TEST_F(IniTest, ValuesAndEmptyValues) {
  // Starts as "x" so that the empty string below proves the query wrote to the buffer.
  char buf[32] = "x";
  EXPECT_TRUE(m_ini.GetString("Video", "Fullscreen", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  bool b = true;
  EXPECT_FALSE(m_ini.GetBool("Video", "Fullscreen", &b));
  EXPECT_FALSE(m_ini.GetBool("Video", "Empty", &b));
  EXPECT_TRUE(b);
  unsigned spd = 0;
  // SpdMax=5 stands first, so a lookup matching only the start of a key would return 5 here.
  EXPECT_TRUE(m_ini.GetUInt("Video", "Spd", &spd));
  EXPECT_EQ(spd, 3u);
  EXPECT_TRUE(m_ini.GetString("Video", "Title", buf, sizeof buf));
  EXPECT_STREQ(buf, "100% done");
  // Four bytes hold three characters and the terminator: "100% done" is cut to "100", and the call
  // still succeeds.
  char small[4];
  EXPECT_TRUE(m_ini.GetString("Video", "Title", small, sizeof small));
  EXPECT_STREQ(small, "100");
  // Width is 800, so a number other than zero counts as true.
  struct { const char* key; bool want; } bools[] = {{"On", true}, {"Off", false}, {"Zero", false}, {"Width", true}};
  for (auto c : bools) {
    EXPECT_TRUE(m_ini.GetBool("Video", c.key, &b)) << c.key;
    EXPECT_EQ(b, c.want) << c.key;
  }
}

TEST_F(IniTest, Numbers) {
  float g = 0;
  EXPECT_TRUE(m_ini.GetFloat("Audio", "Gain", &g));
  EXPECT_FLOAT_EQ(g, 0.75f);
  float v[4] = {};
  EXPECT_TRUE(m_ini.GetVector4("Audio", "Colour", v));
  EXPECT_FLOAT_EQ(v[1], 0.5f);
  EXPECT_FLOAT_EQ(v[2], 0.25f);
  // The 9s mark slots that were not written. Parsing "1 2 x 4" stops at x: the 4 behind it is not
  // picked up, yet the call returns true for the two values it got.
  int ints[4] = {9, 9, 9, 9};
  EXPECT_TRUE(m_ini.GetIntArray("Audio", "Ints", ints, 4));
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], 2);
  EXPECT_EQ(ints[2], 9);
  EXPECT_EQ(ints[3], 9);
  // Three values for five slots: runs of spaces, a minus sign and an exponent (3e1 is 30) are
  // accepted, and the slots left over keep their 9.
  float fl[5] = {9, 9, 9, 9, 9};
  EXPECT_TRUE(m_ini.GetFloatArray("Audio", "Floats", fl, 5));
  EXPECT_FLOAT_EQ(fl[1], -2.0f);
  EXPECT_FLOAT_EQ(fl[2], 30.0f);
  EXPECT_FLOAT_EQ(fl[3], 9.0f);
}

TEST_F(IniTest, NumbersIgnoreTheProcessLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // The string setlocale returns may be overwritten by the next setlocale call, hence the copy.
  std::string saved = old ? old : "C";
  // German writes the decimal point as a comma, so a parser that follows the locale would stop at
  // the point and read 0.75 as 0.
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
  float g = 0;
  EXPECT_TRUE(m_ini.GetFloat("Audio", "Gain", &g));
  EXPECT_FLOAT_EQ(g, 0.75f);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_NUMERIC, saved.c_str());
}

// Ini files on disk are game files, read through the game's file system.
class Ini : public files_test::FilesEnv {};

// Lines that keep more bytes than they took from the file: a CR followed by
// another character ends a line after that character, and a long line is
// kept in pieces, each with its own terminator.
TEST(IniLines, LinesLongerThanTheirSourceStayInTheBlock) {
  std::string crs;
  for (int i = 0; i < 200; ++i) crs += "a\rb";
  // One line of 20440 characters with no line end, placed after a key that must stay readable.
  std::string longLine = "[S]\nk=7\n" + std::string(20 * 1022, 'x');
  for (const std::string& text : {crs, longLine}) {
    CKD_IniFile ini;
    ASSERT_TRUE(ini.LoadFromMemory(text.data(), text.size()));
  }
  CKD_IniFile ini;
  ASSERT_TRUE(ini.LoadFromMemory(longLine.data(), longLine.size()));
  unsigned k = 0;
  EXPECT_TRUE(ini.GetUInt("S", "k", &k));
  EXPECT_EQ(k, 7u);
}

TEST_F(Ini, FilesAndReloads) {
  auto dir = std::filesystem::temp_directory_path() / ("ini_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "a.ini", std::ios::binary) << "[S]\nk=1\n" << std::string(3000, 'x') << "\n";
  std::ofstream(dir / "empty.ini", std::ios::binary) << "";
  CKD_IniFile ini;
  EXPECT_FALSE(ini.Load((dir / "missing.ini").c_str()));
  EXPECT_FALSE(ini.Load((dir / "empty.ini").c_str()));
  ASSERT_TRUE(ini.Load((dir / "A.INI").c_str()));  // paths resolve without regard to case
  unsigned k = 0;
  EXPECT_TRUE(ini.GetUInt("s", "k", &k));
  EXPECT_EQ(k, 1u);
  std::ofstream(dir / "b.ini", std::ios::binary) << "[T]\nk=2\n";
  ASSERT_TRUE(ini.Load((dir / "b.ini").c_str()));
  // A second load replaces the first one's contents: section S is gone, not merged with T.
  EXPECT_FALSE(ini.GetUInt("S", "k", &k));
  EXPECT_TRUE(ini.GetUInt("T", "k", &k));
  EXPECT_EQ(k, 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
