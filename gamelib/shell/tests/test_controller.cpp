// The game-flow controller: the message timer, the race-frame switch, the
// operations waited for across threads, Init, and the leave-box dispatch.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace {

class Controller : public shelltest::ShellEnv {
 protected:
  void SetUp() override {
    shelltest::ShellEnv::SetUp();
    controller = new CGDController();
  }
  void TearDown() override {
    delete controller;
    shelltest::ShellEnv::TearDown();
  }
  std::string Event() { return controller->GetTag(0).GetEvent(); }
  void Clear() { controller->GetTag(0).ClearEvent(); }
  // One frame of the engine with the update side's passes and the synchronisation.
  void EngineFrame() {
    engine.GetThreadManager().UpdateMT();
    engine.GetThreadManager().SynchronizeMT();
  }

  CGDController* controller = nullptr;
};

TEST_F(Controller, ProceedComesWhenTheMessageTimerRunsOutOrAtOnce) {
  controller->StartMessageTimer(1.0f);
  controller->ProceedAfterMessage();
  controller->RaceFrame(0.0f, 0.5f);
  EXPECT_EQ(Event(), "");
  EXPECT_TRUE(controller->m_bTimerActive);
  controller->RaceFrame(0.0f, 0.5f);
  EXPECT_EQ(Event(), "MCPROCEED");
  EXPECT_FALSE(controller->m_bTimerActive);
  EXPECT_EQ(controller->m_bMCProceedPending, 0);
  Clear();
  controller->RaceFrame(0.0f, 0.5f);
  EXPECT_EQ(Event(), "");
  // Without the timer the event comes at once.
  controller->ProceedAfterMessage();
  EXPECT_EQ(Event(), "MCPROCEED");
}

TEST_F(Controller, RaceFrameModeOneStepsTheRaceFromTheNextFrame) {
  IObject race;
  controller->RaceFrame(0.0f, 0.1f);
  controller->m_iRaceFrameMode = 2;
  controller->RaceFrame(0.0f, 0.1f);  // no race: nothing to step
  EXPECT_EQ(fakes.log.Count("Race.RaceFrame"), 0);
  fakes.race.race = &race;
  controller->m_iRaceFrameMode = 1;
  controller->RaceFrame(1.0f, 0.25f);
  EXPECT_EQ(fakes.log.Count("Race.RaceFrame"), 0);
  EXPECT_EQ(controller->m_iRaceFrameMode, 2);
  controller->RaceFrame(1.0f, 0.25f);
  EXPECT_EQ(fakes.log.calls.back(), "Race.RaceFrame 1.00 0.25");
}

TEST_F(Controller, OnlyTheOperationThatTookTheFrameSkipFlagGivesItBack) {
  controller->StartOperation(CGDController::kKeyRemoveTrack);
  EXPECT_TRUE(engine.IsFrameSkip());
  controller->StartOperation(CGDController::kKeyCreateGhost);
  controller->OperationDone(CGDController::kKeyCreateGhost);
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_TRUE(engine.IsFrameSkip());
  Clear();
  controller->OperationDone(CGDController::kKeyRemoveTrack);
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_FALSE(engine.IsFrameSkip());
  Clear();
  // Keys no longer pending, or never started, post nothing.
  controller->OperationDone(CGDController::kKeyRemoveTrack);
  controller->OperationDone(0x12345678);
  EXPECT_EQ(Event(), "");
}

TEST_F(Controller, FrameSkipFlagSetByOthersIsLeftToThem) {
  engine.SetFrameSkip();
  controller->StartOperation(CGDController::kKeySkipEmptyFrame);
  controller->OperationDone(CGDController::kKeySkipEmptyFrame);
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_TRUE(engine.IsFrameSkip());
}

TEST_F(Controller, WaitedOperationsCompleteThroughTheEngineJobs) {
  controller->WaitForOperation(CGDController::kKeySkipEmptyFrame, CGDController::eJob_SkipFrame);
  EXPECT_TRUE(controller->IsOperationPending(CGDController::kKeySkipEmptyFrame));
  engine.GetThreadManager().SynchronizeMT();  // ends the pass in which it was asked for
  EXPECT_EQ(Event(), "");
  EngineFrame();
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_FALSE(engine.IsFrameSkip());
  Clear();

  controller->WaitForOperation(CGDController::kKeyCreateGhost, CGDController::eJob_Ghost);
  engine.GetThreadManager().SynchronizeMT();
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_EQ(fakes.log.Count("Scene.BuildGhostModels"), 1);
}

// A loading screen that only renders switches the synchronisation off until
// the flow ends the loading: a skipped frame asked for meanwhile (the box
// riders unloaded before the race is made) cannot wait for a point that
// comes only after it. Single-threaded, the slots run every frame anyway.
TEST_F(Controller, SkippedFrameWithTheThreadsUnsynchronisedCompletesAtOnce) {
  struct Case {
    ORV::eEngineMultiThreadStatus threads;
    bool synchronised;
    CGDController::EOperationJob job;
    bool atOnce;
  };
  const Case cases[] = {
      {ORV::eEngineMultiThread_Parallel, false, CGDController::eJob_SkipFrame, true},
      {ORV::eEngineMultiThread_Sequential, false, CGDController::eJob_SkipFrame, true},
      {ORV::eEngineMultiThread_Parallel, true, CGDController::eJob_SkipFrame, false},
      {ORV::eEngineMultiThread_Off, false, CGDController::eJob_SkipFrame, false},
      // A ghost is built at the synchronisation point: it still waits for it.
      {ORV::eEngineMultiThread_Parallel, false, CGDController::eJob_Ghost, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "threads " << c.threads << " synchronised " << c.synchronised << " job "
                                    << c.job);
    engine.SetMultiThreadStatus(c.threads);
    engine.SetThreadSynchronization(c.synchronised);
    controller->WaitForOperation(CGDController::kKeyUnloadBoxRiders, c.job);
    EXPECT_EQ(Event(), c.atOnce ? "OP_COMPLETED" : "");
    EXPECT_EQ(controller->IsOperationPending(CGDController::kKeyUnloadBoxRiders), !c.atOnce);
    // The frame-skip flag is given back with the operation.
    EXPECT_EQ(engine.IsFrameSkip(), !c.atOnce);
    // Synchronised again, a waiting operation ends at the next point.
    engine.SetThreadSynchronization(true);
    EngineFrame();
    EngineFrame();
    EXPECT_FALSE(controller->IsOperationPending(CGDController::kKeyUnloadBoxRiders));
    EXPECT_EQ(Event(), "OP_COMPLETED");
    EXPECT_FALSE(engine.IsFrameSkip());
    Clear();
  }
  engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Off);
}

TEST_F(Controller, OperationWithoutAJobCompletesAtOnce) {
  Shell::SetEngine(nullptr);
  const unsigned reports = Shell::GetReportCount();
  controller->WaitForOperation(CGDController::kKeyUnloadBoxRiders, CGDController::eJob_SkipFrame);
  EXPECT_EQ(Event(), "OP_COMPLETED");
  EXPECT_FALSE(controller->IsOperationPending(CGDController::kKeyUnloadBoxRiders));
  EXPECT_GE(Shell::GetReportCount(), reports + 1);
}

TEST_F(Controller, InitAppliesTheSettingsMakesTheSavingSupportAndEntersTheInitialState) {
  CFSMState boot;
  boot.SetName("Boot");
  controller->AddState(&boot);
  controller->m_poInitialState = &boot;
  EXPECT_EQ(controller->GetSavingSupport(), nullptr);
  controller->Init();
  EXPECT_NE(controller->GetSavingSupport(), nullptr);
  EXPECT_GT(fakes.log.Count("Input.LoadActionMap"), 0);
  EXPECT_EQ(fakes.log.Count("Sound.RefreshFirstAlbum"), 1);
  while (controller->Update(0.0f)) {
  }
  EXPECT_EQ(controller->GetCurrentState(), &boot);
  // A second application of the settings does not load the scripts again.
  const int loads = fakes.log.Count("Input.LoadActionMap");
  controller->GetGameModel().ApplySettings();
  EXPECT_EQ(fakes.log.Count("Input.LoadActionMap"), loads);
  delete controller;
  controller = nullptr;
  EXPECT_EQ(fakes.log.Count("Race.DestroyGhostManager own"), 1);
  EXPECT_EQ(fakes.log.Count("Sound.DestroyRaceAudioManager"), 1);
}

TEST_F(Controller, LeaveBoxRequestsOfTheCurrentRaceBecomeEndRace) {
  IObject race;
  IObject other;
  fakes.race.race = &race;
  LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::GetInstance();
  ASSERT_NE(dispatcher, nullptr);
  EXPECT_EQ(LeaveBoxDispatcher::GetInstance(), dispatcher);
  ASSERT_TRUE(race.AddListener(dispatcher));

  // Other senders and other values are ignored.
  other.AddListener(dispatcher);
  other.NotifyListeners(221, 0);
  race.NotifyListeners(220, 0);
  EXPECT_EQ(Event(), "");
  EXPECT_FALSE(dispatcher->IsPending());

  race.NotifyListeners(221, 0);
  EXPECT_EQ(Event(), "END_RACE");
  Clear();

  dispatcher->Disable();
  race.NotifyListeners(221, 0);
  dispatcher->DispatchPending();
  EXPECT_EQ(Event(), "");
  EXPECT_TRUE(dispatcher->IsPending());
  dispatcher->Enable();
  dispatcher->DispatchPending();
  EXPECT_EQ(Event(), "END_RACE");
  EXPECT_FALSE(dispatcher->IsPending());
  Clear();
  dispatcher->DispatchPending();
  EXPECT_EQ(Event(), "");

  race.RemoveListener(dispatcher);
  other.RemoveListener(dispatcher);
  LeaveBoxDispatcher::DestroyInstance();
  EXPECT_EQ(LeaveBoxDispatcher::Peek(), nullptr);
  LeaveBoxDispatcher::DestroyInstance();
}

}  // namespace
