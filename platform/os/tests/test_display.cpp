// The display check and the message box without a display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pl/display.h"

namespace {

// Sets DISPLAY and WAYLAND_DISPLAY for one test and puts them back.
class Display : public ::testing::Test {
 protected:
  // Presence is kept apart from the value, because a variable that is set but empty must come back
  // as empty and not as unset.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      const char* v = getenv(kNames[i]);
      m_had[i] = v != nullptr;
      if (v) m_saved[i] = v;
    }
  }
  // Runs after a failed test as well, so a changed display setting does not leak into the tests
  // that follow in the same process.
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (m_had[i])
        setenv(kNames[i], m_saved[i].c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  // Null removes the variable, while "" leaves it set with an empty value; the table below needs
  // both states.
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

  // The index ties the arrays together: m_had[1] and m_saved[1] belong to WAYLAND_DISPLAY.
  static constexpr const char* kNames[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
  bool m_had[2] = {};
  std::string m_saved[2];
};

TEST_F(Display, PresentWhenEitherSessionNamesOne) {
  // An empty value counts as no display, and one named session is enough: {"", "wayland-0"} gives
  // true, {"", ""} gives false.
  struct Case {
    const char* x11;
    const char* wayland;
    bool display;
  } cases[] = {
      {nullptr, nullptr, false}, {"", "", false},          {":0", nullptr, true},
      {nullptr, "wayland-0", true}, {"", "wayland-0", true}, {":1", "", true},
  };
  for (const Case& c : cases) {
    Set("DISPLAY", c.x11);
    Set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(pl::HasDisplay(), c.display) << (c.x11 ? c.x11 : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}

TEST_F(Display, MessageGoesToStandardErrorWithoutADisplay) {
  Set("DISPLAY", nullptr);
  Set("WAYLAND_DISPLAY", nullptr);
  // Capturing starts before both calls, so their output lands in one string. The null title and
  // text print as empty, which leaves ": " and a line end.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pl::ShowMessageBox("Setupbox", "Settings could not be saved."));
  EXPECT_FALSE(pl::ShowMessageBox(nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Setupbox: Settings could not be saved.\n: \n");
}

}  // namespace
