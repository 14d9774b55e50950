// The online-services client against the stand-in service on loopback,
// both in this process: availability, login over verified TLS, usage report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "OnlineStandIn.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "pl/file.h"
#include "pl/random.h"
#include "pl/tls.h"

using namespace OnlineSvc;

namespace {

// Set once for the suite and handed to each test's service as its state folder, so what one test
// leaves there is still present for the next.
std::string g_stateDir;

// The client advances only inside CoreThink, so waiting here is what drives its requests. The
// condition is tested before the first step, and false means 20 seconds passed without it holding.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CoreThink(0);
  }
  return true;
}

struct LoginOutcome {
  int calls = 0;
  AuthLoginResult result;
};

// Copies the result into the LoginOutcome passed as user, so the test can read it after the
// callback has returned.
void RecordLogin(int32_t, const AuthLoginResult* r, void* user) {
  auto* o = static_cast<LoginOutcome*>(user);
  ++o->calls;
  o->result = *r;
}

class StandInTest : public ::testing::Test {
 protected:
  // One state folder for the suite: its keys take a moment to make.
  static void SetUpTestSuite() {
    char name[64];
    std::snprintf(name, sizeof(name), "/tmp/ols_standin_%08x", pl::RandomU32());
    g_stateDir = name;
  }
  static void TearDownTestSuite() {
    // The files are deleted by name before the folder is removed, so a test that writes another
    // file there has to add it to this list, as was done for the other.* pair.
    for (const char* f : {"authkey.txt", "ca.pem", "ca.key", "server.pem", "server.key", "accounts.txt", "other.pem",
                          "other.key"})
      pl::FileDelete((g_stateDir + "/" + f).c_str());
    pl::RemoveDirectory(g_stateDir.c_str());
  }
  // The client's settings are text produced by the service, so the service has to be started
  // before they are loaded and applied.
  void SetUp() override {
    standin::StandInConfig config;
    config.stateDir = g_stateDir;
    service = std::make_unique<standin::OnlineStandIn>(config);
    ASSERT_TRUE(service->Start()) << service->Error();
    service->AddAccount("Rider", "rider@example.org", "right horse");
    OnlineSettings settings;
    ASSERT_TRUE(settings.LoadFromMemory(service->ClientSettingsText()));
    ASSERT_TRUE(settings.Apply("qrb09"));
    CoreStart();
    AvailabilityReset();
  }
  // The core is pumped until it reports kCoreDown while the service still exists, and only then is
  // the service destroyed.
  void TearDown() override {
    AvailabilityReset();
    CoreShutdown();
    WaitUntil([] { return CoreGetStatus() == kCoreDown; });
    HttpSetCaFile("");
    service.reset();
  }
  int32_t CheckAvailability() {
    AvailabilityCheckStart("qrb09");
    int32_t r = 0;
    // Zero means the check is still running, so the first non-zero value ends the wait. After a
    // timeout the method returns 0, which equals no finished status.
    WaitUntil([&] { return (r = AvailabilityCheckThink()) != 0; });
    return r;
  }
  LoginOutcome Login(const char* password) {
    LoginOutcome o;
    EXPECT_EQ(authLoginProfile(0, 1, "Rider", "rider@example.org", password, RecordLogin, &o), 0);
    EXPECT_TRUE(WaitUntil([&] { return o.calls > 0; }));
    return o;
  }
  std::unique_ptr<standin::OnlineStandIn> service;
};

TEST_F(StandInTest, EachAvailabilityStatusReachesTheClient) {
  struct Case {
    uint32_t status;
    int32_t result;
  } cases[] = {{standin::kStandInAvailable, kAvailAvailable},
               {standin::kStandInTemporarily, kAvailTemporarilyUnavailable},
               {standin::kStandInUnavailable, kAvailUnavailable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    service->SetAvailabilityStatus(c.status);
    AvailabilityReset();
    EXPECT_EQ(CheckAvailability(), c.result);
  }
}

TEST_F(StandInTest, LoginOverVerifiedTlsGivesACertificateTheClientAccepts) {
  ASSERT_EQ(CheckAvailability(), kAvailAvailable);
  const LoginOutcome o = Login("right horse");
  ASSERT_EQ(o.result.result, kAuthSuccess) << o.result.httpResult;
  EXPECT_EQ(o.result.certificate.valid, 1);
  EXPECT_STREQ(o.result.certificate.profileNick, "Rider");
  EXPECT_TRUE(authCheckCertificate(o.result.certificate));
  EXPECT_EQ(o.result.privateData.peerKeyPrivateLength, 128u);
  // SetUp builds a new service for each test, so the count covers this test's login alone.
  EXPECT_EQ(service->Logins(), 1);
}

TEST_F(StandInTest, WrongPasswordGivesSeven) {
  ASSERT_EQ(CheckAvailability(), kAvailAvailable);
  const LoginOutcome o = Login("wrong horse");
  EXPECT_EQ(o.result.result, kAuthServiceRefused);
  EXPECT_NE(o.result.responseCode, 0);
  EXPECT_EQ(o.result.certificate.valid, 0);
}

TEST_F(StandInTest, AServerOfAnotherAuthorityFailsTheLogin) {
  ASSERT_TRUE(pl::TlsMakeAuthority((g_stateDir + "/other.pem").c_str(), (g_stateDir + "/other.key").c_str(), "Other"));
  // This has to come after SetUp, whose settings prepare the client for the real service. The
  // availability check below still succeeds, which pins the failure on the login's encrypted
  // connection.
  HttpSetCaFile(g_stateDir + "/other.pem");
  ASSERT_EQ(CheckAvailability(), kAvailAvailable);
  const LoginOutcome o = Login("right horse");
  EXPECT_EQ(o.result.result, kAuthHttpFailed);
  EXPECT_EQ(o.result.httpResult, kHttpResultEncryption);
  EXPECT_EQ(service->Logins(), 0);
}

TEST_F(StandInTest, UsageReportIsCountedOnce) {
  ASSERT_EQ(CheckAvailability(), kAvailAvailable);
  ASSERT_TRUE(UsageReportSend(0, 1234, "1.0", 0, true));
  // The counter is read without pumping the core, so the report must have arrived by the time
  // UsageReportSend returns.
  EXPECT_EQ(service->UsageReports(), 1);
}

TEST(StandInStart, RefusesAddressesOutsideLoopback) {
  standin::StandInConfig config;
  config.stateDir = "/tmp/ols_standin_never";
  // This address means all interfaces. Start has to refuse it before it creates the state folder,
  // which the last check confirms.
  config.bindAddress = "0.0.0.0";
  standin::OnlineStandIn s(config);
  EXPECT_FALSE(s.Start());
  EXPECT_NE(s.Error().find("loopback"), std::string::npos);
  EXPECT_FALSE(pl::DirectoryExists("/tmp/ols_standin_never"));
}

}  // namespace
