/*
 * Checks how the online settings turn configuration text into host names, ports, addresses and
 * limits. Most tests load a small text into a fresh OnlineSettings and read the fields or the
 * derived URLs; a value that is malformed or out of range must leave the default in place while
 * the load still succeeds. Loading changes the object, whereas Apply passes values on to
 * process-wide state such as the auth URL and the local address. Tests that call Apply therefore
 * depend on what earlier code left there.
 */
#include <gtest/gtest.h>

#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/onlineservices/auth/AuthService.h"

using namespace OnlineSvc;

namespace {

// Without a configured domain the names end in .invalid, a top-level domain reserved so that it
// never resolves. Some services put the game name in front of the host, while usage report and
// presence do not.
TEST(OnlineSettings, UnconfiguredNamesNeverResolve) {
  OnlineSettings s;
  EXPECT_EQ(s.AuthUrl("qrb09"), "https://qrb09.auth.qrb09.invalid/AuthService/AuthService.asmx");
  EXPECT_EQ(s.AvailabilityHost("qrb09"), "qrb09.available.qrb09.invalid");
  EXPECT_EQ(s.AvailabilityPort(), 27900);
  EXPECT_EQ(s.UsageReportUrl(), "https://motd.qrb09.invalid/motd/motd.asp");
  EXPECT_EQ(s.CompetitionUrl("qrb09"), "https://qrb09.comp.qrb09.invalid/CompetitionService/CompetitionService.asmx");
  EXPECT_TRUE(s.serviceKeyModulusHex.empty()) << "no key is built in";
  EXPECT_EQ(s.PresenceHost(), "presence.qrb09.invalid");
  EXPECT_EQ(s.PresencePort(), 29900);
  EXPECT_EQ(s.peerPortFirst, 6500);
  EXPECT_EQ(s.peerPortLast, 6600);
  EXPECT_EQ(s.peerSecret, OnlineSettings::kDefaultPeerSecret);
}

// Host and port are judged one by one. The availability host contains a space and a slash and its
// port 70000 exceeds 65535, so both fall back: the host to the name derived from the configured
// domain, the port to 27900.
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
  // Port 443 is the default for https and is left out of the URL, unlike 8443 above.
  EXPECT_EQ(s.UsageReportUrl(), "https://motd.svc.test/motd/motd.asp");
  // The modulus "abcd" is only 16 bits. Apply reports the failure but still installs the auth
  // address, as the next check shows.
  EXPECT_FALSE(s.Apply("qrb09")) << "a key that is not 1024 bits does not read";
  EXPECT_EQ(AuthServiceUrl(), "https://127.0.0.1:8443/AuthService/AuthService.asmx");
}

// The peer ports count as a pair: 7010 to 7000 is reversed, so both return to 6500 and 6600. The
// secret must be 32 hex digits; "0011" is too short and "zz" is not hex.
TEST(OnlineSettings, PresenceAndPeerTransport) {
  struct Case {
    const char* text;
    uint16_t first, last;
    const char* secret;
  } cases[] = {
      {"[Presence]\nPeerPortFirst = 7000\nPeerPortLast = 7010\n[PeerTransport]\nSecret = 00112233445566778899aabbccddeeff\n",
       7000, 7010, "00112233445566778899aabbccddeeff"},
      {"[Presence]\nPeerPortFirst = 7010\nPeerPortLast = 7000\n[PeerTransport]\nSecret = 0011\n", 6500, 6600,
       OnlineSettings::kDefaultPeerSecret},
      {"[PeerTransport]\nSecret = zz112233445566778899aabbccddeeff\n", 6500, 6600, OnlineSettings::kDefaultPeerSecret},
  };
  for (const Case& c : cases) {
    OnlineSettings s;
    ASSERT_TRUE(s.LoadFromMemory(c.text));
    EXPECT_EQ(s.peerPortFirst, c.first) << c.text;
    EXPECT_EQ(s.peerPortLast, c.last) << c.text;
    EXPECT_EQ(s.peerSecret, c.secret) << c.text;
  }
}

// Port 0 is a valid setting and differs from a missing one. 65535 is the highest port, so 65536
// gives the default, as do a negative number and a word.
TEST(OnlineSettings, GamePort) {
  struct Case {
    const char* text;
    uint16_t port;
  } cases[] = {
      {"", OnlineSettings::kDefaultGamePort},
      {"[Game]\nPort = 0\n", 0},
      {"[Game]\nPort = 40001\n", 40001},
      {"[Game]\nPort = 65536\n", OnlineSettings::kDefaultGamePort},
      {"[Game]\nPort = -3\n", OnlineSettings::kDefaultGamePort},
      {"[Game]\nPort = twelve\n", OnlineSettings::kDefaultGamePort},
  };
  for (const Case& c : cases) {
    OnlineSettings s;
    // The leading section keeps the empty case a real configuration that merely lacks the key
    // under test.
    ASSERT_TRUE(s.LoadFromMemory(std::string("[Service]\nDomain = example.org\n") + c.text));
    EXPECT_EQ(s.gamePort, c.port) << c.text;
  }
}

// Both ends of the range 5 to 600 are accepted. Values outside it are not clamped: 601 gives the
// default, not 600.
TEST(OnlineSettings, LobbyCountdown) {
  const uint32_t fallback = OnlineSettings::kDefaultLobbyCountdown;
  struct Case {
    const char* text;
    uint32_t seconds;
  } cases[] = {
      {"", fallback},
      {"[Game]\nLobbyCountdown = 45\n", 45},
      {"[Game]\nLobbyCountdown = 5\n", 5},
      {"[Game]\nLobbyCountdown = 600\n", 600},
      {"[Game]\nLobbyCountdown = 4\n", fallback},
      {"[Game]\nLobbyCountdown = 601\n", fallback},
      {"[Game]\nLobbyCountdown = soon\n", fallback},
  };
  for (const Case& c : cases) {
    OnlineSettings s;
    ASSERT_TRUE(s.LoadFromMemory(std::string("[Service]\nDomain = example.org\n") + c.text));
    EXPECT_EQ(s.lobbyCountdownSeconds, c.seconds) << c.text;
  }
}

// A peer is never given less than the game's own 9 s.
TEST(OnlineSettings, PeerTimeout) {
  // The upper limit is 600 here too, and 8 falls back to the default instead of being raised to
  // the minimum.
  const uint32_t fallback = OnlineSettings::kDefaultPeerTimeout;
  struct Case {
    const char* text;
    uint32_t seconds;
  } cases[] = {
      {"", fallback},
      {"[Game]\nPeerTimeout = 60\n", 60},
      {"[Game]\nPeerTimeout = 600\n", 600},
      {"[Game]\nPeerTimeout = 8\n", fallback},
      {"[Game]\nPeerTimeout = 601\n", fallback},
      {"[Game]\nPeerTimeout = long\n", fallback},
  };
  for (const Case& c : cases) {
    OnlineSettings s;
    ASSERT_TRUE(s.LoadFromMemory(std::string("[Service]\nDomain = example.org\n") + c.text));
    EXPECT_EQ(s.peerTimeoutSeconds, c.seconds) << c.text;
  }
}

// The announced address is where the game's socket is bound: a session
// announced at 127.0.0.1 must be reachable there. A value that does not
// read leaves the machine's own address.
TEST(OnlineSettings, AdvertisedAddressPlacesTheGameSocket) {
  struct Case {
    const char* text;
    uint32_t address;  // 0: the machine's own
  } cases[] = {
      {"[Hosting]\nAdvertisedAddress = 127.0.0.1\n", 0x7F000001u},
      {"[Hosting]\nAdvertisedAddress = 10.1.2.3\n", 0x0A010203u},
      {"[Hosting]\nAdvertisedAddress = 10.1.2.300\n", 0},
      {"[Hosting]\nAdvertisedAddress = 10.1.2.3x\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    // The override is process-wide. Without clearing it, the address from the previous row would
    // be taken for the machine's own and the rows expecting 0 would prove nothing.
    NET::UGNetAddress::OverrideLocalAddress(0);
    const uint32_t own = NET::UGNetAddress::GetLocalAddress();
    OnlineSettings s;
    ASSERT_TRUE(s.LoadFromMemory(std::string("[Service]\nDomain = example.org\n") + c.text));
    s.Apply("qrb09");
    EXPECT_EQ(NET::UGNetAddress::GetLocalAddress(), c.address ? c.address : own) << c.text;
  }
  // Later tests in the same process must not inherit the last row's address.
  NET::UGNetAddress::OverrideLocalAddress(0);
}

}  // namespace
