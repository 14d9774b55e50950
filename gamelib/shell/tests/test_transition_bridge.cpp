// The menu transition bridge: what a movie's transition is answered and
// whether the flow took the event.
#include <gtest/gtest.h>

#include <thread>

#include "gamelib/shell/flow/CKD_AppTransitionBehaviour.h"
#include "gamelib/shell/flow/CKD_ZFSMTransitionBehaviour.h"
#include "libs/genericlib/CFSMMachine.h"

namespace {

// Menu (current, with a child Options) and Race beside it; a floating
// global Quit and a fixed global Credits.
class TransitionBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    menu.SetName("Menu");
    options.SetName("Options");
    race.SetName("Race");
    quit.SetName("Quit");
    credits.SetName("Credits");
    quit.m_bFloating = true;
    machine.AddState(&menu);
    machine.AddState(&race);
    menu.AddState(&options);
    machine.AddGlobalState(&quit);
    machine.AddGlobalState(&credits);
    ASSERT_TRUE(menu.AddTransition("OPTIONS", nullptr, &options));
    ASSERT_TRUE(menu.AddTransition("PROCEED", nullptr, &race));
    ASSERT_TRUE(menu.AddTransition("PCBTN_BACK", nullptr, static_cast<CFSMState*>(nullptr)));
    ASSERT_TRUE(machine.AddGlobalTransition("QGE", nullptr, &quit));
    ASSERT_TRUE(machine.AddGlobalTransition("CREDITS", nullptr, &credits));
    machine.m_poInitialState = &menu;
    machine.Init();
    while (machine.Update(0.0f)) {
    }
    ASSERT_EQ(machine.GetCurrentState(), &menu);
  }

  CFSMMachine machine;
  CFSMState menu, options, race, quit, credits;
};

TEST_F(TransitionBridge, AnswersByWhereTheTargetLies) {
  CKD_ZFSMTransitionBehaviour bridge(&machine);
  struct Case {
    const char* event;
    int answer;
  } cases[] = {
      {"OPTIONS", IKD_ZTransitionBehaviour::eAccepted},             // a child: the movie stays
      {"options", IKD_ZTransitionBehaviour::eAccepted},             // names compare without case
      {"PROCEED", IKD_ZTransitionBehaviour::eAcceptedWithExit},     // leaves the state
      {"PCBTN_BACK", IKD_ZTransitionBehaviour::eAcceptedWithExit},  // back: counts as leaving
      {"QGE", IKD_ZTransitionBehaviour::eAccepted},                 // global, opens above
      {"CREDITS", IKD_ZTransitionBehaviour::eAcceptedWithExit},     // global, a fixed place
      {"UNKNOWN", IKD_ZTransitionBehaviour::eRefused},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge.CanTransit(c.event), c.answer) << c.event;
  // Asking takes nothing.
  EXPECT_FALSE(machine.GetTag(0).HasEvent());
  EXPECT_EQ(machine.GetCurrentState(), &menu);
}

TEST_F(TransitionBridge, DoTransitionAnswersWhetherTheFlowTookTheEvent) {
  CKD_ZFSMTransitionBehaviour bridge(&machine);
  EXPECT_TRUE(bridge.DoTransition("PROCEED"));
  EXPECT_STREQ(machine.GetTag(0).GetEvent(), "PROCEED");
  EXPECT_EQ(machine.GetTag(0).GetPriority(), 1);
  EXPECT_FALSE(bridge.DoTransition("OPTIONS"));  // one of the same priority is pending
  EXPECT_STREQ(machine.GetTag(0).GetEvent(), "PROCEED");

  CKD_ZFSMTransitionBehaviour detached(nullptr);
  EXPECT_FALSE(detached.DoTransition("PROCEED"));
  EXPECT_EQ(detached.CanTransit("PROCEED"), IKD_ZTransitionBehaviour::eRefused);
}

TEST_F(TransitionBridge, MenuPlayerReachesTheFlowThroughItsDefaultBehaviour) {
  CKD_ZFSMTransitionBehaviour bridge(&machine);
  CKD_ZDefaultTransitionBehaviour* asPlayerSeesIt = &bridge;
  EXPECT_EQ(asPlayerSeesIt->Judge("PROCEED"), IKD_ZTransitionBehaviour::eAcceptedWithExit);
  EXPECT_EQ(asPlayerSeesIt->Judge("UNKNOWN"), IKD_ZTransitionBehaviour::eRefused);
  EXPECT_TRUE(asPlayerSeesIt->Raise("PROCEED"));
  EXPECT_STREQ(machine.GetTag(0).GetEvent(), "PROCEED");
}

// The application's behaviour: an event raised on another thread (the render
// side reporting the render-only mode) waits for the application's thread,
// which posts it at its next frame; its own events go in at once.
TEST_F(TransitionBridge, EventsOfOtherThreadsWaitForTheApplicationsFrame) {
  CKD_AppTransitionBehaviour behaviour(&machine);
  bool raised = false;
  std::thread render([&] { raised = behaviour.Raise("PROCEED"); });
  render.join();
  EXPECT_TRUE(raised);
  EXPECT_EQ(1u, behaviour.GetDeferredCount());
  EXPECT_FALSE(machine.GetTag(0).HasEvent());
  behaviour.PostDeferred();
  EXPECT_EQ(0u, behaviour.GetDeferredCount());
  while (machine.Update(0.0f)) {
  }
  EXPECT_EQ(machine.GetCurrentState(), &race);
  EXPECT_TRUE(behaviour.Raise("QGE"));
  EXPECT_EQ(0u, behaviour.GetDeferredCount());
  EXPECT_TRUE(machine.GetTag(0).HasEvent());
}

}  // namespace
