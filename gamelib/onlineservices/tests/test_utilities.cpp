/*
 * Checks four small helpers on their own: the random generator, Base64, local address choice with
 * host lookup, and the stored machine id. The generator keeps its state between calls, so the test
 * seeds it before each known sequence. The id tests point the helper at a file in a temporary
 * directory, write text there and compare what is returned with what the file then holds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "gamelib/onlineservices/util/OlsBase64.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "gamelib/onlineservices/util/OlsRandom.h"
#include "gamelib/onlineservices/util/OlsUniqueId.h"
#include "pl/file.h"
#include "pl/random.h"

using namespace OnlineSvc;

namespace {

TEST(OlsRandom, MinimalStandardSequence) {
  RandSeed(0);
  EXPECT_EQ(RandNext(), 16807) << "a zero seed starts from 1";
  RandSeed(1);
  int32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = RandNext();
  EXPECT_EQ(v, 1043618065);  // the published check value of the generator
  RandSeed(-1);
  EXPECT_EQ(RandNext(), 16807) << "the modulus would stick: it starts from 1 too";
  // The product needs 45 bits, so 32-bit arithmetic would overflow. The expected value is
  // 1073750227, since 2 * 0x40000000 leaves remainder 1 and 16807 is 2 * 8403 + 1.
  RandSeed(0x40000000);
  EXPECT_EQ(RandNext(), static_cast<int32_t>((16807LL * 0x40000000LL) % 2147483647LL));
  RandSeed(7);
  EXPECT_EQ(RandInRange(5, 5), 5);
  EXPECT_EQ(RandNext(), 16807 * 7) << "an empty range does not advance the generator";
  // The upper bound is exclusive: 62 gives results from 0 to 61, fit to index a table of 62
  // entries.
  for (int i = 0; i < 100; ++i) {
    const int32_t r = RandInRange(0, 62);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 62);
  }
}

TEST(OlsBase64, ThreeAlphabetsRoundTrip) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, exactly the digits in
  // which the alphabets differ. The last two bytes force one padding character.
  const uint8_t bytes[] = {0xfb, 0xff, 0xbf, 0x00, 0x01};
  struct Case {
    // Alphabet 1 pads with '_', while in alphabet 2 the same character is the digit 63, so text
    // must be decoded with the alphabet that encoded it.
    int alphabet;
    const char* text;
  } cases[] = {{0, "+/+/AAE="}, {1, "[][]AAE_"}, {2, "-_-_AAE="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alphabet);
    EXPECT_EQ(Base64Encode(bytes, 5, c.alphabet), c.text);
    std::vector<uint8_t> out;
    EXPECT_TRUE(Base64Decode(c.text, std::strlen(c.text), &out, c.alphabet));
    EXPECT_EQ(out, std::vector<uint8_t>(bytes, bytes + 5));
    EXPECT_EQ(Base64DecodedLength(c.text, c.alphabet), 5u);
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(Base64Decode("ab*d", 4, &out, 0));
  EXPECT_TRUE(out.empty());
  // Decoding ends at the padding, so the characters after it are not checked and do not fail the
  // call.
  EXPECT_TRUE(Base64Decode("aGk=garbage after padding", 25, &out, 0));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
  // Each call yields four characters without a terminator: "hel" gives "aGVs", then "lo" gives
  // "bG8=", then Next returns false.
  Base64StreamEncoder enc("hello", 5);
  std::string streamed;
  char four[4];
  while (enc.Next(four)) streamed.append(four, 4);
  EXPECT_EQ(streamed, "aGVsbG8=");
}

TEST(OlsNetUtil, LocalAddressPrefersPrivateThenLastPublic) {
  const uint32_t a[] = {0x7F000001u, 0xCB007105u, 0xC0A80102u};  // 127.0.0.1, 203.0.113.5, 192.168.1.2
  EXPECT_EQ(PickLocalAddress(a, 3), 0xC0A80102u);
  EXPECT_EQ(PickLocalAddress(a, 2), 0xCB007105u);
  // Loopback alone counts as no address, reported as 0.
  EXPECT_EQ(PickLocalAddress(a, 1), 0u);
  EXPECT_TRUE(IsPrivateAddress(0x0A000001u));
  EXPECT_TRUE(IsPrivateAddress(0xAC1F0001u));
  EXPECT_FALSE(IsPrivateAddress(0xAC200001u));
  EXPECT_TRUE(IsPrivateAddress(0xC0A8FFFFu));
}

TEST(OlsNetUtil, ResolutionRunsOnItsOwnThread) {
  ResolveJob* job = nullptr;
  ASSERT_EQ(ResolveHostStart("127.0.0.1", &job), 0);
  uint32_t addr = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Poll returns 0 while there is no answer, so the deadline is what ends a lookup that never
  // succeeds.
  while ((addr = ResolveHostPoll(job)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(addr, 0x7F000001u);
  // A cancelled job is dropped; its thread ends on its own.
  ASSERT_EQ(ResolveHostStart("name.invalid", &job), 0);
  ResolveHostCancel(job);
}

class OlsUniqueIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[64];
    // The random suffix keeps test runs on one machine out of each other's directory.
    std::snprintf(name, sizeof(name), "/tmp/ols_uid_%08x", pl::RandomU32());
    m_dir = name;
    pl::MakeDirectories(m_dir.c_str());
    SetMachineUniqueIdPath(m_dir + "/MachineId");
  }
  void TearDown() override {
    SetMachineUniqueIdPath("");
    pl::FileDelete((m_dir + "/MachineId").c_str());
    pl::RemoveDirectory(m_dir.c_str());
  }
  void Store(const std::string& text) { pl::ReplaceFile((m_dir + "/MachineId").c_str(), text.data(), text.size()); }
  // A file that cannot be opened yields an empty string, which the length check in the test then
  // reports.
  std::string Stored() {
    FILE* f = pl::FileOpen((m_dir + "/MachineId").c_str(), "rb");
    char buf[64] = {};
    const size_t n = f ? std::fread(buf, 1, sizeof(buf), f) : 0;
    if (f) pl::FileClose(f);
    return std::string(buf, n);
  }
  std::string m_dir;
};

TEST_F(OlsUniqueIdTest, ValidIdIsKeptAndMalformedOnesReplaced) {
  Store("abcd-EFGH-0123-wxyz");
  EXPECT_EQ(GetMachineUniqueId(), "abcdEFGH0123wxyz");
  // One character short, one too many, a wrong separator, and a space inside a group of otherwise
  // correct length.
  for (const char* bad : {"abcd-EFGH-0123-wxy", "abcd-EFGH-0123-wxyz0", "abcd_EFGH-0123-wxyz", "abcd-EF H-0123-wxyz"}) {
    SCOPED_TRACE(bad);
    Store(bad);
    const std::string id = GetMachineUniqueId();
    EXPECT_EQ(id.size(), 16u);
    const std::string stored = Stored();
    ASSERT_EQ(stored.size(), 19u);
    // The offsets step over the dashes at 4, 9 and 14, since the id is returned without them.
    EXPECT_EQ(stored.substr(0, 4) + stored.substr(5, 4) + stored.substr(10, 4) + stored.substr(15, 4), id);
    EXPECT_EQ(GetMachineUniqueId(), id) << "the new id is kept";
  }
  pl::FileStatus st;
  ASSERT_TRUE(pl::GetFileStatus((m_dir + "/MachineId").c_str(), &st));
}

}  // namespace
