// The options screen on the game's own pages (built into bin/Menu) over
// the sample database: which tabs are offered where, "AUTOSAVE" on leaving
// after a confirmed change, the audio page's live volumes with cancel and
// confirm, and the realism page's turn into a custom style.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/InputData.h"
#include "engine/runtime/InputManager.h"
#include "engine/runtime/tests/FakeInputBackend.h"
#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/unlocks/CDB_Deck.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/database/unlocks/CDB_MediaItem.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/extras/CKD_GalleryItems.h"
#include "gamelib/menus/extras/CVOS_ZVCredits.h"
#include "gamelib/menus/extras/CVOS_ZVPicViewer.h"
#include "gamelib/menus/extras/CVOS_ZVReward.h"
#include "gamelib/menus/extras/CVOS_ZVTabGallery.h"
#include "gamelib/menus/extras/CVOS_ZVVidViewer.h"
#include "gamelib/menus/extras/CVOS_ZVExtra.h"
#include "gamelib/menus/extras/CVOS_ZVExtraAlfaMito.h"
#include "gamelib/menus/extras/CVOS_ZVTabCards.h"
#include "gamelib/menus/extras/CVOS_ZVTabCheats.h"
#include "gamelib/menus/extras/ExtrasState.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/options/CVOS_ZVOptions.h"
#include "gamelib/menus/options/CVOS_ZVTabOptAudio.h"
#include "gamelib/menus/options/CVOS_ZVTabOptControllerPC.h"
#include "gamelib/menus/options/CVOS_ZVTabOptVideo.h"
#include "gamelib/menus/options/CVOS_ZVVideoOptions.h"
#include "gamelib/menus/options/CVOS_ZVTabOptionsRealism.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxText.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/FrameSides.h"

using namespace menutest;

namespace {

// The settings behind the pages: the services' own block, with the
// applications counted and the pit box switchable.
class FakeOptionsServices : public IKD_OptionsServices {
 public:
  void ApplySettings() override { ++applied; }
  bool IsBoxSceneLoaded() override { return inBox; }
  ORV::CInputManager* GetInputManager() override { return input; }
  int32_t GetInputDevice() override { return device; }
  // As the game's switcher: the remembered device out of slot 0, the new in.
  void SwapInputDevice(int32_t next) override {
    if (input) {
      input->SwapDevice("GameActionMap", 0, device);
      input->SwapDevice("GameActionMap", 0, next);
    }
    device = next;
  }
  bool GetSystemKeyName(int32_t code, char16_t* out, size_t capacity) override {
    if (code != systemNamed || capacity < 4) return false;
    out[0] = u'K', out[1] = u'e', out[2] = u'y', out[3] = 0;
    return true;
  }
  int applied = 0;
  bool inBox = false;
  ORV::CInputManager* input = nullptr;
  int32_t device = 4;
  int32_t systemNamed = -1;
};

// The menu background's video as the gallery's video viewer takes it.
class FakeOptionsVideo : public IKD_FrontVideo {
 public:
  bool IsPlaying() override { return playing; }
  void Pause() override {}
  void Resume() override {}
  bool TakeOver(const char* video, int32_t w, int32_t h) override {
    taken = std::string(video) + " " + std::to_string(w) + "x" + std::to_string(h);
    playing = true;
    return true;
  }
  void GiveBack() override {
    ++givenBack;
    playing = false;
  }
  std::string taken;
  bool playing = false;
  int givenBack = 0;
};

class FakeFront : public IKD_FrontServices {
 public:
  int32_t GetGameMode() override { return mode; }
  IKD_FrontVideo* GetBackgroundVideo() override { return video; }
  void SetMusicSelection(int32_t selection) override { music.push_back(selection); }
  int32_t mode = 9;
  IKD_FrontVideo* video = nullptr;
  std::vector<int32_t> music;
};

class Options : public MenuFixture {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "Menu/options_PC.mwf"}, &m_oldCwd));
    MenuFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, false));
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    m_options = CDB_Options::Instance();
    ASSERT_NE(m_options, nullptr);
    m_previousServices = SetOptionsServices(&m_services);
    m_previousFront = SetFrontServices(&m_front);
    CKD_ZTabHandler::SetPageFactory(&ZMainCallback);
  }
  void TearDown() override {
    MenuFixture::TearDown();
    CKD_ZTabHandler::SetPageFactory(nullptr);
    SetFrontServices(m_previousFront);
    SetOptionsServices(m_previousServices);
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  void Open() {
    Player().UnloadAll();
    Frame();
    Frame();
    const int id = Player().Load("Menu\\options_PC.mwf", 0, &ZMainCallback, 0, 0);
    ASSERT_NE(0, id);
    m_screen = dynamic_cast<CVOS_ZVOptions*>(Player().GetFlashFile(id)->GetView());
    ASSERT_NE(nullptr, m_screen);
    Frame();
    Frame();
  }
  template <class T>
  T* Page(int tab) {
    CKD_ZTabHandler* handler = m_screen->GetTab(tab);
    return handler ? dynamic_cast<T*>(handler->GetPage()) : nullptr;
  }
  // Browses to a tab and enters it.
  void Enter(int tab) {
    ASSERT_TRUE(FramesUntil([&] {
      if (m_screen->GetCurrentTab() == tab) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    Press(CKD_ZInputMng::kOk);
  }
  int Raised(const char* name) const {
    int n = 0;
    for (const std::string& r : m_flow.raised) n += r == name;
    return n;
  }

  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
  CDB_Options* m_options = nullptr;
  FakeOptionsServices m_services;
  FakeFront m_front;
  IKD_OptionsServices* m_previousServices = nullptr;
  IKD_FrontServices* m_previousFront = nullptr;
  CVOS_ZVOptions* m_screen = nullptr;
};

TEST_F(Options, TabsOfferedFollowThePitBoxAndTheGameMode) {
  const struct {
    bool inBox;
    int32_t mode;
    bool realism;
    int firstTab;
  } cases[] = {
      {false, 9, true, CVOS_ZVOptions::kRealismTab},
      {true, 9, false, CVOS_ZVOptions::kControllerTab},
      {false, CVOS_ZVOptions::kOnlineChampionshipMode, false, CVOS_ZVOptions::kRealismTab},
  };
  for (const auto& c : cases) {
    m_services.inBox = c.inBox;
    m_front.mode = c.mode;
    Open();
    SCOPED_TRACE(testing::Message() << c.inBox << " " << c.mode);
    EXPECT_EQ(c.realism, m_screen->GetTab(CVOS_ZVOptions::kRealismTab)->IsEnabled());
    EXPECT_FALSE(m_screen->GetTab(CVOS_ZVOptions::kDeviceTab)->IsEnabled());
    EXPECT_TRUE(m_screen->GetTab(CVOS_ZVOptions::kVideoTab)->IsEnabled());
    // A disabled tab's place shows its stand-in button.
    ASSERT_NE(nullptr, m_screen->DisabledButton(CVOS_ZVOptions::kRealismDis).GetPlacedObj());
    EXPECT_EQ(c.realism, m_screen->DisabledButton(CVOS_ZVOptions::kRealismDis).IsHidden());
    EXPECT_TRUE(m_screen->DisabledButton(CVOS_ZVOptions::kVideoDis).IsHidden());
    EXPECT_FALSE(m_screen->DisabledButton(CVOS_ZVOptions::kDeviceDis).IsHidden());
    if (c.inBox) {
      EXPECT_EQ(c.firstTab, m_screen->GetCurrentTab());
    }
  }
}

TEST_F(Options, LeavingAsksForASaveOnlyAfterAConfirmedChange) {
  const struct {
    bool settingsChanged, optionsChanged;
    const char* raised;
  } cases[] = {
      {false, false, "PCBTN_BACK"},
      {true, false, "AUTOSAVE"},
      {false, true, "AUTOSAVE"},
  };
  for (const auto& c : cases) {
    m_flow.raised.clear();
    m_services = FakeOptionsServices();
    if (c.settingsChanged) m_services.SetSettingsChanged();
    m_options->m_bChanged = c.optionsChanged;
    Open();
    Press(CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); })) << c.raised;
    EXPECT_EQ(c.raised, m_flow.raised.front());
    EXPECT_EQ(0, Raised(std::string(c.raised) == "AUTOSAVE" ? "PCBTN_BACK" : "AUTOSAVE"));
  }
}

TEST_F(Options, AudioVolumesApplyLiveAndCancelOrConfirmDecide) {
  for (const bool confirm : {false, true}) {
    m_services = FakeOptionsServices();
    SKD_OptionsAudio start;
    start.bytes[SKD_OptionsAudio::kMusic] = 7;
    start.bytes[SKD_OptionsAudio::kEffects] = 5;
    start.bytes[SKD_OptionsAudio::kRaceMusic] = 1;
    m_services.WriteAudio(start);
    m_flow.raised.clear();
    Open();
    Enter(CVOS_ZVOptions::kAudioTab);
    auto* page = Page<CVOS_ZVTabOptAudio>(CVOS_ZVOptions::kAudioTab);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsEditing());
    EXPECT_EQ(5, page->Effects().GetValue());
    EXPECT_EQ(7, page->Music().GetValue());
    EXPECT_EQ(1, page->RaceMusic().GetValue());
    // Each row's controls are those of its own clip.
    ASSERT_NE(nullptr, page->Effects().RightArrow().GetPlacedObj());
    EXPECT_NE(page->Effects().RightArrow().GetPlacedObj(), page->Music().RightArrow().GetPlacedObj());
    ASSERT_TRUE(FocusRow(page, page->Row(CVOS_ZVTabOptAudio::kEffectsRow)));
    Press(CKD_ZInputMng::kPovRight);
    Press(CKD_ZInputMng::kPovRight);
    // Heard at once: the effect bytes move together and the settings apply.
    const SKD_OptionsAudio live = m_services.GetAudio();
    EXPECT_EQ(7, live.bytes[SKD_OptionsAudio::kEffects]);
    EXPECT_EQ(7, live.bytes[SKD_OptionsAudio::kEffects2]);
    EXPECT_EQ(7, live.bytes[SKD_OptionsAudio::kEffects4]);
    EXPECT_EQ(7, live.bytes[SKD_OptionsAudio::kMusic]);
    EXPECT_GE(m_services.applied, 2);
    Press(confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); })) << confirm;
    const SKD_OptionsAudio after = m_services.GetAudio();
    EXPECT_EQ(confirm ? 7 : 5, after.bytes[SKD_OptionsAudio::kEffects]) << confirm;
    EXPECT_EQ(confirm ? 7 : 5, page->Effects().GetValue()) << confirm;
    EXPECT_EQ(confirm, m_services.IsSettingsChanged());
    // Leaving the screen now asks for a save only after the confirm (the
    // sliders' arrow buttons raised their own transitions before).
    m_flow.raised.clear();
    Press(CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
    EXPECT_EQ(confirm ? "AUTOSAVE" : "PCBTN_BACK", m_flow.raised.front());
  }
}

TEST_F(Options, ARealismChangeMakesTheStyleCustomFromTheShownValues) {
  m_options->m_iChosenPreset = DB::REALISM_BASIC;
  m_options->m_bCustomPresetSet = false;
  m_options->m_bChanged = false;
  const CKD_OptionsRealism basic = m_options->m_aoPresets[DB::REALISM_BASIC];
  ASSERT_TRUE(basic.BrakeHelp);
  for (const bool confirm : {false, true}) {
    Open();
    Enter(CVOS_ZVOptions::kRealismTab);
    auto* page = Page<CVOS_ZVTabOptionsRealism>(CVOS_ZVOptions::kRealismTab);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsEditing());
    EXPECT_EQ(0, page->Style().GetValue());
    // Braking power shows in percent.
    EXPECT_EQ(static_cast<int>(basic.m_fBrakingPower * 100.0f), page->RowSwitch(1).GetValue());
    ASSERT_TRUE(FocusRow(page, page->Row(CVOS_ZVTabOptionsRealism::kBrakeHelp)));
    Press(CKD_ZInputMng::kPovRight);
    ASSERT_TRUE(FramesUntil([&] { return page->Style().GetValue() == CVOS_ZVTabOptionsRealism::kCustomStyle; }));
    EXPECT_FALSE(page->Working().BrakeHelp);
    EXPECT_EQ(basic.m_iTractionControl, page->Working().m_iTractionControl);
    EXPECT_EQ(basic.AutomaticDrive, page->Working().AutomaticDrive);
    EXPECT_FALSE(m_options->m_bChanged) << "nothing is stored before confirming";
    Press(confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    if (!confirm) {
      EXPECT_EQ(0, page->Style().GetValue());
      EXPECT_TRUE(page->Working().BrakeHelp);
      EXPECT_EQ(DB::REALISM_BASIC, m_options->m_iChosenPreset);
      EXPECT_FALSE(m_options->m_bCustomPresetSet);
      EXPECT_FALSE(m_options->m_bChanged);
      continue;
    }
    EXPECT_EQ(DB::REALISM_CUSTOM, m_options->m_iChosenPreset);
    EXPECT_TRUE(m_options->m_bCustomPresetSet);
    EXPECT_TRUE(m_options->m_bChanged);
    EXPECT_FALSE(m_options->m_aoPresets[DB::REALISM_CUSTOM].BrakeHelp);
    EXPECT_EQ(basic.SteeringAssistance, m_options->m_aoPresets[DB::REALISM_CUSTOM].SteeringAssistance);
  }
}

TEST_F(Options, TheStyleSwitchOffersCustomOnlyOnceACustomSetExists) {
  for (const bool custom : {false, true}) {
    m_options->m_iChosenPreset = DB::REALISM_EXTREME;
    m_options->m_bCustomPresetSet = custom;
    Open();
    auto* page = Page<CVOS_ZVTabOptionsRealism>(CVOS_ZVOptions::kRealismTab);
    ASSERT_NE(nullptr, page);
    page->ShowPcButtons();
    EXPECT_EQ(DB::REALISM_EXTREME, page->Style().GetValue());
    page->Style().Increment();
    EXPECT_EQ(custom ? 5 : 4, page->Style().GetValue()) << custom;
  }
}

TEST_F(Options, BrakingPowerStepsInFiftiesAndWraps) {
  m_options->m_iChosenPreset = DB::REALISM_ARCADE;  // "AUTO": shown as 100
  Open();
  auto* page = Page<CVOS_ZVTabOptionsRealism>(CVOS_ZVOptions::kRealismTab);
  ASSERT_NE(nullptr, page);
  page->ShowPcButtons();
  CVOS_ZOLabelSwitch& power = page->RowSwitch(CVOS_ZVTabOptionsRealism::kBrakingPower);
  EXPECT_EQ(100, power.GetValue());
  for (int want : {150, 200, 250, 100}) {
    power.Increment();
    EXPECT_EQ(want, power.GetValue());
  }
  // The step reaches the custom copy as a fraction, no longer automatic.
  page->ProcessChanges();
  EXPECT_FLOAT_EQ(1.0f, page->Custom().m_fBrakingPower);
  EXPECT_FALSE(page->Custom().m_bBrakingPowerAuto);
}

TEST_F(Options, TheDisplayWheelShowsItsEntriesUnderLineOne) {
  Open();
  Enter(CVOS_ZVOptions::kVideoTab);
  auto* page = Page<CVOS_ZVTabOptVideo>(CVOS_ZVOptions::kVideoTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsEditing());
  ASSERT_NE(nullptr, page->DownButton().GetPlacedObj());
  // offset, then per line: 0 nothing, 1 switch, 2 slider.
  const struct {
    uint8_t offset;
    int lines[CVOS_ZVTabOptVideo::kLines];
    bool up, down;
  } cases[] = {
      {0, {0, 1, 1, 1, 1, 1, 1}, false, true},
      {4, {1, 1, 1, 1, 1, 1, 2}, true, true},
      {9, {1, 2, 1, 0, 0, 0, 0}, true, true},
      {10, {2, 1, 0, 0, 0, 0, 0}, true, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FramesUntil([&] {
      if (page->GetOffset() == c.offset) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    for (int r = 0; r < CVOS_ZVTabOptVideo::kLines; ++r) {
      EXPECT_EQ(c.lines[r] == 1, page->IsSwitchLine(r)) << int{c.offset} << " " << r;
      EXPECT_EQ(c.lines[r] == 2, page->IsSliderLine(r)) << int{c.offset} << " " << r;
      EXPECT_EQ(c.lines[r] != 1, page->OptionRow(r).Current().IsHidden()) << int{c.offset} << " " << r;
    }
    EXPECT_EQ(c.up, !page->UpButton().IsHidden()) << int{c.offset};
    EXPECT_EQ(c.down, !page->DownButton().IsHidden()) << int{c.offset};
  }
  // The wheel stops at its last entry.
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(CVOS_ZVTabOptVideo::kLastOffset, page->GetOffset());
}

TEST_F(Options, DisplayChangesOnLineOneAreKeptThroughScrollingAndStoredOnConfirm) {
  for (const bool confirm : {false, true}) {
    m_options->m_oVideo.HudAlpha = 55;
    m_options->m_oVideo.m_abSwitches[2] = true;  // the position indicator, entry 2
    m_options->m_bChanged = false;
    Open();
    Enter(CVOS_ZVOptions::kVideoTab);
    auto* page = Page<CVOS_ZVTabOptVideo>(CVOS_ZVOptions::kVideoTab);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(55, page->GetWorking(CVOS_ZVTabOptVideo::kOpacityEntry));
    // Entry 2 on line 1, switched off, once the page's swap clip has
    // played the step.
    Press(CKD_ZInputMng::kPovDown);
    ASSERT_TRUE(FramesUntil([&] { return page->GetOffset() == 1; }));
    EXPECT_EQ(1, page->LineSwitch(1).GetValue());
    page->LineSwitch(1).Increment();
    // On to the opacity: the slider shows tenths.
    ASSERT_TRUE(FramesUntil([&] {
      if (page->GetOffset() == 9) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    EXPECT_EQ(0, page->GetWorking(2));
    EXPECT_EQ(5, page->LineSlider(1).GetValue());
    Press(confirm ? CKD_ZInputMng::kOk : CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
    EXPECT_EQ(confirm ? 50 : 55, m_options->m_oVideo.HudAlpha) << confirm;
    EXPECT_EQ(!confirm, m_options->m_oVideo.m_abSwitches[2]) << confirm;
    EXPECT_EQ(confirm, m_options->m_bChanged);
    // Untouched entries keep their values.
    EXPECT_TRUE(m_options->m_oVideo.m_abSwitches[0]);
  }
}

// The mouse on the volume rows: a click on an arrow focuses its row and
// steps the volume, heard at once, as left or right do; the confirm,
// clicked, keeps it.
TEST_F(Options, ClickedVolumeArrowsStepAndApplyAsTheKeysDo) {
  SKD_OptionsAudio start;
  start.bytes[SKD_OptionsAudio::kMusic] = 7;
  start.bytes[SKD_OptionsAudio::kEffects] = 5;
  m_services.WriteAudio(start);
  Open();
  Enter(CVOS_ZVOptions::kAudioTab);
  auto* page = Page<CVOS_ZVTabOptAudio>(CVOS_ZVOptions::kAudioTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsEditing());
  const struct {
    CVOS_ZOSlider* slider;
    int row;
    bool right;
    int effects, music;  // the live bytes afterwards
  } clicks[] = {
      {&page->Music(), CVOS_ZVTabOptAudio::kMusicRow, true, 5, 8},
      {&page->Effects(), CVOS_ZVTabOptAudio::kEffectsRow, false, 4, 8},
      {&page->Music(), CVOS_ZVTabOptAudio::kMusicRow, false, 4, 7},
  };
  for (const auto& c : clicks) {
    ASSERT_TRUE(Click((c.right ? c.slider->RightArrow() : c.slider->LeftArrow()).GetPlacedObj()));
    const SKD_OptionsAudio live = m_services.GetAudio();
    EXPECT_EQ(c.effects, live.bytes[SKD_OptionsAudio::kEffects]);
    EXPECT_EQ(c.music, live.bytes[SKD_OptionsAudio::kMusic]);
    EXPECT_EQ(page->Row(c.row).Current().GetNavigationObj(), page->GetNavigationMng()->GetFocus());
  }
  ASSERT_TRUE(Click(page->PcButton(CVOS_ZView::kConfirm).GetPlacedObj()));
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  EXPECT_EQ(4, m_services.GetAudio().bytes[SKD_OptionsAudio::kEffects]);
  EXPECT_TRUE(m_services.IsSettingsChanged());
}

// One click on a tab's cancel leaves the tab, not the options as well.
TEST_F(Options, AClickedCancelLeavesOnlyTheTab) {
  Open();
  Enter(CVOS_ZVOptions::kVideoTab);
  auto* page = Page<CVOS_ZVTabOptVideo>(CVOS_ZVOptions::kVideoTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->IsEditing());
  m_flow.raised.clear();
  ASSERT_TRUE(Click(page->PcButton(CVOS_ZView::kBack).GetPlacedObj()));
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(m_flow.raised.empty()) << m_flow.raised.front();
  EXPECT_EQ(CVOS_ZVOptions::kVideoTab, m_screen->GetCurrentTab());
}

// The display list by clicks: the down arrow turns it as down does, and
// any line shown changes by its arrows; confirm stores what the lines show.
TEST_F(Options, ClicksTurnTheDisplayListAndChangeAnyLineShown) {
  m_options->m_oVideo.m_abSwitches[4] = true;  // entry 4, line 3 once turned once
  m_options->m_oVideo.m_abSwitches[2] = true;  // entry 2, line 1 then
  Open();
  Enter(CVOS_ZVOptions::kVideoTab);
  auto* page = Page<CVOS_ZVTabOptVideo>(CVOS_ZVOptions::kVideoTab);
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(Click(page->DownButton().GetPlacedObj()));
  ASSERT_TRUE(FramesUntil([&] { return page->GetOffset() == 1 && page->GetNavigationMng()->IsInputEnabled(); }));
  ASSERT_TRUE(Click(page->LineSwitch(3).RightArrow().GetPlacedObj()));
  EXPECT_EQ(0, page->LineSwitch(3).GetValue());
  EXPECT_EQ(page->OptionRow(3).Current().GetNavigationObj(), page->GetNavigationMng()->GetFocus());
  ASSERT_TRUE(Click(page->PcButton(CVOS_ZView::kConfirm).GetPlacedObj()));
  ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); }));
  EXPECT_FALSE(m_options->m_oVideo.m_abSwitches[4]);
  EXPECT_TRUE(m_options->m_oVideo.m_abSwitches[2]) << "line 1 was not touched";
}

// The controls page over a real input manager with a scripted keyboard.
TEST_F(Options, TheDisplayTabOffersTheCentreScreenOnItsFirstExtraButton) {
  Open();
  ASSERT_NE(nullptr, m_screen->PcButton(CVOS_ZView::kExtra1).GetPlacedObj());
  const struct {
    int tab;
    bool offered;
  } cases[] = {{CVOS_ZVOptions::kVideoTab, true}, {CVOS_ZVOptions::kColourTab, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    ASSERT_TRUE(FramesUntil([&] {
      if (m_screen->GetCurrentTab() == c.tab) return true;
      Press(CKD_ZInputMng::kPovDown);
      return false;
    }));
    Frame();
    EXPECT_EQ(c.offered, m_screen->IsCentreScreenOffered());
    EXPECT_EQ(!c.offered, m_screen->PcButton(CVOS_ZView::kExtra1).IsHidden());
    m_flow.raised.clear();
    Press(CKD_ZInputMng::kButton1);
    Frame();
    EXPECT_EQ(c.offered ? 1 : 0, Raised("CENTER_SCREEN"));
    EXPECT_EQ(0, Raised("PCBTN_EXTRA1"));
  }
  // Entered, the display tab is edited: the button goes.
  Enter(CVOS_ZVOptions::kVideoTab);
  Frame();
  EXPECT_FALSE(m_screen->IsCentreScreenOffered());
}

// The centre-screen page over the options: the arrows and the direction
// keys move the picture a step at a time within the limits; confirm stores
// the offset in the option block (which then asks for a save), back leaves
// the block as it was.
TEST_F(Options, TheCentreScreenMovesThePictureAndStoresItOnlyOnConfirm) {
  using Page = CVOS_ZVVideoOptions;
  const struct {
    const char* text;
    int16_t storedX, storedY;  // in the block before
    int16_t openedX, openedY;  // as the page takes them
    int leave;                 // confirm or back
    int16_t endX, endY;        // in the block after
  } cases[] = {
      {"confirm", 60, -10, 60, -10, CKD_ZInputMng::kOk, 62, -14},
      {"back", 60, -10, 60, -10, CKD_ZInputMng::kCancel, 60, -10},
      // A save may hold anything: the page starts from within its limits.
      {"stored beyond the limits", 3000, -3000, Page::kLimit, -Page::kLimit, CKD_ZInputMng::kOk, Page::kLimit - 2,
       -Page::kLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_services = FakeOptionsServices();
    m_services.SetScreenOffset(c.storedX, c.storedY);
    Open();
    m_flow.raised.clear();
    const int id = Player().Load("Menu\\center_screen.mwf", 0, &ZMainCallback, 1, 0);
    ASSERT_NE(0, id);
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    auto* page = dynamic_cast<Page*>(movie->GetView());
    ASSERT_NE(nullptr, page);
    Frame();
    Frame();
    EXPECT_EQ(c.openedX, page->GetOffsetX());
    EXPECT_EQ(c.openedY, page->GetOffsetY());
    // The options wait underneath; the arrows are the page's, never focused.
    EXPECT_TRUE(m_screen->GetNavigationMng()->IsLocked());
    for (int a = 0; a < Page::kArrows; ++a) {
      ASSERT_NE(nullptr, page->Arrow(a).GetPlacedObj()) << a;
      EXPECT_FALSE(static_cast<CKD_ZNavigationObj*>(page->Arrow(a).GetPlacedObj())->IsEnabled()) << a;
    }
    // Right runs into the limit, up twice by the arrow, left once by key.
    for (int i = 0; i < 3; ++i) Press(CKD_ZInputMng::kPovRight);
    for (int i = 0; i < 2; ++i) {
      movie->GetTransitionMng()->AddTransition("BTN_freccia_su", 40, page->Arrow(Page::kUp).GetPlacedObj());
      Frame();
    }
    Press(CKD_ZInputMng::kJoy1Left);
    const int16_t movedX = static_cast<int16_t>(std::min<int>(c.openedX + 3 * Page::kStep, Page::kLimit) - Page::kStep);
    const int16_t movedY = static_cast<int16_t>(std::max<int>(c.openedY - 2 * Page::kStep, -Page::kLimit));
    EXPECT_EQ(movedX, page->GetOffsetX());
    EXPECT_EQ(movedY, page->GetOffsetY());
    EXPECT_EQ(movedX, movie->GetDisplayList()->GetPosition().x);
    EXPECT_EQ(movedY, movie->GetDisplayList()->GetPosition().y);
    ASSERT_NE(nullptr, page->OffsetText(0).GetPlacedObj());
    for (int axis = 0; axis < 2; ++axis) {
      CKD_ZTextEntry shown;
      shown.SetNumber(axis ? movedY : movedX, CKD_ZTextEntry::kSign, Page::kLimit);
      const char16_t* text = page->OffsetText(axis).GetText();
      ASSERT_NE(nullptr, text) << axis;
      EXPECT_EQ(std::u16string(shown.GetText()), std::u16string(text)) << axis;
    }
    Press(c.leave);
    Frame();
    ASSERT_EQ(1u, m_flow.raised.size());
    EXPECT_EQ(c.leave == CKD_ZInputMng::kOk ? "PCBTN_CONFIRM" : "PCBTN_BACK", m_flow.raised.front());
    int16_t x = 0, y = 0;
    m_services.GetScreenOffset(&x, &y);
    EXPECT_EQ(c.endX, x);
    EXPECT_EQ(c.endY, y);
    EXPECT_EQ(c.leave == CKD_ZInputMng::kOk, m_services.IsSettingsChanged());
    Player().Unload(id);
    Frame();
    Frame();
    EXPECT_FALSE(m_screen->GetNavigationMng()->IsLocked());
  }
}

class Controls : public Options {
 public:
  void SetUp() override {
    Options::SetUp();
    m_engineInput.SetBackend(&m_keys);
    ASSERT_TRUE(m_engineInput.InitializeDevices());
    if (ORV::IInput* keyboard = m_engineInput.Create(ORV::eEngineInputDevice_Keyboard)) keyboard->Release();
    static const char kMap[] =
        "<MAP name=\"GameActionMap\">"
        "<ACTION name=\"ACCELERATE\"><BUTTON><VALUE>KEYB_UP</VALUE></BUTTON></ACTION>"
        "<ACTION name=\"FRONTBRAKE\"><BUTTON><VALUE>KEYB_DOWN</VALUE></BUTTON></ACTION>"
        "<ACTION name=\"SHIFTUP\"><BUTTON><VALUE>KEYB_A</VALUE></BUTTON></ACTION>"
        "<ACTION name=\"REARBRAKE\"><BUTTON><VALUE>KEYB_C</VALUE></BUTTON></ACTION>"
        "<ACTION name=\"GESTURE\"><BUTTON><VALUE>KEYB_G</VALUE></BUTTON></ACTION>"
        "</MAP>";
    for (int slot = 0; slot <= 4; ++slot)
      ASSERT_TRUE(m_engineInput.GetActionMaps().LoadActionMapFromText(kMap, sizeof kMap - 1, "GameActionMap", slot,
                                                                      slot));
    m_services.input = &m_engineInput;
    m_services.device = 0;
    m_services.SwapInputDevice(4);
  }
  void TearDown() override {
    m_services.input = nullptr;
    Options::TearDown();
    m_engineInput.ShutdownDevices();
  }
  static int32_t Code(const char* key) { return ORV::FindInputDataByName(key)->code; }
  // A menu frame with the engine's input read first.
  void InputFrame() {
    m_engineInput.Update();
    Frame();
  }
  void Key(const char* key, bool down) {
    m_keys.keys[Code(key)] = down ? 0x80 : 0;
    InputFrame();
  }
  CVOS_ZVTabOptControllerPC* EnterControls() {
    Open();
    Enter(CVOS_ZVOptions::kControllerTab);
    auto* page = Page<CVOS_ZVTabOptControllerPC>(CVOS_ZVOptions::kControllerTab);
    return page && page->IsEditing() ? page : nullptr;
  }
  // Confirm on a row, then a key pressed and let go.
  void Rebind(CVOS_ZVTabOptControllerPC* page, int action, const char* key) {
    CKD_ZNavigationObj* row = page->RowButton(action).GetNavigationObj();
    ASSERT_NE(nullptr, row);
    page->GetNavigationMng()->SetFocus(row);
    Press(CKD_ZInputMng::kOk);
    ASSERT_TRUE(page->IsAssigning());
    Key(key, true);
    Key(key, true);
    EXPECT_TRUE(page->IsAssigning()) << "bound only on release";
    Key(key, false);
    ASSERT_TRUE(FramesUntil([&] {
      InputFrame();
      return !page->IsAssigning();
    }));
  }
  // A game frame shorter than a movie step (a fast machine's), with the
  // engine's input read first.
  void QuickFrame() {
    m_engineInput.Update();
    Player().Frame(1.0f / 240.0f);
    Player().PostFrame();
    Sync();
  }
  // Confirm on a row: the row waits for a key.
  void ChooseRow(CVOS_ZVTabOptControllerPC* page, int action) {
    CKD_ZNavigationObj* row = page->RowButton(action).GetNavigationObj();
    ASSERT_NE(nullptr, row);
    page->GetNavigationMng()->SetFocus(row);
    Press(CKD_ZInputMng::kOk);
    ASSERT_TRUE(page->IsAssigning());
  }
  void Answer(CVOS_ZVTabOptControllerPC* page, const char* name) {
    SKD_ZTransition t;
    ASSERT_TRUE(t.Set(name, 100, nullptr));
    page->OnTransition(&t);
  }

  rt_test::FakeInputBackend m_keys;
  ORV::CInputManager m_engineInput;
};

TEST_F(Controls, AKeyOfAnotherActionSwapsAndAFreeKeyBinds) {
  const struct {
    const char* key;
    int32_t brake, throttle;
  } cases[] = {
      {"KEYB_UP", Code("KEYB_UP"), Code("KEYB_DOWN")},
      {"KEYB_Z", Code("KEYB_Z"), Code("KEYB_DOWN")},
      {"KEYB_G", Code("KEYB_G"), Code("KEYB_DOWN")},  // a row without a button still swaps
  };
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(Code("KEYB_DOWN"), page->GetBoundCode(CVOS_ZVTabOptControllerPC::kFrontBrake));
  for (const auto& c : cases) {
    Rebind(page, CVOS_ZVTabOptControllerPC::kFrontBrake, c.key);
    EXPECT_EQ(c.brake, page->GetBoundCode(CVOS_ZVTabOptControllerPC::kFrontBrake)) << c.key;
    EXPECT_EQ(c.throttle, page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate)) << c.key;
    EXPECT_TRUE(page->HaveBindingsChanged());
  }
  // The layout is the player's own from the first rebinding.
  EXPECT_EQ(1, page->Layout().GetValue());
  // The engine's map has the binding: the brake answers to G now.
  m_keys.keys[Code("KEYB_G")] = 0x80;
  m_engineInput.Update();
  const int map = m_engineInput.FindActionMap("GameActionMap", 0);
  EXPECT_GT(m_engineInput.GetActionByHash(map, CVOS_ZVTabOptControllerPC::ActionHash(1))->value, 63);
}

TEST_F(Controls, GoingBackAsksAndTheAnswerKeepsOrRestoresEveryBinding) {
  for (const bool keep : {false, true}) {
    m_flow.raised.clear();
    CVOS_ZVTabOptControllerPC* page = EnterControls();
    ASSERT_NE(nullptr, page);
    const int32_t before = page->GetBoundCode(CVOS_ZVTabOptControllerPC::kRearBrake);
    Rebind(page, CVOS_ZVTabOptControllerPC::kRearBrake, "KEYB_X");
    Press(CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
    EXPECT_EQ("CONFIRM_CONF", m_flow.raised.front());
    EXPECT_TRUE(page->IsEditing());
    Answer(page, keep ? "TAB_CONF_YES" : "TAB_CONF_NO");
    ASSERT_TRUE(FramesUntil([&] { return !page->IsEditing(); })) << keep;
    EXPECT_EQ(keep ? Code("KEYB_X") : before, page->GetBoundCode(CVOS_ZVTabOptControllerPC::kRearBrake)) << keep;
    EXPECT_EQ(keep, m_services.IsSettingsChanged());
    EXPECT_EQ(keep ? IKD_OptionsServices::kLayoutCustom : IKD_OptionsServices::kLayoutDefault, m_services.GetLayout());
    // Every map is as it was, the driving device too.
    EXPECT_EQ(4, m_services.GetInputDevice());
    if (keep) {
      // Back to the defaults for the next round.
      m_services = FakeOptionsServices();
      m_services.input = &m_engineInput;
      m_services.device = 4;
      Open();
      Enter(CVOS_ZVOptions::kControllerTab);
      page = Page<CVOS_ZVTabOptControllerPC>(CVOS_ZVOptions::kControllerTab);
      ASSERT_NE(nullptr, page);
      EXPECT_EQ(Code("KEYB_X"), page->GetBoundCode(CVOS_ZVTabOptControllerPC::kRearBrake));
    }
  }
}

// Cancel on the question goes on with the page as it was: a row keeps the
// focus and the arrows move it.
TEST_F(Controls, CancelOnTheQuestionGoesOnBrowsingTheRows) {
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  Rebind(page, CVOS_ZVTabOptControllerPC::kRearBrake, "KEYB_X");
  m_flow.raised.clear();
  Press(CKD_ZInputMng::kCancel);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  ASSERT_EQ("CONFIRM_CONF", m_flow.raised.front());
  // The question holds the pages below it, its answer comes back as a
  // label for the options page, and closing it gives the pages back.
  CKD_ZViewsState held;
  Player().SaveViewsState(&held, nullptr, CKD_ZViewsState::kNavigationLocked);
  Frame();
  Frame();
  ASSERT_TRUE(m_screen->SetPendingLabel("TAB_CONF_CANCEL"));
  Player().RestoreViewsState(&held);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(page->IsEditing());
  CKD_ZNavigationMng* nav = page->GetNavigationMng();
  CKD_ZNavigationObj* before = nav->GetFocus();
  ASSERT_NE(nullptr, before) << "no row focused";
  Press(CKD_ZInputMng::kPovDown);
  Frame();
  EXPECT_NE(before, nav->GetFocus());
}

// A player's quick tap on a fast machine goes down and up within game
// frames that run no movie step; Escape comes in the frame after it. The
// tap binds, and Escape leaves the page with the save question instead of
// being bound.
TEST_F(Controls, ATapBetweenMovieStepsBindsAndTheNextKeyReachesTheMenu) {
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  ASSERT_NO_FATAL_FAILURE(ChooseRow(page, CVOS_ZVTabOptControllerPC::kRearBrake));
  m_flow.raised.clear();
  CKD_ZFlashFile* movie = page->GetFlashFile();
  movie->ResetAccumulator();
  const int steps = movie->GetFrameCounter();
  m_keys.keys[Code("KEYB_X")] = 0x80;
  QuickFrame();
  m_keys.keys[Code("KEYB_X")] = 0;
  m_keys.keys[Code("KEYB_ESCAPE")] = 0x80;
  m_pads.Set(0, CKD_ZInputMng::kCancel, 127);
  QuickFrame();
  ASSERT_EQ(steps, movie->GetFrameCounter()) << "the tap fell on a movie step";
  m_keys.keys[Code("KEYB_ESCAPE")] = 0;
  m_pads.Set(0, CKD_ZInputMng::kCancel, 0);
  QuickFrame();
  EXPECT_FALSE(page->IsAssigning());
  EXPECT_EQ(Code("KEYB_X"), page->GetBoundCode(CVOS_ZVTabOptControllerPC::kRearBrake));
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("CONFIRM_CONF", m_flow.raised.front());
}

// Escape while a row waits for its key backs out of the row: nothing is
// bound (Escape is not put on the row, nor swapped with the action that
// has it), the layout stays as it was, the key reaches no page, and the
// row takes a key again when chosen again.
TEST_F(Controls, EscapeGivesTheRowUpAndBindsNothing) {
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  const int32_t throttle = page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate);
  ASSERT_EQ(0, page->Layout().GetValue());
  ASSERT_NO_FATAL_FAILURE(ChooseRow(page, CVOS_ZVTabOptControllerPC::kAccelerate));
  m_flow.raised.clear();
  Key("KEYB_ESCAPE", true);
  m_pads.Set(0, CKD_ZInputMng::kCancel, 127);
  InputFrame();
  EXPECT_TRUE(page->IsAssigning()) << "given up before Escape was let go";
  Key("KEYB_ESCAPE", false);
  m_pads.Set(0, CKD_ZInputMng::kCancel, 0);
  ASSERT_TRUE(FramesUntil([&] {
    InputFrame();
    return !page->IsAssigning();
  }));
  for (int i = 0; i < 10; ++i) InputFrame();
  EXPECT_EQ(throttle, page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate));
  EXPECT_FALSE(page->HaveBindingsChanged());
  EXPECT_EQ(0, page->Layout().GetValue());
  EXPECT_TRUE(page->IsEditing());
  EXPECT_TRUE(m_flow.raised.empty()) << m_flow.raised.front();
  Rebind(page, CVOS_ZVTabOptControllerPC::kAccelerate, "KEYB_Q");
  EXPECT_EQ(Code("KEYB_Q"), page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate));
}

// Keys held while the row is chosen (Return itself, the throttle's key
// with it) are not presses of the capture: each binds only once let go
// and pressed again.
TEST_F(Controls, KeysHeldWhenTheRowIsChosenAreNotBound) {
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  const int32_t throttle = page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate);
  for (const char* key : {"KEYB_RETURN", "KEYB_UP"}) m_keys.keys[Code(key)] = 0x80;
  m_engineInput.Update();
  ASSERT_NO_FATAL_FAILURE(ChooseRow(page, CVOS_ZVTabOptControllerPC::kRearBrake));
  for (int i = 0; i < 10; ++i) InputFrame();
  for (const char* key : {"KEYB_RETURN", "KEYB_UP"}) Key(key, false);
  for (int i = 0; i < 10; ++i) InputFrame();
  EXPECT_TRUE(page->IsAssigning()) << "a held key was bound";
  Key("KEYB_RETURN", true);
  Key("KEYB_RETURN", false);
  EXPECT_FALSE(page->IsAssigning());
  EXPECT_EQ(Code("KEYB_RETURN"), page->GetBoundCode(CVOS_ZVTabOptControllerPC::kRearBrake));
  EXPECT_EQ(throttle, page->GetBoundCode(CVOS_ZVTabOptControllerPC::kAccelerate));
}

// "Defaults" (the second extra button, F2) asks the game flow whether to
// put the default bindings back, before a rebinding and after one.
TEST_F(Controls, DefaultsAsksTheFlowBeforeAndAfterARebinding) {
  for (const bool rebound : {false, true}) {
    SCOPED_TRACE(rebound);
    m_flow.raised.clear();
    CVOS_ZVTabOptControllerPC* page = EnterControls();
    ASSERT_NE(nullptr, page);
    if (rebound) Rebind(page, CVOS_ZVTabOptControllerPC::kRearBrake, "KEYB_X");
    m_flow.raised.clear();
    Press(CKD_ZInputMng::kButton2);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
    EXPECT_EQ("DEFCTRL_CONF", m_flow.raised.front());
    EXPECT_TRUE(page->IsEditing());
    Answer(page, "TAB_NO");
  }
}

TEST_F(Controls, RowTextsNameKeysFromTheDictionariesThenTheSystem) {
  m_services.systemNamed = Code("KEYB_F10");
  Player().LoadTextDictionary("Menu\\Text\\CommonExtraMenu.xml");
  CVOS_ZVTabOptControllerPC* page = EnterControls();
  ASSERT_NE(nullptr, page);
  const struct {
    int action;
    const char* key;
    const char16_t* literal;  // null: the dictionary's key
  } cases[] = {
      {CVOS_ZVTabOptControllerPC::kAccelerate, "KEYB_UP", nullptr},
      {CVOS_ZVTabOptControllerPC::kFrontBrake, "KEYB_F10", u"Key"},
      {CVOS_ZVTabOptControllerPC::kRearBrake, "KEYB_F11", u"[?]"},
  };
  for (const auto& c : cases) {
    if (c.action != CVOS_ZVTabOptControllerPC::kAccelerate) Rebind(page, c.action, c.key);
    const CKD_ZTextEntry& text = page->RowText(c.action);
    if (!c.literal) {
      EXPECT_EQ(CKD_ZID("BUTTON_NAME_KEYB_UP").Get(), text.GetKey()) << c.key;
      continue;
    }
    ASSERT_TRUE(text.IsLiteral()) << c.key;
    EXPECT_EQ(std::u16string(c.literal), std::u16string(text.GetText())) << c.key;
  }
}

TEST_F(Controls, TheDeviceValuesOfferTheKeyboardThenTheConnectedPads) {
  m_keys.pads[0] = rt_test::FakeInputBackend::Pad();
  m_keys.pads[1] = rt_test::FakeInputBackend::Pad();
  m_engineInput.ShutdownDevices();
  ASSERT_TRUE(m_engineInput.InitializeDevices());
  EXPECT_EQ(nullptr, m_engineInput.Create(ORV::eEngineInputDevice_Pads));
  m_engineInput.Update();
  Open();
  auto* page = Page<CVOS_ZVTabOptControllerPC>(CVOS_ZVOptions::kControllerTab);
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(3, page->GetDeviceCount());
  const int32_t want[] = {4, 0, 1, 4};
  for (int v = 0; v < 4; ++v) EXPECT_EQ(want[v], page->DeviceOfValue(v)) << v;
}

// The extras over the sample awards and cheats.
class Extras : public Options {
 public:
  template <class T>
  T* OpenPage(const char* name) {
    Player().UnloadAll();
    Frame();
    Frame();
    const int id = Player().Load(name, 0, &ZMainCallback, 0, 0);
    if (!id) return nullptr;
    T* page = dynamic_cast<T*>(Player().GetFlashFile(id)->GetView());
    Frame();
    Frame();
    return page;
  }
  // Locks every award, then unlocks the first count of a deck.
  void Own(uint32_t deck, uint32_t count, bool newOne) {
    CDB_AwardMng* awards = CDB_AwardMng::Instance();
    ASSERT_NE(nullptr, awards);
    ASSERT_LT(deck, awards->m_uDeckCount);
    // Decks may share awards: lock them all first.
    for (uint32_t d = 0; d < awards->m_uDeckCount; ++d)
      for (uint32_t i = 0; i < awards->m_poDecks[d].m_uItemCount; ++i) {
        awards->m_poDecks[d].m_apoItems[i]->m_bLocked = true;
        awards->m_poDecks[d].m_apoItems[i]->m_bNew = false;
      }
    for (uint32_t i = 0; i < count && i < awards->m_poDecks[deck].m_uItemCount; ++i) {
      awards->m_poDecks[deck].m_apoItems[i]->m_bLocked = false;
      awards->m_poDecks[deck].m_apoItems[i]->m_bNew = newOne && i == 0;
    }
  }
  static std::u16string Number(uint32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  void TearDown() override {
    ExtrasState::SetExtrasChanged(false);
    ExtrasState::SetMediaCategory(ExtrasState::kNone);
    Options::TearDown();
  }
};

TEST_F(Extras, TheMenuCountsFoundAwardsAndMarksNewOnes) {
  CDB_AwardMng* awards = CDB_AwardMng::Instance();
  ASSERT_NE(nullptr, awards);
  ASSERT_GE(awards->m_uDeckCount, 2u);
  uint32_t total = 0;
  for (uint32_t d = 0; d < awards->m_uDeckCount; ++d) total += awards->m_poDecks[d].m_uItemCount;
  const uint32_t second = awards->m_poDecks[1].m_uItemCount;
  ASSERT_GE(second, 2u);
  const struct {
    uint32_t owned;
    bool newOne;
  } cases[] = {{0, false}, {2, false}, {second, true}};
  for (const auto& c : cases) {
    Own(1, c.owned, c.newOne);
    auto* page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(total, page->GetTotal());
    EXPECT_EQ(c.owned, page->GetFound());
    EXPECT_EQ(c.newOne, page->HasNew());
    ASSERT_NE(nullptr, page->Found().GetPlacedObj()) << "the count sits in its clip";
    EXPECT_EQ(c.newOne, page->NewMark().IsActiveWish());
  }
}

TEST_F(Extras, GalleriesStoreTheirCategoryAndBackSavesAfterNewItems) {
  const char* const extras = "Menu\\extra.mwf";
  const char* const sponsor = "Menu\\extra_alfa_mito.mwf";
  const struct {
    const char* movie;
    const char* button;
    int32_t category;
    const char* raised;
  } cases[] = {{extras, "BTN_cup", ExtrasState::kCups, "SHOW_CUPS"},
               {extras, "BTN_umbrella", ExtrasState::kUmbrellaGirls, "SHOW"},
               {extras, "BTN_video", ExtrasState::kVideos, "SHOW"},
               {extras, "BTN_credits", ExtrasState::kNone, "BTN_credits"},
               // The sponsor car's page: its cars go on by the button.
               {sponsor, "BTN_alfa", ExtrasState::kSponsorCar, "BTN_alfa"},
               {sponsor, "BTN_alfa_p", ExtrasState::kSponsorPictures, "SHOW"},
               {sponsor, "BTN_alfa_v", ExtrasState::kSponsorVideos, "SHOW"}};
  for (const auto& c : cases) {
    ExtrasState::SetMediaCategory(ExtrasState::kNone);
    m_flow.raised.clear();
    auto* page = OpenPage<CVOS_ZView>(c.movie);
    ASSERT_NE(nullptr, page);
    if (c.movie == sponsor) {
      ASSERT_NE(nullptr, dynamic_cast<CVOS_ZVExtraAlfaMito*>(page));
    }
    CKD_ZPlacedObj* button = page->GetFlashFile()->GetDisplayList()->FindByName(c.button);
    ASSERT_NE(nullptr, button) << c.button;
    page->GetFlashFile()->GetTransitionMng()->AddTransition(c.button, 40, button);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); })) << c.button;
    EXPECT_EQ(c.raised, m_flow.raised.front()) << c.button;
    EXPECT_EQ(c.category, ExtrasState::GetMediaCategory()) << c.button;
  }
  // The page stops the pit-box bike turning while it is shown; leaving lets
  // it turn again.
  RecordingBoxCamera box;
  IKD_BoxCamera::SetInstance(&box);
  for (const bool changed : {false, true}) {
    ExtrasState::SetExtrasChanged(changed);
    m_flow.raised.clear();
    box.turning = true;
    auto* page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_FALSE(box.turning);
    Press(CKD_ZInputMng::kCancel);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
    EXPECT_EQ(changed ? "AUTOSAVE" : "PCBTN_BACK", m_flow.raised.front()) << changed;
    EXPECT_TRUE(box.turning) << changed;
  }
  IKD_BoxCamera::SetInstance(nullptr);
}

// Where a text's glyphs lie across its clip: the instance's x plus its
// laid-out glyphs' (or its number slots') extent; {0, 0} without glyphs.
std::pair<float, float> InkAcross(CKD_ZPlacedObj* text) {
  auto* field = text ? dynamic_cast<CKD_ZEditText*>(text->GetCharacter()) : nullptr;
  if (!field) return {0.0f, 0.0f};
  field->UpdateText(text);
  float lo = 1e9f, hi = -1e9f;
  const CKD_ZGfxText* shown = text->GetGfxText();
  if (const auto* laid = dynamic_cast<const CKD_ZGfxLaidOutText*>(shown)) {
    for (int g = 0; g < laid->GetGlyphCount(); ++g)
      for (const ORV::GVector2& corner : laid->GetGlyphs()[g].placed) {
        lo = std::min(lo, corner.x);
        hi = std::max(hi, corner.x);
      }
  } else if (const auto* dynamic = dynamic_cast<const CKD_ZGfxDynamicText*>(shown)) {
    const SKD_ZLineSlots* slots = dynamic->GetSlots();
    for (int i = 0; slots && i < slots->count; ++i) {
      if (!slots->glyphs[i]) continue;
      const float x = slots->matrices[i].GetTranslation().x;
      for (const ORV::GVector2& corner : slots->glyphs[i]->corners) {
        lo = std::min(lo, x + corner.x);
        hi = std::max(hi, x + corner.x);
      }
    }
  }
  if (lo > hi) return {0.0f, 0.0f};
  const float x = text->GetMatrix().GetTranslation().x;
  return {x + lo, x + hi};
}

// "0 of 3" reads as one phrase: each of "TXT_found", "TXT_of" and
// "TXT_total" begins about a space after the one before it ends, whatever
// the counts' widths.
void ExpectOnePhrase(CKD_ZDisplayList* list) {
  const auto found = InkAcross(list->FindByName("TXT_found"));
  const auto of = InkAcross(list->FindByName("TXT_of"));
  const auto total = InkAcross(list->FindByName("TXT_total"));
  ASSERT_LT(found.first, found.second) << "no glyphs";
  ASSERT_LT(of.first, of.second);
  ASSERT_LT(total.first, total.second);
  const float height = 20.0f;  // the menu text's size
  for (const auto& gap : {of.first - found.second, total.first - of.second}) {
    EXPECT_GT(gap, 0.0f);
    EXPECT_LT(gap, height);
  }
}

// What measuring drawn text needs: the menu fonts loading their glyphs on
// a recording device while this lives, and the extras' dictionary.
class MenuFontsOnDevice {
 public:
  explicit MenuFontsOnDevice(CKD_ZPlayer& player) : m_player(player) {
    m_player.GetFonts().SetDevice(m_device.Get());
    m_player.LoadTextDictionary("Menu\\Text\\CommonExtraMenu.xml");
  }
  ~MenuFontsOnDevice() { m_player.GetFonts().SetDevice(nullptr); }
  bool Ready() { return m_device.Get() != nullptr; }

 private:
  CKD_ZPlayer& m_player;
  plyxtest::RecordingRenderDevice m_device;
};

TEST_F(Extras, TheFoundCountReadsAsOnePhrase) {
  MenuFontsOnDevice fonts(Player());
  ASSERT_TRUE(fonts.Ready());
  for (const uint32_t owned : {0u, 2u}) {
    Own(1, owned, false);
    auto* page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
    ASSERT_NE(nullptr, page);
    Frame();
    ExpectOnePhrase(page->GetFlashFile()->GetDisplayList());
  }
}

// Back from a gallery (or the credits, or the sponsor car) the menu has
// the entry the player left from focused; left with back, the next visit
// starts on the first entry.
TEST_F(Extras, TheMenuComesBackOnTheEntryLeftFrom) {
  ExtrasState::SetLastEntry(-1);
  auto focused = [](CVOS_ZVExtra* page, CVOS_ZVExtra::eButton entry) {
    CKD_ZNavigationObj* look = page->Entry(entry).Current().GetNavigationObj();
    return look && page->GetNavigationMng()->IsFocused(look);
  };
  auto* page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(focused(page, CVOS_ZVExtra::kSponsorCar)) << "the first entry";
  for (const auto entry : {CVOS_ZVExtra::kCups, CVOS_ZVExtra::kCredits}) {
    CKD_ZNavigationObj* look = page->Entry(entry).Current().GetNavigationObj();
    ASSERT_NE(nullptr, look) << entry;
    page->GetNavigationMng()->SetFocus(look);
    m_flow.raised.clear();
    Press(CKD_ZInputMng::kOk);
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); })) << entry;
    page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(focused(page, entry)) << entry;
    EXPECT_FALSE(focused(page, CVOS_ZVExtra::kSponsorCar)) << entry;
  }
  m_flow.raised.clear();
  Press(CKD_ZInputMng::kCancel);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  page = OpenPage<CVOS_ZVExtra>("Menu\\extra.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(focused(page, CVOS_ZVExtra::kSponsorCar));
}

TEST_F(Extras, CardsShowEachDecksCardsAndTheOwnedOnes) {
  Own(0, 3, false);
  auto* page = OpenPage<CVOS_ZVTabCards>("Menu\\extra_card.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_FALSE(page->BeginEdit());
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  ASSERT_GE(page->GetDeckCount(), 2);
  for (int d = 0; d < 2; ++d) {
    ASSERT_NE(nullptr, page->Total(d).GetPlacedObj()) << d;
    EXPECT_NE(page->Total(d).GetPlacedObj(), page->Total(d + 1).GetPlacedObj());
    EXPECT_EQ(Number(awards->m_poDecks[d].m_uItemCount), std::u16string(page->Total(d).GetText())) << d;
    const uint32_t owned = d == 0 ? std::min(3u, awards->m_poDecks[0].m_uItemCount) : 0;
    EXPECT_EQ(Number(owned), std::u16string(page->Owned(d).GetText())) << d;
  }
}

TEST_F(Extras, CheatsShowUnlockedFirstAndStoreOnlyOnConfirm) {
  CDB_CheatList* cheats = CDB_CheatList::Instance();
  ASSERT_NE(nullptr, cheats);
  for (int i = 0; i < CDB_CheatList::CHEAT_COUNT; ++i) {
    cheats->GetCheat(i)->m_bLocked = true;
    cheats->GetCheat(i)->m_bActive = false;
  }
  // Nothing unlocked: one disabled row, nothing to enter.
  auto* page = OpenPage<CVOS_ZVTabCheats>("Menu\\extra_cheat.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(0, page->GetUnlockedCount());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, page->Row(0).GetState());
  EXPECT_FALSE(page->BeginEdit());

  cheats->GetCheat(CDB_CheatList::DRIFT)->m_bLocked = false;
  cheats->GetCheat(CDB_CheatList::BRAKE)->m_bLocked = false;
  for (const bool confirm : {false, true}) {
    page = OpenPage<CVOS_ZVTabCheats>("Menu\\extra_cheat.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(cheats->GetCheat(CDB_CheatList::DRIFT), page->RowCheat(0));
    EXPECT_EQ(cheats->GetCheat(CDB_CheatList::BRAKE), page->RowCheat(1));
    // Locked cheats from the bottom row upwards.
    EXPECT_EQ(cheats->GetCheat(CDB_CheatList::BIG_HEAD), page->RowCheat(4));
    EXPECT_TRUE(page->Row(4).Current().IsHidden());
    ASSERT_TRUE(page->BeginEdit());
    page->RowSwitch(1).Increment();
    if (confirm)
      page->ConfirmEdit();
    else
      page->CancelEdit();
    EXPECT_EQ(confirm, cheats->GetCheat(CDB_CheatList::BRAKE)->m_bActive) << confirm;
    EXPECT_EQ(confirm ? 1 : 0, page->RowSwitch(1).GetValue()) << confirm;
    EXPECT_FALSE(cheats->GetCheat(CDB_CheatList::DRIFT)->m_bActive);
  }
}

}  // namespace

namespace {

// The key and column a roll entry shows.
std::pair<uint32_t, uint16_t> ShownKey(const CKD_ZTextEntry& e) { return {e.GetKey(), e.GetColumn()}; }
std::pair<uint32_t, uint16_t> Key(const char* name, uint16_t column) { return {CKD_ZID(name).Get(), column}; }

TEST_F(Extras, TheCreditsRollTheGroupsAndLinesOfTheirDictionaryForever) {
  Player().LoadTextDictionary("Menu\\Text\\Credits.xml");
  auto* page = OpenPage<CVOS_ZVCredits>("Menu\\extra_credits.mwf");
  ASSERT_NE(nullptr, page);
  // Four empty rows, each group's title, its lines (every column of
  // each line key in turn), an empty row, and four empty rows at the end.
  const auto empty = Key("EMPTY_STRING", 0);
  const struct {
    int row;
    std::pair<uint32_t, uint16_t> title, line;
  } rows[] = {
      {0, empty, empty},
      {3, empty, empty},
      {4, Key("C_MAIN1", 0), empty},
      {5, empty, Key("C_GROUP1_1", 0)},
      {6, empty, Key("C_GROUP1_2", 0)},
      {8, empty, Key("C_GROUP1_2", 2)},
      {9, empty, Key("C_GROUP1_3", 0)},
      {12, empty, empty},
      {13, Key("C_MAIN2", 0), empty},
      {14, empty, Key("C_GROUP2_1", 0)},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ShownKey(page->TitleRow(r.row)), r.title) << r.row;
    EXPECT_EQ(ShownKey(page->LineRow(r.row)), r.line) << r.row;
  }
  const int count = page->Titles().GetCount();
  EXPECT_EQ(count, page->Lines().GetCount());
  EXPECT_GT(count, 30);
  // From the extras: back leaves, confirm is not offered; the cheat keys
  // are listened for.
  EXPECT_TRUE(page->PcButton(CVOS_ZView::kBack).IsActiveWish());
  EXPECT_FALSE(page->PcButton(CVOS_ZView::kConfirm).IsActiveWish());
  EXPECT_TRUE(CDB_CheatActionMng::GetInstance()->GetEnableMode());
  // Laid out once the rows are placed; a row moves up a second.
  ASSERT_TRUE(FramesUntil([&] { return page->IsLaidOut(); }));
  ASSERT_NE(nullptr, page->LineRow(1).GetPlacedObj());
  const float y1 = page->LineRow(1).GetPlacedObj()->GetMatrix().GetTranslation().y;
  const float y0 = page->LineRow(0).GetPlacedObj()->GetMatrix().GetTranslation().y;
  EXPECT_NEAR(32.0f, y1 - y0, 0.01f);
  EXPECT_TRUE(FramesUntil([&] { return page->Titles().GetCurrent() == 1; }, 2.0f));
  EXPECT_EQ(ShownKey(page->TitleRow(3)), Key("C_MAIN1", 0));
  // The end of the roll completes a pass and the roll starts again.
  ASSERT_TRUE(FramesUntil([&] { return page->GetPasses() == 1; }, static_cast<float>(count) + 2.0f));
  EXPECT_TRUE(FramesUntil([&] { return page->Titles().GetCurrent() == 0; }, 2.0f));
  // Any transition stops the cheat keys and goes to the flow.
  page->GetFlashFile()->GetTransitionMng()->AddTransition("PCBTN_BACK", 40, nullptr);
  Frame();
  Frame();
  EXPECT_FALSE(CDB_CheatActionMng::GetInstance()->GetEnableMode());
  EXPECT_EQ(std::vector<std::string>{"PCBTN_BACK"}, m_flow.raised);
}

TEST_F(Extras, AtTheChampionshipsEndTheCreditsLeaveWithConfirmFromTheTop) {
  m_front.mode = DB::CHAMPIONSHIP;
  Player().LoadTextDictionary("Menu\\Text\\Credits.xml");
  auto* page = OpenPage<CVOS_ZVCredits>("Menu\\extra_credits.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_FALSE(page->PcButton(CVOS_ZView::kBack).IsActiveWish());
  EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsActiveWish());
  EXPECT_EQ(0, page->Titles().GetCurrent());
  page->OnHide();
  EXPECT_TRUE(page->PcButton(CVOS_ZView::kConfirm).IsActiveWish());
  m_front.mode = 9;
}

}  // namespace

namespace {

// The gallery over the sample shop: rows around the current item, opening
// items into their viewers, and the viewers over the gallery selection.
class Gallery : public Extras {
 public:
  void TearDown() override {
    IKD_BoxCamera::SetInstance(nullptr);
    KD_GallerySelection() = SKD_GallerySelection{};
    m_front.video = nullptr;
    Extras::TearDown();
  }
  CVOS_ZVTabGallery* OpenGallery(int32_t category) {
    ExtrasState::SetMediaCategory(category);
    return OpenPage<CVOS_ZVTabGallery>("Menu\\extra_photo.mwf");
  }
  // Moves the current item as the swap clip's labels do.
  static void MoveTo(CVOS_ZVTabGallery* page, int32_t index) {
    while (page->GetCurrent() < index) {
      page->OnFrameLabel("FRM_swap_left");
      page->OnFrameLabel("FRM_start");
    }
    while (page->GetCurrent() > index) {
      page->OnFrameLabel("FRM_swap_right");
      page->OnFrameLabel("FRM_start");
    }
  }
  // The item a row's shown button names (-1 when the row is hidden).
  static int32_t RowItem(CVOS_ZVTabGallery* page, int row) {
    const bool option = !page->Option(row).IsHidden(), locked = !page->Locked(row).IsHidden();
    EXPECT_FALSE(option && locked) << row;
    return option || locked ? page->GetCurrent() + row - 1 : -1;
  }
  int Opened(CVOS_ZVTabGallery* page) {
    CKD_ZPlacedObj* row = page->Option(1).GetPlacedObj();
    if (!row) return 0;
    SKD_ZTransition t;
    std::snprintf(t.name, sizeof t.name, "BTN_option2");
    t.target = row;
    return page->OnTransition(&t);
  }
};

TEST_F(Gallery, RowsShowTheItemsAroundTheCurrentOneAndTheArrowsTheWayOn) {
  CDB_VirtualShop* shop = CDB_VirtualShop::Instance();
  ASSERT_NE(nullptr, shop);
  const int32_t cups = static_cast<int32_t>(shop->GetCups().GetCount());
  ASSERT_GE(cups, 12);
  for (uint32_t i = 0; i < shop->GetCups().GetCount(); ++i) shop->GetCups().m_aoCups[i].m_bLocked = i % 2 == 1;
  ASSERT_EQ(1u, shop->m_oRacePictures.m_uCount);
  const struct {
    int32_t category, current;
    int32_t first, last;  // the items of rows 0 to 8, -1 hidden
    bool up, down;
  } cases[] = {
      {ExtrasState::kRacePictures, 0, -1, 0, false, false},  // one item: the second row only
      {ExtrasState::kCups, 0, -1, 7, false, true},
      {ExtrasState::kCups, 4, 3, 11, true, true},
      {ExtrasState::kCups, cups - 1, cups - 2, cups - 1, true, false},
  };
  for (const auto& c : cases) {
    auto* page = OpenGallery(c.category);
    ASSERT_NE(nullptr, page) << c.category;
    MoveTo(page, c.current);
    ASSERT_EQ(c.current, page->GetCurrent());
    for (int r = 0; r < CVOS_ZVTabGallery::kRows; ++r) {
      const int32_t item = c.current + r - 1;
      const bool shown = r > 0 || c.first >= 0;
      const int32_t expected = shown && item <= c.last && item >= 0 ? item : -1;
      EXPECT_EQ(expected, RowItem(page, r)) << c.category << " at " << c.current << " row " << r;
      // A locked cup shows its locked row.
      if (expected >= 0 && c.category == ExtrasState::kCups) {
        EXPECT_EQ(expected % 2 == 1, !page->Locked(r).IsHidden()) << expected;
      }
    }
    EXPECT_EQ(c.up, !page->Up().IsHidden()) << c.category << " at " << c.current;
    EXPECT_EQ(c.down, !page->Down().IsHidden()) << c.category << " at " << c.current;
    EXPECT_EQ(Number(static_cast<uint32_t>(c.current + 1)), std::u16string(page->Found().GetText()));
  }
  // The pad's down moves the list once the swap clip has played.
  auto* page = OpenGallery(ExtrasState::kCups);
  ASSERT_NE(nullptr, page);
  EXPECT_STREQ("cup_timeattackcup_preview", page->GetThumbnailName(0));
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_TRUE(FramesUntil([&] { return page->GetCurrent() == 1 && page->GetFlashFile()->IsInputEnabled(); }));
  EXPECT_EQ(1, RowItem(page, 1));
}

// By clicks: the arrows move the list as up and down do, and a row beside
// the current one moves it a step towards that row, the focus staying on
// the current item's row.
TEST_F(Gallery, ClicksOnTheArrowsAndRowsMoveTheList) {
  auto* page = OpenGallery(ExtrasState::kCups);
  ASSERT_NE(nullptr, page);
  const struct {
    const char* name;
    std::function<CKD_ZPlacedObj*()> clicked;
    int32_t current;
  } clicks[] = {
      {"down arrow", [&] { return page->Down().GetPlacedObj(); }, 1},
      {"fourth row", [&] { return page->Option(3).GetPlacedObj(); }, 2},
      {"first row", [&] { return page->Option(0).GetPlacedObj(); }, 1},
      {"up arrow", [&] { return page->Up().GetPlacedObj(); }, 0},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Click(c.clicked()));
    EXPECT_TRUE(FramesUntil([&] { return page->GetCurrent() == c.current && page->GetFlashFile()->IsInputEnabled(); }));
    const CKD_ZNavigationObj* focus = page->GetNavigationMng()->GetFocus();
    EXPECT_TRUE(focus && (focus == page->Option(1).GetPlacedObj() || focus == page->Locked(1).GetPlacedObj()));
  }
}

// The gallery's "3 / 16" reads as one phrase too.
TEST_F(Gallery, TheItemCountReadsAsOnePhrase) {
  MenuFontsOnDevice fonts(Player());
  ASSERT_TRUE(fonts.Ready());
  auto* page = OpenGallery(ExtrasState::kCups);
  ASSERT_NE(nullptr, page);
  MoveTo(page, 2);
  Frame();
  SCOPED_TRACE("3 / 16");
  ExpectOnePhrase(page->GetFlashFile()->GetDisplayList());
}

// The relative luminance of an ARGB colour (sRGB).
double Luminance(uint32_t argb) {
  auto channel = [](uint32_t c) {
    const double v = static_cast<double>(c & 0xFFu) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

// Every row of the gallery, open or locked, in every state it shows (up,
// lit by the focus, pressed): its label's colour against its plate's. The
// house's white on the lit orange reads at 2.3; the locked row's grey on
// it read at 1.2, and the player could not make out the lit row.
TEST_F(Gallery, EveryRowsLabelReadsOnItsPlateInEveryState) {
  auto* page = OpenGallery(ExtrasState::kCups);
  ASSERT_NE(nullptr, page);
  CKD_ZFlashFile* movie = page->GetFlashFile();
  constexpr double kLeastContrast = 2.0;
  for (const char* row : {"BTN_option2", "BTN_locked2"}) {
    CKD_ZPlacedObj* placed = movie->GetDisplayList()->FindByName(row);
    ASSERT_NE(nullptr, placed) << row;
    auto* button = dynamic_cast<CKD_ZButton*>(placed->GetCharacter());
    ASSERT_NE(nullptr, button) << row;
    for (const uint8_t state : {0x01, 0x02, 0x04}) {  // up, over, down
      uint32_t plate = 0;
      std::vector<uint32_t> labels;
      for (const SKD_ZButtonRecord& r : button->GetRecords()) {
        if (!(r.flags & state)) continue;
        CKD_ZCharacter* c = movie->GetCharacterMng()->GetCharacter(r.character);
        if (auto* shape = dynamic_cast<CKD_ZShape*>(c)) {
          // A shape drawn once keeps its fill as coloured meshes only.
          if (shape->GetFillMeshCount() && shape->GetFillMesh(0).sourceColors) {
            plate = shape->GetFillMesh(0).sourceColors[0];
          } else if (const SKD_ZFillStyle* fill = shape->GetFillStyle(1); fill && fill->type == SKD_ZFillStyle::kSolid) {
            plate = fill->color;
          }
        } else if (auto* text = dynamic_cast<CKD_ZEditText*>(c)) {
          labels.push_back(text->GetColour());
        }
      }
      ASSERT_NE(0u, plate) << row << " state " << int(state);
      ASSERT_FALSE(labels.empty()) << row << " state " << int(state);
      for (const uint32_t label : labels) {
        const double a = Luminance(plate) + 0.05, b = Luminance(label) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), kLeastContrast)
            << row << " state " << int(state) << std::hex << ": label " << label << " on " << plate;
      }
    }
  }
}

TEST_F(Gallery, OpeningAnItemClearsItsNewMarkAndHandsItToItsViewer) {
  CDB_VirtualShop* shop = CDB_VirtualShop::Instance();
  ASSERT_NE(nullptr, shop);
  RecordingBoxCamera box;
  IKD_BoxCamera::SetInstance(&box);
  const struct {
    int32_t category;
    CDB_LockableItem* item;
    const char* raised;
  } cases[] = {
      {ExtrasState::kRacePictures, shop->m_oRacePictures.Get(0), "VIEW_PICTURE"},
      {ExtrasState::kVideos, shop->m_oRaceVideos.Get(0), "VIEW_VIDEO"},
      {ExtrasState::kSponsorCar, shop->m_oLegendGalleries.Get(0), "CAM1"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(nullptr, c.item) << c.raised;
    c.item->m_bLocked = false;
    c.item->m_bNew = true;
    ExtrasState::SetExtrasChanged(false);
    m_flow.raised.clear();
    auto* page = OpenGallery(c.category);
    ASSERT_NE(nullptr, page) << c.raised;
    EXPECT_TRUE(page->PhotoNew().IsActiveWish()) << c.raised;
    EXPECT_FALSE(page->PhotoUnlocked().IsActiveWish()) << c.raised;
    EXPECT_EQ(0, Opened(page)) << c.raised;
    EXPECT_FALSE(c.item->m_bNew) << c.raised;
    EXPECT_TRUE(ExtrasState::HaveExtrasChanged()) << c.raised;
    EXPECT_TRUE(page->PhotoUnlocked().IsActiveWish()) << c.raised;
    ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); })) << c.raised;
    EXPECT_EQ(c.raised, m_flow.raised.front());
  }
  const SKD_GallerySelection& selection = KD_GallerySelection();
  EXPECT_EQ(0, selection.selected);
  EXPECT_EQ("racepic_01", selection.SelectedPicture());
  EXPECT_EQ("race_video_01", selection.video);
  EXPECT_EQ(shop->m_oLegendGalleries.Get(0)->m_oExtraDescription.m_iEntry, selection.second.m_iEntry);
  EXPECT_EQ(std::vector<std::string>{"Car1_Start"}, box.teleports);
  // A locked item opens nothing.
  shop->m_oRacePictures.Get(0)->m_bLocked = true;
  m_flow.raised.clear();
  auto* page = OpenGallery(ExtrasState::kRacePictures);
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(page->PhotoLocked().IsActiveWish());
  EXPECT_TRUE(page->Option(1).IsHidden());
  Frame();
  EXPECT_TRUE(m_flow.raised.empty());
}

TEST_F(Gallery, ThePictureViewerShowsTheSelectedPictureFromItsOwnLibrary) {
  SKD_GallerySelection& selection = KD_GallerySelection();
  selection.pictures = {"umbrella_01", "racepic_01"};
  selection.selected = 1;
  auto* page = OpenPage<CVOS_ZVPicViewer>("Menu\\extra_photoview.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("racepic_01.lib", page->GetLibrary());
  EXPECT_STREQ("racepic_01_1", page->GetItemName(0));
  EXPECT_STREQ("racepic_01_2", page->GetItemName(1));
  EXPECT_EQ(1u, page->Half(1).GetCurrentItem());
  EXPECT_NE(nullptr, page->Half(0).GetPlacedObj());
  // A name from the data that is not a plain file name names nothing.
  selection.pictures = {"../Data/x"};
  selection.selected = 0;
  page = OpenPage<CVOS_ZVPicViewer>("Menu\\extra_photoview.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("", page->GetLibrary());
}

TEST_F(Gallery, TheVideoViewerPlaysOnTheBackgroundAndProceedsOnceItEnds) {
  FakeOptionsVideo video;
  m_front.video = &video;
  m_front.music.clear();
  KD_GallerySelection().video = "making_of";
  m_flow.raised.clear();
  // Another page under the viewer is hidden, its input off, until it closes.
  Player().UnloadAll();
  Frame();
  const int other = Player().Load("Menu\\extra.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, other);
  Frame();
  CKD_ZFlashFile* under = Player().GetFlashFile(other);
  m_front.music.clear();  // the extras page's own music
  const int id = Player().Load("Menu\\extra_videoview.mwf", 0, &ZMainCallback, 0, 0);
  ASSERT_NE(0, id);
  auto* page = dynamic_cast<CVOS_ZVVidViewer*>(Player().GetFlashFile(id)->GetView());
  ASSERT_NE(nullptr, page);
  Frame();
  EXPECT_EQ("making_of 1280x720", video.taken);
  EXPECT_EQ(std::vector<int32_t>{-1}, m_front.music);
  EXPECT_FALSE(under->IsInputEnabled());
  EXPECT_FALSE(under->GetDisplayList()->IsVisible());
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(m_flow.raised.empty());
  video.playing = false;
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(std::vector<std::string>{"PROCEED"}, m_flow.raised);
  Player().Unload(id);
  Frame();
  Frame();
  EXPECT_EQ(1, video.givenBack);
  EXPECT_TRUE(under->GetDisplayList()->IsVisible());
  EXPECT_TRUE(under->IsInputEnabled());
  EXPECT_EQ((std::vector<int32_t>{-1, 0}), m_front.music);
  // A video name that is not plain is never handed to the background: the
  // page leaves at once.
  video.taken.clear();
  KD_GallerySelection().video = "../../x";
  m_flow.raised.clear();
  page = OpenPage<CVOS_ZVVidViewer>("Menu\\extra_videoview.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_TRUE(video.taken.empty());
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("PROCEED", m_flow.raised.front());
}

// The reward over a deck of the test's own twelve awards.
class Reward : public Extras {
 public:
  void SetUp() override {
    Extras::SetUp();
    if (HasFatalFailure()) return;
    CDB_AwardMng* awards = CDB_AwardMng::Instance();
    ASSERT_NE(nullptr, awards);
    m_deck = awards->GetDeckForGameMode();
    ASSERT_NE(nullptr, m_deck);
    m_savedCount = m_deck->m_uItemCount;
    std::copy(std::begin(m_deck->m_apoItems), std::end(m_deck->m_apoItems), std::begin(m_saved));
    m_deck->m_uItemCount = kAwards;
    for (uint32_t i = 0; i < kAwards; ++i) {
      m_awards[i].m_iItemType = ITEM_RIDER;
      m_awards[i].m_oMessage.m_iEntry = static_cast<int32_t>(1000 + i);
      m_deck->m_apoItems[i] = &m_awards[i];
    }
    awards->m_iCards = 2;
  }
  void TearDown() override {
    Player().UnloadAll();
    Frame();
    if (m_deck) {
      m_deck->m_uItemCount = m_savedCount;
      std::copy(std::begin(m_saved), std::end(m_saved), std::begin(m_deck->m_apoItems));
    }
    Extras::TearDown();
  }
  void Own(uint32_t owned) {
    for (uint32_t i = 0; i < kAwards; ++i) {
      m_awards[i].m_bLocked = i >= owned;
      m_awards[i].m_bNew = false;
    }
  }
  static void Press(CVOS_ZVReward* page, int card) {
    SKD_ZTransition t;
    std::snprintf(t.name, sizeof t.name, "BTN_card");
    t.target = page->Card(card).Button().GetPlacedObj();
    page->OnTransition(&t);
  }

  static constexpr uint32_t kAwards = 12;
  CDB_LockableItem m_awards[kAwards];
  CDB_Deck* m_deck = nullptr;
  uint32_t m_savedCount = 0;
  CDB_LockableItem* m_saved[CDB_Deck::kMaxItems] = {};
};

TEST_F(Reward, CardsAreDealtAmongTheLockedAwardsWithoutRepeats) {
  const struct {
    uint32_t owned;
    int dealt;
  } cases[] = {{9, 3}, {0, 5}, {7, 5}, {12, 0}};
  for (const auto& c : cases) {
    for (int round = 0; round < 2; ++round) {
      Own(c.owned);
      auto* page = OpenPage<CVOS_ZVReward>("Menu\\reward_screen.mwf");
      ASSERT_NE(nullptr, page);
      EXPECT_EQ(c.dealt, page->GetDealtCount()) << c.owned;
      std::vector<CDB_LockableItem*> seen;
      for (int k = 0; k < CVOS_ZVReward::kCards; ++k) {
        CDB_LockableItem* award = page->GetDealt(k);
        EXPECT_EQ(award == nullptr, k >= c.dealt) << k;
        EXPECT_EQ(award == nullptr, page->Card(k).Button().IsHidden()) << k;
        if (!award) continue;
        EXPECT_TRUE(award->m_bLocked && award->m_bNew) << k;  // dealt, still locked
        EXPECT_EQ(std::find(seen.begin(), seen.end(), award), seen.end()) << k;
        seen.push_back(award);
      }
      EXPECT_EQ(Number(kAwards), std::u16string(page->DeckSize().GetText()));
      EXPECT_EQ(Number(c.owned), std::u16string(page->Owned().GetText()));
      EXPECT_EQ(Number(1), std::u16string(page->PicksLeft().GetText()));
    }
  }
}

TEST_F(Reward, APickedCardIsOwnedAndUsesAPendingReward) {
  Own(9);
  auto* page = OpenPage<CVOS_ZVReward>("Menu\\reward_screen.mwf");
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(3, page->GetDealtCount());
  ASSERT_NE(nullptr, page->Card(1).Button().GetPlacedObj());
  // A face-down card shows the page's text.
  page->OnSelectionChanged(page->Card(1).Button().GetNavigationObj());
  EXPECT_TRUE(page->Info().GetKey() == CKD_ZID("REWARD_DESC").Get());
  CDB_LockableItem* picked = page->GetDealt(1);
  Press(page, 1);
  EXPECT_EQ(1, page->GetSelected());
  EXPECT_FALSE(picked->m_bLocked);
  EXPECT_TRUE(picked->m_bNew);
  EXPECT_EQ(1, CDB_AwardMng::Instance()->m_iCards);
  EXPECT_EQ(0, page->GetPicksLeft());
  EXPECT_EQ(Number(10), std::u16string(page->Owned().GetText()));
  EXPECT_EQ(Number(0), std::u16string(page->PicksLeft().GetText()));
  EXPECT_EQ(CKD_ZID("REWARD_BUTTON").Get(), page->PcButton(CVOS_ZView::kConfirm).Label().GetKey());
  EXPECT_EQ(1, page->PcButton(CVOS_ZView::kConfirm).Label().GetColumn());
  // The others keep their mark and stay locked.
  for (int k : {0, 2}) EXPECT_TRUE(page->GetDealt(k)->m_bLocked && page->GetDealt(k)->m_bNew) << k;
  // The turned card shows its award's text.
  page->OnSelectionChanged(page->Card(1).Button().GetNavigationObj());
  EXPECT_EQ(1000u + static_cast<uint32_t>(picked - m_awards), page->Info().GetKey());
  // While the card turns every input is taken; after it only OK passes.
  ASSERT_TRUE(FramesUntil([&] { return page->IsAnimating(); }));
  const SInputMessage ok{0, CKD_ZInputMng::kOk, 0, 0};
  const SInputMessage down{0, CKD_ZInputMng::kPovDown, 0, 0};
  EXPECT_FALSE(page->OnInput(&ok));
  ASSERT_TRUE(FramesUntil([&] { return !page->IsAnimating(); }));
  EXPECT_TRUE(page->GetFlashFile()->IsInputEnabled());
  EXPECT_TRUE(page->OnInput(&ok));
  EXPECT_FALSE(page->OnInput(&down));
  // A second press confirms: the flow hears it and leaves; nothing else
  // is unlocked.
  m_flow.raised.clear();
  Press(page, 0);
  EXPECT_TRUE(page->GetDealt(0)->m_bLocked);
  ASSERT_TRUE(FramesUntil([&] { return !m_flow.raised.empty(); }));
  EXPECT_EQ("PCBTN_CONFIRM", m_flow.raised.front());
}

TEST_F(Reward, LeavingWithEveryDeckCompleteReachesTheDecksAchievement) {
  DB_AchievementMng* achievements = DB_AchievementMng::Instance();
  ASSERT_NE(nullptr, achievements);
  DB_SpecialAchievement* decks = nullptr;
  for (uint32_t i = 0; i < achievements->GetCount(); ++i)
    if (auto* s = dynamic_cast<DB_SpecialAchievement*>(achievements->GetItem(i)); s && s->m_iSpecialId == DB_SpecialAchievement::DECKS)
      decks = s;
  ASSERT_NE(nullptr, decks);
  CDB_AwardMng* awards = CDB_AwardMng::Instance();
  for (const bool complete : {false, true}) {
    decks->Reset();
    for (uint32_t d = 0; d < awards->m_uDeckCount; ++d)
      for (uint32_t i = 0; i < awards->m_poDecks[d].m_uItemCount; ++i) awards->m_poDecks[d].m_apoItems[i]->m_bLocked = false;
    Own(complete ? 11 : 10);
    auto* page = OpenPage<CVOS_ZVReward>("Menu\\reward_screen.mwf");
    ASSERT_NE(nullptr, page);
    Press(page, 0);
    Player().UnloadAll();
    Frame();
    Frame();
    EXPECT_EQ(complete, decks->IsAchieved()) << complete;
  }
}

}  // namespace
