// The page frame, the page base and the description combo.
#include <gtest/gtest.h>

#include "Setupbox/ComboBoxWithDescription.h"
#include "Setupbox/Localizator.h"
#include "Setupbox/SettingsHost.h"
#include "Setupbox/SubFormCollection.h"
#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/WindowHost.h"

namespace {

using namespace sbx;

// A parent window that is also the settings host, so a page created under it can find both in one
// object. Its getters hand out the addresses of its own members, which lets a test tell by pointer
// equality whether the page took the host's objects; the host therefore has to outlive the pages.
class TestMain : public CDialogSK, public ISettingsHost {
 public:
  CKD_Localizator* GetLocalizator() override { return &tables; }
  // The result is the address of an int, good only for comparing pointers. Nothing in these tests
  // may call through it.
  CDevprobe* GetDevprobe() override { return reinterpret_cast<CDevprobe*>(&probeStandIn); }
  const std::string& GetConfigIniPath() const override { return ini; }
  SGameSettings* GetSettingsRecord() override { return &record; }
  CKD_Localizator tables;
  int probeStandIn = 0;
  std::string ini = "/tmp/x/Config.ini";
  SGameSettings record{};
};

// A page with one label whose overrides append their names to a string, so a test can check both
// that they ran and in which order.
class TestPage : public TabDialogTemplate {
 public:
  TestPage() : TabDialogTemplate(130) {}
  bool CreateControls() override {
    return version.Create(this, kVersionLabelId, RectXYWH(0, 0, 50, 10), kWsChild | kWsVisible);
  }
  bool InitPage() override { return AttachToMainDialog(); }
  bool LoadFromSettingsRecord() override {
    calls += "load ";
    return true;
  }
  bool UpdateTexts() override {
    calls += "texts ";
    UpdateVersionLabel();
    return true;
  }
  void RestoreDefaults() override {}
  std::string calls;
  CTransparentStatic version;
};

// Attaching needs a created page with a host as parent, and the language has to be switched before
// it, since the label's text is built during the attach. The font is likewise set before InitPage,
// because the label is expected to carry it afterwards.
TEST(TabPages, AttachCopiesFromTheMainWindow) {
  TestMain main;
  main.Create(nullptr, 102, RectXYWH(0, 0, 844, 514), kWsVisible);
  ASSERT_TRUE(main.tables.LoadEmbedded());
  ASSERT_TRUE(main.tables.SwitchLanguage(21));
  TestPage page;
  EXPECT_EQ(page.m_pDevprobe, nullptr);
  EXPECT_TRUE(page.m_ConfigIniPath.empty());
  ASSERT_TRUE(page.CreatePage(&main, RectXYWH(0, 0, 820, 302)));
  page.m_pFont = DialogArt().Font(kFontLarge);
  ASSERT_TRUE(page.InitPage());
  // One string checks three things: the record is loaded before the texts are updated, each
  // happens once, and nothing else was logged.
  EXPECT_EQ(page.calls, "load texts ");
  EXPECT_EQ(page.m_pLocalizator, &main.tables);
  EXPECT_EQ(page.m_ConfigIniPath, main.ini);
  EXPECT_EQ(page.m_pDevprobe, main.GetDevprobe());
  EXPECT_EQ(page.m_pMainDialog, static_cast<ISettingsHost*>(&main));
  EXPECT_EQ(page.version.GetWindowText(), u"v1.0 Polish");
  EXPECT_EQ(page.version.GetFont(), page.m_pFont);
  EXPECT_EQ(page.version.GetExStyle() & kWsExNoParentNotify, kWsExNoParentNotify);
  // Without a parent (or one that is no settings dialog) nothing changes.
  TestPage orphan;
  // Two ways to fail: a page with no parent at all, and one whose parent is a window but not an
  // ISettingsHost. Both must return false, and the first also shows that no load or text update
  // ran.
  orphan.Create(nullptr, 130, RectXYWH(0, 0, 10, 10), 0);
  EXPECT_FALSE(orphan.AttachToMainDialog());
  EXPECT_EQ(orphan.calls, "");
  EXPECT_EQ(orphan.m_pLocalizator, nullptr);
  CDialogSK plain;
  plain.Create(nullptr, 1, RectXYWH(0, 0, 10, 10), 0);
  TestPage stray;
  stray.CreatePage(&plain, RectXYWH(0, 0, 5, 5));
  EXPECT_FALSE(stray.AttachToMainDialog());
}

// Expected positions are the target inside the area minus the page's own starting offset. In the
// fourth case the area is 300 by 100 and the page 100 by 50, so centring gives 10 + 100 = 110 and
// 20 + 25 = 45, less the start of 5 and 7. Uncentred, the target is the area's corner: 10 - 5 = 5
// and 20 - 7 = 13.
TEST(TabPages, AddPagePlacesPages) {
  const struct {
    bool centre;
    Rect area;
    Rect page;  // where the page starts, in the parent
    Point expected;
  } kCases[] = {
      {true, {0, 145, 844, 447}, RectXYWH(0, 0, 820, 302), {12, 145}},
      {true, {0, 0, 300, 100}, RectXYWH(0, 0, 401, 100), {-50, 0}},   // toward zero, not -51
      {true, {0, 0, 300, 100}, RectXYWH(0, 0, 299, 99), {0, 0}},
      {true, {10, 20, 310, 120}, RectXYWH(5, 7, 100, 50), {110 - 5, 45 - 7}},
      {false, {10, 20, 310, 120}, RectXYWH(5, 7, 100, 50), {5, 13}},
  };
  for (const auto& c : kCases) {
    CDialogSK main;
    main.Create(nullptr, 1, RectXYWH(0, 0, 844, 514), kWsVisible);
    CDialogSK page;
    page.Create(&main, 2, c.page, kWsChild);
    CSubFormCollection frame;
    frame.m_Area = c.area;
    frame.m_Centre = c.centre;
    ASSERT_TRUE(frame.AddPage(&page));
    EXPECT_EQ(page.GetRect().left, c.expected.x) << c.area.Width() << " " << c.page.Width();
    EXPECT_EQ(page.GetRect().top, c.expected.y);
    EXPECT_EQ(page.GetRect().Width(), c.page.Width());
  }
  CSubFormCollection frame;
  CDialogSK unmade;
  EXPECT_FALSE(frame.AddPage(nullptr));
  // A dialog object whose window was never created is refused just like null, and neither may be
  // counted as a page.
  EXPECT_FALSE(frame.AddPage(&unmade));
  EXPECT_EQ(frame.GetPageCount(), 0);
}

TEST(TabPages, ShowPageShowsOneAtATime) {
  CDialogSK main;
  main.Create(nullptr, 1, RectXYWH(0, 0, 100, 100), kWsVisible);
  WindowHost host(&main);
  CDialogSK pages[5];
  CSubFormCollection frame;
  frame.m_Centre = true;
  frame.m_Area = {0, 0, 100, 100};
  for (auto& p : pages) {
    p.Create(&main, 0, RectXYWH(0, 0, 10, 10), kWsChild);
    frame.AddPage(&p);
  }
  // Gives one digit per page in order, so a single comparison catches a page left visible as well
  // as one not shown.
  auto shown = [&] {
    std::string s;
    for (auto& p : pages) s += p.IsShown() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(frame.GetCurrentPage(), -1);
  EXPECT_EQ(shown(), "00000");
  const struct {
    int index;
    bool result;
    const char* after;
    int current;
  } kSteps[] = {
      {0, true, "10000", 0}, {2, true, "00100", 2}, {2, true, "00100", 2},  // the same page again
      {5, false, "00100", 2}, {-1, false, "00100", 2}, {4, true, "00001", 4},
  };
  // The steps build on each other: an index out of range must leave both the visible page and the
  // current index as the step before left them.
  for (const auto& s : kSteps) {
    EXPECT_EQ(frame.ShowPage(s.index), s.result) << s.index;
    EXPECT_EQ(shown(), s.after) << s.index;
    EXPECT_EQ(frame.GetCurrentPage(), s.current) << s.index;
  }
  // A page whose window is gone: shown no more, and the current one stays hidden.
  pages[1].DestroyWindow();
  // The call fails, yet the current index still moves to 1 and page 4 is hidden. That state is
  // what makes the next call fail too.
  EXPECT_FALSE(frame.ShowPage(1));
  EXPECT_EQ(frame.GetCurrentPage(), 1);
  EXPECT_EQ(shown(), "00000");
  EXPECT_FALSE(frame.ShowPage(0));  // the current page has no window
}

TEST(TabPages, OwnedPagesAreDestroyedWithTheFrame) {
  CDialogSK main;
  main.Create(nullptr, 1, RectXYWH(0, 0, 100, 100), kWsVisible);
  {
    CSubFormCollection frame;
    // With this flag the frame takes over the heap pages, so the test itself never deletes them.
    // The main window is declared outside the block so that its child list can be read after the
    // frame is gone.
    frame.m_OwnsPages = true;
    for (int i = 0; i < 2; ++i) {
      auto* p = new CDialogSK;
      p->Create(&main, i, RectXYWH(0, 0, 10, 10), kWsChild);
      frame.AddPage(p);
    }
    EXPECT_EQ(main.Children().size(), 2u);
  }
  EXPECT_TRUE(main.Children().empty());
}

TEST(TabPages, DescriptionComboFillsItsLabelOnFocus) {
  CDialogSK main;
  main.Create(nullptr, 1, RectXYWH(0, 0, 200, 100), kWsVisible);
  WindowHost host(&main);
  CTransparentStatic description;
  description.Create(&main, 2, RectXYWH(0, 60, 200, 20), kWsChild | kWsVisible, u"before");
  CKD_ComboBoxWithDescription plain, described;
  plain.Create(&main, 3, RectXYWH(0, 0, 90, 20), kWsChild | kWsVisible);
  described.Create(&main, 4, RectXYWH(100, 0, 90, 20), kWsChild | kWsVisible);
  plain.SetFocus();
  EXPECT_EQ(description.GetWindowText(), u"before");
  described.SetDescription(&description, u"Number of independent voices in game.");
  described.SetFocus();
  EXPECT_EQ(description.GetWindowText(), u"Number of independent voices in game.");
  description.SetWindowText(u"changed");
  // The focus has to leave the described combo first, so that coming back is a fresh focus change
  // that writes the text over "changed".
  plain.SetFocus();
  described.SetFocus();
  EXPECT_EQ(description.GetWindowText(), u"Number of independent voices in game.");
  described.SetDescription(&description, u"second");
  plain.SetFocus();
  // The point lies in the described combo, which spans 100 to 190 across and 0 to 20 down.
  host.MouseDown(150, 10);  // a click focuses it too
  EXPECT_EQ(description.GetWindowText(), u"second");
}

}  // namespace
