// The play component's lap counting, race distance, sectors and snapshot,
// with a fake track follower: a loop of 1000 m whose distance to the line
// the test moves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/vehicles/ai/IKD_TrackFollower.h"
#include "gamelib/vehicles/tests/RaceRig.h"

namespace play_laps_test {

namespace {

using Physics::Vehicle;
using racerig::Race;

// The member s is the distance still to go to the line: it falls as the bike rides and jumps up by
// nearly a whole length when the line is crossed. Lap counting compares it with the previous
// value.
class LoopFollower : public IKD_TrackFollower {
 public:
  float GetDistanceToLine() const override { return s; }
  float GetPreviousDistanceToLine() const override { return previous; }
  float GetSplineLength() const override { return length; }
  bool IsOnReferenceSpline() const override { return reference; }
  bool IsHeldBack() const override { return heldBack; }
  float GetTrackDistance() const override { return length - s; }
  float GetDistanceTo(int) const override { return 0.0f; }
  void ResetLapMarker() override { ++markers; }
  void OnBackCrossing() override { ++backCrossings; }
  bool FollowsRemoteRider() const override { return remote; }
  void MoveTo(float next) {
    // The old distance must be kept before it is replaced, because a crossing shows only in the
    // pair.
    previous = s;
    s = next;
  }
  float s = 20.0f, previous = 20.0f, length = 1000.0f;
  bool reference = true, heldBack = false, remote = false;
  int markers = 0, backCrossings = 0;
};

// The stock rig vehicle is given the loop follower, so the real play component reads distances
// that the test sets by hand.
class LapVehicle : public racerig::FakeVehicle {
 public:
  IKD_TrackFollower* GetTrackFollower() override { return &follower; }
  LoopFollower follower;
};

class EventLog : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t argument) override {
    // Other events are ignored, so the list holds just the lap numbers in the order they were
    // sent.
    if (code == CKD_PhysicsComponent::kEventLaps) laps.push_back(argument);
  }
  std::vector<int> laps;
};

class PlayLaps : public ::testing::Test {
 protected:
  PlayLaps() {
    damage.SetDefaults();
    v.physics.m_wFlags = Vehicle::kHuman;
    v.Judge(&damage, &thresholds);
    v.play.m_iNumLaps = 3;
    v.play.m_fTrackLength = 1000.0f;
    v.physics.AddListener(&log);
  }
  // The log is declared after the vehicle and is destroyed before it, so it is detached here while
  // both still exist.
  ~PlayLaps() override { v.physics.RemoveAllListeners(); }
  // Rides one lap in 50 m steps from s down to the line and over it.
  void RideLap() {
    // From 990 the steps are 940, 890 and so on down to 40. From 20 the loop does not run at all,
    // and the move below crosses the line at once.
    for (float s = v.follower.s - 50.0f; s > 0.0f; s -= 50.0f) {
      v.follower.MoveTo(s);
      v.play.UpdateLapCount();
    }
    // Going from 40 to 990 is the jump that counts as a crossing.
    v.follower.MoveTo(990.0f);
    v.play.UpdateLapCount();
  }
  SKD_DamageSettings damage;
  SKD_Thresholds thresholds;
  LapVehicle v;
  EventLog log;
};

// A grid before the line starts at lap -1, so the way to it comes on top of the three laps: 3020
// m. The first crossing only opens lap 0, finishes no lap and sends no event.
TEST_F(PlayLaps, StandingStartBeforeTheLine) {
  v.play.ResetLap(-1);
  EXPECT_EQ(v.play.m_sLap, -1);
  EXPECT_FLOAT_EQ(v.play.ComputeRaceDistance(), 3.0f * 1000.0f + 20.0f);
  v.follower.MoveTo(5.0f);
  v.play.UpdateLapCount();
  v.follower.MoveTo(995.0f);
  EXPECT_FALSE(v.play.UpdateLapCount());
  EXPECT_EQ(v.play.m_sLap, 0);
  EXPECT_TRUE(log.laps.empty());
  float previous = v.play.ComputeRaceDistance();
  // In lap 0 two full laps remain after the current one, plus the 995 m to its end.
  EXPECT_FLOAT_EQ(previous, 2.0f * 1000.0f + 995.0f);
  for (int lap = 1; lap <= 3; ++lap) {
    RideLap();
    EXPECT_EQ(v.play.m_sLap, lap);
    const float now = v.play.ComputeRaceDistance();
    // The distance to go must keep falling across the line, where the jump in s has to be made up
    // by the higher lap.
    EXPECT_LT(now, previous);
    previous = now;
  }
  EXPECT_EQ(log.laps, (std::vector<int>{1, 2, 3}));
  // The marker is reset at each crossing: once at the start and once for each of the three laps.
  EXPECT_EQ(v.follower.markers, 4);
}

// A running start turns the same -1 into lap 0, and its first crossing is reported as 0. The first
// ride covers just the 20 m to the line, the second a whole lap.
TEST_F(PlayLaps, RunningStartCountsItsFirstCrossingAsZero) {
  v.play.m_bRunningStart = 1;
  v.play.ResetLap(-1);
  EXPECT_EQ(v.play.m_sLap, 0);
  RideLap();
  RideLap();
  EXPECT_EQ(log.laps, (std::vector<int>{0, 1}));
}

TEST_F(PlayLaps, JumpsAndBackCrossings) {
  struct Case {
    const char* name;
    float from, to;
    bool reference;
    int lapChange;
  };
  // The limit is strict: 100 - 900 is exactly -800 and no crossing, while 99 - 900 = -801 is one.
  // In the other direction a lap is taken back only away from the reference spline.
  const Case cases[] = {
      {"a jump of exactly -0.8 L", 100.0f, 900.0f, true, 0},
      {"just over -0.8 L", 99.0f, 900.0f, true, 1},
      {"back over the line on another spline", 990.0f, 10.0f, false, -1},
      {"back over the line on the reference spline", 990.0f, 10.0f, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.play.ResetLap(1);
    // Setting s first makes MoveTo store the starting point as the previous distance, so the step
    // does not depend on the case before.
    v.follower.s = c.from;
    v.follower.MoveTo(c.to);
    v.follower.reference = c.reference;
    v.play.UpdateLapCount();
    EXPECT_EQ(v.play.m_sLap, 1 + c.lapChange);
  }
}

// A one-lap race whose grid lies before the line: just after the first
// crossing the bike is set back over the line (for a replica, its owner's
// late state or a respawn), then crosses it again. The rider's own bike on
// the reference spline keeps the crossing; a replica gives it back, so the
// second crossing is no lap and its lap ends a whole lap later.
TEST_F(PlayLaps, AReplicaSetBackOverTheLineCountsNoLapAtTheNextCrossing) {
  struct Case {
    const char* name;
    bool replica;
    std::vector<int> atSecondCrossing;
  };
  const Case cases[] = {
      {"the rider's own bike", false, {1}},
      {"a remote rider's replica", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.laps.clear();
    v.follower.remote = c.replica;
    v.follower.s = v.follower.previous = 20.0f;
    v.play.m_iNumLaps = 1;
    v.play.ResetLap(-1);
    // The line is crossed from 20 to 990, crossed back to 5 and crossed again to 995. The rider's
    // own bike goes from lap -1 to 0 and 1; the replica returns to -1 in between and ends at 0.
    for (float s : {990.0f, 5.0f, 995.0f}) {
      v.follower.MoveTo(s);
      v.play.UpdateLapCount();
    }
    EXPECT_EQ(log.laps, c.atSecondCrossing);
    // The rider's own bike has already finished its only lap, so the further lap is ridden by the
    // replica alone.
    if (!c.replica) continue;
    RideLap();
    EXPECT_EQ(log.laps, std::vector<int>{1});
    EXPECT_EQ(v.play.m_sMaxLap, 1);
  }
}

TEST_F(PlayLaps, SectorsAndWrap) {
  v.play.m_cNumSectors = 4;
  v.play.m_cSector = 255;
  v.play.m_cSectorsPassed = 0;
  // With no sector entered yet and none passed, the last index is that of the final sector, 4 - 1
  // = 3.
  EXPECT_EQ(v.play.GetLastSectorIndex(), 3);
  v.play.m_cSector = 1;
  v.play.m_cSectorsPassed = 2;
  EXPECT_EQ(v.play.GetLastSectorIndex(), 1);
  const float starts[4] = {0.0f, 250.0f, 500.0f, 750.0f};
  v.play.m_pfSectorStarts = starts;
  v.follower.s = 700.0f;  // 300 m along
  // The bike is 1000 - 700 = 300 m along, and sector 1 starts at 250, which leaves 50.
  EXPECT_FLOAT_EQ(v.play.GetSectorProgress(), 50.0f);
  v.play.m_cSector = 0;
  v.follower.s = 10.0f;  // 990 m along: just before sector 0 starts again
  EXPECT_FLOAT_EQ(v.play.GetSectorProgress(), 0.0f);
  // A negative difference gets one track length added, 10 - 990 + 1000 = 20; a positive one stays
  // as it is.
  EXPECT_FLOAT_EQ(CKD_PlayComponent::WrapDifference(10.0f, 990.0f, 1000.0f), 20.0f);
  EXPECT_FLOAT_EQ(CKD_PlayComponent::WrapDifference(990.0f, 10.0f, 1000.0f), 980.0f);
}

TEST_F(PlayLaps, SectorTargetsByChallengeKind) {
  const SKD_ChallengeEntry entries[3] = {{10.0f}, {20.0f}, {30.0f}};
  SKD_PlayChallenge challenge;
  challenge.m_pEntries = entries;
  challenge.m_iEntryCount = 3;
  CKD_PlayComponent& p = v.play;
  p.m_cNumSectors = 6;
  p.m_cFirstSector = 4;
  struct Case {
    int kind;
    uint8_t sector;
    float target;
  };
  // Kind 1 counts sectors from the first one, wrapping at 6: sector 5 is entry 1, and sector 0 is
  // 0 - 4 + 6 = entry 2. Kind 2 gives each pair of sectors one entry, so sector 5 uses entry 2.
  // Sector 255 and kind 3 have no target.
  const Case cases[] = {{1, 5, 20.0f}, {1, 0, 30.0f}, {1, 2, 0.0f},  // entry 4 is past the challenge's entries
                        {2, 5, 30.0f}, {2, 1, 10.0f}, {2, 7, 10.0f},  // pair 3 of 3 entries falls back to 0
                        {1, 255, 0.0f}, {3, 1, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << int(c.sector));
    p.SetChallengeKind(c.kind);
    p.SetChallenge(&challenge);
    p.m_cSector = c.sector;
    EXPECT_EQ(p.GetSectorTarget(), c.target);
  }
  p.SetChallenge(nullptr);
  EXPECT_EQ(p.GetSectorTarget(), 0.0f);
}

TEST_F(PlayLaps, PositionWatchAndFinishApproach) {
  CKD_PlayComponent& p = v.play;
  p.m_fTime = 100.0f;
  p.m_cPosition = 2;
  // Watching from position 2 aims at the place behind it, 3, and starts the clock at 100 s.
  p.SetPositionWatch(true, 10);
  EXPECT_EQ(p.m_iWatchPosition, 3);
  p.m_fTime = 104.0f;
  // Only 4 s have passed, less than the 5 s asked for, so the watch goes on. At 105.5 s it ends
  // and hands over to the finish check.
  p.UpdatePositionWatch(5.0f, 10);
  EXPECT_TRUE(p.m_bPositionWatch);
  p.m_fTime = 105.5f;
  // The lap is set before the watch ends, because the finish check notes the lap it started in and
  // acts in the next.
  p.ResetLap(1);
  p.UpdatePositionWatch(5.0f, 10);
  EXPECT_FALSE(p.m_bPositionWatch);
  EXPECT_TRUE(p.m_bFinishCheck);
  EXPECT_EQ(p.m_iCheckLap, 1);
  // Next lap, 40 m from the line: the finish approach is noted.
  p.ResetLap(2);
  v.follower.s = 40.0f;
  p.UpdateFinishCheck();
  EXPECT_TRUE(p.m_bFinishApproach);
  EXPECT_FALSE(p.m_bFinishCheck);
  EXPECT_TRUE(p.m_pStats->m_cFlags & SKD_RaceStats::kFlagFinishApproach);
}

TEST_F(PlayLaps, SnapshotRoundTripsAndRestoresTheStoredTimes) {
  racerig::FakeVehicle other;
  other.physics.m_iIndex = 1;
  IKD_RaceVehicle* vehicles[2] = {&v, &other};
  CKD_PlayComponent& p = v.play;
  // The clock moves on between the two calls, so the time of grouping, 12 s, differs from the time
  // of saving, 40 s.
  p.m_fTime = 12.0f;
  p.SetGrouped(true);
  p.m_fTime = 40.0f;
  p.m_cPosition = 3;
  p.SetPositionWatch(true, 10);
  p.m_pRival = &other;
  p.m_sLap = 2;
  p.m_sMaxLap = 2;
  p.m_fDistanceToGo = 1234.5f;
  p.m_uOvertakeMask = 0x5;
  p.m_pStats->m_cFalls = 4;
  p.m_oShortcut.m_iWarnedLap = 7;
  p.m_oShortcut.m_bWarned = 1;
  SKD_PlayState saved;
  p.SaveState(saved);

  CKD_PlayComponent q;
  q.SetOwner(&v, 0);
  // The new component runs on a different clock, 99 s. Loading must bring back the stored times
  // instead of stamping them anew, or the grouped time would not be 12.
  q.m_fTime = 99.0f;
  q.LoadState(saved, vehicles, 2);
  EXPECT_EQ(q.m_fGroupedTime, 12.0f);
  EXPECT_EQ(q.m_iWatchPosition, 4);
  // The record holds the rival as an index, and loading looks it up in the vehicles passed in, so
  // the pointer depends on that list.
  EXPECT_EQ(q.m_pRival, &other);
  EXPECT_EQ(q.m_sLap, 2);
  EXPECT_EQ(q.m_pStats->m_cFalls, 4);
  SKD_PlayState again;
  q.SaveState(again);
  EXPECT_EQ(0, std::memcmp(saved.m_aBytes, again.m_aBytes, SKD_PlayState::kSize));

  // A rival index that names no vehicle of the race gives none.
  for (uint8_t index : {uint8_t{2}, uint8_t{127}, uint8_t{255}}) {
    SKD_PlayState bad = saved;
    bad.m_aBytes[48] = index;
    q.LoadState(bad, vehicles, 2);
    EXPECT_EQ(q.m_pRival, nullptr) << int(index);
  }
}

}  // namespace

}  // namespace play_laps_test
