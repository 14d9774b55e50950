// Focus and navigation: the default focus, scripted key presses moving the
// focus between objects by the ray search, wrapping, shortcut buttons,
// the page consuming input, disabled pads and the hand-over of a hidden
// focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"
#include "libs/plyxplayer/tests/TextPageSupport.h"

using namespace plyxtest;

namespace {

class ConsumeAll : public IKD_ZNavigationListener {
 public:
  bool OnInput(const SInputMessage*) override {
    ++seen;
    return false;
  }
  int seen = 0;
};

// A page of navigable objects, each a 100 x 30 box:
//   TOP (100, 100)            SIDE (400, 200)
//   DEFAULT_MIDDLE (100, 200)
//   BOTTOM (100, 300)
//   PCBTN_BACK (100, 400)
class Navigation : public TextPage {
 public:
  void SetUp() override {
    TextPage::SetUp();
    m_input.SetSource(&m_fake);
    m_fake.connected[1] = false;
    Player().SetInputMng(&m_input);
    CMwfTimelineWriter t;
    t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(Field(1, 100, 30, nullptr)));
    t.ShowFrame();
    Open(t);
    m_input.OnEvent(nullptr, 0, 0);
    Build();
  }
  void Build() {
    struct {
      const char* name;
      float x, y;
    } objects[] = {{"TOP", 100, 100},  {"DEFAULT_MIDDLE", 100, 200}, {"BOTTOM", 100, 300},
                   {"SIDE", 400, 200}, {"PCBTN_BACK", 100, 400}};
    CKD_ZDisplayList* list = m_movie->GetDisplayList();
    uint16_t depth = 1;
    for (const auto& o : objects) {
      CKD_ZPlacedObj* p = list->NewObject(depth++, nullptr, list->UpdateBuffer(), true);
      ASSERT_NE(nullptr, p);
      p->SetCharacter(1);
      p->SetMatrix(ORV::GMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, o.y, 0, 1));
      p->SetName(o.name);
      p->Init();
    }
  }
  void TearDown() override {
    Player().SetInputMng(nullptr);
    TextPage::TearDown();
  }
  CKD_ZNavigationMng* Nav() { return m_movie->GetNavigation(); }
  CKD_ZNavigationObj* Obj(const char* name) { return static_cast<CKD_ZNavigationObj*>(Placed(name)); }
  std::string Focus() {
    CKD_ZNavigationObj* f = Nav()->GetFocus();
    return f ? f->GetName() : "none";
  }
  // One game frame: the input devices read, then the navigation run.
  void Step() {
    m_input.Update(1.0f / 60.0f);
    Nav()->Frame();
  }
  // One key pressed for one game frame, then released for one.
  void Key(int action, int pad = 0) {
    m_fake.Set(pad, action, 127);
    Step();
    m_fake.Set(pad, action, 0);
    Step();
  }
  // The button shown pressed, "none" when no button is.
  std::string Pressed() {
    std::string pressed = "none";
    for (const char* n : {"TOP", "MIDDLE", "BOTTOM", "SIDE", "PCBTN_BACK"})
      if (Obj(n)->GetState() == CKD_ZNavigationObj::kPressed) pressed = n;
    return pressed;
  }

  FakeMenuInput m_fake;
  CKD_ZInputMng m_input;
};

TEST_F(Navigation, ScriptedKeysMoveTheFocusBetweenObjects) {
  Nav()->Frame();
  EXPECT_EQ("MIDDLE", Focus());  // the "DEFAULT_" prefix is dropped
  EXPECT_EQ(CKD_ZNavigationObj::kFocused, Obj("MIDDLE")->GetState());
  const struct {
    int action;
    const char* focus;
  } script[] = {
      {CKD_ZInputMng::kPovDown, "BOTTOM"},
      {CKD_ZInputMng::kJoy1Down, "BOTTOM"},  // nothing below but a shortcut button
      {CKD_ZInputMng::kPovUp, "MIDDLE"},
      {CKD_ZInputMng::kPovRight, "SIDE"},
      {CKD_ZInputMng::kPovDown, "SIDE"},     // BOTTOM lies beside the line through SIDE
      {CKD_ZInputMng::kPovLeft, "MIDDLE"},
      {CKD_ZInputMng::kPovUp, "TOP"},
      {CKD_ZInputMng::kJoy2Down, "TOP"},     // the second stick does not navigate
  };
  for (const auto& s : script) {
    Key(s.action);
    EXPECT_EQ(s.focus, Focus()) << int(s.action);
  }
  EXPECT_EQ(CKD_ZNavigationObj::kNormal, Obj("MIDDLE")->GetState());

  // OK presses the focused object; CANCEL the back shortcut.
  m_fake.Set(0, CKD_ZInputMng::kOk, 127);
  Step();
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, Obj("TOP")->GetState());
  m_fake.Set(0, CKD_ZInputMng::kOk, 0);
  m_input.Update(1.0f / 60.0f);  // the release alone: with CANCEL it would cancel out
  Key(CKD_ZInputMng::kCancel);
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, Obj("PCBTN_BACK")->GetState());
  EXPECT_EQ("TOP", Focus());
}

TEST_F(Navigation, WrapGoesAroundTheColumn) {
  Nav()->Frame();
  Key(CKD_ZInputMng::kPovDown);
  Key(CKD_ZInputMng::kPovDown);
  EXPECT_EQ("BOTTOM", Focus());
  Nav()->SetWrap(true);
  Obj("BOTTOM")->ResetLinks();
  Key(CKD_ZInputMng::kPovDown);
  EXPECT_EQ("TOP", Focus());
  Key(CKD_ZInputMng::kPovUp);
  EXPECT_EQ("BOTTOM", Focus());
}

TEST_F(Navigation, ThePageAndDisabledPadsCanTakeKeysAway) {
  Nav()->Frame();
  ConsumeAll page;
  Nav()->SetListener(&page);
  Key(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(1, page.seen);
  EXPECT_EQ("MIDDLE", Focus());
  Nav()->SetListener(nullptr);

  m_fake.connected[1] = true;
  m_input.RefreshPadActions(1);
  Key(CKD_ZInputMng::kPovDown, 1);  // pad 1 is not enabled
  EXPECT_EQ("MIDDLE", Focus());
  Nav()->EnablePads(1);  // pad 0 needed and enabled, pad 1 enabled
  EXPECT_TRUE(Nav()->GetPadEnabled(1));
  Key(CKD_ZInputMng::kPovDown, 1);
  EXPECT_EQ("BOTTOM", Focus());
  Nav()->ApplyActivePad(1);
  EXPECT_FALSE(Nav()->GetPadEnabled(0));
  Key(CKD_ZInputMng::kPovUp, 0);
  EXPECT_EQ("BOTTOM", Focus());
  ReportLog log;
  Nav()->SetPadEnabled(4, true);
  EXPECT_TRUE(log.Contains("Index of the pad out of range"));
}

TEST_F(Navigation, AHiddenFocusGoesToTheObjectAtItsPlaceOrTheFirst) {
  Nav()->Frame();
  // Another object under the default one's centre takes the focus.
  CKD_ZDisplayList* list = m_movie->GetDisplayList();
  CKD_ZPlacedObj* under = list->NewObject(10, nullptr, list->UpdateBuffer(), true);
  under->SetCharacter(1);
  under->SetMatrix(ORV::GMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 90, 190, 0, 1));
  under->SetName("UNDER");
  under->Init();
  Obj("MIDDLE")->SetVisible(false);
  Nav()->Frame();
  EXPECT_EQ("UNDER", Focus());
  // Without one there, the first available object.
  Obj("UNDER")->SetVisible(false);
  Nav()->Frame();
  EXPECT_EQ("TOP", Focus());
  // A page without navigable objects has no focus; the back key still works.
  for (const char* name : {"TOP", "BOTTOM", "SIDE"}) Obj(name)->SetEnabled(false);
  Nav()->Frame();
  EXPECT_EQ("none", Focus());
  Key(CKD_ZInputMng::kBack);
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, Obj("PCBTN_BACK")->GetState());
}

TEST_F(Navigation, TheFocusPathSurvivesAPageRebuild) {
  Nav()->Frame();
  Key(CKD_ZInputMng::kPovDown);
  ASSERT_EQ("BOTTOM", Focus());
  Nav()->SaveFocusPath();
  EXPECT_EQ(1, Nav()->GetFocusPathLevels());
  m_movie->GetDisplayList()->ClearUpdateTree();
  Build();
  EXPECT_TRUE(Nav()->SetFocusByPath());
  EXPECT_EQ("BOTTOM", Focus());
  EXPECT_EQ(CKD_ZNavigationObj::kFocused, Obj("BOTTOM")->GetState());

  // Rebuilt with that object disabled: the object under its centre, else
  // the default.
  m_movie->GetDisplayList()->ClearUpdateTree();
  Build();
  Obj("BOTTOM")->SetEnabled(false);
  EXPECT_TRUE(Nav()->SetFocusByPath());
  EXPECT_EQ("MIDDLE", Focus());
}

}  // namespace

namespace {

// Counts what reaches the page and lets it through.
class CountInput : public IKD_ZNavigationListener {
 public:
  bool OnInput(const SInputMessage* m) override {
    if (m->action == CKD_ZInputMng::kOk) ++oks;
    if (m->action == CKD_ZInputMng::kPovDown) ++downs;
    return true;
  }
  int oks = 0, downs = 0;
};

}  // namespace

// A press belongs to the page that saw it go down. Held half a second at
// 60 frames a second: a confirm acts once, a direction repeats on its own
// page, and a key already held when the page came to take input does not
// repeat into it until it has been let go.
TEST_F(Navigation, HeldKeysRepeatOnlyMovesAndOnlyOnThePageThatSawThePress) {
  Nav()->Frame();
  CountInput page;
  Nav()->SetListener(&page);
  auto hold = [&](int action, int frames) {
    m_fake.Set(0, action, 127);
    for (int f = 0; f < frames; ++f) {
      Step();
    }
  };
  auto release = [&](int action) {
    m_fake.Set(0, action, 0);
    Step();
  };
  hold(CKD_ZInputMng::kOk, 30);
  release(CKD_ZInputMng::kOk);
  EXPECT_EQ(page.oks, 1) << "a held confirm pressed again";
  hold(CKD_ZInputMng::kPovDown, 30);
  release(CKD_ZInputMng::kPovDown);
  EXPECT_GT(page.downs, 3) << "a held direction no longer repeats";

  // The keys go down while the page cannot take input (another page had
  // them), and stay held once it can.
  page.oks = page.downs = 0;
  Nav()->SetLocked(true);
  hold(CKD_ZInputMng::kOk, 2);
  m_fake.Set(0, CKD_ZInputMng::kPovDown, 127);
  hold(CKD_ZInputMng::kPovDown, 2);
  Nav()->SetLocked(false);
  hold(CKD_ZInputMng::kPovDown, 30);
  EXPECT_EQ(page.oks, 0);
  EXPECT_EQ(page.downs, 0);
  // Let go and pressed again: the page's own press.
  release(CKD_ZInputMng::kPovDown);
  release(CKD_ZInputMng::kOk);
  hold(CKD_ZInputMng::kOk, 1);
  EXPECT_EQ(page.oks, 1);
  Nav()->SetListener(nullptr);
}

namespace {

// Records what reaches the page and lets it through, or consumes it.
class RecordInput : public IKD_ZNavigationListener {
 public:
  bool OnInput(const SInputMessage* m) override {
    actions.push_back(m->action);
    return pass;
  }
  // What a click on an object the focus never rests on stands for.
  bool OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* as) override {
    if (!pointerObject || !ZIsSameObject(object, pointerObject)) return false;
    *as = pointerAction;
    return true;
  }
  // What the pointer over an object lights.
  bool OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) override {
    if (!overObject || !ZIsSameObject(object, overObject)) return false;
    *focus = overLights;
    return true;
  }
  // What a wheel's notch stands for; the navigation's own reading when the
  // page has none.
  bool OnPointerWheel(bool away, uint8_t* action) override {
    if (!sidewaysWheel) return false;
    *action = away ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight;
    return true;
  }
  std::vector<int> actions;
  bool pass = true;
  const CKD_ZPlacedObj* pointerObject = nullptr;
  SKD_ZPointerAction pointerAction;
  const CKD_ZPlacedObj* overObject = nullptr;
  CKD_ZPlacedObj* overLights = nullptr;
  bool sidewaysWheel = false;
};

}  // namespace

// A click at a point of the menu screen goes to the button under it: a
// navigable one takes the focus and is pressed as by OK, a shortcut is
// pressed as by its own key, and a click beside every button, on a page
// that takes no input, or one the page consumes presses nothing. A click
// is one event: the frame after it presses nothing again.
TEST_F(Navigation, APointerClickPressesTheButtonUnderIt) {
  Nav()->Frame();
  RecordInput page;
  Nav()->SetListener(&page);
  const struct {
    const char* name;
    float x, y;
    bool locked, consumed;
    const char* pressed;  // null: none
    const char* focus;
    int action;           // what the page was offered, -1 none
  } cases[] = {
      {"navigable button", 450, 215, false, false, "SIDE", "SIDE", CKD_ZInputMng::kOk},
      {"its corner", 101, 101, false, false, "TOP", "TOP", CKD_ZInputMng::kOk},
      {"shortcut", 150, 410, false, false, "PCBTN_BACK", "MIDDLE", CKD_ZInputMng::kCancel},
      {"beside every button", 300, 215, false, false, nullptr, "MIDDLE", -1},
      {"just below a button", 150, 332, false, false, nullptr, "MIDDLE", -1},
      {"page locked", 450, 215, true, false, nullptr, "MIDDLE", -1},
      {"page consumes it", 150, 310, false, true, nullptr, "BOTTOM", CKD_ZInputMng::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nav()->SetFocus(Obj("MIDDLE"));
    Nav()->SetLocked(c.locked);
    page.pass = !c.consumed;
    page.actions.clear();
    ZQueuePointerPress(&m_input, c.x, c.y);
    Step();
    EXPECT_EQ(c.pressed ? c.pressed : "none", Pressed());
    EXPECT_EQ(c.focus, Focus());
    EXPECT_EQ(c.action < 0 ? std::vector<int>{} : std::vector<int>{c.action}, page.actions);
    // The next frame brings no click of its own.
    page.actions.clear();
    for (int f = 0; f < 2; ++f)
      for (const char* n : {"TOP", "MIDDLE", "BOTTOM", "SIDE", "PCBTN_BACK"}) Obj(n)->Frame(1.0f / 60.0f);
    Step();
    EXPECT_TRUE(page.actions.empty());
    Nav()->SetLocked(false);
  }
  // A page runs its navigation on its own movie frames: a click waits a
  // few updates for one, but not for a page that comes much later.
  for (const int updates : {3, 20}) {
    SCOPED_TRACE(updates);
    page.actions.clear();
    ZQueuePointerPress(&m_input, 450, 215);
    for (int u = 0; u < updates; ++u) m_input.Update(1.0f / 60.0f);
    Nav()->Frame();
    EXPECT_EQ(updates < 12 ? 1u : 0u, page.actions.size());
  }
  Nav()->SetListener(nullptr);
}

// The page reads a clicked button first where it knows it: what the button
// stands for (an option row's arrow: the row's left or right) reaches the
// page alone, after the focus went where the page asked; the navigation
// never moves the focus for it, nor presses anything, even when the page
// lets the message through. A button the page does not know keeps the
// navigation's own reading.
TEST_F(Navigation, APointerClickThePageKnowsGoesToThePageAsItsMessage) {
  Nav()->Frame();
  RecordInput page;
  Nav()->SetListener(&page);
  Obj("SIDE")->SetEnabled(false);
  constexpr int kFocusOnly = SKD_ZPointerAction::kFocusOnly;
  const struct {
    const char* name;
    const char* clicked;
    bool pageKnowsIt, locked;
    const char* focusFirst;  // null: none asked
    int action;
    const char* focus;       // afterwards
    std::vector<int> offered;
  } cases[] = {
      {"an arrow, focus asked, the page passes it", "SIDE", true, false, "TOP", CKD_ZInputMng::kPovDown, "TOP",
       {CKD_ZInputMng::kPovDown}},
      {"an arrow, no focus asked", "SIDE", true, false, nullptr, CKD_ZInputMng::kPovRight, "MIDDLE",
       {CKD_ZInputMng::kPovRight}},
      {"a row: its focus alone", "BOTTOM", true, false, "BOTTOM", kFocusOnly, "BOTTOM", {}},
      {"a focusable button the page reads", "BOTTOM", true, false, nullptr, CKD_ZInputMng::kPovLeft, "MIDDLE",
       {CKD_ZInputMng::kPovLeft}},
      {"an arrow the page does not know", "SIDE", false, false, "TOP", CKD_ZInputMng::kPovLeft, "MIDDLE", {}},
      {"page locked", "SIDE", true, true, "TOP", CKD_ZInputMng::kPovLeft, "MIDDLE", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nav()->SetFocus(Obj("MIDDLE"));
    Nav()->SetLocked(c.locked);
    page.actions.clear();
    page.pointerObject = c.pageKnowsIt ? Obj(c.clicked) : nullptr;
    page.pointerAction.focus = c.focusFirst ? Obj(c.focusFirst) : nullptr;
    page.pointerAction.action = static_cast<uint8_t>(c.action);
    ORV::GVector2 middle;
    ASSERT_TRUE(Obj(c.clicked)->GetCharacter()->GetMiddlePoint(Obj(c.clicked), &middle));
    ZQueuePointerPress(&m_input, middle.x, middle.y);
    Step();
    EXPECT_EQ(c.offered, page.actions);
    EXPECT_EQ(c.focus, Focus());
    for (const char* n : {"TOP", "MIDDLE", "BOTTOM", "SIDE"})
      EXPECT_NE(CKD_ZNavigationObj::kPressed, Obj(n)->GetState()) << n;
    // One click, one message.
    page.actions.clear();
    Step();
    EXPECT_TRUE(page.actions.empty());
    Nav()->SetLocked(false);
  }
  Nav()->SetListener(nullptr);
}

// The pointer moved over a button: it takes the focus as a key would give
// it, and nothing is pressed or offered to the page; the page says first
// what an object lights (an arrow its row, a carousel's side item
// nothing). Beside every button, on a shortcut, or on a page taking no
// input, the focus stays.
TEST_F(Navigation, PointerMotionFocusesTheButtonUnderIt) {
  Nav()->Frame();
  RecordInput page;
  Nav()->SetListener(&page);
  const struct {
    const char* name;
    float x, y;
    const char* pageReads;  // the object the page has a say on, null: none
    const char* pageLights;
    bool locked;
    const char* focus;
  } cases[] = {
      {"a button", 450, 215, nullptr, nullptr, false, "SIDE"},
      {"its corner", 101, 101, nullptr, nullptr, false, "TOP"},
      {"beside every button", 300, 215, nullptr, nullptr, false, "MIDDLE"},
      {"a shortcut", 150, 410, nullptr, nullptr, false, "MIDDLE"},
      {"page locked", 450, 215, nullptr, nullptr, true, "MIDDLE"},
      {"an arrow lighting its row", 450, 215, "SIDE", "BOTTOM", false, "BOTTOM"},
      {"an item lighting nothing", 150, 115, "TOP", nullptr, false, "MIDDLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nav()->SetFocus(Obj("MIDDLE"));
    Nav()->SetLocked(c.locked);
    page.actions.clear();
    page.overObject = c.pageReads ? Obj(c.pageReads) : nullptr;
    page.overLights = c.pageLights ? Obj(c.pageLights) : nullptr;
    ZQueuePointerMove(&m_input, c.x, c.y);
    Step();
    EXPECT_EQ(c.focus, Focus());
    EXPECT_TRUE(page.actions.empty());
    EXPECT_EQ("none", Pressed());
    Nav()->SetLocked(false);
  }
  Nav()->SetListener(nullptr);
}

// Only motion moves the focus: a pointer resting over a button after the
// keys took the focus away from it leaves it with the keys, and OK then
// presses what the keys lit. A page that could not take the motion (locked
// meanwhile) does not take it later.
TEST_F(Navigation, APointerAtRestLeavesTheFocusToTheKeys) {
  Nav()->Frame();
  ZQueuePointerMove(&m_input, 150, 315);
  Step();
  ASSERT_EQ("BOTTOM", Focus());
  Key(CKD_ZInputMng::kPovUp);
  EXPECT_EQ("MIDDLE", Focus());
  for (int f = 0; f < 30; ++f) {
    Step();
  }
  EXPECT_EQ("MIDDLE", Focus());
  Key(CKD_ZInputMng::kOk);
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, Obj("MIDDLE")->GetState());

  Nav()->SetLocked(true);
  ZQueuePointerMove(&m_input, 450, 215);
  Step();
  Nav()->SetLocked(false);
  Step();
  EXPECT_EQ("MIDDLE", Focus());
}

// Each notch of the wheel reaches the page as a press of the key it stands
// for (up and down, or what the page says), and moves the focus as that key
// does; notches turned before one update all act in it, and the update
// after brings none of them again. A page taking no input takes none.
TEST_F(Navigation, WheelNotchesActAsTheirKeys) {
  Nav()->Frame();
  RecordInput page;
  Nav()->SetListener(&page);
  const struct {
    const char* name;
    std::vector<int> turns;  // queued before one update
    bool sideways, locked;
    std::vector<int> offered;
    const char* focus;
  } cases[] = {
      {"one notch towards the player", {-1}, false, false, {CKD_ZInputMng::kPovDown}, "BOTTOM"},
      {"two notches away, in two turns", {1, 1}, false, false, {CKD_ZInputMng::kPovUp, CKD_ZInputMng::kPovUp}, "TOP"},
      {"turns that cancel out", {2, -2}, false, false, {}, "MIDDLE"},
      {"a sideways page", {-1}, true, false, {CKD_ZInputMng::kPovRight}, "SIDE"},
      {"page locked", {-1}, false, true, {}, "MIDDLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Nav()->SetFocus(Obj("MIDDLE"));
    Nav()->SetLocked(c.locked);
    page.actions.clear();
    page.sidewaysWheel = c.sideways;
    for (int t : c.turns) ZQueuePointerWheel(&m_input, t);
    Step();
    EXPECT_EQ(c.offered, page.actions);
    EXPECT_EQ(c.focus, Focus());
    page.actions.clear();
    Step();
    EXPECT_TRUE(page.actions.empty());
    Nav()->SetLocked(false);
  }
  Nav()->SetListener(nullptr);
}
