// The window's pointer on its way to the menus: clicks and motion scaled
// from the client area to the menu screen the menus stretch over it, one
// click a frame, none from outside the area; only real motion; the wheel
// in whole notches.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/shell/input/CKD_MenuPointer.h"

namespace {

TEST(MenuPointer, ClicksAreScaledFromTheWindowToTheMenuScreen) {
  const struct {
    const char* name;
    int x, y;
    unsigned width, height;
    float menuWidth, menuHeight;
    bool taken;
    float menuX, menuY;
  } cases[] = {
      {"same size, top left", 0, 0, 1280, 720, 1280, 720, true, 0.5f, 0.5f},
      {"same size, last pixel", 1279, 719, 1280, 720, 1280, 720, true, 1279.5f, 719.5f},
      {"a 1280 x 800 window", 640, 400, 1280, 800, 1280, 720, true, 640.5f, 360.45f},
      {"4:3 menus in a small window", 320, 240, 640, 480, 960, 720, true, 480.75f, 360.75f},
      {"right of the area", 640, 10, 640, 480, 960, 720, false, 0, 0},
      {"above the area", 10, -1, 640, 480, 960, 720, false, 0, 0},
      {"area size unknown", 10, 10, 0, 0, 960, 720, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_MenuPointer pointer;
    pointer.OnPress(c.x, c.y, c.width, c.height);
    float x = -1.0f, y = -1.0f;
    ASSERT_EQ(c.taken, pointer.Take(c.menuWidth, c.menuHeight, &x, &y));
    if (c.taken) {
      EXPECT_NEAR(c.menuX, x, 0.05f);
      EXPECT_NEAR(c.menuY, y, 0.05f);
    }
    EXPECT_FALSE(pointer.Take(c.menuWidth, c.menuHeight, &x, &y)) << "a click is taken once";
  }
}

TEST(MenuPointer, TheFirstClickBeforeAFrameIsTheOneTaken) {
  CKD_MenuPointer pointer;
  pointer.OnPress(100, 100, 1000, 1000);
  pointer.OnPress(900, 900, 1000, 1000);
  float x = 0.0f, y = 0.0f;
  ASSERT_TRUE(pointer.Take(1000, 1000, &x, &y));
  EXPECT_NEAR(100.5f, x, 0.05f);
  pointer.OnPress(900, 900, 1000, 1000);
  ASSERT_TRUE(pointer.Take(1000, 1000, &x, &y));
  EXPECT_NEAR(900.5f, x, 0.05f);
}

// Only motion is told to the menus: not the first point the window hears
// of (it appeared under a pointer at rest), not a move to the pixel told
// last, not a point outside the area; of several moves before a frame, the
// last.
TEST(MenuPointer, OnlyMotionIsAMoveAndTheLastOneCounts) {
  CKD_MenuPointer pointer;
  float x = -1.0f, y = -1.0f;
  pointer.OnMove(100, 100, 1000, 1000);
  EXPECT_FALSE(pointer.TakeMove(1000, 1000, &x, &y)) << "the first point told";
  pointer.OnMove(100, 100, 1000, 1000);
  EXPECT_FALSE(pointer.TakeMove(1000, 1000, &x, &y)) << "the pixel told last";
  pointer.OnMove(1200, 100, 1000, 1000);
  EXPECT_FALSE(pointer.TakeMove(1000, 1000, &x, &y)) << "outside the area";
  pointer.OnMove(300, 400, 1000, 1000);
  pointer.OnMove(500, 600, 1000, 1000);
  ASSERT_TRUE(pointer.TakeMove(1280, 720, &x, &y));
  EXPECT_NEAR(640.64f, x, 0.05f);
  EXPECT_NEAR(432.36f, y, 0.05f);
  EXPECT_FALSE(pointer.TakeMove(1280, 720, &x, &y)) << "a move is taken once";
}

TEST(MenuPointer, TheWheelCountsWholeNotches) {
  const struct {
    const char* name;
    std::vector<int> deltas;
    int notches;
    int afterAnotherHalf;  // what a further half notch away brings
  } cases[] = {
      {"one notch away", {120}, 1, 0},
      {"two towards the player", {-120, -120}, -2, 0},
      {"half notches of a fine wheel", {60, 60, 60}, 1, 1},
      {"turns that cancel out", {120, -120}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_MenuPointer pointer;
    for (int d : c.deltas) pointer.OnWheel(d);
    EXPECT_EQ(c.notches, pointer.TakeWheel());
    pointer.OnWheel(CKD_MenuPointer::kWheelNotch / 2);
    EXPECT_EQ(c.afterAnotherHalf, pointer.TakeWheel());
  }
}

}  // namespace
