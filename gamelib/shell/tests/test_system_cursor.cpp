// The system pointer's rules: the emulated display count, full screen and
// window, the active window, and the menus' wish for a pointer.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/shell/app/CKD_SystemCursor.h"

namespace {

std::vector<bool> g_applied;
void Record(bool visible) { g_applied.push_back(visible); }

TEST(SystemCursor, TheDisplayCountDecidesAndOnlyChangesReachThePlatform) {
  g_applied.clear();
  CKD_SystemCursor cursor(&Record);
  EXPECT_TRUE(cursor.IsVisible());
  EXPECT_EQ(cursor.Show(false), -1);
  EXPECT_EQ(cursor.Show(false), -2);
  EXPECT_EQ(cursor.Show(true), -1);
  EXPECT_FALSE(cursor.IsVisible());
  EXPECT_EQ(cursor.Show(true), 0);
  EXPECT_EQ(cursor.Show(true), 1);
  EXPECT_EQ(g_applied, (std::vector<bool>{false, true}));
}

// Pointer messages over a 640 x 480 client area.
TEST(SystemCursor, PointerMessagesFollowTheWindowAndTheMenusWish) {
  struct SCase {
    const char* name;
    bool fullScreen;
    bool menusWant;
    bool active;
    int x, y;
    bool visible;
  };
  const SCase kCases[] = {
      {"window, on track, over the window", false, false, true, 10, 10, false},
      {"window, on track, last pixel", false, false, true, 639, 479, false},
      {"window, on track, right edge", false, false, true, 640, 10, true},
      {"window, on track, above", false, false, true, 10, -1, true},
      {"window, on track, another window active", false, false, false, 10, 10, true},
      {"window, menus", false, true, true, 10, 10, true},
      {"full screen, on track", true, false, true, 10, 10, false},
      {"full screen, menus", true, true, true, 10, 10, true},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    g_applied.clear();
    CKD_SystemCursor cursor(&Record);
    cursor.Start(c.fullScreen);
    cursor.SetMenusWantPointer(c.menusWant);
    cursor.SetActive(c.active);
    cursor.OnPointer(c.x, c.y, 640, 480);
    cursor.OnPointer(c.x, c.y, 640, 480);  // a second message changes nothing
    EXPECT_EQ(cursor.IsVisible(), c.visible);
    EXPECT_GE(cursor.GetCount(), -1) << "hidden by one step, not piled up";
    EXPECT_LE(cursor.GetCount(), 0);
    cursor.Stop();
    EXPECT_TRUE(cursor.IsVisible()) << "shutdown gives the pointer back";
  }
}

// The menus' wish takes effect at once: shown when a menu opens over the
// race, hidden again in full screen when the race goes on; a window waits
// for the pointer to move over it.
TEST(SystemCursor, TheMenusWishShowsThePointerAtOnce) {
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen);
    CKD_SystemCursor cursor(&Record);
    cursor.SetMenusWantPointer(false);
    cursor.Start(fullScreen);
    EXPECT_EQ(cursor.IsVisible(), !fullScreen);
    cursor.OnPointer(5, 5, 640, 480);
    EXPECT_FALSE(cursor.IsVisible());
    cursor.SetMenusWantPointer(true);
    EXPECT_TRUE(cursor.IsVisible());
    cursor.SetMenusWantPointer(false);
    EXPECT_EQ(cursor.IsVisible(), !fullScreen);
    cursor.Stop();
    EXPECT_TRUE(cursor.IsVisible());
  }
}

}  // namespace
