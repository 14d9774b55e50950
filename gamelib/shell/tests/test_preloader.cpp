// Menu preloading: the three lists read through the XML manager, the
// element arrays and the order of the release, and the running game's item
// routines over the menu player and the RAM drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gamelib/shell/adapters/CKD_MenuScreensLink.h"
#include "gamelib/shell/flow/CKD_PlyxPreloader.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellFakes.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlToBml.h"
#include "orv/FileSystemPC.h"

namespace {

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return text ? out : "<null>";
}

// Records every item routine; a load writes 100 + index into the element.
class RecordingScreens : public IKD_MenuScreens {
 public:
  explicit RecordingScreens(shelltest::CallLog* log) : m_log(log) {}
  void LoadMenuFile(const char16_t* v, int i, uint32_t* e) override { Load("File", v, i, e); }
  void ReleaseMenuFile(uint32_t* e) override { m_log->Add("ReleaseFile %u", *e); }
  void LoadMenuPage(const char16_t* v, int i, uint32_t* e) override {
    Load("Page", v, i, e);
    e[2] = 7;
  }
  void ReleaseMenuPage(uint32_t* e) override { m_log->Add("ReleasePage %u %u", e[0], e[2]); }
  void LoadTextureLibrary(const char16_t* v, int i, uint32_t* e) override { Load("Library", v, i, e); }
  void ReleaseTextureLibrary(uint32_t* e) override { m_log->Add("ReleaseLibrary %u", *e); }
  void EnableLayoutDraw(bool) override {}

 private:
  void Load(const char* kind, const char16_t* v, int i, uint32_t* e) {
    m_log->Add("Load%s %s %d", kind, Narrow(v).c_str(), i);
    *e = 100 + static_cast<uint32_t>(i);
  }
  shelltest::CallLog* m_log;
};

class Preloader : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("shell_preload_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    m_fs.Initialize();
  }
  void TearDown() override {
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  // Writes the list as XML and its binary cache, which the game reads.
  std::string WriteList(const std::string& name, const std::string& items) {
    const std::string path = (m_dir / name).string();
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<List>\n" << items << "</List>\n";
    std::string error;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &error)) << error;
    return path;
  }

  shelltest::CallLog log;
  RecordingScreens screens{&log};
  Shell::CScopedNeighbours scope{Shell::SNeighbours{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    &screens, nullptr, nullptr, nullptr}};
  std::filesystem::path m_dir;
  ORV::CPCFileSystem m_fs;
};

TEST_F(Preloader, TextureLibrariesFromTheListAndASecondFillReleasesTheFirst) {
  const std::string list = WriteList("menutextures.xml",
                                     "  <Item Value=\"tex_main\"/>\n  <Item Value=\"tex_garage\"/>\n"
                                     "  <Item Value=\"tex_options\"/>\n");
  CKD_PlyxPreloader preloader;
  preloader.PreloadTextureLibraries(list.c_str());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"LoadLibrary tex_main 0", "LoadLibrary tex_garage 1",
                                                 "LoadLibrary tex_options 2"}));
  EXPECT_EQ(preloader.TextureLibraries().GetCount(), 3u);

  log.calls.clear();
  const unsigned reports = Shell::GetReportCount();
  preloader.PreloadTextureLibraries(list.c_str());
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);  // "Clear the array before initializing it!"
  EXPECT_EQ(log.calls, (std::vector<std::string>{"ReleaseLibrary 100", "ReleaseLibrary 101", "ReleaseLibrary 102",
                                                 "LoadLibrary tex_main 0", "LoadLibrary tex_garage 1",
                                                 "LoadLibrary tex_options 2"}));
  log.calls.clear();
  preloader.ReleaseAll();
  EXPECT_EQ(log.calls.size(), 3u);
  EXPECT_TRUE(preloader.TextureLibraries().IsEmpty());
}

TEST_F(Preloader, EmptyListsAndFreshPreloadersReleaseNothing) {
  CKD_PlyxPreloader preloader;
  const unsigned reports = Shell::GetReportCount();
  preloader.ReleaseAll();
  EXPECT_EQ(Shell::GetReportCount(), reports);
  EXPECT_TRUE(log.calls.empty());

  preloader.PreloadTextureLibraries(WriteList("empty.xml", "").c_str());
  EXPECT_EQ(preloader.TextureLibraries().GetCount(), 0u);
  EXPECT_TRUE(log.calls.empty());

  // A missing list is reported, loads nothing and keeps what the list held.
  preloader.PreloadMenuPages(WriteList("pages.xml", "<Item Value=\"p\"/>").c_str());
  log.calls.clear();
  preloader.PreloadTextureLibraries((m_dir / "missing.xml").string().c_str());
  preloader.PreloadMenuPages((m_dir / "missing.xml").string().c_str());
  EXPECT_EQ(Shell::GetReportCount(), reports + 2);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(preloader.Pages().GetCount(), 1u);
}

TEST_F(Preloader, ReleaseGoesFilesThenPagesThenTextureLibraries) {
  {
    CKD_PlyxPreloader preloader;
    preloader.PreloadTextureLibraries(WriteList("one.xml", "<Item Value=\"lib\"/>").c_str());
    preloader.PreloadMenuPages(WriteList("pages.xml", "<Item Value=\"p\"/>").c_str());
    preloader.PreloadMenuFiles(WriteList("files.xml", "<Item Value=\"f\"/><Item Value=\"f\"/>").c_str());
    log.calls.clear();
  }  // the destructor releases like ReleaseAll
  EXPECT_EQ(log.calls, (std::vector<std::string>{"ReleaseFile 100", "ReleaseFile 101", "ReleasePage 100 7",
                                                 "ReleaseLibrary 100"}));
}

// As the program ends the menu screens go before the game flow: a preload
// state torn down with the flow then has nothing left to give back to.
TEST_F(Preloader, APreloaderOutlivingTheMenuScreensGoesWithoutThem) {
  auto preloader = std::make_unique<CKD_PlyxPreloader>();
  preloader->PreloadMenuPages(WriteList("pages.xml", "<Item Value=\"p\"/>").c_str());
  preloader->PreloadTextureLibraries(WriteList("textures.xml", "<Item Value=\"t\"/>").c_str());
  ASSERT_EQ(log.calls.size(), 2u);
  log.calls.clear();
  Shell::Neighbours().menuScreens = nullptr;
  preloader.reset();
  Shell::Neighbours().menuScreens = &screens;
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(Preloader, ElementsOutsideTheArrayAreReportedNotTouched) {
  CKD_PreloadedResourceInfoArray array(1, nullptr, nullptr);
  unsigned reports = Shell::GetReportCount();
  EXPECT_EQ(array[0], nullptr);  // "Internal array not initialized !"
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  ASSERT_TRUE(array.Init(2));
  EXPECT_NE(array[1], nullptr);
  reports = Shell::GetReportCount();
  EXPECT_EQ(array[2], nullptr);  // "Indexing invalid array item."
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
}

// The RAM drive as the item routines use it: each load and release, and
// files it holds.
class RecordingRamDrive : public IKD_RamDrive {
 public:
  explicit RecordingRamDrive(shelltest::CallLog* log) : m_log(log) {}
  bool Exists() override { return true; }
  void DropCategory(int32_t) override {}
  bool Load(const char* file) override {
    m_log->Add("Ram.Load %s", file);
    return std::string(file).find("missing") == std::string::npos;
  }
  void Unload(const char* file) override { m_log->Add("Ram.Unload %s", file); }

 private:
  shelltest::CallLog* m_log;
};

// The menu player: pages whose name holds "broken" do not open.
class PreloadingPlayer : public shelltest::FakeMenuPlayer {
 public:
  using FakeMenuPlayer::FakeMenuPlayer;
  int32_t LoadInMemory(const char* file) override {
    const int32_t id = FakeMenuPlayer::LoadInMemory(file);
    return std::string(file).find("broken") == std::string::npos ? id : 0;
  }
};

class MenuScreensLink : public Preloader {
 protected:
  PreloadingPlayer player{&log};
  RecordingRamDrive ram{&log};
  CKD_MenuScreensLink link;
  Shell::CScopedNeighbours links{Shell::SNeighbours{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &player,
                                                    &link, &ram, nullptr, nullptr}};
};

TEST_F(MenuScreensLink, PagesGoToThePlayerOrTheirFourFilesToTheRamDrive) {
  CKD_PlyxPreloader preloader;
  preloader.PreloadMenuPages(
      WriteList("pages.xml", "<Page Value=\"main_menu\"/><Page Value=\"broken_page\"/>").c_str());
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "Menu.LoadInMemory Menu\\main_menu.mwf", "Menu.LoadInMemory Menu\\broken_page.mwf",
                           "Ram.Load Menu\\broken_page.mwf", "Ram.Load Menu\\Text\\broken_page.ztd",
                           "Ram.Load GfxPak\\broken_page.lib", "Ram.Load GfxPak\\broken_page.bin"}));
  ASSERT_EQ(preloader.Pages().GetCount(), 2u);
  EXPECT_EQ(preloader.Pages()[0][CKD_MenuScreensLink::kPageMovie], 1u);
  EXPECT_EQ(preloader.Pages()[1][CKD_MenuScreensLink::kPageMovie], 0u);
  EXPECT_STREQ(link.GetName(preloader.Pages()[1][CKD_MenuScreensLink::kPageName]), "broken_page");

  log.calls.clear();
  preloader.ReleaseAll();
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "Menu.UnloadFromMemory 1", "Ram.Unload Menu\\broken_page.mwf",
                           "Ram.Unload Menu\\Text\\broken_page.ztd", "Ram.Unload GfxPak\\broken_page.lib",
                           "Ram.Unload GfxPak\\broken_page.bin"}));
  EXPECT_EQ(link.GetNameCount(), 0u);
}

TEST_F(MenuScreensLink, FilesAndLibrariesAndTheNamesARunRefuses) {
  CKD_PlyxPreloader preloader;
  const unsigned reports = Shell::GetReportCount();
  preloader.PreloadMenuFiles(
      WriteList("files.xml", "<F Value=\"Data\\menu.bin\"/><F Value=\"missing.bin\"/><F Value=\"..\\secret\"/>"
                             "<F Value=\"/etc/passwd\"/><F Value=\"Menu\\..\\..\\x\"/><F Value=\"\"/>")
          .c_str());
  // The missing file and the four names that are no relative file names
  // are reported; only the first two reach the RAM drive.
  EXPECT_EQ(Shell::GetReportCount(), reports + 5);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Ram.Load Data\\menu.bin", "Ram.Load missing.bin"}));
  preloader.PreloadTextureLibraries(WriteList("libs.xml", "<L Value=\"Com_options\"/>").c_str());
  EXPECT_EQ(log.calls.back(), "Menu.LoadLibrary Com_options.lib");
  player.hasLibrary = false;
  // A second fill releases the first; a library that does not load keeps
  // no handle and is not given back.
  preloader.PreloadTextureLibraries(WriteList("libs.xml", "<L Value=\"Com_options\"/>").c_str());
  log.calls.clear();
  preloader.ReleaseAll();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"Ram.Unload Data\\menu.bin", "Ram.Unload missing.bin"}));
  EXPECT_EQ(link.GetNameCount(), 0u);
}


// The lists the game ships name files the program has: each page a built
// movie in Menu, each kept file one of the program's, and nothing is
// refused or reported.
TEST_F(MenuScreensLink, TheShippedListsNameFilesTheProgramHas) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  const char* bin = std::getenv("ORV_TEST_BIN");
  if (!source || !bin) GTEST_SKIP() << "ORV_SOURCE_DIR and ORV_TEST_BIN name the shipped data";
  auto shipped = [&](const char* name) {
    std::ifstream in(std::filesystem::path(source) / "data" / "Data" / name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = (m_dir / name).string();
    std::ofstream(path) << text;
    std::string error;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &error)) << name << ": " << error;
    return path;
  };
  const unsigned reports = Shell::GetReportCount();
  CKD_PlyxPreloader preloader;
  preloader.PreloadMenuFiles(shipped("menufiles.xml").c_str());
  preloader.PreloadMenuPages(shipped("menupages.xml").c_str());
  preloader.PreloadTextureLibraries(shipped("menutextures.xml").c_str());
  EXPECT_EQ(Shell::GetReportCount(), reports);
  EXPECT_GT(preloader.Files().GetCount(), 0u);
  EXPECT_GT(preloader.Pages().GetCount(), 0u);
  EXPECT_GT(preloader.TextureLibraries().GetCount(), 0u);
  ASSERT_FALSE(log.calls.empty());
  for (const std::string& call : log.calls) {
    // "Menu.LoadInMemory <file>", "Ram.Load <file>" or "Menu.LoadLibrary
    // <library>" (a library of the GfxPak folder), in the game's own
    // spelling.
    std::string file = call.substr(call.find(' ') + 1);
    if (call.rfind("Menu.LoadLibrary ", 0) == 0) file = "GfxPak/" + file;
    for (char& c : file)
      if (c == '\\') c = '/';
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(bin) / file)) << call;
  }
  preloader.ReleaseAll();
}

}  // namespace
