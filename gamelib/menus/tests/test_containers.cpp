// A tabbed screen driven by scripted pads: browsing with wrap-around over
// the enabled tabs, entering a tab page with a switch and a slider that
// works on copies (stored only by confirm, back restores them), an empty tab
// whose press goes on to the game flow, and a camera walk that holds input
// until the pit box reports it finished.
#include <gtest/gtest.h>

#include <cstring>

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Memory.h"

using namespace menutest;

namespace {

// The "database" values the option page edits: an on/off switch and a
// slider position from 0 to 10.
int g_storedSwitch = 0;
int g_storedSlider = 5;

// An option page: row 1 an on/off switch, row 2 a slider; it works on
// copies, loaded when entered and stored only on confirm.
class OptionPage : public CKD_ZVTabView {
 public:
  explicit OptionPage(CKD_ZFlashFile* movie)
      : CKD_ZVTabView(movie),
        m_oRow("BTN_option"),
        m_oRow2("BTN_option2"),
        m_oSwitch("BTN_dx", "BTN_sx", "TXT_op_value"),
        m_oSlider("BTN_dx2", "BTN_sx2", "MOV_barra", false, false) {
    m_oSwitch.SetKeyRange("OFF_ON", 2, 0, false, 0, 1, 1);
    m_oSlider.SetRange(0, 10, 0, 10);
    m_oSlider.SetValueTextName("TXT_sl_value");
    m_oRow.Append(&m_oSwitch);
    m_oRow2.Append(&m_oSlider);
    AddPlugin(&m_oRow);
    AddPlugin(&m_oRow2);
    AddControl(&m_oRow);
    AddControl(&m_oRow2);
    PcButton(kConfirm).SetEnabled(true);
    PcButton(kBack).SetEnabled(true);
  }
  void Load() {
    m_oSwitch.SetKeyRange("OFF_ON", 2, g_storedSwitch, false, 0, 1, 1);
    m_oSlider.SetPosition(g_storedSlider);
  }
  bool BeginEdit() override {
    Load();
    return CKD_ZVTabView::BeginEdit();
  }
  bool ConfirmEdit() override {
    g_storedSwitch = m_oSwitch.GetValue();
    g_storedSlider = m_oSlider.GetPosition();
    return CKD_ZVTabView::ConfirmEdit();
  }
  bool CancelEdit() override {
    Load();
    return CKD_ZVTabView::CancelEdit();
  }
  CKD_ZOMultiStateTextButton m_oRow, m_oRow2;
  CVOS_ZOLabelSwitch m_oSwitch;
  CVOS_ZOSlider m_oSlider;
};

// A results page: seven rows in a paged table of three row clips.
class ResultsModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 2; }
  int GetLast() override { return 6; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    text.SetNumber(row * 10 + column, 0, 99);
    return true;
  }
};

class TablePage : public CKD_ZVTabView {
 public:
  explicit TablePage(CKD_ZFlashFile* movie)
      : CKD_ZVTabView(movie),
        m_oTable(3, 2, 0, 0, true, false, "MOV_hgl", "BTN_row", "MOV_table"),
        m_oPaged(nullptr, false, "TXT_page", "TXT_pages", "BTN_prev", "BTN_next") {
    m_oTable.SetTextName(0, "TXT_name");
    m_oTable.SetTextName(1, "TXT_score");
    m_oTable.SetModel(&m_oModel);
    m_oPaged.SetTable(&m_oTable);
    AddPlugin(&m_oPaged);
    PcButton(kConfirm).SetEnabled(true);
    PcButton(kBack).SetEnabled(true);
  }
  // The table pages only while the page is edited.
  bool OnInput(const SInputMessage* m) override { return m_bEditing ? CKD_ZVTabView::OnInput(m) : true; }
  ResultsModel m_oModel;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPaged;
};

CKD_ZView* MakePage(CKD_ZFlashFile* movie, const char* name) {
  if (std::strstr(name, "table_page")) return ORV::GMemNew<TablePage>(ORV::gmem, "", 0, "", movie);
  return ORV::GMemNew<OptionPage>(ORV::gmem, "", 0, "", movie);
}

// Tabs in slots 0 (empty), 3 (options), 5 (disabled) and 7 (results table).
class TestContainer : public CKD_ZVContainer {
 public:
  TestContainer(CKD_ZFlashFile* movie, const char* page, const char* tablePage)
      : CKD_ZVContainer(movie, 1),
        m_oEmpty(0, "TAB_1", this, nullptr, nullptr, 0),
        m_oOptions(3, page, "TAB_4", this),
        m_oOff(5, "TAB_6", this, nullptr, nullptr, 0),
        m_oMore(7, tablePage, "TAB_8", this) {
    m_oOff.SetEnabled(false);
    PcButton(kConfirm).SetEnabled(true);
    PcButton(kBack).SetEnabled(true);
  }
  CKD_ZEmptyTabHandler m_oEmpty;
  CKD_ZTabHandler m_oOptions;
  CKD_ZEmptyTabHandler m_oOff;
  CKD_ZTabHandler m_oMore;
};

TestContainer* g_container = nullptr;
std::string g_pagePath;
std::string g_tablePagePath;

CKD_ZView* MakeContainer(CKD_ZFlashFile* movie, const char*) {
  g_container = ORV::GMemNew<TestContainer>(ORV::gmem, "", 0, "", movie, g_pagePath.c_str(),
                                       g_tablePagePath.c_str());
  return g_container;
}

class FakeBoxCamera : public IKD_BoxCamera {
 public:
  IObject* GetNotifier() override { return &notifier; }
  bool WalkCameraTo(const char* node) override {
    walks.push_back(node);
    return std::strcmp(node, "missing") != 0;
  }
  bool TeleportCameraTo(const char* node) override {
    teleports.push_back(node);
    return true;
  }
  void Finish() { notifier.NotifyListeners(kMoveFinished, 0); }
  IObject notifier;
  std::vector<std::string> walks, teleports;
};

class Containers : public MenuFixture {
 public:
  void SetUp() override {
    MenuFixture::SetUp();
    g_storedSwitch = 0;
    g_storedSlider = 5;
    g_pagePath = Movie("option_page");
    g_tablePagePath = Movie("table_page");
    CKD_ZTabHandler::SetPageFactory(&MakePage);
    m_id = Player().Load(Movie("tabs").c_str(), 0, &MakeContainer, 0, 0);
    ASSERT_NE(0, m_id);
    ASSERT_NE(nullptr, g_container);
    Frame();
    Frame();
  }
  void TearDown() override {
    MenuFixture::TearDown();
    g_container = nullptr;
    CKD_ZTabHandler::SetPageFactory(nullptr);
    IKD_BoxCamera::SetInstance(nullptr);
  }
  TestContainer& C() { return *g_container; }
  OptionPage* Page(CKD_ZTabHandler& h) { return static_cast<OptionPage*>(h.GetPage()); }
  std::string Focus() {
    CKD_ZNavigationObj* f = C().GetNavigationMng()->GetFocus();
    return f ? f->GetName() : "none";
  }
  bool Visible(CKD_ZFlashFile* movie, const char* name) {
    CKD_ZPlacedObj* o = movie->GetDisplayList()->FindByName(name);
    return o && o->IsVisible();
  }
  int m_id = 0;
  FakeBoxCamera m_camera;
};

TEST_F(Containers, UpAndDownWrapOverTheEnabledTabsOnly) {
  EXPECT_EQ(0, C().GetCurrentTab());
  EXPECT_EQ("TAB_1", Focus());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(5).GetState());
  const struct {
    int action;
    int tab;
    const char* focus;
  } steps[] = {
      {CKD_ZInputMng::kPovUp, 7, "TAB_8"},   {CKD_ZInputMng::kPovDown, 0, "TAB_1"},
      {CKD_ZInputMng::kJoy1Down, 3, "TAB_4"}, {CKD_ZInputMng::kPovDown, 7, "TAB_8"},  // 5 is skipped
      {CKD_ZInputMng::kPovUp, 3, "TAB_4"},
  };
  for (const auto& s : steps) {
    Press(s.action);
    EXPECT_EQ(s.tab, C().GetCurrentTab()) << s.action;
    EXPECT_EQ(s.focus, Focus()) << s.action;
  }
  EXPECT_TRUE(m_flow.raised.empty());
}

TEST_F(Containers, AnEnteredPageStoresOnlyOnConfirmAndBackRestores) {
  Press(CKD_ZInputMng::kPovDown);
  ASSERT_EQ(3, C().GetCurrentTab());
  OptionPage* page = Page(C().m_oOptions);
  ASSERT_NE(nullptr, page);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNotSelected, page->m_oRow.GetState());

  Press(CKD_ZInputMng::kOk);  // enters the tab
  ASSERT_TRUE(C().GetTab(3)->IsActive());
  EXPECT_TRUE(page->IsShown());
  EXPECT_TRUE(page->IsEditing());
  EXPECT_FALSE(C().GetFlashFile()->IsDrawable());  // mode 1 hides the container
  EXPECT_EQ(CKD_ZOMultiStateObject::kSelected, C().TabButton(3).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(0).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, page->m_oRow.GetState());

  // Turn the switch on (row 1 has the focus), then move to the slider and
  // raise it twice; then back out: nothing stored, the page shows the
  // stored values again, the tabs browse again with the focus kept.
  CKD_ZFlashFile* pageMovie = page->GetFlashFile();
  const auto pageFocus = [&] {
    CKD_ZNavigationObj* f = pageMovie->GetNavigation()->GetFocus();
    return std::string(f ? f->GetName() : "none");
  };
  EXPECT_EQ("BTN_option", pageFocus());
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(1, page->m_oSwitch.GetValue());
  Press(CKD_ZInputMng::kPovRight);  // at its maximum: the arrow cannot be pressed
  EXPECT_EQ(1, page->m_oSwitch.GetValue());
  Press(CKD_ZInputMng::kPovDown);  // moves the page's focus, not the tab
  EXPECT_EQ("BTN_option2", pageFocus());
  EXPECT_EQ(3, C().GetCurrentTab());
  Press(CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(1, page->m_oSwitch.GetValue());  // only the focused row reacts
  EXPECT_EQ(7, page->m_oSlider.GetPosition());
  EXPECT_EQ(0, g_storedSwitch);
  EXPECT_EQ(5, g_storedSlider);
  Press(CKD_ZInputMng::kBack);
  EXPECT_FALSE(C().GetTab(3)->IsActive());
  EXPECT_EQ(0, g_storedSwitch);
  EXPECT_EQ(5, g_storedSlider);
  EXPECT_EQ(0, page->m_oSwitch.GetValue());
  EXPECT_EQ(5, page->m_oSlider.GetPosition());
  EXPECT_FALSE(page->IsShown());
  EXPECT_TRUE(C().GetFlashFile()->IsDrawable());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(3).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(0).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(5).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNotSelected, page->m_oRow.GetState());
  EXPECT_EQ("TAB_4", Focus());

  // Enter again, change both and confirm with OK: the page's first confirm
  // is held until the focused row's press arrives, then the container
  // confirms and the page stores its values.
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(C().GetTab(3)->IsActive());
  Press(CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kPovDown);
  Press(CKD_ZInputMng::kPovLeft);
  EXPECT_EQ(0, g_storedSwitch);
  Press(CKD_ZInputMng::kOk);
  EXPECT_FALSE(C().GetTab(3)->IsActive());
  EXPECT_EQ(1, g_storedSwitch);
  EXPECT_EQ(4, g_storedSlider);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ("TAB_4", Focus());
  // The only transitions that reached the game flow are the sliders' own
  // arrow buttons (which the flow ignores): no confirm, back or tab change.
  for (const std::string& r : m_flow.raised)
    if (r.rfind("BTN_dx", 0) != 0 && r.rfind("BTN_sx", 0) != 0) ADD_FAILURE() << r;
}

TEST_F(Containers, AnEnteredTablePageTurnsItsPagesAndBackLeavesIt) {
  Press(CKD_ZInputMng::kPovUp);  // wraps from the first tab to the last
  ASSERT_EQ(7, C().GetCurrentTab());
  auto* page = static_cast<TablePage*>(C().m_oMore.GetPage());
  ASSERT_NE(nullptr, page);
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(C().GetTab(7)->IsActive());
  EXPECT_EQ(0, page->m_oPaged.GetPage());
  Press(CKD_ZInputMng::kPovDown);
  Press(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(2, page->m_oPaged.GetPage());
  EXPECT_EQ(7, C().GetCurrentTab());  // the container does not switch tabs meanwhile
  Press(CKD_ZInputMng::kBack);
  EXPECT_FALSE(C().GetTab(7)->IsActive());
  Press(CKD_ZInputMng::kPovDown);  // browsing again: the tabs move, not the pages
  EXPECT_EQ(0, C().GetCurrentTab());
  EXPECT_EQ(2, page->m_oPaged.GetPage());
  for (const std::string& r : m_flow.raised) ADD_FAILURE() << r;
}

TEST_F(Containers, AnEmptyTabIsNotEnteredAndItsPressGoesToTheGameFlow) {
  ASSERT_EQ(0, C().GetCurrentTab());
  Press(CKD_ZInputMng::kOk);
  EXPECT_FALSE(C().GetTab(0)->IsActive());
  EXPECT_TRUE(C().GetFlashFile()->IsDrawable());
  EXPECT_EQ(std::vector<std::string>({"TAB_1"}), m_flow.raised);
}

TEST_F(Containers, ACameraWalkHoldsInputUntilTheBoxReportsItFinished) {
  FakeBoxCamera& camera = m_camera;
  IKD_BoxCamera::SetInstance(&camera);
  C().SetCameraNode("container");
  EXPECT_EQ(CKD_ZVContainer::kAtContainer, C().GetCameraState());
  EXPECT_EQ(std::vector<std::string>({"container"}), camera.teleports);
  C().m_oOptions.SetCameraNode("options");
  Press(CKD_ZInputMng::kPovDown);
  Press(CKD_ZInputMng::kOk);
  EXPECT_EQ(CKD_ZVContainer::kWalkingIn, C().GetCameraState());
  EXPECT_EQ(std::vector<std::string>({"options"}), camera.walks);
  EXPECT_FALSE(C().IsReady());
  EXPECT_FALSE(C().GetFlashFile()->AnswersKeys());
  Press(CKD_ZInputMng::kPovUp);  // held
  EXPECT_EQ(3, C().GetCurrentTab());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(0).GetState());  // not yet disabled

  camera.Finish();
  EXPECT_EQ(CKD_ZVContainer::kInTab, C().GetCameraState());
  EXPECT_TRUE(C().IsReady());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(0).GetState());

  ASSERT_TRUE(C().EndEdit(true));  // walks back to the container's node
  EXPECT_EQ(CKD_ZVContainer::kWalkingBack, C().GetCameraState());
  // The page is up again with its navigation free, yet a press now would be
  // dropped: it does not answer keys until the walk ends, nor the pointer:
  // motion over another tab and the wheel browse nothing.
  EXPECT_FALSE(C().GetFlashFile()->AnswersKeys());
  ASSERT_TRUE(MoveOver(C().TabButton(0).Current().GetPlacedObj()));
  Wheel(-1);
  EXPECT_EQ(3, C().GetCurrentTab());
  SKD_ZTransition t;
  t.Set("ANY", 40, nullptr);
  EXPECT_EQ(0, C().OnTransition(&t));  // refused while walking
  camera.Finish();
  EXPECT_EQ(CKD_ZVContainer::kAtContainer, C().GetCameraState());
  EXPECT_TRUE(C().GetFlashFile()->IsDrawable());
  EXPECT_TRUE(C().GetFlashFile()->AnswersKeys());

  // A node the camera does not have: the switch happens at once.
  C().m_oOptions.SetCameraNode("missing");
  Press(CKD_ZInputMng::kOk);
  EXPECT_TRUE(C().GetTab(3)->IsActive());
  EXPECT_EQ(CKD_ZVContainer::kAtContainer, C().GetCameraState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(0).GetState());
}

}  // namespace
