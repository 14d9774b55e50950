// A human rider's pad feedback reaches a pad: the play component's jolt at
// a wall goes through the race input's motors and the engine's input
// manager to SDL's virtual game controller, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "engine/runtime/InputManager.h"
#include "gamelib/race/CKD_EngineRaceInput.h"
#include "gamelib/vehicles/tests/RaceRig.h"
#include "pl/gfx/input.h"
#include "pl/gfx/window.h"
#include "pl/testing/virtual_input.h"

namespace {

bool PadRumbleWithin5s(const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!step()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PadRumbleFrame(ORV::CInputManager& manager) {
  pl::gfx::InputEvent e;
  while (pl::gfx::PollEvent(&e)) {
  }
  manager.SnapshotDevices();
}

TEST(PadRumbleSdl, AWallJoltRumblesTheVirtualPad) {
  ASSERT_TRUE(pl::testing::StartTestVideo());
  {
    ORV::CInputManager manager;
    ASSERT_TRUE(manager.InitializeDevices());
    std::unique_ptr<pl::testing::VirtualDevice> pad(pl::testing::VirtualDevice::AttachPad());
    ASSERT_TRUE(pad);
    ASSERT_TRUE(PadRumbleWithin5s([&] {
      PadRumbleFrame(manager);
      return manager.GetDevices()->EnumerateAndCreateDevices(ORV::eEngineInputDevice_Pads) >= 1;
    }));
    // The player's options turn the motors on.
    manager.EnableMotors(0, true);
    CKD_EngineRaceInput input(&manager);
    ASSERT_EQ(input.GetPadMotors(), static_cast<IKD_PadMotors*>(&input));

    racerig::FakeVehicle bike;
    bike.Judge(nullptr, nullptr);
    const char* effects = "<E><Effect name=\"WallColli\"><C><P val=\"1\"/><P val=\"1\"/></C>"
                          "<C><P val=\"0.5\"/><P val=\"0.5\"/></C></Effect></E>";
    ASSERT_TRUE(bike.play.m_oRumble.LoadEffectsFromText(effects, std::strlen(effects)));
    bike.physics.m_wFlags = 1;
    bike.physics.m_State.m_fSpeed = 15.0f;
    bike.play.RecordCollision(CKD_PlayComponent::kCollisionWall, 900.0f, 0, 0);
    bike.play.UpdatePadFeedback(&input, 0, 60.0f);
    bike.play.UpdatePadFeedback(&input, 0, 60.0f);
    ASSERT_TRUE(PadRumbleWithin5s([&] {
      PadRumbleFrame(manager);
      return pad->rumbleLow > 0 && pad->rumbleHigh > 0;
    }));
    EXPECT_GT(pad->rumbleLow.load(), pad->rumbleHigh.load());  // channel 1 low, channel 2 high frequency
    // Handed to the pilot: the pad goes quiet.
    bike.physics.m_wFlags = 2;
    bike.play.UpdatePadFeedback(&input, 0, 60.0f);
    ASSERT_TRUE(PadRumbleWithin5s([&] {
      PadRumbleFrame(manager);
      return pad->rumbleLow == 0 && pad->rumbleHigh == 0;
    }));
  }
  pl::testing::StopTestVideo();
}

}  // namespace
