// The pages shown while the menus load after a race, on the game's own
// pages (built into bin/Menu) over the sample database: the quick race's
// result table with its paging by itself and by the arrows, the player's
// own line, and the time attack's best times as they stood before the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/menus/exit/CKD_ZVExitQuickRaceLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitTimeAttackLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitWELoading.h"
#include "gamelib/menus/front/CKD_ZVLoadingCh.h"
#include "gamelib/menus/front/CKD_ZVLoadingChExit.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTransition.h"

using namespace menutest;

namespace {

class ExitServices : public IKD_FrontServices {
 public:
  int32_t GetGameMode() override { return mode; }
  bool UsesImperialUnits() override { return imperial; }
  int32_t mode = DB::QUICKRACE;
  bool imperial = false;
};

class ExitScreens : public MenuFixture {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "Menu/loading_exit_qrace.mwf"}, &m_oldCwd));
    MenuFixture::SetUp();
    m_previous = SetFrontServices(&m_services);
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    m_races = CDB_RaceMng::Instance();
    ASSERT_NE(m_races, nullptr);
  }
  void TearDown() override {
    MenuFixture::TearDown();
    KD_SetRaceSide(nullptr);
    dbtest::UnloadGameDatabase();
    SetFrontServices(m_previous);
    std::filesystem::current_path(m_oldCwd);
  }

  // A quick race of n riders run and left: rider i of the rider list
  // finishes i-th, a second behind the one before; the player rides as
  // rider `player`.
  void RunQuickRace(int riders, int player) {
    m_db->SetGameMode(DB::QUICKRACE);
    m_services.mode = DB::QUICKRACE;
    CDB_QuickRace* race = m_races->m_poQuickRace;
    race->m_uOpponents = static_cast<uint8_t>(riders - 1);
    race->Prepare();
    SKD_RaceParameters* p = race->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    DeleteRaceParameters(p);
    CDB_Ranking* ranking = race->GetRanking();
    ASSERT_NE(ranking, nullptr);
    for (int i = 0; i < riders; ++i) {
      CDB_RankingItem* item = ranking->GetItem(static_cast<uint32_t>(i));
      item->SetPilot(m_db->m_poPilots->GetItem(static_cast<uint32_t>(i)));
      item->m_fTotalTime = 600.0f + static_cast<float>(i);
      item->m_fBestLap = 99.0f + static_cast<float>(i) / 10.0f;
      item->m_uLaps = static_cast<uint8_t>(race->ComputeLaps());
    }
    m_races->m_poPilot = m_db->m_poPilots->GetItem(static_cast<uint32_t>(player));
    race->Leave();
  }
  template <class T>
  T* Open(const char* name) {
    const int id = Player().Load(name, 0, &ZMainCallback, 0, 0);
    EXPECT_NE(0, id) << name;
    m_movie = id ? Player().GetFlashFile(id) : nullptr;
    Frame();
    return m_movie ? dynamic_cast<T*>(m_movie->GetView()) : nullptr;
  }
  // The player's return to normal mode, as the page hears it, and the
  // frames the page takes to show its buttons.
  void LoadingDone() {
    SKD_ZTransition t;
    std::snprintf(t.name, sizeof t.name, "%s", "ZMODE_TRM_ONLYR");
    m_movie->GetView()->OnTransition(&t);
    for (int i = 0; i < 10; ++i) Frame();
  }
  static std::string Text(CVOS_ZOText& text) {
    const char16_t* s = text.GetText();
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
  }
  int Raised(const std::string& name) const {
    int n = 0;
    for (const std::string& r : m_flow.raised) n += r == name;
    return n;
  }
  // The lines that show a row, and which of them shows the player's row.
  static std::string Lines(CKD_ZVExitRace* page) {
    std::string lines;
    for (int i = 0; i < CKD_ZVExitRace::kLines; ++i)
      lines += page->PlayerRow(i).IsActiveWish() ? 'P' : page->NormalRow(i).IsActiveWish() ? 'x' : '.';
    return lines;
  }

  std::filesystem::path m_oldCwd;
  ExitServices m_services;
  IKD_FrontServices* m_previous = nullptr;
  CDB_QRBDatabase* m_db = nullptr;
  CDB_RaceMng* m_races = nullptr;
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(ExitScreens, TheQuickRaceTablePagesByItselfThenByTheArrows) {
  const struct {
    int riders;
    int player;
    const char* pagesCount;
    std::vector<int> autoPages;  // the page offsets every nine seconds
    const char* firstPage;
    const char* lastPage;
  } cases[] = {
      {10, 3, "1", {0, 0, 0}, "xxxPxxxxxx", "xxxPxxxxxx"},
      {20, 12, "2", {10, 0, 10}, "xxxxxxxxxx", "xxPxxxxxxx"},
      {25, 0, "3", {10, 20, 10, 0, 10}, "Pxxxxxxxxx", "xxxxx....."},
  };
  for (const auto& c : cases) {
    m_flow.raised.clear();
    RunQuickRace(c.riders, c.player);
    auto* page = Open<CKD_ZVExitQuickRaceLoading>("Menu\\loading_exit_qrace.mwf");
    ASSERT_NE(nullptr, page) << c.riders;
    EXPECT_EQ(c.pagesCount, Text(page->PageCountText())) << c.riders;
    EXPECT_EQ(c.firstPage, Lines(page)) << c.riders;
    EXPECT_FALSE(page->PcButton(CVOS_ZView::kConfirm).IsShown(true));
    // While the menus load the pages turn every nine seconds.
    for (int offset : c.autoPages) {
      page->Update(CKD_ZVExitRace::kPagingInterval);
      EXPECT_EQ(offset, page->GetPageOffset()) << c.riders;
    }
    while (page->GetPageOffset() > 0) page->Update(CKD_ZVExitRace::kPagingInterval);
    LoadingDone();
    EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsShown(true)) << c.riders;
    // Confirm holds the focus, the arrows beside it or not.
    const CKD_ZNavigationObj* focus = page->GetNavigationMng()->GetFocus();
    EXPECT_STREQ("PCBTN_CONFIRM", focus ? focus->GetName() : "none") << c.riders;
    const bool paged = c.riders > CKD_ZVExitRace::kLines;
    EXPECT_EQ(paged, page->NextArrow().IsShown(true)) << c.riders;
    EXPECT_EQ(!paged, page->IsAutoPaging()) << c.riders;
    EXPECT_EQ(0, Raised("ZMODE_NORMAL"));
    // Right to the last page; one more right changes nothing; the timer
    // no longer turns pages.
    const int last = (c.riders - 1) / CKD_ZVExitRace::kLines * CKD_ZVExitRace::kLines;
    for (int i = 0; i <= last / CKD_ZVExitRace::kLines; ++i) Press(CKD_ZInputMng::kPovRight);
    EXPECT_EQ(last, page->GetPageOffset()) << c.riders;
    EXPECT_EQ(c.lastPage, Lines(page)) << c.riders;
    EXPECT_EQ(std::to_string(last / 10 + 1), Text(page->PageText())) << c.riders;
    EXPECT_FALSE(page->NextArrow().IsActiveWish()) << c.riders;
    page->Update(CKD_ZVExitRace::kPagingInterval);
    EXPECT_EQ(last, page->GetPageOffset()) << c.riders;
    Press(CKD_ZInputMng::kPovLeft);
    EXPECT_EQ(last > 0 ? last - 10 : 0, page->GetPageOffset()) << c.riders;
    Press(CKD_ZInputMng::kOk);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(1, Raised("ZMODE_NORMAL")) << c.riders;
    Player().UnloadAll();
    Frame();
    Frame();
  }
}

// A click on a page arrow turns the page as left or right do; it neither
// confirms the table nor takes the focus from confirm.
TEST_F(ExitScreens, ClickedArrowsTurnThePagesAndOnlyConfirmLeaves) {
  RunQuickRace(25, 0);
  auto* page = Open<CKD_ZVExitQuickRaceLoading>("Menu\\loading_exit_qrace.mwf");
  ASSERT_NE(nullptr, page);
  LoadingDone();
  ASSERT_TRUE(page->NextArrow().IsShown(true));
  const struct {
    bool next;
    int offset;
  } clicks[] = {{true, 10}, {true, 20}, {false, 10}};
  for (const auto& c : clicks) {
    ASSERT_TRUE(Click((c.next ? page->NextArrow() : page->PreviousArrow()).GetPlacedObj()));
    EXPECT_EQ(c.offset, page->GetPageOffset());
    const CKD_ZNavigationObj* focus = page->GetNavigationMng()->GetFocus();
    EXPECT_STREQ("PCBTN_CONFIRM", focus ? focus->GetName() : "none");
  }
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(0, Raised("ZMODE_NORMAL"));
  ASSERT_TRUE(Click(page->PcButton(CVOS_ZView::kConfirm).GetPlacedObj()));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(1, Raised("ZMODE_NORMAL"));
}

TEST_F(ExitScreens, TheQuickRaceRowsShowPlacesTimesAndGaps) {
  RunQuickRace(12, 1);
  auto* page = Open<CKD_ZVExitQuickRaceLoading>("Menu\\loading_exit_qrace.mwf");
  ASSERT_NE(nullptr, page);
  // The winner's gap is its own time, without a sign; the others' the
  // difference to it; the player's best lap is the page's lap record.
  EXPECT_FLOAT_EQ(600.0f, page->Record(0).gap);
  EXPECT_EQ(0, page->Record(0).gapSignShown);
  EXPECT_FLOAT_EQ(3.0f, page->Record(3).gap);
  EXPECT_EQ(1, page->Record(3).gapSignShown);
  EXPECT_EQ(1, page->Record(1).noGapSign);
  EXPECT_EQ(0, page->Record(2).noGapSign);
  EXPECT_EQ(0, page->Record(11).lapsBehind);
  EXPECT_EQ(-1, page->Record(12).position);
  EXPECT_EQ("xPxxxxxxxx", Lines(page));
  EXPECT_EQ("9", Text(page->LapRecord().Seconds()).substr(1, 1));
  // A time is not a gap: the best lap and the rows' times have no sign on
  // the page to show, the gaps have theirs.
  EXPECT_EQ(nullptr, page->LapRecord().Sign().GetPlacedObj());
  EXPECT_NE(nullptr, page->LapRecord().Seconds().GetPlacedObj());
  for (int line = 0; line < CKD_ZVExitRace::kLines; ++line)
    for (CKD_ZOStandingRow* row : {&page->NormalRow(line), &page->PlayerRow(line)}) {
      EXPECT_EQ(nullptr, row->Time().Sign().GetPlacedObj()) << line;
      EXPECT_NE(nullptr, row->Time().Seconds().GetPlacedObj()) << line;
      EXPECT_NE(nullptr, row->Gap().Sign().GetPlacedObj()) << line;
    }
}

TEST_F(ExitScreens, GapsAreTakenInWholeHundredths) {
  const struct {
    float time, reference, gap;
  } cases[] = {{61.234f, 60.0f, 1.23f}, {60.005f, 60.0f, 0.01f}, {59.0f, 60.0f, -1.0f}, {0.0f, 0.0f, 0.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(c.gap, CKD_ZVExitRace::GapOf(c.time, c.reference)) << c.time << " " << c.reference;
}

TEST_F(ExitScreens, TheTimeAttackTableShowsThePlaceTheRunTook) {
  LapsRaceSide side;
  KD_SetRaceSide(&side);
  m_db->SetGameMode(DB::TIMEATTACK);
  m_services.mode = DB::TIMEATTACK;
  CDB_TimeAttack* race = m_races->m_poTimeAttack;
  ASSERT_EQ(race, m_races->GetCurrentRace());
  CDB_Track* track = race->CurrentTrack();
  ASSERT_NE(track, nullptr);
  CDB_Pilot* player = m_races->m_poPilot;
  CDB_Pilot* other = m_db->m_poPilots->GetItem(5);
  ASSERT_TRUE(player && other && player != other);
  race->m_eWeather = DB::WEATHER_SUNNY;
  const struct {
    std::vector<float> laps;
    int place;  // 1-based; 0 when the run's best is not among the ten
    const char* lines;
  } cases[] = {
      {{200.0f, 150.0f}, 0, "xxxxxxxxxx"},
      {{120.0f, 101.5f}, 3, "xxPxxxxxxx"},
      {{99.5f}, 1, "Pxxxxxxxxx"},
      // The time the player set before stays the old entry; the run's
      // equal lap comes after it.
      {{105.0f}, 7, "xxxxxxPxxx"},
  };
  for (const auto& c : cases) {
    // Ten dry times, 100 to 109 seconds, another rider's but the 105.
    for (int h = 0; h < SDB_RecordsMng::kRecords; ++h) {
      SKD_TrackRecord& r = track->m_oDry.m_aoRecords[h];
      r.m_fTime = 100.0f + static_cast<float>(h);
      r.m_oDriver = (h == 5 ? player : other)->m_oMenu.m_oTexts;
    }
    side.laps = c.laps;
    race->Leave();
    auto* page = Open<CKD_ZVExitTimeAttackLoading>("Menu\\loading_exit_tattack.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_FALSE(track->HasBestTimesSnapshot());
    EXPECT_EQ(c.place != 0, page->PlaceText().IsVisibleWish()) << c.laps.back();
    EXPECT_EQ(c.place != 0, page->PlayerLogo().IsVisibleWish()) << c.laps.back();
    if (c.place) {
      EXPECT_EQ(std::to_string(c.place), Text(page->PlaceText()));
    }
    EXPECT_EQ(c.lines, Lines(page)) << c.laps.back();
    // The best time has no gap; the others their difference to it.
    EXPECT_EQ(CKD_ZOTime::kNoTime, page->Record(0).gap);
    EXPECT_FLOAT_EQ(page->Records().m_aoRecords[4].m_fTime - page->Records().m_aoRecords[0].m_fTime,
                    page->Record(4).gap);
    LoadingDone();
    EXPECT_FALSE(page->NextArrow().IsShown(true));
    EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsShown(true));
    Press(CKD_ZInputMng::kPovRight);
    EXPECT_EQ(0, page->GetPageOffset());
    Player().UnloadAll();
    Frame();
    Frame();
  }
}

// The game opens the exit page while the race is still there and leaves
// the run only after it: the page takes the run's laps itself, and leaving
// then adds them no second time.
TEST_F(ExitScreens, TheTimeAttackPageOpenedBeforeTheRunIsLeftShowsItsPlace) {
  LapsRaceSide side;
  KD_SetRaceSide(&side);
  m_db->SetGameMode(DB::TIMEATTACK);
  m_services.mode = DB::TIMEATTACK;
  CDB_TimeAttack* race = m_races->m_poTimeAttack;
  CDB_Track* track = race->CurrentTrack();
  ASSERT_NE(track, nullptr);
  CDB_Pilot* other = m_db->m_poPilots->GetItem(5);
  race->m_eWeather = DB::WEATHER_SUNNY;
  for (int h = 0; h < SDB_RecordsMng::kRecords; ++h) {
    track->m_oDry.m_aoRecords[h].m_fTime = 100.0f + static_cast<float>(h);
    track->m_oDry.m_aoRecords[h].m_oDriver = other->m_oMenu.m_oTexts;
  }
  race->Prepare();
  side.laps = {120.0f, 101.5f};
  auto* page = Open<CKD_ZVExitTimeAttackLoading>("Menu\\loading_exit_tattack.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(page->PlaceText().IsVisibleWish());
  EXPECT_EQ("3", Text(page->PlaceText()));
  EXPECT_EQ("xxPxxxxxxx", Lines(page));
  Player().UnloadAll();
  Frame();
  race->Leave();
  EXPECT_FALSE(track->HasBestTimesSnapshot());
  EXPECT_EQ(101.5f, track->GetBestTimeEntry(2, DB::WEATHER_SUNNY)->m_fTime);
  EXPECT_EQ(102.0f, track->GetBestTimeEntry(3, DB::WEATHER_SUNNY)->m_fTime);  // the lap once
}

TEST_F(ExitScreens, TheChallengeLoadingShowsTheGoalsStillOpenAndTwoAids) {
  m_db->SetGameMode(DB::CHALLENGE);
  m_services.mode = DB::CHALLENGE;
  CDB_ChallengeRace* race = m_races->GetChallengeRace();
  ASSERT_NE(race, nullptr);
  race->SetChallenge(0, 0);
  CDB_Challenge* challenge = race->GetChallenge();
  ASSERT_NE(challenge, nullptr);
  // Two of the board's medals won.
  m_db->m_poChallenges->GetItem(0)->GetChallenge(1)->m_iBestMedal = CDB_Challenge::SILVER;
  m_db->m_poChallenges->GetItem(1)->GetChallenge(0)->m_iBestMedal = CDB_Challenge::PLATINUM;
  const struct {
    int best;
    bool imperial;
    bool platinumOnly;
  } cases[] = {
      {CDB_Challenge::NO_MEDAL, false, false},
      {CDB_Challenge::SILVER, true, false},
      {CDB_Challenge::GOLD, false, true},
      {CDB_Challenge::PLATINUM, false, true},
  };
  for (const auto& c : cases) {
    challenge->m_iBestMedal = c.best;
    m_services.imperial = c.imperial;
    auto* page = Open<CKD_ZVLoadingCh>("Menu\\loading_ch_race.mwf");
    ASSERT_NE(nullptr, page) << c.best;
    EXPECT_EQ(c.platinumOnly, page->IsPlatinumOnly());
    // Gold won: the platinum goal takes the first line alone.
    for (int r = 0; r < CKD_ZVLoadingCh::kObjectives; ++r)
      EXPECT_EQ(!c.platinumOnly, page->Objective(r).row.IsActiveWish()) << c.best << " " << r;
    EXPECT_STREQ(c.platinumOnly ? "MOV_ob1" : "MOV_ob4", page->PlatinumRow().row.GetName());
    EXPECT_EQ(c.platinumOnly, page->PlatinumRow().row.IsVisibleWish()) << c.best;
    EXPECT_NE(nullptr, page->PlatinumRow().row.GetPlacedObj()) << c.best;
    EXPECT_EQ(CDB_Challenge::PLATINUM, static_cast<int>(page->PlatinumRow().medal.GetCurrentItem()));
    EXPECT_EQ(2u, page->Objective(2).medal.GetCurrentItem());
    // The goal in the player's units.
    const CDB_Challenge::SMedal& bronze = challenge->m_aoMedals[0];
    const CDB_TextEntry& goal = c.imperial ? bronze.m_oEnglishText : bronze.m_oStandardText;
    if (!c.platinumOnly) {
      EXPECT_EQ(static_cast<uint32_t>(goal.m_iEntry), page->Objective(0).text.GetKey());
    }
    // The first two of the aids the challenge names, in the table's order:
    // braking power before help on start; traction control and the rules
    // have no line left.
    EXPECT_EQ(9, page->AidLine(1).GetColumn());
    EXPECT_EQ(1, page->AidLine(0).GetColumn());
    EXPECT_TRUE(page->AidLine(0).IsActiveWish() && page->AidLine(1).IsActiveWish());
    EXPECT_NE(nullptr, page->AidLine(1).GetPlacedObj());
    // The board: won medals show their big picture, others none.
    EXPECT_TRUE(page->BoardMedal(0, 1).medal.IsActiveWish());
    EXPECT_EQ(5u, page->BoardMedal(0, 1).medal.GetCurrentItem());
    EXPECT_EQ(7u, page->BoardMedal(1, 0).medal.GetCurrentItem());
    EXPECT_FALSE(page->BoardMedal(1, 1).medal.IsActiveWish());
    EXPECT_FALSE(page->BoardMedal(1, 1).clip.IsVisibleWish());
    EXPECT_TRUE(page->BoardMedal(1, 0).clip.IsVisibleWish());
    // Places past the list's categories are hidden too.
    const int last = CKD_ZVLoadingCh::kBoardRows - 1;
    EXPECT_NE(nullptr, page->BoardMedal(last, 0).clip.GetPlacedObj());
    EXPECT_FALSE(page->BoardMedal(last, 0).clip.IsVisibleWish());
    EXPECT_NE(nullptr, page->BoardMedal(1, 4).clip.GetPlacedObj());
    Player().UnloadAll();
    Frame();
    Frame();
  }
}

TEST_F(ExitScreens, LeavingAChallengeShowsTheMedalWon) {
  m_db->SetGameMode(DB::TUTORIAL);
  m_services.mode = DB::TUTORIAL;
  CDB_ChallengeRace* race = m_races->GetChallengeRace();
  ASSERT_NE(race, nullptr);
  race->SetChallenge(0, 0);
  const struct {
    int medal;
    bool shown;
    uint32_t item;  // bronze, gold, platinum, silver
  } cases[] = {{CDB_Challenge::NO_MEDAL, false, 0}, {CDB_Challenge::BRONZE, true, 0},
               {CDB_Challenge::SILVER, true, 3}, {CDB_Challenge::PLATINUM, true, 2}};
  for (const auto& c : cases) {
    race->m_iLastMedal = c.medal;
    auto* page = Open<CKD_ZVLoadingChExit>("Menu\\loading_exit_ch.mwf");
    ASSERT_NE(nullptr, page) << c.medal;
    EXPECT_EQ(c.shown, page->Medal().IsActiveWish()) << c.medal;
    if (c.shown) {
      EXPECT_EQ(c.item, page->Medal().GetCurrentItem()) << c.medal;
    }
    // Without a medal the result caption is emptied; with one it keeps
    // the page's own.
    EXPECT_EQ(!c.shown, page->Result().GetKey() == CKD_ZID::Compute("EMPTY_STRING")) << c.medal;
    EXPECT_EQ(CKD_ZID::Compute("TUTORIAL"), page->Mode().GetKey());  // the tutorial's name
    LoadingDone();
    EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsShown(true));
    Player().UnloadAll();
    Frame();
    Frame();
  }
  // A challenge names its category, as the category's page did.
  m_db->SetGameMode(DB::CHALLENGE);
  m_services.mode = DB::CHALLENGE;
  race = m_races->GetChallengeRace();
  ASSERT_NE(race, nullptr);
  race->m_iCategory = 1;
  auto* page = Open<CKD_ZVLoadingChExit>("Menu\\loading_exit_ch.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(CKD_ZID::Compute("CH_TITLE"), page->Mode().GetKey());
  EXPECT_EQ(1, page->Mode().GetColumn());
  Player().UnloadAll();
  Frame();
  Frame();
}

// The weekend's pages: which sessions' tables a session shows, their
// pages and titles, and the page the screen opens on.
TEST(ExitWeekendPages, TablesPagesTitlesAndTheFirstPage) {
  const struct {
    int session;
    int counts[CKD_ZVExitWELoading::kTables];
    int pages;
    int start;                   // the page the screen opens on, from 0
    std::vector<int> titles;     // "RACE_SESSION" column of each page
    std::vector<int> firsts;     // the first place of each page
  } cases[] = {
      {2, {27, 0, 0}, 3, 0, {0, 0, 0}, {0, 10, 20}},
      // After the second qualifying: its first page, column 3; left goes
      // to the first qualifying's last page.
      {4, {20, 20, 0}, 4, 2, {2, 2, 3, 3}, {0, 10, 0, 10}},
      {4, {24, 18, 0}, 5, 3, {2, 2, 2, 3, 3}, {0, 10, 20, 0, 10}},
      // The superpole's three runs: two pages of 20, two of 16, one of 8.
      {8, {20, 16, 8}, 5, 0, {4, 4, 5, 5, 6}, {0, 10, 0, 10, 0}},
      {9, {12, 0, 0}, 2, 0, {7, 7}, {0, 10}},
      {11, {27, 27, 0}, 6, 3, {8, 8, 8, 9, 9, 9}, {0, 10, 20, 0, 10, 20}},
      // The weekend over: both races, as after race 2 (once no table at
      // all, "Page 1 of 0" under an empty title).
      {12, {27, 27, 0}, 6, 3, {8, 8, 8, 9, 9, 9}, {0, 10, 20, 0, 10, 20}},
  };
  for (const auto& c : cases) {
    CKD_ZVExitWELoading::STables tables;
    ASSERT_TRUE(CKD_ZVExitWELoading::TablesOf(c.session, &tables)) << c.session;
    CKD_ZVExitWELoading::SPage pages[CKD_ZVExitWELoading::kPages];
    int start = -1;
    ASSERT_EQ(c.pages, CKD_ZVExitWELoading::BuildPages(tables, c.counts, pages, &start)) << c.session;
    EXPECT_EQ(c.start, start) << c.session;
    for (int p = 0; p < c.pages; ++p) {
      EXPECT_EQ(c.titles[p], pages[p].titleColumn) << c.session << " page " << p;
      EXPECT_EQ(c.firsts[p], pages[p].first) << c.session << " page " << p;
      EXPECT_EQ(p + 1, pages[p].number);
    }
  }
  CKD_ZVExitWELoading::STables none;
  for (int session : {0, 1, 13}) EXPECT_FALSE(CKD_ZVExitWELoading::TablesOf(session, &none)) << session;
}

TEST_F(ExitScreens, TheWeekendPageWithoutAWeekendShowsNoRows) {
  m_db->SetGameMode(DB::QUICKRACE);
  auto* page = Open<CKD_ZVExitWELoading>("Menu\\loading_exit_racewend.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(0, page->GetPageCount());
  EXPECT_EQ("..........", Lines(page));
  LoadingDone();
  EXPECT_FALSE(page->NextArrow().IsShown(true));
  EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsShown(true));
}

}  // namespace
