// Challenges and the tutorial: the lists of the sample data, the reader's
// limits and refusals, the medal evaluation, the challenge race built from
// a sample challenge, and the progression and cup rule after a run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db_sample_data.h"
#include "db_test_support.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/master/DBRegistry.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

namespace {

// ---------------------------------------------------------------- reading

using ChallengeReader = DbScratch;

// Feeds the reader with more entries than its arrays hold, then with elements it must refuse.
// Surplus entries are dropped and the read still succeeds, whereas an unknown element makes it
// fail.
TEST_F(ChallengeReader, LimitsAndRefusals) {
  std::string points;
  // Offers 17 checkpoints, each with its own index as value, so a stored entry shows which element
  // it came from.
  for (int i = 0; i < 17; ++i) points += "<P><A>1</A><B>2</B><K>wheelie</K><V>" + std::to_string(i) + "</V></P>";
  std::string pos, opponents;
  for (int i = 0; i < 30; ++i) pos += "<Pos>" + std::to_string(i) + "</Pos>", opponents += "<O key=\"x\"/>";
  CDB_Challenge c;
  ASSERT_TRUE(c.Read(Root("<Challenge key=\"C\"><Settings><CheckPoints EndRace=\"yes\">" + points +
                          "</CheckPoints><StartPosition>" + pos + "</StartPosition>"
                          "<TimeLimit>75</TimeLimit><SpeedLimit>120</SpeedLimit></Settings>"
                          "<RaceConfig><NumOpponents>40</NumOpponents><Opponents>" + opponents +
                          "</Opponents></RaceConfig><EvaluationParam>events</EvaluationParam></Challenge>")));
  const CDB_Challenge::SSettings& s = c.m_oSettings;
  EXPECT_EQ(s.m_iCheckpointCount, CDB_Challenge::kCheckpoints);
  EXPECT_EQ(s.m_aoCheckpoints[14].m_fValue, 14.f);
  EXPECT_EQ(s.m_aoCheckpoints[0].m_iKind, CDB_Challenge::CP_WHEELIE);
  // These switches are derived while reading. The wheelie points turn the acrobatics check on, and
  // EndRace="yes" makes a missed checkpoint end the run.
  EXPECT_TRUE(s.CheckAcrobatics && s.CheckpointsPresent && s.EndAtMissedCheckpoint && s.CheckSectorTime);
  EXPECT_FALSE(s.NoCheckpoints);
  EXPECT_EQ(s.m_afStartPositions[26], 26.f);
  EXPECT_EQ(s.m_fTimeLimit, 75.f);
  EXPECT_TRUE(s.SpeedLimitSet);
  EXPECT_EQ(s.m_fSpeedLimit, 120.f);
  // The file asks for 40 opponents, and the count is cut to 26.
  EXPECT_EQ(c.m_oRace.m_uOpponents, 26);
  EXPECT_EQ(c.m_iEvaluation, CDB_Challenge::EVENTS);

  // A value cap and three checkpoints; a draw-only checkpoint has no value.
  CDB_Challenge d;
  ASSERT_TRUE(d.Read(Root("<Challenge><Settings><CheckPoints><ValueCap>250</ValueCap>"
                          "<P><A>1</A><B>2</B><K>DrawOnly</K><Description entry=\"X\" row=\"0\"/></P>"
                          "<P><A>3</A><B>4</B><K>Speed</K><V>150</V></P>"
                          "<P><A>5</A><B>6</B><K>FixedTime</K><V>30</V></P>"
                          "</CheckPoints></Settings></Challenge>")));
  EXPECT_EQ(d.m_oSettings.m_iCheckpointCount, 3);
  EXPECT_EQ(d.m_oSettings.m_fValueCap, 250.f);
  EXPECT_EQ(d.m_oSettings.m_aoCheckpoints[0].m_iKind, CDB_Challenge::CP_DRAW_ONLY);
  EXPECT_EQ(d.m_oSettings.m_aoCheckpoints[1].m_fValue, 150.f);
  // One Speed point among points of other kinds doesn't turn on the speed check for the challenge.
  // Without an EndRace attribute a missed point doesn't end the run.
  EXPECT_FALSE(d.m_oSettings.SpeedCheck || d.m_oSettings.EndAtMissedCheckpoint);

  // A child the challenge or one of its blocks does not know ends the read;
  // what came before stays.
  const struct {
    const char* xml;
  } refusals[] = {{"<Challenge><EvaluationParam>TIME</EvaluationParam><Bogus/><Laps/></Challenge>"},
                  {"<Challenge><EvaluationParam>TIME</EvaluationParam><RaceConfig><Bogus/></RaceConfig></Challenge>"},
                  {"<Challenge><EvaluationParam>TIME</EvaluationParam><Overprint><Bogus/></Overprint></Challenge>"},
                  {"<Challenge><EvaluationParam>TIME</EvaluationParam>"
                   "<RealismOptions><Bogus/></RealismOptions></Challenge>"},
                  {"<Challenge><EvaluationParam>TIME</EvaluationParam><EvaluationParam>FASTEST</EvaluationParam>"
                   "</Challenge>"}};
  // Every case reads TIME first, so the value left in the challenge shows what a failed read
  // keeps. In the last case all the elements are known, but FASTEST is no evaluation word: the
  // read fails and TIME is not overwritten.
  for (const auto& r : refusals) {
    CDB_Challenge e;
    EXPECT_FALSE(e.Read(Root(r.xml))) << r.xml;
    EXPECT_EQ(e.m_iEvaluation, CDB_Challenge::TIME) << r.xml;
  }

  // A medal of an unknown type, or with an unknown child, keeps its defaults.
  CDB_Challenge m;
  m.Read(Root("<Challenge><Medal type=\"Wood\"><MedalThreshold>3</MedalThreshold></Medal>"
              "<Medal type=\"gold\"><MedalThreshold>3</MedalThreshold><X/></Medal>"
              "<Medal type=\"silver\"><MedalThreshold>2</MedalThreshold></Medal></Challenge>"));
  // The gold medal had a valid threshold of 3 before its unknown child, yet not even that is kept:
  // a medal is taken whole or not at all. The silver medal after it is still read.
  EXPECT_EQ(m.m_aoMedals[CDB_Challenge::GOLD].m_iType, CDB_Challenge::MEDAL_NOT_SET);
  EXPECT_EQ(m.m_aoMedals[CDB_Challenge::GOLD].m_fThreshold, -1.f);
  EXPECT_EQ(m.m_aoMedals[CDB_Challenge::SILVER].m_iType, CDB_Challenge::SILVER);
  EXPECT_EQ(m.m_aoMedals[CDB_Challenge::SILVER].m_fThreshold, 2.f);

  // A category must open with its name.
  CDB_ChallengeCategory named, unnamed;
  EXPECT_TRUE(named.ReadXML(Root("<Category key=\"K\"><Name entry=\"N\" row=\"0\"/><Challenge/><Challenge/>"
                                 "<Other/></Category>")));
  // Empty Challenge elements count as entries. The unknown element after them neither adds one nor
  // makes the read fail.
  EXPECT_EQ(named.GetCount(), 2u);
  EXPECT_FALSE(unnamed.ReadXML(Root("<Category key=\"K\"><Challenge/><Name entry=\"N\" row=\"0\"/></Category>")));
  EXPECT_EQ(unnamed.GetCount(), 0u);
}

// ---------------------------------------------------------------- medals

std::unique_ptr<CDB_Challenge> MakeChallenge(int32_t evaluation, float tb, float ts, float tg, float tp) {
  // Builds a challenge with all four medals set. The index of a medal is also its type, from
  // bronze at 0 to platinum at 3, and the thresholds are passed in that order.
  auto c = std::make_unique<CDB_Challenge>();
  c->m_iEvaluation = evaluation;
  const float t[4] = {tb, ts, tg, tp};
  for (int i = 0; i < 4; ++i) c->m_aoMedals[i].m_iType = i, c->m_aoMedals[i].m_fThreshold = t[i];
  return c;
}

TEST(ChallengeMedals, EvaluationByMeasure) {
  using C = CDB_Challenge;
  struct Case {
    const char* what;
    int32_t evaluation;
    float tb, ts, tg, tp;
    // A plain function pointer, so the lambdas in the table can't capture anything. They get the
    // challenge as well as the run, because many measures also need a setting such as the allowed
    // braking time.
    void (*setup)(C&, SKD_PlayerRaceRecord&);
    int32_t medal;
  };
  // The position cases use the thresholds 5, 2, 1 and 0, where lower is better: position 4 is
  // within 5 but not within 2, so it earns bronze. A case that sets only the finish state still
  // gets platinum, so an untouched record stands for position 0.
  const Case cases[] = {
      {"position 0 is platinum", C::POSITION, 5, 2, 1, 0, [](C&, SKD_PlayerRaceRecord& r) { r.m_iPosition = 0; },
       C::PLATINUM},
      {"position 4 is bronze", C::POSITION, 5, 2, 1, 0, [](C&, SKD_PlayerRaceRecord& r) { r.m_iPosition = 4; },
       C::BRONZE},
      {"position 9 is nothing", C::POSITION, 5, 2, 1, 0, [](C&, SKD_PlayerRaceRecord& r) { r.m_iPosition = 9; },
       C::NO_MEDAL},
      {"not finished", C::POSITION, 5, 2, 1, 0, [](C&, SKD_PlayerRaceRecord& r) { r.m_iFinishState = 2; },
       C::NO_MEDAL},
      {"finish state 5 counts", C::POSITION, 5, 2, 1, 0, [](C&, SKD_PlayerRaceRecord& r) { r.m_iFinishState = 5; },
       C::PLATINUM},
      {"braking longer than allowed: bronze unconsulted", C::PERCENTAGE, 0.5f, 0.6f, 0.7f, 0.8f,
       [](C& c, SKD_PlayerRaceRecord& r) {
         // Braking for 12 s of an allowed 10 s gives 1 - 12 / 10, which is below every threshold.
         // The finished run still earns bronze, because bronze's own threshold of 0.5 isn't asked.
         c.m_oSettings.CheckBrakingSecs = true, c.m_oSettings.m_fBrakingSecs = 10.f, r.m_fBrakingTime = 12.f;
       },
       C::BRONZE},
      {"braking in 2 of 10 s is 0.8", C::PERCENTAGE, 0.5f, 0.6f, 0.7f, 0.8f,
       [](C& c, SKD_PlayerRaceRecord& r) {
         // The share is 1 - 2 / 10 = 0.8. Reaching a threshold exactly is enough, so this is
         // platinum.
         c.m_oSettings.CheckBrakingSecs = true, c.m_oSettings.m_fBrakingSecs = 10.f, r.m_fBrakingTime = 2.f;
       },
       C::PLATINUM},
      {"wheelie measure over its checkpoint value", C::PERCENTAGE, 0.f, 0.5f, 0.75f, 1.f,
       [](C& c, SKD_PlayerRaceRecord& r) {
         c.m_oSettings.CheckAcrobatics = true, c.m_oSettings.m_iCheckpointCount = 1;
         // The third member is the checkpoint's value and the last its kind. The measure is 31 /
         // 40 = 0.775, above gold's 0.75 and below platinum's 1.
         c.m_oSettings.m_aoCheckpoints[0] = {0, 0, 40.f, {}, C::CP_WHEELIE};
         r.m_fWheelie = 31.f;
       },
       C::GOLD},
      {"the slowest checkpoint margin counts", C::SPEED, 0, 5, 10, 20,
       [](C& c, SKD_PlayerRaceRecord& r) {
         c.m_oSettings.SpeedCheck = true, c.m_oSettings.m_iCheckpointCount = 3;
         // Against a value of 100 the three speeds below leave margins of 30, 8 and -10. Silver
         // starts at 5 and gold at 10, so the expected silver agrees with the 8 of the second
         // point.
         for (int k = 0; k < 3; ++k) c.m_oSettings.m_aoCheckpoints[k].m_fValue = 100.f;
         r.m_iCheckpointsPassed = 3;
         r.m_afCheckpointSpeeds[0] = 130.f, r.m_afCheckpointSpeeds[1] = 108.f, r.m_afCheckpointSpeeds[2] = 90.f;
       },
       C::SILVER},
      {"a negative time fails", C::TIME, 1, 60, 90, 120, [](C&, SKD_PlayerRaceRecord& r) { r.m_fRaceTime = -1.f; },
       C::NO_MEDAL},
      {"events counted", C::EVENTS, 0, 3, 6, 9,
       [](C& c, SKD_PlayerRaceRecord& r) { c.m_oSettings.CheckAcrobatics = true, r.m_iEvents = 7; }, C::GOLD},
      {"gap: not the winner", C::POSITION_GAP, 0, 1, 2.5f, 5,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_iPosition = 1; }, C::NO_MEDAL},
      {"gap: won by 3 s", C::POSITION_GAP, 0, 1, 2.5f, 5,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_fRaceTime = 100.f, r.m_fSecondPlaceTime = 103.f; }, C::GOLD},
      {"gap: won by nothing keeps bronze", C::POSITION_GAP, 0, 1, 2.5f, 5,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_fRaceTime = 100.f, r.m_fSecondPlaceTime = 100.f; }, C::BRONZE},
      {"special: won by the platinum gap", C::POSITION_SPECIAL, 5, 3, 1, 4,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_fRaceTime = 100.f, r.m_fSecondPlaceTime = 104.f; }, C::PLATINUM},
      {"special: won by less", C::POSITION_SPECIAL, 5, 3, 1, 4,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_fRaceTime = 100.f, r.m_fSecondPlaceTime = 101.f; }, C::GOLD},
      {"special: counted last", C::POSITION_SPECIAL, 5, 3, 1, 4,
       [](C&, SKD_PlayerRaceRecord& r) { r.m_bCountsAsLast = true, r.m_iRiderCount = 6; }, C::BRONZE},
  };
  // In the gap cases the measure is the second rider's time minus the player's. A lead of 103 -
  // 100 = 3 s passes gold's 2.5 but not platinum's 5, and a lead of 0 still leaves bronze. Without
  // the win there is no medal at all. For events more is better: 7 passes gold's 6 but not
  // platinum's 9.
  for (const Case& c : cases) {
    // For POSITION_SPECIAL the thresholds mix two units: 5, 3 and 1 are positions, but platinum's
    // 4 is a lead in seconds. A win by 4 s earns platinum and a win by 1 s gold. A player counted
    // as last of 6 takes position 5, counted from 0, which is still bronze.
    auto ch = MakeChallenge(c.evaluation, c.tb, c.ts, c.tg, c.tp);
    // A fresh record for each case, so nothing one setup changes can reach the next.
    SKD_PlayerRaceRecord run;
    c.setup(*ch, run);
    EXPECT_EQ(ch->EvaluateMedal(run), c.medal) << c.what;
  }
  // A medal the data never gave earns nothing.
  auto ch = MakeChallenge(C::POSITION, 5, 2, 1, 0);
  // Position 0 meets gold's threshold too, but the evaluation doesn't fall back to the next medal.
  // Once the best level reached has no medal set, the run earns nothing.
  ch->m_aoMedals[C::PLATINUM].m_iType = C::MEDAL_NOT_SET;
  EXPECT_EQ(ch->EvaluateMedal(SKD_PlayerRaceRecord()), C::NO_MEDAL);
}

// ---------------------------------------------------------------- sample data

class Challenges : public SampleData {
 protected:
  CDB_Pilot* Rider(const char* key) { return m_db->m_poPilots->FindByKey(key); }
};

// Follows a challenge from the list into a race: select it, prepare the race, then build the
// parameters the race starts from. The second challenge reuses the same race object, so its checks
// also show that nothing of the first one lingers.
TEST_F(Challenges, ChallengeRaceBuildsFromTheSampleChallenge) {
  CDB_ChallengeMng* list = m_db->m_poChallenges;
  ASSERT_EQ(list->GetCount(), 2u);
  // Each category fills the five rows of its page.
  EXPECT_EQ(list->GetItem(0)->GetCount(), 5u);
  EXPECT_EQ(list->GetItem(1)->GetCount(), 5u);
  ASSERT_EQ(m_db->m_poTutorial->GetCount(), 1u);
  EXPECT_EQ(DB::GetManager(DB::SLOT_CHALLENGES), m_db->m_poTutorial);  // the later list holds the slot

  m_db->SetGameMode(DB::CHALLENGE);
  CDB_RaceMng* rm = m_db->m_poRaceMng;
  CDB_ChallengeRace* race = rm->GetChallengeRace();
  ASSERT_EQ(rm->GetCurrentRace(), race);
  // The first number is the category and the second the challenge within it, both counted from 0.
  race->SetChallenge(0, 0);
  const CDB_Challenge* c = race->GetChallenge();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_oSettings.m_iCheckpointCount, 3);
  EXPECT_TRUE(c->m_oSettings.SpeedCheck);
  // Prepare() carries the challenge's track, weather and number of opponents over to the race and
  // its manager. It comes after SetChallenge() and before the parameters are built.
  race->Prepare();
  EXPECT_EQ(rm->m_poTrack, m_db->m_poTracks->FindByKey("Valverde"));
  EXPECT_EQ(race->m_eWeather, DB::WEATHER_SUNNY);
  EXPECT_EQ(race->m_uOpponents, 5);
  SKD_RaceParameters* p = race->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::CHALLENGE);
  // The parameters point at the challenge in the list and not at a copy, so the list has to
  // outlive them.
  EXPECT_EQ(p->m_pExtraData, c);
  // A limit of -1 stands for a challenge without a time limit; the timed one below gives 240.
  EXPECT_EQ(p->m_fTimeLimit, -1.f);
  EXPECT_EQ(p->m_iStartMode, 1);
  EXPECT_EQ(p->m_iLaps, 2);
  EXPECT_EQ(p->m_iOpponentsLevel, 1);
  // Five opponents and the player.
  EXPECT_EQ(p->m_iRiderCount, 6);
  EXPECT_TRUE(p->m_bRules);
  EXPECT_FALSE(p->m_bRacingLine);
  // The player at slot 3 with the challenge's aids; the opponents from
  // slot 1 of the challenge's list on, in grid order.
  const CDB_Pilot* expected[6] = {c->m_oRace.m_apoOpponents[1], c->m_oRace.m_apoOpponents[2],
                                  c->m_oRace.m_apoOpponents[3], nullptr,
                                  c->m_oRace.m_apoOpponents[4], c->m_oRace.m_apoOpponents[5]};
  // The player's place in the grid takes no pilot from the opponents' list, so entry 4 goes on
  // with opponent 4, not 5. The null at index 3 of `expected` only fills that gap and is not
  // compared.
  for (int i = 0; i < 6; ++i) {
    const SKD_VehicleEntry* e = p->m_apoEntries[i];
    ASSERT_NE(e, nullptr);
    if (i == 3) {
      EXPECT_EQ(e->m_uFlags, SKD_VehicleEntry::HUMAN);
      EXPECT_EQ(e->m_poPilot->m_oKey, SDB_Key("R_Lindqvist"));
      EXPECT_EQ(e->m_oAids.m_bHelpOnStart, 1);
      EXPECT_EQ(e->m_oAids.m_bBrakingPowerAuto, 0);
      EXPECT_EQ(e->m_oAids.m_fBrakingPower, 1.5f);
      EXPECT_EQ(e->m_oAids.m_iTractionControl, 2);
    } else {
      EXPECT_EQ(e->m_uFlags, 0);
      EXPECT_EQ(e->m_poPilot, expected[i]) << i;
    }
  }
  // The entry after the last rider is null.
  EXPECT_EQ(p->m_apoEntries[6], nullptr);
  // The built parameters belong to the caller and must be freed before `p` is used again. The
  // entries read above must not be touched after this.
  DeleteRaceParameters(p);

  // A timed challenge with a running start.
  race->SetChallenge(0, 1);
  race->Prepare();
  p = race->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_fTimeLimit, 240.f);
  EXPECT_EQ(p->m_iStartMode, 2);
  // A challenge without opponents leaves the player alone in entry 0.
  EXPECT_EQ(p->m_iRiderCount, 1);
  EXPECT_EQ(p->m_apoEntries[0]->m_uFlags, SKD_VehicleEntry::HUMAN);
  EXPECT_STREQ(race->GetMapName(), "map_lagonero");
  DeleteRaceParameters(p);

  // A challenge that names no rider cannot be raced.
  race->SetChallenge(0, 9);
  // Index 9 lies past the five challenges of category 0. The result is null, so a caller has to
  // check it before use, and there is nothing to delete.
  EXPECT_EQ(race->BuildRaceParameters(), nullptr);
}

TEST_F(Challenges, MedalsProgressionAndTheCup) {
  m_db->SetGameMode(DB::CHALLENGE);
  CDB_ChallengeRace* race = m_db->m_poRaceMng->GetChallengeRace();
  CDB_ChallengeMng* list = m_db->m_poChallenges;
  CFakeRace fake;
  // The race reads the player's result through this object when it ends. The test only changes the
  // record in `fake` and calls OnRaceEnd(), without running a race.
  KD_SetRaceSide(&fake);
  fake.hasPlayer = true;
  // Category 1, challenge 0 measures the position: 0 platinum, 1 gold.
  race->SetChallenge(1, 0);
  race->Prepare();
  // The next challenge must be locked at this point, or the check after Leave() would prove
  // nothing.
  ASSERT_TRUE(list->GetChallenge(1, 1)->m_bLocked);
  fake.player.m_iPosition = 1;
  race->OnRaceEnd(false);
  EXPECT_EQ(race->m_iLastMedal, CDB_Challenge::GOLD);
  fake.player.m_iPosition = 7;
  race->OnRestart();
  race->OnRaceEnd(false);
  // The last medal follows the latest run, while the best one survives both the restart and the
  // worse result of position 7.
  EXPECT_EQ(race->m_iLastMedal, CDB_Challenge::NO_MEDAL);
  EXPECT_EQ(race->m_iBestMedal, CDB_Challenge::GOLD);
  // After leaving, the list holds the gold from the first run, not the empty result of the second,
  // and the next challenge is open.
  race->Leave();
  EXPECT_FALSE(list->GetChallenge(1, 1)->m_bLocked);
  EXPECT_EQ(list->GetBestMedal(1, 0), CDB_Challenge::GOLD);
  // A medal below the stored one is refused, so the best medal in the list can't drop.
  EXPECT_FALSE(list->SetBestMedal(1, 0, CDB_Challenge::SILVER));

  // Every other challenge already platinum: this platinum completes the
  // list and opens the challenge cup; from the tutorial it never would.
  CDB_Cup* cup = m_db->m_poShop->m_oCups.FindCup(SDB_Key("ChallengeCup"));
  ASSERT_NE(cup, nullptr);
  // Locked by hand, so that both outcomes below can be told apart whatever the sample data says.
  cup->m_bLocked = true;
  for (uint32_t k = 0; k < list->GetCount(); ++k)
    for (uint32_t i = 0; i < list->GetItem(k)->GetCount(); ++i) list->GetItem(k)->GetChallenge(i)->m_iBestMedal = 3;
  // With all the others at platinum, this is the one challenge still missing.
  list->GetChallenge(1, 0)->m_iBestMedal = CDB_Challenge::GOLD;
  m_db->SetGameMode(DB::TUTORIAL);
  CDB_ChallengeRace* tutorial = m_db->m_poRaceMng->GetChallengeRace();
  // The tutorial has a race object of its own, so `race` keeps its challenge while the mode is
  // switched.
  ASSERT_NE(tutorial, race);
  tutorial->SetChallenge(0, 1);  // positions as well
  tutorial->Prepare();
  // This position also stays in the record for the challenge run below, which needs it for its
  // platinum.
  fake.player.m_iPosition = 0;
  tutorial->OnRaceEnd(false);
  EXPECT_EQ(tutorial->m_iLastMedal, CDB_Challenge::PLATINUM);
  // The tutorial's platinum doesn't count for the challenge list, so the cup stays locked.
  EXPECT_TRUE(cup->m_bLocked);
  m_db->SetGameMode(DB::CHALLENGE);
  // No new SetChallenge() is needed: `race` still points at challenge 0 of category 1, the one
  // left at gold.
  race->Prepare();
  race->OnRaceEnd(false);
  EXPECT_EQ(race->m_iLastMedal, CDB_Challenge::PLATINUM);
  EXPECT_FALSE(cup->m_bLocked);
}

// Saves the whole database as one image, changes what was saved and loads it back. The medals of
// the challenges, those of the tutorial and the lock of a challenge all have to return.
TEST_F(Challenges, BestMedalsTravelInTheProfile) {
  CDB_ChallengeMng* list = m_db->m_poChallenges;
  list->GetChallenge(0, 2)->m_iBestMedal = CDB_Challenge::SILVER;
  list->GetChallenge(1, 1)->SetLocked(false);
  m_db->m_poTutorial->GetChallenge(0, 0)->m_iBestMedal = CDB_Challenge::PLATINUM;
  // GetSize(0) gives the room the whole profile needs, and Save() reports in `written` how much it
  // used. Load() is given that length.
  std::vector<uint8_t> image(m_db->GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  // Every saved value is overwritten with a different one, so the checks can't pass unless Load()
  // restores them.
  list->GetChallenge(0, 2)->m_iBestMedal = CDB_Challenge::NO_MEDAL;
  list->GetChallenge(1, 1)->SetLocked(true);
  m_db->m_poTutorial->GetChallenge(0, 0)->m_iBestMedal = CDB_Challenge::NO_MEDAL;
  ASSERT_TRUE(m_db->Load(0, image.data(), written, nullptr));
  EXPECT_EQ(list->GetBestMedal(0, 2), CDB_Challenge::SILVER);
  EXPECT_FALSE(list->GetChallenge(1, 1)->m_bLocked);
  EXPECT_EQ(m_db->m_poTutorial->GetBestMedal(0, 0), CDB_Challenge::PLATINUM);

  // A profile of another challenge list fails and keeps the medals.
  list->GetChallenge(0, 2)->m_iBestMedal = CDB_Challenge::GOLD;
  // With another number of challenges the category no longer fits the image. The gold set just
  // above differs from the silver in the image, so a load that wrote its medals before failing
  // would show.
  list->GetItem(1)->m_uCount = 1;
  EXPECT_FALSE(m_db->Load(0, image.data(), written, nullptr));
  list->GetItem(1)->m_uCount = 2;
  EXPECT_EQ(list->GetBestMedal(0, 2), CDB_Challenge::GOLD);
}

// The award check after a time attack and after challenge and tutorial
// runs, on the sample awards.
TEST_F(Challenges, AwardCheckByRaceKind) {
  CDB_AwardMng* awards = m_db->m_poAwards;
  CDB_RaceMng* rm = m_db->m_poRaceMng;
  // Looks an award up by the text key of its condition, so the order of the sample awards doesn't
  // matter. A key that no award has is reported as a failure; otherwise it would pass wherever
  // false is expected.
  auto given = [&](int32_t textKey) {
    for (uint32_t i = 0; i < awards->m_uAwardCount; ++i)
      if (awards->m_poAwards[i].m_oCondition.m_oDescription.m_iEntry == textKey) return awards->m_poAwards[i].m_bGiven;
    ADD_FAILURE() << "no award";
    return false;
  };
  m_db->SetGameMode(DB::TIMEATTACK);
  rm->SetTrack(m_db->m_poTracks->FindByKey("LagoNero"));
  // The results are written straight into the time attack, in place of a driven lap: a best lap of
  // 99 on LagoNero and a beaten ghost.
  rm->m_poTimeAttack->m_fBestLap = 99.f;
  rm->m_poTimeAttack->m_bBeatGhost = true;
  CDB_Ghost* wetGhost = m_db->m_poStaffGhosts->FindStaffGhost(SDB_Key("Valverde"), true);
  ASSERT_TRUE(wetGhost->m_bLocked);
  // CheckAwards() returns how many awards it gave. Here the lap record and the beaten ghost each
  // give one. The Valverde record stays open because the track is LagoNero.
  EXPECT_EQ(awards->CheckAwards(), 2);
  EXPECT_TRUE(given(DB::TextKey("DB_AWARDS_LAGONERO_RECORD")));
  EXPECT_FALSE(given(DB::TextKey("DB_AWARDS_VALVERDE_RECORD")));
  EXPECT_TRUE(given(DB::TextKey("DB_AWARDS_GHOST_BEATEN")));
  // An award can also unlock a staff ghost, here the one found for Valverde with the flag set to
  // true.
  EXPECT_FALSE(wetGhost->m_bLocked);
  EXPECT_EQ(awards->CheckAwards(), 0);  // each award once

  m_db->SetGameMode(DB::CHALLENGE);
  CDB_ChallengeRace* race = rm->GetChallengeRace();
  race->SetChallenge(1, 0);  // CH_PODIUM
  race->m_iLastMedal = CDB_Challenge::SILVER;
  // Silver is below the gold this award asks for, so the count is 0.
  EXPECT_EQ(awards->CheckAwards(), 0);
  race->m_iLastMedal = CDB_Challenge::GOLD;
  EXPECT_EQ(awards->CheckAwards(), 1);
  EXPECT_TRUE(given(DB::TextKey("DB_AWARDS_PODIUM_GOLD")));
  race->m_iLastMedal = CDB_Challenge::NO_MEDAL;
  EXPECT_EQ(awards->CheckAwards(), 0);

  m_db->SetGameMode(DB::TUTORIAL);
  CDB_ChallengeRace* lesson = rm->GetChallengeRace();
  lesson->SetChallenge(0, 0);  // TU_FIRST_LAP
  lesson->m_iLastMedal = CDB_Challenge::BRONZE;
  // Bronze in the first lesson already earns the award for that lesson.
  EXPECT_EQ(awards->CheckAwards(), 1);
  EXPECT_TRUE(given(DB::TextKey("DB_AWARDS_FIRST_LESSON")));
  lesson->m_iLastMedal = CDB_Challenge::PLATINUM;
  // The platinum gives one award and not two, because the award for the first lesson was given in
  // the check before.
  EXPECT_EQ(awards->CheckAwards(), 1);
  EXPECT_TRUE(given(DB::TextKey("DB_AWARDS_FIRST_PLATINUM")));
}

}  // namespace
