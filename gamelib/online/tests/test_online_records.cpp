// Player and match data on the wire: their byte layout, round trips,
// records cut at every length and values out of range refused whole, the
// listing from a search result, and the search query built from a filter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/net/tests/FakeServiceLink.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/SpectatorSnapshot.h"

using namespace ONLINE;

namespace {

// Checks the binary records that online peers exchange, and the two conversions around a search:
// host keys to match data, and match data to a query. The record tests serialise a filled object,
// check bytes at fixed offsets, read them back, then damage or shorten copies to see the reader
// refuse them. A refused read must leave the target as it was, which marker or default values
// reveal. Track indices are checked against the list of names the fixture installs, so the match
// data tests depend on it.
std::vector<uint8_t> Bytes(const NET::BitStream& s) {
  return std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
}

// Reads four bytes from at without a bounds check, so callers assert the buffer size first. Each
// byte is widened before its shift, because a uint8_t would promote to int and 0xFF shifted by 24
// would overflow it.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class OnlineRecordsTest : public ::testing::Test {
 protected:
  // Three names make 0 to 2 the valid indices. The list lives outside the fixture, so TearDown
  // empties it to keep it from reaching other tests.
  void SetUp() override { SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"}); }
  void TearDown() override { SetOnlineTrackNames({}); }
};

TEST_F(OnlineRecordsTest, PlayerDataIs24LittleEndianBytes) {
  PlayerData p;
  p.m_uPlayerId = 0x0102030405060708ull;
  p.m_iBikeId = 0x11;
  p.m_iRiderId = -2;
  p.m_iTeam = 5;
  NET::BitStream s(64);
  ASSERT_TRUE(p.Serialize(s));
  const std::vector<uint8_t> b = Bytes(s);
  ASSERT_EQ(b.size(), PlayerData::WIRE_BYTES);
  // The status was left at its default and fills the first word, so the id starts at offset 4 with
  // its low byte 0x08 and ends at offset 11 with 0x01.
  EXPECT_EQ(U32At(b, 0), 0u);
  EXPECT_EQ(b[4], 0x08);
  EXPECT_EQ(b[11], 0x01);
  EXPECT_EQ(U32At(b, 12), 0x11u);
  EXPECT_EQ(U32At(b, 16), 0xFFFFFFFEu);
  EXPECT_EQ(U32At(b, 20), 5u);

  PlayerData back;
  NET::BitStream r(b.data(), static_cast<uint32_t>(b.size()));
  ASSERT_TRUE(back.Deserialize(r));
  EXPECT_EQ(back.m_uPlayerId, p.m_uPlayerId);
  EXPECT_EQ(back.m_iRiderId, -2);
  EXPECT_EQ(back.m_iTeam, 5);
}

TEST_F(OnlineRecordsTest, PlayerDataFromPeersIsTakenWholeOrNotAtAll) {
  PlayerData good;
  good.m_uPlayerId = 42;
  good.m_uStatus = PLAYER_READY;
  NET::BitStream s(64);
  ASSERT_TRUE(good.Serialize(s));
  const std::vector<uint8_t> wire = Bytes(s);
  for (size_t cut = 0; cut < wire.size(); ++cut) {
    PlayerData into;
    // A marker the wire does not hold. With a cut at 20 the four bike id bytes at offset 12 are
    // present, so a reader that stored fields as it went would overwrite the 99 before failing.
    into.m_iBikeId = 99;
    NET::BitStream r(wire.data(), static_cast<uint32_t>(cut));
    EXPECT_FALSE(into.Deserialize(r)) << cut;
    EXPECT_EQ(into.m_iBikeId, 99) << cut;
  }
  struct Bad {
    size_t at;
    uint32_t value;
  } bads[] = {{0, 8}, {0, 0xFFFFFFFF}, {20, 6}, {20, 0xFFFFFFFF}};
  for (const Bad& bad : bads) {
    std::vector<uint8_t> w = wire;
    for (int i = 0; i < 4; ++i) w[bad.at + i] = static_cast<uint8_t>(bad.value >> (8 * i));
    PlayerData into;
    NET::BitStream r(w.data(), static_cast<uint32_t>(w.size()));
    EXPECT_FALSE(into.Deserialize(r)) << bad.at << " " << bad.value;
    EXPECT_EQ(into.m_uPlayerId, 0u);
  }
  std::vector<uint8_t> noId = wire;
  std::memset(noId.data() + 4, 0, 8);
  PlayerData into;
  NET::BitStream r(noId.data(), static_cast<uint32_t>(noId.size()));
  EXPECT_FALSE(into.Deserialize(r));
}

TEST_F(OnlineRecordsTest, MatchDataWireOrderAndRefusals) {
  MatchData m;
  m.m_oVariable = VariableMatchData{2, 4, 5};
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 8;
  m.m_iReserved = 1;
  m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  m.m_iTeamChamp = 1;
  m.m_iOptionMT = 2;
  m.m_iOptionFCKPT = 3;
  m.m_iStyle = 4;
  m.m_iOptionCOL = 5;
  m.m_iChampWord = 6;
  m.m_iQualifying = 7;
  m.m_uChampTracks = 0x0123456789ABCDEFull;
  m.m_iChampRaces = 9;
  NET::BitStream s(128);
  ASSERT_TRUE(m.Serialize(s));
  const std::vector<uint8_t> b = Bytes(s);
  ASSERT_EQ(b.size(), MatchData::WIRE_BYTES);
  // Variable part, match type, slots, reserved, mode, then the extras in
  // their own order: TMCH, MT, FCKPT, STYLE, COL, word, QUAL, TRK, NRS.
  const uint32_t expect[] = {2, 4, 5, 1, 8, 1, 10, 1, 2, 3, 4, 5, 6, 7};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(U32At(b, i * 4), expect[i]) << i;
  EXPECT_EQ(U32At(b, 56), 0x89ABCDEFu);
  EXPECT_EQ(U32At(b, 60), 0x01234567u);
  EXPECT_EQ(U32At(b, 64), 9u);

  MatchData back;
  NET::BitStream r(b.data(), static_cast<uint32_t>(b.size()));
  ASSERT_TRUE(back.Deserialize(r));
  EXPECT_EQ(back.m_uChampTracks, m.m_uChampTracks);
  EXPECT_EQ(back.m_iStyle, 4);
  EXPECT_TRUE(back.GetVariablePart() == m.GetVariablePart());

  for (size_t cut = 0; cut < b.size(); ++cut) {
    MatchData into;
    NET::BitStream c(b.data(), static_cast<uint32_t>(cut));
    EXPECT_FALSE(into.Deserialize(c)) << cut;
    // -1 is the default style, while the wire holds 4 at offset 40. A cut at 64 has the style
    // complete but lacks the race count, so the style must not be stored before the record is
    // known to be whole.
    EXPECT_EQ(into.m_iStyle, -1) << cut;
  }
  // A track past the list, a weather outside -1..4, laps below -1.
  struct Bad {
    size_t at;
    int32_t value;
  } bads[] = {{0, 3}, {0, -2}, {4, 5}, {4, -2}, {8, -2}};
  for (const Bad& bad : bads) {
    std::vector<uint8_t> w = b;
    // The cast to unsigned before the shift gives a negative value its two's complement bytes: -2
    // becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) w[bad.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(bad.value) >> (8 * i));
    MatchData into;
    NET::BitStream c(w.data(), static_cast<uint32_t>(w.size()));
    EXPECT_FALSE(into.Deserialize(c)) << bad.at << " " << bad.value;
  }
  EXPECT_STREQ(GetTrackName(-1), "UNDEF");
  EXPECT_STREQ(GetTrackName(3), "UNDEF");
  EXPECT_STREQ(GetTrackName(1), "Quarry");
  EXPECT_EQ(GetTrackIndex("dunes"), 2);
}

TEST_F(OnlineRecordsTest, ListingOfASearchResult) {
  NET::test::FakeServer server;
  server.keys = {{"maxplayers", "6"}, {"numplayers", "2"}, {"NLAPS", "4"}, {"WT", "3"}, {"STYLE", "1"},
                 {"gametype", "0"}, {"mapname", "Dunes"}, {"TRK", "ffffffff"}, {"TMCH", "0"},
                 {"hostname", "A very long host name that goes on past thirty-two units"},
                 {"hostuid", "abc"}, {"gamemode", "openplaying"}};
  NET::COLS_NetHost host(&server);
  MatchDataPtr m = MatchData::FromHost(host);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetTrack(), 2);
  EXPECT_EQ(m->GetLaps(), 4);
  EXPECT_EQ(m->GetWeather(), 3);
  EXPECT_EQ(m->m_iPublicSlots, 6);
  EXPECT_EQ(m->m_uMatchType, 1u);
  // A weather no page knows refuses the listing's match data.
  server.keys["WT"] = "9";
  // A new host is built after the key changes, so the result does not hinge on whether a host
  // copies its keys when constructed.
  NET::COLS_NetHost odd(&server);
  EXPECT_FALSE(MatchData::FromHost(odd));
}

TEST_F(OnlineRecordsTest, SearchQueryFromAFilter) {
  NET::COLS_NetSessionQueryFormat q;
  MatchData fresh;
  CKD_OnlineSearchManager::FillQuery(fresh, &q);
  // The default m_iTeamChamp of 0 is a real condition, while -1 means none, so the second fill
  // yields no entry. The query object is reused, and its count of 0 shows that FillQuery drops
  // earlier entries.
  ASSERT_EQ(q.GetCount(), 1u);
  EXPECT_STREQ(q.GetEntry(0).name, "TMCH");
  EXPECT_EQ(q.GetEntry(0).value.GetInt(), 0);
  fresh.m_iTeamChamp = -1;
  CKD_OnlineSearchManager::FillQuery(fresh, &q);
  EXPECT_EQ(q.GetCount(), 0u);

  MatchData f;
  f.m_oVariable = VariableMatchData{1, -1, 5};
  CKD_OnlineSearchManager::FillQuery(f, &q);
  // Laps match a host with at most as many; the track goes by name.
  NET::NetAttribute four, six;
  four.SetInt(4);
  six.SetInt(6);
  const NET::NetAttribute* laps = nullptr;
  const NET::NetAttribute* map = nullptr;
  for (uint32_t i = 0; i < q.GetCount(); ++i) {
    if (!std::strcmp(q.GetEntry(i).name, "NLAPS")) laps = &q.GetEntry(i).value;
    if (!std::strcmp(q.GetEntry(i).name, "mapname")) map = &q.GetEntry(i).value;
  }
  ASSERT_TRUE(laps && map);
  EXPECT_STREQ(map->GetString(), "Quarry");
  // The filter asks for 5 laps, so a host with 4 matches and one with 6 does not. The filter's
  // value goes first and the host's second; swapped, both results would turn round.
  EXPECT_TRUE(q.m_compare({"NLAPS", laps}, four));
  EXPECT_FALSE(q.m_compare({"NLAPS", laps}, six));
}

}  // namespace

namespace {

TEST(SpectatorSnapshot, BitLayoutAndRefusals) {
  SpectatorSnapshot three;
  three.m_uCount = 3;
  for (int i = 0; i < 3; ++i) {
    three.m_aEntries[i].m_uPlayerId = 0x1000u + i;
    three.m_aEntries[i].m_uPosition = static_cast<uint8_t>(i + 1);
    three.m_aEntries[i].m_uLapsToGo = 2;
    three.m_aEntries[i].m_fRaceValue = 1.5f * i;
    three.m_aEntries[i].m_auBytes[1] = 7;
    three.m_aEntries[i].m_abFlags[0] = true;
  }
  NET::BitStream s(64);
  ASSERT_TRUE(three.Write(s));
  // 16 + 3 x 116 bits, aligned: 46 bytes, the last 4 bits zero.
  ASSERT_EQ(s.GetByteSize(), 46u);
  EXPECT_EQ(s.GetReadBuffer()[45] & 0x0F, 0);
  EXPECT_EQ(s.GetReadBuffer()[0], ']');
  EXPECT_EQ(s.GetReadBuffer()[1], 3);

  SpectatorSnapshot back;
  NET::BitStream r(s.GetReadBuffer(), s.GetByteSize());
  ASSERT_TRUE(back.Read(r));
  ASSERT_EQ(back.m_uCount, 3);
  EXPECT_EQ(back.m_aEntries[2].m_uPlayerId, 0x1002u);
  EXPECT_EQ(back.m_aEntries[2].m_uPosition, 3);
  EXPECT_EQ(back.m_aEntries[2].m_fRaceValue, 3.0f);
  // The 7 written above comes back as 1, so this field does not make the trip with its full value.
  EXPECT_EQ(back.m_aEntries[2].m_auBytes[1], 1);
  EXPECT_TRUE(back.m_aEntries[2].m_abFlags[0]);
  EXPECT_FALSE(back.m_aEntries[2].m_abFlags[1]);
  EXPECT_TRUE(back.m_aEntries[0].m_bReceived);

  const std::vector<uint8_t> whole(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"one byte", {']'}, false},
      {"count 0", {']', 0}, true},
      {"count 17", {']', 17}, false},
      {"count 255 with bytes", std::vector<uint8_t>(600, 0xFF), false},
      {"cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 2), false},
  };
  for (const Case& c : cases) {
    SpectatorSnapshot into;
    // A marker: a refused read must keep the 9, while the accepted record has count 0 and replaces
    // it. An accepted case with another count would need its own expected value in the check
    // below.
    into.m_uCount = 9;
    NET::BitStream in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(into.Read(in), c.ok) << c.what;
    EXPECT_EQ(into.m_uCount, c.ok ? 0 : 9) << c.what;
  }
}

}  // namespace
