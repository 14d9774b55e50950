// The pit-box pages and the podium on the game's own pages over the sample
// database: the buttons the flow hears, the weekend's last session, the
// press refused once the box is being left, the start event's priority,
// the information texts, and the podium's camera steps.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/files/saves/SaveMngBikeSettings.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/base/IKD_PodiumScene.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/CKD_ZVBox.h"
#include "gamelib/menus/box/CKD_ZVBoxAdvice.h"
#include "gamelib/menus/box/CKD_ZVBoxChampStandings.h"
#include "gamelib/menus/box/CKD_ZVBoxChampStats.h"
#include "gamelib/menus/box/CKD_ZVBoxTelemetry.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackRanking.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackStats.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/menus/box/CKD_ZVBoxTelemetrySelect.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/menus/box/CKD_ZVBoxAdviceList.h"
#include "gamelib/menus/box/CKD_ZVBoxQuickRace.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttack.h"
#include "gamelib/menus/box/CVOS_ZVBoxEngineer.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingEnd.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingInfo.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingQA.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "gamelib/menus/box/BikeSetupAreas.h"
#include "gamelib/menus/box/CKD_BikeSetupAreaEdit.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettings.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"
#include "gamelib/menus/box/CVOS_ZVBoxTires.h"
#include "gamelib/menus/box/CVOS_ZVMCBikeSettings.h"
#include "gamelib/menus/box/CVOS_ZVMCTabBikeSlots.h"
#include "gamelib/menus/box/CKD_ZVBoxWeekendRanking.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "gamelib/menus/box/TKD_PropSlider.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/base/IKD_BackgroundVideo.h"
#include "gamelib/menus/race/CKD_ZVPodium.h"
#include "gamelib/menus/race/CVOS_ZVWeekEndIntro.h"
#include "gamelib/menus/race/IKD_PodiumFlow.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "pl/utf16.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZID.h"
#include "gamelib/menus/toolkit/ZTK_TableRow.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

using namespace menutest;

namespace {

// Every text a player sees on a movie, from the object down: the visible
// fields' entries and the static texts' records.
void VisibleTexts(CKD_ZPlacedObj* object, std::vector<std::u16string>* out) {
  for (; object; object = object->GetNextSibling()) {
    if (!object->IsVisible()) continue;
    CKD_ZCharacter* character = object->GetCharacter();
    if (character && character->GetType() == kCharEditText) {
      if (const char16_t* text = static_cast<CKD_ZEditText*>(character)->StringOf(object)) out->push_back(text);
    } else if (character && character->GetType() == kCharText) {
      auto* text = static_cast<CKD_ZText*>(character);
      std::u16string line;
      for (unsigned i = 0; i < text->GetTextRecordCount(); ++i)
        if (const SKD_ZTextRecord* record = text->GetTextRecords(i); record && record->text) line += record->text;
      out->push_back(line);
    }
    VisibleTexts(object->GetFirstChild(), out);
  }
}

class FakeBoxFlow : public IKD_BoxFlow {
 public:
  const char* GetCurrentMovieName() override { return current; }
  bool PostEvent(const char* event, int priority) override {
    events.push_back(std::string(event) + "/" + std::to_string(priority));
    return true;
  }
  void SkipSessionTime() override { ++skips; }
  int32_t GetRaceVehicleCount() override { return riders; }
  int32_t GetRaceWeather() override { return weather; }
  float GetRemainingSessionTime() override { return remaining; }
  const char* current = nullptr;
  std::vector<std::string> events;
  int skips = 0;
  int32_t riders = 12;
  int32_t weather = 2;
  float remaining = -1.0f;
};

class CountingPodium : public IKD_PodiumScene {
 public:
  int CountCameraNodes(const char* containing) override {
    names.push_back(containing);
    return nodes;
  }
  bool HasActiveCameraNode() override { return true; }
  void TeleportCameraTo(const char* node) override { teleports.push_back(node); }
  void WalkCameraTo(const char*) override {}
  void StopPodiumAnimators() override {}
  void PlayPodiumAnimators() override {}
  void RequestRebuild() override {}
  void ClearRebuild() override {}
  float Random() override { return draw; }
  std::vector<std::string> names, teleports;
  int nodes = 3;
  float draw = 0.7f;
};

class PodiumFlow : public IKD_PodiumFlow {
 public:
  CDB_Pilot* GetPodiumRider() override { return rider; }
  const char* GetPodiumKind() override { return kind; }
  CDB_Pilot* rider = nullptr;
  const char* kind = nullptr;
};

class BoxPages : public MenuFixture {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Menu/box_champ.mwf"}, &m_oldCwd));
    MenuFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    m_races = CDB_RaceMng::Instance();
    ASSERT_NE(m_races, nullptr);
    IKD_BoxFlow::SetInstance(&m_boxFlow);
    IKD_BoxCamera::SetInstance(&m_camera);
  }
  void TearDown() override {
    MenuFixture::TearDown();
    IKD_BoxFlow::SetInstance(nullptr);
    IKD_BoxCamera::SetInstance(nullptr);
    IKD_PodiumScene::SetInstance(nullptr);
    IKD_PodiumFlow::SetInstance(nullptr);
    CKD_SaveMngBase::SetMasterDataObject(nullptr);
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  void SetSession(int32_t mode, int32_t session) {
    m_db->m_eGameMode = mode;
    m_db->m_eRaceSession = session;
  }
  template <class T>
  T* Open(const char* name) {
    Player().UnloadAll();
    Frame();
    Frame();
    m_flow.raised.clear();
    m_id = Player().Load(name, 0, &ZMainCallback, 0, 0);
    if (!m_id) return nullptr;
    Frame();
    Frame();
    return dynamic_cast<T*>(Player().GetFlashFile(m_id)->GetView());
  }
  // A transition as a button's release queues it (code 40).
  void Queue(const char* name, int code = 40) {
    Player().GetFlashFile(m_id)->GetTransitionMng()->AddTransition(name, code, nullptr);
    Frame();
    Frame();
  }
  static bool HasKey(const CKD_ZTextEntry& t, const char* key, int column) {
    return !t.IsLiteral() && t.GetKey() == CKD_ZID::Compute(key) && t.GetColumn() == column;
  }

  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
  CDB_RaceMng* m_races = nullptr;
  FakeBoxFlow m_boxFlow;
  RecordingBoxCamera m_camera;
  int m_id = 0;
};

TEST_F(BoxPages, TheQuickRaceBoxNamesItsButtonsAndLeavesOnRace) {
  SetSession(DB::QUICKRACE, DB::SESSION_NONE);
  auto* box = Open<CKD_ZVBoxQuickRace>("Menu\\box_quick_race.mwf");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(m_camera.teleports, std::vector<std::string>{"Race"});
  EXPECT_STREQ(box->Button(CKD_ZVBoxQuickRace::kEngineer).StateButton(0).GetName(), "BTN_engineer");
  EXPECT_NE(box->Button(CKD_ZVBoxQuickRace::kEngineer).Current().GetPlacedObj(), nullptr);
  EXPECT_TRUE(HasKey(box->Button(CKD_ZVBoxQuickRace::kBikeSet).Current().Label(), "BOX_QUICKRACE_BUTTON_TEXT", 2));
  // The focus starts on the race button: OK leaves the box.
  Press(CKD_ZInputMng::kOk);
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_race"});
}

// The results menus name their two buttons and pass their presses on.
TEST_F(BoxPages, TheResultsMenusPassTheirButtonsToTheFlow) {
  SetSession(DB::WEEKEND, DB::SESSION_NONE);
  struct Case {
    const char* movie;
    const char* key;
    const char* first;  // column 0
    const char* second;  // column 1
  } cases[] = {{"Menu\\box_tattack_stats.mwf", "BOX_TIME_ATTACK_STATS_MENU", "BTN_play_record", "BTN_track_info"},
               {"Menu\\box_champ_stats.mwf", "BOX_CHAMP_STATS_MENU", "BTN_result_ses", "BTN_result_cham"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    CVOS_ZView* page = Open<CVOS_ZView>(c.movie);
    ASSERT_NE(page, nullptr);
    CKD_ZOMultiStateTextButton* buttons[2] = {nullptr, nullptr};
    if (auto* t = dynamic_cast<CKD_ZVBoxTimeAttackStats*>(page)) {
      buttons[0] = &t->PlayRecord();
      buttons[1] = &t->TrackInfo();
    } else if (auto* ch = dynamic_cast<CKD_ZVBoxChampStats*>(page)) {
      buttons[0] = &ch->Sessions();
      buttons[1] = &ch->Championship();
    }
    ASSERT_NE(buttons[0], nullptr);
    const char* names[2] = {c.first, c.second};
    for (int b = 0; b < 2; ++b) {
      CKD_ZPlacedObj* look = buttons[b]->Current().GetPlacedObj();
      ASSERT_NE(look, nullptr) << b;
      EXPECT_TRUE(HasKey(buttons[b]->Current().Label(), c.key, b)) << b;
      Player().GetFlashFile(m_id)->GetTransitionMng()->AddTransition(names[b], 40, look);
      Frame();
      Frame();
    }
    EXPECT_EQ(m_flow.raised, (std::vector<std::string>{c.first, c.second}));
  }
}

// An online championship's race without a qualifying has no session
// results to show: the results menu disables that button.
TEST_F(BoxPages, TheResultsMenuDisablesSessionResultsOfAnOnlineRaceWithoutQualifying) {
  SetSession(DB::ONLINE_CHAMPIONSHIP, DB::SESSION_NONE);
  CDB_OLChampionship* online = m_db->m_poOLChampionship;
  ASSERT_NE(online, nullptr);
  const struct {
    const char* text;
    bool started, qualifying;
    int32_t raceIndex;
    bool sessionResults;
  } cases[] = {{"not started", false, false, 1, true},
               {"races with qualifying", true, true, 1, true},
               {"races without qualifying", true, false, 1, false},
               {"race index past the table", true, false, 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    online->Reset(false);
    online->SetRaceCount(2, c.qualifying);
    online->m_bStarted = c.started;
    online->m_iRaceIndex = c.raceIndex;
    m_flow.raised.clear();
    auto* menu = Open<CKD_ZVBoxChampStats>("Menu\\box_champ_stats.mwf");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Sessions().GetState(),
              c.sessionResults ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    CKD_ZPlacedObj* look = menu->Sessions().Current().GetPlacedObj();
    ASSERT_NE(look, nullptr);
    Player().GetFlashFile(m_id)->GetTransitionMng()->AddTransition(menu->Sessions().Current().GetName(), 40, look);
    Frame();
    Frame();
    EXPECT_EQ(m_flow.raised.size(), c.sessionResults ? 1u : 0u);
  }
  online->Reset(false);
}

TEST_F(BoxPages, TheTelemetryMenuSavesOnlyARecordedLap) {
  CDB_TelemetryMng* laps = CDB_TelemetryMng::GetInstance();
  const float kept = laps->m_fTimeA;
  for (bool recorded : {false, true}) {
    SCOPED_TRACE(recorded ? "recorded" : "nothing recorded");
    laps->m_fTimeA = recorded ? 95.25f : -1.0f;
    auto* menu = Open<CKD_ZVBoxTelemetry>("Menu\\box_telemetry.mwf");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->Load().Current().GetPlacedObj(), nullptr);
    EXPECT_TRUE(HasKey(menu->Save().Current().Label(), "BOX_TELEMETRY_MENU", 1));
    EXPECT_EQ(menu->Save().GetState(), recorded ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    EXPECT_EQ(menu->Delete().GetState(), CKD_ZOMultiStateObject::kNormal);
    EXPECT_FALSE(menu->RemainingTime().IsActiveWish());
    // The presses go to the flow as they are; save only with a lap.
    for (CKD_ZOMultiStateTextButton* b : {&menu->Load(), &menu->Save()}) {
      CKD_ZPlacedObj* look = b->Current().GetPlacedObj();
      ASSERT_NE(look, nullptr);
      Player().GetFlashFile(m_id)->GetTransitionMng()->AddTransition(b->Current().GetName(), 40, look);
      Frame();
      Frame();
    }
    EXPECT_EQ(m_flow.raised.size(), recorded ? 2u : 1u);
    EXPECT_EQ(m_flow.raised.front(), "BTN_load");
  }
  laps->m_fTimeA = kept;
}

TEST_F(BoxPages, TheTelemetrySlotsWaitForTheFlowThenScrollAndAskByMode) {
  using Page = CKD_ZVBoxTelemetrySelect;
  const struct {
    const char* text;
    uint8_t mode;
    bool rowsOpen;      // empty slots can be chosen
    const char* asks;   // what a press asks the flow for
  } cases[] = {{"save", Page::kSave, true, "SAVE_PROFILE"},
               {"LOAD", Page::kLoad, false, nullptr},   // nothing saved to load
               {"delete", Page::kDelete, false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KD_SetPageOpenText(c.text);
    auto* page = Open<Page>("Menu\\box_telemetry_select.mwf");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetMode(), c.mode);
    EXPECT_TRUE(HasKey(page->Text(Page::kTitle), "BOX_TELEMETRY_SELECT_MENU", c.mode));
    EXPECT_EQ(page->Text(Page::kFree).GetText(), std::u16string(u"40"));
    EXPECT_EQ(page->Text(Page::kCapacity).GetText(), std::u16string(u"40"));
    EXPECT_TRUE(HasKey(page->Row(1).Current().Label(), "EMPTY_STRING", 1));
    // Inert until the flow's "REFRESH_VIEW": the arrows do nothing.
    Press(CKD_ZInputMng::kPovDown);
    EXPECT_EQ(page->GetCurrent(), 0);
    Queue("REFRESH_VIEW");
    EXPECT_TRUE(m_flow.raised.empty());
    EXPECT_TRUE(page->Row(0).Current().IsHidden());  // the slot before the first
    EXPECT_TRUE(page->Arrow(false).Current().IsHidden());
    EXPECT_EQ(page->Row(1).GetState(), c.rowsOpen ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    EXPECT_TRUE(HasKey(page->Row(1).Current().Label(), "EMPTY_STRING", 1));
    Press(CKD_ZInputMng::kOk);
    EXPECT_EQ(m_flow.raised, c.asks ? std::vector<std::string>{c.asks} : std::vector<std::string>{});
  }
  // Down to the last slot: the rows after it and the down arrow go.
  auto* page = Open<Page>("Menu\\box_telemetry_select.mwf");
  ASSERT_NE(page, nullptr);
  Queue("REFRESH_VIEW");
  for (int i = 0; i < 45 && page->GetCurrent() < Page::kSlots - 1; ++i) Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(page->GetCurrent(), Page::kSlots - 1);
  EXPECT_TRUE(page->Arrow(true).Current().IsHidden());
  EXPECT_FALSE(page->Row(1).Current().IsHidden());
  for (int r = 2; r < Page::kRows; ++r) EXPECT_TRUE(page->Row(r).Current().IsHidden()) << r;
  Press(CKD_ZInputMng::kPovUp);
  EXPECT_EQ(page->GetCurrent(), Page::kSlots - 2);
}

TEST_F(BoxPages, TheWeekendsLastSessionAsksForTheNextWeekend) {
  struct Case {
    bool championship;
    bool lastEvent;
    int column;
    bool backActive;
  } cases[] = {{false, false, 0, false}, {true, false, 1, true}, {true, true, 2, false}};
  CDB_Championship* champ = m_races->m_poChampionship;
  ASSERT_NE(champ, nullptr);
  ASSERT_GE(champ->GetEventCount(), 2u);
  for (const Case& c : cases) {
    SetSession(DB::WEEKEND, DB::SESSION_END);
    if (c.championship)
      m_races->UseChampionshipWeekend();
    else
      m_races->SetCurrentWeekend(nullptr);
    champ->m_uEventIndex = static_cast<uint8_t>(c.lastEvent ? champ->GetEventCount() - 1 : 0);
    auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetFinishedColumn(), c.column);
    EXPECT_TRUE(HasKey(box->Button(CKD_ZVBox::kRace).Current().Label(), "WEEKEND_FINISHED", c.column));
    EXPECT_EQ(box->PcButton(CVOS_ZView::kBack).IsActiveWish(), c.backActive);
    EXPECT_FALSE(box->PcButton(CVOS_ZView::kExtra2).IsActiveWish());
    EXPECT_FALSE(box->PcButton(CVOS_ZView::kExtra3).IsActiveWish());
    // No session is left to place the player in: no line, not even the
    // movie's own slash.
    for (CKD_ZVBox::eText t : {CKD_ZVBox::kLock1, CKD_ZVBox::kSlash, CKD_ZVBox::kLock2}) {
      ASSERT_NE(box->Text(t).GetPlacedObj(), nullptr) << t;
      EXPECT_FALSE(box->Text(t).GetPlacedObj()->IsVisible()) << t << " column " << c.column;
    }
    // The race button asks for the next weekend; the box stays.
    Queue("BTN_race");
    EXPECT_EQ(m_flow.raised, std::vector<std::string>{"NEXT_WEEKEND"}) << c.column;
    EXPECT_FALSE(box->IsLeaving());
  }
}

TEST_F(BoxPages, OnceLeavingEveryPressIsRefusedAndOnlyTheGoEventReachesTheFlow) {
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
  ASSERT_NE(box, nullptr);
  Queue("PCBTN_EXTRA2");
  EXPECT_EQ(m_boxFlow.skips, 1);
  Queue("BTN_race");
  EXPECT_TRUE(box->IsLeaving());
  EXPECT_TRUE(box->GetNavigationMng()->IsLocked());
  EXPECT_EQ(m_flow.raised, (std::vector<std::string>{"PCBTN_EXTRA2", "BTN_race"}));
  for (const char* name : {"BTN_engeneer", "BTN_bike_set", "BTN_race", "PCBTN_BACK"}) Queue(name);
  EXPECT_EQ(m_flow.raised.size(), 2u);
  // The end of "BTN_go": priority 1 for the movie's end, 2 otherwise.
  SKD_ZTransition go;
  for (int code : {100, 40}) {
    ASSERT_TRUE(go.Set("BTN_go", code, nullptr));
    EXPECT_TRUE(box->OnTransitionEnd(&go));
  }
  ASSERT_TRUE(go.Set("BTN_other", 100, nullptr));
  EXPECT_FALSE(box->OnTransitionEnd(&go));
  EXPECT_EQ(m_boxFlow.events, (std::vector<std::string>{"BTN_go/1", "BTN_go/2"}));
}

TEST_F(BoxPages, APageNotInChargeLetsPressesThroughWithoutLeaving) {
  SetSession(DB::WEEKEND, DB::QUALIFYING_1);
  m_boxFlow.current = "Menu\\options.mwf";
  auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
  ASSERT_NE(box, nullptr);
  Queue("BTN_race");
  EXPECT_FALSE(box->IsLeaving());
  EXPECT_EQ(m_boxFlow.skips, 0);
  m_boxFlow.current = "MENU\\BOX_CHAMP.MWF";
  Queue("BTN_race");
  EXPECT_TRUE(box->IsLeaving());
}

TEST_F(BoxPages, TheInformationTextsFollowTheSession) {
  struct Case {
    int32_t session;
    int column;
    int32_t riders;
  } cases[] = {{DB::FREE_PRACTICE_1, 0, 12}, {DB::QUALIFYING_2, 3, 12}, {DB::SUPERPOLE_1, 4, 20},
               {DB::SUPERPOLE_2, 5, 16},     {DB::SUPERPOLE_3, 6, 8},    {DB::RACE_2, 9, 12}};
  for (const Case& c : cases) {
    SetSession(DB::WEEKEND, c.session);
    auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(HasKey(box->Text(CKD_ZVBox::kSession), "RACE_SESSION", c.column)) << c.session;
    const std::string riders = std::to_string(c.riders);
    EXPECT_EQ(std::u16string(box->Text(CKD_ZVBox::kLock2).GetText()), std::u16string(riders.begin(), riders.end()))
        << c.session;
    // Nobody has run the session yet: no place, and the line is hidden.
    EXPECT_EQ(std::u16string(box->Text(CKD_ZVBox::kLock1).GetText()), u"-1") << c.session;
    EXPECT_FALSE(box->Text(CKD_ZVBox::kLock1).IsVisibleWish()) << c.session;
    EXPECT_TRUE(HasKey(box->Text(CKD_ZVBox::kWeather), "WEATHER_CONDITION", 2));
  }
  EXPECT_EQ(GetRaceSessionTextColumn(12), 10);
  EXPECT_EQ(GetRaceSessionTextColumn(1), 0);
  EXPECT_EQ(GetPlayerSessionPosition(20, DB::QUALIFYING_1), -1);
}

// The weekend box shows the player's place only once he has a time in the
// session: before that the ranking holds the riders in the order they were
// entered, which put him "1/27" before anyone had ridden.
TEST_F(BoxPages, ThePlayersPlaceShowsOnlyOnceHeHasATime) {
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
  ASSERT_NE(weekend, nullptr);
  if (!weekend->HasSessions()) weekend->Prepare();
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  CDB_Ranking* practice = weekend->GetFreePracticeRanking(DB::FREE_PRACTICE_1);
  ASSERT_NE(practice, nullptr);
  ASSERT_GE(practice->GetCount(), 12);
  ASSERT_GE(m_db->m_poPilots->GetCount(), 12u);
  CDB_Pilot* const player = m_races->m_poPilot;
  m_races->m_poPilot = m_db->m_poPilots->GetItem(0);
  for (uint32_t i = 0; i < 12; ++i) {  // entered in order, the player first
    practice->GetItem(i)->Reset();
    practice->GetItem(i)->m_poPilot = m_db->m_poPilots->GetItem(i);
  }
  auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
  ASSERT_NE(box, nullptr);
  const CKD_ZVBox::eText line[] = {CKD_ZVBox::kLock1, CKD_ZVBox::kSlash, CKD_ZVBox::kLock2};
  for (CKD_ZVBox::eText t : line) {
    ASSERT_NE(box->Text(t).GetPlacedObj(), nullptr) << t;
    EXPECT_FALSE(box->Text(t).GetPlacedObj()->IsVisible()) << t;
  }
  // Two riders ahead of him on time: he is third of twelve.
  SwapRankingItems(practice->GetItem(0), practice->GetItem(2));
  for (uint32_t i = 0; i < 3; ++i) practice->GetItem(i)->m_fBestLap = 90.0f + static_cast<float>(i);
  Frame();
  for (CKD_ZVBox::eText t : line) EXPECT_TRUE(box->Text(t).GetPlacedObj()->IsVisible()) << t;
  EXPECT_EQ(std::u16string(box->Text(CKD_ZVBox::kLock1).GetText()), u"3");
  EXPECT_EQ(std::u16string(box->Text(CKD_ZVBox::kLock2).GetText()), u"12");
  m_races->m_poPilot = player;
}

// The box pages show no missing text ("#UNDEF#") before anything was
// ridden, and the weekend box no place.
TEST_F(BoxPages, NoBoxPageShowsAMissingText) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  const struct {
    int32_t mode, session;
    const char* movie;
  } cases[] = {{DB::WEEKEND, DB::FREE_PRACTICE_1, "Menu\\box_champ.mwf"},
               {DB::WEEKEND, DB::QUALIFYING_1, "Menu\\box_champ.mwf"},
               {DB::TIMEATTACK, DB::SESSION_NONE, "Menu\\box_tattack.mwf"},
               {DB::QUICKRACE, DB::SESSION_NONE, "Menu\\box_quick_race.mwf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    SetSession(c.mode, c.session);
    ASSERT_NE(Open<CVOS_ZView>(c.movie), nullptr);
    std::vector<std::u16string> texts;
    VisibleTexts(Player().GetFlashFile(m_id)->GetDisplayList()->GetUpdateRoot(), &texts);
    EXPECT_FALSE(texts.empty());
    for (const std::u16string& t : texts) EXPECT_EQ(t.find(u"#UNDEF#"), std::u16string::npos) << pl::ToUtf8(t.c_str());
    for (const std::u16string& t : texts) EXPECT_NE(t, u"-1");
  }
}

// The weekend box's bar has Skip time and Information; the information
// panel rests closed (once it rested open, an empty blue box beside the
// buttons) and Information opens and closes it.
TEST_F(BoxPages, TheWeekendBoxInformationOpensAndClosesItsPanel) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  SetSession(DB::WEEKEND, DB::QUALIFYING_1);
  auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
  ASSERT_NE(box, nullptr);
  for (CVOS_ZView::ePcButton b : {CVOS_ZView::kExtra2, CVOS_ZView::kExtra3}) {
    EXPECT_NE(box->PcButton(b).GetPlacedObj(), nullptr) << b;
    EXPECT_TRUE(box->PcButton(b).IsActiveWish()) << b;
  }
  CKD_ZPlacedObj* panel = Player().GetFlashFile(m_id)->GetDisplayList()->FindByName("MOV_info_box");
  ASSERT_NE(panel, nullptr);
  auto shown = [&] {
    std::vector<std::u16string> texts;
    if (panel->IsVisible()) VisibleTexts(panel->GetFirstChild(), &texts);
    return texts;
  };
  auto open = [&] { return !shown().empty() && panel->GetFirstChild() != nullptr; };
  FramesUntil([] { return false; }, 1.0f);  // a second at rest
  EXPECT_EQ(panel->GetFirstChild(), nullptr) << "the panel rests closed";
  Queue("PCBTN_EXTRA3");
  ASSERT_TRUE(FramesUntil(open)) << "Information opens the panel";
  for (const std::u16string& t : shown()) EXPECT_EQ(t.find(u"#UNDEF#"), std::u16string::npos) << pl::ToUtf8(t.c_str());
  // It stays open until pressed again.
  FramesUntil([] { return false; }, 2.0f);
  EXPECT_TRUE(open());
  Queue("PCBTN_EXTRA3");
  EXPECT_TRUE(FramesUntil([&] { return panel->GetFirstChild() == nullptr; })) << "pressed again, it closes";
}

TEST_F(BoxPages, TheOnlineChampionshipBoxCannotOpenOptions) {
  SetSession(DB::ONLINE_CHAMPIONSHIP, DB::FREE_PRACTICE_1);
  auto* box = Open<CKD_ZVBox>("Menu\\box_champ.mwf");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Button(CKD_ZVBox::kOptions).GetState(), CKD_ZOMultiStateObject::kDisabled);
  EXPECT_FALSE(box->PcButton(CVOS_ZView::kExtra2).IsActiveWish());
  Queue("BTN_options_DIS");
  EXPECT_TRUE(m_flow.raised.empty());
}

TEST_F(BoxPages, TheTimeAttackBoxSpellsTheEngineerAsTheWeekendBoxAndLeavesOnce) {
  SetSession(DB::TIMEATTACK, DB::SESSION_NONE);
  auto* box = Open<CKD_ZVBoxTimeAttack>("Menu\\box_tattack.mwf");
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->Button(CKD_ZVBox::kEngineer).StateButton(0).GetName(), "BTN_engeneer");
  Queue("BTN_engeneer");
  Queue("BTN_race");
  Queue("BTN_options");
  EXPECT_EQ(m_flow.raised, (std::vector<std::string>{"BTN_engeneer", "BTN_race"}));
  SKD_ZTransition go;
  ASSERT_TRUE(go.Set("btn_GO", 100, nullptr));
  EXPECT_TRUE(box->OnTransitionEnd(&go));
  EXPECT_EQ(m_boxFlow.events, std::vector<std::string>{"BTN_go/1"});
}

TEST_F(BoxPages, ThePodiumNamesItsStepsFromItsKindAndHonoursTheRider) {
  CountingPodium scene;
  PodiumFlow flow;
  IKD_PodiumScene::SetInstance(&scene);
  IKD_PodiumFlow::SetInstance(&flow);
  CDB_Pilot* rider = m_db->m_poPilots->GetItem(0);
  ASSERT_NE(rider, nullptr);
  flow.rider = rider;
  struct Case {
    const char* kind;
    int nodes;
    float draw;
    const char* first;
    const char* last;
  } cases[] = {{nullptr, 3, 0.7f, "StartRace03", "EndRace03"},
               {"championship", 4, 0.0f, "StartChamp01", "EndChamp01"},
               {"Qualifying", 0, 0.5f, "StartRace01", "EndRace01"},  // no nodes: "01"
               {"CHAMPIONSHIP", 2, 0.99f, "StartChamp02", "EndChamp02"}};
  for (const Case& c : cases) {
    scene.nodes = c.nodes;
    scene.draw = c.draw;
    flow.kind = c.kind;
    scene.teleports.clear();
    auto* podium = Open<CKD_ZVPodium>("Menu\\podium.mwf");
    ASSERT_NE(podium, nullptr);
    ASSERT_EQ(podium->GetSteps().size(), 5u);
    EXPECT_EQ(podium->GetSteps().front(), c.first);
    EXPECT_EQ(podium->GetSteps().back(), c.last);
    ASSERT_FALSE(scene.teleports.empty());
    EXPECT_EQ(scene.teleports.front(), c.first);  // the opening jump
    EXPECT_EQ(podium->RiderName().GetKey(), static_cast<uint32_t>(rider->m_oMenu.m_oTexts.m_iEntry));
  }
  // The step timer stops on "FRM_NAV_DIS".
  auto* podium = Open<CKD_ZVPodium>("Menu\\podium.mwf");
  ASSERT_NE(podium, nullptr);
  // The page's own dictionary, beside its movie, holds its title.
  const CKD_ZTextDictionary* texts = podium->GetFlashFile()->GetDictionary();
  ASSERT_NE(texts, nullptr);
  EXPECT_TRUE(texts->HasString(CKD_ZID("PODIUM_TITLE").Get(), 0));
  EXPECT_GT(podium->GetStepTimer(), 0.0f);
  podium->OnFrameLabel("FRM_NAV_DIS");
  EXPECT_LT(podium->GetStepTimer(), 0.0f);
  // Thirty seconds of movie time later the page has not gone on.
  for (float t = 0.0f; t < 30.0f; t += 1.0f / 30.0f) Frame();
  EXPECT_TRUE(m_flow.raised.empty());
}

// The settings of the player's bike in the player's units.
std::vector<float> BikeValues() {
  std::vector<float> values;
  if (CDB_VehicleSettings* bike = CDB_TechnicalMeetingTree::CurrentBikeSettings())
    for (int s = 0; s < CDB_VehicleSettings::SETTING_COUNT; ++s) {
      float value, lo, hi;
      bike->Setting(s).GetDisplayValues(&value, &lo, &hi);
      values.push_back(value);
    }
  return values;
}

TEST_F(BoxPages, TheEngineerRefusesMeetingsInRacesAndAfterAReferenceSetUp) {
  struct Case {
    int32_t mode, session;
    bool ideal;
    const char* queued;  // null: the flow opens the meeting
  } cases[] = {{DB::WEEKEND, DB::RACE_1, false, "NO_MEETING"},
               {DB::WEEKEND, DB::QUALIFYING_1, true, "NEED_RESET"},
               {DB::WEEKEND, DB::QUALIFYING_1, false, nullptr}};
  CDB_TechnicalMeetingTree* tree = CDB_TechnicalMeetingTree::GetInstance();
  ASSERT_NE(tree, nullptr);
  for (const Case& c : cases) {
    SetSession(c.mode, c.session);
    tree->ResetState();
    tree->m_bMenuFlag = c.ideal ? 1 : 0;
    ASSERT_NE(Open<CVOS_ZVBoxEngineer>("Menu\\box_eng.mwf"), nullptr);
    Queue("BTN_technical");
    // The page's own event outranks the button's: the flow hears it alone.
    EXPECT_EQ(m_flow.raised, std::vector<std::string>{c.queued ? c.queued : "BTN_technical"}) << c.session;
  }
  tree->m_bMenuFlag = 0;
  // The weekend over: meeting and advices are off.
  SetSession(DB::WEEKEND, DB::SESSION_END);
  auto* eng = Open<CVOS_ZVBoxEngineer>("Menu\\box_eng.mwf");
  ASSERT_NE(eng, nullptr);
  EXPECT_EQ(eng->Technical().GetState(), CKD_ZOMultiStateObject::kDisabled);
  EXPECT_EQ(eng->Advice().GetState(), CKD_ZOMultiStateObject::kDisabled);
  EXPECT_EQ(eng->Telemetry().GetState(), CKD_ZOMultiStateObject::kNormal);
}

// Escape on every page of the pit box presses its Back, as a click on it
// does: the pages only shown their buttons, which then took neither, and
// the engineer's pages were a dead end.
TEST_F(BoxPages, EscapeOnEveryBoxPagePressesItsBack) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance();
  ASSERT_NE(advices, nullptr);
  advices->Clear();
  advices->PushAdvice(30.0f, SDB_Key("Bike Status"), SDB_Key("Bike Destroyed"), 0);
  advices->SelectAdvice(0);
  const struct {
    const char* movie;
    int32_t mode, session;
  } pages[] = {
      {"Menu\\box_quick_race.mwf", DB::QUICKRACE, DB::SESSION_NONE},
      {"Menu\\box_tattack.mwf", DB::TIMEATTACK, DB::SESSION_NONE},
      {"Menu\\box_champ.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_eng.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_eng_meeting_qa.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_eng_meeting_info.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_eng_meeting_advice.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_eng_meeting_advice_sel.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_telemetry.mwf", DB::WEEKEND, DB::QUALIFYING_1},
      {"Menu\\box_track.mwf", DB::WEEKEND, DB::QUALIFYING_1},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.movie);
    SetSession(p.mode, p.session);
    ASSERT_NE(Open<CVOS_ZView>(p.movie), nullptr);
    Press(CKD_ZInputMng::kCancel);
    EXPECT_TRUE(FramesUntil([&] {
      return std::find(m_flow.raised.begin(), m_flow.raised.end(), "PCBTN_BACK") != m_flow.raised.end();
    }, 1.0f));
  }
  advices->Clear();
}

// Back from an entry's pages (engineer, bike set-up, track, options) every
// box has that entry focused again; left with the race button or back, the
// next box starts on its first entry.
TEST_F(BoxPages, EveryBoxComesBackOnTheEntryLeftFrom) {
  const struct {
    const char* movie;
    int32_t mode, session;
    std::vector<int> entries;  // the buttons' indices, the race button first
  } boxes[] = {
      {"Menu\\box_quick_race.mwf", DB::QUICKRACE, DB::SESSION_NONE,
       {CKD_ZVBoxQuickRace::kRace, CKD_ZVBoxQuickRace::kEngineer, CKD_ZVBoxQuickRace::kBikeSet,
        CKD_ZVBoxQuickRace::kOptions}},
      {"Menu\\box_tattack.mwf", DB::TIMEATTACK, DB::SESSION_NONE,
       {CKD_ZVBox::kRace, CKD_ZVBox::kEngineer, CKD_ZVBox::kBikeSet, CKD_ZVBox::kTrack, CKD_ZVBox::kOptions}},
      {"Menu\\box_champ.mwf", DB::WEEKEND, DB::QUALIFYING_1,
       {CKD_ZVBox::kRace, CKD_ZVBox::kEngineer, CKD_ZVBox::kBikeSet, CKD_ZVBox::kTrack, CKD_ZVBox::kOptions}},
  };
  // The look of one entry of whichever box is open.
  auto look = [&](int entry) -> CKD_ZNavigationObj* {
    CKD_ZView* view = Player().GetFlashFile(m_id)->GetView();
    if (auto* qr = dynamic_cast<CKD_ZVBoxQuickRace*>(view))
      return qr->Button(static_cast<CKD_ZVBoxQuickRace::eButton>(entry)).Current().GetNavigationObj();
    if (auto* ta = dynamic_cast<CKD_ZVBoxTimeAttack*>(view))
      return ta->Button(static_cast<CKD_ZVBox::eButton>(entry)).Current().GetNavigationObj();
    if (auto* we = dynamic_cast<CKD_ZVBox*>(view))
      return we->Button(static_cast<CKD_ZVBox::eButton>(entry)).Current().GetNavigationObj();
    return nullptr;
  };
  auto focused = [&](int entry) {
    CKD_ZNavigationObj* l = look(entry);
    return l && Player().GetFlashFile(m_id)->GetNavigation()->IsFocused(l);
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.movie);
    SetSession(box.mode, box.session);
    ASSERT_NE(Open<CVOS_ZView>(box.movie), nullptr);
    const int race = box.entries.front();
    EXPECT_TRUE(focused(race)) << "a box starts on its first entry";
    for (size_t i = 1; i < box.entries.size(); ++i) {
      const int entry = box.entries[i];
      SCOPED_TRACE(entry);
      ASSERT_NE(look(entry), nullptr);
      Player().GetFlashFile(m_id)->GetNavigation()->SetFocus(look(entry));
      Press(CKD_ZInputMng::kOk);
      ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }, 1.0f));
      ASSERT_NE(Open<CVOS_ZView>(box.movie), nullptr);
      EXPECT_TRUE(focused(entry));
      EXPECT_FALSE(focused(race));
    }
    Press(CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }, 1.0f));
    ASSERT_NE(Open<CVOS_ZView>(box.movie), nullptr);
    EXPECT_TRUE(focused(race)) << "left with back";
  }
  // Left on the race button, the next box starts on its first entry.
  SetSession(DB::QUICKRACE, DB::SESSION_NONE);
  ASSERT_NE(Open<CVOS_ZView>("Menu\\box_quick_race.mwf"), nullptr);
  Player().GetFlashFile(m_id)->GetNavigation()->SetFocus(look(CKD_ZVBoxQuickRace::kOptions));
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }, 1.0f));
  ASSERT_NE(Open<CVOS_ZView>("Menu\\box_quick_race.mwf"), nullptr);
  ASSERT_TRUE(focused(CKD_ZVBoxQuickRace::kOptions));
  Player().GetFlashFile(m_id)->GetNavigation()->SetFocus(look(CKD_ZVBoxQuickRace::kRace));
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }, 1.0f));
  ASSERT_NE(Open<CVOS_ZView>("Menu\\box_quick_race.mwf"), nullptr);
  EXPECT_TRUE(focused(CKD_ZVBoxQuickRace::kRace));
}

TEST_F(BoxPages, AnAdviceIsChosenInTheListReadOnceAndGoneWhenShownOnlyOnce) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance();
  ASSERT_NE(advices, nullptr);
  advices->Clear();
  SetSession(DB::WEEKEND, DB::QUALIFYING_1);
  // No advice: confirm is refused.
  ASSERT_NE(Open<CKD_ZVBoxAdviceList>("Menu\\box_eng_meeting_advice.mwf"), nullptr);
  Queue("PCBTN_CONFIRM");
  EXPECT_TRUE(m_flow.raised.empty());
  // A kept advice and one shown once.
  CDB_RaceAdvice* kept = advices->PushAdvice(3725.0f, SDB_Key("Bike Setting"), SDB_Key("Short Setting"), 0);
  CDB_RaceAdvice* once = advices->PushAdvice(30.0f, SDB_Key("Bike Status"), SDB_Key("Bike Destroyed"), 0);
  ASSERT_TRUE(kept && once);
  ASSERT_EQ(once->m_iShowMode, DB::ONE_SHOW);
  ASSERT_NE(kept->m_iShowMode, DB::ONE_SHOW);
  auto* list = Open<CKD_ZVBoxAdviceList>("Menu\\box_eng_meeting_advice.mwf");
  ASSERT_NE(list, nullptr);
  // Sorting refuses the press and keeps the page.
  Queue("PCBTN_EXTRA2");
  EXPECT_TRUE(m_flow.raised.empty());
  EXPECT_EQ(advices->GetAdvice(0), once);  // the earlier session first, then time
  // Each row (the scrolled table's first clip stays empty): its list title
  // (the category) and the new mark, both unread.
  for (int row = 0; row < 2; ++row) {
    ZTK_TableObjectSet& cells = list->Table().GetRow(row + 1)->Normal();
    ASSERT_NE(cells.GetImage(0)->GetPlacedObj(), nullptr) << "the rows have no new mark";
    EXPECT_TRUE(cells.GetImage(0)->IsActiveWish()) << row;
    EXPECT_EQ(cells.GetImageData(0)->id, CKD_ZID("icon_new").Get()) << row;
    EXPECT_EQ(cells.GetText(2)->GetKey(), static_cast<uint32_t>(advices->GetAdvice(row)->m_oCategoryText.m_iEntry));
  }
  // The current advice's row holds the focus, whose look marks it; Down
  // makes the next advice current under the same row.
  CKD_ZNavigationMng* nav = list->GetNavigationMng();
  ASSERT_NE(nav, nullptr);
  auto currentRowFocused = [&] {
    const CKD_ZPlacedObj* row = list->Table().GetRow(1)->Normal().GetPlacedObj();
    const CKD_ZPlacedObj* focus = nav->GetFocus();
    return row && focus && (focus == row || row->GetTwin() == focus);
  };
  EXPECT_TRUE(FramesUntil(currentRowFocused));
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_TRUE(FramesUntil([&] { return list->Scroller().GetIndex() == 1; }));
  EXPECT_TRUE(currentRowFocused());
  Queue("PCBTN_CONFIRM");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"PCBTN_CONFIRM"});
  ASSERT_NE(advices->GetSelected(), nullptr);
  EXPECT_EQ(advices->GetSelected(), advices->GetAdvice(static_cast<uint32_t>(list->Scroller().GetIndex())));
  struct Case {
    CDB_RaceAdvice* advice;
    const char* leave;
    bool stays;
    const char16_t* date;  // the real hours, never doubled ones
  } cases[] = {{kept, "PCBTN_BACK", true, u"01:02:05"}, {once, "PCBTN_CONFIRM", false, u"00:00:30"}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < advices->GetCount(); ++i)
      if (advices->GetAdvice(i) == c.advice) advices->SelectAdvice(i);
    ASSERT_EQ(advices->GetSelected(), c.advice);
    c.advice->m_iRead = 0;
    auto* page = Open<CKD_ZVBoxAdvice>("Menu\\box_eng_meeting_advice_sel.mwf");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(c.advice->m_iRead, 1);
    ASSERT_TRUE(page->Text(CKD_ZVBoxAdvice::kDate).IsLiteral());
    EXPECT_EQ(std::u16string(page->Text(CKD_ZVBoxAdvice::kDate).GetText()), c.date);
    CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
    Queue(c.leave);
    EXPECT_EQ(CDB_TechnicalMeetingTree::s_bSettingsChanged, 1);
    bool held = false;
    for (uint32_t i = 0; i < advices->GetCount(); ++i) held = held || advices->GetAdvice(i) == c.advice;
    EXPECT_EQ(held, c.stays) << c.leave;
  }
  // The kept advice, read, lost its mark.
  list = Open<CKD_ZVBoxAdviceList>("Menu\\box_eng_meeting_advice.mwf");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(advices->GetCount(), 1u);
  EXPECT_FALSE(list->Table().GetRow(1)->Normal().GetImage(0)->IsActiveWish());
  advices->Clear();
}

TEST_F(BoxPages, TheTipsPageCyclesTheAreasThreeTips) {
  ASSERT_NE(m_db->m_poTips, nullptr);
  struct Case {
    int32_t area;
    int titleColumn;
  } cases[] = {{0, 0}, {4, 4}, {5, 5}};
  for (const Case& c : cases) {
    m_db->m_poTips->m_iTopic = c.area;
    auto* page = Open<CVOS_ZVBoxTechnicalMeetingInfo>("Menu\\box_eng_meeting_info.mwf");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(HasKey(page->TitleText(), "BOX_BIKE_SETTINGS_BUTTONS", c.titleColumn));
    const CDB_TextEntry* button = m_db->m_poTips->GetTipButtonText(c.area, 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(page->Option(1).Label().GetKey(), static_cast<uint32_t>(button->m_iEntry));
    // Down goes 0, 1, 2 and back to 0; up wraps from 0 to 2.
    for (int expected : {1, 2, 0}) {
      Press(CKD_ZInputMng::kPovDown);
      EXPECT_EQ(page->GetSelectedTip(), expected) << c.area;
      const CDB_TextEntry* tip = m_db->m_poTips->GetTipText(c.area, expected);
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(page->InfoText().GetKey(), static_cast<uint32_t>(tip->m_iEntry));
      EXPECT_EQ(page->InfoText().GetColumn(), tip->m_uRow);
    }
    Press(CKD_ZInputMng::kPovUp);
    EXPECT_EQ(page->GetSelectedTip(), 2);
  }
  // The crew's tips follow the knowledge of the player's team.
  CDB_Team* team = m_db->m_poTeams->GetItem(0);
  ASSERT_NE(team, nullptr);
  CDB_RaceMng::Instance()->SetTeam(team);
  ASSERT_EQ(CDB_RaceMng::Instance()->m_poTeam, team);
  const uint8_t knowledge = team->m_uKnowledge;
  for (auto [rating, count] : {std::pair<uint8_t, int>{0, 1}, {40, 1}, {41, 2}, {70, 2}, {71, 3}, {100, 3}}) {
    team->m_uKnowledge = rating;
    auto* tips = Open<CVOS_ZVBoxTechnicalMeetingInfo>("Menu\\box_eng_meeting_info.mwf");
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->GetTipCount(), count) << int{rating};
  }
  team->m_uKnowledge = knowledge;
  // No area chosen: no tip text.
  m_db->m_poTips->m_iTopic = 6;
  auto* page = Open<CVOS_ZVBoxTechnicalMeetingInfo>("Menu\\box_eng_meeting_info.mwf");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(HasKey(page->InfoText(), "EMPTY_STRING", 0));
}

class FakeVideo : public IKD_BackgroundVideo {
 public:
  bool IsPlaying() override { return playing; }
  bool playing = true;
};

TEST_F(BoxPages, TheWeekendIntroGoesOnWhenItsVideoEndsOrOnConfirmAfterItsButton) {
  FakeVideo video;
  IKD_BackgroundVideo::SetInstance(&video);
  auto* intro = Open<CVOS_ZVWeekEndIntro>("Menu\\skip_screen.mwf");
  ASSERT_NE(intro, nullptr);
  // Confirm before "FRM_BTN" does not end the intro.
  ASSERT_FALSE(intro->IsSkippable());
  EXPECT_FALSE(intro->PcButton(CVOS_ZView::kConfirm).IsVisibleWish());
  Queue("PCBTN_CONFIRM");
  EXPECT_FALSE(intro->IsEnded());
  for (float t = 0.0f; t < 3.0f && !intro->IsSkippable(); t += 1.0f / 30.0f) Frame();
  ASSERT_TRUE(intro->IsSkippable());
  Frame();
  EXPECT_TRUE(intro->PcButton(CVOS_ZView::kConfirm).IsVisibleWish());
  m_flow.raised.clear();
  Queue("PCBTN_CONFIRM");
  EXPECT_TRUE(intro->IsEnded());
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"FMV_END"});
  // A video that ends goes on by itself, once.
  intro = Open<CVOS_ZVWeekEndIntro>("Menu\\skip_screen.mwf");
  ASSERT_NE(intro, nullptr);
  EXPECT_TRUE(m_flow.raised.empty());
  video.playing = false;
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"FMV_END"});
  // Should the flow not have gone on, the player's confirm asks again.
  for (float t = 0.0f; t < 3.0f && !intro->IsSkippable(); t += 1.0f / 30.0f) Frame();
  ASSERT_TRUE(intro->IsSkippable());
  m_flow.raised.clear();
  Queue("PCBTN_CONFIRM");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"FMV_END"});
  // No video from the first frame, and the flow leaving the intro's state
  // (the page has no exit animation): the intro goes on by the time it
  // rests on its button.
  m_flow.answer = 2;
  m_flow.raised.clear();
  intro = Open<CVOS_ZVWeekEndIntro>("Menu\\skip_screen.mwf");
  ASSERT_NE(intro, nullptr);
  for (float t = 0.0f; t < 3.0f && !intro->IsSkippable(); t += 1.0f / 30.0f) Frame();
  Frame();
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"FMV_END"});
  IKD_BackgroundVideo::SetInstance(nullptr);
}

TEST_F(BoxPages, ASetUpSliderMovedAndSavedToASlotLoadsBack) {
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  using VS = CDB_VehicleSettings;
  CDB_VehicleSettingsMng* bikes = m_db->m_poVehicleSettings;
  CDB_VehicleSettings* bike = CDB_TechnicalMeetingTree::CurrentBikeSettings();
  ASSERT_TRUE(bikes && bike);
  const int32_t record = bikes->IndexOf(bike);
  ASSERT_GE(record, 0);
  bike->ResetToDefaults();
  // The front preload slider: the player moves it one notch and confirms;
  // the basic gears control then puts every ratio at 0.6.
  CKD_BikeSetupAreaEdit suspension(KDBikeSetup::SUSPENSION);
  suspension.BeginEdit(bike, 1, false);
  CKD_PropScaleSlider* slider = suspension.FindSlider("BTN_front_prec");
  ASSERT_NE(slider, nullptr);
  ASSERT_GT(slider->GetNotchCount(), 1);
  const float before = bike->Setting(VS::FRONT_PRELOAD).GetValue();
  const int32_t start = slider->GetPosition();
  ASSERT_TRUE(start + 1 < slider->GetNotchCount() ? slider->StepRight() : slider->StepLeft());
  EXPECT_FLOAT_EQ(bike->Setting(VS::FRONT_PRELOAD).GetValue(), before);  // nothing written yet
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
  ASSERT_TRUE(suspension.ConfirmEdit(bike, 1, false));
  EXPECT_EQ(CDB_TechnicalMeetingTree::s_bSettingsChanged, 1);  // the meeting hears of it
  CKD_BikeSetupAreaEdit gears(KDBikeSetup::GEARS);
  gears.BeginEdit(bike, 0, false);
  gears.BasicSlider()->ShowValue(0.6f);
  ASSERT_TRUE(gears.ConfirmEdit(bike, 0, false));
  const float moved = bike->Setting(VS::FRONT_PRELOAD).GetValue();
  EXPECT_NE(moved, before);
  // Saved to the bike's slot 4, the database being the slots' data.
  CKD_SaveMngBase::SetMasterDataObject(m_db);
  CKD_SaveMngBikeSettings slots;
  slots.CreateSlotObjects();
  const uint16_t type = static_cast<uint16_t>(257 + record);
  ASSERT_NE(slots.SelectSlot(type, 4), static_cast<uint16_t>(KD_NO_SLOT_TYPE));
  ASSERT_TRUE(slots.SaveCurrentSlot());
  EXPECT_TRUE(slots.IsCurrentSlotUsed());
  // Basic mode puts every bike back to its defaults at once.
  bikes->SetMode(1);
  bikes->SetMode(0);
  for (uint32_t i = 0; i < bikes->GetCount(); ++i)
    for (int s = 0; s < VS::SETTING_COUNT; ++s)
      EXPECT_EQ(bikes->GetItem(i)->m_aoSettings[s].GetValue(), bikes->GetItem(i)->m_aoDefaults[s].GetValue()) << i;
  EXPECT_FLOAT_EQ(bike->Setting(VS::FRONT_PRELOAD).GetValue(), before);
  // Loading the slot brings the confirmed values back; the slider shows them.
  ASSERT_TRUE(slots.LoadCurrentSlot());
  EXPECT_FLOAT_EQ(bike->Setting(VS::FRONT_PRELOAD).GetValue(), moved);
  for (int s = VS::GEAR1; s <= VS::FINAL_RATIO; ++s) EXPECT_NEAR(bike->Setting(s).GetValue(), 0.6f, 1e-6f) << s;
  slider->ShowValue(0.0f);
  EXPECT_NE(slider->GetPosition(), start);
  slots.FreeSlotObjects();
  bike->ResetToDefaults();
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
}

}  // namespace

namespace {

// The set-up container and its tab pages, and the saved set-ups, with the
// game flow's save front end (its slots in memory) behind them.
class SetUpPages : public BoxPages {
 public:
  void SetUp() override {
    BoxPages::SetUp();
    if (HasFatalFailure()) return;
    CKD_ZTabHandler::SetPageFactory(&ZMainCallback);
    CKD_SaveMngBase::SetMasterDataObject(m_db);
    m_support.BikeSettings().CreateSlotObjects();
    KD_SetMenuSaveFront(&m_support);
    SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
    m_bike = CDB_TechnicalMeetingTree::CurrentBikeSettings();
    ASSERT_NE(m_bike, nullptr);
    m_db->m_poVehicleSettings->ResetAllToDefaults();
    CVOS_ZVBoxBikeSettings::ForgetArea();
    CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
  }
  void TearDown() override {
    BoxPages::TearDown();
    KD_SetMenuSaveFront(nullptr);
    m_support.BikeSettings().FreeSlotObjects();
    CKD_ZTabHandler::SetPageFactory(nullptr);
    CVOS_ZVBoxBikeSettings::ForgetArea();
    CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
  }
  template <class T>
  T* TabPage(CKD_ZVContainer* container, int tab) {
    CKD_ZTabHandler* handler = container ? container->GetTab(tab) : nullptr;
    return handler ? dynamic_cast<T*>(handler->GetPage()) : nullptr;
  }
  // A transition on a page's own movie, as its button's release queues it.
  void QueueOn(CVOS_ZView* page, const char* name) {
    page->GetFlashFile()->GetTransitionMng()->AddTransition(name, 40, nullptr);
    Frame();
    Frame();
  }
  // Browses to an area's tab and enters it.
  void EnterArea(CVOS_ZVBoxBikeSettings* setup, int32_t area) {
    setup->SetCurrentTab(area);
    Queue(CVOS_ZVBoxBikeSettings::AreaButton(area));
  }
  uint16_t BikeSlotType() const {
    return static_cast<uint16_t>(257 + m_db->m_poVehicleSettings->IndexOf(m_bike));
  }
  // What the game flow does on "SAVE_PROFILE": the page's slot takes the
  // bike's settings.
  void FlowSaves() { ASSERT_TRUE(m_support.BikeSettings().SaveCurrentSlot()); }

  CVOS_SavingSupport m_support;
  CDB_VehicleSettings* m_bike = nullptr;
};

TEST_F(SetUpPages, TheSetUpOpensAdvancedOnTheBikeWithItsSixAreas) {
  m_db->m_poVehicleSettings->SetMode(0);
  auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_basic.mwf");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(m_db->m_poVehicleSettings->GetMode(), 1);
  EXPECT_EQ(setup->ModeSwitch().GetValue(), 1);
  EXPECT_EQ(m_camera.teleports, std::vector<std::string>{"Bike"});
  EXPECT_NE(setup->DataButton().Current().GetPlacedObj(), nullptr);
  EXPECT_TRUE(HasKey(setup->DataButton().Current().Label(), "BOX_BIKE_SETTINGS_BUTTONS", 7));
  const struct {
    int32_t area;
    const char* button;
    const char* node;
    int titles;
  } areas[] = {{KDBikeSetup::SUSPENSION, "BTN_sospensioni", "Spring", 4},
               {KDBikeSetup::STEERING, "BTN_sterzo", "Steering", 2},
               {KDBikeSetup::GEARS, "BTN_cambio", "Gear", 1},
               {KDBikeSetup::CHAIN, "BTN_tiro_catena", "Chain", 1},
               {KDBikeSetup::BRAKES, "BTN_freni", nullptr, 0},
               {KDBikeSetup::TYRES, "BTN_pneumatici", "Tyre", 0}};
  for (const auto& a : areas) {
    SCOPED_TRACE(a.button);
    auto* page = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, a.area);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetArea(), a.area);
    EXPECT_STREQ(setup->TabButton(a.area).StateButton(0).GetName(), a.button);
    EXPECT_TRUE(HasKey(setup->TabButton(a.area).Current().Label(), "BOX_BIKE_SETTINGS_BUTTONS", a.area));
    const char* node = setup->GetTab(a.area)->GetCameraNode();
    EXPECT_EQ(node ? std::string(node) : std::string(), a.node ? std::string(a.node) : std::string());
    for (int t = 0; t < CVOS_ZVBoxBikeSettingsTab::kTitles; ++t)
      EXPECT_EQ(!HasKey(page->TitleText(t), "EMPTY_STRING", 0), t < a.titles) << t;
    // Advanced: the advanced group shows, the basic one does not.
    EXPECT_TRUE(page->AdvancedGroup().IsActiveWish());
    EXPECT_FALSE(page->BasicGroup().IsActiveWish());
  }
  // Metric units: the suspension's titles are the first four columns.
  auto* suspension = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::SUSPENSION);
  EXPECT_TRUE(HasKey(suspension->TitleText(3), "BOX_SUSPENSION_LABELS", 3));
  // After the weekend's last session the saved set-ups are closed.
  SetSession(DB::WEEKEND, DB::SESSION_END);
  setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->DataButton().GetState(), CKD_ZOMultiStateObject::kDisabled);
}

// Every button of the set-up's bottom bar that the player can press says
// what it does: the advice list (the container's first extra button) and
// the set-up tips (each area's second) showed blank plates.
TEST_F(SetUpPages, EveryBarButtonTheSetUpOffersSaysWhatItDoes) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  for (const char* movie : {"Menu\\box_assetto_basic.mwf", "Menu\\box_assetto_advanced.mwf"}) {
    SCOPED_TRACE(movie);
    auto* setup = Open<CVOS_ZVBoxBikeSettings>(movie);
    ASSERT_NE(setup, nullptr);
    std::vector<CVOS_ZView*> pages{setup};
    for (int32_t a = KDBikeSetup::SUSPENSION; a <= KDBikeSetup::TYRES; ++a)
      pages.push_back(TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, a));
    int offered = 0;
    for (CVOS_ZView* page : pages) {
      ASSERT_NE(page, nullptr);
      for (int b = 0; b < CVOS_ZView::kPcButtons; ++b) {
        CKD_ZOTextButton& button = page->PcButton(static_cast<CVOS_ZView::ePcButton>(b));
        if (!button.IsEnabled() || !button.IsShown(false)) continue;
        ++offered;
        std::vector<std::u16string> texts;
        VisibleTexts(button.GetPlacedObj()->GetFirstChild(), &texts);
        std::u16string label;
        for (const std::u16string& t : texts) label += t;
        EXPECT_FALSE(label.empty()) << page->GetFlashFile()->GetFileName() << ": " << CVOS_ZView::kPcButtonNames[b];
        EXPECT_EQ(label.find(u"#UNDEF#"), std::u16string::npos) << CVOS_ZView::kPcButtonNames[b];
      }
    }
    EXPECT_GE(offered, 3 + 3 * 6);  // back and confirm everywhere, the advice, each area's tips
  }
}

TEST_F(SetUpPages, AnAdvancedSliderShowsItsSettingAndOnlyAConfirmWritesIt) {
  using VS = CDB_VehicleSettings;
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirm" : "cancel");
    m_bike->ResetToDefaults();
    m_bike->Setting(VS::REAR_REBOUND_DAMPER).SetValue(-1.0f);
    CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
    auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
    ASSERT_NE(setup, nullptr);
    auto* page = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::SUSPENSION);
    ASSERT_NE(page, nullptr);
    EnterArea(setup, KDBikeSetup::SUSPENSION);
    ASSERT_TRUE(page->IsEditing());
    EXPECT_EQ(m_db->m_poTips->m_iTopic, KDBikeSetup::SUSPENSION);
    // Each slider shows its own setting: the rear rebound at its minimum.
    CKD_PropScaleSlider* rebound = page->Edit().FindSlider("BTN_rear_esten");
    CKD_PropScaleSlider* preload = page->Edit().FindSlider("BTN_front_prec");
    ASSERT_TRUE(rebound && preload);
    EXPECT_EQ(rebound->GetSetting(), &m_bike->Setting(VS::REAR_REBOUND_DAMPER));
    EXPECT_EQ(rebound->GetPosition(), 0);
    // Every slider has the arrows of its own row's clip.
    for (int32_t i = 0; i < page->Edit().GetAdvancedCount(); ++i) {
      CKD_PropScaleSlider* slider = page->Edit().AdvancedSlider(i);
      ASSERT_NE(slider->RightArrow().GetPlacedObj(), nullptr) << slider->GetButtonName();
      if (slider != preload) {
        EXPECT_NE(slider->RightArrow().GetPlacedObj(), preload->RightArrow().GetPlacedObj()) << slider->GetButtonName();
      }
    }
    // The player moves the front preload one notch to the right.
    const float before = m_bike->Setting(VS::FRONT_PRELOAD).GetValue();
    const int32_t notch = preload->GetPosition();
    ASSERT_LT(notch + 1, preload->GetNotchCount());
    ASSERT_TRUE(FocusRow(page, *page->FindRow("BTN_front_prec")));
    Press(CKD_ZInputMng::kPovRight);
    EXPECT_EQ(preload->GetPosition(), notch + 1);
    float shown, lo, hi;
    VS::CKD_RealSetting probe = m_bike->Setting(VS::FRONT_PRELOAD);
    probe.SetValue(preload->GetSettingValue());
    probe.GetDisplayValues(&shown, &lo, &hi);
    char16_t text[24];
    KDBikeSetup::FormatDisplayValue(shown, text, 24);
    EXPECT_EQ(std::u16string(preload->Number().GetText()), std::u16string(text));
    EXPECT_FLOAT_EQ(m_bike->Setting(VS::FRONT_PRELOAD).GetValue(), before);
    Queue(confirm ? "PCBTN_CONFIRM" : "PCBTN_BACK");
    EXPECT_FALSE(page->IsEditing());
    if (confirm)
      EXPECT_FLOAT_EQ(m_bike->Setting(VS::FRONT_PRELOAD).GetValue(), preload->GetSettingValue());
    else
      EXPECT_FLOAT_EQ(m_bike->Setting(VS::FRONT_PRELOAD).GetValue(), before);
    EXPECT_FLOAT_EQ(m_bike->Setting(VS::REAR_REBOUND_DAMPER).GetValue(), -1.0f);
    EXPECT_EQ(CDB_TechnicalMeetingTree::s_bSettingsChanged, confirm ? 1 : 0);
    // Backing out of the tab is the container's: the flow hears nothing but
    // the arrow's own press (a slider leaves its arrows' transitions be).
    EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_dx"});
  }
}

TEST_F(SetUpPages, BasicModeRestoresTheBikesAndOneControlMovesItsArea) {
  using VS = CDB_VehicleSettings;
  m_bike->Setting(VS::FRONT_PRELOAD).SetValue(0.7f);
  auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  // The switch is taken once it has rested: every bike back to defaults.
  setup->ModeSwitch().Decrement();
  Frame();
  EXPECT_EQ(m_db->m_poVehicleSettings->GetMode(), 1);
  ASSERT_TRUE(FramesUntil([&] { return m_db->m_poVehicleSettings->GetMode() == 0; }));
  EXPECT_EQ(m_bike->Setting(VS::FRONT_PRELOAD).GetValue(), m_bike->m_aoDefaults[VS::FRONT_PRELOAD].GetValue());
  auto* gears = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::GEARS);
  ASSERT_NE(gears, nullptr);
  EnterArea(setup, KDBikeSetup::GEARS);
  ASSERT_TRUE(gears->IsEditing());
  EXPECT_TRUE(gears->BasicGroup().IsActiveWish());
  EXPECT_FALSE(gears->AdvancedGroup().IsActiveWish());
  EXPECT_TRUE(gears->FindRow("BTN_cambio1")->Current().IsHidden());
  CKD_PropScaleSlider* basic = gears->Edit().BasicSlider();
  ASSERT_NE(basic, nullptr);
  EXPECT_TRUE(HasKey(basic->RightCaption(), "BOX_GEARS_BASE", 3));
  // The basic row takes the player's input like any other.
  ASSERT_TRUE(FocusRow(gears, *gears->FindRow("BTN_gears_final")));
  const int32_t notch = basic->GetPosition();
  Press(notch > 0 ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight);
  ASSERT_NE(basic->GetPosition(), notch);
  const float value = KDBikeSetup::NotchValue(basic->GetPosition(), 11);
  Queue("PCBTN_CONFIRM");
  for (int s = VS::GEAR1; s <= VS::FINAL_RATIO; ++s) EXPECT_NEAR(m_bike->Setting(s).GetValue(), value, 1e-6f) << s;
  // A basic confirm is no change the technical meeting must hear of.
  EXPECT_EQ(CDB_TechnicalMeetingTree::s_bSettingsChanged, 0);
}

// Left and right move a focused row's slider, so up and down are the only
// way from row to row: from an area's first advanced row, down must reach
// every row in the order the page shows them, and up must walk back.
TEST_F(SetUpPages, UpAndDownReachEveryAdvancedRowOfAnArea) {
  const struct {
    int32_t area;
    std::vector<const char*> rows;  // top to bottom
  } areas[] = {
      // The front and rear rows of each adjustment stand as a pair.
      {KDBikeSetup::SUSPENSION,
       {"BTN_front_prec", "BTN_rear_prec", "BTN_front_ammo", "BTN_rear_ammo", "BTN_front_compr", "BTN_rear_compr",
        "BTN_front_esten", "BTN_rear_esten"}},
      {KDBikeSetup::STEERING, {"BTN_rake", "BTN_trail"}},
      {KDBikeSetup::GEARS,
       {"BTN_cambio1", "BTN_cambio2", "BTN_cambio3", "BTN_cambio4", "BTN_cambio5", "BTN_cambio6", "BTN_cambio_fin"}},
      {KDBikeSetup::BRAKES, {"BTN_front_brake", "BTN_rear_brake"}},
      {KDBikeSetup::TYRES, {"BTN_front_tyre", "BTN_rear_tyre"}},
  };
  int32_t count = 0;
  const KDBikeSetup::SKD_SetupControl* controls = KDBikeSetup::SetupControls(&count);
  auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  for (const auto& a : areas) {
    SCOPED_TRACE(a.area);
    // Every advanced control of the area has its place in the walk.
    size_t advanced = 0;
    for (int32_t i = 0; i < count; ++i) advanced += controls[i].area == a.area && !controls[i].basic;
    EXPECT_EQ(a.rows.size(), advanced);
    auto* page = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, a.area);
    ASSERT_NE(page, nullptr);
    EnterArea(setup, a.area);
    ASSERT_TRUE(page->IsEditing());
    CKD_ZNavigationMng* nav = page->GetNavigationMng();
    ASSERT_NE(nav, nullptr);
    auto focusIs = [&](const char* button) {
      CKD_ZOMultiStateTextButton* row = page->FindRow(button);
      return row && nav->GetFocus() && nav->GetFocus() == row->Current().GetNavigationObj();
    };
    ASSERT_TRUE(FocusRow(page, *page->FindRow(a.rows.front())));
    for (size_t i = 1; i < a.rows.size(); ++i) {
      Press(CKD_ZInputMng::kPovDown);
      EXPECT_TRUE(focusIs(a.rows[i])) << "down to " << a.rows[i];
    }
    for (size_t i = a.rows.size() - 1; i > 0; --i) {
      Press(CKD_ZInputMng::kPovUp);
      EXPECT_TRUE(focusIs(a.rows[i - 1])) << "up to " << a.rows[i - 1];
    }
    Queue("PCBTN_BACK");
    EXPECT_FALSE(page->IsEditing());
  }
}

TEST_F(SetUpPages, TheTyreListFollowsTheRacesWeather) {
  ASSERT_NE(m_races->m_poQuickRace, nullptr);
  SetSession(DB::QUICKRACE, DB::SESSION_NONE);
  const struct {
    int32_t weather;
    bool wet;
    int32_t items;
    int32_t stored, shownAt;
    int32_t picked, compound;
  } cases[] = {{0, false, 3, KDBikeSetup::DRY_HARD, 2, 1, KDBikeSetup::DRY_MEDIUM},
               {3, true, 2, KDBikeSetup::DRY_HARD, 0, 1, KDBikeSetup::WET}};
  const int32_t kept = m_races->m_poQuickRace->m_eWeather;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weather);
    m_races->m_poQuickRace->m_eWeather = c.weather;
    m_bike = CDB_TechnicalMeetingTree::CurrentBikeSettings();
    ASSERT_NE(m_bike, nullptr);
    m_bike->m_oTyres.m_iFront = m_bike->m_oTyres.m_iRear = c.stored;
    auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
    ASSERT_NE(setup, nullptr);
    auto* tyres = TabPage<CVOS_ZVBoxTires>(setup, KDBikeSetup::TYRES);
    ASSERT_NE(tyres, nullptr);
    EXPECT_EQ(tyres->IsWet(), c.wet);
    EXPECT_TRUE(HasKey(tyres->ModeText(), "DRY_WET", c.wet ? 1 : 0));
    EXPECT_EQ(tyres->WeatherSlider().GetNotchCount(), c.items);
    // The other weather's slider is never shown.
    EXPECT_TRUE(tyres->FindRow(c.wet ? "btn_tyres_dry" : "BTN_tyres_wet")->Current().IsHidden());
    EnterArea(setup, KDBikeSetup::TYRES);
    ASSERT_TRUE(tyres->IsEditing());
    EXPECT_EQ(tyres->FrontSwitch().GetValue(), c.shownAt);
    EXPECT_TRUE(HasKey(tyres->FrontSwitch().ValueText(), "TIRE_TYPE", c.wet ? 3 + c.shownAt : c.shownAt));
    // The front switch to the picked item; a confirm stores its compound,
    // and the rear the compound of the item it showed.
    while (tyres->FrontSwitch().GetValue() > 0) tyres->FrontSwitch().Decrement();
    for (int32_t i = 0; i < c.picked; ++i) tyres->FrontSwitch().Increment();
    EXPECT_EQ(tyres->FrontSwitch().GetValue(), c.picked);
    Queue("PCBTN_CONFIRM");
    EXPECT_EQ(m_bike->m_oTyres.m_iFront, c.compound);
    EXPECT_EQ(m_bike->m_oTyres.m_iRear, KDBikeSetup::TyreIndexToCompound(c.shownAt, c.wet));
  }
  m_races->m_poQuickRace->m_eWeather = kept;
}


TEST_F(SetUpPages, TheTipsBackIsSwallowedAndTheLastAreaReopensUntilCancelled) {
  auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  auto* chain = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::CHAIN);
  ASSERT_NE(chain, nullptr);
  EnterArea(setup, KDBikeSetup::CHAIN);
  ASSERT_TRUE(chain->IsEditing());
  EXPECT_EQ(CVOS_ZVBoxBikeSettings::GetRememberedArea(), KDBikeSetup::CHAIN);
  // The tips go to the flow; the back coming from them stays here, once.
  chain->GetFlashFile()->GetTransitionMng()->AddTransition("PCBTN_EXTRA2", 40, nullptr);
  Frame();
  Frame();
  EXPECT_TRUE(setup->IsSwallowingBack());
  Queue("PCBTN_back");
  EXPECT_FALSE(setup->IsSwallowingBack());
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"PCBTN_EXTRA2"});
  Queue("PCBTN_back");
  // Coming back to the set-up opens the chain again by itself.
  setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  chain = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::CHAIN);
  ASSERT_NE(chain, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return chain->IsEditing(); }));
  EXPECT_EQ(setup->GetCurrentTab(), KDBikeSetup::CHAIN);
  // Cancel forgets it; leaving the page forgets the tips' area.
  Press(CKD_ZInputMng::kCancel);
  EXPECT_EQ(CVOS_ZVBoxBikeSettings::GetRememberedArea(), KDBikeSetup::NO_AREA);
  Player().UnloadAll();
  Frame();
  Frame();
  EXPECT_EQ(m_db->m_poTips->m_iTopic, KDBikeSetup::NO_AREA);
}

TEST_F(SetUpPages, TheSlotTabsOpenAtTheLoadedSlotAndAskTheFlowByKind) {
  using Tab = CVOS_ZVMCTabBikeSlots;
  // Slot 9 of the bike holds a set-up and was the last one loaded.
  CKD_SaveMngBikeSettings& slots = m_support.BikeSettings();
  ASSERT_NE(slots.SelectSlot(BikeSlotType(), 9), static_cast<uint16_t>(KD_NO_SLOT_TYPE));
  ASSERT_TRUE(slots.SaveCurrentSlot());
  ASSERT_TRUE(slots.LoadCurrentSlot());
  ASSERT_EQ(slots.GetLoadedSlot(), 9);
  const struct {
    int tab;
    uint8_t kind;
    int32_t top;
    int focusRow;        // where the focus starts
    int32_t focusSlot;
    const char* asks;    // a press on the focused row
  } cases[] = {{CVOS_ZVMCBikeSettings::kSaveTab, Tab::kSave, 0, 2, 0, "SAVE_PROFILE"},
               {CVOS_ZVMCBikeSettings::kLoadTab, Tab::kLoad, 4, -1, -1, nullptr},
               {CVOS_ZVMCBikeSettings::kDeleteTab, Tab::kDelete, 4, -1, -1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto* data = Open<CVOS_ZVMCBikeSettings>("Menu\\box_assetto_gestione_dati.mwf");
    ASSERT_NE(data, nullptr);
    auto* tab = TabPage<Tab>(data, c.tab);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetKind(), c.kind);
    EXPECT_EQ(tab->GetSlotType(), BikeSlotType());
    EXPECT_EQ(tab->GetTop(), c.top);
    EXPECT_TRUE(HasKey(tab->Info(), "MC_SETT_DESCRIPTION", c.kind == Tab::kSave ? 1 : c.kind == Tab::kLoad ? 0 : 2));
    // Row 7 shows slot 9, used; an empty slot's row looks disabled except
    // for saving.
    EXPECT_NE(tab->Row(7).GetState(), CKD_ZOMultiStateObject::kDisabled);
    EXPECT_EQ(tab->Row(3).GetState() == CKD_ZOMultiStateObject::kDisabled, c.kind != Tab::kSave);
    EXPECT_TRUE(tab->Arrow(false).Current().IsHidden() == (c.top < 2));
    data->SetCurrentTab(c.tab);
    Queue(data->TabButton(c.tab).StateButton(0).GetName());
    ASSERT_TRUE(tab->IsEditing());
    EXPECT_TRUE(HasKey(tab->PcButton(CVOS_ZView::kConfirm).Label(), "MC_BTN_CONFIRM",
                       c.kind == Tab::kSave ? 1 : c.kind == Tab::kLoad ? 0 : 2));
    if (c.kind == Tab::kSave) {
      EXPECT_EQ(tab->GetShownSlot(), c.focusSlot);
      QueueOn(tab, tab->Row(c.focusRow).Current().GetName());
      EXPECT_EQ(m_flow.raised, std::vector<std::string>{c.asks});
      EXPECT_EQ(slots.GetCurrentSlot(), c.focusSlot);
      continue;
    }
    // Slot 9 sits in the last row, which takes no focus: one step down
    // brings it to row 6, where the focus goes.
    EXPECT_TRUE(m_flow.raised.empty());
    Press(CKD_ZInputMng::kPovDown);
    ASSERT_TRUE(FramesUntil([&] { return !tab->IsScrolling(); }));
    EXPECT_EQ(tab->GetTop(), 5);
    EXPECT_EQ(tab->GetShownSlot(), 9);
    EXPECT_EQ(tab->GetNavigationMng()->GetFocus(), tab->Row(6).Current().GetNavigationObj());
    EXPECT_TRUE(tab->PcButton(CVOS_ZView::kConfirm).IsVisibleWish());
    // An empty slot cannot be loaded or deleted; the used one can.
    QueueOn(tab, tab->Row(3).Current().GetName());
    EXPECT_TRUE(m_flow.raised.empty());
    QueueOn(tab, tab->Row(6).Current().GetName());
    EXPECT_EQ(m_flow.raised, std::vector<std::string>{c.kind == Tab::kLoad ? "LOAD_PROFILE" : "DELETE"});
    EXPECT_EQ(slots.GetCurrentSlot(), 9);
  }
}

TEST_F(SetUpPages, TheSlotListScrollsToItsEndAndBackAndNoFurther) {
  using Tab = CVOS_ZVMCTabBikeSlots;
  auto* data = Open<CVOS_ZVMCBikeSettings>("Menu\\box_assetto_gestione_dati.mwf");
  ASSERT_NE(data, nullptr);
  auto* save = TabPage<Tab>(data, CVOS_ZVMCBikeSettings::kSaveTab);
  ASSERT_NE(save, nullptr);
  Queue("BTN_save");
  ASSERT_TRUE(save->IsEditing());
  EXPECT_TRUE(save->Arrow(false).Current().IsHidden());  // up: tops 0 and 1
  for (int i = 0; i < 20 && save->GetTop() < 13; ++i) {
    Press(CKD_ZInputMng::kPovDown);
    ASSERT_TRUE(FramesUntil([&] { return !save->IsScrolling(); }));
  }
  ASSERT_EQ(save->GetTop(), 13);
  // The last position: no way down, rows after slot 14 are gone.
  EXPECT_TRUE(save->Arrow(true).Current().IsHidden());
  Press(CKD_ZInputMng::kPovDown);
  ASSERT_TRUE(FramesUntil([&] { return !save->IsScrolling(); }));
  EXPECT_EQ(save->GetTop(), 13);
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(save->Row(r).Current().IsHidden()) << r;
  for (int r = 4; r < Tab::kRows; ++r) EXPECT_TRUE(save->Row(r).Current().IsHidden()) << r;
  Press(CKD_ZInputMng::kPovUp);
  ASSERT_TRUE(FramesUntil([&] { return !save->IsScrolling(); }));
  EXPECT_EQ(save->GetTop(), 12);
  EXPECT_FALSE(save->Arrow(true).Current().IsHidden());
  EXPECT_TRUE(m_flow.raised.empty());
}

TEST_F(SetUpPages, OnlineTheSlotsOpenOnTheLoadTab) {
  // Online the set-ups are loaded, never first saved: both online modes
  // open on the load tab, whether or not the save tab is enabled.
  for (int32_t mode : {DB::ONLINE_QUICKRACE, DB::ONLINE_CHAMPIONSHIP}) {
    SetSession(mode, DB::FREE_PRACTICE_1);
    auto* data = Open<CVOS_ZVMCBikeSettings>("Menu\\box_assetto_gestione_dati.mwf");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetCurrentTab(), CVOS_ZVMCBikeSettings::kLoadTab) << mode;
  }
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  auto* data = Open<CVOS_ZVMCBikeSettings>("Menu\\box_assetto_gestione_dati.mwf");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetCurrentTab(), CVOS_ZVMCBikeSettings::kSaveTab);
}

TEST_F(SetUpPages, AWeekendBoxWalksThroughTheMeetingAndTheSetUpToASavedSlot) {
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  CDB_TechnicalMeetingTree* tree = CDB_TechnicalMeetingTree::GetInstance();
  ASSERT_TRUE(tree && tree->HasTree());
  tree->ResetState();
  const std::vector<float> before = BikeValues();
  ASSERT_EQ(before.size(), static_cast<size_t>(CDB_VehicleSettings::SETTING_COUNT));
  // The box sends the player to the engineer, the engineer to the meeting.
  ASSERT_NE(Open<CKD_ZVBox>("Menu\\box_champ.mwf"), nullptr);
  Queue("BTN_engeneer");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_engeneer"});
  ASSERT_NE(Open<CVOS_ZVBoxEngineer>("Menu\\box_eng.mwf"), nullptr);
  Queue("BTN_technical");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_technical"});
  Player().LoadTextDictionary("Menu\\Text\\CommonMenu.xml");
  // The meeting: the first question offers its answers, at most four.
  auto* qa = Open<CVOS_ZVBoxTechnicalMeetingQA>("Menu\\box_eng_meeting_qa.mwf");
  ASSERT_NE(qa, nullptr);
  EXPECT_TRUE(HasKey(qa->Question(), "TECHNICAL_MEETING_QUESTIONS", 0));
  EXPECT_EQ(qa->GetShownAnswers(), 4);
  EXPECT_TRUE(HasKey(qa->Answer(1).Label(), "TECHNICAL_MEETING_ANSWERS", 1));
  // Each answer carries its number.
  for (int i = 0; i < CVOS_ZVBoxTechnicalMeetingQA::kAnswers; ++i) {
    std::vector<std::u16string> number;
    ASSERT_NE(qa->Number(i).GetPlacedObj(), nullptr);
    VisibleTexts(qa->Number(i).GetPlacedObj()->GetFirstChild(), &number);
    EXPECT_EQ(number, std::vector<std::u16string>{std::u16string(1, char16_t(u'1' + i))}) << i;
  }
  // The first answer leads to a question of two answers.
  Queue("BTN_answer_1");
  EXPECT_TRUE(HasKey(qa->Question(), "TECHNICAL_MEETING_QUESTIONS", 4));
  EXPECT_EQ(qa->GetShownAnswers(), 2);
  for (int i = 0; i < CVOS_ZVBoxTechnicalMeetingQA::kAnswers; ++i) {
    EXPECT_EQ(qa->Answer(i).IsActiveWish(), i < 2) << i;
    EXPECT_EQ(qa->Number(i).IsActiveWish(), i < 2) << i;
  }
  // Back returns to the first question and the page stays; from there back
  // leaves the meeting.
  Queue("PCBTN_BACK");
  EXPECT_TRUE(HasKey(qa->Question(), "TECHNICAL_MEETING_QUESTIONS", 0));
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_answer_1"});
  Queue("BTN_answer_1");
  Queue("BTN_answer_1");
  ASSERT_TRUE(tree->IsAtConclusion());
  EXPECT_EQ(m_flow.raised.back(), "QA_CONCLUSION");
  // The conclusion costs twenty minutes: with ten left nothing changes.
  m_boxFlow.remaining = 600.0f;
  auto* end = Open<CVOS_ZVBoxTechnicalMeetingEnd>("Menu\\box_eng_meeting_end.mwf");
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(HasKey(end->Conclusion(), "TECHNICAL_MEETING_CONCLUSIONS", 9));
  EXPECT_FALSE(end->Intro().IsActiveWish());
  EXPECT_FALSE(end->PcButton(CVOS_ZView::kBack).IsActiveWish());
  EXPECT_TRUE(end->IsChangePending());
  Queue("PCBTN_CONFIRM");
  EXPECT_EQ(BikeValues(), before);
  // The flow hears the highest event of the frame: the refusal.
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"NOTENOUGHTIME"});
  // With the time left the conclusion's steps reach the bike's settings.
  m_boxFlow.remaining = 3600.0f;
  end = Open<CVOS_ZVBoxTechnicalMeetingEnd>("Menu\\box_eng_meeting_end.mwf");
  ASSERT_NE(end, nullptr);
  Queue("PCBTN_CONFIRM");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BACKTOBOX"});
  const std::vector<float> after = BikeValues();
  using VS = CDB_VehicleSettings;
  CDB_VehicleSettings* bike = CDB_TechnicalMeetingTree::CurrentBikeSettings();
  ASSERT_NE(bike, nullptr);
  for (int s = 0; s < VS::SETTING_COUNT; ++s) {
    const int steps = s == VS::FRONT_SPRING_STIFFNESS ? 2 : s == VS::FRONT_COMPRESSION_DAMPER ? 1 : s == VS::RAKE ? -1 : 0;
    const float step = bike->Setting(s).GetStep();
    EXPECT_NEAR(after[s] - before[s], steps * step, 0.01f * (step > 0.0f ? step : 1.0f)) << s;
  }
  // A second confirm applies nothing more.
  Queue("PCBTN_CONFIRM");
  EXPECT_EQ(BikeValues(), after);
  // Back in the box, on to the bike set-up: the rake the meeting moved
  // shows on its slider; the player moves the trail and confirms.
  ASSERT_NE(Open<CKD_ZVBox>("Menu\\box_champ.mwf"), nullptr);
  Queue("BTN_bike_set");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_bike_set"});
  auto* setup = Open<CVOS_ZVBoxBikeSettings>("Menu\\box_assetto_advanced.mwf");
  ASSERT_NE(setup, nullptr);
  auto* steering = TabPage<CVOS_ZVBoxBikeSettingsTab>(setup, KDBikeSetup::STEERING);
  ASSERT_NE(steering, nullptr);
  EnterArea(setup, KDBikeSetup::STEERING);
  ASSERT_TRUE(steering->IsEditing());
  CKD_PropScaleSlider* rake = steering->Edit().FindSlider("BTN_rake");
  CKD_PropScaleSlider* trail = steering->Edit().FindSlider("BTN_trail");
  ASSERT_TRUE(rake && trail);
  EXPECT_EQ(rake->GetPosition(), KDBikeSetup::NearestNotch(bike->Setting(VS::RAKE).GetValue(), rake->GetNotchCount()));
  ASSERT_TRUE(FocusRow(steering, *steering->FindRow("BTN_trail")));
  const int32_t trailNotch = trail->GetPosition();
  Press(trailNotch > 0 ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight);
  ASSERT_NE(trail->GetPosition(), trailNotch);
  Queue("PCBTN_CONFIRM");
  const float trailValue = trail->GetSettingValue();
  EXPECT_FLOAT_EQ(bike->Setting(VS::TRAIL).GetValue(), trailValue);
  // The saved set-ups: the save tab's first slot, written by the flow.
  m_flow.raised.clear();
  Queue("BTN_gest_dati");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"BTN_gest_dati"});
  auto* data = Open<CVOS_ZVMCBikeSettings>("Menu\\box_assetto_gestione_dati.mwf");
  ASSERT_NE(data, nullptr);
  auto* save = TabPage<CVOS_ZVMCTabBikeSlots>(data, CVOS_ZVMCBikeSettings::kSaveTab);
  ASSERT_NE(save, nullptr);
  Queue("BTN_save");
  ASSERT_TRUE(save->IsEditing());
  ASSERT_EQ(save->GetShownSlot(), 0);
  Press(CKD_ZInputMng::kOk);
  ASSERT_EQ(m_flow.raised, std::vector<std::string>{"SAVE_PROFILE"});
  FlowSaves();
  Queue("SAVED");
  EXPECT_EQ(save->Row(2).GetState(), CKD_ZOMultiStateObject::kNormal);
  EXPECT_FALSE(HasKey(save->Row(2).Current().Label(), "EMPTY_STRING", 1));  // the slot names its track
  // The slot holds the set-up: a reset bike loads it back.
  m_bike->ResetToDefaults();
  ASSERT_TRUE(m_support.BikeSettings().LoadCurrentSlot());
  EXPECT_FLOAT_EQ(bike->Setting(VS::TRAIL).GetValue(), trailValue);
  EXPECT_EQ(BikeValues()[VS::RAKE], after[VS::RAKE]);
  // Back out of the tab, the page and the set-up: the flow takes the box.
  m_flow.raised.clear();
  Queue("PCBTN_BACK");
  Queue("PCBTN_BACK");
  EXPECT_EQ(m_flow.raised, std::vector<std::string>{"PCBTN_BACK"});
}


TEST_F(BoxPages, TheWeekendRankingPagesEightRowsAndShowsTheSuperpolesEliminated) {
  SetSession(DB::WEEKEND, DB::SUPERPOLE_2);
  CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
  ASSERT_NE(weekend, nullptr);
  if (!weekend->HasSessions()) weekend->Prepare();  // the sessions' records and rankings
  SetSession(DB::WEEKEND, DB::SUPERPOLE_2);
  CDB_Ranking* first = weekend->GetSuperpoleRanking(DB::SUPERPOLE_1);
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->GetCount(), 20);
  ASSERT_GE(m_db->m_poPilots->GetCount(), 20u);
  // The first superpole's twenty riders, the player eighteenth.
  CDB_Pilot* const player = m_races->m_poPilot;
  m_races->m_poPilot = m_db->m_poPilots->GetItem(17);
  for (uint32_t i = 0; i < 20; ++i) {
    CDB_RankingItem* e = first->GetItem(i);
    e->m_poPilot = m_db->m_poPilots->GetItem(i);
    e->m_fBestLap = 90.0f + 0.25f * static_cast<float>(i);
  }
  auto* page = Open<CKD_ZVBoxWeekendRanking>("Menu\\box_we_race_session_result.mwf");
  ASSERT_NE(page, nullptr);
  // The switch starts on the current session; one step back is the first
  // superpole.
  EXPECT_EQ(KDBoxRanking::CodeSession(page->Sessions().GetPageCode()), DB::SUPERPOLE_2);
  while (page->Sessions().GetPageCode() != 5 && page->Sessions().GetValue() > 0) page->Sessions().Decrement();
  ASSERT_EQ(page->Sessions().GetPageCode(), 5);
  Frame();
  EXPECT_EQ(page->GetRowCount(), 20);
  EXPECT_EQ(page->GetPageCount(), 3);
  EXPECT_EQ(page->Text(CKD_ZVBoxWeekendRanking::kRowCount).GetText(), std::u16string(u"20"));
  EXPECT_EQ(page->Text(CKD_ZVBoxWeekendRanking::kYourNum).GetText(), std::u16string(u"18"));
  EXPECT_TRUE(page->Arrow(false).Current().IsHidden());
  EXPECT_FLOAT_EQ(page->Data(1).gap, 0.25f);
  // Pages: 0-7, 8-15, then 16-19 in the eliminated styles (the player's
  // own among them), the other rows off; down stops on the last page.
  const struct {
    int page;
    int32_t style[8];  // -1: no row
  } pages[] = {{0, {0, 0, 0, 0, 0, 0, 0, 0}}, {1, {0, 0, 0, 0, 0, 0, 0, 0}}, {2, {2, 3, 2, 2, -1, -1, -1, -1}}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    EXPECT_EQ(page->GetCurrentPage(), p.page);
    for (int r = 0; r < 8; ++r)
      for (int st = 0; st < CKD_ZVBoxWeekendRanking::kStyles; ++st)
        EXPECT_EQ(page->Row(st, r).IsActiveWish(), st == p.style[r]) << r << " " << st;
    Press(CKD_ZInputMng::kPovDown);
  }
  EXPECT_EQ(page->GetCurrentPage(), 2);
  EXPECT_TRUE(page->Arrow(true).Current().IsHidden());
  Press(CKD_ZInputMng::kPovUp);
  EXPECT_EQ(page->GetCurrentPage(), 1);
  // Skipping time in the session goes to the race.
  Queue("PCBTN_EXTRA2");
  EXPECT_EQ(m_boxFlow.skips, 1);
  first->Clear();
  m_races->m_poPilot = player;
}

// The ranking's session button says what it chooses; only its switch names
// a session. The button once read "Free practice 1" beside "Race 2".
TEST_F(BoxPages, TheWeekendRankingNamesOnlyTheSessionItShows) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  SetSession(DB::WEEKEND, DB::RACE_2);
  CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
  ASSERT_NE(weekend, nullptr);
  if (!weekend->HasSessions()) weekend->Prepare();
  SetSession(DB::WEEKEND, DB::RACE_2);
  ASSERT_NE(Open<CKD_ZVBoxWeekendRanking>("Menu\\box_we_race_session_result.mwf"), nullptr);
  std::vector<std::u16string> texts;
  VisibleTexts(Player().GetFlashFile(m_id)->GetDisplayList()->GetUpdateRoot(), &texts);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Race 2"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Session"), 1);
  for (const char16_t* other : {u"Free practice 1", u"Qualifying 1", u"Race 1"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::u16string(other)), 0) << pl::ToUtf8(other);
}

// The box pages that carry the session's clock show the time the session
// has left, captioned, while a practice or qualifying runs. From the races
// on, in a time attack and in a session without an end they show no clock:
// the panel stood there empty.
TEST_F(BoxPages, TheSessionsTimeLeftShowsOnlyWhileATimedSessionRuns) {
  for (const char* dictionary : {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml"})
    Player().LoadTextDictionary(dictionary);
  SetSession(DB::WEEKEND, DB::FREE_PRACTICE_1);
  CDB_WeekEndMng* weekend = m_races->GetCurrentWeekEnd();
  ASSERT_NE(weekend, nullptr);
  if (!weekend->HasSessions()) weekend->Prepare();
  // The texts a player sees: visible and active objects only.
  std::function<void(CKD_ZPlacedObj*, std::vector<std::u16string>*)> shown = [&](CKD_ZPlacedObj* o, auto* out) {
    for (; o; o = o->GetNextSibling()) {
      if (!o->IsVisible() || !o->IsActive()) continue;
      CKD_ZCharacter* character = o->GetCharacter();
      if (character && character->GetType() == kCharEditText)
        if (const char16_t* text = static_cast<CKD_ZEditText*>(character)->StringOf(o)) out->push_back(text);
      shown(o->GetFirstChild(), out);
    }
  };
  const struct {
    int32_t mode, session;
    float left;
    bool clock;
  } cases[] = {{DB::WEEKEND, DB::FREE_PRACTICE_1, 1234.5f, true},
               {DB::WEEKEND, DB::QUALIFYING_2, 1234.5f, true},
               {DB::WEEKEND, DB::RACE_1, 1234.5f, false},
               {DB::WEEKEND, DB::FREE_PRACTICE_1, -1.0f, false},
               {DB::TIMEATTACK, DB::SESSION_NONE, 1234.5f, false}};
  for (const char* movie : {"Menu\\box_champ.mwf", "Menu\\box_we_race_session_result.mwf",
                            "Menu\\box_champ_stats_result.mwf", "Menu\\box_assetto_advanced.mwf"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(movie) + " session " + std::to_string(c.session) + " left " + std::to_string(c.left));
      SetSession(c.mode, c.session);
      m_boxFlow.remaining = c.left;
      ASSERT_NE(Open<CVOS_ZView>(movie), nullptr);
      std::vector<std::u16string> texts;
      shown(Player().GetFlashFile(m_id)->GetDisplayList()->GetUpdateRoot(), &texts);
      const auto has = [&](const char16_t* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
      EXPECT_EQ(has(u"Time left"), c.clock);
      // No panel either when there is no clock.
      std::function<CKD_ZPlacedObj*(CKD_ZPlacedObj*)> find = [&](CKD_ZPlacedObj* o) -> CKD_ZPlacedObj* {
        for (; o; o = o->GetNextSibling()) {
          if (std::strcmp(o->GetName(), "MOV_rem_time") == 0) return o;
          if (CKD_ZPlacedObj* inside = find(o->GetFirstChild())) return inside;
        }
        return nullptr;
      };
      CKD_ZPlacedObj* panel = find(Player().GetFlashFile(m_id)->GetDisplayList()->GetUpdateRoot());
      ASSERT_NE(panel, nullptr);
      EXPECT_EQ(panel->IsVisible() && panel->IsActive(), c.clock);
      if (c.clock) {
        EXPECT_TRUE(has(u"20") && has(u"34")) << "20'34 left";
      }
    }
  m_boxFlow.remaining = -1.0f;
}

// The box's standings: points by place in each race, empty cells for a
// rider missing from a race, places only once the first event has
// results, and eight riders a page.
TEST_F(BoxPages, TheChampionshipStandingsScoreEveryRaceAndPageTheRiders) {
  SetSession(DB::CHAMPIONSHIP, DB::SESSION_NONE);
  CDB_Championship* championship = m_races->m_poChampionship;
  championship->Reset();
  ASSERT_TRUE(championship->Start());
  ASSERT_GE(m_db->m_poPilots->GetCount(), 27u);
  // Before any result every place is a dash.
  auto* page = Open<CKD_ZVBoxChampStandings>("Menu\\box_champ_stats_result.mwf");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->RiderAt(0), nullptr);
  EXPECT_EQ(0, page->RiderAt(0)->data.position);
  EXPECT_TRUE(HasKey(page->Line(0, false).Position(), "MINUS", 0));

  CDB_EventHistory* history = championship->GetHistory(0);
  ASSERT_NE(history, nullptr);
  history->m_oEvent = m_db->m_poChampionshipEvents->GetItem(0)->m_oKey;
  const struct {
    uint32_t rider;
    uint8_t place;  // from 0
    float time;
    int32_t points;  // of race 1
    const char* key;  // the cell's text when not a number
    int column;
  } results[] = {
      {3, 0, 100.f, 25, nullptr, 0},  // the winner
      {6, 14, 120.f, 1, nullptr, 0},  // fifteenth
      {4, 15, 130.f, 0, "EMPTY_STRING", 9},  // sixteenth: no points
      {5, 1, -1.f, 0, "EMPTY_STRING", 9},  // not classified
  };
  for (int i = 0; i < 4; ++i) {
    history->m_aoRace1[i].m_oPilot = m_db->m_poPilots->GetItem(results[i].rider)->m_oKey;
    history->m_aoRace1[i].m_uPosition = results[i].place;
    history->m_aoRace1[i].m_fRaceTime = results[i].time;
  }
  championship->UpdateStandings();
  page = Open<CKD_ZVBoxChampStandings>("Menu\\box_champ_stats_result.mwf");
  ASSERT_NE(page, nullptr);
  // The winner leads with his place; the player's line is his own style.
  ASSERT_NE(page->RiderAt(0), nullptr);
  EXPECT_EQ(3, page->RiderAt(0)->rider);
  EXPECT_EQ(1, page->RiderAt(0)->data.position);
  EXPECT_EQ(std::u16string(u"1"), page->Line(0, page->RiderAt(0)->data.player).Position().GetText());
  const auto* cells = static_cast<const KDChampStandings::SEventEntry*>(page->Events().Get(0, nullptr));
  ASSERT_NE(cells, nullptr);
  for (const auto& r : results) {
    EXPECT_EQ(r.points, cells->cells[r.rider].race1) << r.rider;
    // Nobody has results of race 2: every cell stays empty.
    EXPECT_EQ(-1, cells->cells[r.rider].race2) << r.rider;
  }
  // A rider absent from the results keeps no points for the race.
  EXPECT_EQ(-1, cells->cells[10].race1);
  // What the rows show in the first event's column: the winner's 25, an
  // unclassified rider's "0" cell and an absent one's empty text.
  for (int row = 0; row < CKD_ZVBoxChampStandings::kRows; ++row) {
    const KDChampStandings::SRiderEntry* e = page->RiderAt(row);
    ASSERT_NE(e, nullptr) << row;
    CVOS_ZOText& race1 = page->Line(row, e->data.player).Points(0, 0);
    const int32_t points = cells->cells[e->rider].race1;
    const std::string number = std::to_string(points);
    if (points >= 1) {
      EXPECT_EQ(std::u16string(number.begin(), number.end()), race1.GetText()) << row;
    } else {
      EXPECT_TRUE(HasKey(race1, "EMPTY_STRING", points == 0 ? 9 : 0)) << row;
    }
  }
  // Three events: all headers shown, no event arrow.
  const uint32_t events = m_db->m_poChampionshipEvents->GetCount();
  for (int c = 0; c < CKD_ZVBoxChampStandings::kColumns; ++c)
    EXPECT_EQ(c < static_cast<int>(events), page->Header(c).IsActiveWish()) << c;
  EXPECT_EQ(events > 3u, !page->Arrow(CKD_ZVBoxChampStandings::kRight).Current().IsHidden());
  EXPECT_TRUE(page->Arrow(CKD_ZVBoxChampStandings::kLeft).Current().IsHidden());

  // 27 riders: pages of eight, the last with three; down stops there.
  const struct {
    int page;
    bool up, down;
    int riders;  // rows with a rider
  } pages[] = {{0, false, true, 8}, {1, true, true, 8}, {2, true, true, 8}, {3, true, false, 3}, {3, true, false, 3}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    EXPECT_EQ(p.page, page->GetCurrentPage());
    EXPECT_EQ(p.up, !page->Arrow(CKD_ZVBoxChampStandings::kUp).Current().IsHidden());
    EXPECT_EQ(p.down, !page->Arrow(CKD_ZVBoxChampStandings::kDown).Current().IsHidden());
    for (int row = 0; row < CKD_ZVBoxChampStandings::kRows; ++row) {
      EXPECT_EQ(row < p.riders, page->RiderAt(row) != nullptr) << row;
      // A row without a rider is a cleared normal line.
      if (row >= p.riders) {
        EXPECT_TRUE(HasKey(page->Line(row, false).Position(), "MINUS", 0)) << row;
        EXPECT_FALSE(page->Line(row, true).IsActiveWish()) << row;
      }
    }
    Press(CKD_ZInputMng::kPovDown);
  }
  Press(CKD_ZInputMng::kPovUp);
  EXPECT_EQ(2, page->GetCurrentPage());
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(0, page->Events().GetCurrent());
  championship->Reset();
}

// The time attack's table: the track's best times with the player's laps
// ranked among them, and the panel of his best lap.
TEST_F(BoxPages, TheTimeAttackTableRanksTheSessionsLapsAmongTheBestTimes) {
  LapsRaceSide side;
  KD_SetRaceSide(&side);
  m_db->SetGameMode(DB::TIMEATTACK);
  CDB_TimeAttack* race = m_races->m_poTimeAttack;
  ASSERT_NE(race, nullptr);
  CDB_Track* track = race->CurrentTrack();
  ASSERT_NE(track, nullptr);
  race->m_eWeather = DB::WEATHER_SUNNY;
  const struct {
    const char* what;
    int stored;  // dry times 100, 101, ...
    std::vector<float> laps;
    int rows;
    const char* players;  // 'P' where a list row is the player's
    float best;
    const char* place;  // the panel's, "" for the empty text
    float gap;  // the panel's gap, kNoTime for none
  } cases[] = {
      {"four times, no lap", 4, {}, 4, "xxxxxxxx", -1.f, "", CKD_ZOTime::kNoTime},
      {"a lap equal to a stored time comes after it", 10, {105.f}, 11, "xxxxxxPxxxx", 105.f, "7", 5.f},
      {"a lap slower than the tenth is not listed", 10, {120.f}, 10, "xxxxxxxxxx", 120.f, "11", 20.f},
      {"the lap list ends at its first -1", 2, {-1.f, 98.f}, 2, "xxxxxxxx", -1.f, "", CKD_ZOTime::kNoTime},
      {"a faster lap moves the panel", 10, {101.5f, 99.f, 102.f}, 13, "PxxPxPxxxxxxx", 99.f, "1", -1.f},
  };
  CKD_ZVBoxTimeAttackRanking* page = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int h = 0; h < SDB_RecordsMng::kRecords; ++h)
      track->m_oDry.m_aoRecords[h].m_fTime = h < c.stored ? 100.0f + static_cast<float>(h) : -1.f;
    side.laps = c.laps;
    page = Open<CKD_ZVBoxTimeAttackRanking>("Menu\\box_tattack_stats_player.mwf");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(c.rows, page->GetRowCount());
    std::string players;
    for (int k = 0; page->Data(k); ++k) players += page->IsPlayers(k) ? 'P' : 'x';
    EXPECT_EQ(c.players, players);
    EXPECT_EQ(c.best, page->GetBestLap());
    if (*c.place) {
      EXPECT_EQ(std::u16string(c.place, c.place + std::strlen(c.place)),
                page->Text(CKD_ZVBoxTimeAttackRanking::kPos).GetText());
    } else {
      EXPECT_TRUE(HasKey(page->Text(CKD_ZVBoxTimeAttackRanking::kPos), "EMPTY_STRING", 1));
    }
    // Every row's gap is to the table's top, in whole hundredths.
    EXPECT_EQ(CKD_ZOTime::kNoTime, page->Data(0)->gap);
    for (int k = 1; k < c.rows; ++k)
      EXPECT_FLOAT_EQ(page->Data(k)->time - page->Data(0)->time, page->Data(k)->gap) << k;
    if (c.gap != CKD_ZOTime::kNoTime) {
      // The panel's gap to the top, signed: whole seconds in these cases.
      EXPECT_TRUE(HasKey(page->DiffTime().Sign(), c.gap < 0.f ? "MINUS" : "PLUS", 0));
      const std::string seconds = (std::abs(c.gap) < 10.f ? "0" : "") + std::to_string(static_cast<int>(std::abs(c.gap)));
      EXPECT_EQ(std::u16string(seconds.begin(), seconds.end()), page->DiffTime().Seconds().GetText());
    }
    // One page or two: down shows only where there is a next page.
    EXPECT_EQ(c.rows > 8, page->Arrow(true).IsShown(true));
    EXPECT_FALSE(page->Arrow(false).IsShown(true));
  }
  // The last table on its second page: five rows, the rest cleared; down
  // goes no further.
  for (int press = 0; press < 2; ++press) {
    Press(CKD_ZInputMng::kPovDown);
    EXPECT_EQ(1, page->GetCurrentPage());
    EXPECT_TRUE(page->Arrow(false).IsShown(true));
    EXPECT_FALSE(page->Arrow(true).IsShown(true));
    for (int r = 0; r < CKD_ZVBoxTimeAttackRanking::kRows; ++r) {
      EXPECT_TRUE(page->Row(r, false).IsActiveWish()) << r;
      if (r >= 5) {
        EXPECT_TRUE(HasKey(page->Row(r, false).Position(), "MINUS", 0)) << r;
      }
    }
  }
  KD_SetRaceSide(nullptr);
}

}  // namespace
