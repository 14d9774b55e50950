// Every transport test runs with the networking pool in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/NetTrace.h"

namespace {

class NetPoolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    NET::test::EnsurePool();
    // NET_TRACE=1 shows the transport's diagnostic texts while debugging a test.
    if (std::getenv("NET_TRACE")) NET::SetNetTraceHook([](const char* text) { std::fputs(text, stderr); });
  }
};

::testing::Environment* const g_poolEnvironment = ::testing::AddGlobalTestEnvironment(new NetPoolEnvironment);

}  // namespace
