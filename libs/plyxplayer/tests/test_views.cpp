// Views, plug-ins and callback interfaces binding the objects a movie
// places; transitions judged, chosen and raised; the process-wide label.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlugin.h"
#include "libs/plyxplayer/ZPluginView.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

using namespace plyxtest;

namespace {

class Behaviour : public CKD_ZDefaultTransitionBehaviour {
 public:
  int Judge(const char* name) override {
    auto it = answers.find(name);
    return it == answers.end() ? fallback : it->second;
  }
  bool Raise(const char* name) override {
    raised.push_back(name);
    return true;
  }
  std::map<std::string, int> answers;
  int fallback = 0;  // for names not listed
  std::vector<std::string> raised;
};

class Widget : public CKD_ZFrameInterface {
 public:
  using CKD_ZFrameInterface::CKD_ZFrameInterface;
  void OnFrame(float) override { ++frames; }
  bool OnFrameLabel(const char* label) override {
    labels.push_back(label);
    return true;
  }
  void OnBind() override {
    CKD_ZFrameInterface::OnBind();
    ++binds;
  }
  int frames = 0, binds = 0;
  std::vector<std::string> labels;
};

class TestView : public CKD_ZPluginView {
 public:
  using CKD_ZPluginView::CKD_ZPluginView;
  int OnTransition(SKD_ZTransition* t) override {
    const int plugins = CKD_ZPluginView::OnTransition(t);
    if (plugins != -1) return plugins;
    auto it = answers.find(t->name);
    return it == answers.end() ? -1 : it->second;
  }
  bool IsReady() override { return ready && CKD_ZPluginView::IsReady(); }
  bool OnTransitionEnd(SKD_ZTransition* t) override {
    ended.push_back(t->name);
    return false;
  }
  std::map<std::string, int> answers;
  bool ready = true;
  std::vector<std::string> ended;
};

class AnsweringPlugin : public CKD_ZPlugin {
 public:
  explicit AnsweringPlugin(int a) : answer(a) {}
  int OnTransition(SKD_ZTransition*) override {
    ++asked;
    return answer;
  }
  int answer, asked = 0;
};

class Views : public PlyxFixture {
 protected:
  // The movie and its view go before the plug-ins a test made.
  void CloseMovie() {
    m_movie.reset();
    m_view.reset();
  }
  void SetUp() override {
    PlyxFixture::SetUp();
    CKD_ZView::ClearGlobalLabel();
    Player().SetTransitionBehaviour(&m_behaviour);
  }
  void TearDown() override {
    m_movie.reset();
    m_view.reset();
    PlyxFixture::TearDown();
  }
  // Frames 1..n labelled "F<n>"; "BTN_Ok" placed in frame 1, a sprite
  // "spr" whose second frame has the label "SPRITE_LABEL", and extra labels.
  CKD_ZFlashFile& Open(int frames, const std::vector<std::pair<int, std::string>>& labels = {}) {
    CloseMovie();
    CMwfTimelineWriter sprite;
    sprite.ShowFrame();
    sprite.FrameLabel("SPRITE_LABEL");
    sprite.ShowFrame();
    CMwfTimelineWriter t;
    t.DefineSprite(1, sprite);
    t.DefineSprite(2, EmptySprite(1));
    t.PlaceObject2(Named(PlaceNew(1, 1), "spr"));
    t.PlaceObject2(Named(PlaceNew(2, 2), "BTN_Ok"));
    for (int i = 1; i <= frames; ++i) {
      for (const auto& l : labels)
        if (l.first == i) t.FrameLabel(l.second);
      t.ShowFrame();
    }
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    EXPECT_TRUE(m_movie->OpenFromMemory("v.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    m_view.reset(new TestView(m_movie.get()));
    for (CKD_ZPlugin* p : m_plugins) m_view->AddPlugin(p);
    m_movie->SetView(m_view.get(), 0);
    return *m_movie;
  }
  // Opens the movie the timeline makes, under a view with the test's
  // plug-ins, and plays its first frame.
  bool OpenTimeline(const CMwfTimelineWriter& t) {
    CloseMovie();
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    if (!m_movie->OpenFromMemory("t.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size()))) return false;
    m_view.reset(new TestView(m_movie.get()));
    for (CKD_ZPlugin* p : m_plugins) m_view->AddPlugin(p);
    m_movie->SetView(m_view.get(), 0);
    m_movie->Frame(0);
    return true;
  }
  CKD_ZTransitionMng& Transitions() { return *m_movie->GetTransitionMng(); }
  void Step() { m_movie->Frame(1.0f / 30.0f); }

  ReportLog m_log;
  Behaviour m_behaviour;
  std::vector<CKD_ZPlugin*> m_plugins;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<CKD_ZFlashFile> m_movie;
  std::unique_ptr<TestView> m_view;
};

TEST_F(Views, PluginInterfacesBindPlacedObjectsByName) {
  // An unnamed plug-in hears every object; its chained widget binds the
  // one of its name, letter case aside, and hears its frames and labels.
  Widget widget("btn_ok");
  CKD_ZPlugin listener;
  listener.GetInterface().Link(&widget);
  m_plugins = {&listener};
  widget.SetVisible(false);
  CKD_ZFlashFile& movie = Open(5);
  movie.Frame(0);
  CKD_ZPlacedObj* button = movie.GetDisplayList()->FindByName("BTN_Ok");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(widget.GetPlacedObj(), button);
  EXPECT_EQ(widget.binds, 1);
  EXPECT_FALSE(button->IsVisible());  // the wish applied at binding
  EXPECT_EQ(widget.GetView(), m_view.get());
  widget.SetVisible(true);
  EXPECT_TRUE(button->IsVisible());
  Step();
  EXPECT_GE(widget.frames, 1);

  // Binding again to the same object changes nothing; another object of
  // that name takes the widget from the first.
  m_log.Clear();
  EXPECT_TRUE(widget.Bind(button));
  EXPECT_TRUE(m_log.Contains("It's not an error"));
  EXPECT_EQ(widget.binds, 1);
  movie.GetDisplayList()->FreeObject(button);
  EXPECT_EQ(widget.GetPlacedObj(), nullptr);
  EXPECT_FALSE(widget.IsInitialised());
  CloseMovie();
}

TEST_F(Views, SpriteLabelsGoToTheWidgetOfTheirInstance) {
  Widget sprite("SPR");
  CKD_ZPlugin listener;
  listener.GetInterface().Link(&sprite);
  m_plugins = {&listener};
  CKD_ZFlashFile& movie = Open(5, {{2, "MAIN_LABEL"}});
  movie.Frame(0);
  Step();
  EXPECT_EQ(sprite.labels, std::vector<std::string>({"SPRITE_LABEL"}));
  CloseMovie();
}

TEST_F(Views, PluginsAnswerTransitionsInOrder) {
  AnsweringPlugin none(-1), refuses(0), accepts(1);
  m_plugins = {&none, &refuses, &accepts};
  Open(5);
  EXPECT_FALSE(Transitions().AddTransition("ANY", 40, nullptr));
  EXPECT_EQ(none.asked, 1);
  EXPECT_EQ(refuses.asked, 1);
  EXPECT_EQ(accepts.asked, 0);  // a refusal ends the search
  EXPECT_EQ(Transitions().GetPendingCount(), 0);

  CKD_ZPluginView empty(m_movie.get());
  SKD_ZTransition t;
  t.Set("X", 1, nullptr);
  EXPECT_EQ(empty.OnTransition(&t), -1);
  EXPECT_TRUE(empty.IsReady());
  CloseMovie();
}

TEST_F(Views, TheHighestCodeRunsAndTheOthersAreDropped) {
  m_behaviour.answers = {{"LOW", 1}, {"HIGH", 1}};
  Open(20);
  m_movie->Frame(0);
  EXPECT_TRUE(Transitions().AddTransition("LOW", 60, nullptr));
  EXPECT_TRUE(Transitions().AddTransition("HIGH", 100, nullptr));
  EXPECT_TRUE(m_movie->GetNavigation()->IsTransitionPending());
  Step();
  EXPECT_EQ(m_behaviour.raised, std::vector<std::string>({"HIGH"}));
  EXPECT_EQ(m_view->ended, std::vector<std::string>({"HIGH"}));
  EXPECT_EQ(Transitions().GetPendingCount(), 0);
  EXPECT_FALSE(m_movie->GetNavigation()->IsTransitionPending());
}

TEST_F(Views, QueueLimitsAndNames) {
  m_behaviour.answers = {{"REFUSED", 0}};
  m_behaviour.fallback = 1;
  Open(5);
  m_view->answers = {{"REFUSED", 0}};
  struct Case {
    const char* name;
    bool queued;
  } cases[] = {{"REFUSED", false}, {"THIS_EVENT_NAME_IS_32_CHARACTERS", false}};
  for (const Case& c : cases) EXPECT_EQ(Transitions().AddTransition(c.name, 40, nullptr), c.queued) << c.name;
  EXPECT_TRUE(m_log.Contains("is too long"));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(Transitions().AddTransition(("E" + std::to_string(i)).c_str(), 40, nullptr));
  // The 21st is lost, and the caller is told so.
  EXPECT_FALSE(Transitions().AddTransition("E20", 40, nullptr));
  EXPECT_TRUE(m_log.Contains("Free slot not found"));
  EXPECT_EQ(Transitions().GetPendingCount(), 20);
}

TEST_F(Views, ExitAnimationsWaitForTheViewAndEndWithTheMovie) {
  struct Case {
    const char* name;
    int navigationIndex;
    std::vector<std::pair<int, std::string>> labels;
    int frameAfter;  // where the exit animation starts (0: nothing moved)
  } cases[] = {
      {"FRM_<name>_EXIT first", -1, {{6, "FRM_NAV_EXIT"}, {8, "FRM_PCBTN_BACK_EXIT"}}, 8},
      {"else FRM_NAV_EXIT", -1, {{6, "FRM_NAV_EXIT"}}, 6},
      {"a navigation index names its own exit", 2, {{6, "FRM_NAV_EXIT"}, {7, "FRM_NAV_EXIT2"}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_behaviour.raised.clear();
    Open(9, c.labels);
    m_view->SetNavigationIndex(c.navigationIndex);
    m_view->answers = {{"PCBTN_BACK", 2}};
    m_view->ready = false;
    m_movie->Frame(0);
    ASSERT_TRUE(Transitions().AddTransition("PCBTN_BACK", 40, nullptr));
    Step();
    Step();
    EXPECT_EQ(m_movie->GetParser()->GetMainFrameCounter(), 3);  // waiting, the movie runs on
    EXPECT_EQ(Transitions().GetAcceptedIndex(), -1);
    m_view->ready = true;
    Step();  // the exit label is sought: its frame shows next
    Step();
    EXPECT_EQ(m_movie->GetParser()->GetMainFrameCounter(), c.frameAfter);
    EXPECT_FALSE(m_movie->IsInputEnabled());
    EXPECT_TRUE(m_behaviour.raised.empty());
    for (int i = 0; i < 10 && m_behaviour.raised.empty(); ++i) Step();
    EXPECT_EQ(m_behaviour.raised, std::vector<std::string>({"PCBTN_BACK"}));
    EXPECT_TRUE(m_movie->GetNavigation()->IsEnded());
  }
}

TEST_F(Views, WithoutAnExitAnimationTheEventIsRaisedOnce) {
  // No exit label: a page held on its frame by a stop would never reach
  // its end, so the event goes at once, or when a page asked while it
  // played comes to rest on a stop; a playing page goes at its end.
  // Either way the event is raised once, however long the movie runs on.
  struct Case {
    const char* name;
    int stopFrame;     // the frame whose stop holds the movie; -1: none
    int stepsToRaise;  // after the view is ready
  } cases[] = {{"held by a stop", 0, 1}, {"playing to its end", -1, 4}, {"coming to rest on a stop", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseMovie();
    m_behaviour.raised.clear();
    CMwfTimelineWriter t;
    t.DefineSprite(1, EmptySprite(1));
    t.PlaceObject2(Named(PlaceNew(1, 1), "BTN_Ok"));
    for (int i = 0; i < 4; ++i) {
      if (i == c.stopFrame) MwfRecords::DoAction(t, CMwfActionWriter().Code(0x07));
      t.ShowFrame();
    }
    m_bytes = CMwfWriter::Movie(SMwfHeader(), t);
    m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
    ASSERT_TRUE(m_movie->OpenFromMemory("e.mwf", m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    m_view.reset(new TestView(m_movie.get()));
    m_movie->SetView(m_view.get(), 0);
    m_view->answers = {{"END_RACE", 2}};
    m_movie->Frame(0);
    ASSERT_TRUE(Transitions().AddTransition("END_RACE", 60, nullptr));
    for (int i = 1; i < c.stepsToRaise; ++i) {
      Step();
      EXPECT_TRUE(m_behaviour.raised.empty()) << "step " << i;
    }
    Step();
    EXPECT_EQ(m_behaviour.raised, std::vector<std::string>({"END_RACE"}));
    EXPECT_TRUE(m_movie->GetNavigation()->IsEnded());
    for (int i = 0; i < 8; ++i) Step();
    EXPECT_EQ(m_behaviour.raised.size(), 1u);
  }
  CloseMovie();
}

TEST_F(Views, TheGlobalLabelIsTakenOnceAndRaisedByViews) {
  m_behaviour.answers = {{"LOADED", 1}};
  Open(10);
  m_movie->Frame(0);
  EXPECT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, "EVENT", "LOADED"));
  EXPECT_FALSE(CKD_ZView::PostGlobalLabel(nullptr, "EVENT", "OTHER"));
  ASSERT_NE(CKD_ZView::GetGlobalLabel(), nullptr);
  Step();
  EXPECT_EQ(CKD_ZView::GetGlobalLabel(), nullptr);
  EXPECT_EQ(m_behaviour.raised, std::vector<std::string>({"LOADED"}));
  EXPECT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, "EVENT", "OTHER"));  // free again
}

TEST_F(Views, LayoutPlaceholdersMoveAWidePageIntoTheNarrowFrame) {
  // The page is 1280 wide with its 4:3 frame from x = 160: on a 4:3
  // display that frame starts at the screen's left edge and the wide
  // centre moves with it; on a wide display nothing moves.
  struct Case {
    float screenWidth;
    float narrowX, wideX;  // on screen
  } cases[] = {{960, 0, 0}, {1280, 160, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    CKD_ZDisplayList::SetMenuScreenSize(c.screenWidth, 720);
    CloseMovie();
    CMwfTimelineWriter t;
    t.DefineSprite(1, EmptySprite(1));
    t.PlaceObject2(Named(PlaceNew(1, 1, 0, 0), "LAYOUT_C_169"));
    t.PlaceObject2(Named(PlaceNew(2, 1, 160, 0), "LAYOUT_C_43"));
    t.ShowFrame();
    t.ShowFrame();
    ASSERT_TRUE(OpenTimeline(t));
    CKD_ZPlacedObj* wide = m_movie->GetDisplayList()->FindByName("LAYOUT_C_169");
    CKD_ZPlacedObj* narrow = m_movie->GetDisplayList()->FindByName("LAYOUT_C_43");
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(m_view->GetLayoutInterface(CKD_ZView::kCentre169).GetPlacedObj(), wide);
    EXPECT_EQ(m_view->GetLayoutInterface(CKD_ZView::kCentre43).GetPlacedObj(), narrow);
    EXPECT_FALSE(narrow->IsActive());  // the 4:3 placeholders are made inactive
    wide->UpdateWorldMatrix();
    narrow->UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(narrow->GetWorldMatrix().m[3][0], c.narrowX);
    EXPECT_FLOAT_EQ(wide->GetWorldMatrix().m[3][0], c.wideX);
  }
  CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
  CloseMovie();
}

TEST_F(Views, NamedItemsInsideALayoutGroupBindAndMoveWithIt) {
  // A corner overlay's items sit in the left group: the widget of a named
  // item inside it binds as any other, and on a 4:3 menu screen (the
  // page centred, stage x 160 at the screen's left edge) the item keeps
  // its distance from the screen's left edge instead of leaving it.
  struct Case {
    float screenWidth;
    float itemX;  // on screen; -120 on the narrow screen without the group's move
  } cases[] = {{960, 40}, {1280, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    CKD_ZDisplayList::SetMenuScreenSize(c.screenWidth, 720);
    Widget widget("TXT_lap");
    CKD_ZPlugin listener;
    listener.GetInterface().Link(&widget);
    m_plugins = {&listener};
    CMwfTimelineWriter group;
    group.PlaceObject2(Named(PlaceNew(1, 1, 40, 10), "TXT_lap"));
    group.ShowFrame();
    CMwfTimelineWriter t;
    t.DefineSprite(1, EmptySprite(1));
    t.DefineSprite(2, group);
    t.PlaceObject2(Named(PlaceNew(1, 2, 0, 0), "LAYOUT_L_169"));
    t.PlaceObject2(Named(PlaceNew(2, 1, 160, 0), "LAYOUT_L_43"));
    t.ShowFrame();
    t.ShowFrame();
    ASSERT_TRUE(OpenTimeline(t));
    CKD_ZPlacedObj* item = widget.GetPlacedObj();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(widget.binds, 1);
    item->UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(item->GetWorldMatrix().m[3][0], c.itemX);
    EXPECT_FLOAT_EQ(item->GetWorldMatrix().m[3][1], 10);
    CloseMovie();
    m_plugins.clear();
  }
  CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
}

TEST(Transition, RecordTests) {
  SKD_ZTransition t;
  ASSERT_TRUE(t.Set("BTN_12", 40, nullptr));
  int index = -5;
  EXPECT_TRUE(t.MatchPrefix("btn_", 4, &index));
  EXPECT_EQ(index, 11);
  EXPECT_FALSE(t.MatchPrefix("TAB_", 4, &index));
  EXPECT_FALSE(t.Set("A_NAME_OF_EXACTLY_THIRTY_TWO_CHS", 1, nullptr));
  EXPECT_STREQ(t.name, "BTN_12");
}

}  // namespace
