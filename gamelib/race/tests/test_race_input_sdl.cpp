// The race's throttle over the real SDL2 layer, headless: a key that went
// down before the race's action map was there (the loading, the grid's
// pages) and stays down reads full scale from the race's first frame on,
// through a Return press in between; its release and a new press read as
// they happen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/runtime/IInput.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/race/CKD_EngineRaceInput.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"

namespace {

const char* const kKeyboardMap =
    "<MAP name=\"GameActionMap\">"
    "<ACTION name=\"ACCELERATE\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION>"
    "<ACTION name=\"FRONTBRAKE\"><BUTTON><VALUE>KEYB_DOWN</VALUE></BUTTON></ACTION>"
    "</MAP>";

// One frame of the game: the main thread pumps the events and takes the
// snapshot, the update side reads it into the maps.
void RaceInputFrame(ORV::CInputManager& manager) {
  pl::gfx::InputEvent e;
  while (pl::gfx::PollEvent(&e)) {
  }
  manager.SnapshotDevices();
  manager.Update();
}

bool RaceInputWithin5s(ORV::CInputManager& manager, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    RaceInputFrame(manager);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class RaceInputSdl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pl::testing::StartTestVideo()); }
  void TearDown() override { pl::testing::StopTestVideo(); }
};

TEST_F(RaceInputSdl, AThrottleHeldFromBeforeTheRaceReadsFullScale) {
  ORV::CInputManager manager;
  ASSERT_TRUE(manager.InitializeDevices());
  ORV::IInput* keyboard = manager.Create(ORV::eEngineInputDevice_Keyboard);
  ASSERT_NE(keyboard, nullptr);
  keyboard->Release();

  // The loading's end: Up goes down while no race map is loaded, frames run.
  ASSERT_TRUE(pl::testing::PushKey("UP", true));
  for (int f = 0; f < 3; ++f) RaceInputFrame(manager);

  // The race's page opens: its map is loaded and the race looks it up.
  ASSERT_TRUE(manager.GetActionMaps().LoadActionMapFromText(
      kKeyboardMap, static_cast<unsigned>(std::strlen(kKeyboardMap)), CKD_EngineRaceInput::kActionMap, 0, 0));
  CKD_EngineRaceInput input(&manager);
  const int32_t map = input.FindActionMap(0);
  ASSERT_GE(map, 0);
  ASSERT_TRUE(RaceInputWithin5s(manager, [&] { return input.GetAction(map, 0) == 127; }))
      << "the throttle held from before the race reads " << input.GetAction(map, 0);

  // Return skips the grid walk: Up, never released, keeps its full scale.
  ASSERT_TRUE(pl::testing::PushKey("RETURN", true));
  ASSERT_TRUE(pl::testing::PushKey("RETURN", false));
  for (int f = 0; f < 30; ++f) {
    RaceInputFrame(manager);
    ASSERT_EQ(input.GetAction(map, 0), 127) << "frame " << f;
    ASSERT_EQ(input.GetAction(map, 1), 0) << "frame " << f;
  }

  // Released, the throttle closes; pressed again, it opens.
  ASSERT_TRUE(pl::testing::PushKey("UP", false));
  ASSERT_TRUE(RaceInputWithin5s(manager, [&] { return input.GetAction(map, 0) == 0; }));
  ASSERT_TRUE(pl::testing::PushKey("UP", true));
  ASSERT_TRUE(RaceInputWithin5s(manager, [&] { return input.GetAction(map, 0) == 127; }));
  ASSERT_TRUE(pl::testing::PushKey("UP", false));
  ASSERT_TRUE(RaceInputWithin5s(manager, [&] { return input.GetAction(map, 0) == 0; }));
}

}  // namespace
