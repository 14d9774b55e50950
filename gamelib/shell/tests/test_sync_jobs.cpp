// The shell's synchronisation jobs on the engine's real thread manager: the
// test runs the update passes and synchronisation points itself.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "gamelib/shell/jobs/CFMVResourceHelper.h"
#include "gamelib/shell/jobs/CKD_MultithreadManager.h"
#include "gamelib/shell/app/CKD_WindowAppBridge.h"
#include "gamelib/shell/app/CSkipFrame.h"
#include "gamelib/shell/jobs/CThreadGhost.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/jobs/ThreadSyncFactory.h"
#include "gamelib/shell/tests/ShellFakes.h"

namespace {

// Filled by the jobs' callbacks in firing order. It has file scope because the callback is a plain
// function, so each test starts by clearing what the previous one left.
std::vector<uint64_t> g_fired;
void Record(uint64_t value) { g_fired.push_back(value); }

class SyncJobs : public ::testing::Test {
 protected:
  void SetUp() override { g_fired.clear(); }
  // One multi-thread frame: the update pass, then the synchronisation point.
  void Frame() {
    manager.UpdateMT();
    manager.SynchronizeMT();
  }
  // Declared before the manager and therefore destroyed after it, so the fakes are still there
  // while the manager is torn down.
  shelltest::Fakes fakes;
  ORV::CThreadManager manager;
};

TEST_F(SyncJobs, SkipFrameFiresAtTheSynchronisationAfterTheNextWholePass) {
  // The update runs before the job is added, so the job enters in the middle of a frame. That is
  // the case where a partial pass must not count as the skipped frame.
  manager.UpdateMT();  // pass n, during which the job is added
  CSkipFrame* job = Shell::CreateThreadSync<CSkipFrame>(manager);
  ASSERT_NE(job, nullptr);
  job->SetCallback(&Record, 0x0F0F0F0F);
  manager.Add(job);
  manager.SynchronizeMT();  // ends pass n: joins, not armed
  EXPECT_TRUE(g_fired.empty());
  // Still counted as active although nothing fired: the job is waiting, not lost.
  EXPECT_EQ(manager.GetActiveCount(), 1u);
  Frame();  // pass n + 1 arms it; its synchronisation fires it
  EXPECT_EQ(g_fired, (std::vector<uint64_t>{0x0F0F0F0F}));
  EXPECT_EQ(manager.GetActiveCount(), 0u);
  // One more frame shows the job is one-shot: the list of fired values stays at one entry.
  Frame();
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(SyncJobs, WindowBridgeMovesOneEventPerSynchronisation) {
  CKD_WindowAppBridge* bridge = Shell::CreateThreadSync<CKD_WindowAppBridge>(manager);
  ASSERT_NE(bridge, nullptr);
  manager.Add(bridge);
  // Only stored as pending here. The synchronisation inside Frame makes it the current event,
  // together with its close permission.
  bridge->SetPending(CKD_WindowAppBridge::eEvent_Close, true);
  Frame();
  EXPECT_EQ(bridge->GetCurrentEvent(), CKD_WindowAppBridge::eEvent_Close);
  EXPECT_TRUE(bridge->IsCloseAllowed());
  // An event after the copy waits for the next synchronisation.
  bridge->SetPending(CKD_WindowAppBridge::eEvent_FocusLost, false);
  // The two halves of a frame are run separately to show that the update pass leaves the current
  // event alone and the synchronisation replaces it.
  manager.UpdateMT();
  EXPECT_EQ(bridge->GetCurrentEvent(), CKD_WindowAppBridge::eEvent_Close);
  manager.SynchronizeMT();
  EXPECT_EQ(bridge->GetCurrentEvent(), CKD_WindowAppBridge::eEvent_FocusLost);
  EXPECT_FALSE(bridge->IsCloseAllowed());
  // With nothing pending, the synchronisation resets the current event to none, so a reader sees
  // each event for one frame only.
  Frame();
  EXPECT_EQ(bridge->GetCurrentEvent(), CKD_WindowAppBridge::eEvent_None);
  EXPECT_EQ(manager.GetActiveCount(), 1u);  // never removed
}

class RecordingPlayer : public IKD_VideoPlayer {
 public:
  // Logs only Terminate and Release, the calls the release job must make in that order. The log is
  // borrowed and must outlive the player.
  explicit RecordingPlayer(shelltest::CallLog* log) : m_log(log) {}
  bool InitializeFromFile(const char*, uint8_t, bool) override { return true; }
  void SetTexture(void*, float, float, float, float) override {}
  void Terminate() override { m_log->Add("Player.Terminate"); }
  void Play(bool) override {}
  void Stop() override {}
  void Pause() override {}
  void Resume() override {}
  void SetVolume(float) override {}
  int32_t GetStatus() override { return eStatus_Stopped; }
  void Release() override { m_log->Add("Player.Release"); }

 private:
  shelltest::CallLog* m_log;
};

TEST_F(SyncJobs, GhostAndMovieReleaseFireOnceAtTheFirstSynchronisation) {
  CThreadGhost* ghost = Shell::CreateThreadSync<CThreadGhost>(manager);
  ASSERT_NE(ghost, nullptr);
  ghost->SetCallback(&Record, 0xCE6D055C);
  manager.Add(ghost);

  ORV::CEngine engine;
  // The release helper gets no manager as an argument. Its job goes to the registered engine's own
  // thread manager, so this test drives two managers.
  Shell::SetEngine(&engine);
  RecordingPlayer player(&fakes.log);
  ASSERT_TRUE(CFMVResourceHelper::ReleaseOnRenderSide(&player));
  ORV::CThreadManager& engineJobs = engine.GetThreadManager();
  EXPECT_TRUE(fakes.log.calls.empty());  // nothing before the synchronisation

  // No update pass comes first: unlike the frame skipper, these jobs fire at the first
  // synchronisation. Both managers' jobs write to one log, so this call order puts the scene entry
  // before the player entries.
  manager.SynchronizeMT();
  engineJobs.SynchronizeMT();
  EXPECT_EQ(g_fired, (std::vector<uint64_t>{0xCE6D055C}));
  EXPECT_EQ(fakes.log.calls,
            (std::vector<std::string>{"Scene.BuildGhostModels", "Player.Terminate", "Player.Release"}));
  EXPECT_EQ(manager.GetActiveCount(), 0u);
  EXPECT_EQ(engineJobs.GetActiveCount(), 0u);
  // A second round on both managers must leave the log at three entries, so neither job runs
  // twice.
  Frame();
  engineJobs.SynchronizeMT();
  EXPECT_EQ(fakes.log.calls.size(), 3u);
  // The engine is a local object, so the shell must drop its pointer before the engine is
  // destroyed.
  Shell::SetEngine(nullptr);
}

TEST_F(SyncJobs, MovieReleaseWithoutAnEngineIsReportedAndKeepsThePlayer) {
  Shell::SetEngine(nullptr);
  RecordingPlayer player(&fakes.log);
  // The counter may already hold reports from earlier tests, so only the difference is checked.
  const unsigned reports = Shell::GetReportCount();
  EXPECT_FALSE(CFMVResourceHelper::ReleaseOnRenderSide(&player));
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  EXPECT_TRUE(fakes.log.calls.empty());
}

TEST_F(SyncJobs, SingleThreadModeLeavesTheBridgeIdle) {
  CKD_WindowAppBridge* bridge = Shell::CreateThreadSync<CKD_WindowAppBridge>(manager);
  CSkipFrame* skip = Shell::CreateThreadSync<CSkipFrame>(manager);
  skip->SetCallback(&Record, 7);
  manager.Add(bridge);
  manager.Add(skip);
  bridge->SetPending(CKD_WindowAppBridge::eEvent_Close, true);
  // Synchronise and update alternate, and a last synchronisation follows the loop: three
  // synchronisations around two updates. By then the skipper has fired its 7 exactly once, while
  // the pending close event has not become current.
  for (int i = 0; i < 2; ++i) {
    manager.SynchronizeST();
    manager.UpdateST();
  }
  manager.SynchronizeST();
  EXPECT_EQ(bridge->GetCurrentEvent(), CKD_WindowAppBridge::eEvent_None);
  // The frame skipper still reports through its single-thread slots.
  EXPECT_EQ(g_fired, (std::vector<uint64_t>{7}));
  // The one job left is the bridge; the skipper has gone after firing.
  EXPECT_EQ(manager.GetActiveCount(), 1u);
}

// Refuses every request.
class RefusingAllocator : public ORV::IAllocator {
 public:
  void* Alloc(size_t, const char*, unsigned, const char*, int) override { return nullptr; }
  void* Calloc(size_t, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void* Realloc(void*, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void Dealloc(void*, const char*, unsigned, const char*, int) override {}
  void* MemAlign(size_t, size_t, const char*, unsigned, const char*, int) override { return nullptr; }
  void* MemAlignRealloc(void*, size_t, size_t, const char*, unsigned, const char*) override { return nullptr; }
  void MemAlignFree(void*, const char*, unsigned, const char*, int) override {}
};

TEST_F(SyncJobs, FactoryAnswersNullWhenTheAllocatorRefusesAndTakesTheBufferIndices) {
  // After a swap the indices differ from those of a fresh manager, so a factory that filled in
  // fixed starting values would fail the comparison below.
  manager.SynchronizeMT();  // swaps the pair
  CSkipFrame* made = Shell::CreateThreadSync<CSkipFrame>(manager);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetFirstBufferIndex(), manager.GetFirstBufferIndex());
  EXPECT_EQ(made->GetSecondBufferIndex(), manager.GetSecondBufferIndex());
  EXPECT_EQ(made->GetPriority(), 0);
  // This job was never added to the manager, so the test has to destroy it itself.
  ORV::CThreadManager::DestroyJob(made);

  RefusingAllocator refusing;
  ORV::IAllocator* saved = ORV::IAllocator::Instance();
  // Instance returns a reference to the global pointer, so this assignment redirects every
  // allocation made through it.
  ORV::IAllocator::Instance() = &refusing;
  CSkipFrame* skip = Shell::CreateThreadSync<CSkipFrame>(manager);
  CThreadGhost* ghost = Shell::CreateThreadSync<CThreadGhost>(manager);
  // Restored before the checks, so nothing after the two factory calls meets the refusing
  // allocator, which is a local object.
  ORV::IAllocator::Instance() = saved;
  EXPECT_EQ(skip, nullptr);
  EXPECT_EQ(ghost, nullptr);
}

class CountingListener : public IObject {
 public:
  void OnEvent(IObject*, int32_t a, int32_t) override { total.fetch_add(a); }
  // Atomic because another thread's notification can reach this listener at the same time as its
  // own thread's.
  std::atomic<int> total{0};
};

// Four threads share one manager, each adding, notifying and removing its own listener 200 times.
// Each notification adds 1, so own notifications alone give 4 x 200 = 800. Others that overlap can
// raise the total, hence a lower bound instead of an exact value.
TEST(MultithreadManager, ListenerOperationsFromSeveralThreads) {
  CKD_MultithreadManager manager;
  CountingListener listeners[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(manager.AddListener(&listeners[t]));
        manager.NotifyListeners(1, 0);
        manager.RemoveListener(&listeners[t]);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(manager.GetListenerCount(), 0u);
  int total = 0;
  for (CountingListener& l : listeners) total += l.total.load();
  EXPECT_GE(total, 800);  // each notification reaches at least its own listener
}

}  // namespace
