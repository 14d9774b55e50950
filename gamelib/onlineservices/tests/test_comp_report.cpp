/*
 * Builds competition reports through the public calls and checks the finished bytes at fixed
 * offsets. A report is created for a number of players, filled with roster entries, then with
 * global keys and per-player keys in that order, ended and finalized; the finished block is a
 * 68-byte header followed by the sections whose lengths the header lists. The refusal test checks
 * the codes returned for bad ids, bad indexes, calls out of order and a full report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/competition/CompReport.h"
#include "pl/crypto.h"

using namespace OnlineSvc;

namespace {

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The digest sits in bytes 8 to 23 and is computed with those bytes set to zero, so the check
// clears them in a copy and leaves the report alone. n must be at least 24.
bool DigestMatches(const uint8_t* bytes, size_t n) {
  std::vector<uint8_t> copy(bytes, bytes + n);
  std::memset(&copy[8], 0, 16);
  uint8_t d[16];
  pl::Md5(copy.data(), n, d);
  return std::memcmp(d, bytes + 8, 16) == 0;
}

TEST(CompReport, EmptyReportIsItsHeader) {
  CompReport* r = nullptr;
  ASSERT_EQ(CompCreateReport(7, 0, 0, &r), 0);
  ASSERT_EQ(CompReportEnd(r, true, 0x01020304), 0);
  size_t n = 0;
  const uint8_t* b = CompReportFinalize(r, &n);
  ASSERT_EQ(n, 68u);
  EXPECT_EQ(BE32(b), 2u);
  EXPECT_EQ(BE32(b + 4), 7u);
  // The last argument of CompReportEnd lands here, and the word after it is 1 because true was
  // passed.
  EXPECT_EQ(BE32(b + 24), 0x01020304u);
  EXPECT_EQ(BE32(b + 28), 1u);
  EXPECT_TRUE(DigestMatches(b, n));
  CompDestroyReport(r);
}

TEST(CompReport, TwoPlayersWithKeysInTheirSections) {
  CompReport* r = nullptr;
  ASSERT_EQ(CompCreateReport(1, 2, 0, &r), 0);
  ASSERT_EQ(CompReportSetPlayerData(r, 0, "01234567-89ab-cdef-0011-223344556677", 5, 1), 0);
  // Upper-case hex digits are accepted as well as lower-case ones.
  ASSERT_EQ(CompReportSetPlayerData(r, 1, "FFFFFFFF-0000-1111-2222-333333333333", 5, 2), 0);
  EXPECT_EQ(r->teamIds.size(), 1u) << "one team id seen twice";
  ASSERT_EQ(CompReportBeginGlobalData(r), 0);
  ASSERT_EQ(CompReportAddIntValue(r, 10, 0x3F800000), 0);
  ASSERT_EQ(CompReportAddFloatValue(r, 11, 1.0f), 0);
  ASSERT_EQ(CompReportAddStringValue(r, 12, std::string(200, 's').c_str()), 0);
  ASSERT_EQ(CompReportBeginPlayerData(r), 0);
  EXPECT_EQ(CompReportAddByteValue(r, 1, 9), 2) << "no player begun";
  ASSERT_EQ(CompReportBeginNewPlayer(r), 0);
  ASSERT_EQ(CompReportAddByteValue(r, 20, 9), 0);
  ASSERT_EQ(CompReportAddInt64Value(r, 21, -2), 0);
  ASSERT_EQ(CompReportBeginNewPlayer(r), 0);
  ASSERT_EQ(CompReportEnd(r, false, 0), 0);
  size_t n = 0;
  const uint8_t* b = CompReportFinalize(r, &n);
  // Header counts and lengths.
  EXPECT_EQ(BE16(b + 32), 2);
  EXPECT_EQ(BE16(b + 36), 3);
  EXPECT_EQ(BE16(b + 38), 2);
  // Two roster entries of 16 + 4 bytes make 40, and two results of 4 bytes make the 8 at offset
  // 52.
  EXPECT_EQ(BE32(b + 44), 40u);
  EXPECT_EQ(BE32(b + 48), 32u);
  EXPECT_EQ(BE32(b + 52), 8u);
  // Each key takes 2 bytes of id and 2 of type before its value: 8 for the int, 8 for the float,
  // and 4 + 1 + 126 for the cut string, 147 in all.
  EXPECT_EQ(BE32(b + 56), 8u + 8u + 4u + 1u + 126u);
  // Each player opens with a 2-byte key count. The first adds a byte key (4 + 1) and an int64 key
  // (4 + 8); the second has only its count, so 21 in all.
  EXPECT_EQ(BE32(b + 60), 2u + 5u + 12u + 2u);
  ASSERT_EQ(n, 68u + 40 + 32 + 8 + 147 + 21);
  // Roster: the connection id's 16 bytes, then the team id.
  const uint8_t id0[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  EXPECT_EQ(std::memcmp(b + 68, id0, 16), 0);
  EXPECT_EQ(BE32(b + 84), 5u);
  EXPECT_EQ(BE32(b + 68 + 40 + 32), 1u);
  EXPECT_EQ(BE32(b + 68 + 40 + 32 + 4), 2u);
  // The int and the float of the same bits: most and least significant first.
  const uint8_t* game = b + 148;
  EXPECT_EQ(std::vector<uint8_t>(game, game + 8), (std::vector<uint8_t>{0, 10, 0, 0, 0x3F, 0x80, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(game + 8, game + 16), (std::vector<uint8_t>{0, 11, 0, 4, 0, 0, 0x80, 0x3F}));
  // The int and float fill bytes 0 to 15 and the string's id and type 16 to 19, so its length byte
  // is at 20.
  EXPECT_EQ(game[20], 126) << "long text is cut so that one length byte holds";
  const uint8_t* players = game + 147;
  EXPECT_EQ(BE16(players), 2);
  EXPECT_EQ(BE16(players + 2 + 5 + 12), 0);
  EXPECT_TRUE(DigestMatches(b, n));
  CompDestroyReport(r);
}

TEST(CompReport, RefusedInputs) {
  CompReport* r = nullptr;
  EXPECT_EQ(CompCreateReport(1, -1, 0, &r), 2);
  EXPECT_EQ(CompCreateReport(1, 4000, 0, &r), 2) << "sections past the report's capacity";
  ASSERT_EQ(CompCreateReport(1, 65, 0, &r), 0);
  // In turn: empty, one digit short, a wrong separator, and a letter that is not hex.
  const char* bad[] = {"", "01234567-89ab-cdef-0011-22334455667", "01234567_89ab-cdef-0011-223344556677",
                       "0123456g-89ab-cdef-0011-223344556677"};
  for (const char* id : bad) EXPECT_EQ(CompReportSetPlayerData(r, 0, id, 1, 0), 2) << id;
  // The report has 65 players, so 64 is the last index.
  EXPECT_EQ(CompReportSetPlayerData(r, 65, "01234567-89ab-cdef-0011-223344556677", 1, 0), 2);
  // 64 different team ids fit. Player 64 then has a valid index and id, which leaves the new team
  // id as the only cause of the 5.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(CompReportSetPlayerData(r, i, "01234567-89ab-cdef-0011-223344556677", i, 0), 0);
  EXPECT_EQ(CompReportSetPlayerData(r, 64, "01234567-89ab-cdef-0011-223344556677", 64, 0), 5) << "a 65th team id";
  EXPECT_EQ(CompReportAddIntValue(r, 1, 1), 2) << "no section begun";
  ASSERT_EQ(CompReportBeginGlobalData(r), 0);
  int added = 0;
  while (CompReportAddStringValue(r, 1, std::string(126, 'x').c_str()) == 0) ++added;
  // Each round needs 4 + 1 + 126 = 131 bytes, so the loop ends when the next key no longer fits.
  EXPECT_GT(added, 0);
  EXPECT_LE(r->pos, kCompReportCapacity) << "a full report refuses further keys";
  CompDestroyReport(r);
}

}  // namespace
