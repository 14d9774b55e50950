// The text and button widgets and the multi-state button on a page built
// from a checked-in source: state wished before the movie places anything
// and applied at binding, texts adopting or overriding the movie's, the
// six looks of a multi-state button, and the screen base's PC buttons,
// texts and focus tracking.
#include <gtest/gtest.h>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlugin.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Memory.h"

using namespace menutest;

namespace {

// A plug-in that claims "TXT_info" before the screen's own text can.
class InfoThief : public CKD_ZPlugin {
 public:
  InfoThief() : text("TXT_info") {}
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override { return text.Bind(object); }
  bool OnInput(const SInputMessage*) override {
    ++inputs;
    return true;
  }
  CKD_ZMovieInterface text;
  int inputs = 0;
};

class WidgetScreen : public CVOS_ZView {
 public:
  explicit WidgetScreen(CKD_ZFlashFile* movie)
      : CVOS_ZView(movie),
        m_oTitle("TXT_title"),
        m_oKeep("TXT_keep", "OWN_KEY", 2),
        m_oPlain("TXT_plain"),
        m_oLabelled("BTN_labelled", "TXT_label", "LABEL_KEY", 1),
        m_oHidden("BTN_hidden"),
        m_oMulti("BTN_multi"),
        m_oImage("BTN_image") {
    m_oHidden.SetEnabled(false);
    m_oHidden.Hide();
    m_oImage.Hide();
    m_oPlain.SetTextMode(1, u"0123456789");
    if (steal) AddPlugin(&m_oThief);
    AddPlugin(&m_oMulti);
  }
  bool RegisterObj(CKD_ZPlacedObj* object) override {
    if (CVOS_ZView::RegisterObj(object)) return true;
    for (CKD_ZCallbackInterface* w : {static_cast<CKD_ZCallbackInterface*>(&m_oTitle), static_cast<CKD_ZCallbackInterface*>(&m_oKeep),
                                      static_cast<CKD_ZCallbackInterface*>(&m_oPlain), static_cast<CKD_ZCallbackInterface*>(&m_oLabelled),
                                      static_cast<CKD_ZCallbackInterface*>(&m_oHidden), static_cast<CKD_ZCallbackInterface*>(&m_oImage)})
      if (w->Bind(object)) return true;
    return false;
  }
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override {
    selections.push_back(selection ? selection->GetName() : "none");
  }
  static inline bool steal = false;
  CVOS_ZOText m_oTitle, m_oKeep, m_oPlain;
  CKD_ZOTextButton m_oLabelled, m_oHidden;
  CKD_ZOMultiStateTextButton m_oMulti;
  CKD_ZOImageButton m_oImage;
  InfoThief m_oThief;
  std::vector<std::string> selections;
};

WidgetScreen* g_screen = nullptr;
CKD_ZView* MakeScreen(CKD_ZFlashFile* movie, const char*) {
  return g_screen = ORV::GMemNew<WidgetScreen>(ORV::gmem, "", 0, "", movie);
}

class Widgets : public MenuFixture {
 public:
  void Open(bool steal = false) {
    WidgetScreen::steal = steal;
    const int id = Player().Load(Movie("widgets").c_str(), 0, &MakeScreen, 0, 0);
    ASSERT_NE(0, id);
    m_movie = Player().GetFlashFile(id);
    Frame();
    Frame();
  }
  void TearDown() override {
    MenuFixture::TearDown();
    g_screen = nullptr;
  }
  WidgetScreen& S() { return *g_screen; }
  CKD_ZPlacedObj* Placed(const char* name) { return m_movie->GetDisplayList()->FindByName(name); }
  // Which of the multi-state button's looks show.
  std::string Looks() {
    std::string shown;
    for (int s = 0; s < CKD_ZOMultiStateObject::kStates; ++s) {
      CKD_ZPlacedObj* o = S().m_oMulti.StateButton(s).GetPlacedObj();
      if (o && o->IsVisible()) shown += std::string(shown.empty() ? "" : ",") + std::to_string(s);
    }
    return shown.empty() ? "none" : shown;
  }
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(Widgets, TextsTakeTheMovieTextOnlyWhenTheyHaveNone) {
  Open();
  const struct {
    const char* name;
    CVOS_ZOText* widget;
    const char* key;
    uint16_t column;
  } cases[] = {
      {"TXT_title", &S().m_oTitle, "MOVIE_TITLE", 0},  // adopts the movie's
      {"TXT_keep", &S().m_oKeep, "OWN_KEY", 2},        // keeps its own
      {"TXT_info", &S().Info(), "EMPTY_STRING", 0},    // the screen base's
  };
  for (const auto& c : cases) {
    CKD_ZPlacedObj* o = Placed(c.name);
    ASSERT_NE(nullptr, o) << c.name;
    ASSERT_EQ(static_cast<CKD_ZTextEntry*>(c.widget), o->GetTextEntry()) << c.name;
    EXPECT_EQ(CKD_ZID(c.key).Get(), o->GetTextEntry()->GetKey()) << c.name;
    EXPECT_EQ(c.column, o->GetTextEntry()->GetColumn()) << c.name;
  }
  // Mode 4 leaves the field's mode; a mode of its own is applied.
  EXPECT_EQ(0, Placed("TXT_title")->GetTextMode());
  EXPECT_EQ(1, Placed("TXT_plain")->GetTextMode());

  // Taking the movie's text wins over the widget's value at the next bind.
  S().m_oKeep.SetTakeMovieText(true);
  CKD_ZPlacedObj* keep = Placed("TXT_keep");
  S().m_oKeep.Unbind();
  ASSERT_TRUE(S().m_oKeep.Bind(keep));
  EXPECT_EQ(CKD_ZID("MOVIE_TITLE").Get(), keep->GetTextEntry()->GetKey());

  // A changed value is what the field shows.
  S().m_oTitle.SetNumber(77, 0, 99);
  EXPECT_TRUE(Placed("TXT_title")->GetTextEntry()->IsLiteral());
}

TEST_F(Widgets, ButtonsApplyTheStateWishedBeforeBinding) {
  Open();
  CKD_ZPlacedObj* hidden = Placed("BTN_hidden");
  ASSERT_NE(nullptr, hidden);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_FALSE(hidden->IsActive());
  EXPECT_FALSE(S().m_oHidden.GetNavigationObj()->IsEnabled());
  EXPECT_FALSE(S().m_oHidden.ShowPressed(true));

  // Hide twice, show once: shown again; Show on a shown button does nothing.
  S().m_oHidden.Hide();
  S().m_oHidden.Show();
  EXPECT_TRUE(hidden->IsVisible());
  EXPECT_TRUE(hidden->IsActive());
  S().m_oHidden.Show();
  EXPECT_FALSE(S().m_oHidden.IsHidden());
  S().m_oHidden.SetEnabled(true);
  EXPECT_TRUE(S().m_oHidden.ShowPressed(true));
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, S().m_oHidden.GetNavigationObj()->GetState());

  // An image button shares the rule.
  CKD_ZPlacedObj* image = Placed("BTN_image");
  ASSERT_NE(nullptr, image);
  EXPECT_FALSE(image->IsVisible());
  S().m_oImage.Hide();
  S().m_oImage.Show();
  EXPECT_TRUE(image->IsVisible());
  EXPECT_TRUE(S().m_oImage.IsShown(true));

  // The label inside the button's clip binds by its name and shows its key.
  CKD_ZPlacedObj* label = S().m_oLabelled.Label().GetPlacedObj();
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(CKD_ZID("LABEL_KEY").Get(), label->GetTextEntry()->GetKey());
  EXPECT_EQ(1, label->GetTextEntry()->GetColumn());
}

TEST_F(Widgets, AnUnnamedLabelNeverBinds) {
  CKD_ZOTextButton button("BTN_labelled");
  Open();
  CKD_ZPlacedObj* labelled = Placed("BTN_labelled");
  ASSERT_NE(nullptr, labelled);
  CKD_ZPlacedObj* text = labelled->FindByName("TXT_label");
  ASSERT_NE(nullptr, text);
  EXPECT_FALSE(button.OnPlaceObject(text));
  EXPECT_EQ(nullptr, button.Label().GetPlacedObj());
}

TEST_F(Widgets, AMultiStateButtonShowsOneLookAndRefusesPressesOfTheOthers) {
  Open();
  CKD_ZOMultiStateTextButton& m = S().m_oMulti;
  EXPECT_EQ("0", Looks());
  EXPECT_FALSE(m.StateButton(CKD_ZOMultiStateObject::kNotSelected).GetNavigationObj()->IsEnabled());
  EXPECT_EQ(nullptr, m.StateButton(CKD_ZOMultiStateObject::kLocked).GetPlacedObj());  // not in the movie

  CKD_ZTransitionMng* transitions = m_movie->GetTransitionMng();
  const struct {
    int state;
    bool fires;
    const char* looks;
  } cases[] = {
      {0, true, "0"},  {1, false, "1"}, {2, false, "2"}, {3, false, "3"},
      {4, false, "none"},  // the missing look: the previous one hides, nothing shows
      {5, false, "5"},
  };
  for (const auto& c : cases) {
    m.SetState(c.state);
    EXPECT_EQ(c.looks, Looks()) << c.state;
    CKD_ZPlacedObj* look = m.GetPlacedObj();
    if (!look) continue;
    const int pending = transitions->GetPendingCount();
    transitions->AddTransition(look->GetName(), 40, look);
    EXPECT_EQ(c.fires ? pending + 1 : pending, transitions->GetPendingCount()) << c.state;
  }
  m.SetFiresTransitions(CKD_ZOMultiStateObject::kSelected, true);
  m.SetState(CKD_ZOMultiStateObject::kSelected);
  const int pending = transitions->GetPendingCount();
  transitions->AddTransition("BTN_multi_SEL", 40, m.GetPlacedObj());
  EXPECT_EQ(pending + 1, transitions->GetPendingCount());

  // Hidden whole, a state change shows nothing until ShowCurrent.
  m.SetState(CKD_ZOMultiStateObject::kNormal);
  m.ResetStates();
  EXPECT_EQ("none", Looks());
  m.SetState(CKD_ZOMultiStateObject::kSelected);
  EXPECT_EQ("none", Looks());
  m.ShowCurrent();
  EXPECT_EQ("2", Looks());

  // A base name whose longest look would not fit is refused whole.
  plyxtest::ReportLog log;
  CKD_ZOMultiStateTextButton longName;
  EXPECT_FALSE(longName.SetName("BTN_a_rather_long_n"));
  EXPECT_TRUE(log.Contains("too long"));
  EXPECT_STREQ("", longName.StateButton(0).GetName());
}

TEST_F(Widgets, TheScreenBaseKeepsItsPcButtonsDisabledAndHearsFocusMoves) {
  Open(true);
  for (int b = 0; b < CVOS_ZView::kPcButtons; ++b)
    EXPECT_FALSE(S().PcButton(static_cast<CVOS_ZView::ePcButton>(b)).IsEnabled()) << b;
  CKD_ZNavigationObj* confirm = S().PcButton(CVOS_ZView::kConfirm).GetNavigationObj();
  ASSERT_NE(nullptr, confirm);
  EXPECT_FALSE(confirm->IsEnabled());
  // A plug-in took "TXT_info" first: the screen's own text stays unbound.
  EXPECT_NE(nullptr, S().m_oThief.text.GetPlacedObj());
  EXPECT_EQ(nullptr, S().Info().GetPlacedObj());

  // One focus move, heard once on the next Update.
  CKD_ZNavigationMng* nav = m_movie->GetNavigation();
  const size_t heard = S().selections.size();
  CKD_ZNavigationObj* other = static_cast<CKD_ZNavigationObj*>(Placed("BTN_other"));
  ASSERT_NE(nullptr, other);
  nav->SetFocus(other);
  EXPECT_EQ(heard, S().selections.size());
  S().Update(0.0f);
  ASSERT_EQ(heard + 1, S().selections.size());
  EXPECT_EQ("BTN_other", S().selections.back());
  S().Update(0.0f);
  EXPECT_EQ(heard + 1, S().selections.size());

  // OK reaches the plug-ins; the confirm button is shown pressed only
  // while it is shown.
  const int inputs = S().m_oThief.inputs;
  SInputMessage ok{0, CKD_ZInputMng::kOk, 0, 0};
  EXPECT_TRUE(S().OnInput(&ok));
  EXPECT_EQ(inputs + 1, S().m_oThief.inputs);
  EXPECT_EQ(CKD_ZNavigationObj::kPressed, confirm->GetState());
  S().PcButton(CVOS_ZView::kConfirm).Hide();
  confirm->ChangeState(CKD_ZNavigationObj::kNormal);
  EXPECT_TRUE(S().OnInput(&ok));
  EXPECT_NE(CKD_ZNavigationObj::kPressed, confirm->GetState());
}

}  // namespace

namespace {

TEST(MultiStateKinds, ImageKindsShowANewLookEvenAfterAReset) {
  CKD_ZOMultiStateTextButton text("BTN_text");
  CKD_ZOMultiStateImageButton image("BTN_image");
  CKD_ZOMultiStateTextImageButton both("BTN_both");
  text.ResetStates();
  image.ResetStates();
  both.ResetStates();
  text.SetState(CKD_ZOMultiStateObject::kSelected);
  image.SetState(CKD_ZOMultiStateObject::kSelected);
  both.SetState(CKD_ZOMultiStateObject::kSelected);
  EXPECT_FALSE(text.StateButton(2).IsVisibleWish());  // until ShowCurrent
  EXPECT_TRUE(image.StateButton(2).IsVisibleWish());
  EXPECT_TRUE(both.StateButton(2).IsVisibleWish());
  EXPECT_STREQ("BTN_image_SEL", image.StateButton(2).GetName());
  EXPECT_FALSE(image.StateButton(CKD_ZOMultiStateObject::kNotSelected).IsEnabled());
}

}  // namespace
