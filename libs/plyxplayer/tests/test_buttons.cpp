// Buttons: their records completed into every state, the look of each
// state built as children, and a page driven by scripted keys: the focus
// moves to the second button, Return presses it, its pressed look shows,
// and one frame later its transition goes out with its instance name and
// code 40, with the focus and press sounds along the way; the same page
// shown by the player, preloaded or not, takes keys again when shown anew.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/plyxplayer/MwfButtonWriter.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZView.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"
#include "libs/plyxplayer/tests/TextPageSupport.h"

using namespace plyxtest;

namespace {

class RecordingButtons : public IKD_ZButtonListener {
 public:
  void OnButtonSound(CKD_ZPlacedObj* instance, int entry, uint16_t soundId) override {
    events.push_back(std::string(instance->GetName()) + " sound " + std::to_string(entry) + "/" +
                     std::to_string(soundId));
  }
  void OnButtonTransition(CKD_ZPlacedObj*, const char* name, int code) override {
    events.push_back(std::string("transition ") + name + " " + std::to_string(code));
  }
  std::vector<std::string> events;
};

// A page that hears the keys first (and swallows them while asked to) and
// accepts every transition.
class ButtonRecordingView : public CKD_ZView {
 public:
  using CKD_ZView::CKD_ZView;
  bool OnInput(const SInputMessage* message) override {
    inputs.push_back(message->action);
    return !consume;
  }
  int OnTransition(SKD_ZTransition* transition) override {
    transitions.push_back(std::string(transition->name) + " " + std::to_string(transition->code));
    return 1;
  }
  bool consume = false;
  std::vector<int> inputs;
  std::vector<std::string> transitions;
};

SMwfButtonRecord Record(uint8_t flags, uint16_t character) {
  SMwfButtonRecord r;
  r.flags = flags;
  r.character = character;
  return r;
}

TEST(ButtonFlags, RecordsAreCompletedIntoTheStatesTheyLack) {
  const struct {
    const char* what;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> completed;
  } cases[] = {
      {"up only", {0x01}, {0x0F}},
      {"over without down", {0x01, 0x02}, {0x09, 0x06}},
      {"down without over", {0x01, 0x04}, {0x09, 0x06}},
      {"all states, own hit test", {0x01, 0x02, 0x04, 0x08}, {0x01, 0x02, 0x04, 0x08}},
  };
  for (const auto& c : cases) {
    CKD_ZButton button(1, nullptr);
    uint16_t depth = 1;
    for (uint8_t f : c.flags) {
      SKD_ZButtonRecord r;
      r.flags = f;
      r.depth = depth++;
      button.AddRecord(r);
    }
    button.Init();
    ASSERT_EQ(c.completed.size(), button.GetRecords().size()) << c.what;
    for (size_t i = 0; i < c.completed.size(); ++i)
      EXPECT_EQ(c.completed[i], button.GetRecords()[i].flags) << c.what << " " << i;
  }
}

class Buttons : public TextPage {
 public:
  void SetUp() override {
    TextPage::SetUp();
    m_input.SetSource(&m_fake);
    m_fake.connected[1] = false;
    Player().SetInputMng(&m_input);
    CMwfTimelineWriter t;
    for (uint16_t id : {1, 2, 3}) {
      SMwfEditText f = Field(id, 100, 30, nullptr);
      f.hasColour = true;
      f.colour = 0xFF000000u | (0x40u << (8 * (id - 1)));
      t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(f));
    }
    // A press (over-down to over-up) stops the main timeline.
    SMwfButtonCondAction stop;
    stop.conditions = SKD_ZButtonCondAction::kOverDownToOverUp;
    stop.actions = CMwfActionWriter().Code(0x07).Bytes();
    t.Raw(kTagDefineButton2,
          CMwfButtonWriter::DefineButton2(10, {Record(0x09, 1), Record(0x02, 2), Record(0x04, 3)}, {stop}));
    const uint16_t sounds[4] = {5, 6, 7, 8};
    t.Raw(kTagDefineButtonSound, CMwfButtonWriter::DefineButtonSound(10, sounds));
    t.PlaceObject2(Named(PlaceNew(1, 10, 100, 100), "BTN_one"));
    t.PlaceObject2(Named(PlaceNew(2, 10, 100, 200), "BTN_two"));
    t.PlaceObject2(Named(PlaceNew(3, 10, 100, 300), "BTN_three"));
    t.PlaceObject2(PlaceNew(4, 10, 400, 100));  // no name: no transition
    for (int i = 0; i < 60; ++i) t.ShowFrame();
    Open(t);
    m_wired = m_movie->GetNavigation()->GetButtonListener();
    m_movie->GetNavigation()->SetButtonListener(&m_events);
    m_input.OnEvent(nullptr, 0, 0);
    // Open ran the first frame's records; the movie's own frames go on from here.
    m_movie->GetParser()->Rewind();
  }
  void TearDown() override {
    Player().SetInputMng(nullptr);
    TextPage::TearDown();
  }
  void GameFrame() {
    m_input.Update(1.0f / 30.0f);
    m_movie->Frame(1.0f / 30.0f);
  }
  void Key(int action) {
    m_fake.Set(0, action, 127);
    GameFrame();
    m_fake.Set(0, action, 0);
  }
  CKD_ZNavigationObj* Button(const char* name) { return static_cast<CKD_ZNavigationObj*>(Placed(name)); }
  uint16_t Look(const char* name) {
    CKD_ZPlacedObj* child = Placed(name) ? Placed(name)->GetFirstChild() : nullptr;
    return child ? child->GetCharacterId() : 0;
  }
  std::string Focus() {
    CKD_ZNavigationObj* f = m_movie->GetNavigation()->GetFocus();
    return f ? f->GetName() : "none";
  }

  FakeMenuInput m_fake;
  CKD_ZInputMng m_input;
  RecordingButtons m_events;
  IKD_ZButtonListener* m_wired = nullptr;
  std::unique_ptr<ButtonRecordingView> m_view;
};

TEST_F(Buttons, AScriptedKeyPressMovesTheFocusAndPressesTheSecondButton) {
  GameFrame();
  GameFrame();
  ASSERT_NE(nullptr, Button("BTN_one"));
  EXPECT_EQ("BTN_one", Focus());
  EXPECT_EQ(2, Look("BTN_one"));  // over
  EXPECT_EQ(1, Look("BTN_two"));  // up
  EXPECT_TRUE(m_events.events.empty()) << m_events.events[0];  // the first focus is silent

  Key(CKD_ZInputMng::kPovDown);
  GameFrame();
  EXPECT_EQ("BTN_two", Focus());
  EXPECT_EQ(1, Look("BTN_one"));
  EXPECT_EQ(2, Look("BTN_two"));
  EXPECT_EQ(std::vector<std::string>({"BTN_one sound 0/5", "BTN_two sound 1/6"}), m_events.events);
  m_events.events.clear();

  Key(CKD_ZInputMng::kOk);
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, Button("BTN_two")->GetState());
  GameFrame();
  EXPECT_EQ(3, Look("BTN_two"));  // the pressed look
  EXPECT_EQ(std::vector<std::string>({"BTN_two sound 2/7"}), m_events.events);
  GameFrame();
  EXPECT_EQ(2, Look("BTN_two"));
  EXPECT_EQ(std::vector<std::string>({"BTN_two sound 2/7", "BTN_two sound 3/8", "transition BTN_two 40"}),
            m_events.events);
}

// The movie's own wiring: keys reach the page first, and a press goes to
// the page as a transition and runs the button's actions.
TEST_F(Buttons, ThePageHearsKeysFirstAndAPressRaisesItsTransitionAndActions) {
  m_view.reset(new ButtonRecordingView(m_movie.get()));
  m_movie->SetView(m_view.get(), 0);
  m_movie->GetNavigation()->SetButtonListener(m_wired);
  GameFrame();
  GameFrame();
  ASSERT_EQ("BTN_one", Focus());
  m_view->consume = true;
  Key(CKD_ZInputMng::kPovDown);
  EXPECT_EQ(std::vector<int>({CKD_ZInputMng::kPovDown}), m_view->inputs);
  EXPECT_EQ("BTN_one", Focus());  // swallowed by the page
  GameFrame();
  m_view->consume = false;
  Key(CKD_ZInputMng::kPovDown);
  EXPECT_EQ("BTN_two", Focus());
  Key(CKD_ZInputMng::kOk);
  GameFrame();
  EXPECT_TRUE(m_view->transitions.empty());
  EXPECT_FALSE(m_movie->GetParser()->IsMainStopped());
  GameFrame();
  EXPECT_EQ(std::vector<std::string>({"BTN_two 40"}), m_view->transitions);
  GameFrame();
  EXPECT_TRUE(m_movie->GetParser()->IsMainStopped());
}

TEST_F(Buttons, NavigationOffShowsTheUpLookAndTheHitTestsFollowTheRecords) {
  GameFrame();
  GameFrame();
  m_movie->GetNavigation()->SetInputEnabled(false);
  GameFrame();
  EXPECT_EQ(1, Look("BTN_one"));  // focused, but shown up
  CKD_ZPlacedObj* one = Placed("BTN_one");
  ORV::GVector2 middle;
  ASSERT_TRUE(one->GetCharacter()->GetMiddlePoint(one, &middle));
  EXPECT_FLOAT_EQ(150.0f, middle.x);
  EXPECT_FLOAT_EQ(115.0f, middle.y);
  EXPECT_TRUE(one->GetCharacter()->IsPointInside(one, ORV::GVector2(101, 101)));
  EXPECT_FALSE(one->GetCharacter()->IsPointInside(one, ORV::GVector2(99, 101)));
  ReportLog log;
  EXPECT_FALSE(one->GetCharacter()->GetMiddlePoint(ORV::GMatrix(ORV::IdentityFlag), &middle));
  EXPECT_TRUE(log.Contains("forbidden"));
}

TEST_F(Buttons, EveryCutOfAButtonRecordIsReadSafely) {
  const std::vector<uint8_t> button =
      CMwfButtonWriter::DefineButton2(20, {Record(0x01, 1), Record(0x02, 2), Record(0x0C, 3)});
  const uint16_t sounds[4] = {5, 0, 7, 8};
  const std::vector<uint8_t> sound = CMwfButtonWriter::DefineButtonSound(20, sounds);
  for (size_t n = 0; n <= button.size(); ++n)
    for (size_t m = 0; m <= sound.size(); m += (n == button.size() ? 1 : sound.size())) {
      CMwfTimelineWriter t;
      t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(Field(1, 10, 10, nullptr)));
      t.Raw(kTagDefineButton2, std::vector<uint8_t>(button.begin(), button.begin() + n));
      t.Raw(kTagDefineButtonSound, std::vector<uint8_t>(sound.begin(), sound.begin() + m));
      t.PlaceObject2(Named(PlaceNew(1, 20, 0, 0), "BTN_cut"));
      t.ShowFrame();
      ReportLog quiet;
      Open(t);
      if (n == button.size() && m == sound.size()) {
        CKD_ZButton* b = Character<CKD_ZButton>(20);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(3u, b->GetRecords().size());
        EXPECT_EQ(5, b->GetSound(0));
        EXPECT_EQ(0, b->GetSound(1));
        EXPECT_EQ(8, b->GetSound(3));
      }
    }
}

// The checked-in page (two buttons over text fields, built by mwfbuild):
// its default button has the focus, Down moves it to the second and
// Return raises the second's transition toward the page.
class ButtonsFromSource : public Buttons {
 public:
  void SetUp() override {
    TextPage::SetUp();
    m_input.SetSource(&m_fake);
    Player().SetInputMng(&m_input);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    ASSERT_TRUE(m_movie->Open(PLYX_FIXTURE_DIR "text_page.mwf"));
    m_view.reset(new ButtonRecordingView(m_movie.get()));
    m_movie->SetView(m_view.get(), 0);
    m_input.OnEvent(nullptr, 0, 0);
  }
  std::vector<std::string> Raised() const {
    std::vector<std::string> out;
    for (const std::string& t : m_view->transitions)
      if (t.rfind("MOVIEEND", 0) != 0) out.push_back(t);
    return out;
  }
};

TEST_F(ButtonsFromSource, DownThenReturnMovesTheFocusAndRaisesTheTransition) {
  for (int i = 0; i < 3; ++i) GameFrame();
  ASSERT_EQ("BTN_first", Focus());
  Key(CKD_ZInputMng::kPovDown);
  GameFrame();
  EXPECT_EQ("BTN_second", Focus());
  Key(CKD_ZInputMng::kOk);
  GameFrame();
  GameFrame();
  EXPECT_EQ(std::vector<std::string>({"BTN_second 40"}), Raised());
}

// The checked-in page shown by the player, opened when shown or taken from
// the preload list. A preloaded page is recycled when it closes and shown
// again for the next load of its name: whatever its last showing left in
// its navigation (a transition taken, a lock, a pad of its own), the next
// showing takes keys from the default pad like a page opened afresh.
class PlayerPages : public TextPage {
 public:
  void SetUp() override {
    TextPage::SetUp();
    s_pages = this;
    m_input.SetSource(&m_fake);
    m_fake.connected[1] = false;
    Player().SetInputMng(&m_input);
    m_input.OnEvent(nullptr, 0, 0);
  }
  void TearDown() override {
    m_player.reset();
    m_views.clear();
    s_pages = nullptr;
    TextPage::TearDown();
  }
  static CKD_ZView* MakeView(CKD_ZFlashFile* movie, const char*) {
    s_pages->m_views.emplace_back(new ButtonRecordingView(movie));
    return s_pages->m_views.back().get();
  }
  int Show() { return Player().Load(PLYX_FIXTURE_DIR "text_page.mwf", 0, &MakeView, 0, 0); }
  void GameFrame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }
  void Key(int action) {
    m_fake.Set(0, action, 127);
    GameFrame();
    m_fake.Set(0, action, 0);
    GameFrame();
  }
  std::string Focus(int id) {
    CKD_ZFlashFile* movie = Player().GetFlashFile(id);
    CKD_ZNavigationObj* f = movie ? movie->GetNavigation()->GetFocus() : nullptr;
    return f ? f->GetName() : "none";
  }
  // Down moves the focus to the second button and Return raises its
  // transition toward the page's view.
  void ExpectTakesKeys(int id, const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < 3; ++i) GameFrame();
    ASSERT_EQ("BTN_first", Focus(id));
    Key(CKD_ZInputMng::kPovDown);
    EXPECT_EQ("BTN_second", Focus(id));
    Key(CKD_ZInputMng::kOk);
    GameFrame();
    std::vector<std::string> raised;
    for (const std::string& t : m_views.back()->transitions)
      if (t.rfind("MOVIEEND", 0) != 0) raised.push_back(t);
    EXPECT_EQ(std::vector<std::string>({"BTN_second 40"}), raised);
  }

  static PlayerPages* s_pages;
  FakeMenuInput m_fake;
  CKD_ZInputMng m_input;
  std::vector<std::unique_ptr<ButtonRecordingView>> m_views;
};
PlayerPages* PlayerPages::s_pages = nullptr;

TEST_F(PlayerPages, APageTakesKeysAgainWhateverItsLastShowingLeft) {
  const struct {
    const char* left;
    std::function<void(CKD_ZFlashFile*)> leave;
  } leftovers[] = {
      {"input switched off, as a taken transition does", [](CKD_ZFlashFile* m) { m->SetInputEnabled(false); }},
      {"paused", [](CKD_ZFlashFile* m) { m->Pause(); }},
      {"navigation locked", [](CKD_ZFlashFile* m) { m->GetNavigation()->SetLocked(true); }},
      {"view updates suspended", [](CKD_ZFlashFile* m) { m->GetNavigation()->SetSuspended(true); }},
      {"only pad 1 enabled", [](CKD_ZFlashFile* m) { m->GetNavigation()->SetEnabledOnlyPad(1); }},
      {"every pad disabled", [](CKD_ZFlashFile* m) { m->GetNavigation()->EnableAllPads(false); }},
  };
  for (bool preloaded : {false, true}) {
    for (const auto& l : leftovers) {
      SCOPED_TRACE(std::string(preloaded ? "preloaded, " : "opened when shown, ") + l.left);
      m_player.reset();
      m_views.clear();
      Player().SetInputMng(&m_input);
      const int preload = preloaded ? Player().LoadInMemory(PLYX_FIXTURE_DIR "text_page.mwf", false) : 0;
      ASSERT_EQ(preloaded, preload != 0);
      const int first = Show();
      ASSERT_NE(0, first);
      ExpectTakesKeys(first, "first showing");
      l.leave(Player().GetFlashFile(first));
      Player().Unload(first);
      Sync();
      const int again = Show();
      ASSERT_NE(0, again);
      EXPECT_EQ(preloaded, Player().GetFlashFile(again)->IsPreloaded());
      EXPECT_EQ(0, Player().GetFlashFile(again)->GetLayer());  // the layer asked for
      ExpectTakesKeys(again, "shown again");
      if (preloaded) Player().UnloadFromMemory(preload);
      Sync();
    }
  }
}

}  // namespace
