// Leaderboards on the game's side: the statistic ids and leaderboard ids,
// rows parsed from a read table, and the manager's queue of reads over a
// reader the test answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/online/EloStatsHelper.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineStatsHelper.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/tests/FakeStatsReader.h"
#include "gamelib/online/tests/OnlineTestPeers.h"

using namespace ONLINE;
using ONLINE::test::FakeStatsReader;
using ONLINE::test::MakeBoard;

namespace {

// Takes each id from kind, difficulty and track to its column name and back again. The table also
// pins the fallbacks: difficulty 9 counts as basic (57), tracks 13 and -1 both land on Doha (22),
// and a championship pays no heed to the track, so track 99 still gives 7.
TEST(OnlineStatsIds, LeaderboardIdsAndNames) {
  struct Case {
    int32_t kind, difficulty, track;
    uint32_t id;
    const char* column;
  } cases[] = {
      {0, 0, 0, 57, "STAT_QR_PHILIP_ISLAND_BASIC"}, {0, 1, 3, 11, "STAT_QR_ASSEN_ARCADE"},
      {0, 2, 12, 60, "STAT_QR_PORTIMAO_ADVANCED"},  {0, 3, 5, 74, "STAT_QR_KYALAMI_SIMULATION"},
      {0, 4, 9, 18, "STAT_QR_BRNO_EXTREME"},        {0, 0, 13, 22, "STAT_QR_DOHA_BASIC"},
      {0, 0, -1, 22, "STAT_QR_DOHA_BASIC"},         {1, 4, 7, 8, "STAT_CHAMP_EXTREME"},
      {1, 0, 99, 7, "STAT_CHAMP_BASIC"},            {2, 2, 0, 75, "STAT_CHAMP_TEAM_ADVANCED"},
      {3, 0, 0, 0, ""},                             {0, 9, 0, 57, "STAT_QR_PHILIP_ISLAND_BASIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const uint32_t id = GetLeaderboardId(c.kind, c.difficulty, c.track);
    EXPECT_EQ(id, c.id);
    EXPECT_STREQ(GetStatColumnName(static_cast<int32_t>(id)), c.column);
    // Kind 3 has no board, so it gives id 0 and an empty name; there is no column to look up in
    // reverse.
    if (id) {
      EXPECT_EQ(GetStatColumnId(c.column), id);
    }
  }
  struct Name {
    int32_t id;
    const char* column;
    const char* key;
  } names[] = {{1, "NUM_GAMES_PLAYED", "KEY_NUM_GAMES_PLAYED"}, {3, "ARENA_PROVISIONAL_STATUS", "ARENA_FFA_PLACE"},
               {4, "STAT_NICK", "KEY_NICK"},                    {80, "STAT_VELOX_ELO", "KEY_VELOX_ELO"},
               {84, "ARENA_ADVANCED_RATING", ""},               {0, "", ""},
               {85, "", ""},                                    {-3, "", ""}};
  // Columns and report keys are two separate sets of names over the same ids: id 3 is
  // ARENA_PROVISIONAL_STATUS as a column but ARENA_FFA_PLACE as a key. Ids 0, 85 and -3 must give
  // an empty string and not null, since the result is compared as text.
  for (const Name& n : names) {
    EXPECT_STREQ(GetStatColumnName(n.id), n.column) << n.id;
    // An empty key in the table means that only the id's column name is checked.
    if (n.key[0]) {
      EXPECT_EQ(GetReportKeyId(n.key), static_cast<uint32_t>(n.id));
    }
  }
  // Lookup is exact: case and a trailing space both matter, and a report key such as
  // ARENA_FFA_PLACE is not accepted as a column.
  for (const char* unknown : {"", "stat_nick", "STAT_NICK ", "ROW", "ARENA_FFA_PLACE"})
    EXPECT_EQ(GetStatColumnId(unknown), 0u) << unknown;
  EXPECT_EQ(GetReportKeyId("KEY_UNKNOWN"), 0u);
  EXPECT_EQ(GetReportKeyId(nullptr), 0u);
  EXPECT_STREQ(GetStatsTableName(STATS_TABLE_PLAYER), "PlayerStats_v1");
  // An unknown table gives null, unlike an unknown column, which gives an empty string.
  EXPECT_EQ(GetStatsTableName(1), nullptr);
}

// The places here are zero-based indices over the whole board, while the container holds only the
// part that was read. A row is reached by taking the rank offset from its index.
TEST(OnlineStatsRows, RankedReadsKeepTheirPlacesAndDropWhatDoesNotRead) {
  // The first row has rank 49, which makes the offset 48; 300 is the size of the whole board.
  NET::CStatsTable t = MakeBoard(49, {{7, 1600}, {8, 1550}, {9, 1500}}, 300);
  t.Rows()[1].fields[0].Clear();  // no value: dropped
  OnlineGameStatsContainer<OnlineEloStatsRow> rows;
  rows.Parse(t, false, 0);
  EXPECT_EQ(rows.GetLoadedCount(), 2u);
  EXPECT_EQ(rows.GetTotal(), 300u);
  EXPECT_EQ(rows.GetRankOffset(), 48u);
  // With offset 48 and two rows loaded, only 48 and 49 exist. Index 299 lies inside the total of
  // 300 but was not read, so it has no row either.
  struct Case {
    uint32_t index;
    bool has;
  } cases[] = {{10, false}, {47, false}, {48, true}, {49, true}, {50, false}, {299, false}, {1000, false}};
  for (const Case& c : cases) EXPECT_EQ(rows.HasRow(c.index), c.has) << c.index;
  ASSERT_NE(rows.GetTypedRow(49), nullptr);
  EXPECT_EQ(rows.GetTypedRow(49)->m_uOwnerId, 9u);
  EXPECT_EQ(rows.GetTypedRow(49)->m_iValue, 1500);
  // FindRowIndex answers with the position among the loaded rows, not the board index: player 9 is
  // at 1 here, while GetTypedRow reaches the same row with 49. The dropped player 8 is not found
  // at all.
  EXPECT_EQ(rows.FindRowIndex(9), 1);
  EXPECT_EQ(rows.FindRowIndex(8), -1);
  EXPECT_EQ(rows.FindRow(12345), nullptr);

  // A listed read counts what it parsed; ranks are not places then.
  rows.Parse(MakeBoard(400, {{1, 10}, {2, 20}}, 999), true, 0);
  // The board's own total of 999 and its first rank of 400 are both set aside for a listed read.
  EXPECT_EQ(rows.GetTotal(), 2u);
  EXPECT_EQ(rows.GetRankOffset(), 0u);
  EXPECT_TRUE(rows.HasRow(1));
  EXPECT_FALSE(rows.HasRow(2));

  // More rows than the capacity keep the first 128; a long nick is cut.
  std::vector<std::pair<uint64_t, int32_t>> many;
  for (uint64_t i = 1; i <= 200; ++i) many.emplace_back(i, 1000);
  NET::CStatsTable big = MakeBoard(1, many, 200);
  // Filling every unit leaves the nick without a terminator, so the parser has to stop by length.
  for (uint32_t i = 0; i < NET::CStatsRow::NICK_UNITS; ++i) big.Rows()[0].nick[i] = u'N';
  big.Rows()[0].fields[0].SetString("1500");  // a text is no rating
  big.Rows()[1].fields[0].SetInt64(int64_t{1} << 40);  // nor a value past 32 bits
  rows.Parse(big, false, 0);
  // The capacity counts the rows kept, not the rows looked at: two of the 200 are dropped, and 128
  // of the other 198 fill the container.
  EXPECT_EQ(rows.GetLoadedCount(), OnlineGameStatsContainerBase::kCapacity);
  // The offset comes from the first row that was kept. Ranks 1 and 2 were dropped, so rank 3 leads
  // and the offset is 2.
  EXPECT_EQ(rows.GetRankOffset(), 2u);
  // Rows that do not read now stay in their place with m_bValid false, which is what lets the test
  // see the long nick in row 0.
  rows.SetKeepInvalid(true);
  rows.Parse(big, false, 0);
  EXPECT_EQ(rows.GetTypedRow(0)->m_oNick.size(), 32u);
  EXPECT_FALSE(rows.GetTypedRow(0)->m_bValid);
  rows.Clear();
  EXPECT_FALSE(rows.HasRow(0));
  EXPECT_EQ(rows.GetTotal(), 0u);
}

// The same start and player list are given to every read type, so the expected values show which
// of them each type uses and which it ignores.
TEST(OnlineStatsRead, EachReadTypeBuildsItsRequest) {
  EloStatsHelper elo;
  elo.SetKind(LEADERBOARD_QUICKRACE);
  elo.SetRace(0, 0);
  elo.SetLocalProfileId(0x1234);
  // A listed read asks for as many records as it has players, here 3. The read around a player
  // carries one id, and the other two types send no ids although the description holds three.
  struct Case {
    int32_t type;
    NET::eStatsReadMode mode;
    uint32_t maximum;
    size_t players;
  } cases[] = {{STATS_READ_TYPE_PAGE, NET::STATS_READ_PAGE, 48, 0},
               {STATS_READ_TYPE_LISTED, NET::STATS_READ_PLAYERS, 3, 3},
               {STATS_READ_TYPE_NO_LIST, NET::STATS_READ_PLAYERS, 101, 0},
               {STATS_READ_TYPE_AROUND_ME, NET::STATS_READ_AROUND_PLAYER, 48, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh description for each case keeps one read type's settings out of the next.
    elo.Desc() = StatsReadDesc();
    elo.Desc().readType = c.type;
    elo.Desc().start = 24;
    elo.Desc().players = {5, 6, 7};
    const NET::CLeaderboardReadFmt f = elo.BuildReadRequest();
    EXPECT_EQ(f.GetTableId(), static_cast<int32_t>(STATS_TABLE_PLAYER));
    EXPECT_EQ(f.GetStatsMode(), c.mode);
    EXPECT_EQ(f.GetMaxRecords(), c.maximum);
    EXPECT_EQ(f.GetPlayers().size(), c.players);
    EXPECT_EQ(f.GetStartPosition(), c.type == STATS_READ_TYPE_PAGE ? 24 : 0);
    ASSERT_EQ(f.GetFieldCount(), 2u);
    EXPECT_EQ(f.GetFields()[0], 57u);
    EXPECT_EQ(f.GetFields()[1], static_cast<uint32_t>(STAT_NUM_GAMES_PLAYED));
    // The sort runs on the rating column itself, 57 for the quick race at track 0 on basic, with
    // the highest value first.
    EXPECT_EQ(f.GetSortField(), 57u);
    EXPECT_EQ(f.GetSortOrder(), NET::STATS_SORT_DESCENDING);
    EXPECT_TRUE(f.ExcludesDefaultValue());
    EXPECT_EQ(f.GetFilterDefaultValue(), 0);
  }
  // The id comes from SetLocalProfileId; the list 5, 6, 7 is still in the description from the
  // loop and must not be used.
  elo.Desc().readType = STATS_READ_TYPE_AROUND_ME;
  EXPECT_EQ(elo.BuildReadRequest().GetPlayers().front(), 0x1234u);
}

class OnlineStatsQueue : public ::testing::Test {
 protected:
  // The local address is overridden before the peer is built and put back only after it is gone.
  // The service is declared ahead of the peer, so it also outlives it.
  void SetUp() override {
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    peer.reset(new ONLINE::test::OnlinePeer(service, 0x4444, "Reader"));
    reader = new FakeStatsReader();
    // The manager owns the reader from here on. The raw pointer is only for the tests to answer
    // through and is good until the manager gets another reader.
    peer->manager->SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase>(reader));
  }
  void TearDown() override {
    peer.reset();
    NET::UGNetAddress::OverrideLocalAddress(0);
  }
  NET::test::FakeService service;
  std::unique_ptr<ONLINE::test::OnlinePeer> peer;
  FakeStatsReader* reader = nullptr;
};

TEST_F(OnlineStatsQueue, ReadsRunOneAfterTheOtherAndAFailureIsAnError) {
  auto first = std::make_shared<EloStatsHelper>();
  auto second = std::make_shared<EloStatsHelper>();
  first->SetRace(0, 0);
  second->SetKind(LEADERBOARD_CHAMPIONSHIP);
  peer->manager->QueueStatsRead(first);
  peer->manager->QueueStatsRead(second);
  ASSERT_EQ(reader->reads.size(), 1u) << "the second waits for the first";
  EXPECT_EQ(reader->reads[0].GetFields()[0], 57u);
  // The read in progress still counts as queued, hence 2 although only one has reached the reader.
  EXPECT_EQ(peer->manager->GetStatsHelper()->GetQueued(), 2u);
  // One answer fills both containers, because the request asks for the rating and the games played
  // together.
  reader->Answer(MakeBoard(1, {{1, 1700}, {2, 1600}}, 2));
  EXPECT_EQ(first->Ratings().GetLoadedCount(), 2u);
  EXPECT_EQ(first->GamesPlayed().GetLoadedCount(), 2u);
  ASSERT_EQ(reader->reads.size(), 2u) << "the answer starts the next";
  // Column 7 is the championship on basic, which shows that this request came from the second
  // helper.
  EXPECT_EQ(reader->reads[1].GetFields()[0], 7u);
  EXPECT_FALSE(peer->manager->HasError());

  // A failed read leaves no rows and is the matchmaker's error 9.
  reader->Fail();
  EXPECT_EQ(second->Ratings().GetLoadedCount(), 0u);
  EXPECT_EQ(peer->manager->GetStatsHelper()->GetQueued(), 0u);
  const OnlineError e = peer->manager->GetLastError();
  EXPECT_EQ(e.kind, static_cast<uint32_t>(OLERR_MATCHMAKER));
  EXPECT_EQ(e.detail, 9u);
  // An answer nobody asked for changes nothing.
  reader->Answer(MakeBoard(1, {{3, 1}}, 1));
  EXPECT_EQ(second->Ratings().GetLoadedCount(), 0u);
}

// A read withdrawn while the reader works on it is forgotten: the next
// read waits for the reader, the late answer goes to nobody, and the next
// read then starts and gets its own answer.
TEST_F(OnlineStatsQueue, AWithdrawnReadsLateAnswerGoesToNobody) {
  auto withdrawn = std::make_shared<EloStatsHelper>();
  auto next = std::make_shared<EloStatsHelper>();
  OnlineStatsHelper* stats = peer->manager->GetStatsHelper();
  peer->manager->QueueStatsRead(withdrawn);
  ASSERT_EQ(reader->reads.size(), 1u);
  // The queue empties at once, but the reader cannot be called back, so it stays busy until it
  // answers.
  stats->Cancel(withdrawn);
  EXPECT_EQ(stats->GetQueued(), 0u);
  peer->manager->QueueStatsRead(next);
  EXPECT_EQ(reader->reads.size(), 1u) << "the reader still works on the withdrawn read";
  // This answer holds a readable row, so a count of 0 in both helpers shows it was discarded and
  // not merely empty.
  reader->Answer(MakeBoard(1, {{1, 1700}}, 1));
  EXPECT_EQ(withdrawn->Ratings().GetLoadedCount(), 0u);
  EXPECT_EQ(next->Ratings().GetLoadedCount(), 0u);
  ASSERT_EQ(reader->reads.size(), 2u) << "the late answer starts the next read";
  reader->Answer(MakeBoard(1, {{2, 1600}, {3, 1500}}, 2));
  EXPECT_EQ(next->Ratings().GetLoadedCount(), 2u);
  EXPECT_EQ(stats->GetQueued(), 0u);
  EXPECT_FALSE(peer->manager->HasError());
}

TEST_F(OnlineStatsQueue, WithoutAReaderEveryReadFails) {
  peer->manager->SetStatsReader(nullptr);
  // The manager owned the old reader, so the fixture's pointer must not be used after the
  // exchange.
  reader = nullptr;
  auto elo = std::make_shared<EloStatsHelper>();
  peer->manager->QueueStatsRead(elo);
  // The failure is complete before QueueStatsRead returns; nothing stays queued waiting for a
  // reader.
  EXPECT_EQ(peer->manager->GetStatsHelper()->GetQueued(), 0u);
  EXPECT_EQ(peer->manager->GetLastError().detail, 9u);
}

// The race's report: the game's request always, the riders' rows only
// from the machine that writes them, places in finishing order.
TEST(OnlineStatsReport, RowsPlacesAndResultsFollowTheFinishingOrder) {
  EloStatsHelper elo;
  elo.SetKind(LEADERBOARD_QUICKRACE);
  elo.SetRace(0, 0);
  std::vector<RaceReportEntry> results(3);
  const char16_t* names[] = {u"First", u"Gone", u"Third"};
  for (size_t i = 0; i < results.size(); ++i) {
    results[i].playerId = 0x100 + i;
    results[i].name = names[i];
  }
  // The second rider left the race but stays in the results, and so keeps a row and a place.
  results[1].left = true;
  struct Case {
    std::vector<RaceReportEntry> results;
    bool write;
    uint32_t rows;
    bool disconnection;
  };
  // The disconnection flag follows from a rider who left, even when this machine writes no rows.
  // An empty race gives no rows although writing is on.
  const Case cases[] = {
      {results, true, 3, true},
      {results, false, 0, true},
      {{results[0], results[2]}, true, 2, false},
      {{}, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.results.size() << " riders, write " << c.write);
    elo.BuildRaceReport(c.results, c.write);
    std::vector<NET::CLeaderboardWriteFmt> writes;
    StatsReportData data;
    elo.CollectWrites(&writes, &data);
    EXPECT_EQ(data.rows, c.rows);
    EXPECT_EQ(data.disconnection, c.disconnection);
    // The game's own write is present every time; the players' write is added only when there are
    // rows for it.
    ASSERT_EQ(writes.size(), c.rows ? 2u : 1u);
    EXPECT_EQ(writes[0].m_tableId, static_cast<int32_t>(STATS_TABLE_GAME));
    ASSERT_EQ(writes[0].GetNumRows(), 1u);
    EXPECT_EQ(writes[0].GetStatFieldsAt(0)[0].GetFieldId(), static_cast<uint32_t>(STAT_GAMES_PLAYED));
    EXPECT_EQ(writes[0].GetStatFieldsAt(0)[0].GetInt(), 1);
    if (!c.rows) continue;
    const NET::CLeaderboardWriteFmt& players = writes[1];
    EXPECT_EQ(players.m_tableId, static_cast<int32_t>(STATS_TABLE_PLAYER));
    ASSERT_EQ(players.GetNumRows(), c.rows);
    for (uint32_t i = 0; i < c.rows; ++i) {
      const NET::CStatField* f = players.GetStatFieldsAt(i);
      EXPECT_EQ(f[0].GetFieldId(), static_cast<uint32_t>(STAT_NUM_GAMES_PLAYED));
      EXPECT_EQ(f[1].GetFieldId(), 57u) << "the quick race at the first track, basic riding";
      EXPECT_EQ(f[1].GetInt(), 1);
      EXPECT_EQ(f[2].GetFieldId(), static_cast<uint32_t>(STAT_PLACE));
      // The place goes out as text and counts from 1, so the rider at index 0 has "1".
      EXPECT_STREQ(f[2].GetString(), std::to_string(i + 1).c_str());
      EXPECT_EQ(players.GetPlayerAt(i)->guid, c.results[i].playerId);
      EXPECT_EQ(std::u16string(players.GetPlayerAt(i)->nick), c.results[i].name);
    }
    EXPECT_EQ(players.GetPlayerAt(0)->gameResult, NET::COLS_NetPlayer::RESULT_WIN);
    // In the third case the rider who left is taken out, so index 1 holds a rider who finished and
    // the result is a draw.
    const NET::COLS_NetPlayer::eGAMERESULT second =
        c.results[1].left ? NET::COLS_NetPlayer::RESULT_4 : NET::COLS_NetPlayer::RESULT_DRAW;
    EXPECT_EQ(players.GetPlayerAt(1)->gameResult, second);
  }
}

TEST_F(OnlineStatsQueue, AReportGoesToTheMatchmakerOnlyWithRowsToWrite) {
  // A helper that collects nothing shows that the refusal comes before the matchmaker, with the
  // log line as its sign.
  struct Empty : StatsWritingHelper {
    void CollectWrites(std::vector<NET::CLeaderboardWriteFmt>* writes, StatsReportData*) const override {
      writes->clear();
    }
  } empty;
  EXPECT_FALSE(peer->manager->SubmitStats(empty));
  EXPECT_STREQ(OnlineLogLast(), "No statistic to write\n");
  // Rows to write, but a race nobody arbitrated: the matchmaker refuses.
  EloStatsHelper elo;
  RaceReportEntry rider;
  rider.playerId = 0x4444;
  elo.BuildRaceReport({rider}, true);
  EXPECT_FALSE(peer->manager->SubmitStats(elo));
}

// Time rows unpack the field's value: hundredths of a second above bit 15
// (signed), the rider's index in bits 5-9, a small value in bits 0-4.
class OnlineTimeRows : public SampleData {};

// Packs each value by hand and expects the parts back. For 12345, rider 2 and small value 7 the
// field is 12345 * 32768 + 2 * 32 + 7 = 404521031, which reads as 123.45 seconds.
TEST_F(OnlineTimeRows, TimeRiderAndSmallValueComeFromOneField) {
  const uint32_t riders = m_db->m_poPilots->GetCount();
  ASSERT_GT(riders, 2u);
  ASSERT_LT(riders, 31u) << "rider index 31 must name nobody";
  struct Case {
    int64_t hundredths;
    uint32_t rider;
    uint32_t small;
    bool asInt32;
  };
  // The cases sit at the edges: -500 needs the sign kept, a small value of 31 fills its five bits
  // beside rider 0, and 60000 * 32768 + 35 = 1966080035 still fits a signed 32-bit field.
  const Case cases[] = {
      {12345, 2, 7, false},
      {-500, 0, 31, false},
      {9000, 31, 0, false},
      {60000, 1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hundredths);
    // The shift is done unsigned, so that the negative time keeps its bit pattern.
    const uint64_t v = (static_cast<uint64_t>(c.hundredths) << 15) | (c.rider << 5) | c.small;
    NET::CStatsRow row;
    row.fields.resize(1);
    if (c.asInt32)
      row.fields[0].SetInt(static_cast<int32_t>(v));
    else
      row.fields[0].SetInt64(static_cast<int64_t>(v));
    OnlineTimeStatsRow time;
    ASSERT_TRUE(time.ParseValue(row, 0));
    EXPECT_FLOAT_EQ(time.m_fTime, static_cast<float>(c.hundredths) / 100.0f);
    // An index past the last rider gives a null rider, yet the row still parses and keeps its
    // time.
    EXPECT_EQ(time.m_poRider, c.rider < riders ? m_db->m_poPilots->GetItem(c.rider) : nullptr);
    EXPECT_EQ(time.m_uSmall, c.small);
  }
  NET::CStatsRow text;
  text.fields.resize(1);
  text.fields[0].SetString("12345");
  OnlineTimeStatsRow time;
  EXPECT_FALSE(time.ParseValue(text, 0)) << "a text is no time";
  EXPECT_FALSE(time.ParseValue(text, 1)) << "no such field";
}

}  // namespace
