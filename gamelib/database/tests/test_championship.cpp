// The championship on the sample calendar against a fake race: scoring
// from the event history, the standings, the end of the season and its
// cup, and a championship saved and reloaded in the middle.
#include <gtest/gtest.h>

#include <vector>

#include "db_weekend_support.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/weekend/CDB_Race.h"
#include "gamelib/database/unlocks/CDB_ShopCups.h"
#include "gamelib/database/weekend/CDB_Superpole.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_SimpleAchievement.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SaveHeaderStamps.h"

namespace {

class Championship : public WeekEndSave {
 protected:
  void SetUp() override {
    WeekEndSave::SetUp();
    if (HasFatalFailure()) return;
    m_ch = m_rm->m_poChampionship;
    ASSERT_NE(m_ch, nullptr);
    m_we = &m_ch->m_oWeekEnd;
  }
  void Begin() {
    m_db->SetGameMode(DB::CHAMPIONSHIP);
    ASSERT_EQ(m_rm->GetCurrentRace(), m_ch);
    ASSERT_TRUE(m_ch->Start());
    ASSERT_EQ(m_rm->GetCurrentWeekEnd(), m_we);
  }
  // The championship's weekend of the current event, to its first session.
  void PrepareEvent() {
    m_ch->Prepare();
    ASSERT_EQ(m_db->m_eGameMode, DB::WEEKEND);
    ASSERT_EQ(Session(), DB::FREE_PRACTICE_1);
    ASSERT_EQ(m_rm->GetCurrentRace(), m_we->GetSession(DB::FREE_PRACTICE_1));
  }
  uint32_t TotalPoints() const {
    uint32_t sum = 0;
    for (const auto& p : m_ch->m_aoStandings) sum += p.m_uPoints;
    return sum;
  }
  // What a race of the history gives out.
  static uint32_t RacePoints(const CDB_EventHistory::SKD_RaceRankingItem* items) {
    uint32_t sum = 0;
    for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i)
      if (items[i].m_fRaceTime != -1.f) sum += CDB_Championship::PointsFor(items[i].m_uPosition);
    return sum;
  }
  bool CupLocked() const {
    const CDB_Cup* cup = m_db->m_poShop->m_oCups.FindCup(SDB_Key("ChampionshipCup"));
    return !cup || cup->m_bLocked;
  }
  CDB_Championship* m_ch = nullptr;
};

}  // namespace

TEST_F(Championship, CalendarFromTheSampleData) {
  const CDB_ChampionshipEventList* events = m_db->m_poChampionshipEvents;
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->GetCount(), 3u);
  const char* tracks[] = {"Valverde", "LagoNero", "TestRing"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events->GetItem(i)->m_poTrack, m_db->m_poTracks->FindByKey(tracks[i])) << i;
    EXPECT_FALSE(events->GetItem(i)->GetDate().IsUnset()) << i;
  }
  EXPECT_EQ(events->GetItem(0)->GetWeekday().m_iWeekday, 6);
}

// Points by finishing position, a retired rider's nothing, and race 1 not
// counted again when the weekend ends.
TEST_F(Championship, ScoringFromTheHistory) {
  Begin();
  CDB_EventHistory* h = m_ch->GetHistory(0);
  ASSERT_NE(h, nullptr);
  const struct {
    const char* rider;
    uint8_t p1;
    float t1;
    uint8_t p2;
    float t2;
    uint32_t afterRace1, afterRace2;
  } cases[] = {{"R_Castell", 0, 1000.f, 0, 1000.f, 25, 50},  {"R_Morandi", 14, 1100.f, 15, 1100.f, 1, 1},
               {"R_Okafor", 1, -1.f, 2, 1020.f, 0, 16},      {"R_Sato", 30, -1.f, 3, -1.f, 0, 0}};
  for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
    h->m_aoRace1[i] = CDB_EventHistory::SKD_RaceRankingItem();
    h->m_aoRace2[i] = CDB_EventHistory::SKD_RaceRankingItem();
  }
  // Race 1 over (session 11): race 2 has no times yet.
  int slot = 0;
  for (const auto& c : cases) {
    h->m_aoRace1[slot].m_oPilot = h->m_aoRace2[slot].m_oPilot = SDB_Key(c.rider);
    h->m_aoRace1[slot].m_uPosition = c.p1, h->m_aoRace1[slot].m_fRaceTime = c.t1;
    ++slot;
  }
  m_db->m_eRaceSession = DB::RACE_2;
  m_ch->UpdateStandings();
  for (const auto& c : cases) EXPECT_EQ(m_ch->GetPilotPoints(SDB_Key(c.rider)), c.afterRace1) << c.rider;
  // Race 2 over (session 12): race 1 is not counted again.
  slot = 0;
  for (const auto& c : cases) {
    h->m_aoRace2[slot].m_uPosition = c.p2, h->m_aoRace2[slot].m_fRaceTime = c.t2;
    ++slot;
  }
  m_db->m_eRaceSession = DB::SESSION_END;
  m_ch->UpdateStandings();
  for (const auto& c : cases) EXPECT_EQ(m_ch->GetPilotPoints(SDB_Key(c.rider)), c.afterRace2) << c.rider;
  EXPECT_EQ(m_ch->GetPilotAtPosition(0), Rider("R_Castell"));
  EXPECT_EQ(m_ch->GetPilotPosition(SDB_Key("R_Castell")), 1);
  EXPECT_EQ(m_ch->GetPilotPosition(SDB_Key("nobody")), 0);
  EXPECT_EQ(m_ch->GetPilotAtPosition(27), nullptr);
  // Riders equal on points keep their previous order.
  std::vector<const CDB_Pilot*> zero;
  for (const auto& p : m_ch->m_aoStandings)
    if (p.m_uPoints == 0) zero.push_back(p.m_poPilot);
  m_ch->UpdateStandings();
  std::vector<const CDB_Pilot*> again;
  for (const auto& p : m_ch->m_aoStandings)
    if (p.m_uPoints == 0) again.push_back(p.m_poPilot);
  EXPECT_EQ(zero, again);
}

// The whole season: the first event partly ridden, every race scored once,
// the history filled, a save in the middle of the second event reloaded,
// and the cup only for a player who leads at the end.
TEST_F(Championship, WholeSeasonWithASaveInTheMiddle) {
  Begin();
  const uint32_t events = m_ch->GetEventCount();
  ASSERT_EQ(events, 3u);
  for (uint32_t e = 0; e < events; ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(m_ch->m_uEventIndex, e);
    const CDB_ChampionshipEvent* ev = m_db->m_poChampionshipEvents->GetItem(e);
    EXPECT_EQ(m_rm->m_poTrack, ev->m_poTrack);
    PrepareEvent();
    EXPECT_EQ(m_we->m_oDate, ev->GetDate().SubtractDays(2));
    const uint32_t before = TotalPoints();
    if (e == 0) {
      Ride(99.f);  // free practice 1
      Ride(98.f);  // qualifying 1
    }
    m_we->SimulateUntil(DB::RACE_1);
    EXPECT_EQ(TotalPoints(), before);  // nothing scored before the races
    m_we->SimulateUntil(DB::RACE_2);
    const CDB_EventHistory* h = m_ch->GetHistory(e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->m_oEvent, ev->m_oKey);
    EXPECT_EQ(TotalPoints(), before + RacePoints(h->m_aoRace1));
    EXPECT_FALSE(h->m_oSuperpoleWinner.IsEmpty());
    EXPECT_EQ(h->m_oSuperpoleWinner, m_we->GetSuperpoleFinalRanking()->GetItem(0)->GetPilot()->m_oKey);

    if (e == 1) {
      // Saved in the middle of the event, cleared, and loaded.
      const std::vector<uint32_t> points = [&] {
        std::vector<uint32_t> v;
        for (const auto& p : m_ch->m_aoStandings) v.push_back(p.m_uPoints);
        return v;
      }();
      const SDB_Key firstWinner = m_ch->GetHistory(0)->m_oSuperpoleWinner;
      const float firstRaceTime = m_ch->GetHistory(0)->m_aoRace1[0].m_fRaceTime;
      const auto grid = Entries(m_we->GetSuperpoleFinalRanking());
      ASSERT_TRUE(Slot(true, 2));
      m_db->ClearGameMode();
      m_db->SetGameMode(DB::CHAMPIONSHIP);
      m_rm->Reset();
      ASSERT_EQ(m_ch->GetHistory(0), nullptr);
      ASSERT_TRUE(Slot(false, 2));
      EXPECT_EQ(m_db->m_eGameMode, DB::WEEKEND);
      ASSERT_EQ(Session(), DB::RACE_2);
      EXPECT_EQ(m_ch->m_uEventIndex, 1);
      EXPECT_EQ(m_ch->m_uLoaded, 1);
      EXPECT_EQ(m_rm->GetCurrentRace(), m_we->GetSession(DB::RACE_2));
      for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i) EXPECT_EQ(m_ch->m_aoStandings[i].m_uPoints, points[i]) << i;
      ASSERT_NE(m_ch->GetHistory(0), nullptr);
      EXPECT_EQ(m_ch->GetHistory(0)->m_oSuperpoleWinner, firstWinner);
      EXPECT_EQ(m_ch->GetHistory(0)->m_aoRace1[0].m_fRaceTime, firstRaceTime);
      ExpectSame(Entries(m_we->GetSuperpoleFinalRanking()), grid);
    }

    const uint32_t afterRace1 = TotalPoints();
    m_we->SimulateUntil(DB::SESSION_END);
    EXPECT_EQ(TotalPoints(), afterRace1 + RacePoints(m_ch->GetHistory(e)->m_aoRace2));
    // The simulated player finishes no race.
    EXPECT_EQ(m_ch->GetPilotPoints(Rider("R_Lindqvist")->m_oKey), 0u);
    for (int i = 1; i < DB::TOTAL_COMPETITORS; ++i)
      EXPECT_GE(m_ch->m_aoStandings[i - 1].m_uPoints, m_ch->m_aoStandings[i].m_uPoints);
    if (e + 1 < events) {
      EXPECT_FALSE(m_ch->IsChampion(m_ch->GetPilotAtPosition(0)));
      m_ch->NextEvent();
      m_db->SetGameMode(DB::CHAMPIONSHIP);
    }
  }
  EXPECT_TRUE(m_ch->IsChampion(m_ch->GetPilotAtPosition(0)));
  // The player trails: no cup.
  ASSERT_TRUE(CupLocked());
  m_ch->NextEvent();
  EXPECT_TRUE(CupLocked());
}

TEST_F(Championship, CupOnlyForAPlayerWhoLeadsAtTheEnd) {
  for (bool leads : {false, true}) {
    SCOPED_TRACE(leads);
    m_db->ClearGameMode();
    m_db->m_poShop->m_oCups.FindCup(SDB_Key("ChampionshipCup"))->m_bLocked = true;
    Begin();
    m_ch->m_uEventIndex = static_cast<uint8_t>(m_ch->GetEventCount() - 1);
    const int32_t at = m_ch->GetPilotPosition(Rider("R_Lindqvist")->m_oKey);
    ASSERT_GT(at, 0);
    m_ch->m_aoStandings[at - 1].m_uPoints = leads ? 100 : 10;
    m_ch->m_aoStandings[at == 1 ? 1 : 0].m_uPoints = 50;
    m_db->m_eRaceSession = DB::SESSION_END;
    m_ch->UpdateStandings();
    m_ch->NextEvent();
    EXPECT_EQ(CupLocked(), !leads);
  }
}

// A championship image with an unknown rider in its standings or a cut
// image fails and the championship keeps what it had.
TEST_F(Championship, DamagedSaveKeepsTheChampionship) {
  Begin();
  PrepareEvent();
  m_we->SimulateUntil(DB::SESSION_END);
  std::vector<uint8_t> image(m_db->GetSize(2));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(2, image.data(), static_cast<uint32_t>(image.size()), &written));
  const CDB_Pilot* leader = m_ch->GetPilotAtPosition(0);
  const uint32_t points = m_ch->m_aoStandings[0].m_uPoints;
  ASSERT_GT(points, 0u);
  EXPECT_FALSE(m_db->Load(2, image.data(), written - 8, nullptr));
  EXPECT_EQ(m_ch->GetPilotAtPosition(0), leader);
  EXPECT_EQ(m_ch->m_aoStandings[0].m_uPoints, points);
  CDB_Pilot* renamed = Rider("R_Okafor");
  renamed->m_oKey.Set("R_Renamed");
  EXPECT_FALSE(m_db->Load(2, image.data(), written, nullptr));
  renamed->m_oKey.Set("R_Okafor");
  EXPECT_EQ(m_ch->GetPilotAtPosition(0), leader);
  EXPECT_EQ(m_ch->m_aoStandings[0].m_uPoints, points);
  EXPECT_TRUE(m_db->Load(2, image.data(), written, nullptr));

  // No championship running: a failed load starts none.
  m_db->ClearGameMode();
  m_db->SetGameMode(DB::QUICKRACE);
  ASSERT_EQ(m_ch->GetHistory(0), nullptr);
  EXPECT_FALSE(m_db->Load(2, image.data(), written - 8, nullptr));
  EXPECT_EQ(m_db->m_eGameMode, DB::QUICKRACE);
  EXPECT_EQ(m_ch->GetHistory(0), nullptr);
  EXPECT_EQ(m_rm->GetCurrentWeekEnd(), m_rm->m_poWeekEnd);
}

// The award check after a weekend race the player won, and after a season
// he won (sample awards: a race-1 win of R_Castell, a title for T_Ardent).
TEST_F(Championship, AwardsForWeekEndRacesAndTheTitle) {
  CDB_AwardMng* awards = m_db->m_poAwards;
  Rider("R_Castell")->m_bLocked = false;  // a deck's rider, won earlier
  m_rm->SetPilot(Rider("R_Castell"));
  CDB_WeekEndMng* own = m_rm->m_poWeekEnd;
  m_db->SetGameMode(DB::WEEKEND);
  std::swap(m_we, own);  // the plain weekend first
  m_we->Prepare();
  m_we->SimulateUntil(DB::RACE_1);
  EXPECT_EQ(awards->CheckAwards(), 0);  // no race run yet
  Ride(95.f, 0.f, true, 900.f);
  ASSERT_EQ(Session(), DB::RACE_2);
  ASSERT_EQ(m_rm->m_poPilot, Rider("R_Castell"));
  ASSERT_EQ(m_we->GetRaceFinalRanking(DB::RACE_1)->GetPosition(Rider("R_Castell")), 0);
  EXPECT_EQ(awards->CheckAwards(), 1);
  EXPECT_EQ(awards->CheckAwards(), 0);  // given once
  std::swap(m_we, own);
  m_db->ClearGameMode();

  Begin();
  m_ch->m_uEventIndex = static_cast<uint8_t>(m_ch->GetEventCount());
  EXPECT_EQ(awards->CheckAwards(), 0);  // not finished
  m_ch->m_bChampionshipFinished = true;
  const int32_t at = m_ch->GetPilotPosition(Rider("R_Castell")->m_oKey);
  ASSERT_GT(at, 0);
  std::swap(m_ch->m_aoStandings[0], m_ch->m_aoStandings[at - 1]);
  EXPECT_EQ(awards->CheckAwards(), 1);
}

// The slot headers of weekend and championship saves.
TEST_F(Championship, SaveHeadersNameTheEventAndTheLeaders) {
  Begin();
  PrepareEvent();
  m_we->SimulateUntil(DB::SESSION_END);
  SKD_ChampStamp champ{};
  ASSERT_TRUE(KD_GetSaveHeaderSource()->GetChampStamp(&champ));
  EXPECT_EQ(champ.eventId, SDB_Key("EV_Valverde").m_iKey);
  EXPECT_EQ(champ.trackId, SDB_Key("Valverde").m_iKey);
  EXPECT_EQ(champ.riderId, SDB_Key("R_Lindqvist").m_iKey);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(champ.topRiders[i], m_ch->GetPilotAtPosition(i)->m_oKey.m_iKey) << i;
  EXPECT_EQ(champ.raceSession, DB::SESSION_END);
  EXPECT_EQ(champ.score, 0);
  // The event's name and date for the header texts; no event, no texts.
  CKD_SlotText name, date;
  ASSERT_TRUE(KD_GetSaveHeaderSource()->SetChampEvent(champ.eventId, &name, &date));
  EXPECT_EQ(name.GetKind(), CKD_SlotText::KIND_DB_TEXT);
  EXPECT_TRUE(date.IsLiteral("14/09/2008"));
  CKD_SlotText untouched;
  EXPECT_FALSE(KD_GetSaveHeaderSource()->SetChampEvent(SDB_Key("EV_Nowhere").m_iKey, &name, &untouched));
  EXPECT_EQ(untouched.GetKind(), CKD_SlotText::KIND_NONE);
  SKD_WeekEndStamp weekend{};
  m_db->ClearGameMode();
  m_db->SetGameMode(DB::WEEKEND);
  m_rm->m_poWeekEnd->Prepare();
  ASSERT_TRUE(KD_GetSaveHeaderSource()->GetWeekEndStamp(&weekend));
  EXPECT_EQ(weekend.raceSession, DB::FREE_PRACTICE_1);
  EXPECT_EQ(weekend.weather, m_rm->m_poWeekEnd->GetCurrentSessionWeather());
  EXPECT_EQ(weekend.teamId, SDB_Key("T_Falco").m_iKey);
}

// Goals counted over one championship start again with a new one; a
// championship loaded from a save goes on with the progress it had.
TEST_F(Championship, NewSeasonResetsItsGoalsAndALoadKeepsThem) {
  DB_AchievementMng* goals = m_db->m_poAchievements;
  ASSERT_NE(goals, nullptr);
  // Goals the weekend leaves alone: the seasonal ones and one of neither kind.
  std::vector<DB_SimpleAchievement*> seasonal, others;
  for (uint32_t i = 0; i < goals->GetCount(); ++i)
    if (auto* a = dynamic_cast<DB_SimpleAchievement*>(goals->GetItem(i)); a && !a->m_uResetWeekEnd)
      (a->m_uResetChampionship ? seasonal : others).push_back(a);
  ASSERT_FALSE(seasonal.empty());
  ASSERT_FALSE(others.empty());
  auto setAll = [&](int32_t n) {
    for (auto* a : seasonal) a->m_iCompleted = n;
    others[0]->m_iCompleted = n;
  };
  setAll(1);
  Begin();
  for (const auto* a : seasonal) EXPECT_EQ(a->m_iCompleted, 0);
  EXPECT_EQ(others[0]->m_iCompleted, 1);

  setAll(1);
  PrepareEvent();
  m_we->SimulateUntil(DB::RACE_1);
  ASSERT_TRUE(Slot(true, 2));
  m_db->ClearGameMode();
  m_db->SetGameMode(DB::CHAMPIONSHIP);
  m_rm->Reset();
  ASSERT_TRUE(Slot(false, 2));
  ASSERT_NE(m_ch->GetHistory(0), nullptr);
  for (const auto* a : seasonal) EXPECT_EQ(a->m_iCompleted, 1);
  EXPECT_EQ(others[0]->m_iCompleted, 1);
}
