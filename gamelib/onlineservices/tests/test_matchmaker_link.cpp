// The matchmaker's link over the online-service system: server keys are
// registered on first use (standard names under the service's ids), the
// session's keys up front, and before anything ran every poll answers
// "nothing yet" rather than stale results.
#include <gtest/gtest.h>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/link/COLS_MatchMakerLink.h"
#include "gamelib/onlineservices/link/COLS_VoiceDevice.h"
#include "gamelib/onlineservices/voice/OLSVoiceManager.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"

using namespace OnlineSvc;

namespace {

class MatchMakerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COLS_System::Create("qrb09pc", "Hq7Vd2", 2556, 11770, 0x20000000, 0);
    system = COLS_System::GetInstance();
    ASSERT_NE(system, nullptr);
  }
  void TearDown() override {
    COLS_System::DestroyInstance();
    QrClearRegisteredKeys();
  }
  COLS_System* system = nullptr;
};

TEST_F(MatchMakerLinkTest, KeysAreRegisteredUnderTheirIds) {
  COLS_MatchMakerLink link(system, 4321);
  EXPECT_EQ(link.GetGamePort(), 4321);
  struct Case {
    const char* name;
    int32_t id;  // 0: any custom id
  } cases[] = {{"numplayers", kQrKeyNumplayers}, {"mapname", kQrKeyMapname}, {"NLAPS", 0}, {"hostuid", 0}};
  link.SetServerKeyInt("numplayers", 2);
  link.SetServerKeyString("mapname", "Quarry");
  link.SetServerKeyInt("NLAPS", 3);
  link.SetServerKeyInt64("hostuid", 0x123456789ull);
  for (const Case& c : cases) {
    const int32_t id = system->GetServerKeyId(c.name);
    if (c.id)
      EXPECT_EQ(id, c.id) << c.name;
    else
      EXPECT_GT(id, kQrKeyRegion) << c.name;
  }
  EXPECT_NE(system->GetServerKeyId("NLAPS"), system->GetServerKeyId("hostuid"));
  EXPECT_EQ(system->GetServerKeyId("roomtime"), -1);
  link.RegisterSessionKeys();
  EXPECT_GT(system->GetServerKeyId("roomtime"), 0);
  EXPECT_EQ(system->GetServerKeyId("gamemode"), kQrKeyGamemode);
}

TEST_F(MatchMakerLinkTest, NothingToReportBeforeAnythingRan) {
  COLS_MatchMakerLink link(system, 0);
  uint32_t code = 0;
  EXPECT_FALSE(link.TakeConnectionError(&code));
  EXPECT_EQ(link.BrowsingPoll(), 2);  // never refreshed
  EXPECT_EQ(link.GetServerCount(), 0u);
  EXPECT_EQ(link.GetServer(0), nullptr);
  int32_t cookie = 0;
  EXPECT_FALSE(link.PollNatCookie(&cookie));
  int result = -1;
  NET::UGNetAddress peer;
  EXPECT_FALSE(link.NatNegotiatePoll(&result, &peer));
  // Not logged in: no browse and no hosting.
  EXPECT_FALSE(link.BrowsingRefresh());
  EXPECT_FALSE(link.StartHosting(-1, 0));
  // A forced logout reaches the matchmaker as a connection error.
  system->SetLastError(kOlsErrorConnection, 1);
  system->Update();
  ASSERT_TRUE(link.TakeConnectionError(&code));
  EXPECT_EQ(code, 1u);
  EXPECT_FALSE(link.TakeConnectionError(&code));
}

// The voice device hands the voice manager to the worker and takes it back;
// without voice nothing is queued either way.
TEST_F(MatchMakerLinkTest, VoiceDeviceOverTheVoiceManager) {
  {
    COLS_VoiceDevice voice(system);
    ASSERT_TRUE(voice.Init());
    EXPECT_NE(OLSVoiceManager::GetInstance(), nullptr);
    EXPECT_FALSE(voice.HasOutgoing());
    uint8_t buffer[64];
    EXPECT_EQ(voice.ReadOutgoing(buffer, sizeof buffer), 0);
    EXPECT_EQ(voice.ReadOutgoing(nullptr, 64), 0);
    EXPECT_EQ(voice.AddIncoming(nullptr, 10, 7), 0);
    voice.Uninit();
    EXPECT_FALSE(voice.HasOutgoing());
  }
  COLS_System::DestroyInstance();
  system = nullptr;
  OLSVoiceManagerDestroy();
}

}  // namespace
