/*
 * Checks the availability exchange over real loopback UDP, with a test socket playing the service,
 * and the parsing and URL building behind it without a network. The fixture points the check at
 * its socket; a test starts a check, takes the request to learn the client's address, answers it,
 * and steps AvailabilityCheckThink until it gives a nonzero result. The check's state is global,
 * which is why it is reset around and within the tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "gamelib/onlineservices/availability/Availability.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

// A UDP peer on loopback standing for the availability service.
class AvailabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::NetStartup();
    m_service = OpenUdp(&m_port);
    AvailabilityReset();
    AvailabilitySetEndpoint("127.0.0.1", m_port);
  }
  void TearDown() override {
    AvailabilityReset();
    AvailabilitySetEndpoint("", 0);
    pl::SocketClose(m_service);
    pl::NetCleanup();
  }
  // Port 0 lets the system choose a free port, which is then read back, so parallel runs do not
  // collide. 0x7F000001 is 127.0.0.1.
  static pl::Socket OpenUdp(uint16_t* port) {
    pl::Socket s = pl::SocketCreateUdp();
    pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0));
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(s, &a);
    *port = pl::NetToHost16(a.port);
    return s;
  }
  // The request the service received, and its sender.
  std::string Receive(pl::SockAddrIn* from) {
    uint8_t buf[128];
    pl::NetError err;
    EXPECT_TRUE(pl::SocketPoll(m_service, pl::kReadyRead, 5000) & pl::kReadyRead);
    const int n = pl::SocketRecvFrom(m_service, buf, sizeof(buf), from, &err);
    return n > 0 ? std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)) : std::string();
  }
  int32_t ThinkUntilAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int32_t r = 0;
    // Zero means the check is still waiting. The poll on the service socket is only a short pause
    // between steps; it reads nothing, so a resent request stays queued for the test.
    while ((r = AvailabilityCheckThink()) == 0 && std::chrono::steady_clock::now() < deadline)
      pl::SocketPoll(m_service, pl::kReadyRead, 5);
    return r;
  }
  pl::Socket m_service;
  uint16_t m_port = 0;
};

TEST_F(AvailabilityTest, StatusWordsGiveTheirResults) {
  struct Case {
    uint32_t status;
    // The lowest bit decides first: 1 and 3 both give 2. Status 2 has only the next bit set and
    // gives 3. 0xFFFFFF00 has both low bits clear and gives 1, so the higher bits do not count.
    int32_t result;
  } cases[] = {{0, 1}, {2, 3}, {3, 2}, {1, 2}, {0xFFFFFF00u, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    AvailabilityReset();
    AvailabilityCheckStart("qrb09");
    pl::SockAddrIn client;
    const std::string req = Receive(&client);
    // 11 bytes: the 0x09, four zeros, five letters and a closing zero. The length is explicit
    // because the zeros would end a plain literal early.
    EXPECT_EQ(req, std::string("\x09\0\0\0\0qrb09\0", 11));
    // The status word follows the three leading bytes most significant byte first, whatever the
    // host's order.
    const uint8_t answer[7] = {0xFE, 0xFD, 0x09, uint8_t(c.status >> 24), uint8_t(c.status >> 16),
                               uint8_t(c.status >> 8), uint8_t(c.status)};
    pl::NetError err;
    pl::SocketSendTo(m_service, answer, 7, client, &err);
    EXPECT_EQ(ThinkUntilAnswer(), c.result);
    EXPECT_EQ(AvailabilityResultValue(), c.result);
  }
}

TEST_F(AvailabilityTest, AnswersFromElsewhereOrTooShortAreIgnored) {
  AvailabilityCheckStart("qrb09");
  pl::SockAddrIn client;
  Receive(&client);
  uint16_t otherPort = 0;
  pl::Socket other = OpenUdp(&otherPort);
  // The refused packets carry status 1, which would give 2, while the good one sent last carries 2
  // and gives 3. A result of 3 therefore shows that none of the earlier ones was taken.
  const uint8_t unavailable[7] = {0xFE, 0xFD, 0x09, 0, 0, 0, 1};
  pl::NetError err;
  pl::SocketSendTo(other, unavailable, 7, client, &err);               // another port
  pl::SocketSendTo(m_service, unavailable, 6, client, &err);           // 6 bytes
  const uint8_t wrongMagic[7] = {0xFE, 0xFD, 0x08, 0, 0, 0, 1};
  pl::SocketSendTo(m_service, wrongMagic, 7, client, &err);
  const uint8_t temporarily[7] = {0xFE, 0xFD, 0x09, 0, 0, 0, 2};
  pl::SocketSendTo(m_service, temporarily, 7, client, &err);
  EXPECT_EQ(ThinkUntilAnswer(), 3);
  pl::SocketClose(other);
}

TEST_F(AvailabilityTest, SilentServiceCountsAsAvailableAfterOneResend) {
  AvailabilityCheckStart("qrb09");
  pl::SockAddrIn client;
  Receive(&client);
  EXPECT_EQ(ThinkUntilAnswer(), 1);
  Receive(&client);  // the one resend arrived
  // Zero wait: the check is over by now, so any second resend would already be queued.
  EXPECT_FALSE(pl::SocketPoll(m_service, pl::kReadyRead, 0) & pl::kReadyRead);
}

TEST(AvailabilityParse, RequestAndAnswerBytes) {
  uint8_t buf[16];
  // 1 + 4 + 3 + 1 = 9 bytes fit in 16. The 13-character name would need 19, and the builder
  // reports that with 0.
  EXPECT_EQ(AvailabilityBuildRequest("abc", buf, sizeof(buf)), 9u);
  EXPECT_EQ(AvailabilityBuildRequest("0123456789abc", buf, sizeof(buf)), 0u) << "never past the buffer";
  const uint8_t ok[] = {0xFE, 0xFD, 0x09, 0, 0, 0, 0};
  EXPECT_EQ(AvailabilityParseAnswer(ok, 7), 1);
  EXPECT_EQ(AvailabilityParseAnswer(ok, 6), 0);
  EXPECT_EQ(AvailabilityParseAnswer(ok, 0), 0);
}

TEST(UsageReport, UrlCarriesTheFieldsAndIsBounded) {
  EXPECT_EQ(UsageReportBuildUrl("https://r.test/motd/motd.asp", 5, 1234, "1.0 b", 2, "abcdEFGH0123wxyz", "qrb09"),
            "https://r.test/motd/motd.asp?userid=5&productid=1234&versionuniqueid=1.0%20b&distid=2"
            "&uniqueid=abcdEFGH0123wxyz&gamename=qrb09");
  // An overlong version gives an empty URL instead of a shortened one.
  EXPECT_EQ(UsageReportBuildUrl("https://r.test/m", 0, 0, std::string(2100, 'v').c_str(), 0, "x", "g"), "");
  AvailabilityReset();
  EXPECT_FALSE(UsageReportSend(1, 2, "1.0", 0, false)) << "not before the check said available";
}

}  // namespace
