// The race weekend on the sample data against a fake race: the session
// order, the classifications each session record keeps, the combined
// qualifying and the grid, injuries and skipped sessions, the simulations,
// and a weekend saved and reloaded in the middle.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "db_weekend_support.h"
#include "db_test_support.h"
#include "gamelib/database/weekend/CDB_FreePractice.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/weekend/CDB_Qualifying.h"
#include "gamelib/database/weekend/CDB_Race.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_Superpole.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/weekend/CDB_WarmUp.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "libs/physics/PhysicsMath.h"


TEST(WeekEndSessions, OrderAndIndex) {
  const struct {
    int32_t session, next, index;
  } cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 3, 1}, {5, 6, 4}, {10, 11, 9}, {11, 12, 10}, {12, 0, 10}, {13, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CDB_WeekEndMng::NextSession(c.session), c.next) << c.session;
    EXPECT_EQ(CDB_WeekEndMng::GetSessionIndex(c.session), c.index) << c.session;
  }
}

// A rider whose time range is empty always laps in F3 × Rmin × Mmin; the
// splits are drawn on his first lap only. A seed that maps to 0 draws 0.
TEST(WeekEndSessions, LapRuleDrawsSplitsOnlyForABetterLap) {
  int32_t seed = 123459876;
  EXPECT_EQ(Ran0(seed), 0.f);
  EXPECT_EQ(seed, 123459875);

  CDB_WeekEndSession::SLapRule rule;
  rule.F1 = 30.f, rule.F2 = 65.f, rule.F3 = 100.f, rule.base = 0.98f, rule.width = 0.f;
  CDB_RankingItem entry;
  seed = 7;
  int32_t expected = 7;
  EXPECT_FLOAT_EQ(rule.Lap(seed, &entry), 98.f);
  for (int i = 0; i < 3; ++i) Ran0(expected);
  EXPECT_EQ(seed, expected);  // lap and two splits
  EXPECT_FLOAT_EQ(entry.m_fBestLap, 98.f);
  EXPECT_FLOAT_EQ(entry.m_fSplit1, 30.f * 0.98f);
  EXPECT_FLOAT_EQ(rule.Lap(seed, &entry), 98.f);
  Ran0(expected);
  EXPECT_EQ(seed, expected);  // an equal lap draws nothing more

  // Lap counts of the timed sessions stay in their ranges.
  const struct {
    float seconds;
    int lo, hi;
  } lengths[] = {{3600.f, 7, 14}, {1200.f, 2, 4}, {720.f, 1, 2}};
  for (const auto& l : lengths) {
    int32_t t = 12345;
    for (int i = 0; i < 200; ++i) {
      const int32_t n = CDB_WeekEndSession::DrawLapCount(t, l.seconds);
      EXPECT_GE(n, l.lo);
      EXPECT_LE(n, l.hi);
    }
  }
}

TEST_F(WeekEnd, PrepareBuildsParticipantsRecordsAndTheWeatherChain) {
  Start();
  ASSERT_TRUE(m_we->HasSessions());
  EXPECT_EQ(m_we->GetParticipant(0), Rider("R_Lindqvist"));
  std::set<const CDB_Pilot*> seen;
  for (int32_t i = 0; i < m_we->GetParticipantCount(); ++i) {
    ASSERT_NE(m_we->GetParticipant(i), nullptr) << i;
    seen.insert(m_we->GetParticipant(i));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(m_we->GetParticipantCount()));
  EXPECT_EQ(m_we->GetParticipant(m_we->GetParticipantCount()), nullptr);
  // The calendar's event on this track is on Sunday 14/9/2008: the weekend
  // starts on the Friday.
  EXPECT_EQ(m_we->m_oDate, CDB_Date(12, 9, 2008));
  EXPECT_EQ(m_we->m_oWeekday.m_iWeekday, 4);
  // Every session's weather is a real one; the superpole keeps one.
  for (int32_t s = DB::FREE_PRACTICE_1; s <= DB::RACE_2; ++s) {
    const int32_t w = m_we->GetSession(s)->GetWeather(s);
    EXPECT_GE(w, 0) << s;
    EXPECT_LE(w, 3) << s;
  }
  EXPECT_EQ(m_we->GetSession(7)->GetWeather(7), m_we->GetSession(6)->GetWeather(6));
  // Session 2 was announced with its weather.
  const bool wet = CDB_GenericRace::IsWetWeather(m_we->GetCurrentSessionWeather());
  EXPECT_TRUE(HasAdvice("Weather", wet ? "Wet" : "Dry"));
  // 22 laps at 50 percent.
  EXPECT_EQ(m_we->GetRaceLaps(), 11);
  m_we->m_uLapsPercentage = 100;
  EXPECT_EQ(m_we->GetRaceLaps(), 22);
  // 1 percent rounds to no laps, a race that would never end: one lap.
  m_we->m_uLapsPercentage = 1;
  EXPECT_EQ(m_we->GetRaceLaps(), 1);
}

// What the session records answer before and after their sessions.
TEST_F(WeekEnd, ClassificationsExistOnceTheirSessionHasRun) {
  Start();
  CDB_FreePractice* fp = m_we->m_poFreePractice;
  EXPECT_EQ(fp->GetRanking(DB::FREE_PRACTICE_2), nullptr);
  Ride(99.f);
  EXPECT_EQ(Session(), DB::QUALIFYING_1);
  EXPECT_EQ(fp->GetRanking(DB::FREE_PRACTICE_2), nullptr);
  ASSERT_NE(fp->GetRanking(DB::FREE_PRACTICE_1), nullptr);
  EXPECT_EQ(fp->GetRanking(DB::FREE_PRACTICE_1)->GetItem(0)->GetPilot(), Rider("R_Lindqvist"));
  EXPECT_FALSE(m_we->IsSessionBeforeCurrent(DB::QUALIFYING_1));
  EXPECT_TRUE(m_we->IsSessionBeforeCurrent(DB::FREE_PRACTICE_1));
  m_we->SimulateUntil(DB::SUPERPOLE_1);
  EXPECT_TRUE(m_we->IsSessionBeforeCurrent(DB::QUALIFYING_1));
  ASSERT_NE(fp->GetRanking(DB::FREE_PRACTICE_2), nullptr);
  for (int32_t s = DB::FREE_PRACTICE_1; s <= DB::RACE_2; ++s) {
    EXPECT_EQ(fp->GetFinalRanking(s), nullptr);
    EXPECT_EQ(m_we->m_poWarmUp->GetFinalRanking(s), nullptr);
  }
}

// The race is made from the race manager's current kind: in a weekend
// that is the running session's record, whose grid holds every entrant of
// the session, and whose end the manager's race cycle reaches.
TEST_F(WeekEnd, TheRaceManagerHandsOutTheRunningSession) {
  Start();
  for (int guard = 0; Session() != DB::SESSION_END && guard < 12; ++guard) {
    const int32_t session = Session();
    SCOPED_TRACE(session);
    CDB_GenericRace* kind = m_rm->GetCurrentRace();
    ASSERT_EQ(kind, m_we->GetSession(session));
    kind->Prepare();
    SKD_RaceParameters* p = kind->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_iRiderCount, m_we->GetParticipantCount(session));
    for (int32_t i = 0; i < p->m_iRiderCount; ++i) EXPECT_NE(p->m_apoEntries[i], nullptr) << i;
    DeleteRaceParameters(p);
    // Ridden, then left through the manager as the flow leaves a session.
    Ride(99.f, 0.f, false);
    m_rm->FinishCurrentRace();
    EXPECT_EQ(Session(), CDB_WeekEndMng::NextSession(session));
    EXPECT_GT(Timed(m_we->GetTimedSession(session)->GetRanking(session)), 0);
  }
  EXPECT_EQ(Session(), DB::SESSION_END);
  EXPECT_EQ(m_rm->GetCurrentRace(), m_we);
}

TEST_F(WeekEnd, SessionMenuChoices) {
  Start();
  m_we->SimulateUntil(DB::QUALIFYING_2);
  EXPECT_FALSE(m_we->CanChangeToSession(DB::QUALIFYING_1));  // already run
  EXPECT_FALSE(m_we->CanChangeToSession(Session()));
  EXPECT_TRUE(m_we->CanChangeToSession(DB::WARM_UP));
  EXPECT_FALSE(m_we->CanChangeToSession(DB::SUPERPOLE_1));  // qualifying not over
  m_we->m_abSkip[DB::RACE_1 - 2] = true;
  EXPECT_FALSE(m_we->CanChangeToSession(DB::RACE_1));
}

// A rider third in qualifying 1 with 100.0 and 99.5 in qualifying 2 stands
// by 99.5 with the laps of both; the grid is the qualifying order
// reordered by each superpole inside its field.
TEST_F(WeekEnd, CombinedQualifyingAndTheGrid) {
  Start();
  m_we->SimulateUntil(DB::QUALIFYING_2);
  CDB_Qualifying* q = m_we->m_poQualifying;
  CDB_Ranking* q1 = q->GetRanking(DB::QUALIFYING_1);
  ASSERT_NE(q1, nullptr);
  CDB_RankingItem* third = q1->GetItem(2);
  const CDB_Pilot* rider = third->GetPilot();
  ASSERT_NE(rider, nullptr);
  third->m_fBestLap = 100.f;
  third->m_uLaps = 9;
  q->Prepare();
  CDB_RankingItem* second = q->GetLive()->FindPilot(rider->m_oKey);
  ASSERT_NE(second, nullptr);
  second->m_fBestLap = 99.5f;
  second->m_uLaps = 4;
  q->RebuildCombined();
  q->Leave();
  const CDB_Ranking* combined = m_we->GetQualifyingFinalRanking();
  ASSERT_NE(combined, nullptr);
  const CDB_RankingItem* c = combined->FindPilot(rider->m_oKey);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_fBestLap, 99.5f);
  EXPECT_EQ(c->m_uLaps, 13);
  EXPECT_EQ(Timed(combined), DB::TOTAL_COMPETITORS - 1);  // all but the player

  m_we->SimulateUntil(DB::WARM_UP);
  const CDB_Ranking* grid = m_we->GetSuperpoleFinalRanking();
  ASSERT_NE(grid, nullptr);
  const CDB_Ranking* sp3 = m_we->GetSuperpoleRanking(DB::SUPERPOLE_3);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(grid->GetItem(i)->GetPilot(), sp3->GetItem(i)->GetPilot()) << i;
  const CDB_Ranking* sp1 = m_we->GetSuperpoleRanking(DB::SUPERPOLE_1);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_LT(grid->GetPosition(sp1->GetItem(i)->GetPilot()), 20);
  for (uint32_t i = 20; i < DB::TOTAL_COMPETITORS; ++i)
    EXPECT_EQ(grid->GetItem(i)->GetPilot(), combined->GetItem(i)->GetPilot()) << i;
  // The races start from the grid.
  EXPECT_EQ(m_we->GetStartingRanking(DB::RACE_1), grid);
  EXPECT_EQ(m_we->GetParticipantCount(DB::RACE_1), DB::TOTAL_COMPETITORS);
}

// A rider damage above the model's limit skips sessions: the current one,
// then one more per 5 points beyond 10.
TEST_F(WeekEnd, InjuriesSkipSessions) {
  const struct {
    int32_t session;
    float over;
    int flagged;  // following sessions flagged
    const char* advice;
  } cases[] = {{DB::FREE_PRACTICE_1, 8.f, 0, nullptr},
               {DB::FREE_PRACTICE_1, 12.f, 1, "Skip The Week End"},
               {DB::FREE_PRACTICE_1, 25.f, 4, "Skip The Week End"},
               {DB::RACE_1, 25.f, 1, "High Injury"},
               {DB::RACE_2, 25.f, 0, "Low Injury"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session * 100 + static_cast<int>(c.over));
    m_db->ClearGameMode();
    Start();
    if (c.session > DB::FREE_PRACTICE_1) m_we->SimulateUntil(c.session);
    ASSERT_EQ(Session(), c.session);
    CDB_RaceAdviceMng::GetInstance()->Clear();
    m_we->GetSession(c.session)->m_fRiderDamage = HumanMax() + c.over;
    m_we->CheckRiderInjury(c.session);
    EXPECT_TRUE(m_we->m_abSkip[c.session - 2]);
    int flagged = 0;
    for (int32_t s = c.session + 1; s <= DB::RACE_2; ++s) flagged += m_we->m_abSkip[s - 2];
    EXPECT_EQ(flagged, c.flagged);
    for (const char* name : {"Low Injury", "High Injury", "Skip The Week End"})
      EXPECT_EQ(HasAdvice("Rider", name), c.advice && std::string(name) == c.advice) << name;
  }
}

TEST_F(WeekEnd, BikeStatusAdvicesAndTheDamageReset) {
  const float max = CDB_GameConfig::Instance()->GetDamageConfig().VehicleMaxDamage;
  const struct {
    float damage;
    const char* advice;
  } cases[] = {{max * 1.01f, "Bike Destroyed"}, {max * 0.5f, "99 Damaged"}, {max * 0.2f, "49 Damaged"},
               {max * 0.05f, nullptr}};
  Start();
  for (const auto& c : cases) {
    CDB_RaceAdviceMng::GetInstance()->Clear();
    m_race.state.m_afBikeDamage[1] = c.damage;
    m_we->CheckBikeStatus(Session());
    for (const char* name : {"Bike Destroyed", "99 Damaged", "49 Damaged"})
      EXPECT_EQ(HasAdvice("Bike Status", name), c.advice && std::string(name) == c.advice) << c.damage;
    EXPECT_EQ(m_race.state.m_afBikeDamage[1], 0.f);
  }
}

// The scripted weekend: free practice 1 and qualifying 1 ridden, a jump to
// superpole 2, an injury there, the rest simulated.
TEST_F(WeekEnd, ScriptedWeekEnd) {
  Start();
  const CDB_Date friday = m_we->m_oDate;
  const int32_t fridayWeekday = m_we->m_oWeekday.m_iWeekday;
  Ride(99.f);
  EXPECT_EQ(m_race.toSessionEnd, 0);  // no crash: the others were left as they were
  ASSERT_EQ(Session(), DB::QUALIFYING_1);
  Ride(101.f);
  ASSERT_EQ(Session(), DB::QUALIFYING_2);
  EXPECT_EQ(m_we->m_oDate, friday.AddDays(1));
  EXPECT_EQ(m_we->m_oWeekday.m_iWeekday, (fridayWeekday + 1) % 7);

  // The jump from the session menu: qualifying 2 retired, then on to
  // superpole 2 with everything between simulated and not announced.
  CDB_WeekEndSession* q2 = m_we->GetSession(DB::QUALIFYING_2);
  q2->Prepare();
  q2->OnRetire();
  m_we->m_iJumpTarget = DB::SUPERPOLE_2;
  m_we->m_bJumping = true;
  CDB_RaceAdviceMng::GetInstance()->Clear();
  q2->Leave();
  m_we->SimulateUntil(DB::SUPERPOLE_2);
  m_we->m_bJumping = false;
  m_we->m_iJumpTarget = 1;

  // Superpole 1 ran without him, so he is not among its first 16: the
  // superpoles pass and the warm-up is next.
  ASSERT_EQ(Session(), DB::WARM_UP);
  EXPECT_FALSE(HasAdvice("Superpole", "Session 1"));
  EXPECT_FALSE(HasAdvice("Superpole", "Session 2"));
  EXPECT_EQ(m_we->m_oDate, friday.AddDays(2));

  // Injured in the warm-up: race 1 is skipped and simulated.
  m_race.toSessionEnd = 0;
  Ride(95.f, HumanMax() + 12.f);
  EXPECT_EQ(m_race.toSessionEnd, 1);  // the crash: the others run to the end
  EXPECT_TRUE(m_we->m_abSkip[DB::WARM_UP - 2]);
  EXPECT_TRUE(m_we->m_abSkip[DB::RACE_1 - 2]);
  EXPECT_FALSE(m_we->m_abSkip[DB::RACE_2 - 2]);
  EXPECT_TRUE(HasAdvice("Rider", "Skip The Week End"));
  ASSERT_EQ(Session(), DB::RACE_2);
  m_we->SimulateUntil(DB::SESSION_END);
  ASSERT_EQ(Session(), DB::SESSION_END);
  EXPECT_EQ(m_we->m_eWeather, CDB_GenericRace::kRandomWeather);
  EXPECT_EQ(m_we->m_oWeekday.m_iWeekday, (fridayWeekday + 2) % 7);

  // Every classification is full; the player's own entries keep what he rode.
  EXPECT_EQ(Timed(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_1)), m_we->GetParticipantCount(DB::FREE_PRACTICE_1));
  EXPECT_GE(Timed(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_2)), DB::TOTAL_COMPETITORS - 1);
  EXPECT_GE(Timed(m_we->GetWarmUpRanking()), DB::TOTAL_COMPETITORS - 1);
  for (int32_t s : {DB::RACE_1, DB::RACE_2}) {
    const CDB_Ranking* race = m_we->GetRaceFinalRanking(s);
    ASSERT_NE(race, nullptr);
    int finished = 0;
    for (uint32_t i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
      const CDB_RankingItem* e = race->GetItem(i);
      ASSERT_NE(e->GetPilot(), nullptr);
      if (e->m_fTotalTime > -1.f) {
        ++finished;
        EXPECT_EQ(e->m_uLaps, m_we->GetRaceLaps());
        if (i) {
          EXPECT_LE(race->GetItem(i - 1)->m_fTotalTime, e->m_fTotalTime);
        }
      }
    }
    EXPECT_EQ(finished, DB::TOTAL_COMPETITORS - 1);  // all but the simulated player
    EXPECT_EQ(race->GetItem(DB::TOTAL_COMPETITORS - 1)->GetPilot(), Rider("R_Lindqvist"));
  }
  m_we->Reset();
  EXPECT_FALSE(m_we->HasSessions());
  EXPECT_EQ(Session(), DB::SESSION_NONE);
}

// The player 21st after qualifying: superpole 1 is simulated without him
// and so is superpole 2.
TEST_F(WeekEnd, NotQualifiedForTheSuperpole) {
  Start();
  m_we->SimulateUntil(DB::QUALIFYING_2);
  CDB_Ranking* q1 = m_we->GetQualifyingRanking(DB::QUALIFYING_1);
  // Everybody fast in qualifying 1 (far below the sample track's times):
  // 5 s, 6 s, ...; the player 24.5 s, behind twenty riders.
  float t = 5.f;
  for (uint32_t i = 0; i < q1->GetCount(); ++i) {
    CDB_RankingItem* e = q1->GetItem(i);
    e->m_fBestLap = e->GetPilot() == Rider("R_Lindqvist") ? 24.5f : t++;
  }
  CDB_RaceAdviceMng::GetInstance()->Clear();
  m_we->SimulateUntil(DB::SUPERPOLE_1);
  ASSERT_EQ(m_we->GetQualifyingFinalRanking()->GetPosition(Rider("R_Lindqvist")), 20);
  EXPECT_FALSE(HasAdvice("Superpole", "Session 1"));
  EXPECT_FALSE(HasAdvice("Superpole", "Session 2"));
  // Not among the first 16 of superpole 1 either: on to the warm-up, 21st
  // on the grid.
  EXPECT_EQ(Session(), DB::WARM_UP);
  ASSERT_NE(m_we->GetSuperpoleFinalRanking(), nullptr);
  EXPECT_EQ(m_we->GetSuperpoleFinalRanking()->GetPosition(Rider("R_Lindqvist")), 20);
}

// Retiring from a race classifies the player after everyone with a total.
TEST_F(WeekEnd, RetiringFromARaceLeavesThePlayerWithoutATotal) {
  Start();
  m_we->SimulateUntil(DB::RACE_1);
  CDB_WeekEndSession* rec = Ride(99.f, 0.f, false);
  ASSERT_NE(rec, nullptr);
  rec->OnRetire();
  EXPECT_EQ(m_race.simulations, 1);
  const CDB_Ranking* live = rec->GetLive();
  EXPECT_EQ(live->GetItem(live->GetCount() - 1)->GetPilot(), Rider("R_Lindqvist"));
  EXPECT_EQ(live->GetItem(live->GetCount() - 1)->m_fTotalTime, -1.f);
  rec->Leave();
  EXPECT_EQ(Session(), DB::RACE_2);
}

class WeekEndFile : public DbScratch {};

// Modificators as the data gives them; an unknown session word stores at
// index 0, missing values keep their defaults.
TEST_F(WeekEndFile, SessionModificatorsFromTheElement) {
  CDB_WeekEndMng we;
  we.ReadXML(Root("<WeekEnd key='W'><LapsPercentage>0</LapsPercentage><AI>"
                  "<SessionModificators session='race2'><MinTimeRange>0.9</MinTimeRange>"
                  "<NOfFastLap>3</NOfFastLap><Other>5</Other></SessionModificators>"
                  "<SessionModificators session='nosuch'><MaxTimeRange>1.5</MaxTimeRange></SessionModificators>"
                  "</AI></WeekEnd>"));
  EXPECT_EQ(we.m_uLapsPercentage, 100);  // 0 leaves the default
  EXPECT_FLOAT_EQ(we.GetModificator(DB::RACE_2, CDB_WeekEndMng::MIN_TIME_RANGE), 0.9f);
  EXPECT_FLOAT_EQ(we.GetModificator(DB::RACE_2, CDB_WeekEndMng::MAX_TIME_RANGE), 1.f);
  EXPECT_EQ(we.GetFastLaps(DB::RACE_2), 3);
  EXPECT_FLOAT_EQ(we.GetModificator(DB::FREE_PRACTICE_1, CDB_WeekEndMng::MAX_TIME_RANGE), 1.5f);
  EXPECT_FLOAT_EQ(we.GetModificator(DB::FREE_PRACTICE_1, CDB_WeekEndMng::SLOW_LAP_MULT), 1.f);
}

// The sample data's modificators leave every rider a time range.
TEST_F(WeekEnd, SampleModificatorsAreValidForEveryRider) {
  EXPECT_TRUE(m_we->CheckModificators());
  const int32_t saved = m_we->m_aiFastLaps[0];
  m_we->m_aafModificators[CDB_WeekEndMng::MAX_TIME_RANGE][3] = 0.f;
  EXPECT_FALSE(m_we->CheckModificators());
  m_we->m_aiFastLaps[0] = saved;
}


TEST_F(WeekEndSave, MidWeekEndSaveReloadsWithItsSessions) {
  Start();
  Ride(99.f);
  m_we->SimulateUntil(DB::FREE_PRACTICE_2);
  m_we->m_abSkip[DB::RACE_2 - 2] = true;
  const CDB_Date date = m_we->m_oDate;
  const auto fp1 = Entries(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_1));
  const auto combined = Entries(m_we->GetQualifyingFinalRanking());
  const int32_t weather5 = m_we->m_poFreePractice->m_iWeather5;
  int32_t weathers[DB::RACE_2 + 1];
  for (int32_t s = DB::FREE_PRACTICE_1; s <= DB::RACE_2; ++s) weathers[s] = m_we->GetSession(s)->GetWeather(s);
  ASSERT_TRUE(Slot(true));

  // Everything back to no weekend, then loaded.
  m_db->ClearGameMode();
  ASSERT_FALSE(m_we->HasSessions());
  m_we->m_oDate = CDB_Date(3, 3, 2003);
  m_rm->SetPilot(Rider("R_Castell"));  // another selection before the load
  ASSERT_TRUE(Slot(false));
  EXPECT_EQ(m_rm->m_poPilot, Rider("R_Lindqvist"));
  EXPECT_EQ(m_we->GetParticipant(0), Rider("R_Lindqvist"));
  for (int32_t s = DB::FREE_PRACTICE_1; s <= DB::RACE_2; ++s)
    EXPECT_EQ(m_we->GetSession(s)->GetWeather(s), weathers[s]) << s;
  EXPECT_EQ(m_db->m_eGameMode, DB::WEEKEND);
  ASSERT_EQ(Session(), DB::FREE_PRACTICE_2);
  ASSERT_TRUE(m_we->HasSessions());
  EXPECT_EQ(m_we->m_oDate, date);
  EXPECT_TRUE(m_we->m_abSkip[DB::RACE_2 - 2]);
  EXPECT_FALSE(m_we->m_abSkip[DB::RACE_1 - 2]);
  EXPECT_EQ(m_we->m_poFreePractice->m_iWeather5, weather5);
  ExpectSame(Entries(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_1)), fp1);
  ExpectSame(Entries(m_we->GetQualifyingFinalRanking()), combined);
  // The loaded weekend runs on to its end.
  m_we->SimulateUntil(DB::SESSION_END);
  EXPECT_EQ(Session(), DB::SESSION_END);
  EXPECT_NE(m_we->GetRaceFinalRanking(DB::RACE_2), nullptr);
}

// An image naming a rider the list does not hold, or cut short, fails the
// load, and the weekend in progress stays as it was.
TEST_F(WeekEndSave, DamagedImageFailsAndKeepsTheWeekEnd) {
  Start();
  m_we->SimulateUntil(DB::QUALIFYING_2);
  std::vector<uint8_t> image(m_db->GetSize(1));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(1, image.data(), static_cast<uint32_t>(image.size()), &written));
  m_we->SimulateUntil(DB::WARM_UP);
  const auto grid = Entries(m_we->GetSuperpoleFinalRanking());
  const auto fp1 = Entries(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_1));
  for (uint32_t cut : {written / 2, written - 4, 40u}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(m_db->Load(1, image.data(), cut, nullptr));
    EXPECT_EQ(Session(), DB::WARM_UP);
    ExpectSame(Entries(m_we->GetSuperpoleFinalRanking()), grid);
  }
  // A rider renamed since the save.
  CDB_Pilot* renamed = Rider("R_Castell");
  renamed->m_oKey.Set("R_Renamed");
  EXPECT_FALSE(m_db->Load(1, image.data(), written, nullptr));
  EXPECT_EQ(Session(), DB::WARM_UP);
  renamed->m_oKey.Set("R_Castell");
  ExpectSame(Entries(m_we->GetFreePracticeRanking(DB::FREE_PRACTICE_1)), fp1);
  EXPECT_TRUE(m_db->Load(1, image.data(), written, nullptr));
  EXPECT_EQ(Session(), DB::QUALIFYING_2);
}
