// The HUDs of the modes other than the quick race, over the game's built
// movies: each binds its gadgets, the superpole shows the player's
// standing against the cut, the time attack counts the time left and
// shows the record message, the challenges keep the rev counter to the
// "Gauge" option, tint the racing line by pace and take their switches
// from the challenge; the superpole results mark who is out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/hud/overprints/CKD_ZVGOGaugeDynamicRPM.h"
#include "gamelib/hud/overprints/CKD_ZVGOQualifications.h"
#include "gamelib/hud/overprints/CKD_ZVGOQuickRace.h"
#include "gamelib/hud/overprints/CKD_ZVGOSuperpole.h"
#include "gamelib/hud/overprints/CKD_ZVGOVsClock.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_AccBrake.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_Acrob.h"
#include "gamelib/hud/overprints/CKD_ZVGO_Challenge_Time.h"
#include "gamelib/hud/pages/CVOS_ZVInGameResultsSPole.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudDatabase.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"

namespace {

// Opens the built HUD movies through a common fixture and checks the views bound to them after
// stepping frames. The tests write their input straight into shared state: the fake race, the HUD
// context, the options and this ranking, whose one rank answers for whatever session or rider is
// asked. Rules that need no movie, such as the cut, the clock and the tint, are called as plain
// static functions with tables of cases. The text helpers walk a movie's display list to read what
// it shows. Settings that decide what a HUD loads have to be in place before its movie opens.
class FakeRanking : public IKD_HudDatabase {
 public:
  int32_t GetSessionRank(int32_t) override { return rank; }
  float GetPoleTime(int32_t, int32_t) override { return 0.0f; }
  void PushAdvice(const char*) override {}
  // Zero-based, so 0 is first place; -1 stands for a player who is not ranked.
  int32_t rank = -1;
};

// What a placed text shows: a field's entry, or a static text's records.
std::u16string ShownText(CKD_ZPlacedObj* object) {
  // The character's type is checked before each cast, and any other type, such as a nested clip,
  // gives an empty string. A null entry is turned into an empty string too, because a
  // std::u16string must not be built from a null pointer.
  CKD_ZCharacter* character = object->GetCharacter();
  if (!character) return u"";
  if (character->GetType() == kCharEditText) {
    const char16_t* text = static_cast<CKD_ZEditText*>(character)->StringOf(object);
    return text ? text : u"";
  }
  std::u16string line;
  if (character->GetType() == kCharText) {
    auto* text = static_cast<CKD_ZText*>(character);
    // One static text can be split into several records, so they are joined in order; a null
    // record or one without text adds nothing.
    for (unsigned i = 0; i < text->GetTextRecordCount(); ++i)
      if (const SKD_ZTextRecord* record = text->GetTextRecords(i); record && record->text) line += record->text;
  }
  return line;
}

// A clip's visible texts read from left to right, as a player reads them.
std::u16string ReadClip(CKD_ZPlacedObj* clip) {
  // Children are linked in display list order, which need not be reading order, so each text is
  // paired with its x translation and sorted on that. The stable sort keeps list order where two
  // texts share an x. Only direct children are read, and only their own visible flag is tested,
  // not that of the parents.
  std::vector<std::pair<float, std::u16string>> texts;
  for (CKD_ZPlacedObj* o = clip->GetFirstChild(); o; o = o->GetNextSibling())
    if (o->IsVisible()) texts.emplace_back(o->GetMatrix().GetTranslation().x, ShownText(o));
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::u16string line;
  for (const auto& t : texts) line += t.second;
  return line;
}

// Every clip of the movie that shows a time (minutes, seconds and
// hundredths texts side by side).
void TimeClips(CKD_ZPlacedObj* object, std::vector<CKD_ZPlacedObj*>* out) {
  // Walks the siblings and goes down into each one's children, so a call on the root covers the
  // whole tree. An object is added only when all three names are found at level 1, which lets the
  // caller look the same names up again without a null test.
  for (; object; object = object->GetNextSibling()) {
    if (object->FindByNameAtLevel("TXT_minutes", 1) && object->FindByNameAtLevel("TXT_second", 1) &&
        object->FindByNameAtLevel("TXT_millisecond", 1))
      out->push_back(object);
    TimeClips(object->GetFirstChild(), out);
  }
}

// The placed object of an instance name anywhere below object.
CKD_ZPlacedObj* FindPlaced(CKD_ZPlacedObj* object, const char* name) {
  // Depth first: an object is tested before its children, and its children before its next
  // sibling, so the first match in that order wins when a name occurs twice. Names can be null,
  // hence the test before strcmp.
  for (; object; object = object->GetNextSibling()) {
    if (object->GetName() && std::strcmp(object->GetName(), name) == 0) return object;
    if (CKD_ZPlacedObj* found = FindPlaced(object->GetFirstChild(), name)) return found;
  }
  return nullptr;
}

class ModeOverprints : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    pagetest::RacePageFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lines below would run on a fixture that is half set up.
    if (HasFatalFailure()) return;
    race.SetRiders(8);
    files.overprint = nullptr;
    CKD_RacePageContext::Get().currentPlayerIndex = 0;
    // The context keeps the address of the fixture's member, so a test can change ranking.rank
    // between frames and the open HUD sees it at the next step.
    CKD_HudContext::Get().database = &ranking;
  }
  template <class T>
  T* OpenHud(const char* name) {
    // EXPECT is used because ASSERT cannot return from a function that yields a value. A failed
    // open therefore comes back as null, and a caller must assert on the result before using it.
    T* hud = ViewOf<T>(Open(name));
    EXPECT_NE(hud, nullptr) << name;
    return hud;
  }

  FakeRanking ranking;
};

TEST_F(ModeOverprints, EveryModeMovieOpensItsHudWithTheMapAndItsOwnGadgets) {
  {
    auto* hud = OpenHud<CKD_ZVGOQualifications>("Menu\\SC_OverPrint_qual.mwf");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetPlayerVehicle(), race.GetVehicle(0));
    // The gadgets are of different classes, so they are gathered as pointers to their common base.
    // A null placed object means that the gadget's instance name found nothing to bind to in the
    // movie.
    for (CKD_ZCallbackInterface* g : std::vector<CKD_ZCallbackInterface*>{
             &hud->TrackMap(), &hud->CurrentLap(), &hud->BestLap(), &hud->PoleTime(), &hud->PoleDifference(),
             &hud->Position()})
      EXPECT_NE(g->GetPlacedObj(), nullptr) << g->GetName();
    EXPECT_NE(hud->TopLeftBox().GetPlacedObj(), nullptr);
  }
  EXPECT_NE(OpenHud<CKD_ZVGOQualifications>("Menu\\SC_OverPrint_free.mwf"), nullptr);
  {
    auto* hud = OpenHud<CKD_ZVGOVsClock>("Menu\\sc_overprint_tattack.mwf");
    ASSERT_NE(hud, nullptr);
    for (CKD_ZCallbackInterface* g : std::vector<CKD_ZCallbackInterface*>{
             &hud->TrackMap(), &hud->CurrentLap(), &hud->GhostLap(), &hud->RecordLap(), &hud->RemainingTime(),
             &hud->RecordMessage()})
      EXPECT_NE(g->GetPlacedObj(), nullptr) << g->GetName();
  }
  {
    auto* hud = OpenHud<CKD_ZVGO_Challenge_Acrob>("Menu\\SC_ch_acrob.mwf");
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(hud->CountDown().GetPlacedObj(), nullptr);
    EXPECT_NE(hud->AcrobBox().GetPlacedObj(), nullptr);
  }
  {
    auto* hud = OpenHud<CKD_ZVGO_Challenge_AccBrake>("Menu\\SC_ch_accbrake.mwf");
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(hud->BrakingBar().GetPlacedObj(), nullptr);
    EXPECT_NE(hud->CheckSpeedBar().GetPlacedObj(), nullptr);
    EXPECT_NE(hud->TrackMap().GetPlacedObj(), nullptr);
  }
  EXPECT_NE(OpenHud<CKD_ZVGO_Challenge_Time>("Menu\\SC_ch_time.mwf"), nullptr);
}

// A HUD time reads as the result pages write it, "01'23.45": the movie
// gives the minute mark and the point between the gadget's numbers.
TEST_F(ModeOverprints, EveryHudTimeShowsItsMinuteMarkAndPoint) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    m_player->LoadTextDictionary(dictionary);
  {
    auto* hud = OpenHud<CKD_ZVGOQuickRace>("Menu\\SC_OverPrint_qr.mwf");
    ASSERT_NE(hud, nullptr);
    // 83.45 s is one minute and 23.45 s, which must read 01'23.45 with both numbers padded to two
    // digits.
    hud->CurrentLap().SetTime(83.45f, false);
    ASSERT_NE(hud->CurrentLap().GetPlacedObj(), nullptr);
    EXPECT_EQ(ReadClip(hud->CurrentLap().GetPlacedObj()), u"01'23.45");
    m_player->UnloadAll();
    Step();
  }
  // Every time clip of every race HUD, whatever gadget shows it: the mark
  // stands between minutes and seconds, the point between seconds and
  // hundredths.
  for (const char* movie : {"Menu\\SC_OverPrint_qr.mwf", "Menu\\SC_OverPrint_free.mwf", "Menu\\SC_OverPrint_qual.mwf",
                            "Menu\\SC_OverPrint_spole.mwf", "Menu\\sc_overprint_tattack.mwf", "Menu\\SC_ch_time.mwf",
                            "Menu\\SC_ch_acrob.mwf", "Menu\\SC_ch_accbrake.mwf", "Menu\\ol_sc_overprint_qr.mwf",
                            "Menu\\ol_sc_overprint_qual.mwf"}) {
    SCOPED_TRACE(movie);
    const int id = Open(movie);
    // An id of 0 means the movie did not open; it is mapped to null so that the assertion below
    // reports it.
    CKD_ZFlashFile* file = id ? m_player->GetFlashFile(id) : nullptr;
    ASSERT_NE(file, nullptr);
    std::vector<CKD_ZPlacedObj*> clips;
    TimeClips(file->GetDisplayList()->GetUpdateRoot(), &clips);
    // Without this a movie with no time clip would pass, since the loop below would have nothing
    // to check.
    EXPECT_FALSE(clips.empty());
    for (CKD_ZPlacedObj* clip : clips) {
      SCOPED_TRACE(clip->GetName());
      const auto x = [clip](const char* name) { return clip->FindByNameAtLevel(name, 1)->GetMatrix().GetTranslation().x; };
      const float minutes = x("TXT_minutes"), seconds = x("TXT_second"), hundredths = x("TXT_millisecond");
      // Each flag stays set once a child with the right text lies strictly between the two
      // numbers. A mark at the wrong place is ignored rather than counted, so it cannot hide a
      // missing one.
      bool mark = false, point = false;
      for (CKD_ZPlacedObj* o = clip->GetFirstChild(); o; o = o->GetNextSibling()) {
        const float at = o->GetMatrix().GetTranslation().x;
        mark = mark || (ShownText(o) == u"'" && at > minutes && at < seconds);
        point = point || (ShownText(o) == u"." && at > seconds && at < hundredths);
      }
      EXPECT_TRUE(mark) << "the minute mark";
      EXPECT_TRUE(point) << "the point";
    }
    m_player->UnloadAll();
    Step();
  }
}

// The time attack's "Lap not valid" banner shows only while the lap is not
// a timed one: hidden on a timed lap, up while it is not, gone again once
// the next lap is timed.
TEST_F(ModeOverprints, TheInvalidLapBannerShowsOnlyOnALapNotTimed) {
  // Set before the movie opens, so that the HUD's first frames already see a timed lap.
  race.vehicles[0].state.timedLap = true;
  const int id = Open("Menu\\sc_overprint_tattack.mwf");
  CKD_ZFlashFile* file = id ? m_player->GetFlashFile(id) : nullptr;
  ASSERT_NE(file, nullptr);
  // Looks the clip up again at each call instead of keeping a pointer, as the display list can
  // change while the movie plays. A visible clip with no children draws nothing and does not count
  // as a banner.
  const auto banner = [file] {
    CKD_ZPlacedObj* clip = FindPlaced(file->GetDisplayList()->GetUpdateRoot(), "MOV_invalidlap");
    return clip && clip->IsVisible() && clip->GetFirstChild() != nullptr;
  };
  // Several frames are stepped before each check, which gives the movie time to play to its new
  // state.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(banner()) << "on a timed lap";
  race.vehicles[0].state.timedLap = false;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_TRUE(banner()) << "on a lap not timed";
  race.vehicles[0].state.timedLap = true;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(banner()) << "once the lap is timed again";
}

// Checks both sides of each limit. In session 6 places 1 to 14 pass, 15 and 16 are in danger and
// 17 to 20 are out; in session 7 the danger places are 7 and 8 and the last one out is 16; session
// 8 has 8 places, all passing. kClips, the count of the clips, is the answer for no clip at all.
TEST(SuperpoleCut, EachSessionPassesWarnsAndDropsItsPlaces) {
  using S = CKD_ZVGOSuperpole;
  struct Case {
    int32_t session, place;
    S::EClip clip;
  } cases[] = {
      {6, 1, S::kPass},   {6, 14, S::kPass},  {6, 15, S::kDanger}, {6, 16, S::kDanger}, {6, 17, S::kOut},
      {6, 20, S::kOut},   {6, 21, S::kClips},  // beyond the places scanned
      {7, 6, S::kPass},   {7, 7, S::kDanger}, {7, 8, S::kDanger},  {7, 9, S::kOut},     {7, 16, S::kOut},
      {7, 17, S::kClips}, {8, 1, S::kPass},   {8, 8, S::kPass},    {8, 9, S::kClips},
      {5, 1, S::kClips},  {6, 0, S::kClips},  // not a superpole; no place
  };
  for (const Case& c : cases) EXPECT_EQ(S::ClipFor(c.session, c.place), c.clip) << c.session << "/" << c.place;
}

TEST_F(ModeOverprints, TheSuperpoleShowsThePlayersStandingAgainstTheCut) {
  CKD_HudContext::Get().raceSession = 7;
  auto* hud = OpenHud<CKD_ZVGOSuperpole>("Menu\\SC_OverPrint_spole.mwf");
  ASSERT_NE(hud, nullptr);
  using S = CKD_ZVGOSuperpole;
  for (S::EClip clip : {S::kOut, S::kPass, S::kDanger})
    EXPECT_NE(hud->Clip(clip).GetPlacedObj(), nullptr) << clip;
  struct Case {
    int32_t rank;  // the player's index in the ranking, -1 unranked
    S::EClip shown;
  } cases[] = {{0, S::kPass}, {6, S::kDanger}, {8, S::kOut}, {-1, S::kClips}, {20, S::kClips}};
  // The rank is an index and the cut works on places, so rank 6 is place 7, in danger, and rank 8
  // is place 9, out. The unranked case follows one that shows a clip, so it also proves that the
  // clip is switched off again.
  for (const Case& c : cases) {
    ranking.rank = c.rank;
    Step();
    // Checking all three clips proves that no second one stays on. For kClips none of them equals
    // the expected value, so all must be off.
    for (S::EClip clip : {S::kOut, S::kPass, S::kDanger})
      EXPECT_EQ(hud->Clip(clip).IsActiveWish(), clip == c.shown) << c.rank << " clip " << clip;
  }
}

// The time left is shown only while a positive limit has not been reached: 600 - 100 gives 500. At
// 600 of 600 the clock switches to the time run, so it shows 600 and not 0, and goes on counting
// up from there. A limit of 0 or -1 means an untimed run.
TEST(TimeAttackClock, ATimedRunShowsTheTimeLeftElseTheTimeRun) {
  struct Case {
    float limit, elapsed, shown;
  } cases[] = {{600.0f, 100.0f, 500.0f}, {600.0f, 600.0f, 600.0f}, {600.0f, 700.0f, 700.0f},
               {-1.0f, 42.0f, 42.0f},    {0.0f, 5.0f, 5.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CKD_ZVGOVsClock::RemainingTimeShown(c.limit, c.elapsed), c.shown) << c.limit << " " << c.elapsed;
}

TEST_F(ModeOverprints, TheRecordMessageLastsFourSecondsAfterTheLastRecord) {
  // A negative allowance means no limit, so the clock shows the elapsed 75.5 s, that is 1 minute
  // and 15 seconds.
  race.allowance = -1.0f;
  race.elapsed = 75.5f;
  auto* hud = OpenHud<CKD_ZVGOVsClock>("Menu\\sc_overprint_tattack.mwf");
  ASSERT_NE(hud, nullptr);
  Step();
  EXPECT_EQ(hud->RemainingTime().GetShownMinutes(), 1);
  EXPECT_EQ(hud->RemainingTime().GetShownSeconds(), 15);
  EXPECT_FALSE(hud->RecordMessage().IsActiveWish());
  // The text is checked while the message is still inactive: it is in place before the first
  // record makes it appear.
  EXPECT_TRUE(HasKey(hud->RecordMessage().Value(), "OVERPRINT_MESSAGES", 3));
  // Another rider's record says nothing.
  race.Send(kHudRecordBeaten, 1);
  Step();
  EXPECT_FALSE(hud->RecordMessage().IsActiveWish());
  const float dt = 0.1f;
  race.Send(kHudRecordBeaten, 0);
  for (int i = 0; i < 20; ++i) Step(dt);  // 2 s
  EXPECT_TRUE(hud->RecordMessage().IsActiveWish());
  // The second record must restart the four seconds. After the next 38 steps, 5.8 s have passed
  // since the first record but 3.8 s since this one, so the message is still up; three more steps
  // make 4.1 s and it goes.
  race.Send(kHudRecordBeaten, 0);
  for (int i = 0; i < 38; ++i) Step(dt);  // 3.8 s after the second
  EXPECT_TRUE(hud->RecordMessage().IsActiveWish());
  for (int i = 0; i < 3; ++i) Step(dt);
  EXPECT_FALSE(hud->RecordMessage().IsActiveWish());
}

TEST_F(ModeOverprints, ChallengesLoadTheRevCounterOnlyWithTheGaugeOption) {
  files.gauge = "Menu\\rpm_gauge.mwf";
  // With the option off the two kinds of HUD differ: a challenge does not load the gauge at all,
  // while the other modes load it and leave it undrawn.
  m_options->m_oVideo.m_abSwitches[kHudGauge] = false;
  struct Case {
    const char* movie;
    bool gauge;
  } cases[] = {{"Menu\\SC_ch_time.mwf", false},
               {"Menu\\SC_ch_acrob.mwf", false},
               {"Menu\\SC_ch_accbrake.mwf", false},
               {"Menu\\SC_OverPrint_qr.mwf", true},
               {"Menu\\SC_OverPrint_qual.mwf", true},
               {"Menu\\sc_overprint_tattack.mwf", true}};
  for (const Case& c : cases) {
    // The view is taken as the common base class, so one loop serves the HUDs of all the modes
    // listed.
    auto* hud = ViewOf<CKD_RaceOverprint>(Open(c.movie));
    ASSERT_NE(hud, nullptr) << c.movie;
    EXPECT_EQ(hud->GetGauge() != nullptr, c.gauge) << c.movie;
    // A gauge loaded with the option off is not drawn.
    if (hud->GetGauge()) {
      EXPECT_FALSE(hud->GetGauge()->PreFrame(0.0f)) << c.movie;
    }
    m_player->UnloadAll();
    Step();
  }
  // The movie is opened anew after the switch changes, because a challenge decides on its gauge
  // when it loads.
  m_options->m_oVideo.m_abSwitches[kHudGauge] = true;
  auto* hud = ViewOf<CKD_RaceOverprint>(Open("Menu\\SC_ch_time.mwf"));
  ASSERT_NE(hud, nullptr);
  EXPECT_NE(hud->GetGauge(), nullptr);
}

// With a top speed of 100 the blend runs from 50 to 90, and outside it the nearer end colour
// holds. At 70 the pace is halfway: alpha goes from FF to BF, red from 00 to 7F (127.5 cut down),
// green to 40 and blue to 20. Reversing at -70 tints as 70 does.
TEST(ChallengeSpeedTint, ThePaceBlendsTheTwoColoursChannelByChannel) {
  SKD_HudSpeedTint tint;
  tint.low = 0.5f;
  tint.high = 0.9f;
  tint.topSpeed = 100.0f;
  tint.colours[0] = 0xFF000000u;
  tint.colours[1] = 0x7FFF8040u;
  struct Case {
    float speed;
    uint32_t colour;
  } cases[] = {{0.0f, 0xFF000000u},  {49.9f, 0xFF000000u}, {50.0f, 0xFF000000u}, {70.0f, 0xBF7F4020u},
               {-70.0f, 0xBF7F4020u}, {90.0f, 0x7FFF8040u}, {150.0f, 0x7FFF8040u}};
  for (const Case& c : cases)
    EXPECT_EQ(CKD_ChallengeOverprint::SpeedTint(c.speed, tint), c.colour) << c.speed;
  // No top speed: no band to blend in, and never a division by zero.
  tint.topSpeed = 0.0f;
  // With no top speed a rider at rest gets the low colour and a moving one the high colour.
  EXPECT_EQ(CKD_ChallengeOverprint::SpeedTint(0.0f, tint), 0xFF000000u);
  EXPECT_EQ(CKD_ChallengeOverprint::SpeedTint(10.0f, tint), 0x7FFF8040u);
}

// The callback is a lambda without captures, so it reports through these globals. They outlive a
// test, which is why the count is set back to zero before use.
uint32_t g_tint = 0;
int g_tints = 0;

TEST_F(ModeOverprints, TheTimedChallengeTintsTheLineOnlyWhenTheChallengeAsks) {
  SKD_HudContext& c = CKD_HudContext::Get();
  c.speedTint.topSpeed = 80.0f;
  c.speedTint.apply = [](uint32_t colour) {
    g_tint = colour;
    ++g_tints;
  };
  g_tints = 0;
  // 79 of 80 is nearly 99% of the top speed, beyond the blend, so the exact high colour is
  // expected once tinting is on.
  race.vehicles[0].state.speed = 79.0f;
  auto* hud = OpenHud<CKD_ZVGO_Challenge_Time>("Menu\\SC_ch_time.mwf");
  ASSERT_NE(hud, nullptr);
  Step();
  EXPECT_EQ(g_tints, 0);
  // Switched on while the HUD is open: the flag is read as frames run, not just at load.
  c.challenge.speedTint = true;
  Step();
  EXPECT_GT(g_tints, 0);
  EXPECT_EQ(g_tint, c.speedTint.colours[1]);
}

// The texts a player sees: those of visible, active objects whose
// parents are too.
void SeenTexts(CKD_ZPlacedObj* object, std::vector<std::u16string>* out) {
  for (; object; object = object->GetNextSibling()) {
    // Skipping a hidden or inactive object skips its whole subtree as well, so a visible text
    // inside a hidden clip is not collected.
    if (!object->IsVisible() || !object->IsActive()) continue;
    if (const std::u16string text = ShownText(object); !text.empty()) out->push_back(text);
    SeenTexts(object->GetFirstChild(), out);
  }
}

TEST_F(ModeOverprints, TheBrakingChallengeTakesItsBarsAndCountDownFromTheChallenge) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    m_player->LoadTextDictionary(dictionary);
  // The expected captions come from the dictionaries rather than from literals, so these must be
  // loaded first and the test does not depend on the wording.
  const std::u16string timeCaption = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("HUD_CHALLENGE_TIME").Get(), 0);
  const std::u16string brakingCaption = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("HUD_BRAKING").Get(), 0);
  struct Case {
    bool braking, speed, countDown;
  } cases[] = {{true, false, false}, {false, true, true}, {false, true, false}};
  m_options->m_oVideo.m_abSwitches[kHudKmUnit] = true;
  for (const Case& k : cases) {
    // The challenge's switches and maxima are written before the movie opens, so the HUD has them
    // from its first frame.
    SKD_HudChallenge& c = CKD_HudContext::Get().challenge;
    c.showBrakingBar = k.braking;
    c.brakingMaximum = 30.0f;
    c.showCheckSpeed = k.speed;
    c.checkSpeedMaximum = 250.0f;
    c.showCountDown = k.countDown;
    auto* hud = OpenHud<CKD_ZVGO_Challenge_AccBrake>("Menu\\SC_ch_accbrake.mwf");
    ASSERT_NE(hud, nullptr);
    Step();
    EXPECT_EQ(hud->BrakingBar().IsShown(), k.braking);
    EXPECT_EQ(hud->CheckSpeedBar().IsShown(), k.speed);
    EXPECT_EQ(hud->CountDown().IsShown(), k.countDown);
    EXPECT_EQ(hud->CountDown().IsActiveWish(), k.countDown);
    // Its flag on the rider ahead binds nothing.
    EXPECT_EQ(hud->PreviousRider().GetPlacedObj(), nullptr);
    // A caption shows with its gadget only: no "time left" over no time.
    std::vector<std::u16string> seen;
    SeenTexts(hud->GetFlashFile()->GetDisplayList()->GetUpdateRoot(), &seen);
    // An exact count also catches a caption drawn twice, not just one that is missing or left
    // over.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), timeCaption), k.countDown ? 1 : 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), brakingCaption), k.braking ? 1 : 0);
    if (k.speed) {
      // A trap ahead: the metres to it, then its speed, each with its unit.
      race.vehicles[0].state.speedCheckLimit = 50.0f;
      race.vehicles[0].state.distanceToCheck = 120.0f;
      Step();
      ASSERT_NE(hud->CheckSpeedBar().GetPlacedObj(), nullptr);
      EXPECT_EQ(ReadClip(hud->CheckSpeedBar().GetPlacedObj()), u"120m180km/h");
      // Clears the trap again, as the race state is shared by all the cases.
      race.vehicles[0].state.speedCheckLimit = 0.0f;
    }
    m_player->UnloadAll();
    Step();
  }
}

TEST_F(ModeOverprints, TheSuperpoleResultsShowTheSessionsRidersAndMarkWhoIsOut) {
  // Declared before the ranking, whose items point into this array, so the riders are destroyed
  // after it. The local ranking hides the fixture's member of the same name.
  CDB_Pilot riders[20];
  CDB_Ranking ranking(20);
  for (int i = 0; i < 20; ++i) {
    CDB_RankingItem* item = ranking.GetItem(static_cast<uint32_t>(i));
    ASSERT_NE(item, nullptr);
    item->m_poPilot = &riders[i];
    // Each lap is a quarter of a second slower than the one before, so the items are already in
    // order of time and row numbers match rider indices.
    item->m_fBestLap = 90.0f + static_cast<float>(i) * 0.25f;
  }
  auto* page = ViewOf<CVOS_ZVInGameResultsSPole>(Open("Menu\\race_result_spole.mwf"));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->OutMark(0).GetPlacedObj(), nullptr);
  struct Case {
    // Rows count from 0, so firstOut 16 marks places 17 to 20, the same cut as the HUD's. In
    // session 8 firstOut equals the rows shown, so none is marked; session 10 is no superpole and
    // fills nothing.
    int32_t session, shown, firstOut;  // rows filled; first row marked out (shown: none)
  } cases[] = {{6, 20, 16}, {7, 16, 8}, {8, 8, 8}, {10, 0, 0}};
  // One page is refilled for each case with fewer rows each time, 20, 16, 8 and then 0, so a row
  // or mark left on from the previous session would fail here.
  for (const Case& c : cases) {
    page->FillSession(&ranking, c.session, &riders[8]);
    for (int row = 0; row < CVOS_ZVInGameResultsSPole::kRows; ++row) {
      EXPECT_EQ(page->Row(row).IsActiveWish(), row < c.shown) << c.session << " row " << row;
      EXPECT_EQ(page->OutMark(row).IsActiveWish(), row < c.shown && row >= c.firstOut)
          << c.session << " row " << row;
    }
  }
}

}  // namespace
