// The application loop's time steps: whole frame periods, the rest kept for
// the next step, stalls cut to one second, nothing after a reset; the
// countdown in engine frames that unloads the loading page; and the whole
// milliseconds the audio library advances by.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "gamelib/shell/app/CKD_AudioClock.h"
#include "gamelib/shell/app/CKD_FrameCountdown.h"
#include "gamelib/shell/app/CKD_FrameStepClock.h"

namespace {

TEST(FrameStepClock, StepsAreWholeFramePeriods) {
  struct SStep {
    int64_t advance;  // microseconds since the step before
    bool reset;
    int periods;  // of 1/60 s
  };
  const struct {
    const char* name;
    std::vector<SStep> steps;
  } cases[] = {
      {"one period", {{16667, false, 1}}},
      {"half a period waits for the other half", {{8334, false, 0}, {8334, false, 1}}},
      {"two and a half periods keep their half", {{41667, false, 2}, {8334, false, 1}}},
      {"a stall of 2.5 s counts as one second", {{2500000, false, 60}, {0, false, 0}}},
      {"a reset gives no step and forgets the rest", {{8334, false, 0}, {1000, true, 0}, {8334, false, 0}}},
      {"a counter that goes back gives no time", {{-5000, false, 0}, {16667, false, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_FrameStepClock clock;
    int64_t counter = 1000000;
    clock.Start(counter, 1000000);
    for (const SStep& s : c.steps) {
      counter += s.advance;
      const float step = clock.Step(counter, s.reset);
      EXPECT_NEAR(step, s.periods / 60.0f, 1e-5f);
    }
  }
}

TEST(FrameStepClock, TheModuleClockCountsMicrosecondsForward) {
  const int64_t first = GetTimeMicroseconds();
  int64_t later = first;
  // The clock moves on: its next microsecond comes within a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (later == first && std::chrono::steady_clock::now() < deadline) later = GetTimeMicroseconds();
  EXPECT_GT(first, 0);
  EXPECT_GT(later, first);
}

}  // namespace

// The loading page goes two engine frames after the loading ends, however
// many times the game ticks within one frame.
TEST(FrameCountdown, CountsEngineFramesNotTicks) {
  const struct {
    const char* name;
    std::vector<uint32_t> frameIds;  // one per tick, after arming at frame 10
    int firesAtTick;                 // -1: never
  } cases[] = {
      {"one tick per frame", {11, 12, 13}, 1},
      {"two ticks in one frame count once", {11, 11, 12}, 2},
      {"the arming frame itself does not count", {10, 10, 11, 12}, 3},
      {"the frame id wraps", {0, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_FrameCountdown countdown;
    countdown.Arm(2, c.frameIds.front() == 0 ? 0xFFFFFFFFu : 10u);
    int fired = -1;
    for (size_t i = 0; i < c.frameIds.size(); ++i)
      if (countdown.Tick(c.frameIds[i])) {
        EXPECT_EQ(-1, fired) << "fired twice";
        fired = static_cast<int>(i);
      }
    EXPECT_EQ(c.firesAtTick, fired);
    EXPECT_FALSE(countdown.IsArmed());
  }
  CKD_FrameCountdown cancelled;
  cancelled.Arm(2, 1);
  cancelled.Cancel();
  EXPECT_FALSE(cancelled.Tick(2));
  EXPECT_FALSE(cancelled.Tick(3));
}

// The audio library hears the frame's time in whole milliseconds.
TEST(AudioClock, FramesAdvanceTheAudioByWholeMilliseconds) {
  const struct {
    const char* name;
    std::vector<float> frames;
    std::vector<uint32_t> ms;
  } cases[] = {
      {"a frame of 0.0166 s", {0.0166f}, {16}},
      {"a frame without time (after a loading)", {0.0f}, {0}},
      {"the fraction carries into the next frame", {0.009765625f, 0.009765625f}, {9, 10}},
      {"a stall counts one minute at most", {120.0f, 0.001f}, {60000, 1}},
      {"times that are not positive numbers count nothing", {-0.5f, NAN, 0.002f}, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_AudioClock clock;
    std::vector<uint32_t> ms;
    for (float frame : c.frames) ms.push_back(clock.Advance(frame));
    EXPECT_EQ(ms, c.ms);
  }
  // A second of 60 Hz frames plays a second of audio (truncating each frame
  // alone would play 960 ms).
  CKD_AudioClock clock;
  uint32_t total = 0;
  for (int i = 0; i < 60; ++i) total += clock.Advance(1.0f / 60.0f);
  EXPECT_GE(total, 999u);
  EXPECT_LE(total, 1000u);
}
