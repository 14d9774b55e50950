// The pole references by weekend session, the gap to pole, the floating
// rider tag projected through the camera, and the change-scene fade with
// its module-wide count.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "gamelib/hud/overprints/CKD_ZOChangeScene.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPoleDifference.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPoleTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

using hudtest::HudFixture;

// Pole times by session: {first split, second split, lap}.
class PoleDatabase : public IKD_HudDatabase {
 public:
  int32_t GetSessionRank(int32_t) override { return -1; }
  float GetPoleTime(int32_t session, int32_t checkpoint) override {
    auto it = poles.find(session);
    if (it == poles.end()) return 0.0f;
    return it->second[checkpoint == 1 ? 1 : checkpoint == 2 ? 2 : 0];
  }
  void PushAdvice(const char*) override {}
  std::map<int32_t, std::array<float, 3>> poles;
};

class PoleTagScene : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    CKD_HudContext::Get().database = &m_database;
    m_database.poles[2] = {30.0f, 60.0f, 90.0f};
    m_database.poles[3] = {31.0f, 61.0f, 91.0f};
    m_database.poles[4] = {30.5f, 61.5f, 90.5f};
    m_database.poles[7] = {32.0f, 62.0f, 92.0f};
    m_database.poles[IKD_HudDatabase::kOnlineResults] = {33.0f, 63.0f, 93.0f};
  }
  PoleDatabase m_database;
};

TEST_F(PoleTagScene, ThePoleReferenceFollowsTheSession) {
  const struct {
    int32_t mode, session;
    int32_t lastSector;
    float shown;  // 0: nothing
  } cases[] = {
      {3, 2, 2, 30.0f},   // the next checkpoint after the line: split 1
      {3, 2, 0, 60.0f},
      {3, 3, 1, 91.0f},
      {3, 4, 2, 30.5f},   // the faster of both qualifyings
      {3, 4, 1, 90.5f},
      {3, 7, 2, 32.0f},
      {3, 10, 2, 0.0f},   // a race session has none
      {11, 10, 2, 33.0f}, // the online championship's results
      {1, 10, 2, 0.0f},
  };
  for (const auto& c : cases) {
    CKD_HudContext::Get().gameMode = c.mode;
    CKD_HudContext::Get().raceSession = c.session;
    race.vehicles[0].state.lastSectorIndex = c.lastSector;
    CKD_ZOGOPoleTime pole;
    pole.SetVehicle(&race.vehicles[0]);
    pole.OnFrame(0.1f);
    if (c.shown == 0.0f) {
      EXPECT_TRUE(pole.IsCleared()) << c.mode << "/" << c.session;
    } else {
      const int hundredths = static_cast<int>(std::lround(c.shown * 100.0f));
      EXPECT_EQ(hundredths, pole.GetShownMinutes() * 6000 + pole.GetShownSeconds() * 100 + pole.GetShownHundredths())
          << c.mode << "/" << c.session << "/" << c.lastSector;
    }
  }
  // After a checkpoint the passed one's pole time shows for four seconds.
  CKD_HudContext::Get().gameMode = 3;
  CKD_HudContext::Get().raceSession = 2;
  CKD_ZOGOPoleTime pole;
  pole.SetVehicle(&race.vehicles[0]);
  race.vehicles[0].state.lastSectorIndex = 0;
  race.Send(kHudSectorPassed, 0, 0);
  pole.OnFrame(0.1f);
  EXPECT_EQ(30, pole.GetShownSeconds());
  race.paused = true;  // nothing runs while paused
  for (int i = 0; i < 50; ++i) pole.OnFrame(0.1f);
  EXPECT_EQ(2, pole.GetState());
  race.paused = false;
  for (int i = 0; i < 50; ++i) pole.OnFrame(0.1f);
  EXPECT_EQ(1, pole.GetState());
  EXPECT_EQ(0, pole.GetShownSeconds());  // 60.0: the next, split 2
  EXPECT_EQ(1, pole.GetShownMinutes());
}

TEST_F(PoleTagScene, TheGapToPoleArmsFirstAndRoundsAwayFromZero) {
  CKD_HudContext::Get().gameMode = 3;
  CKD_HudContext::Get().raceSession = 2;
  CKD_ZOGOPoleDifference gap;
  gap.SetVehicle(&race.vehicles[0]);
  race.vehicles[0].state.lastSectorIndex = 0;
  race.times[0].m_afSectorLapTimes[0] = 29.994f;
  race.Send(kHudSectorPassed, 0, 0);
  EXPECT_TRUE(gap.IsArmed());
  EXPECT_FALSE(gap.IsActiveWish());  // the first checkpoint only arms it
  race.Send(kHudSectorPassed, 0, 0);
  EXPECT_TRUE(gap.IsActiveWish());
  EXPECT_TRUE(HasKey(gap.Separator(), "MINUS"));
  EXPECT_EQ(u"00.01", Text(gap.Seconds()) + u"." + Text(gap.Hundredths()));
  // An invalid lap disarms it.
  race.lapInvalid[0] = true;
  gap.OnFrame(0.1f);
  EXPECT_FALSE(gap.IsArmed());
  for (int i = 0; i < 50; ++i) gap.OnFrame(0.1f);
  EXPECT_FALSE(gap.IsActiveWish());
}

TEST_F(PoleTagScene, TheTagFollowsTheRiderAheadThroughTheCamera) {
  race.hasCamera = true;  // identity view and projection: clip space is world space
  CKD_ZOGOPreviousRiderFlag tag;
  tag.SetVehicle(&race.vehicles[0]);
  Add(&tag);
  const auto movie = Load();
  ASSERT_NE(nullptr, tag.GetPlacedObj());
  ASSERT_TRUE(tag.IsEnabled());
  SKD_HudVehicleState& me = race.vehicles[0].state;
  SKD_HudVehicleState& him = race.vehicles[2].state;
  me.riderAhead = 2;
  // Ten metres ahead, lifted by 1.6 m at that distance: the screen centre
  // line, three quarters across.
  him.position = ORV::GVector3(0.5f, -1.6f, 10.0f);
  tag.OnFrame(0.1f);
  EXPECT_EQ(2, tag.GetTarget());
  EXPECT_TRUE(tag.IsActiveWish());
  EXPECT_EQ(u"Rider C", Text(tag.NameText()));
  EXPECT_NEAR(960.0f, tag.GetExtraMatrix().m[3][0], 0.5f);
  EXPECT_NEAR(360.0f, tag.GetExtraMatrix().m[3][1], 1.0f);
  EXPECT_EQ(256, tag.GetColor().mul[3]);
  // 6 m and 3 m: the same height (floored at 6 m), alpha by distance.
  const struct {
    float y, z;
    float alpha;
  } near[] = {{-1.0f, 6.0f, std::sqrt(6.0f / 7.0f)}, {-1.0f, 3.0f, std::sqrt(3.0f / 7.0f)}, {-2.5f, 85.0f, 0.25f}};
  float heightAt6 = 0.0f;
  me.position = ORV::GVector3(0.0f, -1.0f, 0.0f);
  for (const auto& n : near) {
    him.position = ORV::GVector3(0.0f, n.y, n.z);  // straight ahead
    tag.OnFrame(0.1f);
    EXPECT_TRUE(tag.IsActiveWish()) << n.z;
    EXPECT_NEAR(n.alpha * 256.0f, tag.GetColor().mul[3], 1.0f) << n.z;
    if (n.z == 6.0f) heightAt6 = tag.GetExtraMatrix().m[3][1];
    if (n.z == 3.0f) {
      EXPECT_FLOAT_EQ(heightAt6, tag.GetExtraMatrix().m[3][1]);
    }
  }
  // Beyond 100 m, off the screen, or an index from outside the race: no tag.
  const struct {
    int32_t ahead;
    ORV::GVector3 at;
  } gone[] = {{2, {0.0f, 0.0f, 101.0f}}, {2, {5.0f, 0.0f, 10.0f}}, {40, {0.0f, 0.0f, 10.0f}}, {0, {0.0f, 0.0f, 10.0f}}};
  for (const auto& g : gone) {
    me.riderAhead = g.ahead;
    him.position = g.at;
    for (int i = 0; i < 12; ++i) tag.OnFrame(0.1f);  // past the one-second switch delay
    EXPECT_FALSE(tag.IsActiveWish()) << g.ahead << " " << g.at.z;
  }
}

TEST_F(PoleTagScene, TheChangeSceneCountsRunningFadesAndGoesBackAfterTheReset) {
  CKD_ZOChangeScene fade("MOV_change_scene");
  fade.SetVehicle(&race.vehicles[0]);
  const int32_t before = CKD_ZOChangeScene::RunningCount();
  static bool sounds = true;
  CKD_ZOChangeScene::s_pfnSetRaceSounds = [](bool on) { sounds = on; };
  fade.Start(3);
  EXPECT_EQ(before + 1, CKD_ZOChangeScene::RunningCount());
  EXPECT_FALSE(sounds);
  fade.OnFrameLabel("FRM_in");
  EXPECT_EQ(2, fade.GetState());
  race.vehicles[0].state.resetCountdown = 0.4f;
  fade.Update(0.1f);
  EXPECT_EQ(2, fade.GetState());  // still black while the reset runs
  race.vehicles[0].state.resetCountdown = 0.0f;
  fade.Update(0.1f);
  EXPECT_EQ(3, fade.GetState());
  fade.ReturnFromBlack();
  EXPECT_TRUE(sounds);
  fade.OnFrameLabel("FRM_start");
  EXPECT_EQ(0, fade.GetState());
  EXPECT_EQ(before, CKD_ZOChangeScene::RunningCount());
  fade.OnFrameLabel("FRM_start");  // never below zero
  EXPECT_EQ(before, CKD_ZOChangeScene::RunningCount());
  plyxtest::ReportLog log;
  fade.ReturnFromBlack();
  EXPECT_TRUE(log.Contains("state not supported!"));
  CKD_ZOChangeScene::s_pfnSetRaceSounds = nullptr;
}

}  // namespace
