// The race situation on the HUD: lap counter and its offsets, the position
// with its advices, the damage message, wrong-way and autodrive notices,
// the marshal flags with the penalty timer, the time limit and the
// remaining time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPosition.h"
#include "gamelib/hud/gadgets/CKD_ZOGORemainingTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTimeCountDown.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_InvalidLap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/gadgets/IKD_HudOnlineSession.h"
#include "gamelib/hud/tests/HudTestSupport.h"

namespace {

using hudtest::HudFixture;

// Stands in for the game's database behind the HUD context. A test sets rank as the answer it
// wants, while rankReads and advices record what the gadgets asked for and announced, in order.
class FakeDatabase : public IKD_HudDatabase {
 public:
  int32_t GetSessionRank(int32_t) override {
    // Counting the calls is what lets a test tell a ranking polled once a second from one read on
    // each frame.
    ++rankReads;
    return rank;
  }
  float GetPoleTime(int32_t, int32_t) override { return 0.0f; }
  void PushAdvice(const char* advice) override { advices.push_back(advice); }
  // Counted from 0, like m_iPosition: a rank of 4 is shown as place 5.
  int32_t rank = -1;
  int rankReads = 0;
  std::vector<std::string> advices;
};

class RaceGadgets : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    // The context is shared and reached through Get(), so the fake goes in here, before any gadget
    // of a test body is set up. It is a fixture member and outlives the gadgets local to a test.
    CKD_HudContext::Get().database = &m_database;
  }
  // Returns a reference, so a write lands in the state of vehicle 0 that the gadgets read. The
  // matching lap and place record is race.times[0].
  SKD_HudVehicleState& Me() { return race.vehicles[0].state; }
  FakeDatabase m_database;
};

TEST_F(RaceGadgets, TheLapCounterCountsFromItsOffset) {
  // The shown lap is normally the completed laps plus one: 2 laps done show 3. In the qualifying
  // row the same 2 laps show 2. The challenge row leaves laps at 0 and takes lapCounter instead: 1
  // + 4 + 1 = 6, and its total is the usual 3 plus the start lap 4, so 7.
  const struct {
    int32_t mode, session, kind, startLap;
    int32_t laps, lapCounter;
    int32_t shown, total;
  } cases[] = {
      {1, 10, 1, 0, 0, 0, 1, 3},   // a quick race on its first lap
      {1, 10, 1, 0, 2, 0, 3, 3},
      {11, 3, 1, 0, 2, 0, 2, 2},   // online championship qualifying: one less
      {6, 10, 6, 4, 0, 1, 6, 7},   // a challenge from lap 4: its own counter
  };
  for (const auto& c : cases) {
    SKD_HudContext& ctx = CKD_HudContext::Get();
    ctx.gameMode = c.mode;
    ctx.raceSession = c.session;
    ctx.raceKind = c.kind;
    ctx.challengeStartLap = c.startLap;
    race.times[0].m_iLaps = c.laps;
    Me().lapCounter = c.lapCounter;
    CKD_ZOGOLapCount lap;
    lap.SetUp(&race.vehicles[0], nullptr);
    lap.OnFrame(0.0f);
    EXPECT_EQ(c.shown, lap.GetShownLap()) << c.mode;
    const std::string total = std::to_string(c.total);
    EXPECT_EQ(std::u16string(total.begin(), total.end()), Text(lap.Total())) << c.mode;
    // Clears the mark left by the first frame. A second frame with the same lap must not set it
    // again.
    lap.Lap().SetChanged(false);
    lap.OnFrame(0.0f);
    EXPECT_FALSE(lap.Lap().IsChanged());
  }
  CKD_HudContext::Get().gameMode = 3;
  CKD_HudContext::Get().raceSession = 9;  // the warm-up has no lap count
  CKD_ZOGOLapCount warmUp;
  warmUp.SetUp(&race.vehicles[0], nullptr);
  EXPECT_TRUE(HasKey(warmUp.Total(), "EMPTY_STRING", 8));
  m_options->m_oVideo.m_abSwitches[kHudLapIndicator] = false;
  // The gadget is already set up, so the switch has to reach it through this notification; no
  // frame runs before the check.
  OptionsChanged();
  EXPECT_FALSE(warmUp.IsActiveWish());
}

TEST_F(RaceGadgets, PositionFollowsTheRaceAtOnceAndTheRankingOnceASecond) {
  CKD_ZOGOPosition position;
  position.SetUp(&race.vehicles[0], nullptr);
  EXPECT_EQ(u"4", Text(position.Total()));
  race.times[0].m_iPosition = 2;
  position.OnFrame(0.01f);
  // Places are stored from 0 and shown from 1. This first frame gives no advice, as the list after
  // the next one holds a single entry.
  EXPECT_EQ(3, position.GetShownPosition());
  race.times[0].m_iPosition = 1;
  position.OnFrame(0.01f);
  EXPECT_EQ(2, position.GetShownPosition());
  EXPECT_EQ(std::vector<std::string>{"Overtake One"}, m_database.advices);  // a race counts from the start
  race.times[0].m_iPosition = 0;
  position.OnFrame(0.01f);
  race.times[0].m_iPosition = 3;
  position.OnFrame(0.01f);
  // Reaching first place pushes two advices, the overtake and then the lead. Falling from first to
  // fourth pushes just one, however many places were lost.
  EXPECT_EQ((std::vector<std::string>{"Overtake One", "Overtake One", "Got 1st Pos", "Overtaked"}), m_database.advices);
  // In the pit the place is blank.
  Me().pitFlag = 1;
  position.OnFrame(0.01f);
  EXPECT_TRUE(HasKey(position.Position(), "EMPTY_STRING", 7));
  // Weekend qualifying: the ranking, read once a second.
  CKD_HudContext::Get().gameMode = 3;
  CKD_HudContext::Get().raceSession = 5;
  CKD_ZOGOPosition ranked;
  ranked.SetUp(&race.vehicles[0], nullptr);
  m_database.rank = 4;
  // Reset after SetUp, so a read made there would not count towards the three expected below.
  m_database.rankReads = 0;
  for (int i = 0; i < 30; ++i) ranked.OnFrame(0.1f);  // three seconds
  EXPECT_EQ(3, m_database.rankReads);
  EXPECT_EQ(5, ranked.GetShownPosition());
}

TEST_F(RaceGadgets, NoticesFollowTheBikeAndTheCamera) {
  CKD_ZOGO_WrongWay wrongWay;
  wrongWay.SetVehicle(&race.vehicles[0], nullptr);
  CKD_ZOGO_Autodrive autodrive;
  autodrive.SetVehicle(&race.vehicles[0], nullptr);
  // The same two gadgets go through all rows, so each notice must also hide again. 0xE00 is 0xA00
  // with 0x400 added: a test for the 0xA00 bits alone would wrongly hide the wrong-way notice in
  // the fourth row. The last row differs from the first only in its camera, which is enough to
  // show the autodrive notice.
  const struct {
    int32_t wrongWay;
    uint32_t stateBits, physicsFlags;
    int32_t camera;
    bool wrongShown, autodriveShown;
  } cases[] = {
      {0, 0, 1, 0, false, false},
      {4, 0, 1, 0, true, false},
      {6, 0xA00, 1, 0, false, false},  // down on the ground
      {4, 0xE00, 0, 0, true, true},    // the pilot rides
      {0, 0, 1, 1, false, true},       // a TV camera
  };
  for (const auto& c : cases) {
    Me().wrongWayLevel = c.wrongWay;
    Me().stateBits = c.stateBits;
    Me().physicsFlags = c.physicsFlags;
    race.cameraKind = c.camera;
    wrongWay.OnFrame(0.0f);
    autodrive.OnFrame(0.0f);
    EXPECT_EQ(c.wrongShown, wrongWay.IsActiveWish()) << c.wrongWay << " " << c.stateBits;
    EXPECT_EQ(c.autodriveShown, autodrive.IsActiveWish()) << c.physicsFlags << " " << c.camera;
  }
}

TEST_F(RaceGadgets, TheDamageMessageWaitsAfterAFallAndPicksItsText) {
  CKD_ZOGO_MainMessage message;
  message.SetVehicle(&race.vehicles[0]);
  CKD_HudContext::Get().damageThreshold = 0.5f;
  Me().statusFlag = 1;
  Me().damageCompared = 0.8f;
  Me().fallValue = 1.0f;
  // This frame only starts the wait, its own second is not taken off: 2.5 s are left after it,
  // then 1.5 and 0.5, and the fourth frame passes the end. fallValue stays at 1 throughout and
  // does not start the wait again.
  message.OnFrame(1.0f);
  EXPECT_FALSE(message.IsActiveWish());  // 2.5 s after a fall
  message.OnFrame(1.0f);
  message.OnFrame(1.0f);
  EXPECT_FALSE(message.IsActiveWish());
  message.OnFrame(1.0f);
  EXPECT_TRUE(message.IsActiveWish());
  EXPECT_TRUE(HasKey(message, "OVERPRINT_MESSAGES_1", 0));
  // 0.8 was above the threshold of 0.5 and gave entry 0; 0.2 is below it and gives entry 1. The
  // message is already up, so the text changes without another wait.
  Me().damageCompared = 0.2f;
  message.OnFrame(1.0f);
  EXPECT_TRUE(HasKey(message, "OVERPRINT_MESSAGES_1", 1));
  Me().statusFlag = 0;
  message.OnFrame(1.0f);
  EXPECT_FALSE(message.IsActiveWish());
}

TEST_F(RaceGadgets, FlagsShowOneTrackAndOneRiderFlagAndTimeANewPenalty) {
  CKD_ZOGO_FlagMng flags;
  flags.SetVehicle(&race.vehicles[2]);
  EXPECT_EQ(u"12", Text(flags.TabNumber()));
  using F = CKD_ZOGO_FlagMng;
  // Collects the flags in index order, so the expected lists below must be written in that order
  // too.
  const auto shown = [&] {
    std::vector<int> on;
    for (int f = 0; f < F::kFlagCount; ++f)
      if (flags.Flag(f).IsActiveWish()) on.push_back(f);
    return on;
  };
  SKD_HudVehicleState& s = race.vehicles[2].state;
  // Both track flags are raised together, and yellow wins over blue. The tab flag belongs to the
  // rider and shows beside it.
  s.flagYellow = s.flagBlue = 1;
  s.flagYellowTab = 1;
  flags.Update(0.1f);
  EXPECT_EQ((std::vector<int>{F::kYellow, F::kYellowTab}), shown());
  EXPECT_TRUE(flags.TabClip().IsActiveWish());
  s.flagYellow = s.flagBlue = s.flagYellowTab = 0;
  s.flagChequered = 1;
  s.flagBlack = 1;
  flags.Update(0.1f);
  EXPECT_EQ((std::vector<int>{F::kChequered, F::kBlack}), shown());
  // A new penalty alone: five seconds.
  s.flagChequered = s.flagBlack = 0;
  // Raised for a single update and then lowered, so what keeps the flag up afterwards is the
  // gadget's own timer.
  s.newPenalty = 1;
  flags.Update(0.1f);
  s.newPenalty = 0;
  float shownFor = 0.1f;
  // The limit of 10 s ends the loop if the flag never goes down. Steps of 0.5 s can miss the exact
  // end by one step, hence the tolerance of 0.51.
  while (shownFor < 10.0f && flags.Flag(F::kPenalty).IsActiveWish()) {
    flags.Update(0.5f);
    shownFor += 0.5f;
  }
  EXPECT_NEAR(5.1f, shownFor, 0.51f);
  // A pending penalty: for as long as it is pending.
  s.penaltyPending = 1;
  // Twenty seconds, far beyond the five of a new penalty, to show that a pending one does not time
  // out.
  for (int i = 0; i < 40; ++i) flags.Update(0.5f);
  EXPECT_TRUE(flags.Flag(F::kPenalty).IsActiveWish());
  EXPECT_TRUE(flags.PenaltyClip().IsActiveWish());
  s.penaltyPending = 0;
  flags.Update(0.5f);
  EXPECT_TRUE(shown().empty());
}

TEST_F(RaceGadgets, TheTimeLimitTurnsRedBelowMinusOneAndTheRemainingTimeStopsAtZero) {
  CKD_ZOGOTimeCountDown limit;
  const struct {
    float value;
    // Exactly -1 still shows the timer; only a value below it turns red. The red clip and the
    // timer replace each other.
    bool red;
  } cases[] = {{30.0f, false}, {-1.0f, false}, {-1.01f, true}};
  for (const auto& c : cases) {
    race.sessionTime = c.value;
    limit.OnFrame(0.0f);
    EXPECT_EQ(c.red, limit.Red().IsActiveWish()) << c.value;
    EXPECT_EQ(!c.red, limit.Timer().IsActiveWish()) << c.value;
  }
  race.finished = true;
  // sessionTime is still -1.01 from the last row, so the 12 can only come from the challenge
  // limit, which takes over once the race is finished.
  race.challengeLimit = 12.0f;
  limit.OnFrame(0.0f);
  EXPECT_EQ(12, limit.Timer().GetShownSeconds());

  CKD_ZOGORemainingTime remaining("MOV_remaining");
  const struct {
    // A negative allowance shows 0, 600 - 50 gives 550, and 600 - 700 is held at 0 instead of
    // going negative.
    float allowance, elapsed, shown;
  } times[] = {{-1.0f, 50.0f, 0.0f}, {600.0f, 50.0f, 550.0f}, {600.0f, 700.0f, 0.0f}};
  for (const auto& t : times) {
    race.allowance = t.allowance;
    race.elapsed = t.elapsed;
    remaining.OnFrame(0.0f);
    EXPECT_FLOAT_EQ(t.shown, remaining.GetShown()) << t.allowance << " " << t.elapsed;
  }
  // Without a race: the online quick race's lobby timer, else nothing.
  struct Lobby : IKD_HudOnlineSession {
    // In milliseconds, and chosen to catch rounding: 45999 must show as 45 whole seconds, not 46.
    uint32_t GetLobbyTimerDuration() const override { return 45999; }
  } lobby;
  CKD_HudContext::Get().race = nullptr;
  CKD_HudContext::Get().gameMode = 10;
  remaining.OnFrame(0.0f);
  EXPECT_FALSE(remaining.IsActiveWish());
  IKD_HudOnlineSession::Current() = &lobby;
  remaining.OnFrame(0.0f);
  // The lobby is local to this test, so the shared pointer must be cleared before it goes out of
  // scope.
  IKD_HudOnlineSession::Current() = nullptr;
  EXPECT_TRUE(remaining.IsActiveWish());
  EXPECT_FLOAT_EQ(45.0f, remaining.GetShown());
}

TEST_F(RaceGadgets, TheInvalidLapNoticeFollowsItsLabels) {
  CKD_ZOGO_InvalidLap notice;
  notice.SetUp(&race.vehicles[0], 0, nullptr);
  Me().timedLap = false;
  // The return value tells whether the label was handled, not whether the notice runs: this one
  // starts it and still returns false.
  EXPECT_FALSE(notice.OnFrameLabel("FRM_start"));
  EXPECT_TRUE(notice.IsPlaying());
  EXPECT_TRUE(notice.OnFrameLabel("FRM_replay"));  // handled, still invalid
  EXPECT_TRUE(notice.IsPlaying());
  // Into the pit box while invalid: hidden and back to the start.
  race.Send(kHudEnteredPit, 0);
  EXPECT_FALSE(notice.IsActiveWish());
  EXPECT_FALSE(notice.IsPlaying());
  notice.OnFrameLabel("FRM_start");
  // The exit label stops the playing but leaves the notice wished active, unlike the pit entry
  // above, which clears both.
  notice.OnFrameLabel("FRM_exit");
  EXPECT_FALSE(notice.IsPlaying());
  EXPECT_TRUE(notice.IsActiveWish());
  // A frame without a label is accepted and reported as not handled.
  EXPECT_FALSE(notice.OnFrameLabel(nullptr));
}

}  // namespace
