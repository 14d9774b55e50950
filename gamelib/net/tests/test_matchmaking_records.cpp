// Session records on the wire (clients and players), attributes shared
// between copies, and the search filter over advertised server keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/COLS_SessionSearch.h"
#include "gamelib/net/tests/FakeServiceLink.h"

namespace NET {
namespace test {
namespace {

// The active flag moves the single player between the two counts and is also set on the player
// itself. The two must agree, because the idle form of the record is shorter. The nick is set in
// both forms, so a test can tell whether it was sent.
void FillClient(COLS_NetClient& c, bool active) {
  c.SetMachineId(0x1122334455667788ull);
  c.SetNatType(3);
  c.SetNumActivePlayers(active ? 1 : 0);
  c.SetNumIdlePlayers(active ? 0 : 1);
  c.SetVoiceIndex(7);
  c.SetSessionOwner(0);
  c.SetUsePrivateSlot(true);
  c.SetSpectator(true);
  COLS_NetPlayer& p = *c.GetPlayerByIndex(0);
  p.SetUID(0xABCDEF0012345678ull);
  p.SetNickname(u"Rider\u00e9");
  p.SetLobbyIndex(4);
  p.SetController(0);
  p.SetVoice(true);
  p.SetActive(active);
}

// Writes one client in both forms, checks the exact size in bits, then reads it back into a fresh
// object and compares the fields.
TEST(MatchMakingRecords, ClientRoundTripsAndSizes) {
  struct Case {
    bool active;
    uint32_t bits;  // 8+8+4*32+4 basic, then the player
  };
  // The basic part is 64 + 8 + 128 + 4 = 204 bits and a player adds 130, so an idle record takes
  // 334 bits. An active one also carries 64 bytes of nick, 512 bits more, which makes 846.
  const Case cases[] = {{true, 8 * 8 + 8 + 4 * 32 + 4 + (8 + 4 + 4) * 8 + 2 + 64 * 8},
                        {false, 8 * 8 + 8 + 4 * 32 + 4 + (8 + 4 + 4) * 8 + 2}};
  for (const Case& c : cases) {
    COLS_NetClient out;
    FillClient(out, c.active);
    BitStream s;
    ASSERT_TRUE(out.Serialize(s));
    EXPECT_EQ(s.GetBitSize(), c.bits);
    BitStream r(s.GetReadBuffer(), s.GetByteSize());
    COLS_NetClient in;
    ASSERT_TRUE(in.Deserialize(r));
    EXPECT_EQ(in.GetMachineId(), out.GetMachineId());
    EXPECT_EQ(in.GetNatType(), 3u);
    EXPECT_EQ(in.GetVoiceIndex(), 7u);
    EXPECT_TRUE(in.UsePrivateSlot() && in.IsSpectator() && !in.IsHost());
    const COLS_NetPlayer& p = *in.GetPlayerByIndex(0);
    EXPECT_EQ(p.GetUID(), 0xABCDEF0012345678ull);
    EXPECT_EQ(p.GetLobbyIndex(), 4);
    EXPECT_EQ(p.IsActive(), c.active);
    // The idle player had a nick on the sending side too, but it is not part of the idle record,
    // so the reader ends up with an empty string.
    EXPECT_EQ(std::u16string(p.GetNick()), c.active ? u"Rider\u00e9" : u"");
    // Reading the record also fills the controller lookup: controller 0 must lead to the very same
    // player object, not to a copy.
    EXPECT_EQ(in.GetPlayerByController(0), in.GetPlayerByIndex(0));
  }
  // No players: the basic info only.
  COLS_NetClient empty;
  empty.SetMachineId(5);
  BitStream s;
  empty.Serialize(s);
  EXPECT_EQ(s.GetBitSize(), 8u * 8 + 8 + 4 * 32 + 4);
}

// Fills the nick field completely: 32 units of 16 bits are exactly its 64 bytes, leaving no room
// on the wire for a zero.
TEST(MatchMakingRecords, NickIsLittleEndianAndAlwaysTerminated) {
  // A peer's nick of 32 units carries no terminator; ours always ends.
  COLS_NetClient out;
  FillClient(out, true);
  char16_t units[33];
  for (int i = 0; i < 32; ++i) units[i] = static_cast<char16_t>(u'A' + (i % 26));
  units[32] = 0;
  out.GetPlayerByIndex(0)->SetNickname(units);
  BitStream s;
  out.Serialize(s);
  BitStream nick(s.GetReadBuffer(), s.GetByteSize());
  // Skips 204 basic bits and 130 player bits to land on the nick at bit 334. That is 6 bits into a
  // byte, so the byte reads below also cross byte boundaries.
  nick.SetBitPosition(8 * 8 + 8 + 4 * 32 + 4 + (8 + 4 + 4) * 8 + 2);
  // The first unit is 0x0041, so the low byte comes first and the zero high byte second.
  EXPECT_EQ(nick.ReadUInt8(), 'A');
  EXPECT_EQ(nick.ReadUInt8(), 0);
  BitStream back(s.GetReadBuffer(), s.GetByteSize());
  COLS_NetClient in;
  ASSERT_TRUE(in.Deserialize(back));
  EXPECT_EQ(std::char_traits<char16_t>::length(in.GetPlayerByIndex(0)->GetNick()), 32u);
  // Index 31 holds 'A' + 31 % 26, which is 'A' + 5, so the last unit arrived and was not given up
  // for the terminator.
  EXPECT_EQ(in.GetPlayerByIndex(0)->GetNick()[31], u'F');
}

// A refused record must leave the target as it was. Deserialize may not keep fields it read before
// it found the problem.
TEST(MatchMakingRecords, ShortOrOversizedRecordsChangeNothing) {
  COLS_NetClient out;
  FillClient(out, true);
  BitStream s;
  out.Serialize(s);
  // The full record is 846 bits, or 106 bytes, so the longest cut is 105 bytes, or 840 bits, and
  // lacks only the last 6. The 99 set beforehand shows whether the machine id was touched.
  for (uint32_t cut = 0; cut < s.GetByteSize(); ++cut) {
    BitStream view(s.GetReadBuffer(), cut);
    COLS_NetClient in;
    in.SetMachineId(99);
    EXPECT_FALSE(in.Deserialize(view)) << cut;
    EXPECT_EQ(in.GetMachineId(), 99u) << cut;
    EXPECT_EQ(in.GetPlayerByIndex(0)->GetUID(), 0u) << cut;
  }
  // Counts that claim more players than a client has here.
  const uint32_t counts[][2] = {{2, 0}, {1, 1}, {0xFFFFFFFFu, 2}, {0x80000000u, 0x80000000u}};
  // The last two pairs are chosen to wrap in 32 bits: 0xFFFFFFFF + 2 gives 1 and 0x80000000 twice
  // gives 0. A check on the plain 32-bit sum would let both through.
  for (const auto& c : counts) {
    BitStream w;
    w.WriteUInt64(1);
    w.WriteUInt8(0);
    w.WriteUInt32(c[0]);
    w.WriteUInt32(c[1]);
    w.WriteUInt32(0);
    w.WriteUInt32(0);
    w.WriteIntBits(0u, 4);
    // Adds 1600 bits of filler, enough for two active players of 642 bits each. The small counts
    // therefore cannot fail merely because the data ran out.
    for (int i = 0; i < 200; ++i) w.WriteUInt8(0x41);
    BitStream r(w.GetReadBuffer(), w.GetByteSize());
    COLS_NetClient in;
    EXPECT_FALSE(in.Deserialize(r)) << c[0] << " " << c[1];
    EXPECT_EQ(in.GetMachineId(), 0u);
  }
}

TEST(MatchMakingRecords, ControllerOtherThanZeroIsKeptButNotMapped) {
  COLS_NetClient out;
  FillClient(out, true);
  out.GetPlayerByIndex(0)->SetController(1);
  BitStream s;
  out.Serialize(s);
  BitStream r(s.GetReadBuffer(), s.GetByteSize());
  COLS_NetClient in;
  // Starts with an empty lookup, so a player found under controller 0 at the end could only have
  // been put there by Deserialize.
  in.ClearControllers();
  ASSERT_TRUE(in.Deserialize(r));
  EXPECT_EQ(in.GetPlayerByIndex(0)->GetController(), 1);
  EXPECT_EQ(in.GetPlayerByController(0), nullptr);
}

// Follows the reference count of a long string through copy construction, assignment, overwriting
// and destruction, then checks short strings and equality.
TEST(MatchMakingAttributes, LongStringsShareOneBlock) {
  NetAttribute a;
  a.SetString("twenty characters!!!");
  EXPECT_EQ(a.GetSharedCount(), 1u);
  {
    NetAttribute b(a);
    NetAttribute c;
    c = b;
    EXPECT_EQ(a.GetSharedCount(), 3u);
    EXPECT_EQ(a.GetString(), c.GetString());  // the same bytes
    // Overwriting the string with a number gives up this copy's share, 3 to 2. At the end of the
    // block only b still has one to release, which brings the count back to 1.
    c.SetInt(4);
    EXPECT_EQ(a.GetSharedCount(), 2u);
  }
  EXPECT_EQ(a.GetSharedCount(), 1u);
  NetAttribute shortOne;
  shortOne.SetString("short");
  NetAttribute copy(shortOne);
  EXPECT_NE(copy.GetString(), shortOne.GetString());  // each its own inline copy
  EXPECT_STREQ(copy.GetString(), "short");
  EXPECT_EQ(copy.GetSharedCount(), 0u);

  struct Case {
    NetAttribute x, y;
    bool equal;
  };
  // Equality covers the type as well as the value: a 3 set as int differs from a 3 set as int64.
  // Strings set separately are equal when their characters are.
  std::vector<Case> cases(6);
  cases[0].x.SetInt(3), cases[0].y.SetInt(3), cases[0].equal = true;
  cases[1].x.SetInt(3), cases[1].y.SetInt64(3), cases[1].equal = false;
  cases[2].x.SetInt64(-1), cases[2].y.SetInt64(-1), cases[2].equal = true;
  cases[3].x.SetFloat(0.5f), cases[3].y.SetFloat(0.25f), cases[3].equal = false;
  cases[4].x.SetString("abc"), cases[4].y.SetString("abc"), cases[4].equal = true;
  cases[5].x.SetString("abc"), cases[5].y.SetString("abd"), cases[5].equal = false;
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].x.Equals(cases[i].y), cases[i].equal) << i;
}

TEST(MatchMakingSearch, FilterOverAdvertisedKeys) {
  FakeService service;
  FakeServiceLink link(service, 0x42, "Me");
  COLS_SessionSearch search(link);
  COLS_NetSessionQueryFormat query;
  query.m_matchType = MATCH_STANDARD;
  query.m_gameType = 2;
  query.m_maxPlayers = 4;
  NetAttribute track;
  track.SetString("hill");
  query.Set("track", track);
  CNetHostListBase* list = nullptr;
  // Matches judges servers against the query handed to Start, so the search has to be running
  // before the cases below.
  ASSERT_EQ(search.Start(&query, 10, &list), NetSessionSearch::START_OK);

  // Each call builds a new map that satisfies the query, so changes made for one case do not leak
  // into the next.
  auto base = [] {
    return std::map<std::string, std::string>{{"gamever", "7"},     {"hostuid", "99"},  {"xmode", "std"},
                                              {"gametype", "2"},     {"gamemode", "openwaiting"},
                                              {"joinprog", "0"},     {"maxplayers", "4"}, {"numplayers", "1"},
                                              {"track", "hill"}};
  };
  struct Case {
    const char* name;
    const char* key;
    const char* value;  // null: removed
    bool matches;
  };
  // Each refused case breaks a single key, so a failure names one rule. Host ids are read as hex:
  // "42" is the 0x42 given to the link. With "maxplayers" 4, "numplayers" 4 leaves no open slot.
  const Case cases[] = {
      {"as advertised", "numplayers", "1", true},
      {"other version", "gamever", "6", false},
      {"own session", "hostuid", "42", false},
      {"unreadable host id", "hostuid", "zz", false},
      {"no game type", "gametype", nullptr, false},
      {"other game type", "gametype", "3", false},
      {"not standard", "xmode", "xyz", false},
      {"running, no joining", "gamemode", "openplaying", false},
      {"bigger than asked", "maxplayers", "8", false},
      {"smaller than asked", "maxplayers", "3", true},
      {"full", "numplayers", "4", false},
      {"other track", "track", "sea", false},
      {"no track", "track", nullptr, false},
  };
  for (const Case& c : cases) {
    FakeServer s;
    s.keys = base();
    if (c.value) {
      s.keys[c.key] = c.value;
    } else {
      s.keys.erase(c.key);
    }
    EXPECT_EQ(search.Matches(s), c.matches) << c.name;
  }
  // A running session is acceptable once it advertises "joinprog" as 1; with the 0 from the base
  // keys it was refused above.
  FakeServer running;
  running.keys = base();
  running.keys["gamemode"] = "openplaying";
  running.keys["joinprog"] = "1";
  EXPECT_TRUE(search.Matches(running));
  // A query left at the default match type matches nothing.
  COLS_NetSessionQueryFormat unset;
  unset.m_gameType = 2;
  // The first search is polled to its end before Start is called again with the other query.
  ASSERT_EQ(search.Poll(), NetSessionSearch::POLL_DONE);
  ASSERT_EQ(search.Start(&unset, 10, &list), NetSessionSearch::START_OK);
  EXPECT_FALSE(search.Matches(running));
  search.Cancel();
  delete list;
}

TEST(MatchMakingSearch, HostsOrderByOpenSlots) {
  // The hosts are built on pointers to these servers. Declared before the list, the servers are
  // destroyed after it.
  FakeServer a, b, c;
  a.keys = {{"maxplayers", "8"}, {"numplayers", "6"}, {"hostuid", "ff00000000000001"}};
  b.keys = {{"maxplayers", "8"}, {"numplayers", "1"}, {"hostname", "Bee"}};
  c.keys = {{"maxplayers", "4"}, {"numplayers", "1"}, {"hostuid", "not hex"}};
  CNetHostListBase list;
  list.InsertHost(new COLS_NetHost(&a));
  list.InsertHost(new COLS_NetHost(&b));
  list.InsertHost(new COLS_NetHost(&c));
  list.Sort(&MoreOpenPublicSlots);
  // Open slots are the maximum less the players present: 2 for a, 7 for b and 3 for c. The most
  // open come first, so the order is b, c, a.
  EXPECT_EQ(list.GetHost(0)->GetOpenPublicSlot(), 7u);
  EXPECT_EQ(list.GetHost(1)->GetOpenPublicSlot(), 3u);
  EXPECT_EQ(list.GetHost(2)->GetOpenPublicSlot(), 2u);
  EXPECT_EQ(list.GetHost(3), nullptr);
  // This id has its top bit set, so it must be parsed as an unsigned 64-bit hex number. The
  // unreadable id of c gives 0 instead.
  EXPECT_EQ(list.GetHost(2)->GetUID(), 0xff00000000000001ull);
  EXPECT_EQ(list.GetHost(1)->GetUID(), 0u);
  uint32_t length = 0;
  EXPECT_EQ(std::u16string(list.GetHost(0)->GetHostName(&length)), u"Bee");
  EXPECT_EQ(length, 3u);
}

}  // namespace
}  // namespace test
}  // namespace NET
