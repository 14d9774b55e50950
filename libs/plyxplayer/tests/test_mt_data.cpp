// The two-copy buffer between the update and the render side: which copy
// each side gets across phase flips, and a run on two threads in lockstep
// with a synchronisation point that shows the render side always draws the
// complete copy of the frame before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "libs/plyxplayer/ZMTDataTemplate.h"

namespace {

TEST(MTData, WritesOfOneFrameShareACopyAndAQuietFrameKeepsTheLastOne) {
  std::atomic<int> phase{0};
  TKD_ZMTDataTemplate<int> data;
  data.BindToPlayer(&phase);
  bool isNew = false;
  data.GetWriteBuffer(&isNew) = 1;
  EXPECT_TRUE(isNew);
  int& again = data.GetWriteBuffer(&isNew);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(1, again);  // the same copy within the frame
  again = 2;
  EXPECT_EQ(0, data.GetReadBuffer());  // nothing for the current phase yet
  phase = 1;                           // synchronisation point
  EXPECT_EQ(2, data.GetReadBuffer());
  phase = 0;  // a frame without a write
  EXPECT_EQ(2, data.GetReadBuffer());
  phase = 1;
  EXPECT_EQ(2, data.GetReadBuffer());

  // Copied write: a fresh copy starts from the last complete one.
  data.GetWriteBufferCopied() += 5;  // written for phase 0
  phase = 0;
  EXPECT_EQ(7, data.GetReadBuffer());
  data.GetWriteBuffer() = 9;  // the other copy, for phase 1
  EXPECT_EQ(7, data.GetReadBuffer());
  phase = 1;
  EXPECT_EQ(9, data.GetReadBuffer());
}

// Update and render run at the same time inside a frame; the main thread
// is the synchronisation point and flips the phase while both wait.
struct Frames {
  std::mutex lock;
  std::condition_variable changed;
  int frame = 0;  // frame both sides may run
  int done = 0;   // sides finished with `frame`
  bool stop = false;
  bool timedOut = false;

  bool WaitFor(int wanted) {
    std::unique_lock<std::mutex> l(lock);
    if (!changed.wait_for(l, std::chrono::seconds(10), [&] { return stop || frame >= wanted; })) timedOut = true;
    return !stop && !timedOut;
  }
  void Finished() {
    std::lock_guard<std::mutex> l(lock);
    ++done;
    changed.notify_all();
  }
};

struct Pair {
  int a = 0, b = 0;
};

TEST(MTData, RenderSideDrawsTheCompleteCopyOfTheFrameBefore) {
  constexpr int kFrames = 300;
  std::atomic<int> phase{0};
  TKD_ZMTDataTemplate<Pair> data;
  data.BindToPlayer(&phase);
  Frames frames;
  std::atomic<int> torn{0}, late{0};

  std::thread update([&] {
    for (int f = 1; frames.WaitFor(f); ++f) {
      // Several writes in one frame, field by field.
      for (int k = 0; k < 3; ++k) {
        Pair& p = data.GetWriteBuffer();
        p.a = f;
        p.b = f;
      }
      frames.Finished();
    }
  });
  std::thread render([&] {
    for (int f = 1; frames.WaitFor(f); ++f) {
      const Pair& p = data.GetReadBuffer();
      if (p.a != p.b) ++torn;
      if (p.a != f - 1) ++late;
      frames.Finished();
    }
  });
  bool ok = true;
  for (int f = 1; f <= kFrames && ok; ++f) {
    std::unique_lock<std::mutex> l(frames.lock);
    frames.frame = f;
    frames.done = 0;
    frames.changed.notify_all();
    ok = frames.changed.wait_for(l, std::chrono::seconds(10), [&] { return frames.done == 2; });
    phase.store(f & 1, std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> l(frames.lock);
    frames.stop = true;
    frames.changed.notify_all();
  }
  update.join();
  render.join();
  ASSERT_TRUE(ok) << "a side did not finish its frame";
  EXPECT_FALSE(frames.timedOut);
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(0, late.load());
}

}  // namespace
