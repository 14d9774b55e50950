// Achievements: the conditions of a simple goal, counting and consecutive
// runs, composed and special goals, the sample list with its restricted
// evaluation, the summary of a scripted race, and the progress in the
// profile.
#include <gtest/gtest.h>

#include <vector>

#include "db_test_support.h"
#include "db_weekend_support.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_ComposedAchievement.h"
#include "gamelib/database/unlocks/DB_SimpleAchievement.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"

namespace {

// Feeds achievement goals with made-up race summaries and checks which ones count as reached. The
// tests on this fixture parse one small XML goal at a time and drive it directly through Update or
// Passes. Those on the Achievements fixture use the loaded game database, where the manager holds
// one shared summary: it is filled by hand, by CollectRaceSummary or by CollectRaceMeasures, and
// EvaluateAll then applies it to the list. Goals keep their progress between evaluations, so the
// order of calls within a test matters. The goals of the loaded list are picked by fixed index,
// which ties those tests to the order of the shipped data.
class AchievementFile : public DbScratch {
 protected:
  // The goal is returned by value while its document stays open in the fixture until TearDown, so
  // the XML outlives the goals a test makes from it.
  DB_SimpleAchievement Simple(const std::string& xml) {
    DB_SimpleAchievement a;
    a.ReadXML(Root(xml));
    return a;
  }
};

class Achievements : public WeekEnd {
 protected:
  DB_AchievementMng* Mng() const { return m_db->m_poAchievements; }
  // The cast gives null for a composed or special goal, and the tests use the result unchecked, so
  // an index passed here must be that of a simple goal.
  DB_SimpleAchievement* SimpleAt(uint32_t i) const { return dynamic_cast<DB_SimpleAchievement*>(Mng()->GetItem(i)); }
};

}  // namespace

// With Consecutives the loss in race two breaks the run, so three wins in a row are complete only
// at race five. Without it the wins add up across the loss and the third one comes at race four.
// With no attributes one win is enough, and the loss after it does not take the goal back.
TEST_F(AchievementFile, ConsecutiveRunsAndCounts) {
  const struct {
    const char* attributes;
    std::vector<bool> races;
    std::vector<bool> achieved;
  } cases[] = {
      {"NOfCompletedToReach='3' Consecutives='yes'", {true, false, true, true, true}, {false, false, false, false, true}},
      {"NOfCompletedToReach='3'", {true, false, true, true, true}, {false, false, false, true, true}},
      {"", {false, true, false}, {false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    DB_SimpleAchievement a = Simple(std::string("<SimpleAchievement ") + c.attributes + "><FinalPos>1</FinalPos></SimpleAchievement>");
    for (size_t i = 0; i < c.races.size(); ++i) {
      SDB_RaceSummary s;
      // Places in the summary count from zero while the XML counts from one: 0 is the win that
      // FinalPos 1 asks for, and 4 is fifth place, a miss.
      s.m_iFinalPos = c.races[i] ? 0 : 4;
      a.Update(s);
      EXPECT_EQ(a.IsAchieved(), c.achieved[i]) << i;
    }
  }
}

TEST_F(AchievementFile, ConditionsOfOneRace) {
  // One race is held against the conditions below, mostly in pairs where one value passes and its
  // neighbour fails. Place 2 is third, so 3 passes and 2 does not. A tyre condition of 0.85 is a
  // damage of 0.15, within the limit of 0.2 but over 0.1. The gap of 1.5 meets a minimum of 1.0
  // and breaks a maximum of 1.0.
  SDB_RaceSummary base;
  base.m_oTrack.Set("Valverde");
  base.m_iFinalPos = 2;
  base.m_iWeather = DB::WEATHER_RAINY;
  base.m_iOpponentsLevel = 2;
  base.m_fGap = 1.5f;
  base.m_fTyreCondition = 0.85f;
  base.m_uTyreWear = 1;
  base.m_iChallengeMedal = 2;
  base.m_iFalls = 1;
  const struct {
    const char* child;
    bool passes;
  } cases[] = {{"<FinalPos>1</FinalPos>", false},         {"<FinalPos>3</FinalPos>", true},
               {"<MinFinalPos>3</MinFinalPos>", true},    {"<MinFinalPos>2</MinFinalPos>", false},
               {"<Track>Valverde</Track>", true},         {"<Track>LagoNero</Track>", false},
               {"<Weather>Rainy</Weather>", true},        {"<Weather>Wet</Weather>", false},
               {"<OpponentsLevel>Pro</OpponentsLevel>", true}, {"<OpponentsLevel>Legend</OpponentsLevel>", false},
               {"<MinGap>1.0</MinGap>", true},            {"<MaxGap>1.0</MaxGap>", false},
               {"<TiresDamage>0.2</TiresDamage>", true},  {"<TiresDamage>0.1</TiresDamage>", false},
               {"<ChallengeMedal>Gold</ChallengeMedal>", true}, {"<ChallengeMedal>Platinum</ChallengeMedal>", false},
               {"<ChallengePassed/>", true},              {"<NOfFalls>0</NOfFalls>", false},
               {"<Superpole/>", false},                   {"<Unknown>5</Unknown>", true}};
  // A fresh goal with a single child is made for each case, so the result depends on that
  // condition alone. An element the reader does not know adds no condition, which is why Unknown
  // passes.
  for (const auto& c : cases) {
    DB_SimpleAchievement a = Simple(std::string("<SimpleAchievement>") + c.child + "</SimpleAchievement>");
    EXPECT_EQ(a.Passes(base), c.passes) << c.child;
  }
}

TEST_F(AchievementFile, ComposedAndSpecialGoals) {
  DB_ComposedAchievement empty;
  empty.ReadXML(Root("<ComposedAchievement/>"));
  // With no children there is nothing left to reach, so an empty composed goal is achieved before
  // any race.
  EXPECT_TRUE(empty.IsAchieved());
  DB_ComposedAchievement nested;
  nested.ReadXML(Root("<ComposedAchievement><SimpleAchievement><FinalPos>1</FinalPos></SimpleAchievement>"
                      "<ComposedAchievement><SimpleAchievement><Weather>Wet</Weather></SimpleAchievement>"
                      "</ComposedAchievement></ComposedAchievement>"));
  // Only direct children are counted: the simple goal and the inner composed goal make two, and
  // the weather goal belongs to the inner one.
  ASSERT_EQ(nested.m_uCount, 2u);
  SDB_RaceSummary win;
  win.m_iFinalPos = 0;
  nested.Update(win);
  // The win reaches the place goal, but the inner goal still waits for a wet race, and the outer
  // one needs both.
  EXPECT_FALSE(nested.IsAchieved());
  win.m_iWeather = DB::WEATHER_WET;
  nested.Update(win);
  EXPECT_TRUE(nested.IsAchieved());
  // Reading stops at fifty children.
  std::string many = "<ComposedAchievement>";
  for (int i = 0; i < 60; ++i) many += "<SimpleAchievement/>";
  DB_ComposedAchievement big;
  big.ReadXML(Root(many + "</ComposedAchievement>"));
  EXPECT_EQ(big.m_uCount, DB_ComposedAchievement::kMaxChildren);

  DB_SpecialAchievement telemetry;
  telemetry.ReadXML(Root("<SpecialAchievement SpecialId='Telemetry'/>"));
  // An event with another id must leave the goal alone; only the id named in SpecialId reaches it.
  telemetry.OnSpecialEvent(DB_SpecialAchievement::CREDITS);
  EXPECT_FALSE(telemetry.IsAchieved());
  telemetry.OnSpecialEvent(DB_SpecialAchievement::TELEMETRY);
  EXPECT_TRUE(telemetry.IsAchieved());
}

TEST_F(Achievements, SampleListRestrictedEvaluationAndSpecialEvents) {
  // Index 44 is read below, so the list must hold at least 45 goals.
  ASSERT_GE(Mng()->GetCount(), 45u);
  SDB_RaceSummary s;
  s.m_iGameMode = DB::QUICKRACE;
  s.m_iFinalPos = 0;
  s.m_iFalls = 0;
  s.m_fWheelie = 200.f;
  Mng()->m_oSummary = s;
  // The restriction lasts for one evaluation: EvaluateAll looks at a few goals only and clears the
  // flag. The second call, on the same summary, therefore covers the whole list and reaches goals
  // 0 and 12, which the first call left untouched.
  Mng()->m_uRestricted = 1;
  Mng()->EvaluateAll();
  EXPECT_EQ(Mng()->m_uRestricted, 0);
  EXPECT_FALSE(Mng()->GetItem(0)->IsAchieved());  // a quick-race win, not evaluated
  EXPECT_TRUE(Mng()->GetItem(28)->IsAchieved());  // no fall
  EXPECT_TRUE(Mng()->GetItem(43)->IsAchieved());  // any level
  EXPECT_EQ(SimpleAt(44)->m_iCompleted, 1);
  EXPECT_EQ(SimpleAt(12)->m_iCompleted, 0);  // a wheelie goal outside the six
  Mng()->EvaluateAll();
  EXPECT_TRUE(Mng()->GetItem(0)->IsAchieved());
  EXPECT_EQ(SimpleAt(12)->m_iCompleted, 1);

  // Special events reach only their own goal.
  std::vector<DB_SpecialAchievement*> specials;
  for (uint32_t i = 0; i < Mng()->GetCount(); ++i)
    if (auto* sp = dynamic_cast<DB_SpecialAchievement*>(Mng()->GetItem(i))) specials.push_back(sp);
  ASSERT_EQ(specials.size(), 3u);
  Mng()->SpecialEvent(DB_SpecialAchievement::TELEMETRY);
  for (const DB_SpecialAchievement* sp : specials)
    EXPECT_EQ(sp->IsAchieved(), sp->m_iSpecialId == DB_SpecialAchievement::TELEMETRY);
  EXPECT_EQ(Mng()->m_uAchieved, 0u);  // nothing reports by id
}

// The summary of a weekend race the player won, and the weekend's reset.
TEST_F(Achievements, WeekEndRaceSummaryAndReset) {
  Start();
  // The sessions before the first race are simulated, which also produces the superpole ranking
  // that the start position is compared with below.
  m_we->SimulateUntil(DB::RACE_1);
  // A total of 900 s beats the 1000 s and more that Ride gives the others, so the player's place
  // is 0.
  Ride(95.f, 0.f, true, 900.f);
  Mng()->CollectRaceSummary();
  const SDB_RaceSummary& s = Mng()->m_oSummary;
  EXPECT_EQ(s.m_iFinalPos, 0);
  EXPECT_EQ(s.m_iGameMode, DB::WEEKEND);
  EXPECT_EQ(s.m_oTrack, SDB_Key("Valverde"));
  EXPECT_EQ(s.m_oPilot, SDB_Key("R_Lindqvist"));
  EXPECT_EQ(s.m_iStartPos, m_we->GetSuperpoleFinalRanking()->GetPosition(Rider("R_Lindqvist")));
  Mng()->EvaluateAll();
  EXPECT_EQ(SimpleAt(21)->m_iCompleted, 1);  // two weekend wins, reset with the weekend
  m_db->ClearGameMode();
  Start();
  EXPECT_EQ(SimpleAt(21)->m_iCompleted, 0);
}

// Progress travels in the profile; a count no race could reach fails.
TEST_F(Achievements, ProgressInTheProfile) {
  SimpleAt(1)->m_iCompleted = 2;
  Mng()->SpecialEvent(DB_SpecialAchievement::CREDITS);
  // GetSize gives the room to reserve, while written is the length Save really used; Load is given
  // that length.
  std::vector<uint8_t> image(m_db->GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  // Both goals are wiped after the save, so the values checked below can only come from the image.
  SimpleAt(1)->m_iCompleted = 0;
  Mng()->GetItem(Mng()->GetCount() - 3)->Reset();
  ASSERT_TRUE(m_db->Load(0, image.data(), written, nullptr));
  EXPECT_EQ(SimpleAt(1)->m_iCompleted, 2);
  EXPECT_TRUE(Mng()->GetItem(Mng()->GetCount() - 3)->IsAchieved());
  // Saved with three of three; the data then asks for two.
  SimpleAt(1)->m_iCompleted = 3;
  std::vector<uint8_t> bad(m_db->GetSize(0));
  ASSERT_TRUE(m_db->Save(0, bad.data(), static_cast<uint32_t>(bad.size()), &written));
  // The saved count of 3 is now above the target of 2, so the load is refused. The live count is
  // set to 1, different from the saved one, to show that a refused load does not write it.
  SimpleAt(1)->m_iTarget = 2;
  SimpleAt(1)->m_iCompleted = 1;
  EXPECT_FALSE(m_db->Load(0, bad.data(), written, nullptr));
  EXPECT_EQ(SimpleAt(1)->m_iCompleted, 1);
}

namespace {
// Adds measured values to the fake session. Entries of stats match racers by index, so a test must
// size stats to the racers it added; an index outside it answers false.
class CMeasuredRace : public CFakeSession {
 public:
  bool GetRaceStatistics(int32_t racer, SKD_RaceStatistics* out) const override {
    if (racer < 0 || static_cast<size_t>(racer) >= stats.size()) return false;
    *out = stats[static_cast<size_t>(racer)];
    return true;
  }
  bool GetHumanTyreValues(float* tuw) const override {
    tuw[0] = 0.9f, tuw[1] = 0.1f, tuw[2] = 0.2f;
    return true;
  }
  std::vector<SKD_RaceStatistics> stats;
};
}  // namespace

// The measures of the player's run: the gap to the next value above his,
// the tyre condition (t - u - w) / (1 - w), the worst damage; and the
// telemetry goal reached by loading a lap B.
TEST_F(Achievements, RaceMeasuresAndTheTelemetryGoal) {
  // This race replaces the fixture's as the global race side. It is a local that ends before
  // TearDown clears that pointer, so m_race is put back once the measures are taken.
  CMeasuredRace race;
  KD_SetRaceSide(&race);
  race.Add(Rider("R_Castell"), 0, 600.f, 100.f);
  race.Add(Rider("R_Lindqvist"), 1, 601.f, 101.f, true);
  race.Add(Rider("R_Morandi"), 2, 602.f, 102.f);
  race.stats.resize(3);
  // The player has 10, and the others 13 and 10.5. The nearest value above his is 10.5, giving a
  // gap of 0.5; measuring against the leader would give 3.
  race.stats[0].m_fGapValue = 13.f;
  race.stats[1].m_fGapValue = 10.f;
  race.stats[1].m_uFalls = 2;
  race.stats[1].m_afDamage[2] = 0.7f;
  race.stats[1].m_fWheelie = 33.f;
  race.stats[2].m_fGapValue = 10.5f;
  Mng()->CollectRaceMeasures();
  const SDB_RaceSummary& s = Mng()->m_oSummary;
  EXPECT_FLOAT_EQ(s.m_fGap, 0.5f);
  // With the fixed tyre values this is 0.6 / 0.8 = 0.75.
  EXPECT_FLOAT_EQ(s.m_fTyreCondition, (0.9f - 0.1f - 0.2f) / 0.8f);
  EXPECT_FLOAT_EQ(s.m_fBikeCondition, 0.7f);
  EXPECT_EQ(s.m_iFalls, 2);
  EXPECT_FLOAT_EQ(s.m_fWheelie, 33.f);
  KD_SetRaceSide(&m_race);

  CDB_TelemetryMng* tm = CDB_TelemetryMng::GetInstance();
  tm->m_fTimeA = 90.f;
  std::vector<uint8_t> image(m_db->GetSize(8));
  ASSERT_TRUE(m_db->Save(8, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  const DB_Achievement* telemetry = Mng()->GetItem(Mng()->GetCount() - 2);
  // Saving a lap must not reach the goal; it is the load into LAP_B below that does.
  EXPECT_FALSE(telemetry->IsAchieved());
  tm->SetSlotToLoad(CDB_TelemetryMng::LAP_B);
  ASSERT_TRUE(m_db->Load(8, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_TRUE(telemetry->IsAchieved());
  tm->Clear();
}

// A quick race the player won: the summary takes the result and the grid,
// and the quick-race win is reached.
TEST_F(Achievements, QuickRaceSummary) {
  m_db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = m_rm->m_poQuickRace;
  qr->Prepare();
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  // The caller owns the built parameters and must free them. The racers are entered by hand below,
  // so nothing in them is needed further.
  DeleteRaceParameters(p);
  m_race.racers.clear();
  // The player races as the first player data record, yet his grid slot is looked up below under
  // R_Lindqvist, the rider the fixture selected.
  m_race.Add(&m_db->m_poPlayerData[0], 0, 590.f, 98.f, true);
  m_race.Add(Rider("R_Castell"), 1, 600.f, 99.f);
  qr->OnRaceEnd(false);
  Mng()->CollectRaceSummary();
  EXPECT_EQ(Mng()->m_oSummary.m_iFinalPos, 0);
  EXPECT_EQ(Mng()->m_oSummary.m_iStartPos, qr->FindGridSlot(Rider("R_Lindqvist")));
  EXPECT_EQ(Mng()->m_oSummary.m_iGameMode, DB::QUICKRACE);
  Mng()->EvaluateAll();
  EXPECT_TRUE(Mng()->GetItem(0)->IsAchieved());
}
