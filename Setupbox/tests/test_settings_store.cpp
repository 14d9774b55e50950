/*
 * Checks the exported setup functions and the settings helpers against real files in a temporary
 * data folder. Many tests first let ShowConfigurationDialog confirm, because the getters refuse
 * until it has; they then rewrite Config.ini or Settings.dat and look at what is read back. The
 * fixture points XDG_DATA_HOME at the folder and sends messages to g_messages, so a test can check
 * both the result and what the player would be told. The helpers that take a file path are also
 * tested without any dialog.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SetupboxApi.h"

namespace fs = std::filesystem;

namespace {

// Shared by the hook and the tests. Those that count the messages of a single step clear it again
// just before that step.
std::vector<std::string> g_messages;
void CatchMessage(const char*, const char* text) { g_messages.push_back(text); }

// Gives each test an empty data root and a fresh library state. Only the root is created here:
// Folder() appears with the first dialog, or a test creates it before writing there.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("sbx_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    // With this variable unset the tests expect the dialog to confirm; the value "exit" makes it
    // leave instead.
    unsetenv("QRB09_SETUP_DIALOG");
    // The state lives as long as the process, so a dialog confirmed by an earlier test would
    // otherwise let the getters answer here.
    sbx::ResetState();
    g_messages.clear();
    SetupboxSetMessageHook(CatchMessage);
  }
  void TearDown() override {
    SetupboxSetMessageHook(nullptr);
    fs::remove_all(root);
  }
  fs::path Folder() const { return root / "Tavrigo" / "QRB09"; }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the next
  // getter sees the full text. The folder must exist, as a failed open is not reported.
  void WriteIni(const std::string& text) { std::ofstream(Folder() / "Config.ini") << text; }

  fs::path root;
};

TEST_F(SettingsStore, GettersRefuseBeforeAConfirmedDialog) {
  // A marker value: a getter that refuses must leave the caller's variable untouched.
  uint32_t v = 77;
  EXPECT_FALSE(GetAudioVoices(&v));
  EXPECT_EQ(v, 77u);
  EXPECT_EQ(GetGameSettingsStruct(), nullptr);
  // One message for each of the two refused calls.
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0], "You need to call ShowConfigurationDialog before calling GetGameSettingsStruct!");

  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  g_messages.clear();
  EXPECT_TRUE(GetAudioVoices(&v));
  EXPECT_EQ(v, 64u);  // written by the audio page
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SettingsStore, ExitedDialogAfterConfirmedOneKeepsTheFirst) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  SGameSettings* first = GetGameSettingsStruct();
  ASSERT_NE(first, nullptr);
  // A copy by value, because first points at the live record: the same pointer alone would not
  // reveal a change made in place.
  const SGameSettings copy = *first;
  setenv("QRB09_SETUP_DIALOG", "exit", 1);
  EXPECT_EQ(ShowConfigurationDialog(), SETUPBOX_EXIT);
  EXPECT_EQ(GetGameSettingsStruct(), first);
  EXPECT_EQ(std::memcmp(first, &copy, sizeof copy), 0);
}

// Each case replaces Config.ini after a single confirmed dialog, so the getters must follow the
// file and not values kept from the dialog.
TEST_F(SettingsStore, ReadsKeysFromTheFileEachTime) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  struct Case {
    const char* ini;
    // What the getters should give. Language ids are mapped to other numbers: 9 to 0, 25 to 11, 22
    // to 8, and 6 to 0 like 9. For the speakers, "stereo" gives 0xFFFFFFFF but a missing key gives
    // 1. The third case shows that section and key names match in either case and that blanks
    // around the equals sign are ignored.
    uint32_t speakers, language;
  } cases[] = {
      {"[Audio Configuration]\nSpeakers=stereo\n[Language]\nLanguageID=9\n", 0xFFFFFFFFu, 0},
      {"[Language]\nLanguageID=25\n", 1, 11},
      {"[audio configuration]\r\nSpeakers = 7.1\r\n[LANGUAGE]\r\nlanguageid=6\r\n", 5, 0},
      {"[Language]\nLanguageID=22\n[Audio Configuration]\nSpeakers=Headphones\n", 2, 8},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    // Starting values that no case expects, so a getter that answered true without writing would
    // be noticed.
    uint32_t speakers = 0, language = 99;
    EXPECT_TRUE(GetSpeakersConfiguration(&speakers));
    EXPECT_TRUE(GetLanguageID(&language));
    EXPECT_EQ(speakers, c.speakers) << c.ini;
    EXPECT_EQ(language, c.language) << c.ini;
  }
  // The number ends at the first character that is not a digit, so 75abc reads as 75. VSync is
  // absent and must come out as its default of 1.
  WriteIni("[Video Configuration]\nWidth=1280\nHeight=720\nRefreshRate=75abc\n");
  uint32_t w = 0, h = 0, rate = 0, vsync = 0;
  EXPECT_TRUE(GetVideoDeviceResolution(&w, &h));
  EXPECT_TRUE(GetVideoDeviceRefreshRate(&rate));
  EXPECT_TRUE(GetVideoVSyncState(&vsync));
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720u);
  EXPECT_EQ(rate, 75u);
  EXPECT_EQ(vsync, 1u);
}

// Where no window can be shown the game renders headless at any size: a
// confirm there keeps the stored resolution (a benchmark asks for 1280 x
// 720) instead of moving it to the nearest display mode.
TEST_F(SettingsStore, ConfirmWithoutAWindowKeepsTheStoredResolution) {
  const char* const driver = std::getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards driver is only
  // compared with null.
  const std::string savedDriver = driver ? driver : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // no window, whatever the display
  setenv("QRB09_SETUP_DIALOG", "confirm", 1);
  struct Case {
    const char* size;
    uint32_t w, h;
  } cases[] = {{"Width=1280\nHeight=720\n", 1280, 720}, {"Width=1000\nHeight=555\n", 1000, 555},
               {"Width=1920\nHeight=1080\n", 1920, 1080}};
  // WriteIni comes before the first dialog here, so the folder has to be made by hand.
  fs::create_directories(Folder());
  for (const Case& c : cases) {
    WriteIni(std::string("[Video Configuration]\n") + c.size + "VSync=0\n");
    ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED) << c.size;
    // vsync starts at 1, which is also the default for a missing key, so the 0 expected below can
    // only come from the file.
    uint32_t w = 0, h = 0, vsync = 1;
    EXPECT_TRUE(GetVideoDeviceResolution(&w, &h));
    EXPECT_TRUE(GetVideoVSyncState(&vsync));
    EXPECT_EQ(w, c.w) << c.size;
    EXPECT_EQ(h, c.h) << c.size;
    EXPECT_EQ(vsync, 0u) << c.size;  // the other video keys are still the dialog's
  }
  // The fixture does not look after this variable, so the test puts it back for those that follow.
  if (driver)
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

// A resolution that no device can hold, or a number beyond 32 bits (once
// cut to one that looked valid), falls back to 640 x 480 with a message.
TEST_F(SettingsStore, OutOfRangeResolutionFallsBackWithAMessage) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  struct Case {
    const char* ini;
    uint32_t w, h;
    // Whether the fallback and its single message are expected. 16384 x 16384 is still accepted
    // silently.
    bool told;
  } cases[] = {
      {"Width=1024\nHeight=768\n", 1024, 768, false},
      {"Width=16384\nHeight=16384\n", 16384, 16384, false},
      {"Width=640\nHeight=99999999999999\n", 640, 480, true},
      {"Width=640\nHeight=276447231\n", 640, 480, true},
      {"Width=4294967936\nHeight=480\n", 640, 480, true},  // 2^32 + 640
      {"Width=-640\nHeight=480\n", 640, 480, true},
      {"Width=0\nHeight=480\n", 640, 480, true},
  };
  for (const Case& c : cases) {
    WriteIni(std::string("[Video Configuration]\n") + c.ini);
    // Cleared for each case, since the count below must cover this call alone.
    g_messages.clear();
    uint32_t w = 0, h = 0;
    // The getter answers true even when it falls back; only the message tells the two apart.
    EXPECT_TRUE(GetVideoDeviceResolution(&w, &h)) << c.ini;
    EXPECT_EQ(w, c.w) << c.ini;
    EXPECT_EQ(h, c.h) << c.ini;
    EXPECT_EQ(g_messages.size(), c.told ? 1u : 0u) << c.ini;
  }
}

TEST_F(SettingsStore, IntegersBeyondThirtyTwoBitsGiveTheDefault) {
  const std::string file = (root / "t.ini").string();
  // Both ends of the 32-bit signed range, then one step beyond each, then a far larger number.
  std::ofstream(file) << "[A]\nmax=2147483647\nmin=-2147483648\n"
                          "over=2147483648\nunder=-2147483649\nhuge=99999999999999\n";
  EXPECT_EQ(sbx::IniGetInt(file, "A", "max", 7), INT32_MAX);
  EXPECT_EQ(sbx::IniGetInt(file, "A", "min", 7), INT32_MIN);
  // Wrapping would turn 2147483648 into -2147483648 and clamping would give 2147483647; neither
  // can be mistaken for the default of 7.
  for (const char* key : {"over", "under", "huge"}) EXPECT_EQ(sbx::IniGetInt(file, "A", key, 7), 7) << key;
}

// A large Config.ini is read once for all the keys the game asks for, and
// read again once it has changed.
TEST_F(SettingsStore, ConfigIniIsReadOnceWhileUnchanged) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  std::string text = "[Padding]\n";
  // The filler stands before the section that is asked for, so a search from the top has to pass
  // 20000 keys.
  for (int i = 0; i < 20000; ++i) text += "Key" + std::to_string(i) + "=some value\n";
  WriteIni(text + "[Audio Configuration]\nVoices=48\n");
  // The counter already includes reads made by the dialog, so only the difference is checked.
  const uint64_t before = sbx::IniFileReads();
  uint32_t v = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(GetAudioVoices(&v));
    // This key is not in the file: a lookup that finds nothing must not cause another read either.
    // The loop makes 20 calls for one read.
    EXPECT_TRUE(GetVideoVSyncState(&v));
  }
  EXPECT_EQ(sbx::IniFileReads() - before, 1u);
  WriteIni("[Audio Configuration]\nVoices=16\n");
  EXPECT_TRUE(GetAudioVoices(&v));
  // A stale copy of the file would still give 48.
  EXPECT_EQ(v, 16u);
}

TEST_F(SettingsStore, ApplicationDataPathInTwoCalls) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  uint32_t length = 0;
  // A null buffer asks for the length alone, which does not count a terminator.
  char* none = nullptr;
  EXPECT_TRUE(GetApplicationDataPath(&none, &length));
  const std::string expected = Folder().string();
  ASSERT_EQ(length, expected.size());
  // One byte more than the length, filled with a marker that shows whether the call writes past
  // the text.
  std::vector<char> text(length + 1, '#');
  char* buffer = text.data();
  EXPECT_TRUE(GetApplicationDataPath(&buffer, &length));
  EXPECT_EQ(text[length], '#');  // the caller terminates the text
  text[length] = 0;
  EXPECT_EQ(std::string(text.data()), expected);
}

// The record is nine 4-byte words and three account fields of 52 bytes: 36 + 3 * 52 = 192.
TEST_F(SettingsStore, SettingsFileIsTheCodedRecordReadableByTheOwnerOnly) {
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  const fs::path dat = Folder() / "Settings.dat";
  ASSERT_EQ(fs::file_size(dat), 192u);
  // The mask leaves just the nine permission bits, which must equal octal 600.
  EXPECT_EQ(fs::status(dat).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(dat, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The graphics page writes every switch of a fresh record as the word 1;
  // the reserved word keeps the fresh record's bytes.
  for (int i = 0; i < 36; ++i) {
    // Bytes 28 to 31 are the reserved word, where all four bytes are 1. Elsewhere only the lowest
    // byte of a little-endian word is 1, so bytes 4 to 7 read 1, 0, 0, 0.
    const bool reserved = i >= 28 && i < 32;
    EXPECT_EQ(bytes[i], reserved || i % 4 == 0 ? 1 : 0) << i;
  }
  // The fields start at 36, 88 and 140. Each has 51 coded bytes, 0xFF throughout for an empty
  // text, and then the flag byte that says coded, at 87, 139 and 191.
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 51; ++i) EXPECT_EQ(bytes[36 + 52 * f + i], 0xFF);
    EXPECT_EQ(bytes[36 + 52 * f + 51], 1);
  }
}

TEST_F(SettingsStore, AccountTextsSurviveASecondDialog) {
  SGameSettings r;
  sbx::DefaultGameSettings(&r);
  // A fresh record is saved with Bloom on, so a 0 after the dialog proves that the stored record
  // was loaded and kept.
  r.Bloom = 0;
  sbx::SetCoded(&r.OnlineEmail, "rider@example.org");
  sbx::SetCoded(&r.OnlinePassword, "s3cret");
  fs::create_directories(Folder());
  ASSERT_TRUE(sbx::SaveGameSettings((Folder() / "Settings.dat").string(), r));
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  SGameSettings* s = GetGameSettingsStruct();
  EXPECT_EQ(s->Bloom, 0u);
  // The password stays coded in the record the game receives; PlainText decodes it for reading.
  EXPECT_EQ(s->OnlinePassword.m_bCoded, 1);
  EXPECT_EQ(sbx::PlainText(s->OnlineEmail), "rider@example.org");
  EXPECT_EQ(sbx::PlainText(s->OnlinePassword), "s3cret");
}

// Writes that cannot be made are reported, to the caller and to the player.
TEST_F(SettingsStore, FailedWritesAreReported) {
  // A plain file in the folder's place makes creating it fail for every user, including root, whom
  // permission bits would not stop.
  std::ofstream(root / "Tavrigo") << "a file where the folder should be";
  const std::string folder = Folder().string();
  SGameSettings r;
  sbx::DefaultGameSettings(&r);
  EXPECT_FALSE(sbx::SaveGameSettings(folder + "/Settings.dat", r));
  EXPECT_FALSE(sbx::IniSetInt(folder + "/Config.ini", "Video Configuration", "Width", 800));
  // Without its folder the dialog cannot keep anything: it says so and
  // leaves.
  EXPECT_EQ(ShowConfigurationDialog(), SETUPBOX_EXIT);
  // An ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "Cannot load Configuration files");
}

// Only a whole record is taken. A damaged one (cut, longer, a switch word
// that no page writes, a field whose flag does not say coded) gives the
// defaults, a message, and a copy of the file beside it; the dialog then
// saves a sound record.
TEST_F(SettingsStore, DamagedSettingsFileGivesDefaultsAndIsKept) {
  SGameSettings good;
  sbx::DefaultGameSettings(&good);
  // Differs from the defaults, so a loaded record cannot be confused with one that was reset.
  good.Fog = 0;
  sbx::SetCoded(&good.OnlineId, "rider");
  sbx::SetCoded(&good.OnlineEmail, "");
  const std::string whole(reinterpret_cast<const char*>(&good), sizeof good);
  // Overwrites as many bytes as it is given, so the size stays 192 and only the content is
  // damaged. Callers pass an explicit length where the bytes contain zeros, which would end a
  // plain literal early.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string damaged = whole;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  struct Case {
    std::string file;
    // True where the defaults, one message and a kept copy are expected.
    bool damaged;
  } cases[] = {
      {whole, false},
      {whole.substr(0, 100), true},                          // an account field half stored
      {whole.substr(0, 5), true},
      {whole + "x", true},
      {with(8, std::string("\x07\x00\x00\x00", 4)), true},   // a switch word of 7
      {with(28, std::string("\xEF\xBE\xAD\xDE", 4)), true},  // the reserved word too
      {with(36 + 51, std::string(1, '\0')), true},          // OnlineId's flag reads "plain"
      {with(88 + 51, std::string(1, '\x02')), true},        // a flag neither 0 nor 1
      {with(140, std::string(51, 'a')), true},              // no terminator once decoded
  };
  const fs::path dat = Folder() / "Settings.dat";
  const fs::path copy = Folder() / "Settings.dat.damaged";
  for (const Case& c : cases) {
    fs::create_directories(Folder());
    // A copy left by the case before would make the check for its existence pass wrongly.
    fs::remove(copy);
    std::ofstream(dat, std::ios::binary | std::ios::trunc) << c.file;
    g_messages.clear();
    SGameSettings r;
    sbx::DefaultGameSettings(&r);
    sbx::LoadGameSettings(dat.string(), &r);
    SGameSettings expected;
    if (c.damaged) {
      sbx::DefaultGameSettings(&expected);
    } else {
      expected = good;
    }
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0) << c.file.size();
    EXPECT_EQ(g_messages.size(), c.damaged ? 1u : 0u) << c.file.size();
    ASSERT_EQ(fs::exists(copy), c.damaged) << c.file.size();
    if (c.damaged) {
      std::ifstream in(copy, std::ios::binary);
      // The copy must hold the damaged bytes unchanged, whatever their length.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), c.file);
    }
  }
  // A missing file is no damage: the defaults, silently.
  fs::remove(dat);
  g_messages.clear();
  SGameSettings r;
  sbx::DefaultGameSettings(&r);
  sbx::LoadGameSettings(dat.string(), &r);
  EXPECT_TRUE(g_messages.empty());
  // The dialog saves a sound record over a damaged one.
  std::ofstream(dat, std::ios::binary) << whole.substr(0, 100);
  ASSERT_EQ(ShowConfigurationDialog(), SETUPBOX_CONFIRMED);
  EXPECT_EQ(fs::file_size(dat), 192u);
  g_messages.clear();
  sbx::LoadGameSettings(dat.string(), &r);
  // Loading without a message shows that the file now passes the same checks that the cut one
  // fails.
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SettingsStore, ModulePresenceInTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is put back at the end, before
  // TearDown removes root.
  const fs::path old = fs::current_path();
  fs::current_path(root);
  std::ofstream(root / "present.so") << "x";
  EXPECT_TRUE(CheckForModulePresence("present.so"));
  EXPECT_FALSE(CheckForModulePresence("absent.so"));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Filename [absent.so] not found at path [" + root.string() + "/]!");
  // Here the path already ends in a slash, and the message must show one slash, not two.
  fs::current_path("/");
  g_messages.clear();
  EXPECT_FALSE(CheckForModulePresence("absent.so"));
  EXPECT_EQ(g_messages.at(0), "Filename [absent.so] not found at path [/]!");
  fs::current_path(old);
}

TEST_F(SettingsStore, LoadedModulesOfAProcess) {
  // Names are separated by semicolons, empty entries are skipped, and upper or lower case does not
  // matter.
  char present[] = ";LIBC.SO.6;;";
  EXPECT_TRUE(CheckForLoadedModules(static_cast<uint32_t>(::getpid()), present));
  // One missing module fails the whole list, even after a match, and the message names the missing
  // one.
  char missing[] = "libc.so.6;nothere.so";
  EXPECT_FALSE(CheckForLoadedModules(static_cast<uint32_t>(::getpid()), missing));
  EXPECT_EQ(g_messages.at(0), "Error Module : nothere.so not loaded!");
  EXPECT_FALSE(CheckForLoadedModules(1, nullptr));
}

// Runs without the fixture, on a file named by the process id, because these helpers need only a
// path.
TEST(ProfileIni, WritesKeepOtherSectionsAndKeys) {
  const std::string file = (fs::temp_directory_path() / ("ini_" + std::to_string(::getpid()) + ".ini")).string();
  std::ofstream(file) << "; comment\n[A]\nx=1\n\n[B]\ny=2\n";
  // Section and key differ from the stored [A] and x only in case, so the existing line must
  // change and no second one may shadow it.
  ASSERT_TRUE(sbx::IniSetInt(file, "a", "X", 5));
  ASSERT_TRUE(sbx::IniSetInt(file, "A", "z", 7));
  ASSERT_TRUE(sbx::IniSetString(file, "C", "w", "\"hello\""));
  EXPECT_EQ(sbx::IniGetInt(file, "A", "x", 0), 5);
  EXPECT_EQ(sbx::IniGetInt(file, "A", "z", 0), 7);
  EXPECT_EQ(sbx::IniGetInt(file, "B", "y", 0), 2);
  // The z written to section A must not be found in B, so the default comes back.
  EXPECT_EQ(sbx::IniGetInt(file, "B", "z", -3), -3);
  // The quotes around the stored value are removed on reading.
  EXPECT_EQ(sbx::IniGetString(file, "C", "W", ""), "hello");
  fs::remove(file);
  // Once the file is gone the default must be returned, not the 5 read earlier.
  EXPECT_EQ(sbx::IniGetInt(file, "A", "x", 42), 42);
}

}  // namespace
