// The settings dialog in a real window under SDL's offscreen video driver:
// clicks and typing pushed into the event queue go through the modal loop
// to the tabs and pages, PLAY writes what was edited, EXIT writes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <iterator>

#include "Setupbox/LauncherDialog.h"
#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/tests/LauncherTestMachine.h"
#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/gfx/surface_window.h"
#include "pl/testing/virtual_input.h"

namespace fs = std::filesystem;

namespace {

using namespace sbx;

// A file that cannot be opened reads as an empty string, so a caller has to check the size or
// compare with text it knows is not empty. Binary mode keeps CR LF pairs as they are.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One step: what to push, then what must hold before the next step.
struct WindowStep {
  const char* name;
  // Called once for each step, so it may hold a whole sequence of clicks and keys.
  std::function<void()> push;
  // Asked again on every turn after the one that pushed, until it is true. A step that should
  // close the dialog answers false throughout, so that only the dialog's own end stops the run.
  std::function<bool()> done;
};

// Gives each test a data folder of its own, named by process id and test name, and points
// XDG_DATA_HOME at it, so that the dialog's files land under Folder().
class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned. hadDriver tells an unset variable from an empty one, so TearDown can
    // restore either.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    hadDriver = old != nullptr;
    if (old) savedDriver = old;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    root = fs::temp_directory_path() / ("sbxwin_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    SetupboxSetMessageHook([](const char*, const char*) {});
  }
  void TearDown() override {
    SetupboxSetMessageHook(nullptr);
    if (hadDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    fs::remove_all(root);
  }
  fs::path Folder() const { return root / "Tavrigo" / "QRB09"; }

  // Runs the dialog modally, one step per turn once the last has shown its
  // effect; answers the dialog's result (-1 when the deadline passed).
  int Run(CLauncherDialog& dialog, WindowHost& host, const std::vector<WindowStep>& steps) {
    // A steady clock, so a change of the system time cannot shorten or stretch the twenty seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t step = 0;
    bool pushed = false;
    stoppedAt.clear();
    // The callback holds references to step, pushed and deadline, locals that stay alive because
    // RunModal returns only after the dialog has ended.
    return host.RunModal(&dialog, [&](WindowHost&) {
      if (std::chrono::steady_clock::now() > deadline) {
        // Names the step that was waiting; "the end" means every step had passed but the dialog
        // stayed open.
        stoppedAt = step < steps.size() ? steps[step].name : "the end";
        dialog.EndDialog(-1);
        return;
      }
      if (step >= steps.size()) return;
      // Pushing and checking fall in different turns, since the pushed events must first pass
      // through the loop before they can have an effect.
      if (!pushed) {
        steps[step].push();
        pushed = true;
      } else if (steps[step].done()) {
        ++step;
        pushed = false;
      }
    });
  }
  // Answers a point relative to the dialog's top left corner. With the dialog's left edge at 100
  // and a control from 110 to 150, x is (110 + 150) / 2 - 100 = 30.
  static Point Centre(CLauncherDialog& dialog, CWnd* w) {
    const Rect r = w->GetWindowRect(), top = dialog.GetWindowRect();
    return {(r.left + r.right) / 2 - top.left, (r.top + r.bottom) / 2 - top.top};
  }
  // The pointer is moved first, then button 1 goes down and up at the same point, as a real click
  // would arrive.
  static void PushClick(Point p) {
    pl::testing::PushMouseMoveTo(p.x, p.y);
    pl::testing::PushMouseButtonAt(1, true, p.x, p.y);
    pl::testing::PushMouseButtonAt(1, false, p.x, p.y);
  }

  fs::path root;
  std::string savedDriver, stoppedAt;
  bool hadDriver = false;
  LauncherTestMachine machine;
};

// Changes something on several pages, presses PLAY, then checks the picture read back from the
// window, the bytes of Settings.dat and the keys of Config.ini.
TEST_F(LauncherWindow, ClicksEditThePagesAndPlayWritesThem) {
  CLauncherDialog dialog(&machine);
  ASSERT_TRUE(dialog.Prepare());
  ASSERT_TRUE(dialog.CreateMainWindow());
  WindowHost host(&dialog);
  ASSERT_TRUE(dialog.OnInitDialog());
  std::string error;
  ASSERT_TRUE(host.OpenSystemWindow(&error)) << error;
  EXPECT_FALSE(dialog.SetTransparentColor(Rgb(0, 255, 0)));  // no shaped windows offscreen

  // Filled by the first step while the modal loop runs and examined after it, so these are
  // declared ahead of the steps that capture them.
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  CGraphicSettingsDlg& gfx = dialog.m_GraphicPage;
  CNetworkSettingsDlg& net = dialog.m_NetworkPage;
  CVideoSettingsDlg& video = dialog.m_VideoPage;
  const std::vector<WindowStep> steps = {
      {"French", [&] { PushClick(Centre(dialog, &dialog.m_LanguagePage.m_Flag[4])); },
       [&] {
         // The new caption shows that the language has changed, and NeedsPaint must be false so
         // that the picture read back is a finished one. A ReadBack that fails is tried again on
         // the next turn.
         if (dialog.GetButton(CLauncherDialog::kIdExit)->GetWindowText() != u"&Quitter" || host.NeedsPaint())
           return false;
         return host.SystemWindow()->ReadBack(&shown, &w, &h);
       }},
      {"video tab", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdTabVideo))); },
       [&] { return video.IsWindowVisible() && video.m_ResolutionList.GetLBText(video.m_ResolutionList.GetCurSel()) == u"1024x768"; }},
      {"smaller resolution",
       [&] {
         // A drop-down list's rectangle holds its open list: click its top.
         const Rect r = video.m_ResolutionList.GetWindowRect();
         PushClick({(r.left + r.right) / 2, r.top + 6});
         // One UP moves the choice from the 1024x768 seen in the step before to 800x600. ESCAPE
         // then closes the list and must leave the new choice in place.
         pl::testing::PushKey("UP", true);
         pl::testing::PushKey("UP", false);
         pl::testing::PushKey("ESCAPE", true);
         pl::testing::PushKey("ESCAPE", false);
       },
       [&] {
         return !video.m_ResolutionList.IsDroppedDown() &&
                video.m_ResolutionList.GetLBText(video.m_ResolutionList.GetCurSel()) == u"800x600";
       }},
      {"graphics tab", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdTabGraphics))); },
       [&] { return dialog.GetPageFrame().GetCurrentPage() == CLauncherDialog::kPageGraphics; }},
      {"fog off", [&] { PushClick(Centre(dialog, &gfx.m_Fog)); }, [&] { return gfx.m_Fog.GetCheck() == 0; }},
      {"network tab", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdTabNetwork))); },
       [&] { return net.IsWindowVisible(); }},
      {"account typed",
       [&] {
         // The click comes first to give the edit field the focus; the text goes to whatever holds
         // it.
         PushClick(Centre(dialog, &net.m_Id));
         pl::testing::PushText("rider9");
       },
       [&] { return net.m_Id.GetWindowText() == u"rider9"; }},
      {"PLAY", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdPlay))); }, [] { return false; }},
  };
  // PLAY ends the dialog with 1, while Run's deadline gives -1 and fills stoppedAt.
  EXPECT_EQ(Run(dialog, host, steps), 1) << "stopped at " << stoppedAt;
  // The window showed the dialog's skin.
  ASSERT_EQ(w, 844);
  // Both sizes are asserted because the pixel index below counts in rows of 844: 50 * 844 + 700 =
  // 42900.
  ASSERT_EQ(h, 514);
  // The mask drops the top byte, so only the 24 colour bits are compared.
  EXPECT_EQ(shown[size_t(50) * 844 + 700] & 0xFFFFFF, DialogArt().Bitmap(136)->At(700, 50));
  const SGameSettings& r = *dialog.GetSettingsRecord();
  std::string bytes = ReadAll(Folder() / "Settings.dat");
  // The size must match before the memcpy, which would otherwise read past a short file.
  ASSERT_EQ(bytes.size(), sizeof(SGameSettings));
  SGameSettings stored;
  std::memcpy(&stored, bytes.data(), sizeof stored);
  // Fog was clicked off and Bloom was left alone, so an edit changes just its own switch.
  EXPECT_EQ(stored.Fog, 0u);
  EXPECT_EQ(stored.Bloom, 1u);
  EXPECT_EQ(sbx::PlainText(stored.OnlineId), "rider9");
  // The file holds the dialog's record byte for byte, coded account fields included.
  EXPECT_EQ(std::memcmp(&stored, &r, sizeof stored), 0);
  // These come from the single UP in the resolution list; the fallback of 0 would reveal a missing
  // key.
  EXPECT_EQ(sbx::IniGetInt((Folder() / "Config.ini").string(), "Video Configuration", "Width", 0), 800);
  EXPECT_EQ(sbx::IniGetInt((Folder() / "Config.ini").string(), "Video Configuration", "Height", 0), 600);
  // Flag 4 belongs to language id 12, and clicking it also checks the radio button with the same
  // index.
  EXPECT_EQ(sbx::IniGetInt((Folder() / "Config.ini").string(), "Language", "LanguageID", 0), 12);
  EXPECT_EQ(dialog.m_LanguagePage.m_Radio[4].GetCheck(), 1);
}

TEST_F(LauncherWindow, ExitAfterEditsLeavesBothFilesAsTheyWere) {
  fs::create_directories(Folder());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // dialog looks for it.
  std::ofstream(Folder() / "Config.ini") << "[Video Configuration]\r\nWidth=1280\r\nHeight=720\r\n";
  SGameSettings seed;
  sbx::DefaultGameSettings(&seed);
  sbx::SetCoded(&seed.OnlineEmail, "old@example.org");
  ASSERT_TRUE(sbx::SaveGameSettings((Folder() / "Settings.dat").string(), seed));
  // Taken before the dialog exists, so any write during its whole life would show in the
  // comparison at the end.
  const std::string ini = ReadAll(Folder() / "Config.ini"), dat = ReadAll(Folder() / "Settings.dat");

  CLauncherDialog dialog(&machine);
  ASSERT_TRUE(dialog.Prepare());
  ASSERT_TRUE(dialog.CreateMainWindow());
  WindowHost host(&dialog);
  ASSERT_TRUE(dialog.OnInitDialog());
  std::string error;
  ASSERT_TRUE(host.OpenSystemWindow(&error)) << error;
  CNetworkSettingsDlg& net = dialog.m_NetworkPage;
  const std::vector<WindowStep> steps = {
      {"network tab", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdTabNetwork))); },
       [&] { return net.IsWindowVisible(); }},
      {"e-mail typed",
       [&] {
         PushClick(Centre(dialog, &net.m_Email));
         // The stored address has 15 characters, so one more gives the 16 that the step waits for.
         pl::testing::PushText("x");
       },
       // The click puts the caret where it lands: one letter more, somewhere.
       [&] { return net.m_Email.GetWindowText().size() == 16; }},
      {"DEFAULT", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdDefault))); },
       [&] { return net.m_Email.GetWindowText().empty(); }},
      {"EXIT", [&] { PushClick(Centre(dialog, dialog.GetButton(CLauncherDialog::kIdExit))); }, [] { return false; }},
  };
  // EXIT ends the dialog with 2, which sets it apart from PLAY's 1 and the deadline's -1.
  EXPECT_EQ(Run(dialog, host, steps), 2) << "stopped at " << stoppedAt;
  // Neither the typed letter nor the cleared field of DEFAULT may reach the disk.
  EXPECT_EQ(ReadAll(Folder() / "Config.ini"), ini);
  EXPECT_EQ(ReadAll(Folder() / "Settings.dat"), dat);
}

}  // namespace
