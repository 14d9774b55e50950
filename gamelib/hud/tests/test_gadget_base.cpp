// What every gadget stands on: the colour interpolator's keys, the black
// fade's levels, the shown flag, the double buffer of a HUD bar between an
// update thread and a render thread, and per-frame work that allocates
// nothing and rewrites only the texts whose values changed.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gamelib/hud/gadgets/CKD_HudVehicleAdapter.h"
#include "gamelib/hud/gadgets/CKD_ZOGOAccelBrakeBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOColorInterpolator.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPosition.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_BlackFade.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Gear.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SpeedDisplay.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/genericlib/tests/CountingAllocator.h"
#include "libs/plyxplayer/ZMesh.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

using hudtest::HudFixture;

class GadgetBase : public HudFixture {};

TEST_F(GadgetBase, TheInterpolatorHoldsItsEndKeysAndIgnoresARepeat) {
  // Each key is a position followed by a colour in the order a, r, g, b, while the transform
  // checked below holds r, g, b in mul[0] to mul[2] and alpha in mul[3].
  static const SKD_ZOGOColorKey keys[3] = {
      {0.0f, {255, 0, 100, 200}}, {1.0f, {255, 100, 100, 0}}, {3.0f, {128, 200, 100, 0}}};
  CKD_ZOGOImage target("IMG_x");
  CKD_ZOGOColorInterpolator colour;
  {
    // The log lives only in this block, so it covers just the call made before Init, which has to
    // report the missing setup.
    plyxtest::ReportLog log;
    colour.SetValue(0.5f);
    EXPECT_TRUE(log.Contains("Init() the color interpolator first !"));
  }
  colour.Init(&target, keys, 3);
  // Between two keys each channel is blended linearly and the fraction dropped: 2.0 lies halfway
  // between the keys at 1 and 3, so alpha is (255 + 128) / 2 = 191.5, stored as 191. Outside the
  // keys the nearest end key holds.
  const struct {
    float x;
    int16_t a, r, g, b;
  } cases[] = {
      {-5.0f, 255, 0, 100, 200},   // below the first key
      {0.5f, 255, 50, 100, 100},
      {2.0f, 191, 150, 100, 0},
      {3.0f, 128, 200, 100, 0},
      {99.0f, 128, 200, 100, 0},   // above the last
  };
  for (const auto& c : cases) {
    colour.SetValue(c.x);
    const SKD_ZColorTransform& t = target.GetColor();
    EXPECT_EQ(c.a, t.mul[3]) << c.x;
    EXPECT_EQ(c.r, t.mul[0]) << c.x;
    EXPECT_EQ(c.g, t.mul[1]) << c.x;
    EXPECT_EQ(c.b, t.mul[2]) << c.x;
  }
  // The same value again changes nothing, even what someone else set.
  target.SetColor(SKD_ZColorTransform::Identity());
  // 99 is also the last value the loop set, so this call must return without writing, and the
  // identity colour put there by hand survives.
  colour.SetValue(99.0f);
  EXPECT_TRUE(target.GetColor().IsIdentity());
  // With the remembered value gone, the same 99 counts as new and writes the last key again, alpha
  // 128.
  colour.Reset(keys, 3);  // forgets the last value
  colour.SetValue(99.0f);
  EXPECT_EQ(128, target.GetColor().mul[3]);
}

TEST_F(GadgetBase, TheBlackFadeTakesTheLargerOfResetFadeAndForcedLevel) {
  // The fade is scaled by 256 and capped there, then the larger of it and the forced level wins:
  // 0.5 gives 128, 0.25 gives 64 and loses to a forced 100, and 2.0 stays at 256. Without a
  // vehicle only the forced level counts.
  const struct {
    bool vehicle;
    float fade;
    int32_t forced;
    int32_t level;
  } cases[] = {
      {false, 0.9f, 0, 0},  {false, 0.9f, 100, 100}, {true, 0.5f, 0, 128},
      {true, 0.25f, 100, 100}, {true, 1.0f, 0, 256}, {true, 2.0f, 0, 256},
  };
  for (const auto& c : cases) {
    CKD_ZOGO_BlackFade fade;
    // Set even for the rows without a vehicle, so that those rows show the 0.9 is not picked up
    // from the race.
    race.vehicles[0].state.crashFade = c.fade;
    if (c.vehicle) fade.SetVehicle(&race.vehicles[0]);
    fade.SetForcedLevel(c.forced);
    fade.OnFrame(0.0f);
    EXPECT_EQ(c.level, fade.GetLevel()) << c.fade << " " << c.forced;
    EXPECT_EQ(c.level != 0, fade.IsActiveWish());
    if (c.level) {
      EXPECT_EQ(c.level, fade.GetAlpha());
    }
  }
}

TEST_F(GadgetBase, AGadgetSwitchedOffHidesItsObjectWhenItBinds) {
  CKD_ZOGOBestLapTime best;
  // Switched off before the movie is loaded, when there is no placed object to hide yet; the flag
  // has to be kept and applied at binding.
  best.SetShown(false);
  Add(&best);
  const auto movie = Load();
  ASSERT_NE(nullptr, best.GetPlacedObj());
  EXPECT_FALSE(best.GetPlacedObj()->IsVisible());
  EXPECT_FALSE(best.GetPlacedObj()->IsActive());
}

// The update thread cuts the throttle bar to frame i's value; the render
// thread, between two synchronisation points, must always see the last
// complete cut and never a copy being written.
TEST_F(GadgetBase, ABarsDoubleBufferHandsWholeFramesToTheRenderThread) {
  CKD_ZOGOAccelBrakeBar bars;
  bars.SetVehicle(&race.vehicles[0], nullptr);
  Add(&bars);
  const auto movie = Load();
  race.vehicles[0].state.gear = 2;
  std::mutex lock;
  std::condition_variable wake;
  // renderTurn counts the frames handed over and renderDone the frames drawn. Equal counts mean
  // the render thread is idle; renderTurn one ahead means it has a frame to draw. Both are guarded
  // by the mutex, as is stop.
  int renderTurn = 0, renderDone = 0;
  bool stop = false;
  std::vector<float> seen;
  std::thread render([&] {
    for (;;) {
      std::unique_lock<std::mutex> l(lock);
      if (!wake.wait_for(l, std::chrono::seconds(10), [&] { return stop || renderTurn > renderDone; })) return;
      if (stop) return;
      // The mesh is read with the mutex released, so only the bar's double buffer separates this
      // read from the update thread's cutting of the next frame.
      l.unlock();
      const SKD_ZMesh* m = bars.Throttle().GetDrawnShape();
      float top = 0.0f, bottom = 0.0f;
      // A missing or empty mesh leaves the height at 0, which matches no expected frame, as the
      // smallest is 5.
      if (m && m->vertexCount) {
        top = bottom = m->positions[0].y;
        for (uint32_t i = 1; i < m->vertexCount; ++i) {
          top = std::min(top, m->positions[i].y);
          bottom = std::max(bottom, m->positions[i].y);
        }
      }
      l.lock();
      // The height is stored before renderDone goes up, so a frame counted as drawn already has
      // its entry in seen.
      seen.push_back(bottom - top);
      ++renderDone;
      wake.notify_all();
    }
  });
  const int frames = 20;
  for (int i = 1; i <= frames; ++i) {
    race.vehicles[0].state.throttle = static_cast<float>(i) / frames;
    m_player->Frame(1.0f / 30.0f);  // the update side writes frame i
    m_player->PostFrame();
    {
      // The render side draws frame i - 1 meanwhile; the sync waits for it.
      std::unique_lock<std::mutex> l(lock);
      ASSERT_TRUE(wake.wait_for(l, std::chrono::seconds(10), [&] { return renderDone == renderTurn; }));
    }
    // The render thread is waiting here because the counts are equal. Raising renderTurn only
    // after both calls keeps it from reading a shape while the buffers are being synchronised.
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
    {
      std::lock_guard<std::mutex> l(lock);
      ++renderTurn;
    }
    wake.notify_all();
  }
  {
    std::unique_lock<std::mutex> l(lock);
    ASSERT_TRUE(wake.wait_for(l, std::chrono::seconds(10), [&] { return renderDone == renderTurn; }));
    // Raised only once the last frame is drawn: the render thread tests stop before it draws, so
    // an earlier stop could lose frame 20.
    stop = true;
  }
  wake.notify_all();
  render.join();
  ASSERT_EQ(static_cast<size_t>(frames), seen.size());
  // The full bar is 100 high, so frame 1 measures 5 and frame 20 measures 100. A copy shown one
  // frame late or early would be off by 5, far beyond the tolerance.
  for (int i = 0; i < frames; ++i) EXPECT_NEAR(100.0f * (i + 1) / frames, seen[i], 1e-3f) << "frame " << i + 1;
}

TEST_F(GadgetBase, ARaceOf27RidersRunsWithoutAllocatingAndRewritesOnlyChangedTexts) {
  race.SetRiders(27);
  CKD_ZOGOCurrentLapTime lapTime;
  lapTime.SetVehicleAndListen(&race.vehicles[0]);
  CKD_ZOGOBestLapTime best;
  best.SetVehicleAndListen(&race.vehicles[0]);
  CKD_ZOGOAccelBrakeBar bars;
  bars.SetVehicle(&race.vehicles[0], nullptr);
  CKD_ZOGOTrackMap map("no_map");
  map.SetVehicle(&race.vehicles[0], nullptr);
  CKD_ZOGO_SpeedDisplay speed;
  speed.SetUp(&race.vehicles[0], nullptr);
  CKD_ZOGO_Gear gear;
  gear.SetVehicle(&race.vehicles[0]);
  CKD_ZOGOLapCount lap;
  lap.SetUp(&race.vehicles[0], nullptr);
  CKD_ZOGOPosition position;
  position.SetUp(&race.vehicles[0], nullptr);
  CKD_ZOGO_FlagMng flags;
  flags.SetVehicle(&race.vehicles[0]);
  for (CKD_ZCallbackInterface* g : std::initializer_list<CKD_ZCallbackInterface*>{
           &lapTime, &best, &bars, &map, &speed, &gear, &lap, &position})
    Add(g);
  const auto movie = Load();
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_fBestLap = 92.0f;
  own.m_afBestLapSplits[0] = 30.0f;
  own.m_afBestLapSplits[1] = 61.0f;
  const auto script = [&](int i) {
    // Every rider moves; the speed changes every 10 frames, the lap every
    // 100, the position every 50.
    for (int r = 0; r < 27; ++r) {
      race.vehicles[r].state.position = ORV::GVector3(float(r * 3 + i % 7), 0.0f, float(i) * 0.5f);
      race.vehicles[r].state.velocity = ORV::GVector3(float(i % 3) - 1.0f, 0.0f, 10.0f);
    }
    // The integer division keeps the speed constant for ten frames at a time; a float division
    // would change it every frame and upset the count of writes.
    race.vehicles[0].state.speed = 20.0f + float(i / 10);
    race.vehicles[0].state.throttle = float(i % 10) / 10.0f;
    race.vehicles[0].state.gear = 3;
    own.m_iLaps = i / 100;
    own.m_iPosition = (i / 50) % 27;
    // The running time differs in every frame, so the no-allocation check also covers a text that
    // keeps changing.
    own.m_fRaceTime = own.m_fCurrentLap = float(i) / 30.0f;
    if (i % 40 == 0) race.Send(kHudSectorPassed, 0, (i / 40) % 2);
  };
  // The gadgets are ticked directly instead of through the player, so the counted frames hold the
  // script and the gadgets' own work, not the movie's. The flag manager was not added to the movie
  // and has its own Update.
  const auto frame = [&](int i) {
    script(i);
    for (CKD_ZCallbackInterface* g : std::initializer_list<CKD_ZCallbackInterface*>{
             &lapTime, &best, &bars.Throttle(), &bars.Brake(), &bars, &map, &speed, &gear, &lap, &position})
      g->OnFrame(1.0f / 30.0f);
    flags.Update(1.0f / 30.0f);
  };
  frame(0);  // the first frame takes its one-time buffers
  // Frame 0 writes the texts for the first time, so the marks are cleared here to keep those
  // writes out of the counts.
  speed.SetChanged(false);
  lap.Lap().SetChanged(false);
  position.Position().SetChanged(false);
  int speedWrites = 0, lapWrites = 0, positionWrites = 0;
  // Counting starts after loading and the first frame, whose allocations are allowed.
  gltest::ScopedCounting counting;
  for (int i = 1; i <= 200; ++i) {
    frame(i);
    speedWrites += speed.IsChanged();
    lapWrites += lap.Lap().IsChanged();
    positionWrites += position.Position().IsChanged();
    // Cleared after each frame, otherwise one write would be counted again in every later frame.
    speed.SetChanged(false);
    lap.Lap().SetChanged(false);
    position.Position().SetChanged(false);
  }
  EXPECT_EQ(0, counting.counter.calls);
  // Over frames 1 to 200 the speed steps at 10, 20 and so on up to 200, which makes 20 writes; the
  // lap steps at 100 and 200, and the position at 50, 100, 150 and 200.
  EXPECT_EQ(20, speedWrites);
  EXPECT_EQ(2, lapWrites);
  EXPECT_EQ(4, positionWrites);
}

}  // namespace

namespace {

// The adapter over the race's own vehicle: what its physics component
// says reaches the gadgets, the reset fade through the component's own
// formula.
TEST(HudVehicleAdapter, CopiesThePhysicsComponentsValues) {
  CKD_Vehicle vehicle;
  // The components must exist before Physics() is used, so a failure here ends the test before the
  // pointer is touched.
  ASSERT_TRUE(vehicle.CreateComponents());
  CKD_PhysicsComponent* physics = vehicle.Physics();
  physics->m_Body.m_vPosition = ORV::GVector3(1.0f, 2.0f, 3.0f);
  physics->m_Body.m_vVelocity = ORV::GVector3(0.0f, 0.0f, -7.0f);
  physics->m_State.m_fSpeed = 7.0f;
  physics->m_Engine.m_cGear = -1;
  physics->m_fThrottle = 0.25f;
  CKD_HudVehicleAdapter adapter(&vehicle);
  // The adapter is refreshed after the physics fields are filled in and before its state is read.
  adapter.Refresh();
  const SKD_HudVehicleState& s = adapter.GetHudState();
  EXPECT_FLOAT_EQ(3.0f, s.position.z);
  EXPECT_FLOAT_EQ(-7.0f, s.velocity.z);
  EXPECT_FLOAT_EQ(7.0f, s.speed);
  // The gear is not copied as it stands: -1 in the engine reaches the gadgets as 0.
  EXPECT_EQ(0, s.gear);
  EXPECT_FLOAT_EQ(0.25f, s.throttle);
  EXPECT_FLOAT_EQ(physics->GetCrashFade(), s.crashFade);
  CKD_HudVehicleAdapter none;
  none.Refresh();  // no vehicle: the defaults stay
  EXPECT_FLOAT_EQ(0.0f, none.GetHudState().speed);
}

}  // namespace
