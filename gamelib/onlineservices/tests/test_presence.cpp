/*
 * Tests the presence client from its text format up to a whole connection. The first tests cover
 * the parts on their own: cutting a byte stream into messages, looking up keys, storing profiles
 * as text, and checking peer frames and offered file names. The PresenceFeed tests then push
 * server messages into a connection without a presence server and watch what its callbacks
 * collect. Such a connection can be created only after the availability check has succeeded, so
 * the fixture first answers that check from a local UDP socket.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/presence/PresenceMessage.h"
#include "gamelib/onlineservices/presence/PresencePeer.h"
#include "gamelib/onlineservices/presence/ProfileCache.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

TEST(PresenceMessage, SplitMessageIsTakenOnceWhenItsEndArrives) {
  PrsFramer f;
  std::string m;
  const std::string one = "\\ka\\\\fi", two = "nal\\\\lt\\abc\\final\\\\bm";
  ASSERT_TRUE(f.Append(one.data(), one.size()));
  EXPECT_FALSE(f.Next(&m));
  ASSERT_TRUE(f.Append(two.data(), two.size()));
  ASSERT_TRUE(f.Next(&m));
  EXPECT_EQ(m, "\\ka\\");
  ASSERT_TRUE(f.Next(&m));
  EXPECT_EQ(m, "\\lt\\abc");
  EXPECT_FALSE(f.Next(&m));
  EXPECT_EQ(f.Pending(), 3u);
}

// Four chunks of 64 KiB fill the limit of 262144 bytes exactly and are accepted. One more byte is
// refused, and the buffer is dropped, not kept.
TEST(PresenceMessage, UnfinishedInputIsCapped) {
  PrsFramer f;
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.Append(chunk.data(), chunk.size()));
  EXPECT_FALSE(f.Append("y", 1)) << "256 KiB without an end is not a message";
  EXPECT_EQ(f.Pending(), 0u);
}

TEST(PresenceMessage, KeyLookup) {
  const std::string m = "\\lc\\2\\sesskey\\123\\userid\\-5\\uniquenick\\averyveryverylongnickname\\empty\\\\x\\99999999999";
  struct Case {
    const char* key;
    // The largest number of characters returned. With 20, the long nick is cut to its first 20
    // characters and still counts as found.
    size_t limit;
    // A key with an empty value is found, which sets it apart from a key that is absent.
    bool found;
    const char* value;
  } cases[] = {{"sesskey", 32, true, "123"}, {"uniquenick", 20, true, "averyveryverylongnic"}, {"empty", 8, true, ""},
               {"missing", 8, false, ""},    {"lc", 8, true, "2"}};
  for (const Case& c : cases) {
    std::string v;
    EXPECT_EQ(PrsValue(m, c.key, &v, c.limit), c.found) << c.key;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.key;
    }
  }
  int32_t n = 0;
  EXPECT_TRUE(PrsIntValue(m, "userid", &n));
  EXPECT_EQ(n, -5);
  EXPECT_FALSE(PrsIntValue(m, "x", &n)) << "does not fit 32 bits";
  EXPECT_FALSE(PrsIntValue(m, "uniquenick", &n));
  // A backslash separates keys and values, so text to be sent has it replaced by a slash. The
  // limit of 4 then cuts "a/b/c" to "a/b/".
  EXPECT_EQ(PrsCleanText("a\\b\\c", 4), "a/b/");
}

TEST(PresenceProfileCache, FileRoundTripAndRefusedInputs) {
  PrsProfileCache cache;
  // Get creates the entry if it is not there yet, whereas Find, used below, gives null for an
  // unknown profile.
  PrsProfile& p = cache.Get(77);
  p.userId = 9;
  p.signature = std::string(32, 's');
  p.info = std::make_unique<PrsProfileInfo>();
  p.info->nick = "Rider";
  p.info->email = "rider@example.org";
  p.info->sex = kPrsFemale;
  p.info->birthYear = 1990;
  // The file holds one value per line, so a line break inside a value would split it. It comes
  // back as a space.
  p.info->homepage = "line\nbreak";
  // An entry without info must survive the round trip too, keeping its user id.
  cache.Get(78).userId = 10;
  const std::string text = cache.Write();
  // Searching backwards from position 0 makes this a test of the beginning only: the version line,
  // then the first profile with its fields in fixed order.
  EXPECT_EQ(text.rfind("2\n[77]\nuserid=9\nvalid=1\nnick=Rider\n", 0), 0u) << text;
  EXPECT_EQ(text.find(std::string(32, 's')), std::string::npos) << "signatures stay in memory";

  PrsProfileCache back;
  back.Read(text);
  ASSERT_NE(back.Find(77), nullptr);
  ASSERT_NE(back.Find(77)->info, nullptr);
  EXPECT_EQ(back.Find(77)->info->sex, kPrsFemale);
  EXPECT_EQ(back.Find(77)->info->birthYear, 1990);
  EXPECT_EQ(back.Find(77)->info->homepage, "line break");
  EXPECT_EQ(back.Find(78)->userId, 10);
  EXPECT_EQ(back.FindByNickEmail("Rider", "rider@example.org")->profileId, 77);

  // Each text must leave the cache empty: wrong or incomplete version line, unclosed section, or a
  // profile id that is not a number, is negative or does not fit 32 bits.
  for (const char* bad : {"3\n[5]\nuserid=1\n", "", "2", "2\n[", "2\n[abc]\nuserid=1\n", "2\n[-4]\nuserid=1\n",
                          "2\n[5", "2\n[99999999999]\nuserid=1\n", "x2\n[5]\nuserid=1\n"}) {
    PrsProfileCache c;
    c.Read(bad);
    EXPECT_EQ(c.Size(), 0u) << bad;
  }
  PrsProfileCache sexes;
  // The full word "Male" and the single letter "F" are both understood; "Pat" becomes kPrsSexOther
  // and the profile is kept.
  sexes.Read("2\n[1]\nvalid=1\nsex=Male\n\n[2]\nvalid=1\nsex=Pat\n\n[3]\nvalid=1\nsex=F\n\n");
  EXPECT_EQ(sexes.Find(1)->info->sex, kPrsMale);
  EXPECT_EQ(sexes.Find(2)->info->sex, kPrsSexOther);
  EXPECT_EQ(sexes.Find(3)->info->sex, kPrsFemale);
}

TEST(PresencePeer, FramesAreTakenWholeAndViolationsRefused) {
  const std::string ok = PrsPeerMakeFrame(1, "", "hello");
  struct Case {
    std::string input;
    int result;
  } cases[] = {
      {ok, kPrsFrameOk},
      {ok.substr(0, ok.size() - 1), kPrsFrameNeedMore},
      {ok.substr(0, 5), kPrsFrameNeedMore},
      {ok.substr(0, ok.size() - 1) + "x", kPrsFrameBad},
      {"\\m\\1\\len\\5\\msgx\\\nhello", kPrsFrameBad},
      {"\\m\\1\\msg\\\nhello", kPrsFrameBad},
      {"\\len\\5\\msg\\\nhello", kPrsFrameBad},
      {"\\m\\1\\len\\-1\\msg\\\n", kPrsFrameBad},
      {"\\m\\1\\len\\999999999\\msg\\\n", kPrsFrameBad},
      {std::string(kPrsPeerHeaderCap + 1, 'h'), kPrsFrameBad},
  };
  for (const Case& c : cases) {
    // Taking a frame removes it from the string, so each case works on a copy.
    std::string in = c.input;
    PrsPeerFrame f;
    EXPECT_EQ(PrsPeerTakeFrame(&in, &f), c.result) << c.input;
    if (c.result == kPrsFrameOk) {
      EXPECT_EQ(f.type, 1);
      EXPECT_EQ(f.payload, "hello");
      EXPECT_TRUE(in.empty());
    }
  }
}

// Relative paths with forward slashes are allowed. Empty parts, parts ending in a dot, absolute
// paths, line breaks and the characters : * ? " < > | are not. The longest accepted name has 259
// characters.
TEST(PresencePeer, OfferedFileNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {{"track.map", true},        {"dir/track.map", true}, {"a./b", false},       {"a//b", false},
               {"name.", false},           {"/abs", false},         {"c:name", false},     {"a*b", false},
               {"q?", false},              {"a\"b", false},         {"<x>", false},        {"a|b", false},
               {"a\nb", false},            {"", false},             {std::string(259, 'n'), true},
               {std::string(260, 'n'), false}};
  for (const Case& c : cases) EXPECT_EQ(PrsTransferNameAcceptable(c.name), c.ok) << c.name;
}

// A connection that takes server messages straight from the test.
class PresenceFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    // The availability check must have said "available".
    pl::NetStartup();
    // Plays the availability server for the check below, on a port chosen by the system.
    responder = pl::SocketCreateUdp();
    ASSERT_TRUE(pl::SocketBind(responder, pl::MakeSockAddr(0x7F000001, 0)));
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(responder, &a);
    AvailabilityReset();
    AvailabilitySetEndpoint("127.0.0.1", pl::NetToHost16(a.port));
    AvailabilityCheckStart("qrb09");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A result of 0 means the check is still running. The same socket is polled between thinks,
    // and any datagram gets the same answer, until a result or the 10 second limit.
    while (AvailabilityCheckThink() == 0 && std::chrono::steady_clock::now() < deadline) {
      uint8_t buf[128];
      pl::SockAddrIn from;
      pl::NetError err;
      if (pl::SocketPoll(responder, pl::kReadyRead, 10) && pl::SocketRecvFrom(responder, buf, sizeof(buf), &from, &err) > 0) {
        const uint8_t answer[7] = {0xFE, 0xFD, 0x09, 0, 0, 0, 0};
        pl::SocketSendTo(responder, answer, sizeof(answer), from, &err);
      }
    }
    ASSERT_EQ(AvailabilityResultValue(), kAvailAvailable);
    PrsSetCacheFolder("");
    ASSERT_EQ(prsInitialize(&c, 1, 0, 0), kPrsNoError);
    // These lambdas capture nothing, so the vector to fill travels as the user pointer and must
    // outlive the connection.
    prsSetConnectionCallback(&c, kPrsCbError, [](PRSConnection*, const void* a, void* p) {
      static_cast<std::vector<int>*>(p)->push_back(static_cast<const PrsErrorArg*>(a)->errorCode);
    }, &errors);
    prsSetConnectionCallback(&c, kPrsCbBuddyRequest, [](PRSConnection*, const void* a, void* p) {
      static_cast<std::vector<std::string>*>(p)->push_back(static_cast<const PrsBuddyRequestArg*>(a)->reason);
    }, &requests);
  }
  void TearDown() override {
    prsDestroyConnection(&c);
    // Availability result and endpoint are process-wide and would otherwise carry over into later
    // tests.
    AvailabilityReset();
    AvailabilitySetEndpoint("", 0);
    pl::SocketClose(responder);
    pl::NetCleanup();
  }
  void Feed(const std::string& s) { prsFeedForTests(&c, s.data(), s.size()); }

  pl::Socket responder = pl::kInvalidSocket;
  PRSConnection c = nullptr;
  std::vector<int> errors;
  std::vector<std::string> requests;
};

// The null handle is tried while the service still counts as available, so that error comes from
// the handle alone. After the reset a good handle is refused as well and stays null.
TEST_F(PresenceFeed, InitializeNeedsAvailabilityAndAHandle) {
  EXPECT_EQ(prsInitialize(nullptr, 1, 0, 0), kPrsParameterError);
  AvailabilityReset();
  PRSConnection other = nullptr;
  EXPECT_EQ(prsInitialize(&other, 1, 0, 0), kPrsParameterError);
  EXPECT_EQ(other, nullptr);
}

// The reason passed to the callback is the text before "|signed|"; the signature after it must be
// exactly 32 characters, so 31 and 33 are both tried.
TEST_F(PresenceFeed, BuddyRequestSignatureMustBe32Characters) {
  Feed("\\bm\\2\\f\\5\\msg\\add me|signed|" + std::string(32, 'a') + "\\final\\");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "add me");
  EXPECT_TRUE(errors.empty());
  for (size_t n : {31u, 33u}) {
    errors.clear();
    // A parse error disconnects for good, so each length needs its own connection. The fixture's c
    // stays unused for these.
    PRSConnection fresh = nullptr;
    ASSERT_EQ(prsInitialize(&fresh, 1, 0, 0), kPrsNoError);
    std::vector<int>* e = &errors;
    prsSetConnectionCallback(&fresh, kPrsCbError, [](PRSConnection*, const void* a, void* p) {
      static_cast<std::vector<int>*>(p)->push_back(static_cast<const PrsErrorArg*>(a)->errorCode);
    }, e);
    const std::string m = "\\bm\\2\\f\\5\\msg\\add me|signed|" + std::string(n, 'a') + "\\final\\";
    prsFeedForTests(&fresh, m.data(), m.size());
    ASSERT_EQ(errors.size(), 1u) << n;
    EXPECT_EQ(errors[0], kPrsErrParse);
    EXPECT_EQ(prsGetState(&fresh), kPrsDisconnected) << "a parse error is fatal";
    prsDestroyConnection(&fresh);
  }
}

// Compared with well-formed messages, these lack something after the count, have an empty status,
// miss the sender key f, or give a count that is not a number. Each must raise exactly one parse
// error.
TEST_F(PresenceFeed, MalformedServerMessagesAreParseErrors) {
  for (const char* m : {"\\bdy\\2\\final\\", "\\bsi\\\\profile\\5\\state\\1\\final\\", "\\bm\\1\\msg\\x\\final\\",
                        "\\blk\\x\\list\\1\\final\\"}) {
    errors.clear();
    PRSConnection fresh = nullptr;
    ASSERT_EQ(prsInitialize(&fresh, 1, 0, 0), kPrsNoError);
    prsSetConnectionCallback(&fresh, kPrsCbError, [](PRSConnection*, const void* a, void* p) {
      static_cast<std::vector<int>*>(p)->push_back(static_cast<const PrsErrorArg*>(a)->errorCode);
    }, &errors);
    prsFeedForTests(&fresh, m, std::strlen(m));
    EXPECT_EQ(errors, std::vector<int>{kPrsErrParse}) << m;
    prsDestroyConnection(&fresh);
  }
}

// The framer's limit seen through a connection: 4 times 64 KiB without an end mark is tolerated,
// and the next single byte ends the connection with a parse error. The error text can still be
// read afterwards.
TEST_F(PresenceFeed, ServerThatNeverEndsAMessageIsCutOff) {
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 4 && prsGetState(&c) != kPrsDisconnected; ++i) Feed(chunk);
  EXPECT_TRUE(errors.empty()) << "256 KiB may wait for their end";
  Feed("y");
  EXPECT_EQ(errors, std::vector<int>{kPrsErrParse});
  EXPECT_STREQ(prsGetErrorString(&c), "Unexpected data was received from the server.");
  EXPECT_EQ(prsGetState(&c), kPrsDisconnected);
}

}  // namespace
