// The software-drawn window under SDL's offscreen video driver: the picture
// reaches the window, and pushed events come back in the window's terms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pl/gfx/surface_window.h"
#include "pl/testing/virtual_input.h"

namespace {

// Pixels go into a real SDL window with Present and come back with ReadBack, while input pushed by
// the testing helpers is taken out again through NextEvent. SDL picks its video driver from the
// environment when video starts, so SetUp sets the variable before it creates the window. TearDown
// destroys the window first and then puts the variable back for the tests that follow.
class SurfaceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the pointer getenv gave. hadDriver keeps an unset
    // variable apart from an empty one.
    saved = old ? old : "";
    hadDriver = old != nullptr;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    window = pl::gfx::SurfaceWindow::Create("test", 64, 32, &error);
    ASSERT_NE(window, nullptr) << error;
  }
  void TearDown() override {
    window.reset();
    if (hadDriver) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
  }
  // The next event of a kind, waiting up to a few seconds.
  bool WaitFor(pl::gfx::SurfaceEvent::Kind kind, pl::gfx::SurfaceEvent* out) {
    // Events of other kinds are taken and dropped on the way, so waits must follow the order of
    // the pushes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
      if (window->NextEvent(out, 50) && out->kind == kind) return true;
    return false;
  }
  std::unique_ptr<pl::gfx::SurfaceWindow> window;
  std::string saved;
  bool hadDriver = false;
};

TEST_F(SurfaceWindowTest, ShowsThePictureAndHearsInput) {
  std::vector<uint32_t> picture(64 * 32, 0x00FF00);
  // Index 5 * 64 + 7 = 327 is column 7 of row 5; swapped axes or a wrong row length would move it.
  picture[5 * 64 + 7] = 0x123456;
  ASSERT_TRUE(window->Present(picture.data(), 64, 32));
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(window->ReadBack(&back, &w, &h));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  // The mask leaves the top byte out, so only the colour is compared.
  EXPECT_EQ(back[5 * 64 + 7] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(back[0] & 0xFFFFFF, 0x00FF00u);
  // The offscreen driver cannot shape windows.
  EXPECT_FALSE(window->IsShaped());
  EXPECT_FALSE(window->SetShapeKey(picture.data(), 64, 32, 0x00FF00));

  pl::gfx::SurfaceEvent e;
  ASSERT_TRUE(pl::testing::PushMouseButtonAt(1, true, 10, 12, 2));
  ASSERT_TRUE(WaitFor(pl::gfx::SurfaceEvent::Kind::MouseDown, &e));
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 12);
  EXPECT_EQ(e.clicks, 2);
  ASSERT_TRUE(pl::testing::PushKey("RETURN", true));
  ASSERT_TRUE(WaitFor(pl::gfx::SurfaceEvent::Kind::KeyDown, &e));
  EXPECT_EQ(e.key, 0x0Du);
  ASSERT_TRUE(pl::testing::PushText("ż"));
  ASSERT_TRUE(WaitFor(pl::gfx::SurfaceEvent::Kind::Text, &e));
  EXPECT_STREQ(e.text, "ż");
  window->Resize(80, 40);
  std::vector<uint32_t> big(80 * 40, 0x0000FF);
  EXPECT_TRUE(window->Present(big.data(), 80, 40));
  ASSERT_TRUE(window->ReadBack(&back, &w, &h));
  EXPECT_EQ(w, 80);
}

}  // namespace
