// The command thread on the engine's real thread manager: push order,
// commands pushed while the queue runs, persistent commands, termination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "gamelib/renderlib/CRenderLibThread.h"

namespace RenderLib {
namespace {

using Log = std::vector<std::string>;

// Checks the order in which queued commands run: each command appends its text to a shared log,
// which the tests compare with an expected sequence. While it executes, a command can also push a
// child, named after itself with ".child", or terminate the thread. Mode 0 queues a command for
// one run and mode 1 keeps it for every later synchronisation. Sync goes through the real thread
// manager and tells whether the thread is still registered.
class LogCmd : public CThreadCommand {
 public:
  LogCmd(Log* log, std::string text, CRenderLibThread* pushOn = nullptr, int32_t pushMode = 0,
         bool terminate = false)
      : m_pLog(log), m_sText(std::move(text)), m_pPushOn(pushOn), m_iPushMode(pushMode), m_bTerminate(terminate) {}
  void Execute() override {
    m_pLog->push_back(m_sText);
    if (m_pPushOn) PushNewCommand<LogCmd>(m_pPushOn, m_iPushMode, m_pLog, m_sText + ".child");
    // Terminate is called through m_pPushOn, so a terminating command needs a thread there and
    // pushes a child as well.
    if (m_bTerminate) m_pPushOn->Terminate();
  }

 private:
  Log* m_pLog;
  std::string m_sText;
  CRenderLibThread* m_pPushOn;
  int32_t m_iPushMode;
  bool m_bTerminate;
};

class RenderLibThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thread_ = CreateRenderLibThread(&manager_);
    ASSERT_NE(nullptr, thread_);
    manager_.Add(thread_);
  }
  bool Sync() {
    manager_.SynchronizeMT();
    return manager_.GetActiveCount() == 1;  // still registered
  }
  ORV::CThreadManager manager_;
  CRenderLibThread* thread_ = nullptr;
  Log log_;
};

TEST_F(RenderLibThreadTest, OneShotCommandsRunOnceInPushOrderAndNestedPushesRunInTheSameCall) {
  PushNewCommand<LogCmd>(thread_, 0, &log_, "a", thread_, 0);
  PushNewCommand<LogCmd>(thread_, 0, &log_, "b");
  EXPECT_TRUE(log_.empty());  // nothing runs before the synchronisation
  ASSERT_TRUE(Sync());
  // The child is queued behind "b", which was already waiting when "a" ran.
  EXPECT_EQ((Log{"a", "b", "a.child"}), log_);
  log_.clear();
  ASSERT_TRUE(Sync());
  EXPECT_TRUE(log_.empty());
}

TEST_F(RenderLibThreadTest, PersistentCommandRunsEverySynchronisationAfterTheOneShots) {
  PushNewCommand<LogCmd>(thread_, 1, &log_, "p");
  PushNewCommand<LogCmd>(thread_, 0, &log_, "once");
  ASSERT_TRUE(Sync());
  EXPECT_EQ((Log{"once", "p"}), log_);
  // A persistent command pushed from a command joins in the same call.
  PushNewCommand<LogCmd>(thread_, 0, &log_, "q", thread_, 1);
  ASSERT_TRUE(Sync());
  // The log still holds "once" and "p" from the first call. The second call adds the one-shot "q",
  // then the persistent "p", then "q.child", which joined behind "p".
  EXPECT_EQ((Log{"once", "p", "q", "p", "q.child"}), log_);
  log_.clear();
  ASSERT_TRUE(Sync());
  EXPECT_EQ((Log{"p", "q.child"}), log_);
  EXPECT_EQ(2u, thread_->GetPersistentCount());
}

TEST_F(RenderLibThreadTest, TerminateAnswersTrueWhileLaterCommandsStillRun) {
  PushNewCommand<LogCmd>(thread_, 0, &log_, "end", thread_, 0, true);
  PushNewCommand<LogCmd>(thread_, 0, &log_, "after");
  // Called on the thread directly to see its answer; the manager's list is left for the Sync
  // below.
  EXPECT_TRUE(thread_->SynchronizeMT());
  EXPECT_EQ((Log{"end", "after", "end.child"}), log_);
  // Through the manager the thread leaves the list.
  thread_->Terminate();
  EXPECT_FALSE(Sync());
}

TEST_F(RenderLibThreadTest, RefusedPushesQueueNothing) {
  // This command lives on the stack, so a refused push must not leave its pointer in the queue.
  LogCmd command(&log_, "x");
  for (int32_t mode : {-1, 2, 7}) EXPECT_EQ(-1, thread_->PushCommand(&command, mode));
  EXPECT_EQ(-1, thread_->PushCommand(nullptr, 0));
  EXPECT_FALSE(PushNewCommand<LogCmd>(nullptr, 0, &log_, "y"));
  ASSERT_TRUE(Sync());
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace RenderLib
