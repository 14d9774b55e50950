// A skinned dialog in a real window under SDL's offscreen video driver:
// pushed mouse and key events reach its controls through the modal loop,
// and the window shows the skin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/DialogSK.h"
#include "Setupbox/toolkit/Edit.h"
#include "Setupbox/toolkit/SkinButton.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "pl/gfx/surface_window.h"
#include "pl/testing/virtual_input.h"

namespace {

using namespace sbx;

class ExitDialog : public CDialogSK {
 public:
  bool OnCommand(int id, int code, CWnd* from) override {
    if (id == 1003 && code == kNotifyClicked) {
      EndDialog(2);
      return true;
    }
    return CDialogSK::OnCommand(id, code, from);
  }
};

class DialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    saved = old ? old : "";
    hadDriver = old != nullptr;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  void TearDown() override {
    if (hadDriver) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
  }
  std::string saved;
  bool hadDriver = false;
};

TEST_F(DialogWindow, PushedInputReachesTheControls) {
  ExitDialog dialog;
  dialog.Create(nullptr, 102, RectXYWH(0, 0, 10, 10), kWsVisible, u"QRB");
  ASSERT_TRUE(dialog.SetBitmap(136u));
  dialog.FitToBitmap();
  CxSkinButton exitButton;
  exitButton.Create(&dialog, 1003, RectXYWH(0, 454, 10, 10), kWsChild | kWsVisible, u"E&xit");
  exitButton.SetSkin(168, 137, 137, 143);
  exitButton.SetFont(DialogArt().Font(kFontLarge));
  exitButton.m_TextColor = Rgb(255, 255, 255);
  CEdit name;
  name.Create(&dialog, 2000, RectXYWH(300, 200, 200, 24), kWsChild | kWsVisible);
  name.SetFont(DialogArt().Font(kFontSmall));

  WindowHost host(&dialog);
  std::string error;
  ASSERT_TRUE(host.OpenSystemWindow(&error)) << error;
  // The offscreen driver has no shaped windows: the green stays.
  EXPECT_FALSE(dialog.SetTransparentColor(Rgb(0, 255, 0)));

  // Steps fed to the loop one per turn once the last one has shown effect,
  // with a deadline for the whole run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int step = 0;
  bool timedOut = false;
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  int result = host.RunModal(&dialog, [&](WindowHost& h2) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      dialog.EndDialog(-1);
      return;
    }
    switch (step) {
      case 0:  // click into the edit box and type
        pl::testing::PushMouseMoveTo(350, 210);
        pl::testing::PushMouseButtonAt(1, true, 350, 210);
        pl::testing::PushMouseButtonAt(1, false, 350, 210);
        pl::testing::PushText("Ola");
        ++step;
        break;
      case 1:
        if (name.GetWindowText() == u"Ola") ++step;
        break;
      case 2:  // hover over EXIT: it shows its hover picture
        pl::testing::PushMouseMoveTo(100, 484);
        ++step;
        break;
      case 3:
        if (exitButton.IsHovering() && !h2.NeedsPaint()) {
          h2.SystemWindow()->ReadBack(&shown, &w, &h);
          ++step;
        }
        break;
      case 4:
        pl::testing::PushMouseButtonAt(1, true, 100, 484);
        pl::testing::PushMouseButtonAt(1, false, 100, 484);
        ++step;
        break;
      default: break;
    }
  });
  ASSERT_FALSE(timedOut) << "stopped at step " << step;
  EXPECT_EQ(result, 2);
  EXPECT_EQ(name.GetWindowText(), u"Ola");
  ASSERT_EQ(w, 844);
  ASSERT_EQ(h, 514);
  const Surface& skin = *DialogArt().Bitmap(136);
  const Surface& hoverPic = *DialogArt().Bitmap(137);
  // The skin around the controls, the hover picture in the button's corner,
  // and the see-through green in the dialog's corner.
  EXPECT_EQ(shown[size_t(50) * 844 + 700] & 0xFFFFFF, skin.At(700, 50));
  EXPECT_EQ(shown[size_t(454 + 50) * 844 + 30] & 0xFFFFFF, hoverPic.At(30, 50));
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
