// The highlights page over the game's built movie: the box and rows each
// kind of segment shows, the slow repeat of a fall, the standings over the
// black gaps, the next segment taken as the replay reaches it, and the
// ways the show ends (the replay over, the finish played, the player's
// confirm through the menu input).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/hud/pages/CVOS_ZVHighlights.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"

namespace {

using Event = IKD_RacePageRace::SHighlightEvent;

// The race page's race with a scripted replay: the segment playing, its
// index, the replay's clock and end, and what the page asked of the
// replay player and the cameras.
class FakeReplayRace : public pagetest::FakePageRace {
 public:
  using FakePageRace::FakePageRace;
  void StartHighlightReplay() override { ++restarts; }
  bool GetHighlightEvent(Event* e, int32_t* i) const override {
    if (!hasEvent) return false;
    if (e) *e = event;
    if (i) *i = index;
    return true;
  }
  float GetReplayTime() const override { return time; }
  bool IsReplayEnded() const override { return ended; }
  void SetReplaySlow(bool s) override { slow = s; }
  void SetCameraVehicle(int32_t v) override { cameraVehicle = v; }
  void SelectHighlightCamera(bool eventView) override { cameraViews.push_back(eventView); }

  Event event;
  int32_t index = 0;
  bool hasEvent = true;
  float time = 0.0f;
  bool ended = false;
  bool slow = false;
  int restarts = 0;
  int32_t cameraVehicle = -1;
  std::vector<bool> cameraViews;
};

Event MakeEvent(int32_t vehicle, int32_t type, float start, float end, int32_t count = 0) {
  Event e;
  e.vehicle = vehicle;
  e.type = type;
  e.count = count;
  e.start = start;
  e.end = end;
  e.text = type;
  return e;
}

CKD_ZView* HighlightsForAnyMovie(CKD_ZFlashFile* movie, const char*) {
  return CreateRaceView(movie, "Menu\\high_lights.mwf");
}

class Highlights : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    CKD_RacePageContext::Get().race = &replay;
    m_input.SetSource(&pads);
    m_player->SetInputMng(&m_input);
    m_input.OnEvent(nullptr, 0, 0);
    // Five riders in race order; vehicle v runs in place v.
    race.SetRiders(5);
    race.laps = 3;
    replay.human = 1;
    replay.event = MakeEvent(0, 5, 0.0f, 6.0f);
  }
  void TearDown() override {
    if (m_player) m_player->SetInputMng(nullptr);
    RacePageFixture::TearDown();
  }
  CVOS_ZVHighlights* OpenPage() {
    m_id = Open("Menu\\high_lights.mwf");
    Step();
    return ViewOf<CVOS_ZVHighlights>(m_id);
  }
  template <class F>
  bool StepUntil(F done, float seconds = 5.0f) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // The riders' names shown in the box's visible rows, top to bottom, with
  // their places.
  static std::vector<std::u16string> Rows(CVOS_ZHighlightBox& box) {
    std::vector<std::u16string> rows;
    for (int r = 0; r < CVOS_ZHighlightBox::kRows; ++r) {
      CKD_ZVGOStartingGridItem& row = box.Row(r);
      if (!row.IsFilled()) continue;
      EXPECT_NE(row.GetPlacedObj(), nullptr) << r;
      rows.push_back(Text(row.Rider()));
    }
    return rows;
  }

  FakeReplayRace replay{&race};
  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng m_input;
  int m_id = 0;
};

TEST_F(Highlights, EachKindOfSegmentShowsItsBoxSpeedCameraAndName) {
  struct Case {
    int32_t type, count;
    int box;
    bool slow, eventView;
  } cases[] = {
      {0, 0, 0, false, true},   // a fall, first time
      {0, 1, 0, true, true},    // its repeat, slowly
      {1, 0, 1, false, false},  // an overtaking
      {2, 0, 0, false, false},  // a wheelie
      {4, 1, 0, false, false},  // a slide repeated: normal speed
      {5, 0, 2, false, true},   // the start
      {12, 0, 2, false, false}, // a kind the page does not know
      {6, 0, 2, false, true},   // the finish (the show ends once it is over)
  };
  CVOS_ZVHighlights* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(replay.restarts, 1);
  EXPECT_TRUE(page->HoldsHighlights());
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
    // The next segment starts as the shown one ends.
    replay.time += 10.0f;
    replay.event = MakeEvent(2, c.type, replay.time, replay.time + 6.0f, c.count);
    replay.index = ++index;
    Step();
    EXPECT_EQ(page->GetShownBox(), c.box);
    for (int b = 0; b < CVOS_ZVHighlights::kBoxes; ++b) EXPECT_EQ(page->Box(b).IsShown(), b == c.box) << b;
    EXPECT_EQ(replay.slow, c.slow);
    ASSERT_FALSE(replay.cameraViews.empty());
    EXPECT_EQ(replay.cameraViews.back(), c.eventView);
    EXPECT_EQ(replay.cameraVehicle, 2);
    EXPECT_TRUE(HasKey(page->Box(c.box).EventText(), "HIGHLIGHTS_EVENTS", c.type));
  }
  EXPECT_FALSE(page->IsQuitting());
  EXPECT_EQ(flow.Count("QUIT_HIGHLIGHTS"), 0);
}

TEST_F(Highlights, TheRowsShowTheRidersAroundTheSegmentsRider) {
  struct Case {
    int32_t vehicle;
    int riders;
    std::vector<std::u16string> rows;
  } cases[] = {
      {0, 5, {u"Rider A", u"Rider B", u"Rider C"}},  // the leader and the two behind
      {2, 5, {u"Rider B", u"Rider C", u"Rider D"}},
      {4, 5, {u"Rider C", u"Rider D", u"Rider E"}},  // the last and the two ahead
      {1, 2, {u"Rider A", u"Rider B"}},              // two riders: the third row hidden
      {0, 1, {u"Rider A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vehicle " << c.vehicle << " of " << c.riders);
    race.SetRiders(c.riders);
    replay.event = MakeEvent(c.vehicle, 1, 0.0f, 6.0f);
    CVOS_ZVHighlights* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(page->Box(1)), c.rows);
    for (int r = static_cast<int>(c.rows.size()); r < CVOS_ZHighlightBox::kRows; ++r)
      EXPECT_FALSE(page->Box(1).Row(r).IsVisibleWish()) << r;
    m_player->Unload(m_id);
    Step();
  }
}

TEST_F(Highlights, AGapBetweenSegmentsShowsTheStandingsUntilTheNextOne) {
  replay.event = MakeEvent(3, 1, 0.0f, 6.0f);
  CVOS_ZVHighlights* page = OpenPage();
  ASSERT_NE(page, nullptr);
  replay.time = 2.0f;
  // An interlude asked while the segment plays is not one.
  race.NotifyListeners(CVOS_ZVHighlights::kInterludeEvent, 1500);
  EXPECT_FALSE(page->HasInterlude());
  // The next segment is 4 s away: the black gap shows the standings round
  // the player for the gap's length, without an event name.
  replay.time = 6.5f;
  replay.event = MakeEvent(0, 0, 10.5f, 16.0f);
  replay.index = 1;
  race.NotifyListeners(CVOS_ZVHighlights::kInterludeEvent, 1500);
  ASSERT_TRUE(page->HasInterlude());
  EXPECT_EQ(page->GetShownBox(), 2);
  EXPECT_EQ(replay.cameraVehicle, 1);
  EXPECT_TRUE(HasKey(page->Box(2).EventText(), "EMPTY_STRING"));
  Step();
  EXPECT_EQ(page->GetShownBox(), 2);
  EXPECT_EQ(Rows(page->Box(2)), (std::vector<std::u16string>{u"Rider A", u"Rider B", u"Rider C"}));
  // Once the gap has gone, the fall.
  replay.time = 10.5f;
  Step();
  EXPECT_FALSE(page->HasInterlude());
  EXPECT_EQ(page->GetShownBox(), 0);
  EXPECT_TRUE(HasKey(page->Box(0).EventText(), "HIGHLIGHTS_EVENTS", 0));
}

TEST_F(Highlights, TheNextSegmentIsTakenAsTheReplayReachesItAndARepeatAtOnce) {
  replay.event = MakeEvent(0, 1, 0.0f, 6.0f);
  CVOS_ZVHighlights* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The replay moved on early: the page keeps its box until the shown
  // segment is within a second of its end.
  replay.time = 3.0f;
  replay.event = MakeEvent(4, 0, 3.0f, 9.0f);
  replay.index = 1;
  Step();
  EXPECT_EQ(page->GetShownBox(), 1);
  replay.time = 5.2f;
  Step();
  EXPECT_EQ(page->GetShownBox(), 0);
  EXPECT_EQ(page->GetShownEvent().vehicle, 4);
  EXPECT_FALSE(replay.slow);
  // The fall played again: the replay rewinds to its start, slowly.
  replay.time = 3.0f;
  replay.event.count = 1;
  Step();
  EXPECT_TRUE(replay.slow);
  EXPECT_EQ(page->GetShownEvent().count, 1);
}

TEST_F(Highlights, TheShowEndsOnceAndOnlyWhenItsOver) {
  struct Case {
    const char* what;
    Event event;
    float time;
    bool ended, humanFinished, quits;
  } cases[] = {
      {"segment playing", MakeEvent(2, 1, 0.0f, 6.0f), 3.0f, false, false, false},
      {"replay over", MakeEvent(2, 1, 0.0f, 6.0f), 3.0f, true, false, true},
      {"finish played", MakeEvent(2, 6, 0.0f, 6.0f), 6.5f, false, false, true},
      {"finish playing", MakeEvent(2, 6, 0.0f, 6.0f), 5.5f, false, false, false},
      {"player finished, segment over", MakeEvent(2, 1, 0.0f, 6.0f), 7.5f, false, true, true},
      {"player finished, segment ending", MakeEvent(2, 1, 0.0f, 6.0f), 6.5f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flow.raised.clear();
    replay.event = c.event;
    replay.time = 0.0f;
    replay.ended = false;
    race.times[1].m_uFinished = c.humanFinished ? 1 : 0;
    CVOS_ZVHighlights* page = OpenPage();
    ASSERT_NE(page, nullptr);
    replay.time = c.time;
    replay.ended = c.ended;
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(flow.Count("QUIT_HIGHLIGHTS"), c.quits ? 1 : 0);
    m_player->Unload(m_id);
    Step();
  }
}

TEST_F(Highlights, TheConfirmButtonEndsTheShowEvenWithoutItsBoxes) {
  struct Case {
    const char* movie;
    bool boxes;
  } cases[] = {{"Menu\\high_lights.mwf", true}, {HUD_FIXTURE_DIR "highlights_bare.mwf", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    flow.raised.clear();
    replay.ended = true;  // a movie without the boxes never ends the show itself
    m_id = m_player->Load(c.movie, 0, c.boxes ? nullptr : &HighlightsForAnyMovie, 0, 0);
    ASSERT_NE(m_id, 0);
    Step();
    auto* page = ViewOf<CVOS_ZVHighlights>(m_id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->HoldsHighlights(), c.boxes);
    if (c.boxes) {
      EXPECT_TRUE(StepUntil([&] { return flow.Count("QUIT_HIGHLIGHTS") == 1; }));
    } else {
      for (int i = 0; i < 10; ++i) Step();
      EXPECT_EQ(flow.Count("QUIT_HIGHLIGHTS"), 0);
      pads.Set(0, CKD_ZInputMng::kOk, 127);
      Step();
      pads.Set(0, CKD_ZInputMng::kOk, 0);
      EXPECT_TRUE(StepUntil([&] { return flow.Count("QUIT_HIGHLIGHTS") == 1; }));
      pads.Set(0, CKD_ZInputMng::kOk, 127);
      Step();
      pads.Set(0, CKD_ZInputMng::kOk, 0);
      for (int i = 0; i < 5; ++i) Step();
    }
    EXPECT_EQ(flow.Count("QUIT_HIGHLIGHTS"), 1);  // asked once
    EXPECT_EQ(flow.Count("PCBTN_CONFIRM"), 0);
    m_player->Unload(m_id);
    Step();
  }
}

// Return leaves the show while it runs, as its Skip button does.
TEST_F(Highlights, ReturnLeavesTheShowWhileItRuns) {
  replay.ended = false;
  ASSERT_NE(OpenPage(), nullptr);
  for (int i = 0; i < 10; ++i) Step();
  ASSERT_EQ(flow.Count("QUIT_HIGHLIGHTS"), 0) << "the show ended by itself";
  pads.Set(0, CKD_ZInputMng::kOk, 127);
  Step();
  pads.Set(0, CKD_ZInputMng::kOk, 0);
  EXPECT_TRUE(StepUntil([&] { return flow.Count("QUIT_HIGHLIGHTS") == 1; }));
}

TEST_F(Highlights, TheChangeSceneMovieAndTheLapFollowThePage) {
  replay.event = MakeEvent(3, 1, 0.0f, 6.0f);
  race.times[3].m_iLaps = 1;
  CVOS_ZVHighlights* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const int changeScene = page->GetChangeSceneId();
  ASSERT_NE(changeScene, 0);
  EXPECT_NE(m_player->GetFlashFile(changeScene), nullptr);
  EXPECT_NE(page->LapNumber().GetPlacedObj(), nullptr);
  EXPECT_EQ(page->LapNumber().GetPlacedObj()->GetTextMode(), 1);
  EXPECT_EQ(Text(page->LapNumber()), u"2");
  EXPECT_EQ(Text(page->LapTotal()), u"3");
  EXPECT_TRUE(page->LapClip().IsActiveWish());
  // The lap after the last shows the last, and the lap clip goes off.
  replay.time = 10.0f;
  race.times[3].m_iLaps = 3;
  replay.index = 1;
  Step();
  EXPECT_EQ(Text(page->LapNumber()), u"3");
  EXPECT_FALSE(page->LapClip().IsActiveWish());
  m_player->Unload(m_id);
  Step();
  EXPECT_EQ(m_player->GetFlashFile(changeScene), nullptr);
}

}  // namespace

namespace {

struct HighlightSoundLog {
  std::vector<bool> ambience, fadeOver;
  int closed = 0;
};
HighlightSoundLog* g_highlightSounds = nullptr;

TEST_F(Highlights, TheSoundsFadeInOverTheFirstSecond) {
  struct Case {
    bool replayAudio;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replayAudio ? "replay audio on" : "replay audio off");
    HighlightSoundLog log;
    g_highlightSounds = &log;
    CVOS_ZVHighlights::s_oSounds.ambience = [](bool on) { g_highlightSounds->ambience.push_back(on); };
    CVOS_ZVHighlights::s_oSounds.fadeOver = [](bool music) { g_highlightSounds->fadeOver.push_back(music); };
    CVOS_ZVHighlights::s_oSounds.closed = [] { ++g_highlightSounds->closed; };
    CKD_RacePageContext::Get().replayAudio = c.replayAudio;
    ASSERT_NE(OpenPage(), nullptr);
    EXPECT_TRUE(StepUntil([&] { return !log.fadeOver.empty(); }, 2.0f));
    for (int i = 0; i < 10; ++i) Step();
    ASSERT_FALSE(log.ambience.empty());
    // The ambience alone while the replay has no music of its own.
    for (bool on : log.ambience) EXPECT_EQ(on, !c.replayAudio);
    EXPECT_EQ(log.fadeOver, std::vector<bool>{c.replayAudio});
    m_player->Unload(m_id);
    Step();
    EXPECT_EQ(log.closed, 1);
    CVOS_ZVHighlights::s_oSounds = CVOS_ZVHighlights::SKD_SoundHooks();
    g_highlightSounds = nullptr;
  }
}

TEST_F(Highlights, TheRaceSoundManagerFollowsTheFadeAndIsSilencedWhenThePageGoes) {
  // The hooks the running game has: the race's own sound manager.
  CVOS_ZVHighlights::s_oSounds = CVOS_ZVHighlights::SKD_SoundHooks();
  CKD_SoundManager* sounds = CKD_SoundManager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  for (bool replayAudio : {true, false}) {
    SCOPED_TRACE(replayAudio ? "replay audio on" : "replay audio off");
    sounds->AmbienceMutex(false);
    sounds->MusicMutex(-1);
    CKD_RacePageContext::Get().replayAudio = replayAudio;
    ASSERT_NE(OpenPage(), nullptr);
    Step();
    // During the fade: the ambience alone, unless the replay has its sound.
    EXPECT_EQ(sounds->IsAmbienceOn(), !replayAudio);
    EXPECT_EQ(sounds->GetMusicUsage(), -1);
    for (int i = 0; i < 90; ++i) Step();
    // After it: the music again when the replay has its sound.
    EXPECT_EQ(sounds->GetMusicUsage(), replayAudio ? CVOS_ZVHighlights::kHighlightsMusic : -1);
    EXPECT_EQ(sounds->IsAmbienceOn(), !replayAudio);
    m_player->Unload(m_id);
    Step();
    EXPECT_EQ(sounds->GetMusicUsage(), -1) << "the music command is reset when the page goes";
  }
  CKD_SoundManager::DestroyInstance();
}

}  // namespace
