// A tabbed screen driven by scripted pads: browsing with wrap-around over
// the enabled tabs, entering a tab page that works on copies (its value is
// stored only by confirm, back restores it), an empty tab whose press goes
// on to the game flow, and a camera walk that holds input until the pit
// box reports it finished.
#include <gtest/gtest.h>

#include <cstring>

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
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

int g_storedOption = 0;  // the "database" value the option page edits

// An option page: one multi-state row whose presses step a working copy.
class OptionPage : public CKD_ZVTabView {
 public:
  explicit OptionPage(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie), m_oRow("BTN_option") {
    AddPlugin(&m_oRow);
    AddControl(&m_oRow);
    PcButton(kConfirm).SetEnabled(true);
    PcButton(kBack).SetEnabled(true);
  }
  bool BeginEdit() override {
    m_iWorking = g_storedOption;
    return CKD_ZVTabView::BeginEdit();
  }
  bool ConfirmEdit() override {
    g_storedOption = m_iWorking;
    return CKD_ZVTabView::ConfirmEdit();
  }
  bool CancelEdit() override {
    m_iWorking = g_storedOption;
    return CKD_ZVTabView::CancelEdit();
  }
  // Left and right step the working copy while the page edits, as an
  // option row does.
  bool OnInput(const SInputMessage* m) override {
    if (m_bEditing && (m->action == CKD_ZInputMng::kPovLeft || m->action == CKD_ZInputMng::kPovRight)) {
      m_iWorking += m->action == CKD_ZInputMng::kPovRight ? 1 : -1;
      return false;
    }
    return CKD_ZVTabView::OnInput(m);
  }
  CKD_ZOMultiStateTextButton m_oRow;
  int m_iWorking = 0;
};

CKD_ZView* MakePage(CKD_ZFlashFile* movie, const char*) { return ORV::GMemNew<OptionPage>(ORV::gmem, "", 0, "", movie); }

// Tabs in slots 0 (empty), 3 (options), 5 (disabled) and 7 (options).
class TestContainer : public CKD_ZVContainer {
 public:
  TestContainer(CKD_ZFlashFile* movie, const char* page)
      : CKD_ZVContainer(movie, 1),
        m_oEmpty(0, "TAB_1", this, nullptr, nullptr, 0),
        m_oOptions(3, page, "TAB_4", this),
        m_oOff(5, "TAB_6", this, nullptr, nullptr, 0),
        m_oMore(7, page, "TAB_8", this) {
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

CKD_ZView* MakeContainer(CKD_ZFlashFile* movie, const char*) {
  g_container = ORV::GMemNew<TestContainer>(ORV::gmem, "", 0, "", movie, g_pagePath.c_str());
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
    g_storedOption = 0;
    g_pagePath = Movie("option_page");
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
  Press(CKD_ZInputMng::kPovUp);  // consumed while entered
  EXPECT_EQ(3, C().GetCurrentTab());

  // Change the option twice on the page, then back out: nothing stored,
  // the working copy back, the tabs back to browsing with the focus kept.
  CKD_ZFlashFile* pageMovie = page->GetFlashFile();
  ASSERT_NE(nullptr, pageMovie->GetNavigation()->GetFocus());
  EXPECT_STREQ("BTN_option", pageMovie->GetNavigation()->GetFocus()->GetName());
  Press(CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(2, page->m_iWorking);
  EXPECT_EQ(0, g_storedOption);
  Press(CKD_ZInputMng::kBack);
  EXPECT_FALSE(C().GetTab(3)->IsActive());
  EXPECT_EQ(0, g_storedOption);
  EXPECT_EQ(0, page->m_iWorking);
  EXPECT_FALSE(page->IsShown());
  EXPECT_TRUE(C().GetFlashFile()->IsDrawable());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(3).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(0).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(5).GetState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNotSelected, page->m_oRow.GetState());
  EXPECT_EQ("TAB_4", Focus());

  // Enter again, change once and confirm with OK: the page's first confirm
  // is held until its row's press arrives, then the container confirms.
  Press(CKD_ZInputMng::kOk);
  ASSERT_TRUE(C().GetTab(3)->IsActive());
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(1, page->m_iWorking);
  EXPECT_EQ(0, g_storedOption);
  Press(CKD_ZInputMng::kOk);
  EXPECT_FALSE(C().GetTab(3)->IsActive());
  EXPECT_EQ(1, g_storedOption);
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ("TAB_4", Focus());
  EXPECT_TRUE(m_flow.raised.empty()) << m_flow.raised[0];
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
  Press(CKD_ZInputMng::kPovUp);  // held
  EXPECT_EQ(3, C().GetCurrentTab());
  EXPECT_EQ(CKD_ZOMultiStateObject::kNormal, C().TabButton(0).GetState());  // not yet disabled

  camera.Finish();
  EXPECT_EQ(CKD_ZVContainer::kInTab, C().GetCameraState());
  EXPECT_TRUE(C().IsReady());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(0).GetState());

  ASSERT_TRUE(C().EndEdit(true));  // walks back to the container's node
  EXPECT_EQ(CKD_ZVContainer::kWalkingBack, C().GetCameraState());
  SKD_ZTransition t;
  t.Set("ANY", 40, nullptr);
  EXPECT_EQ(0, C().OnTransition(&t));  // refused while walking
  camera.Finish();
  EXPECT_EQ(CKD_ZVContainer::kAtContainer, C().GetCameraState());
  EXPECT_TRUE(C().GetFlashFile()->IsDrawable());

  // A node the camera does not have: the switch happens at once.
  C().m_oOptions.SetCameraNode("missing");
  Press(CKD_ZInputMng::kOk);
  EXPECT_TRUE(C().GetTab(3)->IsActive());
  EXPECT_EQ(CKD_ZVContainer::kAtContainer, C().GetCameraState());
  EXPECT_EQ(CKD_ZOMultiStateObject::kDisabled, C().TabButton(0).GetState());
}

}  // namespace
