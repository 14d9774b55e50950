#include <gtest/gtest.h>

#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/auth/AuthService.h"

using namespace OnlineSvc;

namespace {

TEST(OnlineSettings, UnconfiguredNamesNeverResolve) {
  OnlineSettings s;
  EXPECT_EQ(s.AuthUrl("qrb09"), "https://qrb09.auth.qrb09.invalid/AuthService/AuthService.asmx");
  EXPECT_EQ(s.AvailabilityHost("qrb09"), "qrb09.available.qrb09.invalid");
  EXPECT_EQ(s.AvailabilityPort(), 27900);
  EXPECT_EQ(s.UsageReportUrl(), "https://motd.qrb09.invalid/motd/motd.asp");
  EXPECT_EQ(s.CompetitionUrl("qrb09"), "https://qrb09.comp.qrb09.invalid/CompetitionService/CompetitionService.asmx");
  EXPECT_TRUE(s.serviceKeyModulusHex.empty()) << "no key is built in";
}

TEST(OnlineSettings, EndpointsOverridesAndRefusedValues) {
  OnlineSettings s;
  ASSERT_TRUE(s.LoadFromMemory(
      "[Service]\nDomain = svc.test\nCAFile = /tmp/ca.pem\nServiceKeyModulus = abcd\n"
      "[Auth]\nHost = 127.0.0.1\nPort = 8443\n"
      "[Availability]\nHost = bad host/x\nPort = 70000\n"
      "[UsageReport]\nPort = 443\n"));
  EXPECT_EQ(s.domain, "svc.test");
  EXPECT_EQ(s.caFile, "/tmp/ca.pem");
  EXPECT_EQ(s.AuthUrl("qrb09"), "https://127.0.0.1:8443/AuthService/AuthService.asmx");
  EXPECT_EQ(s.AvailabilityHost("qrb09"), "qrb09.available.svc.test") << "a host that is not a name is ignored";
  EXPECT_EQ(s.AvailabilityPort(), 27900);
  EXPECT_EQ(s.UsageReportUrl(), "https://motd.svc.test/motd/motd.asp");
  EXPECT_FALSE(s.Apply("qrb09")) << "a key that is not 1024 bits does not read";
  EXPECT_EQ(AuthServiceUrl(), "https://127.0.0.1:8443/AuthService/AuthService.asmx");
}

}  // namespace
