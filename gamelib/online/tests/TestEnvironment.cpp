// Every online-play test runs with the networking pool in place and the
// network on the manual clock, which the tests' frames move on
// (OnlineTestPeers.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTrace.h"

namespace {

class OnlinePoolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!NET::NetMemoryManager::IsInitialized())
      NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE);
    NET::SetNetClockSource(&NET::test::ManualClock::Read);
    // NET_TRACE=1 shows the matchmaker's diagnostic texts while debugging a test.
    if (std::getenv("NET_TRACE")) NET::SetNetTraceHook([](const char* text) { std::fputs(text, stderr); });
  }
  void TearDown() override { NET::SetNetClockSource(nullptr); }
};

::testing::Environment* const g_onlinePoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new OnlinePoolEnvironment);

}  // namespace
