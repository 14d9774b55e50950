// The information boxes: the race box's show cycle, its gaps to the riders
// ahead and behind with their names, the leader and the fastest rider,
// the falls announced latest first from a queue of eight; the time-attack
// box's coloured sector gaps and the qualifying box's out lap.
#include <gtest/gtest.h>

#include "gamelib/hud/gadgets/CKD_ZOGODifference.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceQual.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceTimeAttack.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/tests/HudTestSupport.h"

namespace {

using hudtest::HudFixture;


class InformationBoxes : public HudFixture {
 protected:
  // The box over rider 0, bound to the movie; it lives until TearDown,
  // after the movie.
  CKD_ZOGODifference& Open() {
    m_box.reset(new CKD_ZOGODifference);
    m_box->SetVehicle(&race.vehicles[0]);
    Add(m_box.get());
    LoadMovie();
    EXPECT_NE(nullptr, m_box->GetPlacedObj());
    EXPECT_NE(nullptr, m_box->Ahead().NameText().GetPlacedObj());
    return *m_box;
  }
  void TearDown() override {
    m_player.reset();
    m_box.reset();
    HudFixture::TearDown();
  }
  std::unique_ptr<CKD_ZOGODifference> m_box;
  // Frames until the box's state is s, at most ten seconds of game time.
  bool RunUntilState(CKD_ZOGODifference& box, int s) {
    for (float t = 0.0f; t < 10.0f; t += 0.1f) {
      if (box.Cycle().GetState() == s) return true;
      Frame(0.1f);
    }
    return box.Cycle().GetState() == s;
  }
};

TEST_F(InformationBoxes, TheBoxSlidesInStaysFiveSecondsAndRestartsOnAPress) {
  CKD_ZOGODifference& box = Open();
  EXPECT_EQ(0, box.Cycle().GetState());
  race.times[0].m_fLastLap = race.times[0].m_fBestLap = 91.0f;
  race.Send(kHudLapCompleted, 0);
  EXPECT_EQ(1, box.Cycle().GetState());
  ASSERT_TRUE(RunUntilState(box, 2));
  EXPECT_EQ(u"01:31.00", Text(box.LastLap().Minutes()) + u":" + Text(box.LastLap().Seconds()) + u"." +
                             Text(box.LastLap().Hundredths()));
  Frame(3.0f);
  CKD_HudContext::Get().showInfoInput = 100;  // "SHOW_RACE_INFO" pressed
  Frame(0.1f);
  CKD_HudContext::Get().showInfoInput = 0;
  EXPECT_EQ(2, box.Cycle().GetState());
  EXPECT_NEAR(5.0f, box.Cycle().GetTimer(), 0.11f);  // five seconds again
  ASSERT_TRUE(RunUntilState(box, 3));
  CKD_HudContext::Get().showInfoInput = 100;  // sliding out: no effect
  Frame(0.1f);
  CKD_HudContext::Get().showInfoInput = 0;
  ASSERT_TRUE(RunUntilState(box, 0));
  // Paused, the box does not move.
  race.paused = true;
  race.Send(kHudLapCompleted, 0);
  Frame(10.0f);
  EXPECT_EQ(1, box.Cycle().GetState());
}

TEST_F(InformationBoxes, GapsAheadAndBehindCarryTheRidersNames) {
  race.vehicleAhead[0] = 2;
  race.gapAhead[0] = 1.25f;
  race.vehicleBehind[0] = 3;
  CKD_ZOGODifference& box = Open();
  race.clock = 100.0f;
  race.Send(kHudSectorPassed, 0, 1);
  EXPECT_EQ(u"Rider C", Text(box.Ahead().NameText()));
  EXPECT_TRUE(HasKey(box.Ahead().Separator(), "MINUS"));
  EXPECT_EQ(u"01.25", Text(box.Ahead().Seconds()) + u"." + Text(box.Ahead().Hundredths()));
  race.clock = 102.5f;
  race.Send(kHudSectorPassed, 1, 0);  // another checkpoint: not him
  race.Send(kHudSectorPassed, 3, 1);
  EXPECT_EQ(u"Rider D", Text(box.Behind().NameText()));
  EXPECT_TRUE(HasKey(box.Behind().Separator(), "PLUS"));
  EXPECT_EQ(u"02.50", Text(box.Behind().Seconds()) + u"." + Text(box.Behind().Hundredths()));
  // An index from outside the race shows no name and reads nothing.
  race.vehicleAhead[0] = 40;
  race.Send(kHudSectorPassed, 0, 0);
  EXPECT_TRUE(box.Ahead().IsCleared());
  race.Send(kHudSectorPassed, 200, 0);  // not a rider of the race
  // The leader and the fastest lap.
  race.times[2].m_iPosition = 0;
  race.times[0].m_iPosition = 2;
  Frame();
  EXPECT_EQ(u"Rider C", Text(box.Leader()));
  race.times[1].m_fBestLap = 88.0f;
  race.Send(kHudLapCompleted, 1);
  race.times[3].m_fBestLap = 89.0f;
  race.Send(kHudLapCompleted, 3);
  EXPECT_EQ(u"Rider B", Text(box.Fastest()));
  // Ghost mode keeps the gaps ahead and behind empty.
  CKD_ZOGODifference ghostBox(true);
  ghostBox.SetVehicle(&race.vehicles[0]);
  race.vehicleAhead[0] = 2;
  race.Send(kHudSectorPassed, 0, 1);
  EXPECT_EQ(u"", Text(ghostBox.Ahead().NameText()));
}

TEST_F(InformationBoxes, NineFallsQueueEightAndShowTheLatestFirst) {
  race.SetRiders(12);
  CKD_ZOGODifference& box = Open();
  for (int r = 1; r <= 9; ++r) race.Send(kHudRiderFell, r);
  EXPECT_EQ(8, box.GetFallCount());  // the ninth is dropped
  std::vector<std::u16string> shown;
  for (float t = 0.0f; t < 10.0f && shown.size() < 8; t += 1.0f / 30.0f) {
    Frame();
    const std::u16string name = Text(box.FallText());
    if (!name.empty() && (shown.empty() || shown.back() != name)) shown.push_back(name);
  }
  const std::vector<std::u16string> expected = {u"Rider I", u"Rider H", u"Rider G", u"Rider F",
                                                u"Rider E", u"Rider D", u"Rider C", u"Rider B"};
  EXPECT_EQ(expected, shown);
}

class TrackRecord : public IKD_HudDatabase {
 public:
  int32_t GetSessionRank(int32_t) override { return -1; }
  float GetPoleTime(int32_t, int32_t) override { return 0.0f; }
  void PushAdvice(const char*) override {}
  bool GetTrackRecord(float out[3]) override {
    out[0] = 30.0f;
    out[1] = 60.0f;
    out[2] = 90.0f;
    return true;
  }
  bool GetSessionFastest(int32_t* rider, float* time) override {
    *rider = fastestRider;
    *time = fastestTime;
    return fastestRider >= 0;
  }
  int32_t fastestRider = -1;
  float fastestTime = -1.0f;
};

class TimeAttackAndQualifying : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    CKD_HudContext::Get().database = &m_database;
  }
  void TearDown() override {
    m_player.reset();
    m_box.reset();
    HudFixture::TearDown();
  }
  TrackRecord m_database;
  std::unique_ptr<CKD_ZOGODifferenceTimeAttack> m_box;
};

TEST_F(TimeAttackAndQualifying, SectorGapsTakeTheirColourAgainstTheReference) {
  m_box.reset(new CKD_ZOGODifferenceTimeAttack);
  CKD_ZOGODifferenceTimeAttack& box = *m_box;
  box.SetVehicle(&race.vehicles[0]);
  Add(&box);
  LoadMovie();
  ASSERT_NE(nullptr, box.Sector(2).Time(0).GetPlacedObj());
  using S = CKD_ZOGODifferenceTimeAttack::CKD_StyledTime;
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_afSectorLapTimes[0] = 29.5f;
  race.Send(kHudSectorPassed, 0, 0);
  EXPECT_EQ(S::kGreen, box.Sector(0).GetShownColour());
  EXPECT_TRUE(box.Sector(0).Time(S::kGreen).IsActiveWish());
  EXPECT_FALSE(box.Sector(0).Time(S::kYellow).IsActiveWish());
  EXPECT_EQ(-1, box.Sector(1).GetShownColour());  // not reached yet
  EXPECT_EQ(1, box.Cycle().GetState());
  own.m_afSectorLapTimes[1] = 61.0f;
  race.Send(kHudSectorPassed, 0, 1);
  EXPECT_EQ(S::kRed, box.Sector(1).GetShownColour());  // 31.5 against 30
  own.m_fLastLap = own.m_fBestLap = 90.0f;
  own.m_iLaps = 1;
  race.Send(kHudLapCompleted, 0);
  EXPECT_EQ(S::kGreen, box.Sector(2).GetShownColour());  // 29 against 30
  EXPECT_EQ(S::kYellow, box.Lap().GetShownColour());     // exactly the record
  EXPECT_EQ(30, box.SessionBest().GetShownSeconds());
  // From the second lap the ghost is the reference; equal is yellow.
  race.ghost[0] = 31.0f;
  race.ghost[1] = 62.0f;
  race.ghost[2] = 93.0f;
  race.Send(kHudLapFirst, 0);
  EXPECT_EQ(-1, box.Lap().GetShownColour());
  own.m_afSectorLapTimes[0] = 31.0f;
  race.Send(kHudSectorPassed, 0, 0);
  EXPECT_EQ(S::kYellow, box.Sector(0).GetShownColour());
}

TEST_F(TimeAttackAndQualifying, TheQualifyingBoxSkipsTheOutLapAndShowsTheFastest) {
  CKD_ZOGODifferenceQual box;
  box.SetVehicle(&race.vehicles[0]);
  ASSERT_EQ(&box, CKD_ZOGODifferenceQual::Current());
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_fLastLap = own.m_fBestLap = 95.0f;
  CKD_ZOGODifferenceQual::Current()->SetOutLap(true);  // left the pit box
  race.Send(kHudLapCompleted, 0);
  EXPECT_TRUE(box.LastLap().IsCleared());
  own.m_fLastLap = 94.0f;
  race.Send(kHudLapCompleted, 0);
  EXPECT_EQ(34, box.LastLap().GetShownSeconds());
  m_database.fastestRider = 2;
  m_database.fastestTime = 93.5f;
  box.OnFrame(0.1f);
  EXPECT_EQ(u"Rider C", Text(box.Fastest()));
  EXPECT_EQ(33, box.FastestLap().GetShownSeconds());
  m_database.fastestRider = 40;  // an index outside the race: no name
  box.OnFrame(0.1f);
  EXPECT_TRUE(HasKey(box.Fastest(), "EMPTY_STRING", 1));
}

}  // namespace
