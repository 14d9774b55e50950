// The toolkit's model-driven label switch and the countdown timer: values
// stepped through a model with the arrows following, listeners told of
// each value, the model's change notification refilling the label; the
// timer taking whole elapsed seconds and telling its tag once at zero.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"
#include "gamelib/menus/toolkit/ZTK_TextfieldVectorListModel.h"
#include "gamelib/menus/toolkit/ZTK_Timer.h"

namespace {

class Listener : public IObject {
 public:
  void OnEvent(IObject* sender, int32_t kind, int32_t data) override {
    if (sender == from) heard.push_back({kind, data});
  }
  IObject* from = nullptr;
  std::vector<std::pair<int, int>> heard;
};

std::u16string Label(ZTK_LabelSwitch& s) {
  CVOS_ZOText* t = s.ObjectSet().GetText(0);
  return t && t->IsLiteral() && t->GetText() ? t->GetText() : u"";
}

TEST(ToolkitSwitch, StepsThroughItsModelWithTheArrowsFollowing) {
  // Models outlive the switch that listens to them.
  ZTK_DefaultListModel model(1, 3, 1);
  ZTK_TextfieldVectorListModel words;
  ZTK_LabelSwitch s("TXT_value", "BTN_right", "BTN_left");
  Listener listener;
  listener.from = &s;
  s.AddListener(&listener);
  s.SetModel(&model);
  EXPECT_EQ(1, s.GetValue());
  EXPECT_FALSE(s.IsChanged());
  EXPECT_FALSE(s.LeftArrow().IsActiveWish());
  EXPECT_TRUE(s.RightArrow().IsActiveWish());
  EXPECT_EQ(u"1", Label(s));
  s.StepNext();
  s.StepNext();
  s.StepNext();  // stays at the end
  EXPECT_EQ(3, s.GetValue());
  EXPECT_TRUE(s.IsChanged());
  EXPECT_FALSE(s.RightArrow().IsActiveWish());
  EXPECT_TRUE(s.LeftArrow().IsActiveWish());
  EXPECT_EQ(u"3", Label(s));
  ASSERT_FALSE(listener.heard.empty());
  EXPECT_EQ(std::make_pair(0, 3), listener.heard.back());

  // The model's change notification fills the label again.
  CKD_ZTextEntry e;
  e.SetString(u"dry", true);
  words.AddItem(e);
  s.SetModel(&words);
  EXPECT_EQ(u"dry", Label(s));
  words.Clear();
  e.SetString(u"wet", true);
  words.AddItem(e);
  EXPECT_EQ(u"dry", Label(s));
  words.NotifyChanged();
  EXPECT_EQ(u"wet", Label(s));
  s.RemoveListener(&listener);
}

TEST(ToolkitTimer, CountsWholeSecondsAndTellsItsTagOnce) {
  ZTK_Timer timer("MOV_timer");
  Listener listener;
  listener.from = &timer;
  timer.AddListener(&listener);
  timer.StartTagged(10, 42, true);
  timer.Update(2.5f);
  EXPECT_EQ(8, timer.GetSecondsLeft());
  EXPECT_FLOAT_EQ(0.5f, timer.GetFraction());
  EXPECT_EQ(8, timer.Model().GetSeconds());
  timer.Update(0.25f);
  EXPECT_EQ(8, timer.GetSecondsLeft());
  timer.Update(100.0f);  // never below zero
  EXPECT_EQ(0, timer.GetSecondsLeft());
  EXPECT_FALSE(timer.IsRunning());
  const std::vector<std::pair<int, int>> once = {{0, 42}};
  EXPECT_EQ(once, listener.heard);
  timer.Update(5.0f);
  EXPECT_EQ(1u, listener.heard.size());

  timer.Start(2, false);  // untagged: only stops
  EXPECT_FALSE(timer.Display().IsActiveWish());
  timer.Update(3.0f);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(1u, listener.heard.size());
  timer.RemoveListener(&listener);
}

}  // namespace
