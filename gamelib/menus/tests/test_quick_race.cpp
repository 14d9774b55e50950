// The mode set-up screens on the game's own pages (built into bin/Menu)
// over the sample database: the quick race's container with its mode and
// race tab, the team carousel with its swap animation and delayed
// information, the rider list that follows the team, the wrapping track
// carousel and the options; the weekend's and the championship's
// containers with their option tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeCategory.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/saves/SHeaderWeekEnd.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "gamelib/menus/challenge/CKD_ZVChCategory.h"
#include "gamelib/menus/challenge/CKD_ZVChallenge.h"
#include "gamelib/menus/champ/CVOS_ZVTabChampLoadSave.h"
#include "gamelib/menus/champ/CVOS_ZVTabRanking.h"
#include "gamelib/menus/champ/CVOS_ZVTabSessions.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/modes/CVOS_ZVChampMenu.h"
#include "gamelib/menus/modes/CVOS_ZVChampionship.h"
#include "gamelib/menus/modes/CVOS_ZVRaceMenu.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"
#include "gamelib/menus/modes/CVOS_ZVTabBikeSel.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabChampMenuGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabChampionshipGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabRaceMenuGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabTimeAttackOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTabRiderView.h"
#include "gamelib/menus/modes/CVOS_ZVTabTeamView.h"
#include "gamelib/menus/box/CKD_ZVTrack.h"
#include "gamelib/menus/box/CKD_ZVTrackInfo.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTabRiderSel.h"
#include "gamelib/menus/modes/CVOS_ZVTabTrackSel.h"
#include "gamelib/menus/modes/CVOS_ZVTabWeekEndOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTimeAttack.h"
#include "gamelib/menus/modes/CVOS_ZVWeekEnd.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "libs/genericlib/IObject.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransitionMng.h"

using namespace menutest;

namespace {

// The pit-box scene behind the menus, as the pages tell it what to show.
class RecordingBox : public RecordingBoxCamera {
 public:
  // The three overrides keep just the last pointer handed over, so a test that reads them sees the
  // page's latest call and not a history. The records stay the database's property; nothing here
  // frees them.
  void SetTeam(CDB_Team* t) override { team = t; }
  void SetPilot(CDB_Pilot* r) override { rider = r; }
  void SetTrack(CDB_Track* t) override { track = t; }
  CDB_Team* team = nullptr;
  CDB_Pilot* rider = nullptr;
  CDB_Track* track = nullptr;
};

// The tests share one mutable selection: the race manager reached through m_races and the records
// of m_db. The pages read that selection as they open and write it back as the player confirms. A
// test therefore prepares the records first, reopens the container if it was already built over
// older values, drives it with input, and then reads the records, the box recorder and the names
// raised to the flow.
class QuickRace : public MenuFixture {
 public:
  void SetUp() override {
    // Entering the game folder comes first because the paths loaded below are relative to it; the
    // folder left behind goes into m_oldCwd for the tear-down. The wrapper is needed since a fatal
    // assertion inside a helper returns from that helper and not from this method.
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "Menu/quickrace.mwf"}, &m_oldCwd));
    MenuFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    // The pages are files of the program's folder, as in the game.
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    // The game's list of graphic libraries, as the application loads it:
    // the pages find their pictures' libraries through it.
    ASSERT_TRUE(Player().GetGfxLibMng()->LoadFileList("GfxPak\\Common.xml"));
    // The race manager is fetched after the database has been loaded, and a null one stops the
    // set-up here instead of failing later in a test body.
    m_races = CDB_RaceMng::Instance();
    ASSERT_NE(m_races, nullptr);
    // The box recorder and the page factory go in before the first movie is loaded. The container
    // moves the box camera while it opens, and a test expects that very teleport to be on record
    // when its body starts; a recorder installed later would miss it.
    IKD_BoxCamera::SetInstance(&m_box);
    CKD_ZTabHandler::SetPageFactory(&ZMainCallback);
    // Load answers with an id, and zero means that the movie did not load, so the id is checked
    // before it is used to look the movie up.
    const int id = Player().Load("Menu\\quickrace.mwf", 0, &ZMainCallback, 0, 0);
    ASSERT_NE(0, id);
    // The cast yields null if the factory gave the movie a view of another class, so the assertion
    // below covers both a missing view and one of the wrong kind.
    m_container = dynamic_cast<CVOS_ZVQuickRace*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(nullptr, m_container);
    // Test bodies read the current tab and the game mode straight away, so the container gets its
    // first frames here and not in each test.
    Frame();
    Frame();
  }
  void TearDown() override {
    // The menu fixture is taken down before the things the pages lean on: the page factory, the
    // box camera, then the database. The recorder is a member of this fixture, so its address has
    // to be withdrawn before the fixture itself goes. The working folder comes last.
    MenuFixture::TearDown();
    CKD_ZTabHandler::SetPageFactory(nullptr);
    IKD_BoxCamera::SetInstance(nullptr);
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  // The container again, over the selection as it stands.
  void Reopen() {
    // Pages take their values from the selection when they are built, so a changed record shows
    // only in a new container. m_container still holds the old address from here until it is
    // assigned again below, and must not be used in between. The selection itself lives in the
    // database and survives the unloading.
    Player().UnloadAll();
    Frame();
    Frame();
    const int id = Player().Load("Menu\\quickrace.mwf", 0, &ZMainCallback, 0, 0);
    ASSERT_NE(0, id);
    m_container = dynamic_cast<CVOS_ZVQuickRace*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(nullptr, m_container);
    Frame();
    Frame();
  }
  template <class T>
  T* Page(int tab) {
    // The result is null in three cases: the container has no such tab, the tab has no page at the
    // moment, or its page is of another class than T. Callers assert on it before going on.
    CKD_ZTabHandler* handler = m_container->GetTab(tab);
    return handler ? dynamic_cast<T*>(handler->GetPage()) : nullptr;
  }
  // Browses down to a tab and enters it.
  void Enter(int tab) {
    while (m_container->GetCurrentTab() != tab) Press(CKD_ZInputMng::kPovDown);
    // Browsing alone enters nothing; this press does. The loop above ends as soon as the wanted
    // tab is current and presses nothing if it already is, so the tab has to be one that repeated
    // down presses arrive at.
    Press(CKD_ZInputMng::kOk);
  }
  // The options tab entered over a race set to grid position 14 and a
  // quarter of the laps; null when there is no quick race or no page.
  CVOS_ZVTabQuickRaceOptions* OpenOptionsOn(CDB_QuickRace** race) {
    *race = dynamic_cast<CDB_QuickRace*>(m_races->GetCurrentRace());
    // Without a quick race the caller gets null for the page as well, so its one assertion on the
    // page also guards the race pointer.
    if (!*race) return nullptr;
    (*race)->m_uStartPosition = 13;  // grid position 14
    (*race)->m_uLapsPercentage = 25;
    // The two values above are written before reopening so that the new page starts from them.
    // Grid positions are stored from zero and shown from one, hence 13 for place 14.
    Reopen();
    Enter(CVOS_ZVQuickRace::kOptionsTab);
    return Page<CVOS_ZVTabQuickRaceOptions>(CVOS_ZVQuickRace::kOptionsTab);
  }
  // One arrow press and the swap animation it plays, to its end.
  void Turn(CKD_ZVTabCarousel* page, int action) {
    // The old index is kept because a turn is over only when two things hold: the list has moved
    // on and the navigation is unlocked again. A second arrow pressed while the swap still holds
    // the lock could be lost. The list must have an item in the direction pressed, or the wait
    // runs out. The assertion ends this helper and marks the test failed, but the calling test
    // goes on.
    const int before = page->List().GetCurrent();
    Press(action);
    ASSERT_TRUE(FramesUntil([&] {
      return page->List().GetCurrent() != before && !page->GetNavigationMng()->IsLocked();
    })) << "the swap animation did not end";
  }
  // Text entries are held as signed numbers while the text widgets report unsigned keys; the cast
  // lets the two be compared directly.
  static uint32_t Key(const CDB_TextEntry& t) { return static_cast<uint32_t>(t.m_iEntry); }
  CDB_Pilot* FirstRider(const CDB_Team* team) {
    CDB_Pilot** riders = nullptr;
    // GetTeamPilots fills riders with an array that the caller has to release through
    // DB::DeleteArray. The array holds pointers only, so the first rider is read out before the
    // release and remains valid after it. A team without riders gives null.
    const uint32_t n = m_db->m_poPilots->GetTeamPilots(team, riders);
    CDB_Pilot* first = n ? riders[0] : nullptr;
    DB::DeleteArray(riders);
    return first;
  }

  // Filled in by EnterGameFolder and used once, as the last step of the tear-down.
  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
  CDB_RaceMng* m_races = nullptr;
  // Registered by address with the box camera during the set-up, so it has to stay in place for
  // the whole test.
  RecordingBox m_box;
  // Borrowed from the player, which owns the view. It changes with each Reopen and is null once a
  // derived fixture has opened another movie in its place.
  CVOS_ZVQuickRace* m_container = nullptr;
};

// Nothing is pressed before the first two checks, so the mode and the teleport come from opening
// the container alone. The press afterwards acts on the race tab, which is the current one from
// the start.
TEST_F(QuickRace, OpensInTheInstantRaceModeAndTheRaceTabPreparesTheRaceForTheFlow) {
  EXPECT_EQ(DB::INSTANTRACE, m_db->m_eGameMode);
  EXPECT_EQ(std::vector<std::string>{"MainMenu"}, m_box.teleports);
  CDB_GenericRace* race = m_races->GetCurrentRace();
  ASSERT_NE(nullptr, race);
  // The flag is raised by hand so that preparing the race has something to clear. Finding it false
  // at the end then proves that the preparation ran; a flag that was false all along would prove
  // nothing.
  race->m_bFinished = true;
  ASSERT_EQ(CVOS_ZVQuickRace::kRaceTab, m_container->GetCurrentTab());
  Press(CKD_ZInputMng::kOk);
  // The raised name arrives some frames after the press, so the list is polled instead of read at
  // once. The order matters for the last check, which looks at the race after the flow has been
  // told.
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("BTN_race", m_flow.raised.front());
  EXPECT_FALSE(race->m_bFinished) << "the race was not prepared";
}

// Covers the team tab from entry to confirm: the five rows as they open, two turns to the right,
// the late information, and then the commit. Rows count from 0 to 4 with row 2 in focus.
TEST_F(QuickRace, TheTeamCarouselTurnsShowsTheTeamLateAndCommitsTeamThenFirstRider) {
  Enter(CVOS_ZVQuickRace::kTeamTab);
  auto* page = Page<CVOS_ZVTabBikeSel>(CVOS_ZVQuickRace::kTeamTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsEditing());
  const int committed = page->GetCommittedIndex();
  CDB_TeamMng* teams = m_db->m_poTeams;
  const int count = static_cast<int>(teams->GetCount());
  // Three teams are the least for which two steps to the right end on a team other than the first
  // one without coming back to it. With two teams the second step would land on the starting team
  // and the commit would show no change.
  ASSERT_GE(count, 3);
  EXPECT_EQ(teams->IndexOf(m_races->m_poTeam), committed);
  // The carousel of five around the focus row shows its neighbours' logos,
  // not their names.
  for (int row = 0; row < 5; ++row) {
    // Rows 0 to 4 stand for offsets -2 to +2 from the focus, wrapped around the list. Adding twice
    // the count keeps the sum from going negative before the remainder is taken. With 12 teams and
    // team 0 committed, row 0 gives (0 + 0 - 2 + 24) % 12 = 10, and row 4 gives 26 % 12 = 2.
    const int index = (committed + row - 2 + 2 * count) % count;
    const CDB_Team* shown = teams->GetItem(static_cast<uint32_t>(index));
    CVOS_ZOBitmap& logo = page->ItemButton(row).Current().Image();
    ASSERT_NE(nullptr, logo.GetPlacedObj()) << "the page's buttons have no logo image";
    EXPECT_EQ(static_cast<uint32_t>(index), logo.GetCurrentItem()) << row;
    // The picture table is indexed by team and not by row: the button's current item is the team's
    // index, and the entry under that index must carry the id made from the team's logo name.
    EXPECT_EQ(CKD_ZID(KD_TeamLogoPicture(shown).c_str()).Get(), page->ItemPicture(index).id) << row;
    EXPECT_NE(nullptr, page->ItemPicture(index).sprite) << "team " << index << "'s logo is in no loaded library";
    EXPECT_EQ(nullptr, page->ItemButton(row).Current().Label().GetPlacedObj()) << row;
  }
  // The two turns use different inputs on purpose, the direction pad and then the first stick, so
  // both are shown to turn the carousel the same way.
  Turn(page, CKD_ZInputMng::kPovRight);
  Turn(page, CKD_ZInputMng::kJoy1Right);
  const int chosen = (committed + 2) % count;
  EXPECT_EQ(chosen, page->List().GetCurrent());
  CDB_Team* team = teams->GetItem(static_cast<uint32_t>(chosen));
  // The information follows 0.4 seconds after the animation's end.
  EXPECT_FALSE(page->IsInfoRefreshed());
  // The limit of one second leaves more than twice the 0.4 seconds of delay. The check just before
  // this one matters too: without it, information refreshed at once would pass unnoticed.
  EXPECT_TRUE(FramesUntil([&] { return page->IsInfoRefreshed(); }, 1.0f));
  EXPECT_EQ(Key(team->m_oTexts), page->InfoText(CVOS_ZVTabBikeSel::kTeamName).GetKey());
  ASSERT_NE(nullptr, team->m_poVehicle);
  EXPECT_EQ(Key(team->m_poVehicle->m_oTexts), page->InfoText(CVOS_ZVTabBikeSel::kBikeName).GetKey());
  // Team and bike name come from different text entries, and the bike's is read from its column 1;
  // the key alone would not tell which of the entry's texts is shown.
  EXPECT_EQ(1, page->InfoText(CVOS_ZVTabBikeSel::kBikeName).GetColumn());
  // The bike's name picture follows the team in focus.
  ASSERT_NE(nullptr, page->BikeName().GetPlacedObj());
  EXPECT_EQ(static_cast<uint32_t>(chosen), page->BikeName().GetCurrentItem());
  EXPECT_EQ(CKD_ZID(team->m_poVehicle->m_pcBrandTexture).Get(), page->BikeNamePicture(chosen).id);
  EXPECT_NE(nullptr, page->BikeNamePicture(chosen).sprite) << "the bike's name picture is in no loaded library";
  // Row 3 is the first one to the right of the focus, so it shows the team after the chosen one.
  // From team 0 of 12 the two turns choose team 2, and row 3 then holds item 3. At the end of the
  // list the remainder brings it back to item 0.
  EXPECT_EQ(static_cast<uint32_t>((chosen + 1) % count), page->ItemButton(3).Current().Image().GetCurrentItem());
  EXPECT_EQ(team, m_box.team);
  // Confirming writes the team first and then its first rider, because the rider chosen before
  // belongs to another team. Both are compared below, together with the index the page now regards
  // as committed, which is where backing out would return to.
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  EXPECT_EQ(team, m_races->m_poTeam);
  EXPECT_EQ(FirstRider(team), m_races->m_poPilot);
  EXPECT_EQ(chosen, page->GetCommittedIndex());
}

// The carousel's arrows, clicked, turn it as left and right do; an item
// beside the one in focus turns it to that item, swap after swap.
TEST_F(QuickRace, ClickedCarouselArrowsAndItemsTurnIt) {
  Enter(CVOS_ZVQuickRace::kTeamTab);
  auto* page = Page<CVOS_ZVTabBikeSel>(CVOS_ZVQuickRace::kTeamTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsEditing());
  const int count = static_cast<int>(m_db->m_poTeams->GetCount());
  const int committed = page->GetCommittedIndex();
  // Each step is an offset from the committed team, not from the click before, and the rows run in
  // sequence. The offsets go 1, 2, 1 with the arrows; row 3 adds one and gives 2; row 0 lies two
  // to the left and gives 0; row 4 lies two to the right and gives 2. Reordering the rows would
  // change the expected numbers.
  const struct {
    CKD_ZOMultiStateTextImageButton* item;  // null: an arrow
    bool right;
    int step;
  } clicks[] = {{nullptr, true, 1},
                {nullptr, true, 2},
                {nullptr, false, 1},
                {&page->ItemButton(3), true, 2},
                {&page->ItemButton(0), false, 0},
                {&page->ItemButton(4), true, 2}};
  for (const auto& c : clicks) {
    // A null item selects one of the arrows, and only then does the flag for the direction count.
    // It is filled in for the item rows as well but is not read there.
    CKD_ZPlacedObj* clicked = c.item ? c.item->Current().GetPlacedObj()
                                     : (c.right ? page->RightArrow() : page->LeftArrow()).Current().GetPlacedObj();
    ASSERT_TRUE(Click(clicked));
    ASSERT_TRUE(FramesUntil([&] {
      // An item two places away is reached in two swaps, so the wait is for the final index with
      // the navigation unlocked. Waiting for a mere change of index would stop after the first
      // swap.
      return page->List().GetCurrent() == (committed + c.step) % count && !page->GetNavigationMng()->IsLocked();
    })) << "the carousel did not turn to " << c.step;
  }
  // The clicks must neither leave the tab nor reach the flow as if the player had confirmed.
  EXPECT_TRUE(page->IsEditing());
  EXPECT_TRUE(m_flow.raised.empty());
}

// The wheel turns what the keys turn: the tabs while browsing them (as up
// and down), the carousel of the tab entered (as left and right); the
// pointer resting over an item beside the one in focus lights nothing.
TEST_F(QuickRace, TheWheelBrowsesTheTabsAndTurnsTheCarousel) {
  ASSERT_EQ(CVOS_ZVQuickRace::kRaceTab, m_container->GetCurrentTab());
  // A negative notch goes forward: down one tab here, and one item to the right once the carousel
  // is entered.
  Wheel(-1);
  EXPECT_EQ(CVOS_ZVQuickRace::kTeamTab, m_container->GetCurrentTab());
  Press(CKD_ZInputMng::kOk);
  auto* page = Page<CVOS_ZVTabBikeSel>(CVOS_ZVQuickRace::kTeamTab);
  ASSERT_NE(nullptr, page);
  // The carousel is left alone until the tab is being edited and the navigation is unlocked, so
  // that the first notch below does not fall into the entering itself.
  ASSERT_TRUE(FramesUntil([&] { return page->IsEditing() && !page->GetNavigationMng()->IsLocked(); }));
  const int count = static_cast<int>(m_db->m_poTeams->GetCount());
  const int committed = page->GetCommittedIndex();
  // The notches -1, 1, 1 move the list by +1, -1, -1. That is one item to the left in sum, which
  // is where the index (committed + count - 1) % count near the end of the test comes from.
  for (const int notches : {-1, 1, 1}) {
    const int before = page->List().GetCurrent();
    Wheel(notches);
    ASSERT_TRUE(FramesUntil([&] {
      // Subtracting the notch turns its sign into the direction of the list, and the added count
      // keeps the sum from going below zero. From item 0 of 12, a notch of 1 gives (0 - 1 + 12) %
      // 12 = 11.
      return page->List().GetCurrent() == (before - notches + count) % count &&
             !page->GetNavigationMng()->IsLocked();
    })) << "the carousel did not turn for " << notches;
  }
  EXPECT_EQ(CVOS_ZVQuickRace::kTeamTab, m_container->GetCurrentTab()) << "the wheel browsed the tabs meanwhile";
  // The focus is remembered before the pointer moves, so the comparison after the motion shows
  // that resting over a neighbour neither took the focus nor turned the list.
  CKD_ZNavigationObj* focus = page->GetNavigationMng()->GetFocus();
  ASSERT_TRUE(MoveOver(page->ItemButton(3).Current().GetPlacedObj()));
  EXPECT_EQ(focus, page->GetNavigationMng()->GetFocus());
  EXPECT_EQ((committed + count - 1) % count, page->List().GetCurrent());
  EXPECT_TRUE(page->IsEditing());
  EXPECT_TRUE(m_flow.raised.empty());
}

// The pointer over a tab browses to it, as the keys would; OK then enters
// what the pointer lit. Nothing is entered or raised by the motion alone.
TEST_F(QuickRace, ThePointerOverATabBrowsesToItAndOkEntersIt) {
  ASSERT_EQ(CVOS_ZVQuickRace::kRaceTab, m_container->GetCurrentTab());
  ASSERT_TRUE(MoveOver(m_container->TabButton(CVOS_ZVQuickRace::kTrackTab).Current().GetPlacedObj()));
  EXPECT_EQ(CVOS_ZVQuickRace::kTrackTab, m_container->GetCurrentTab());
  // Current and active are two different states: the pointer made the tab current, but its page is
  // not entered until OK is pressed.
  EXPECT_FALSE(m_container->IsCurrentTabActive());
  EXPECT_TRUE(m_flow.raised.empty());
  Press(CKD_ZInputMng::kOk);
  // The wait is for the active state, after which the current tab is checked again, so an OK that
  // went to the race tab would show up here and in the raised names.
  ASSERT_TRUE(FramesUntil([&] { return m_container->IsCurrentTabActive(); }));
  EXPECT_EQ(CVOS_ZVQuickRace::kTrackTab, m_container->GetCurrentTab());
  EXPECT_TRUE(m_flow.raised.empty());
}

// No team of the sample is assumed to be empty, so the test empties one itself. The team next to
// the committed one is used because a single turn to the right reaches it.
TEST_F(QuickRace, ConfirmingATeamWithoutRidersKeepsTheSelection) {
  CDB_TeamMng* teams = m_db->m_poTeams;
  const int count = static_cast<int>(teams->GetCount());
  const int committed = teams->IndexOf(m_races->m_poTeam);
  ASSERT_GE(committed, 0);
  // The remainder wraps to the first team if the committed one is last, just as the carousel does
  // for the turn made further down.
  CDB_Team* empty = teams->GetItem(static_cast<uint32_t>((committed + 1) % count));
  CDB_Pilot** riders = nullptr;
  const uint32_t n = m_db->m_poPilots->GetTeamPilots(empty, riders);
  // The riders are moved to the current team and not set to none, so each still has a team. The
  // array is a separate list of pointers, so changing a rider's team does not disturb the loop
  // over it.
  for (uint32_t i = 0; i < n; ++i) riders[i]->m_poTeam = m_races->m_poTeam;
  DB::DeleteArray(riders);
  // Kept to show later that the refused confirm left the rider alone as well as the team.
  CDB_Pilot* rider = m_races->m_poPilot;
  ASSERT_NE(nullptr, rider);
  // The container built during the set-up saw the old roster, so it is opened again over the
  // changed one.
  Reopen();
  Enter(CVOS_ZVQuickRace::kTeamTab);
  auto* page = Page<CVOS_ZVTabBikeSel>(CVOS_ZVQuickRace::kTeamTab);
  ASSERT_NE(nullptr, page);
  Turn(page, CKD_ZInputMng::kPovRight);
  // The rider line belongs to the delayed information. Checked earlier, it could still describe
  // the team that was in focus before the turn.
  ASSERT_TRUE(FramesUntil([&] { return page->IsInfoRefreshed(); }, 1.0f));
  EXPECT_FALSE(page->RiderText(0).IsActiveWish()) << "a team without riders shows no rider";
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  // The confirm does end the editing, but nothing is written: team and rider stay, and the list
  // itself turns back to the committed team instead of staying on the one that was refused.
  EXPECT_NE(empty, m_races->m_poTeam);
  EXPECT_EQ(rider, m_races->m_poPilot);
  EXPECT_EQ(committed, page->GetCommittedIndex());
  EXPECT_EQ(committed, page->List().GetCurrent());
}

// The turn changes only what the page shows. Leaving with cancel must therefore find the race
// manager untouched and bring the list back to the committed index.
TEST_F(QuickRace, BackingOutOfTheTeamTabShowsTheCommittedTeamAgain) {
  CDB_Team* before = m_races->m_poTeam;
  Enter(CVOS_ZVQuickRace::kTeamTab);
  auto* page = Page<CVOS_ZVTabBikeSel>(CVOS_ZVQuickRace::kTeamTab);
  ASSERT_NE(nullptr, page);
  Turn(page, CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kCancel);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  EXPECT_EQ(before, m_races->m_poTeam);
  EXPECT_EQ(page->GetCommittedIndex(), page->List().GetCurrent());
}

TEST_F(QuickRace, TheRiderTabListsTheCurrentTeamsRidersAndItsArrowsStopAtTheEnds) {
  CDB_TeamMng* teams = m_db->m_poTeams;
  // A team of two riders, its second one current: its third rider moves to
  // another team.
  CDB_Team* team = teams->GetItem(0);
  CDB_Pilot** riders = nullptr;
  // The row checks below rest on the sample's first team having exactly three riders: taking one
  // away leaves two, fewer than the three buttons, so an empty row can be seen at either end.
  ASSERT_EQ(3u, m_db->m_poPilots->GetTeamPilots(team, riders));
  riders[2]->m_poTeam = teams->GetItem(1);
  // Both unlocked: the race manager takes them as they are chosen.
  riders[0]->m_bLocked = riders[1]->m_bLocked = false;
  // Read out before the array is released. The rider belongs to the database and outlives the
  // array.
  CDB_Pilot* second = riders[1];
  DB::DeleteArray(riders);
  // Setting the rider also has to bring his team along, which the next assertion makes sure of:
  // the rider tab lists the riders of the current team.
  m_races->SetPilot(second);
  ASSERT_EQ(team, m_races->m_poTeam);
  Enter(CVOS_ZVQuickRace::kRiderTab);
  auto* page = Page<CVOS_ZVTabRiderSel>(CVOS_ZVQuickRace::kRiderTab);
  ASSERT_NE(nullptr, page);
  // Three buttons surround the focus: row 0 is the rider before it, row 1 the focus, row 2 the one
  // after. With rider 1 of two in focus, rows 0 and 1 are filled and row 2 has nobody.
  EXPECT_EQ(1, page->GetCommittedIndex());
  EXPECT_EQ(Key(second->m_oMenu.m_oTexts), page->ItemButton(1).Current().Label().GetKey());
  EXPECT_EQ(CKD_ZID("EMPTY_STRING").Get(), page->ItemButton(2).Current().Label().GetKey());
  // A row past the last rider shows no plate; the others do.
  EXPECT_FALSE(page->ItemButton(0).Current().IsHidden());
  EXPECT_FALSE(page->ItemButton(1).Current().IsHidden());
  EXPECT_TRUE(page->ItemButton(2).Current().IsHidden());
  // This list does not wrap as the team carousel does, so the arrow pointing past the last rider
  // is off while the other stays on. After the step to the left the two have changed places.
  EXPECT_FALSE(page->RightArrow().Current().IsActiveWish());
  EXPECT_TRUE(page->LeftArrow().Current().IsActiveWish());
  Turn(page, CKD_ZInputMng::kPovLeft);
  EXPECT_EQ(0, page->List().GetCurrent());
  // Before the first rider nothing shows either.
  EXPECT_TRUE(page->ItemButton(0).Current().IsHidden());
  EXPECT_FALSE(page->ItemButton(1).Current().IsHidden());
  EXPECT_FALSE(page->ItemButton(2).Current().IsHidden());
  EXPECT_TRUE(page->RightArrow().Current().IsActiveWish());
  EXPECT_FALSE(page->LeftArrow().Current().IsActiveWish());
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  // The rider was chosen within the team, so confirming changes the rider and leaves the team as
  // it was.
  EXPECT_EQ(FirstRider(team), m_races->m_poPilot);
  EXPECT_EQ(team, m_races->m_poTeam);
}

TEST_F(QuickRace, TheTrackCarouselWrapsAndCommitsTheTrack) {
  CDB_TrackMng* tracks = m_db->m_poTracks;
  const int count = static_cast<int>(tracks->GetCount());
  ASSERT_GE(count, 2);
  // Starting on the last track puts the wrap directly beside the focus: the right-hand button
  // stands for (count - 1 + 1) % count = 0. At least two tracks are needed for the first and the
  // last to differ.
  m_races->SetTrack(tracks->GetItem(static_cast<uint32_t>(count - 1)));
  Reopen();
  Enter(CVOS_ZVQuickRace::kTrackTab);
  auto* page = Page<CVOS_ZVTabTrackSel>(CVOS_ZVQuickRace::kTrackTab);
  ASSERT_NE(nullptr, page);
  // The last track in focus: the right-hand button shows the first, its
  // name and its logo.
  EXPECT_EQ(Key(tracks->GetItem(0)->m_oTitle), page->ItemButton(2).Current().Label().GetKey());
  ASSERT_NE(nullptr, page->ItemButton(2).Current().Image().GetPlacedObj()) << "the page's buttons have no logo";
  EXPECT_EQ(0u, page->ItemButton(2).Current().Image().GetCurrentItem());
  EXPECT_EQ(static_cast<uint32_t>(count - 1), page->ItemButton(1).Current().Image().GetCurrentItem());
  EXPECT_EQ(CKD_ZID(KD_TrackLogoPicture(tracks->GetItem(0)).c_str()).Get(), page->ItemPicture(0).id);
  EXPECT_NE(nullptr, page->ItemPicture(0).sprite) << "the track's logo is in no loaded library";
  // The length is another column of the track's own title entry, so key and column are both
  // compared.
  EXPECT_EQ(Key(tracks->GetItem(count - 1)->m_oTitle), page->InfoText(CVOS_ZVTabTrackSel::kLength).GetKey());
  EXPECT_EQ(1, page->InfoText(CVOS_ZVTabTrackSel::kLength).GetColumn());
  Turn(page, CKD_ZInputMng::kPovRight);
  EXPECT_EQ(0, page->List().GetCurrent());
  // The box behind the menus has followed the turn before anything is confirmed; the race manager
  // gets the track only after the press below.
  EXPECT_EQ(tracks->GetItem(0), m_box.track);
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  EXPECT_EQ(tracks->GetItem(0), m_races->m_poTrack);
}

TEST_F(QuickRace, TheTrackTabShowsTheRecordOrItsMissingYearAndTime) {
  // The instant race competes for the event record.
  const struct {
    float time;
    int32_t year;
    std::u16string shownTime;
    bool yearKeyed;  // year 0 shows the empty-year text
  } cases[] = {
      {-1.0f, 0, u"--'--.--", true},
      {95.25f, 8, u"01'35.25", false},
  };
  for (const auto& c : cases) {
    CDB_Track* track = m_db->m_poTracks->GetItem(0);
    // The record belongs to the track, so it is changed in place; the page is reopened afterwards
    // to read it.
    SKD_TrackRecord* record = track->GetEventRecord();
    record->m_fTime = c.time;
    record->m_iYear = c.year;
    m_races->SetTrack(track);
    Reopen();
    Enter(CVOS_ZVQuickRace::kTrackTab);
    auto* page = Page<CVOS_ZVTabTrackSel>(CVOS_ZVQuickRace::kTrackTab);
    ASSERT_NE(nullptr, page);
    const CKD_ZTextEntry& time = page->InfoText(CVOS_ZVTabTrackSel::kRecordTime);
    // A text is either literal characters or a key into the dictionaries. Asserting the literal
    // kind first makes sure that there are characters to compare below.
    ASSERT_TRUE(time.IsLiteral());
    EXPECT_EQ(c.shownTime, std::u16string(time.GetText())) << c.time;
    const CKD_ZTextEntry& year = page->InfoText(CVOS_ZVTabTrackSel::kRecordYear);
    if (c.yearKeyed) {
      EXPECT_EQ(CKD_ZID("EMPTY_STRING").Get(), year.GetKey());
      EXPECT_EQ(4, year.GetColumn());
    } else {
      EXPECT_EQ(std::u16string(u"08"), std::u16string(year.GetText()));
    }
  }
}

// The cancelled case and the confirmed one run the same presses, so the difference at the end
// comes from the last press alone. OpenOptionsOn writes the starting values again for each, which
// keeps the first case from colouring the second.
TEST_F(QuickRace, OptionsAreWrittenOnlyByConfirmAndBackPutsTheSwitchesBack) {
  const struct {
    bool confirm;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    CDB_QuickRace* race = nullptr;
    auto* page = OpenOptionsOn(&race);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsEditing());
    EXPECT_EQ(14, page->Grid().GetValue());
    EXPECT_EQ(25, page->Laps().GetValue());
    // Each row's switch holds the arrows and texts of its own clip.
    ASSERT_NE(nullptr, page->Grid().LeftArrow().GetPlacedObj());
    ASSERT_NE(nullptr, page->Grid().ValueText().GetPlacedObj());
    ASSERT_NE(nullptr, page->Laps().LapText().GetPlacedObj());
    // Rows reuse the same names for their parts, so two rows could end up bound to one clip.
    // Different placed objects prove that the lookup stays within each row.
    EXPECT_NE(page->Grid().LeftArrow().GetPlacedObj(), page->Weather().LeftArrow().GetPlacedObj());
    // Down to the grid row, three steps towards the front, one more lap step
    // on the first row.
    CKD_ZNavigationMng* nav = page->GetNavigationMng();
    // The condition does the work as well: each time the focus is not yet on the grid row it
    // presses down once and asks for another try. This finds the row whatever the focus was on at
    // first, and the time limit of FramesUntil ends it if the row is not reached.
    ASSERT_TRUE(FramesUntil([&] {
      CKD_ZNavigationObj* f = nav->GetFocus();
      if (f && f == page->Row(CVOS_ZVTabQuickRaceOptions::kGrid).Current().GetNavigationObj()) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    for (int i = 0; i < 3; ++i) Press(CKD_ZInputMng::kPovLeft);
    // Three steps take place 14 to place 11 on the row, while the race still holds 13, the
    // zero-based form of 14.
    EXPECT_EQ(11, page->Grid().GetValue());
    EXPECT_EQ(13, race->m_uStartPosition) << "nothing is written before confirming";
    Press(c.confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    // A confirm stores place 11 as 10. A cancel leaves 13 in the race and turns the row back to
    // 14, so row and record agree again in both cases.
    EXPECT_EQ(c.confirm ? 10 : 13, race->m_uStartPosition) << c.confirm;
    EXPECT_EQ(c.confirm ? 11 : 14, page->Grid().GetValue()) << c.confirm;
  }
}

// A click on a tab the keys have not browsed to enters that tab, not the
// current one (the race tab, which would start the race).
TEST_F(QuickRace, AClickOnATabEntersThatTab) {
  for (const int tab : {CVOS_ZVQuickRace::kOptionsTab, CVOS_ZVQuickRace::kTrackTab}) {
    SCOPED_TRACE(tab);
    // Each round starts from a new container whose current tab is the race tab, which gives a
    // misdirected click something visible to do: it would start the race.
    Reopen();
    ASSERT_EQ(CVOS_ZVQuickRace::kRaceTab, m_container->GetCurrentTab());
    ASSERT_TRUE(Click(m_container->TabButton(tab).Current().GetPlacedObj()));
    ASSERT_TRUE(FramesUntil([&] { return m_container->IsCurrentTabActive(); }));
    EXPECT_EQ(tab, m_container->GetCurrentTab());
    // The two tabs have pages of different classes, so the page is taken by the base both share.
    auto* page = Page<CKD_ZVTabView>(tab);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->IsEditing());
    EXPECT_TRUE(m_flow.raised.empty());
    m_flow.raised.clear();
  }
}

// The mouse on the option rows: a click on a row's arrow focuses the row
// and steps its value as left or right would, and a click on the row itself
// only focuses it (the keys' confirm would leave the tab).
TEST_F(QuickRace, ClicksOnTheOptionRowsStepAndFocusThemAsTheKeysDo) {
  CDB_QuickRace* race = nullptr;
  auto* page = OpenOptionsOn(&race);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(FramesUntil([&] { return page->IsEditing() && !page->GetNavigationMng()->IsLocked(); }));
  using Page = CVOS_ZVTabQuickRaceOptions;
  // The starting weather is not fixed by the helper, so it is read here and expected unchanged
  // after the click on its row.
  const int weather = page->Weather().GetValue();
  // The rows build on one another. Laps go from 25 to 30, as their step is 5; the grid goes from
  // 14 to 13 and then to 12. The last two rows click the row itself and expect the value it had.
  const struct {
    const char* name;
    int row;
    CVOS_ZOLabelSwitch* value;
    int arrow;  // -1 left, 1 right, 0 the row itself
    int after;
  } clicks[] = {
      {"laps, right", Page::kLaps, &page->Laps(), 1, 30},
      {"grid, left", Page::kGrid, &page->Grid(), -1, 13},
      {"grid, left again", Page::kGrid, &page->Grid(), -1, 12},
      {"weather row", Page::kWeather, &page->Weather(), 0, weather},
      {"laps row", Page::kLaps, &page->Laps(), 0, 30},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    // With arrow 0 this still picks the right-hand arrow, but the click below then goes to the row
    // and the arrow is not used.
    CKD_ZMovieInterface& arrow = c.arrow < 0 ? c.value->LeftArrow() : c.value->RightArrow();
    CKD_ZOTextButton& row = page->Row(c.row).Current();
    ASSERT_TRUE(Click(c.arrow ? arrow.GetPlacedObj() : row.GetPlacedObj()));
    EXPECT_EQ(c.after, c.value->GetValue());
    EXPECT_EQ(row.GetNavigationObj(), page->GetNavigationMng()->GetFocus());
    EXPECT_TRUE(page->IsEditing());
  }
  EXPECT_EQ(13, race->m_uStartPosition) << "nothing is written before confirming";
  EXPECT_TRUE(m_flow.raised.empty());
  // The tab's confirm, clicked, writes them.
  ASSERT_TRUE(Click(page->PcButton(CVOS_ZView::kConfirm).GetPlacedObj()));
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  // Place 12 is stored as 11. Both rows are written by the same confirm, the one last focused and
  // the one left earlier.
  EXPECT_EQ(11, race->m_uStartPosition);
  EXPECT_EQ(30, race->m_uLapsPercentage);
}

// The pointer over an option row, or over one of its arrows, lights the
// row and changes nothing; the keys then act on the row lit, and a pointer
// resting there leaves the focus to them.
TEST_F(QuickRace, ThePointerLightsTheOptionRowsAndTheKeysActOnIt) {
  CDB_QuickRace* race = nullptr;
  auto* page = OpenOptionsOn(&race);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(FramesUntil([&] { return page->IsEditing() && !page->GetNavigationMng()->IsLocked(); }));
  using Page = CVOS_ZVTabQuickRaceOptions;
  CKD_ZNavigationMng* nav = page->GetNavigationMng();
  // The laps row comes last on purpose: it stays lit when the loop ends, and the press to the
  // right after the loop is expected to step it.
  const struct {
    const char* name;
    int row;
    CKD_ZMovieInterface* arrow;  // null: the row itself
  } moves[] = {
      {"grid, right arrow", Page::kGrid, &page->Grid().RightArrow()},
      {"weather row", Page::kWeather, nullptr},
      {"laps, left arrow", Page::kLaps, &page->Laps().LeftArrow()},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(MoveOver(m.arrow ? m.arrow->GetPlacedObj() : page->Row(m.row).Current().GetPlacedObj()));
    EXPECT_EQ(page->Row(m.row).Current().GetNavigationObj(), nav->GetFocus());
    // Both values are compared after each motion, so lighting an arrow is told apart from clicking
    // it.
    EXPECT_EQ(25, page->Laps().GetValue());
    EXPECT_EQ(14, page->Grid().GetValue());
  }
  // Right adds one step of 5 to the row the pointer lit last, taking the laps from 25 to 30.
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(30, page->Laps().GetValue()) << "right did not step the row the pointer lit";
  Press(CKD_ZInputMng::kPovDown);
  ASSERT_TRUE(FramesUntil([&] { return nav->GetFocus() == page->Row(Page::kWeather).Current().GetNavigationObj(); },
                          0.5f));
  // The pointer has not moved since it lit the laps row, while the keys have gone on to the
  // weather row. These frames give a resting pointer time to claim the focus, which must not
  // happen.
  for (int f = 0; f < 30; ++f) Frame();
  EXPECT_EQ(page->Row(Page::kWeather).Current().GetNavigationObj(), nav->GetFocus())
      << "the pointer at rest took the focus back";
  EXPECT_TRUE(page->IsEditing());
  EXPECT_TRUE(m_flow.raised.empty());
}

// The field is the opponents plus the player, so the last place shown is opponents + 1 and the
// last stored start position equals the number of opponents. Each case starts from stored position
// 13, which is place 14.
TEST_F(QuickRace, TheOpponentsRowSetsTheFieldAndKeepsThePlayerInsideIt) {
  const struct {
    uint8_t stored;     // the race's computer riders before
    int shown;          // what the row shows
    int presses;        // right arrow when positive, left when negative
    bool confirm;
    uint8_t opponents;  // stored afterwards
    uint8_t start;      // start position afterwards (grid position - 1)
    int grid;           // the grid row afterwards
  } cases[] = {
      {8, 8, -3, true, 5, 5, 6},      // grid 14 behind a field of six: the last place
      {8, 8, -3, false, 8, 13, 9},    // backing out stores nothing; the row shows the field's last place
      {26, 26, 2, true, 26, 13, 14},  // the row stops at the grid's size
      {0, 1, -1, true, 1, 1, 2},      // a stored count off the row shows its nearest end
      {200, 26, 0, true, 26, 13, 14},
  };
  // In the first case three steps down make 5 opponents and a field of six, so position 13 is cut
  // to 5, shown as 6. Backing out of the second case keeps 8 and 13 stored, though the grid row
  // can show no more than 9. In the fourth, 0 is shown as 1, the left press stays there, and the
  // confirm stores 1 opponent and position 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    auto* race = dynamic_cast<CDB_QuickRace*>(m_races->GetCurrentRace());
    ASSERT_NE(nullptr, race);
    race->m_uOpponents = c.stored;
    race->m_uStartPosition = 13;
    Reopen();
    Enter(CVOS_ZVQuickRace::kOptionsTab);
    auto* page = Page<CVOS_ZVTabQuickRaceOptions>(CVOS_ZVQuickRace::kOptionsTab);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->Opponents().ValueText().GetPlacedObj()) << "the row's clip is in the movie";
    EXPECT_EQ(c.shown, page->Opponents().GetValue());
    CKD_ZNavigationMng* nav = page->GetNavigationMng();
    // Presses down from inside the condition until the opponents row has the focus, then lets the
    // test go on.
    ASSERT_TRUE(FramesUntil([&] {
      CKD_ZNavigationObj* f = nav->GetFocus();
      if (f && f == page->Row(CVOS_ZVTabQuickRaceOptions::kOpponents).Current().GetNavigationObj()) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    // The sign of presses chooses the arrow and its size the number of presses; zero confirms the
    // value as it was shown, which is how the stored 200 becomes 26.
    for (int i = 0; i < (c.presses < 0 ? -c.presses : c.presses); ++i)
      Press(c.presses < 0 ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight);
    Press(c.confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    // After a cancel the stored count has to be the very number put in, even though the row showed
    // something else meanwhile.
    EXPECT_EQ(c.confirm ? c.opponents : c.stored, race->m_uOpponents);
    EXPECT_EQ(c.start, race->m_uStartPosition);
    EXPECT_EQ(c.grid, page->Grid().GetValue());
  }
}

TEST_F(QuickRace, TheGridRowFollowsTheOpponentsRowAsItTurns) {
  auto* race = dynamic_cast<CDB_QuickRace*>(m_races->GetCurrentRace());
  ASSERT_NE(nullptr, race);
  // With 26 opponents the field has 27 places, and position 26 is the last of them, so any cut in
  // the field must move the player.
  race->m_uOpponents = 26;
  race->m_uStartPosition = 26;  // the last of 27
  Reopen();
  Enter(CVOS_ZVQuickRace::kOptionsTab);
  auto* page = Page<CVOS_ZVTabQuickRaceOptions>(CVOS_ZVQuickRace::kOptionsTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(FocusRow(page, page->Row(CVOS_ZVTabQuickRaceOptions::kOpponents)));
  // Twenty steps down from 26 leave 6 opponents, a field of seven. The grid row has not been
  // touched by then; it must have followed by itself.
  for (int i = 0; i < 20; ++i) Press(CKD_ZInputMng::kPovLeft);
  ASSERT_EQ(6, page->Opponents().GetValue());
  // Before any confirm the grid row shows the last place of a field of seven,
  // and its arrow towards the back is off.
  EXPECT_EQ(7, page->Grid().GetValue());
  EXPECT_EQ(std::u16string(u"7"), std::u16string(page->Grid().ValueText().GetText()));
  EXPECT_FALSE(page->Grid().RightArrow().IsActiveWish());
  // A bigger field leaves the place as it is and offers the new last one.
  Press(CKD_ZInputMng::kPovRight);
  // One opponent more makes a field of eight. The player's place stays at 7, since only a place
  // beyond the field is moved, but place 8 can now be chosen.
  EXPECT_EQ(7, page->Grid().GetValue());
  ASSERT_TRUE(FramesUntil([&] {
    CKD_ZNavigationObj* f = page->GetNavigationMng()->GetFocus();
    if (f && f == page->Row(CVOS_ZVTabQuickRaceOptions::kGrid).Current().GetNavigationObj()) return true;
    Press(CKD_ZInputMng::kPovUp);
    return false;
  }));
  // Two presses for a single step: the first goes from 7 to 8, the second finds the end of the
  // field and changes nothing.
  Press(CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(8, page->Grid().GetValue());
  EXPECT_EQ(26, race->m_uStartPosition) << "nothing is written before confirming";
  // Backing out puts both rows back, the grid's range with them.
  Press(CKD_ZInputMng::kCancel);
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  // The opponents go back to 26, and the grid row must regain both its value and its range. Place
  // 27 is once more the last, so the arrow towards the back is off and the one towards the front
  // is on.
  EXPECT_EQ(26, page->Opponents().GetValue());
  EXPECT_EQ(27, page->Grid().GetValue());
  EXPECT_FALSE(page->Grid().RightArrow().IsActiveWish());
  EXPECT_TRUE(page->Grid().LeftArrow().IsActiveWish());
}

// The start page is loaded by itself and not through its tab, so the test can change the race and
// have the page write its texts again without browsing.
TEST_F(QuickRace, TheStartTabSumsUpTheSelectionAsItStands) {
  CDB_Team* team = m_db->m_poTeams->GetItem(2);
  m_races->SetTeam(team);
  m_races->SetTrack(m_db->m_poTracks->GetItem(1));
  m_races->SetOpponentsLevel(CDB_RaceMng::ROOKIE);
  auto* race = dynamic_cast<CDB_QuickRace*>(m_races->GetCurrentRace());
  ASSERT_NE(nullptr, race);
  // Position 26 is place 27, the number expected on the page for the field as the race has it.
  race->m_uStartPosition = 26;
  const int id = Player().Load("Menu\\qrace_go.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, id);
  auto* page = dynamic_cast<CVOS_ZVTabQuickRaceGo*>(Player().GetFlashFile(id)->GetView());
  ASSERT_NE(nullptr, page);
  Frame();
  // The texts are written by this call, so it is repeated after a change to the race; the page
  // does not have to be loaded again.
  page->ShowPcButtons();
  const struct {
    int text;
    uint32_t key;
    uint16_t column;
  } keyed[] = {
      {CVOS_ZVTabQuickRaceGo::kTrack, Key(m_db->m_poTracks->GetItem(1)->m_oTitle), 0},
      {CVOS_ZVTabQuickRaceGo::kTeam, Key(team->m_oTexts), 0},
      {CVOS_ZVTabQuickRaceGo::kBike, Key(team->m_poVehicle->m_oTexts), 1},
      {CVOS_ZVTabQuickRaceGo::kRider, Key(m_races->m_poPilot->m_oMenu.m_oTexts), 0},
      {CVOS_ZVTabQuickRaceGo::kLevel, CKD_ZID("RIDER_LEVEL").Get(), 0},
  };
  // The name from the page's own table goes into the failure message, so that a wrong row can be
  // told from the others.
  for (const auto& k : keyed) {
    EXPECT_EQ(k.key, page->Text(k.text).GetKey()) << CVOS_ZVTabQuickRaceGo::kTextNames[k.text];
    EXPECT_EQ(k.column, page->Text(k.text).GetColumn()) << CVOS_ZVTabQuickRaceGo::kTextNames[k.text];
  }
  EXPECT_EQ(std::u16string(u"27"), page->Text(CVOS_ZVTabQuickRaceGo::kGrid).GetText());
  EXPECT_NE(nullptr, page->Text(CVOS_ZVTabQuickRaceGo::kTrack).GetPlacedObj());
  // A stored place behind a smaller field reads as the field's last.
  race->m_uOpponents = 6;
  page->ShowPcButtons();
  EXPECT_EQ(std::u16string(u"7"), page->Text(CVOS_ZVTabQuickRaceGo::kGrid).GetText());
}

// The weekend's and the championship's containers, opened in place of the
// quick race's.
class ModeScreens : public QuickRace {
 public:
  void TearDown() override {
    // The save front is a local of the test bodies, so it no longer exists when the tear-down
    // starts. The pointer to it is withdrawn before the base tear-down deals with the pages.
    KD_SetMenuSaveFront(nullptr);
    QuickRace::TearDown();
  }
  template <class T>
  T* OpenContainer(const char* movie) {
    // The old pages are unloaded and given frames to go before the next movie comes in, so the two
    // containers do not overlap.
    Player().UnloadAll();
    Frame();
    Frame();
    const int id = Player().Load(movie, 0, &ZMainCallback, 0, 0);
    if (!id) return nullptr;
    auto* container = dynamic_cast<T*>(Player().GetFlashFile(id)->GetView());
    // The quick race's container went with the unloading, so its pointer is cleared. The helpers
    // of the base fixture that use it must not be called after this; PageOf and EnterTab take
    // their place.
    m_container = nullptr;
    // Some movies opened this way are single pages without tabs. For those the cast gives null,
    // and the view is used through the returned pointer only.
    m_other = dynamic_cast<CKD_ZVContainer*>(Player().GetFlashFile(id)->GetView());
    Frame();
    Frame();
    return container;
  }
  template <class T>
  T* PageOf(int tab) {
    // Null covers a movie without tabs as well as a tab that is missing or has no page yet, so a
    // waiting loop can call this on each frame until the page is there.
    CKD_ZTabHandler* handler = m_other ? m_other->GetTab(tab) : nullptr;
    return handler ? dynamic_cast<T*>(handler->GetPage()) : nullptr;
  }
  void EnterTab(int tab) {
    while (m_other->GetCurrentTab() != tab) Press(CKD_ZInputMng::kPovDown);
    Press(CKD_ZInputMng::kOk);
  }
  bool Raised(const char* name) const {
    // Searches the whole list and not just its front, since one press can raise more than one
    // name.
    return std::find(m_flow.raised.begin(), m_flow.raised.end(), name) != m_flow.raised.end();
  }
  // The weekend and championship slots over the test's database, as the
  // saved-games page finds them; CloseProgressionSlots puts things back.
  CKD_SaveMngSettWeekChamp* OpenProgressionSlots(CVOS_SavingSupport& saves) {
    // The front is set before the slots are made, so pages opened later find this object. The
    // caller keeps saves alive until CloseProgressionSlots has run.
    KD_SetMenuSaveFront(&saves);
    auto* progression = dynamic_cast<CKD_SaveMngSettWeekChamp*>(saves.GetSlotManager(1));
    if (!progression) return nullptr;
    // The master object is shared by the save managers, so the former one is kept and put back at
    // the end. The slots are created after the test's database has taken its place.
    m_savedMaster = CKD_SaveMngBase::GetMasterDataObject();
    CKD_SaveMngBase::SetMasterDataObject(m_db);
    progression->CreateSlotObjects();
    saves.SelectSlotManager(1);
    return progression;
  }
  void CloseProgressionSlots(CKD_SaveMngSettWeekChamp* progression) {
    // Pages go before the slot objects, because a page still open could be showing one of them.
    Player().UnloadAll();
    Frame();
    progression->FreeSlotObjects();
    CKD_SaveMngBase::SetMasterDataObject(m_savedMaster);
  }
  // Borrowed from the player, like m_container in the base, and replaced by each OpenContainer.
  CKD_ZVContainer* m_other = nullptr;
  // Meaningful only between OpenProgressionSlots and CloseProgressionSlots.
  CKD_SaveObj* m_savedMaster = nullptr;
};

// Opening one mode must forget the loaded slot of that mode and keep the other's. Each movie is
// opened after both kinds have been saved, so the two outcomes are seen side by side.
TEST_F(ModeScreens, OpeningSetsTheModeAndForgetsTheLoadedSlotOfItsKind) {
  CVOS_SavingSupport saves;
  KD_SetMenuSaveFront(&saves);
  CKD_SaveMngBase* progression = saves.GetSlotManager(1);
  ASSERT_NE(nullptr, progression);
  CKD_SaveObj* master = CKD_SaveMngBase::GetMasterDataObject();
  CKD_SaveMngBase::SetMasterDataObject(m_db);
  progression->CreateSlotObjects();
  const struct {
    const char* movie;
    int32_t mode;
    uint16_t forgotten;  // the slot type whose loaded slot goes
    uint16_t kept;
  } cases[] = {
      {"Menu\\week_end.mwf", DB::WEEKEND, CVOS_ZVWeekEnd::kWeekendSlotType, CVOS_ZVChampionship::kChampionshipSlotType},
      {"Menu\\championship.mwf", DB::CHAMPIONSHIP, CVOS_ZVChampionship::kChampionshipSlotType,
       CVOS_ZVWeekEnd::kWeekendSlotType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    // Saving marks the slot as the loaded one for its type, as the check on the kept type shows.
    // Both types are saved again for each movie, since the one before has cleared one of them.
    for (uint16_t type : {c.forgotten, c.kept}) {
      progression->SelectSlot(type, 1);
      ASSERT_TRUE(progression->SaveCurrentSlot());
    }
    ASSERT_NE(nullptr, OpenContainer<CKD_ZVContainer>(c.movie));
    EXPECT_EQ(c.mode, m_db->m_eGameMode);
    // The loaded slot is asked for the type selected at the time, so each type has to be selected
    // before its question. Here -1 means that none is loaded, and 1 is the slot saved above.
    progression->SelectSlot(c.forgotten, 1);
    EXPECT_EQ(-1, progression->GetLoadedSlot());
    progression->SelectSlot(c.kept, 1);
    EXPECT_EQ(1, progression->GetLoadedSlot());
  }
  // The championship races its own weekend.
  EXPECT_EQ(&m_races->m_poChampionship->m_oWeekEnd, m_races->GetCurrentWeekEnd());
  progression->FreeSlotObjects();
  CKD_SaveMngBase::SetMasterDataObject(master);
}

// Pressing OK on the race tab must do two things to the weekend before the flow hears of it:
// choose a weather and create the sessions.
TEST_F(ModeScreens, TheWeekendsRaceTabRollsTheWeatherAgainAndBuildsTheSessions) {
  auto* weekend = OpenContainer<CVOS_ZVWeekEnd>("Menu\\week_end.mwf");
  ASSERT_NE(nullptr, weekend);
  CDB_WeekEndMng* record = m_races->GetCurrentWeekEnd();
  ASSERT_NE(nullptr, record);
  // In weekend mode the record is itself the current race, seen through its base class. The cast
  // makes both sides the same pointer type.
  ASSERT_EQ(static_cast<CDB_GenericRace*>(record), m_races->GetCurrentRace());
  // A weather kept from the last weekend, out of the track's range on
  // purpose: preparing must choose one again.
  record->SetWeather(77);
  ASSERT_EQ(CVOS_ZVWeekEnd::kRaceTab, weekend->GetCurrentTab());
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("BTN_race", m_flow.raised.front());
  // Any weather but 77 will do, because the choice is left to the race and the test cannot know
  // it.
  EXPECT_NE(77, record->m_eWeather);
  EXPECT_TRUE(record->HasSessions());
}

// A season is left half way on purpose, so that a new start can be told from one that merely
// continues.
TEST_F(ModeScreens, TheChampionshipsRaceTabStartsASeasonAtItsFirstEvent) {
  CDB_Championship* championship = m_races->m_poChampionship;
  ASSERT_NE(nullptr, championship);
  auto* screen = OpenContainer<CVOS_ZVChampionship>("Menu\\championship.mwf");
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(nullptr, screen->GetTab(4)) << "the championship has no track tab";
  // A season left at its fourth event with points given.
  ASSERT_TRUE(championship->Start());
  // Event index and points are set to values a new season cannot have. After the press both must
  // be zero, with a history in place for the first event.
  championship->m_uEventIndex = 3;
  championship->m_aoStandings[0].m_uPoints = 25;
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("BTN_race", m_flow.raised.front());
  EXPECT_EQ(0, championship->m_uEventIndex);
  EXPECT_NE(nullptr, championship->GetHistory(0));
  EXPECT_EQ(0u, championship->m_aoStandings[0].m_uPoints);
}

// The weekend and the championship share one options page, and the championship shows it without
// the lap text. The distance and the level are stored apart, one in the weekend record and one in
// the race manager, and both must obey the confirm.
TEST_F(ModeScreens, WeekendOptionsAreWrittenOnConfirmAndTheChampionshipHidesTheLaps) {
  const struct {
    const char* movie;
    int tab;
    bool confirm;
    bool lapsHidden;
  } cases[] = {
      {"Menu\\week_end.mwf", CVOS_ZVWeekEnd::kOptionsTab, false, false},
      {"Menu\\week_end.mwf", CVOS_ZVWeekEnd::kOptionsTab, true, false},
      {"Menu\\championship.mwf", CVOS_ZVChampionship::kOptionsTab, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.movie) + (c.confirm ? " confirmed" : " backed out"));
    // Put back for each case, since a confirmed case leaves a higher level behind.
    m_races->m_uOpponentsLevel = CDB_RaceMng::ROOKIE;
    ASSERT_NE(nullptr, OpenContainer<CKD_ZVContainer>(c.movie));
    CDB_WeekEndMng* record = m_races->GetCurrentWeekEnd();
    ASSERT_NE(nullptr, record);
    // Written after the container has opened but before the tab is entered, so the page must take
    // the value when the tab is entered to compare correctly.
    record->m_uLapsPercentage = 50;
    EnterTab(c.tab);
    auto* page = PageOf<CVOS_ZVTabWeekEndOptions>(c.tab);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsEditing());
    ASSERT_NE(nullptr, page->Laps().LapText().GetPlacedObj());
    ASSERT_NE(nullptr, page->Level().ValueText().GetPlacedObj());
    EXPECT_EQ(c.lapsHidden, !page->Laps().LapText().IsActiveWish());
    // One step down the distance on the first row, one level up on the second.
    Press(CKD_ZInputMng::kPovLeft);
    // The value is read back from the row instead of being worked out here, so the same comparison
    // serves the weekend and the championship.
    const int laps = page->Laps().GetValue();
    Press(CKD_ZInputMng::kPovDown);
    Press(CKD_ZInputMng::kPovRight);
    const int level = page->Level().GetLevel();
    EXPECT_NE(static_cast<int>(CDB_RaceMng::ROOKIE), level);
    Press(c.confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    // Confirmed, the record equals what the rows showed; backed out, it still has the 50 and the
    // level it was given above.
    EXPECT_EQ(c.confirm ? laps : 50, record->m_uLapsPercentage);
    EXPECT_EQ(c.confirm ? level : static_cast<int>(CDB_RaceMng::ROOKIE), m_races->m_uOpponentsLevel);
  }
}

// The same page serves loading and deleting, and the operation set beforehand decides what a press
// asks. Loading needs a saved slot; deleting asks for an empty one too.
TEST_F(ModeScreens, TheLoadPageShowsTheSlotsAndAsksToLoadOnlyASavedOneOrToDeleteAny) {
  CVOS_SavingSupport saves;
  CKD_SaveMngSettWeekChamp* progression = OpenProgressionSlots(saves);
  ASSERT_NE(nullptr, progression);
  // The second weekend slot holds a save; the other two are empty.
  progression->SelectSlot(CVOS_ZVWeekEnd::kWeekendSlotType, 1);
  ASSERT_TRUE(progression->SaveCurrentSlot());
  // The header is kept to compare its date with the one on the page. Its literal kind is asserted
  // because the comparison further down reads the characters directly.
  const auto* saved = dynamic_cast<const CKD_SHeaderWeekEnd*>(progression->GetSlotHeader(CVOS_ZVWeekEnd::kWeekendSlotType, 1));
  ASSERT_NE(nullptr, saved);
  ASSERT_EQ(CKD_SlotText::KIND_LITERAL, saved->m_oDate.GetKind());

  const struct {
    uint8_t operation;
    int slot;
    const char* raised;  // null: nothing reaches the flow
  } cases[] = {
      {CVOS_ZVTabChampLoadSave::kLoad, 0, nullptr},          // nothing to load
      {CVOS_ZVTabChampLoadSave::kLoad, 1, "LOAD_PROFILE"},
      {CVOS_ZVTabChampLoadSave::kDelete, 2, "DELETE"},       // deleting asks whatever the slot holds
      {0, 1, nullptr},                                        // no operation set by the flow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // The operation is set before the page opens, and the chosen slot is put back to none so that
    // a press that should do nothing can be seen to have done nothing.
    progression->m_uOperation = c.operation;
    progression->m_uCurrentWeekendSlot = CKD_SaveMngSettWeekChamp::kNoSlot;
    auto* page = OpenContainer<CVOS_ZVTabChampLoadSave>("Menu\\we_select.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(CVOS_ZVWeekEnd::kWeekendSlotType, page->GetSlotType());
    ASSERT_NE(nullptr, page->Slot(c.slot).Current().GetNavigationObj());
    page->GetNavigationMng()->SetFocus(page->Slot(c.slot).Current().GetNavigationObj());
    // The preview follows the focus with some delay, so the texts are not read until the page says
    // which slot it shows.
    ASSERT_TRUE(FramesUntil([&] { return page->GetShownSlot() == c.slot; }));
    const CKD_ZTextEntry& date = page->Text(CVOS_ZVTabChampLoadSave::kDate);
    if (c.slot == 1)
      EXPECT_EQ(std::u16string(saved->m_oDate.GetLiteral()), std::u16string(date.GetText()));
    else
      EXPECT_EQ(CKD_ZID("EMPTY_STRING").Get(), date.GetKey());
    // Cleared just before the press, so a name found afterwards comes from the press and not from
    // opening the page.
    m_flow.raised.clear();
    Press(CKD_ZInputMng::kOk);
    if (c.raised) {
      ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
      EXPECT_EQ(c.raised, m_flow.raised.front());
      EXPECT_EQ(c.slot, progression->m_uCurrentWeekendSlot);
    } else {
      // The press is judged once the movie has no transition left to run.
      ASSERT_TRUE(FramesUntil([&] { return page->GetFlashFile()->GetTransitionMng()->GetPendingCount() == 0; }));
      // The message reads the front of the list, which is fine for an empty one: gtest evaluates
      // what is streamed only when the expectation fails, and then the list has an entry.
      EXPECT_TRUE(m_flow.raised.empty()) << m_flow.raised.front();
      EXPECT_EQ(CKD_SaveMngSettWeekChamp::kNoSlot, progression->m_uCurrentWeekendSlot);
    }
  }
  CloseProgressionSlots(progression);
}

// The preview's fourth line: a weekend save keeps its session's weather, a
// championship save none, so there the line gives the player's points under
// a caption saying so, never a rider's name as a weather.
TEST_F(ModeScreens, TheLoadPagesWeatherLineGivesAWeekendsWeatherAndAChampionshipsPoints) {
  CVOS_SavingSupport saves;
  CKD_SaveMngSettWeekChamp* progression = OpenProgressionSlots(saves);
  ASSERT_NE(nullptr, progression);
  CDB_Championship* championship = m_races->m_poChampionship;
  ASSERT_NE(nullptr, championship);
  ASSERT_NE(nullptr, m_races->m_poPilot);
  ASSERT_TRUE(championship->Start());
  // The player's entry is searched by pointer, since his place in the standings is not known here.
  // The assertion after the loop confirms through his key that the points arrived.
  for (CDB_Championship::SPilotPoints& entry : championship->m_aoStandings)
    if (entry.m_poPilot == m_races->m_poPilot) entry.m_uPoints = 37;
  ASSERT_EQ(37u, championship->GetPilotPoints(m_races->m_poPilot->m_oKey));

  const struct {
    uint16_t type;
    const char* caption;
  } cases[] = {{CVOS_ZVWeekEnd::kWeekendSlotType, "SAVED_GAME_WEATHER"}, {2, "SAVED_GAME_POINTS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Selecting a slot also selects its type, and the page then opens for that type, as the
    // assertion on GetSlotType checks.
    progression->SelectSlot(c.type, 0);
    ASSERT_TRUE(progression->SaveCurrentSlot());
    progression->m_uOperation = CVOS_ZVTabChampLoadSave::kLoad;
    auto* page = OpenContainer<CVOS_ZVTabChampLoadSave>("Menu\\we_select.mwf");
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(c.type, page->GetSlotType());
    ASSERT_TRUE(FramesUntil([&] { return page->GetShownSlot() == 0; }));
    ASSERT_NE(nullptr, page->Text(CVOS_ZVTabChampLoadSave::kWeatherCaption).GetPlacedObj());
    EXPECT_EQ(CKD_ZID(c.caption).Get(), page->Text(CVOS_ZVTabChampLoadSave::kWeatherCaption).GetKey());
    const CVOS_ZOText& value = page->Text(CVOS_ZVTabChampLoadSave::kWeather);
    if (c.type == CVOS_ZVWeekEnd::kWeekendSlotType) {
      EXPECT_EQ(CKD_ZID("WEATHER_CONDITION").Get(), value.GetKey());
    } else {
      // The points are literal characters, so the pointer is checked before a string is built from
      // it; a text shown by key may have none.
      ASSERT_NE(nullptr, value.GetText());
      EXPECT_EQ(u"37", std::u16string(value.GetText()));
    }
  }
  championship->Reset();
  CloseProgressionSlots(progression);
}

// Written by the callback the session test installs. It sits outside the test because that
// callback captures nothing.
int32_t g_requestedSession = 0;

// The page sorts the sessions around the current one: those before it are run and crossed out, the
// current one is locked, later ones can be chosen. A choice is not carried out at once; the flow
// asks the player and posts the answer back.
TEST_F(ModeScreens, TheSessionsPageOffersOnlyLaterSessionsAndChangesThroughTheFlow) {
  m_db->SetGameMode(DB::WEEKEND);
  m_db->m_eRaceSession = DB::QUALIFYING_1;
  CVOS_ZVTabSessions::SetSessionRequest([](int32_t session) { g_requestedSession = session; });
  g_requestedSession = 0;
  auto* page = OpenContainer<CVOS_ZVTabSessions>("Menu\\box_we_race_session.mwf");
  ASSERT_NE(nullptr, page);
  const struct {
    int row;
    int32_t state;
    bool cross;
  } rows[] = {
      {0, CKD_ZOMultiStateObject::kDisabled, true},  // free practice 1: run
      {1, CKD_ZOMultiStateObject::kLocked, false},   // qualifying 1: the current one
      {2, CKD_ZOMultiStateObject::kNormal, false},   // qualifying 2: ahead
      {6, CKD_ZOMultiStateObject::kNormal, false},   // race 1
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.state, page->Row(r.row).GetState()) << r.row;
    EXPECT_EQ(r.cross, page->Cross(r.row).IsActiveWish()) << r.row;
  }
  ASSERT_NE(nullptr, page->Cross(0).GetPlacedObj()) << "each row's cross is in its clip";
  // A refused change gives the input back; an agreed one hands the session
  // to the flow.
  const struct {
    const char* answer;  // posted by the flow's dialog as a view label
    std::function<bool()> heard;
  } answers[] = {
      {"TAB_NOTCHNGSESS", [&] { return page->GetNavigationMng()->IsInputEnabled(); }},
      {"TAB_CHNGSESSION", [&] { return page->IsSessionChanged(); }},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    m_flow.raised.clear();
    // The focus is set anew for each answer, on row 2, the first session that can be chosen when
    // qualifying 1 is current.
    page->GetNavigationMng()->SetFocus(page->Row(2).Current().GetNavigationObj());
    Press(CKD_ZInputMng::kOk);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
    EXPECT_EQ("ASK_CHNGSESSION", m_flow.raised.front());
    EXPECT_EQ(DB::QUALIFYING_2, page->GetChosenSession());
    // Input stays off while the question is open, so the player cannot choose another session
    // under it. The refused answer is recognised by input coming back on.
    EXPECT_FALSE(page->GetNavigationMng()->IsInputEnabled());
    ASSERT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, "", a.answer));
    ASSERT_TRUE(FramesUntil(a.heard));
  }
  EXPECT_EQ(DB::QUALIFYING_2, g_requestedSession);
  // Zero means that nothing is chosen any more: the page has let go of the session after passing
  // it on.
  EXPECT_EQ(0, page->GetChosenSession());
  EXPECT_TRUE(page->IsSessionChanged());
  // The callback is global to the page's class, so it is removed for the tests that follow.
  CVOS_ZVTabSessions::SetSessionRequest(nullptr);
}

// With the weekend at its end, each session counts as run. Nothing is left to confirm, so the
// confirm button is off as well.
TEST_F(ModeScreens, AfterTheLastRaceNoSessionIsCurrentAndConfirmIsOff) {
  m_db->SetGameMode(DB::WEEKEND);
  m_db->m_eRaceSession = DB::SESSION_END;
  auto* page = OpenContainer<CVOS_ZVTabSessions>("Menu\\box_we_race_session.mwf");
  ASSERT_NE(nullptr, page);
  for (int r = 0; r < CVOS_ZVTabSessions::kRows; ++r) {
    EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, page->Row(r).GetState()) << r;
    EXPECT_TRUE(page->Cross(r).IsActiveWish()) << r;
  }
  EXPECT_FALSE(page->PcButton(CVOS_ZView::kConfirm).IsActiveWish());
}

TEST_F(ModeScreens, TheChallengePageShowsEachCategorysLowestMedalAndLetsTheCategoryThrough) {
  CDB_ChallengeMng* list = m_db->m_poChallenges;
  ASSERT_NE(nullptr, list);
  ASSERT_GE(list->GetCount(), 2u);
  // The sample's first category: medals gold, gold, silver...; the second
  // with one challenge not done yet.
  const int32_t first[] = {2, 2, 1, 3, 0};
  // The table holds five medals, so the sample's first category may have no more than five
  // challenges.
  for (uint32_t n = 0; n < list->GetItem(0)->GetCount(); ++n) list->GetItem(0)->GetChallenge(n)->m_iBestMedal = first[n];
  // Works out the lowest medal over the challenges the category really has, starting from 3, the
  // highest. With all five it is min(2, 2, 1, 3, 0) = 0; with only the first four it would be 1.
  const int32_t lowest = [&] {
    int32_t m = 3;
    for (uint32_t n = 0; n < list->GetItem(0)->GetCount(); ++n) m = std::min(m, first[n]);
    return m;
  }();
  // One top medal and one challenge not done: the -1 has to win, so the category shows as undone
  // in spite of the 3.
  list->GetItem(1)->GetChallenge(0)->m_iBestMedal = 3;
  list->GetItem(1)->GetChallenge(1)->m_iBestMedal = -1;
  auto* page = OpenContainer<CKD_ZVChallenge>("Menu\\challenge_main.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(DB::CHALLENGE, m_db->m_eGameMode);
  EXPECT_EQ(CKD_ZVChallenge::CategoryMedalItem(lowest), page->GetMedalItem(0));
  EXPECT_NE(kMedalItemUndone, page->GetMedalItem(0));
  for (int c = 1; c < CKD_ZVChallenge::kCategories; ++c) EXPECT_EQ(kMedalItemUndone, page->GetMedalItem(c)) << c;
  // The mapping itself, tried directly: medals 0 to 3 each have their picture, while -1 and a
  // number above the range both fall back to the undone one.
  const struct {
    int32_t medal;
    int item;
  } items[] = {{0, kMedalItemCategoryBronze}, {1, kMedalItemCategorySilver}, {2, kMedalItemCategoryGold},
               {3, kMedalItemCategoryPlatinum}, {-1, kMedalItemUndone}, {7, kMedalItemUndone}};
  for (const auto& i : items) EXPECT_EQ(i.item, CKD_ZVChallenge::CategoryMedalItem(i.medal)) << i.medal;
  // Each category the data holds has its button, which reads the data's
  // name for it; one the data lacks has none (it would open an empty page).
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  for (int c = 0; c < CKD_ZVChallenge::kCategories; ++c) {
    const CDB_ChallengeCategory* record = list->GetItem(static_cast<uint32_t>(c));
    // GetItem gives null past the end of the data, and that must go together with a hidden button.
    // The loop covers the buttons of the page, of which there may be more than categories.
    EXPECT_EQ(record == nullptr, page->Category(c).Current().IsHidden()) << c;
    if (!record) continue;
    const char16_t* label =
        CKD_ZTextDictionarySet::CurrentText(CKD_ZID("CHALLENGE_MAIN").Get(), static_cast<uint16_t>(c));
    const char16_t* name = CKD_ZTextDictionarySet::CurrentText(static_cast<uint32_t>(record->m_oName.m_iEntry),
                                                               record->m_oName.m_uRow);
    ASSERT_NE(nullptr, name) << c;
    // A missing label counts as empty and then differs from the data's name, so it fails here
    // instead of crashing the comparison.
    EXPECT_EQ(std::u16string(name), std::u16string(label ? label : u"")) << c;
  }
  // The first category has the focus; its press goes to the flow.
  ASSERT_TRUE(FramesUntil([&] {
    return page->GetNavigationMng()->GetFocus() == page->Category(0).Current().GetNavigationObj();
  }));
  // Return also shows the bottom bar's confirm pressed; the flow hears both.
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return Raised("BTN_time"); }));
}

// Follows one challenge from the list to the race: the page opens on the category of the button
// pressed before, describes the challenge in focus, and on OK sets up the challenge race from its
// data.
TEST_F(ModeScreens, TheCategoryPageOpensOnItsButtonsNameAndRefusesALockedChallenge) {
  m_db->SetGameMode(DB::CHALLENGE);
  CDB_ChallengeMng* list = m_db->m_poChallenges;
  ASSERT_NE(nullptr, list);
  const CDB_ChallengeCategory* category = list->GetItem(1);
  ASSERT_NE(nullptr, category);
  ASSERT_EQ(static_cast<uint32_t>(CKD_ZVChCategory::kRows), category->GetCount());
  CDB_Challenge* open = category->GetChallenge(0);
  CDB_Challenge* locked = category->GetChallenge(1);
  CDB_Challenge* undone = category->GetChallenge(2);
  // Three challenges in three conditions: open with medal 1, locked, and open but not done. They
  // give the three kinds of row compared below: silver, lock and undone.
  open->m_bLocked = false;
  open->m_iBestMedal = 1;
  locked->m_bLocked = true;
  undone->m_bLocked = false;
  undone->m_iBestMedal = -1;
  // The page learns its category from the name of the button that led to it, so the name has to be
  // set before the movie is loaded. This one leads to category 1.
  KD_SetPageOpenText("BTN_special");
  auto* page = OpenContainer<CKD_ZVChCategory>("Menu\\challenge_sel_test.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(1, page->GetCategory());
  EXPECT_EQ(CKD_ZID("CH_TITLE").Get(), page->Title().GetKey());
  EXPECT_EQ(1, page->Title().GetColumn());
  CDB_ChallengeRace* race = m_races->GetChallengeRace();
  ASSERT_NE(nullptr, race);
  EXPECT_EQ(1, race->m_iCategory);
  const struct {
    int row;
    int item;
    int32_t state;
  } rows[] = {
      {0, kMedalItemSilver, CKD_ZOMultiStateObject::kNormal},
      {1, kMedalItemLock, CKD_ZOMultiStateObject::kDisabled},
      {2, kMedalItemUndone, CKD_ZOMultiStateObject::kNormal},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.item, page->GetMedalItem(r.row)) << r.row;
    EXPECT_EQ(r.state, page->Row(r.row).GetState()) << r.row;
  }
  // The open challenge is described as it takes the focus, and its press
  // chooses it for the race.
  page->GetNavigationMng()->SetFocus(page->Row(0).Current().GetNavigationObj());
  // The description is written when the row takes the focus, not when the page opens, so the title
  // of the open challenge is waited for before the help text is looked at.
  ASSERT_TRUE(FramesUntil([&] {
    return page->Text(CKD_ZVChCategory::kMiniTitle).GetKey() == static_cast<uint32_t>(open->m_oHeader.m_iEntry);
  }));
  // Its help, a few sentences, wraps inside its own box: within the band a
  // 4:3 display shows and clear of the buttons at the bottom.
  EXPECT_EQ(static_cast<uint32_t>(open->m_oMainHelp.m_iEntry), page->Info().GetKey());
  CKD_ZPlacedObj* help = page->Info().GetPlacedObj();
  ASSERT_NE(nullptr, help);
  auto* field = dynamic_cast<CKD_ZEditText*>(help->GetCharacter());
  ASSERT_NE(nullptr, field);
  EXPECT_TRUE(field->GetFlag(CKD_ZEditText::kMultiline));
  EXPECT_TRUE(field->GetFlag(CKD_ZEditText::kWordWrap));
  // The box is relative to the place of its object, so the translation is added to find it on the
  // page. The height needs no such addition.
  const ORV::GVector3 at = help->GetMatrix().GetTranslation();
  const SKD_ZTextBox& box = field->GetBox();
  EXPECT_GE(at.x + box.x0, 160.0f);
  EXPECT_LE(at.x + box.x1, 1120.0f);
  EXPECT_GE(box.y1 - box.y0, 120.0f);  // room for several lines
  EXPECT_LE(at.y + box.y1, 640.0f);
  // Wrong values are planted in the race, so the numbers found after the press must have been
  // written by it: challenge 0, and the challenge's own count of opponents.
  race->m_iNumber = 4;
  race->m_uOpponents = 26;
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return Raised("BTN_row1"); }));
  EXPECT_EQ(0, race->m_iNumber);
  EXPECT_EQ(1, race->m_iCategory);
  // ...and sets the race up from it: the race is built with the
  // challenge's field, not the quick race's.
  EXPECT_EQ(open->m_oRace.m_poTrack, m_races->m_poTrack);
  EXPECT_EQ(open->m_oRace.m_uOpponents, race->m_uOpponents);
  // The parameters are built by the caller's request and released by DeleteRaceParameters below.
  // Their rider count includes the player, hence the one added to the opponents.
  SKD_RaceParameters* parameters = race->BuildRaceParameters();
  ASSERT_NE(nullptr, parameters);
  EXPECT_EQ(open->m_oRace.m_uOpponents + 1, parameters->m_iRiderCount);
  DeleteRaceParameters(parameters);
  // A name that is no category's leaves the page without one.
  EXPECT_EQ(-1, CKD_ZVChCategory::CategoryOfButton("BTN_row1"));
  EXPECT_EQ(-1, CKD_ZVChCategory::CategoryOfButton(nullptr));
}

// The tutorial page shares the rows of the category page but opens without a button name having
// been set, and takes its own mode and title.
TEST_F(ModeScreens, TheTutorialListsItsLessonsInTheTutorialMode) {
  auto* page = OpenContainer<CKD_ZVTutorial>("Menu\\tutorial_sel_test.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(DB::TUTORIAL, m_db->m_eGameMode);
  EXPECT_EQ(CKD_ZID("TUTORIAL").Get(), page->Title().GetKey());
  for (int r = 0; r < CKD_ZVChCategory::kRows; ++r) {
    // The lessons share one key and differ by column, with row r reading column r.
    EXPECT_EQ(CKD_ZID("TUTORIAL_MAIN").Get(), page->Row(r).Current().Label().GetKey()) << r;
    EXPECT_EQ(r, page->Row(r).Current().Label().GetColumn()) << r;
  }
}

// Built like the quick race's start: the run is marked as finished first, so the cleared flag
// shows that the race tab prepared it.
TEST_F(ModeScreens, TheTimeAttackOpensInItsModeAndItsRaceTabPreparesTheRun) {
  CVOS_SavingSupport saves;
  KD_SetMenuSaveFront(&saves);
  auto* screen = OpenContainer<CVOS_ZVTimeAttack>("Menu\\time_attack.mwf");
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(DB::TIMEATTACK, m_db->m_eGameMode);
  CDB_GenericRace* run = m_races->GetCurrentRace();
  ASSERT_NE(nullptr, run);
  run->m_bFinished = true;
  ASSERT_EQ(CVOS_ZVTimeAttack::kRaceTab, screen->GetCurrentTab());
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return Raised("BTN_race"); }));
  EXPECT_FALSE(run->m_bFinished) << "the run was not prepared";
}

// The caption a player reads beside a value: the nearest text on its line
// to its left; null when there is none or the nearest is another value.
std::u16string CaptionOf(CKD_ZFlashFile* movie, CKD_ZPlacedObj* value, const std::vector<CKD_ZPlacedObj*>& values) {
  // The fourth row of the matrix holds the translation, so these are the value's coordinates
  // within its parent.
  const float x = value->GetMatrix().m[3][0], y = value->GetMatrix().m[3][1];
  CKD_ZPlacedObj* nearest = nullptr;
  // Captions are looked for among the value's siblings only, since coordinates compare only within
  // the same parent. A value at the top level has no parent, so the movie's own display list is
  // used there.
  CKD_ZPlacedObj* first = value->GetParent() ? value->GetParent()->GetFirstChild()
                                             : movie->GetDisplayList()->GetUpdateRoot();
  for (CKD_ZPlacedObj* o = first; o; o = o->GetNextSibling()) {
    const float ox = o->GetMatrix().m[3][0], oy = o->GetMatrix().m[3][1];
    const bool text = o->GetCharacter() && o->GetCharacter()->GetType() == kCharEditText;
    // Passes over what is no text, is hidden, lies more than one unit off the line, or does not
    // start to the left of the value. The value itself falls out by the last condition, as its x
    // equals x.
    if (!text || !o->IsVisible() || std::fabs(oy - y) > 1.0f || ox >= x) continue;
    // Among the candidates the largest x wins. With texts at 100 and 200 and the value at 300, the
    // one at 200 is taken.
    if (!nearest || ox > nearest->GetMatrix().m[3][0]) nearest = o;
  }
  // If the nearest text is itself a value, the caption belongs to that one, and the value asked
  // for counts as having none.
  if (!nearest || std::find(values.begin(), values.end(), nearest) != values.end()) return u"";
  const char16_t* caption = static_cast<CKD_ZEditText*>(nearest->GetCharacter())->StringOf(nearest);
  return caption ? caption : u"";
}

TEST_F(ModeScreens, EveryValueOfTheTimeAttacksTrackTabHasItsCaption) {
  CVOS_SavingSupport saves;
  KD_SetMenuSaveFront(&saves);
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  ASSERT_NE(nullptr, OpenContainer<CVOS_ZVTimeAttack>("Menu\\time_attack.mwf"));
  EnterTab(CVOS_ZVTimeAttack::kTrackTab);
  auto* page = PageOf<CVOS_ZVTabTrackSel>(CVOS_ZVTimeAttack::kTrackTab);
  ASSERT_NE(nullptr, page);
  // The list is completed before the first caption is looked up, because CaptionOf needs to know
  // each value to tell values from captions.
  std::vector<CKD_ZPlacedObj*> values;
  for (int i = 0; i < CVOS_ZVTabTrackSel::kInfoTexts; ++i) {
    values.push_back(page->InfoText(i).GetPlacedObj());
    ASSERT_NE(nullptr, values.back()) << CVOS_ZVTabTrackSel::kInfoNames[i];
  }
  for (int i = 0; i < CVOS_ZVTabTrackSel::kInfoTexts; ++i) {
    const std::u16string caption = CaptionOf(page->GetFlashFile(), values[i], values);
    EXPECT_FALSE(caption.empty()) << CVOS_ZVTabTrackSel::kInfoNames[i] << " has no caption";
    // A caption holding the marker fails just as an empty one does, so text that is present but
    // unresolved is not taken for a caption.
    EXPECT_EQ(std::u16string::npos, caption.find(u"#UNDEF#")) << CVOS_ZVTabTrackSel::kInfoNames[i];
  }
}

// A count of one lap reads in the singular wherever a lap count is written
// into a text: the race distance's laps ("1 laps" on a short race) and a
// lapped rider's laps behind.
TEST_F(ModeScreens, ALapCountOfOneReadsInTheSingular) {
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  // Of 21 laps, 5 percent are 1.05, counted as one lap, and 10 percent are 2.1, counted as two.
  // The last row takes the full distance of 10 laps.
  const struct {
    int fullLaps, percent;
    const char16_t* text;
  } distances[] = {{21, 5, u"1 lap"}, {21, 10, u"2 laps"}, {10, 100, u"10 laps"}};
  for (const auto& d : distances) {
    CKD_ZOLapLabelSwitch distance("BTN_dx", "BTN_sx", "TXT_op_value", "TXT_laps");
    // The full distance is given before the range, whose starting percentage is then turned into
    // laps; the text is read straight after the two calls.
    distance.SetFullLaps(d.fullLaps);
    distance.SetKeyRange("LAPS_SWITCH", 20, d.percent, false, 5, 100, 5);
    ASSERT_TRUE(distance.LapText().IsLiteral());
    EXPECT_EQ(std::u16string(d.text), std::u16string(distance.LapText().GetText())) << d.percent;
  }
  // The sign is written out for both directions, and the singular goes by the size of the number:
  // -1 is one lap too.
  const struct {
    int laps;
    const char16_t* text;
  } behind[] = {{1, u"+1 lap"}, {2, u"+2 laps"}, {-1, u"-1 lap"}};
  for (const auto& b : behind) {
    CKD_ZTextEntry text;
    SetLapsDelay(text, b.laps);
    ASSERT_TRUE(text.IsLiteral());
    EXPECT_EQ(std::u16string(b.text), std::u16string(text.GetText())) << b.laps;
  }
}

// Without a season there are no results to order the riders by, so the list has its full length,
// no positions, and the player at the end.
TEST_F(ModeScreens, StandingsShowDashesBeforeTheSeasonWithThePlayerLast) {
  m_races->m_poChampionship->Reset();
  CDB_Pilot* player = m_races->m_poPilot;
  ASSERT_NE(nullptr, player);
  auto* page = OpenContainer<CVOS_ZVTabRanking>("Menu\\champ_stats.mwf");
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(CVOS_ZVTabRanking::kRiders, page->Standings().GetCount());
  for (int i = 0; i < page->Standings().GetCount(); ++i) {
    const auto* e = static_cast<const CVOS_ZVTabRanking::SRiderEntry*>(page->Standings().Get(i, nullptr));
    ASSERT_NE(nullptr, e);
    // Position 0 stands for none, as real positions start from one here; on the line it turns into
    // the dash checked below.
    EXPECT_EQ(0, e->data.position) << i;
    EXPECT_EQ(i == CVOS_ZVTabRanking::kRiders - 1, e->data.player != 0) << i;
  }
  ASSERT_NE(nullptr, page->Line(0, false).Position().GetPlacedObj());
  EXPECT_EQ(CKD_ZID("MINUS").Get(), page->Line(0, false).Position().GetKey());
  // Nothing above the first rider; 21 more below the six shown.
  EXPECT_FALSE(page->Arrow(CVOS_ZVTabRanking::kUp).Current().IsVisibleWish());
  EXPECT_TRUE(page->Arrow(CVOS_ZVTabRanking::kDown).Current().IsVisibleWish());
}

// Points are worked out from stored results, which use zero-based positions: 0 is the winner with
// 25 points, 14 is fifteenth with 1, and 15 is sixteenth with none.
TEST_F(ModeScreens, StandingsScoreEachEventsRacesAndPageTheRiders) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  const CDB_ChampionshipEvent* event = m_db->m_poChampionshipEvents->GetItem(0);
  ASSERT_NE(nullptr, event);
  CDB_EventHistory* history = championship->GetHistory(0);
  ASSERT_NE(nullptr, history);
  // The history names its event by key, which ties the results to the first event of the season.
  history->m_oEvent = event->m_oKey;
  // Race 1: rider 3 wins, rider 4 is 16th, rider 5 is not classified.
  const struct {
    uint32_t rider;
    uint8_t position;
    float time;
    int32_t points;
  } results[] = {{3, 0, 100.f, 25}, {4, 15, 130.f, 0}, {5, 1, -1.f, 0}, {6, 14, 120.f, 1}};
  // Rider numbers are turned into keys, and the results sit in the first four places of the race.
  // The third has position 1 but a negative time, so he gets no points in spite of it.
  for (int i = 0; i < 4; ++i) {
    history->m_aoRace1[i].m_oPilot = m_db->m_poPilots->GetItem(results[i].rider)->m_oKey;
    history->m_aoRace1[i].m_uPosition = results[i].position;
    history->m_aoRace1[i].m_fRaceTime = results[i].time;
  }
  // Nothing in this test adds the race up into the season's totals, so these are set by hand to
  // match the points of riders 3 and 6.
  championship->m_aoStandings[3].m_uPoints = 25;
  championship->m_aoStandings[6].m_uPoints = 1;
  auto* page = OpenContainer<CVOS_ZVTabRanking>("Menu\\champ_stats.mwf");
  ASSERT_NE(nullptr, page);
  const auto* leader = page->RiderAt(0);
  ASSERT_NE(nullptr, leader);
  EXPECT_EQ(3, leader->rider);
  EXPECT_EQ(1, leader->data.position);
  EXPECT_EQ(25, leader->data.points);
  // The cells of an event are indexed by rider and not by finishing place, which is why each
  // result is looked up through its rider number.
  const auto* cells = static_cast<const CVOS_ZVTabRanking::SEventEntry*>(page->Events().Get(0, nullptr));
  ASSERT_NE(nullptr, cells);
  for (const auto& r : results) EXPECT_EQ(r.points, cells->cells[r.rider].race1) << r.rider;
  EXPECT_EQ(0, page->GetLastEventWithResults());
  // Down pages the riders by one, up goes back.
  ASSERT_TRUE(page->BeginEdit());
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(1, page->Standings().GetCurrent());
  Press(CKD_ZInputMng::kPovUp);
  EXPECT_EQ(0, page->Standings().GetCurrent());
  championship->Reset();
}

// The same button does one of two things, depending on the session the weekend has reached: start
// the next one, or leave when none is left.
TEST_F(ModeScreens, TheRaceMenuStartsTheNextSessionOrLeavesAFinishedWeekend) {
  const struct {
    int32_t session;
    const char* raised;
    bool prepared;
  } cases[] = {
      {DB::RACE_1, "BTN_race", true},
      {DB::SESSION_END, "LEAVE_WEEKEND", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session);
    m_db->SetGameMode(DB::WEEKEND);
    m_db->m_eRaceSession = c.session;
    CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
    ASSERT_NE(nullptr, weekend);
    // Marked as finished, so the flag tells whether the button prepared the race: cleared for race
    // 1, still set when the weekend is over.
    weekend->m_bFinished = true;
    auto* menu = OpenContainer<CVOS_ZVRaceMenu>("Menu\\menu_gara.mwf");
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(CKD_ZID("RACE_SESSION_TITLE").Get(), menu->Title().GetKey());
    EXPECT_EQ(GetRaceSessionTextColumn(c.session), menu->Title().GetColumn());
    m_flow.raised.clear();
    ASSERT_NE(nullptr, menu->Button(CVOS_ZVRaceMenu::kRace).Current().GetNavigationObj());
    menu->GetNavigationMng()->SetFocus(menu->Button(CVOS_ZVRaceMenu::kRace).Current().GetNavigationObj());
    Press(CKD_ZInputMng::kOk);
    ASSERT_TRUE(FramesUntil([&] { return Raised(c.raised); }));
    EXPECT_EQ(c.prepared, !weekend->m_bFinished);
    if (!c.prepared) {
      // The whole list is searched, to rule out that the race was started in addition to leaving.
      EXPECT_FALSE(Raised("BTN_race"));
    }
  }
}

TEST_F(ModeScreens, TheChampionshipMenuLeavesAFinishedSeason) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  // Events count from zero, so an index equal to the number of events lies one past the last and
  // marks the season as over. With 8 events the last index is 7 and 8 means finished.
  championship->m_uEventIndex = static_cast<uint8_t>(championship->GetEventCount());
  ASSERT_TRUE(CVOS_ZVChampMenu::IsChampionshipOver());
  auto* menu = OpenContainer<CVOS_ZVChampMenu>("Menu\\menu_champ.mwf");
  ASSERT_NE(nullptr, menu);
  EXPECT_TRUE(menu->IsOverAtStart());
  // Presses down from inside the condition until the race tab is current. The menu may open on
  // another tab, so the start is not assumed.
  ASSERT_TRUE(FramesUntil([&] {
    if (menu->GetCurrentTab() == CVOS_ZVChampMenu::kRaceTab) return true;
    Press(CKD_ZInputMng::kPovDown);
    return false;
  }));
  m_flow.raised.clear();
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return Raised("LEAVE_CHAMP"); }));
  EXPECT_FALSE(Raised("BTN_race"));
  championship->Reset();
  // After the reset the index is back at the start, so the same question must now be answered with
  // no.
  EXPECT_FALSE(CVOS_ZVChampMenu::IsChampionshipOver());
}

// The page is reached through its menu, which must not regard the season as over; the texts are
// then compared with the selection the race manager holds at that moment.
TEST_F(ModeScreens, TheChampionshipMenusRaceTabSumsUpTheNextEvent) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  m_races->SetTeam(m_db->m_poTeams->GetItem(1));
  m_races->SetOpponentsLevel(CDB_RaceMng::ROOKIE);
  auto* menu = OpenContainer<CVOS_ZVChampMenu>("Menu\\menu_champ.mwf");
  ASSERT_NE(nullptr, menu);
  ASSERT_FALSE(menu->IsOverAtStart());
  ASSERT_TRUE(FramesUntil([&] {
    if (menu->GetCurrentTab() == CVOS_ZVChampMenu::kRaceTab) return true;
    Press(CKD_ZInputMng::kPovDown);
    return false;
  }));
  CVOS_ZVTabChampMenuGo* page = nullptr;
  // The tab's page may come some frames after the tab is current, so the condition fetches it
  // again each time and keeps it once it is there.
  ASSERT_TRUE(FramesUntil([&] { return (page = PageOf<CVOS_ZVTabChampMenuGo>(CVOS_ZVChampMenu::kRaceTab)); }));
  page->ShowPcButtons();
  const CDB_Team* team = m_races->m_poTeam;
  ASSERT_NE(nullptr, team);
  ASSERT_NE(nullptr, m_races->m_poTrack);
  const struct {
    int text;
    uint32_t key;
    uint16_t column;
  } keyed[] = {
      {CVOS_ZVTabChampMenuGo::kTrack, Key(m_races->m_poTrack->m_oTitle), 0},
      {CVOS_ZVTabChampMenuGo::kTeam, Key(team->m_oTexts), 0},
      {CVOS_ZVTabChampMenuGo::kBike, Key(team->m_poVehicle->m_oTexts), 1},
      {CVOS_ZVTabChampMenuGo::kRider, Key(m_races->m_poPilot->m_oMenu.m_oTexts), 0},
      {CVOS_ZVTabChampMenuGo::kLevel, CKD_ZID("RIDER_LEVEL").Get(), CDB_RaceMng::ROOKIE},
  };
  for (const auto& k : keyed) {
    EXPECT_EQ(k.key, page->Text(k.text).GetKey()) << CVOS_ZVTabChampMenuGo::kTextNames[k.text];
    EXPECT_EQ(k.column, page->Text(k.text).GetColumn()) << CVOS_ZVTabChampMenuGo::kTextNames[k.text];
  }
  const CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
  ASSERT_NE(nullptr, weekend);
  ASSERT_GT(weekend->GetRaceLaps(), 0);
  // Digits are plain ASCII, so the narrow string can be widened character by character for the
  // comparison.
  const std::string laps = std::to_string(weekend->GetRaceLaps());
  ASSERT_NE(nullptr, page->Text(CVOS_ZVTabChampMenuGo::kLaps).GetText());
  EXPECT_EQ(std::u16string(laps.begin(), laps.end()), page->Text(CVOS_ZVTabChampMenuGo::kLaps).GetText());
  EXPECT_NE(nullptr, page->Text(CVOS_ZVTabChampMenuGo::kTrack).GetPlacedObj());
  championship->Reset();
}

// Laps can be counted only for a known track. Before a season has one, the page shows the setting
// itself as a percentage.
TEST_F(ModeScreens, TheChampionshipStartTabShowsTheSeasonsLapsAsItsSettingBeforeATrack) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  championship->m_oWeekEnd.m_uLapsPercentage = 50;
  const int id = Player().Load("Menu\\champ_go.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, id);
  auto* page = dynamic_cast<CVOS_ZVTabChampionshipGo*>(Player().GetFlashFile(id)->GetView());
  ASSERT_NE(nullptr, page);
  Frame();
  page->ShowPcButtons();
  const CVOS_ZOText& laps = page->Text(CVOS_ZVTabChampionshipGo::kLaps);
  ASSERT_NE(nullptr, laps.GetText());
  // Both outcomes are accepted, according to what the season's weekend holds after the reset: a
  // number of laps with a track, or the 50 set above with a percent sign.
  if (championship->m_oWeekEnd.CurrentTrack()) {
    const std::string count = std::to_string(championship->m_oWeekEnd.GetRaceLaps());
    EXPECT_EQ(std::u16string(count.begin(), count.end()), laps.GetText());
  } else {
    EXPECT_EQ(std::u16string(u"50%"), laps.GetText());
  }
  EXPECT_EQ(Key(m_races->m_poTeam->m_oTexts), page->Text(CVOS_ZVTabChampionshipGo::kTeam).GetKey());
  EXPECT_NE(nullptr, page->Text(CVOS_ZVTabChampionshipGo::kLevel).GetPlacedObj());
}

// The date needs two things, a championship weekend and a date that has been set. The cases leave
// out one at a time, and the weekday's name then stands alone.
TEST_F(ModeScreens, TheRaceMenuStartTabShowsTheDateOnlyInAChampionshipsWeekend) {
  CDB_Track* track = m_db->m_poTracks->GetItem(1);
  ASSERT_NE(nullptr, track);
  const struct {
    int32_t mode;
    bool championshipWeekend;
    bool dateSet;
    const char16_t* literal;  // after the weekday's name; null: the name alone (a key)
  } cases[] = {
      {DB::CHAMPIONSHIP, true, true, u" 14/09/2008"},
      {DB::WEEKEND, false, true, nullptr},
      {DB::CHAMPIONSHIP, true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.dateSet ? " dated" : " undated"));
    // The page of the case before is removed first, so it does not stay open over a weekend that
    // is being exchanged.
    Player().UnloadAll();
    Frame();
    m_db->SetGameMode(c.mode);
    // The weekend is chosen before track, date and weather are written, as those go to whichever
    // weekend is current. In the other order they would end up in the former one.
    if (c.championshipWeekend)
      m_races->UseChampionshipWeekend();
    else
      m_races->SetCurrentWeekend(m_races->m_poWeekEnd);
    m_races->SetTrack(track);
    CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
    ASSERT_NE(nullptr, weekend);
    // Three zeros make a date that counts as not set. The weekday is stored apart from it and is 6
    // in each case, so it can be shown without a date.
    weekend->m_oDate = c.dateSet ? CDB_Date(14, 9, 2008) : CDB_Date(0, 0, 0);
    weekend->m_oWeekday.m_iWeekday = 6;
    weekend->SetWeather(1);
    m_db->m_eRaceSession = DB::QUALIFYING_1;
    const int id = Player().Load("Menu\\menu_gara_go.mwf", 0, &ZMainCallback, 0, 0);
    ASSERT_NE(0, id);
    auto* page = dynamic_cast<CVOS_ZVTabRaceMenuGo*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(nullptr, page);
    Frame();
    page->ShowPcButtons();
    const CVOS_ZOText& date = page->Text(CVOS_ZVTabRaceMenuGo::kDate);
    if (c.literal) {
      ASSERT_TRUE(date.IsLiteral());
      // The weekday's name as the dictionaries have it, then the date.
      const char16_t* sunday = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("DAY_OF_THE_WEEK").Get(), 6);
      EXPECT_EQ(std::u16string(sunday ? sunday : u"") + c.literal, date.GetText());
    } else {
      EXPECT_FALSE(date.IsLiteral());
      EXPECT_EQ(CKD_ZID("DAY_OF_THE_WEEK").Get(), date.GetKey());
      EXPECT_EQ(6, date.GetColumn());
    }
    const int32_t weather = weekend->GetCurrentSessionWeather();
    EXPECT_EQ(CKD_ZID("WEATHER_CONDITION").Get(), page->Text(CVOS_ZVTabRaceMenuGo::kWeather).GetKey());
    EXPECT_EQ(weather, page->Text(CVOS_ZVTabRaceMenuGo::kWeather).GetColumn());
    // The weather is used as an index into the track's table below, so its range is asserted
    // first.
    ASSERT_GE(weather, 0);
    ASSERT_LT(weather, CDB_Track::kWeathers);
    const std::u16string air = page->Text(CVOS_ZVTabRaceMenuGo::kAirTemp).GetText();
    const std::string airDegrees = std::to_string(track->m_aoWeather[weather].m_iTemperature);
    const char16_t* celsius = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("MEASURE_UNITS").Get(), 6);
    // The expected text is the number followed by the unit from the dictionaries. A missing unit
    // counts as empty, so the number alone is then expected.
    EXPECT_EQ(std::u16string(airDegrees.begin(), airDegrees.end()) + (celsius ? celsius : u""), air);
    EXPECT_EQ(CKD_ZID("RACE_SESSION").Get(), page->Text(CVOS_ZVTabRaceMenuGo::kSession).GetKey());
    EXPECT_EQ(GetRaceSessionTextColumn(DB::QUALIFYING_1), page->Text(CVOS_ZVTabRaceMenuGo::kSession).GetColumn());
    EXPECT_EQ(Key(track->m_oTitle), page->Text(CVOS_ZVTabRaceMenuGo::kTrack).GetKey());
  }
}

// Unlike the other options, the weather is written to the run while the switch turns. Backing out
// therefore has to restore it, where the other rows merely have nothing to store.
TEST_F(ModeScreens, TheTimeAttacksWeatherGoesToTheRaceAtOnceAndBackPutsItBack) {
  CVOS_SavingSupport saves;
  KD_SetMenuSaveFront(&saves);
  CDB_TimeAttack* run = m_races->m_poTimeAttack;
  ASSERT_NE(nullptr, run);
  const struct {
    const char* what;
    int32_t stored;
    int presses;  // on the weather row, right (+) or left (-)
    bool confirm;
    int32_t during, raceAfter;  // the race's weather while editing, and after
  } cases[] = {
      {"one step, confirmed", 0, 1, true, 1, 1},
      {"one step, backed out", 0, 1, false, 1, 0},
      {"no random to step to", 3, 1, true, 3, 3},
      {"random kept untouched", CVOS_ZVTabTimeAttackOptions::kRandomWeather, 0, true, 4, 4},
      {"random left for a weather", CVOS_ZVTabTimeAttackOptions::kRandomWeather, -1, true, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run->m_eWeather = c.stored;
    ASSERT_NE(nullptr, OpenContainer<CVOS_ZVTimeAttack>("Menu\\time_attack.mwf"));
    run->m_eWeather = c.stored;  // opening the mode may prepare the run
    EnterTab(CVOS_ZVTimeAttack::kOptionsTab);
    auto* page = PageOf<CVOS_ZVTabTimeAttackOptions>(CVOS_ZVTimeAttack::kOptionsTab);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsEditing());
    ASSERT_NE(nullptr, page->Weather().ValueText().GetPlacedObj());
    ASSERT_NE(nullptr, page->Ghost().ValueText().GetPlacedObj());
    // Two rows with parts of the same name must be bound to their own clips.
    EXPECT_NE(page->Weather().ValueText().GetPlacedObj(), page->Ghost().ValueText().GetPlacedObj());
    EXPECT_EQ(c.stored, page->Weather().GetValue());
    // Without a saved ghost the ghost row offers none.
    EXPECT_FALSE(page->Ghost().OffersSavedGhost());
    EXPECT_EQ(CKD_ZOGhostLabelSwitch::kKindNone, page->Ghost().GetGhostKind());
    for (int i = 0; i < (c.presses < 0 ? -c.presses : c.presses); ++i)
      Press(c.presses < 0 ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight);
    Frame();
    // Checked only after a real press, since without one there is no turn for the run to follow.
    if (c.presses) {
      EXPECT_EQ(c.during, run->m_eWeather) << "the race follows the switch at once";
    }
    Press(c.confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    EXPECT_EQ(c.raceAfter, run->m_eWeather);
    // After leaving, the row and the run have to agree, whether the player confirmed or backed
    // out.
    EXPECT_EQ(c.raceAfter, page->Weather().GetValue());
    EXPECT_EQ(CDB_TimeAttack::GHOST_NONE, run->GetGhostMode());
  }
}

// The figures are the stored career plus what the current season's held events add, and the season
// counts only in championship mode. The career itself is not changed by it.
TEST_F(ModeScreens, TheRiderCardAddsTheChampionshipsHeldEventsToTheCareer) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  const uint32_t events = championship->GetEventCount();
  ASSERT_GE(events, 3u);
  CDB_Pilot* rider = m_races->m_poPilot;
  ASSERT_NE(nullptr, rider);
  CDB_Pilot::SKD_PilotMenu& career = rider->m_oMenu;
  career.m_iRaces = 40, career.m_iWonRaces = 5, career.m_iPoles = 3, career.m_iWonChampionships = 1;
  // Event e: the rider wins race 1 of the first event, is second in the
  // others he finishes, retires in race 2 of the second, takes the first
  // event's pole.
  auto hold = [&](uint32_t e) {
    CDB_EventHistory* h = championship->GetHistory(e);
    ASSERT_NE(nullptr, h);
    h->m_oEvent = SDB_Key("event");
    h->m_oSuperpoleWinner = e == 0 ? rider->m_oKey : SDB_Key("somebody");
    // The rider sits at place 3 of one race and place 5 of the other, with positions that do not
    // match these indices. He has to be found by his key, and the result read from the position
    // field.
    h->m_aoRace1[3].m_oPilot = rider->m_oKey;
    h->m_aoRace1[3].m_uPosition = e == 0 ? 0 : 1;
    h->m_aoRace1[3].m_fRaceTime = 2400.f;
    h->m_aoRace2[5].m_oPilot = rider->m_oKey;
    h->m_aoRace2[5].m_uPosition = 1;
    // A negative time marks the retirement in the second event, and that race is then not counted
    // as run.
    h->m_aoRace2[5].m_fRaceTime = e == 1 ? -1.f : 2410.f;
  };
  // Two held events add 2 + 1 races, as one was not finished, so 40 becomes 43; one win makes 6
  // and one pole makes 4. A whole season adds two races per event less that one: with 3 events,
  // 45. The title is added only when the season is over and the rider leads it.
  const struct {
    const char* what;
    int32_t mode;
    uint32_t held;
    bool leads;
    int champions, races, wins, poles;
  } cases[] = {
      {"outside the championship", DB::QUICKRACE, 2, false, 1, 40, 5, 3},
      {"two events held", DB::CHAMPIONSHIP, 2, false, 1, 43, 6, 4},
      {"season over, leading", DB::CHAMPIONSHIP, events, true, 2, int(40 + 2 * events - 1), 6, 4},
      {"season over, behind", DB::CHAMPIONSHIP, events, false, 1, int(40 + 2 * events - 1), 6, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The histories are filled up and not cleared between cases, so the number of held events must
    // not go down from one row to the next.
    for (uint32_t e = 0; e < c.held; ++e) hold(e);
    championship->m_aoStandings[0].m_poPilot = c.leads ? rider : nullptr;
    const CVOS_ZVTabRiderView::SKD_RiderFigures f = CVOS_ZVTabRiderView::Figures(*rider, c.mode == DB::CHAMPIONSHIP);
    EXPECT_EQ(c.champions, f.championships);
    EXPECT_EQ(c.races, f.races);
    EXPECT_EQ(c.wins, f.wins);
    EXPECT_EQ(c.poles, f.poles);
  }
  // The card between events: the first tab of the championship menu.
  for (uint32_t e = 2; e < events; ++e) championship->GetHistory(e)->m_oEvent = SDB_Key();
  // The loop above has emptied the events from the third on, so two held events remain. With no
  // leader either, the card must show the 43 races and 4 poles of the second case.
  championship->m_aoStandings[0].m_poPilot = nullptr;
  m_db->SetGameMode(DB::CHAMPIONSHIP);
  auto* menu = OpenContainer<CVOS_ZVChampMenu>("Menu\\menu_champ.mwf");
  ASSERT_NE(nullptr, menu);
  CVOS_ZVTabRiderView* card = nullptr;
  // Goes up until the rider tab is current, then presses OK, and ends once the tab's page can be
  // fetched.
  ASSERT_TRUE(FramesUntil([&] {
    if ((card = PageOf<CVOS_ZVTabRiderView>(CVOS_ZVChampMenu::kRiderTab))) return true;
    Press(menu->GetCurrentTab() == CVOS_ZVChampMenu::kRiderTab ? CKD_ZInputMng::kOk : CKD_ZInputMng::kPovUp);
    return false;
  }));
  card->ShowPcButtons();
  ASSERT_NE(nullptr, card->Text(CVOS_ZVTabRiderView::kRaces).GetPlacedObj());
  EXPECT_EQ(std::u16string(u"43"), card->Text(CVOS_ZVTabRiderView::kRaces).GetText());
  EXPECT_EQ(std::u16string(u"4"), card->Text(CVOS_ZVTabRiderView::kPoles).GetText());
  EXPECT_EQ(Key(rider->m_oMenu.m_oTexts), card->Text(CVOS_ZVTabRiderView::kName).GetKey());
  // The card only shows figures, so it refuses to be edited.
  EXPECT_FALSE(card->BeginEdit());
  championship->Reset();
}

// Works in two stages: first the figures computed directly, without a season and then with one,
// and after that the card in the menu, which must show the same riders and sum.
TEST_F(ModeScreens, TheTeamCardNamesTheTeamsRidersAndAddsTheirPoints) {
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  CDB_Pilot* rider = m_races->m_poPilot;
  ASSERT_NE(nullptr, rider);
  CDB_Team* team = rider->m_poTeam;
  ASSERT_NE(nullptr, team);
  // Without a championship there are no points to add, so the riders are still named but the sum
  // is zero.
  const CVOS_ZVTabTeamView::SKD_TeamFigures plain = CVOS_ZVTabTeamView::Figures(*team, m_db->m_poPilots, nullptr);
  ASSERT_NE(nullptr, plain.riders[0]);
  EXPECT_EQ(team, plain.riders[0]->m_poTeam);
  if (plain.riders[1]) {
    EXPECT_EQ(team, plain.riders[1]->m_poTeam);
  }
  EXPECT_EQ(0u, plain.points);
  // Points of the team's riders count, others' do not.
  for (CDB_Championship::SPilotPoints& s : championship->m_aoStandings) s.m_poPilot = nullptr, s.m_uPoints = 0;
  // The standings were emptied just before, so the sums below come from the two or three entries
  // written here and from nothing left by the start of the season.
  championship->m_aoStandings[0].m_poPilot = rider;
  championship->m_aoStandings[0].m_uPoints = 25;
  CDB_Pilot* other = nullptr;
  // Takes the first rider of any other team; the loop stops as soon as one is found. His 20 points
  // must not appear in the sum.
  for (uint32_t i = 0; i < m_db->m_poPilots->GetCount() && !other; ++i)
    if (m_db->m_poPilots->GetItem(i)->m_poTeam != team) other = m_db->m_poPilots->GetItem(i);
  ASSERT_NE(nullptr, other);
  championship->m_aoStandings[1].m_poPilot = other;
  championship->m_aoStandings[1].m_uPoints = 20;
  // A team may have a single rider, and the second one may be the current rider himself, who
  // already has his entry. Only a different second rider gets 11 points of his own.
  if (plain.riders[1] && plain.riders[1] != rider) {
    championship->m_aoStandings[2].m_poPilot = const_cast<CDB_Pilot*>(plain.riders[1]);
    championship->m_aoStandings[2].m_uPoints = 11;
  }
  // 25 + 11 = 36 if a second rider was entered above, otherwise 25. The condition has to stay the
  // same as the one that made the entry.
  const uint32_t expected = plain.riders[1] && plain.riders[1] != rider ? 36u : 25u;
  EXPECT_EQ(expected, CVOS_ZVTabTeamView::Figures(*team, m_db->m_poPilots, championship).points);
  // The card: the championship menu's team tab.
  m_db->SetGameMode(DB::CHAMPIONSHIP);
  auto* menu = OpenContainer<CVOS_ZVChampMenu>("Menu\\menu_champ.mwf");
  ASSERT_NE(nullptr, menu);
  CVOS_ZVTabTeamView* card = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    if ((card = PageOf<CVOS_ZVTabTeamView>(CVOS_ZVChampMenu::kTeamTab))) return true;
    const int tab = menu->GetCurrentTab();
    // Compares the current tab with the wanted one and moves towards it from either side, then
    // enters it with OK.
    Press(tab == CVOS_ZVChampMenu::kTeamTab ? CKD_ZInputMng::kOk
                                            : tab < CVOS_ZVChampMenu::kTeamTab ? CKD_ZInputMng::kPovDown
                                                                              : CKD_ZInputMng::kPovUp);
    return false;
  }));
  card->ShowPcButtons();
  ASSERT_NE(nullptr, card->Text(CVOS_ZVTabTeamView::kName).GetPlacedObj());
  EXPECT_EQ(Key(team->m_oTexts), card->Text(CVOS_ZVTabTeamView::kName).GetKey());
  EXPECT_EQ(Key(plain.riders[0]->m_oMenu.m_oTexts), card->Text(CVOS_ZVTabTeamView::kRider1).GetKey());
  EXPECT_EQ(std::u16string(expected == 36u ? u"36" : u"25"), card->Text(CVOS_ZVTabTeamView::kPoints).GetText());
  EXPECT_FALSE(card->BeginEdit());
  championship->Reset();
}

// Weather 2 is set on the race first because the sheet's temperatures and humidity are expected
// from that row of the track's table.
TEST_F(QuickRace, ThePitBoxTrackMenuLeadsToTheTrackSheetOfTheRace) {
  CDB_Track* track = m_db->m_poTracks->GetItem(1);
  ASSERT_NE(nullptr, track);
  m_races->SetTrack(track);
  CDB_GenericRace* race = m_races->GetCurrentRace();
  ASSERT_NE(nullptr, race);
  race->SetWeather(2);
  Player().UnloadAll();
  Frame();
  // The track menu: its first button goes to the flow under its name.
  int id = Player().Load("Menu\\box_track.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, id);
  auto* menu = dynamic_cast<CKD_ZVTrack*>(Player().GetFlashFile(id)->GetView());
  ASSERT_NE(nullptr, menu);
  Frame();
  ASSERT_NE(nullptr, menu->Button(CKD_ZVTrack::kTrackInfo).Current().GetNavigationObj());
  // The title bar names the menu, and each button reads as the page it
  // leads to.
  EXPECT_EQ(CKD_ZID("TRACK_MENU_TITLE").Get(), menu->Title().GetKey()) << "the menu's title bar is empty";
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  const struct {
    int button;
    const char16_t* label;
  } labels[] = {{CKD_ZVTrack::kTrackInfo, u"Track sheet"},
                {CKD_ZVTrack::kStats, u"Standings"},
                {CKD_ZVTrack::kSession, u"Sessions"}};
  for (const auto& l : labels) {
    CVOS_ZOText& label = menu->Button(l.button).Current().Label();
    // The buttons hold keys, so the words come from the dictionary loaded above and are compared
    // as the player reads them. Key and column together pick the text.
    const char16_t* text = CKD_ZTextDictionarySet::CurrentText(label.GetKey(), label.GetColumn());
    EXPECT_EQ(std::u16string(l.label), std::u16string(text ? text : u"")) << "button " << l.button;
  }
  menu->GetNavigationMng()->SetFocus(menu->Button(CKD_ZVTrack::kTrackInfo).Current().GetNavigationObj());
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("BTN_trackinfo", m_flow.raised.front());
  // Checked on the menu while it is still loaded; the pointer is of no use after the unloading
  // below.
  EXPECT_FALSE(menu->RemainingTime().IsActiveWish());
  // Only this movie is unloaded, by its id, and the id is then used again for the sheet.
  Player().Unload(id);
  Frame();
  // The sheet: the track, the session's weather figures and the record.
  id = Player().Load("Menu\\box_infotrack.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, id);
  auto* sheet = dynamic_cast<CKD_ZVTrackInfo*>(Player().GetFlashFile(id)->GetView());
  ASSERT_NE(nullptr, sheet);
  Frame();
  ASSERT_NE(nullptr, sheet->Title().GetPlacedObj());
  EXPECT_EQ(CKD_ZID("TRACK_INFO_TITLE").Get(), sheet->Title().GetKey()) << "the sheet's title bar is empty";
  EXPECT_EQ(Key(track->m_oTitle), sheet->Text(CKD_ZVTrackInfo::kLength).GetKey());
  EXPECT_EQ(1, sheet->Text(CKD_ZVTrackInfo::kLength).GetColumn());
  const std::string laps = std::to_string(track->m_iLaps);
  EXPECT_EQ(std::u16string(laps.begin(), laps.end()), sheet->Text(CKD_ZVTrackInfo::kLaps).GetText());
  // Humidity is a plain number in the table and gets its percent sign on the page, while the
  // temperatures take their unit from the dictionaries.
  const std::string humidity = std::to_string(track->m_aoWeather[2].m_uHumidity) + "%";
  ASSERT_NE(nullptr, sheet->Text(CKD_ZVTrackInfo::kHumidity).GetText());
  EXPECT_EQ(std::u16string(humidity.begin(), humidity.end()), sheet->Text(CKD_ZVTrackInfo::kHumidity).GetText());
  const char16_t* celsius = CKD_ZTextDictionarySet::CurrentText(CKD_ZID("MEASURE_UNITS").Get(), 6);
  const std::string asphalt = std::to_string(track->m_aoWeather[2].m_iAsphaltTemperature);
  EXPECT_EQ(std::u16string(asphalt.begin(), asphalt.end()) + (celsius ? celsius : u""),
            sheet->Text(CKD_ZVTrackInfo::kAsphaltTemp).GetText());
  ASSERT_NE(nullptr, sheet->Text(CKD_ZVTrackInfo::kRecordYear).GetPlacedObj());
  const SKD_TrackRecord* record = race->GetTrackRecord();
  ASSERT_NE(nullptr, record);
  // The record's year comes from the sample, so both forms are provided for. A year of zero or
  // less is shown through the empty text, a real one as digits.
  if (record->m_iYear <= 0) {
    EXPECT_EQ(CKD_ZID("EMPTY_STRING").Get(), sheet->Text(CKD_ZVTrackInfo::kRecordYear).GetKey());
    EXPECT_EQ(4, sheet->Text(CKD_ZVTrackInfo::kRecordYear).GetColumn());
  } else {
    // Years below ten get a leading zero: 8 reads 08, and 12 stays 12.
    const std::string year = (record->m_iYear < 10 ? "0" : "") + std::to_string(record->m_iYear);
    EXPECT_EQ(std::u16string(year.begin(), year.end()), sheet->Text(CKD_ZVTrackInfo::kRecordYear).GetText());
  }
}

}  // namespace
