// Every transport test runs with the networking pool in place.
#include <gtest/gtest.h>

#include "gamelib/net/tests/TestSupport.h"

namespace {

class NetPoolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NET::test::EnsurePool(); }
};

::testing::Environment* const g_poolEnvironment = ::testing::AddGlobalTestEnvironment(new NetPoolEnvironment);

}  // namespace
