// The time gadgets: the time and gap formats with their limits and sign
// placement, and per gadget what the race's notifications for the own and
// for another rider make it show, through the race's frames.
#include <gtest/gtest.h>

#include "gamelib/hud/gadgets/CKD_ZOGOBestLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOGhostLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOGhostSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGORecordLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"
#include "gamelib/hud/tests/HudTestSupport.h"

namespace {

using hudtest::HudFixture;

class TimeGadgets : public HudFixture {
 protected:
  // The three numbers a time shows as text ("" for an empty text).
  static std::u16string Shown(CKD_ZOGOTime& t) {
    return Text(t.Minutes()) + u":" + Text(t.Seconds()) + u"." + Text(t.Hundredths());
  }
  // Runs the race for a number of seconds of game time.
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.25f) Frame(0.25f);
  }
};

TEST_F(TimeGadgets, SetTimeWritesTwoDigitNumbersUpToItsLimit) {
  const struct {
    float t;
    bool sign;
    const char16_t* shown;
    const char* signKey;
  } cases[] = {
      {0.0f, false, u"00:00.00", "EMPTY_STRING"},
      {65.25f, false, u"01:05.25", "EMPTY_STRING"},
      {59.999f, true, u"01:00.00", "PLUS"},  // rounded to the hundredth
      {-12.5f, true, u"00:12.50", "MINUS"},
      {-12.5f, false, u"00:12.50", "EMPTY_STRING"},
      {5999.99f, false, u"99:59.99", "EMPTY_STRING"},
      {6000.0f, false, u"99:59.99", "EMPTY_STRING"},
      {1.0e9f, false, u"99:59.99", "EMPTY_STRING"},
  };
  for (const auto& c : cases) {
    CKD_ZOGOTime time("MOV_x");
    time.SetTime(c.t, c.sign);
    EXPECT_EQ(std::u16string(c.shown), Shown(time)) << c.t;
    EXPECT_TRUE(HasKey(time.Sign(), c.signKey, 0)) << c.t;
  }
  CKD_ZOGOTime time("MOV_x");
  time.SetTime(61.0f, false);
  time.Clear();
  EXPECT_TRUE(time.IsCleared());
  for (CVOS_ZOText* t : {&time.Minutes(), &time.Seconds(), &time.Hundredths()})
    EXPECT_TRUE(HasKey(*t, "EMPTY_STRING", 6));
}

TEST_F(TimeGadgets, SetGapPutsTheSignInTheSeparatorUnderAMinute) {
  const struct {
    float gap;
    const char* minutesKey;  // null: a number
    const char16_t* minutes;
    const char* separator;
    const char16_t* rest;
  } cases[] = {
      {1.5f, "EMPTY_STRING", nullptr, "PLUS", u"01.50"},
      {-1.5f, "EMPTY_STRING", nullptr, "MINUS", u"01.50"},
      {0.0f, "EMPTY_STRING", nullptr, "PLUS", u"00.00"},
      {75.25f, nullptr, u"+1", "APOSTROPHE", u"15.25"},
      {-75.25f, nullptr, u"-1", "APOSTROPHE", u"15.25"},
      {600.0f, nullptr, u"+9", "APOSTROPHE", u"59.99"},
      {-1000.0f, nullptr, u"-9", "APOSTROPHE", u"59.99"},
  };
  for (const auto& c : cases) {
    CKD_ZOGOSplitTime gap;
    gap.SetGap(c.gap);
    if (c.minutesKey)
      EXPECT_TRUE(HasKey(gap.Minutes(), c.minutesKey)) << c.gap;
    else
      EXPECT_EQ(std::u16string(c.minutes), Text(gap.Minutes())) << c.gap;
    EXPECT_TRUE(HasKey(gap.Separator(), c.separator)) << c.gap;
    EXPECT_EQ(std::u16string(c.rest), Text(gap.Seconds()) + u"." + Text(gap.Hundredths())) << c.gap;
  }
  // From a minute back under it: the minutes empty again, the sign back.
  CKD_ZOGOSplitTime gap;
  gap.SetGap(-75.0f);
  gap.SetGap(-2.0f);
  EXPECT_TRUE(HasKey(gap.Minutes(), "EMPTY_STRING"));
  EXPECT_TRUE(HasKey(gap.Separator(), "MINUS"));
}

TEST_F(TimeGadgets, BestLapFlashesThePassedCheckpointForFourSeconds) {
  CKD_ZOGOBestLapTime best;
  best.SetVehicleAndListen(&race.vehicles[0]);
  Add(&best);
  const auto movie = Load();
  EXPECT_NE(nullptr, best.GetPlacedObj());
  Frame();
  EXPECT_TRUE(best.IsCleared());  // no best lap yet
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_fBestLap = 90.0f;
  own.m_afBestLapSplits[0] = 30.0f;
  own.m_afBestLapSplits[1] = 60.0f;
  race.Send(kHudLapCompleted, 0);  // the first best lap
  race.Send(kHudLeftPit, 0);
  Frame();
  EXPECT_EQ(u"01:30.00", Shown(best));  // steady: the lap
  race.Send(kHudSectorPassed, 0, 0);
  Frame();
  EXPECT_EQ(2, best.GetState());
  EXPECT_EQ(u"00:30.00", Shown(best));  // the split just passed
  race.Send(kHudSectorPassed, 1, 1);      // another rider: nothing changes
  Frame();
  EXPECT_EQ(u"00:30.00", Shown(best));
  Run(4.5f);
  EXPECT_EQ(1, best.GetState());
  EXPECT_EQ(u"01:00.00", Shown(best));  // the next reference: split 2
}

TEST_F(TimeGadgets, RecordShowsTheTrackRecordUntilTheBestLapBeatsIt) {
  race.trackRecord = 95.5f;
  CKD_ZOGORecordLapTime record;
  record.SetVehicleAndListen(&race.vehicles[0]);
  Add(&record);
  const auto movie = Load();
  Frame();
  EXPECT_EQ(u"01:35.50", Shown(record));
  race.times[1].m_fBestLap = 80.0f;
  race.Send(kHudLapCompleted, 1);
  race.times[0].m_fBestLap = 97.0f;
  race.Send(kHudLapCompleted, 0);
  Frame();
  EXPECT_EQ(u"01:35.50", Shown(record));  // slower, or another rider's
  race.times[0].m_fBestLap = 94.25f;
  race.Send(kHudLapCompleted, 0);
  Frame();
  EXPECT_EQ(u"01:34.25", Shown(record));
}

TEST_F(TimeGadgets, CurrentLapHoldsTheSplitAndHidesAnInvalidLap) {
  CKD_ZOGOCurrentLapTime lap;
  lap.SetVehicleAndListen(&race.vehicles[0]);
  Add(&lap);
  const auto movie = Load();
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_fRaceTime = 40.0f;
  own.m_fCurrentLap = 40.0f;
  Frame();
  EXPECT_EQ(u"00:40.00", Shown(lap));
  race.Send(kHudSectorPassed, 0, 0);
  own.m_fCurrentLap = 41.0f;
  Frame();
  EXPECT_EQ(u"00:40.00", Shown(lap));  // held for four seconds
  own.m_fCurrentLap = 46.0f;
  Run(4.5f);
  EXPECT_EQ(u"00:46.00", Shown(lap));
  race.lapInvalid[0] = true;
  Frame();
  EXPECT_TRUE(lap.IsCleared());
  // Time attack reads the timed-lap flag instead.
  CKD_HudContext::Get().gameMode = 2;
  race.vehicles[0].state.timedLap = true;
  Frame();
  EXPECT_EQ(u"00:46.00", Shown(lap));
}

TEST_F(TimeGadgets, BestSplitShowsTheGapToTheBestLapAfterEachCheckpoint) {
  CKD_ZOGOBestSplitTime split("MOV_difference");
  split.SetVehicleAndListen(&race.vehicles[0]);
  Add(&split);
  const auto movie = Load();
  SKD_RaceTimeRecord& own = race.times[0];
  own.m_fLastLap = own.m_fBestLap = 90.0f;
  own.m_afBestLapSplits[0] = 30.0f;
  own.m_afBestLapSplits[1] = 60.0f;
  race.Send(kHudLapCompleted, 0);  // first best: the snapshot
  Frame();
  own.m_afSectorLapTimes[0] = 29.5f;
  race.Send(kHudSectorPassed, 0, 0);
  Frame();
  EXPECT_TRUE(split.IsActiveWish());
  EXPECT_TRUE(HasKey(split.Separator(), "MINUS"));
  EXPECT_EQ(u"00.50", Text(split.Seconds()) + u"." + Text(split.Hundredths()));
  Run(4.5f);
  EXPECT_FALSE(split.IsActiveWish());
  split.SetShownByOption(true);
  EXPECT_FALSE(split.IsActiveWish());  // nothing to show in the steady state
}

TEST_F(TimeGadgets, GhostTimesFollowTheCheckpointsAndClearWithoutAGhost) {
  CKD_ZOGOGhostLapTime ghost;
  ghost.SetVehicle(&race.vehicles[0]);
  Add(&ghost);
  race.ghost[0] = 31.0f;
  race.ghost[1] = 62.0f;
  race.ghost[2] = 93.0f;
  const auto movie = Load();
  EXPECT_EQ(u"01:02.00", Shown(ghost));  // the next checkpoint's
  race.Send(kHudSectorPassed, 0, 1);
  Frame();
  EXPECT_EQ(u"01:33.00", Shown(ghost));
  race.times[0].m_iLaps = 2;
  race.Send(kHudLapCompleted, 3);  // any rider's lap re-arms it
  Frame();
  EXPECT_EQ(u"01:33.00", Shown(ghost));
  Run(4.5f);
  EXPECT_EQ(u"00:31.00", Shown(ghost));  // the next lap's first split
  race.ghost[0] = 0.0f;
  Frame();
  EXPECT_TRUE(ghost.IsCleared());
}

TEST_F(TimeGadgets, GhostSplitShowsTheGapToTheGhostForFourSeconds) {
  CKD_ZOGOGhostSplitTime gap("MOV_diff_ghost");
  gap.SetVehicleAndListen(&race.vehicles[0]);
  race.ghost[0] = 30.0f;
  race.ghost[2] = 90.0f;
  race.times[0].m_afSectorLapTimes[0] = 31.5f;
  race.vehicles[0].state.lastSectorIndex = 0;
  race.Send(kHudSectorPassed, 1, 0);  // another rider's checkpoint
  gap.OnFrame(0.1f);
  EXPECT_FALSE(gap.IsActiveWish());
  race.Send(kHudSectorPassed, 0, 0);
  gap.OnFrame(0.1f);
  EXPECT_TRUE(gap.IsActiveWish());
  EXPECT_TRUE(HasKey(gap.Separator(), "PLUS"));
  EXPECT_EQ(u"01.50", Text(gap.Seconds()) + u"." + Text(gap.Hundredths()));
  for (int i = 0; i < 50; ++i) gap.OnFrame(0.1f);
  EXPECT_FALSE(gap.IsActiveWish());
  // A sector index from outside the two splits reads nothing.
  race.vehicles[0].state.lastSectorIndex = 7;
  race.Send(kHudSectorPassed, 0, 1);
  EXPECT_EQ(u"01.50", Text(gap.Seconds()) + u"." + Text(gap.Hundredths()));
  race.times[0].m_fLastLap = 89.0f;
  race.Send(kHudLapCompleted, 0);
  EXPECT_TRUE(HasKey(gap.Separator(), "MINUS"));
  EXPECT_EQ(u"01.00", Text(gap.Seconds()) + u"." + Text(gap.Hundredths()));
}

}  // namespace
