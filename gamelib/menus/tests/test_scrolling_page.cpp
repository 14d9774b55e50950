// A menu scrolling page over pages built from checked-in sources: the
// entries fill the row clips around the current one, a step waits for the
// swap animation's "FRM_start" where the table clip has one and is taken at
// once where it has none, and OK raises the generic press and the current
// entry's own transition.
#include <gtest/gtest.h>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "gamelib/menus/toolkit/ZTK_ScrolledTable.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "orv/Memory.h"

using namespace menutest;

namespace {

class MenuScreen : public CVOS_ZView {
 public:
  explicit MenuScreen(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
    ZTK_TextfieldMapListModel items;
    const char* const names[5] = {"GO_RACE", "GO_CHAMPIONSHIP", "GO_TIME_ATTACK", "GO_OPTIONS", "GO_EXTRAS"};
    for (uint8_t k = 0; k < 5; ++k) {
      items.GetEntry(k).SetId("MENU_ENTRY", k);
      page.SetTransition(k, names[k]);
    }
    page.SetItems(items);
    AddPlugin(&page);
  }
  int OnTransition(SKD_ZTransition* t) override {
    const int answer = CVOS_ZView::OnTransition(t);
    if (answer == -1) heard.push_back(t->name);
    return answer;
  }
  ZTK_MenuScrollingPage page;
  std::vector<std::string> heard;
};

MenuScreen* g_menu = nullptr;
CKD_ZView* MakeMenu(CKD_ZFlashFile* movie, const char*) {
  return g_menu = ORV::GMemNew<MenuScreen>(ORV::gmem, "", 0, "", movie);
}

class ScrollingPages : public MenuFixture {
 public:
  void Open(const char* page) {
    const int id = Player().Load(Movie(page).c_str(), 0, &MakeMenu, 0, 0);
    ASSERT_NE(0, id);
    m_movie = Player().GetFlashFile(id);
    Frame();
    Frame();
  }
  ZTK_MenuScrollingPage& P() { return g_menu->page; }
  // The entry column each row clip shows, "-" for none.
  std::string Clips() {
    std::string out;
    for (int j = 0; j < ZTK_MenuScrollingPage::kRows; ++j) {
      CKD_ZPlacedObj* clip = m_movie->GetDisplayList()->FindByName(("BTN_item" + std::to_string(j)).c_str());
      CKD_ZPlacedObj* text = clip ? clip->FindByName("TXT_menu") : nullptr;
      const bool shown = clip && clip->IsVisible() && text && text->GetTextEntry();
      out += shown ? std::to_string(text->GetTextEntry()->GetColumn()) : "-";
    }
    return out;
  }
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(ScrollingPages, AStepWaitsForTheSwapAndOkRaisesTheEntrysTransition) {
  Open("menu_page_swap");
  EXPECT_EQ("--01234-", Clips());
  EXPECT_EQ(0, P().GetIndex());
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(0, P().GetIndex());  // not before the animation
  EXPECT_TRUE(m_movie->GetNavigation()->IsLocked());
  P().OnFrameLabel("FRM_swap_left");
  P().OnFrameLabel("FRM_start");
  EXPECT_EQ(1, P().GetIndex());
  EXPECT_FALSE(m_movie->GetNavigation()->IsLocked());
  Frame();
  EXPECT_EQ("-01234--", Clips());

  Press(CKD_ZInputMng::kOk);
  Frame();
  EXPECT_EQ(std::vector<std::string>({"TRANS_BUTTON_PRESSED", "GO_CHAMPIONSHIP"}), g_menu->heard);
  // Arrow presses stay with the page.
  for (const std::string& r : m_flow.raised) EXPECT_TRUE(r != "BTN_next" && r != "BTN_prev") << r;
}

// A table clip without the swap animation would never send its labels: the
// step is taken at once and the navigation stays free (a page whose arrows
// locked it for good took no key again).
TEST_F(ScrollingPages, WithoutASwapAnimationAStepIsTakenAtOnce) {
  Open("menu_page");
  Press(CKD_ZInputMng::kPovRight);
  EXPECT_EQ(1, P().GetIndex());
  EXPECT_FALSE(m_movie->GetNavigation()->IsLocked());
  Press(CKD_ZInputMng::kPovRight);
  Press(CKD_ZInputMng::kPovLeft);
  EXPECT_EQ(1, P().GetIndex());
  Frame();
  EXPECT_EQ("-01234--", Clips());
  Press(CKD_ZInputMng::kOk);
  Frame();
  EXPECT_EQ(std::vector<std::string>({"TRANS_BUTTON_PRESSED", "GO_CHAMPIONSHIP"}), g_menu->heard);
}

}  // namespace
