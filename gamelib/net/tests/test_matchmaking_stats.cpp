// Leaderboard reading over a fake storage service: the request a read
// builds, the table built from the found records (and refused when they do
// not fit), the hand-over on the game thread, and value ordering.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gamelib/net/matchmaking/CLeaderboardWriteFmt.h"
#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "gamelib/net/matchmaking/OLS_WriteStatsHelper.h"
#include "gamelib/net/tests/FakeCompetition.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace NET {
namespace test {
namespace {

// Stands in for the storage service and answers from inside the call, on the calling thread, so a
// search never stays pending. The two switches give two kinds of failure: refuseSearch returns
// false and never calls done, while failCount accepts the request and then reports it as failed.
struct FakeStorage : IStatsStorage {
  bool refuseSearch = false;
  bool failCount = false;
  std::vector<StorageRecord> records;
  uint32_t total = 0;
  StatsSearchRequest last;
  bool StorageSearchForRecords(const StatsSearchRequest& r, SearchDone done) override {
    // Saved before the refusal check, so a test can inspect the request even when the search is
    // not started.
    last = r;
    if (refuseSearch) return false;
    done(true, records);
    return true;
  }
  bool StorageGetRecordCount(const std::string&, const std::string&, CountDone done) override {
    done(!failCount, total);
    return true;
  }
};

// Keeps what the last callback passed. The table is copied by value because the tests look at it
// after the callback has returned, and a null table, as a failed read may pass, leaves the earlier
// copy in place.
struct Handler : CStatsCallbackHandler {
  int calls = 0;
  int result = 0;
  uint32_t count = 0;
  CStatsTable copy;
  void ReadResultCallback(int r, const CStatsTable* t, uint32_t n) override {
    ++calls;
    result = r;
    count = n;
    if (t) copy = *t;
  }
};

// Field ids 1 to 3 index the column list directly, which is why slot 0 is only a filler. Any other
// id gives null, and an unknown column name gives false with *id left untouched.
StatsNames Names() {
  StatsNames n;
  static const char* const kColumns[] = {"", "RATING", "WINS", "TIME"};
  n.fieldToColumn = [](uint32_t id) -> const char* { return id >= 1 && id <= 3 ? kColumns[id] : nullptr; };
  n.columnToField = [](const char* c, uint32_t* id) {
    for (uint32_t i = 1; i <= 3; ++i) {
      if (std::strcmp(c, kColumns[i]) == 0) {
        *id = i;
        return true;
      }
    }
    return false;
  };
  return n;
}

StorageValue Int(int32_t v) {
  StorageValue s;
  s.type = StorageValue::INT;
  s.i = v;
  return s;
}
StorageValue Int64(int64_t v) {
  StorageValue s;
  s.type = StorageValue::INT64;
  s.i64 = v;
  return s;
}
StorageValue Text(const std::string& t) {
  StorageValue s;
  s.type = StorageValue::TEXT;
  s.text = t;
  return s;
}

class StatsTest : public ::testing::Test {
 protected:
  // Field 1 is both the first requested column and the sort key, so with these names a read asks
  // for RATING, WINS and TIME, sorted by RATING descending.
  void SetUp() override {
    stats.AddStatTable(1, "PlayerStats");
    stats.AddStatTable(2, "GameStats");
    stats.SetCompFunctions(Names());
    read.AddTableToRead(1);
    const uint32_t fields[] = {1, 2, 3};
    read.SetFields(fields, 3, 0);
    read.SetSortData(1, STATS_SORT_DESCENDING);
    read.SetMaxRecords(5);
  }
  // Runs one read from start to finish on a single thread. The order matters: Read queues the
  // work, WorkerUpdate does the worker's share, and Update then calls the handler, so the
  // handler's fields can be checked as soon as this returns.
  void RunRead() {
    stats.Read(read, &handler);
    stats.WorkerUpdate();
    stats.Update(0.016f);
  }
  // Declared before stats, which is constructed from it; members are destroyed in reverse order,
  // so the storage also outlives stats.
  FakeStorage storage;
  COLS_Stats stats{storage};
  CLeaderboardReadFmt read;
  Handler handler;
};

TEST_F(StatsTest, PlayerStatsReadBuildsRankedRows) {
  // Values are matched to columns by position: the three requested fields, then rank, owner and
  // nick. The first row has text where TIME should be a number, and the second has a negative
  // owner and a nick of 40 characters.
  storage.records = {{Int(1500), Int(3), Text("x"), Int(1), Int64(0x1234567890ll), Text("Alice")},
                     {Int(1400), Int(2), Int(9), Int(2), Int(-5), Text(std::string(40, 'N'))}};
  storage.total = 77;
  RunRead();
  EXPECT_EQ(storage.last.table, "PlayerStats");
  EXPECT_EQ(storage.last.columns,
            (std::vector<std::string>{"RATING", "WINS", "TIME", "row", "ownerid", "STAT_NICK"}));
  EXPECT_EQ(storage.last.sort, "RATING desc");
  EXPECT_TRUE(storage.last.cache);
  ASSERT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.result, 0);
  // The count is 1 although the table has two rows, so it must not be taken for a row count.
  EXPECT_EQ(handler.count, 1u);
  const CStatsTable& t = handler.copy;
  EXPECT_EQ(t.GetNumRows(), 2u);
  EXPECT_EQ(t.GetNumFields(), 3u);
  EXPECT_EQ(t.GetTotalRows(), 77u);
  EXPECT_EQ(t.GetRow(0)->ownerId, 0x1234567890ull);
  EXPECT_EQ(t.GetRow(1)->ownerId, uint64_t(-5));  // sign-extended
  EXPECT_EQ(t.GetRow(0)->rowNumber, 1u);
  EXPECT_EQ(std::u16string(t.GetRow(0)->nick), u"Alice");
  // The nick of 40 characters is cut to 32.
  EXPECT_EQ(std::char_traits<char16_t>::length(t.GetRow(1)->nick), 32u);
  EXPECT_EQ(t.GetField(0, 0)->GetFieldId(), 1u);
  EXPECT_EQ(t.GetField(0, 0)->GetInt(), 1500);
  EXPECT_FALSE(t.GetField(0, 2)->IsValid());  // a text column stays invalid
  EXPECT_EQ(t.GetField(1, 2)->GetInt(), 9);
  EXPECT_FALSE(stats.IsWorking());
}

// Both modes use the same read object, so the players added at the start serve both requests.
// Around a player, only the first id becomes the target, written as an unsigned decimal; for a
// list of players, both ids are sent and the maximum is their number, 2, instead of the 5 set in
// SetUp.
TEST_F(StatsTest, ReadModesBuildTheirRequests) {
  read.AddPlayer(0xFEDCBA9876543210ull);
  read.AddPlayer(0x0000000100000002ull);
  read.SetStatsMode(STATS_READ_AROUND_PLAYER);
  read.SetFilterDefaultValue(-1);
  RunRead();
  EXPECT_EQ(storage.last.surrounding, 2u);
  EXPECT_EQ(storage.last.targetFilter, "ownerid = 18364758544493064720");
  EXPECT_EQ(storage.last.filter, "NOT (RATING = -1)");
  read.SetStatsMode(STATS_READ_PLAYERS);
  RunRead();
  EXPECT_EQ(storage.last.maximum, 2u);
  EXPECT_EQ(storage.last.ownerIds, (std::vector<uint64_t>{0xFEDCBA9876543210ull, 0x0000000100000002ull}));
}

// Each failure must still call the handler exactly once, with -1 and a count of 0, so a caller is
// never left waiting. A fitting record has six values here, three fields plus rank, owner and
// nick, so five and seven are both refused.
TEST_F(StatsTest, FailuresEndWithoutATable) {
  struct Case {
    const char* name;
    bool refuse, failCount;
    std::vector<StorageRecord> records;
  };
  const std::vector<Case> cases = {
      {"search not started", true, false, {}},
      {"count failed", false, true, {}},
      {"short record", false, false, {{Int(1), Int(2), Int(3), Int(1), Int(5)}}},
      {"long record", false, false, {{Int(1), Int(2), Int(3), Int(1), Int(5), Text("a"), Int(0)}}},
      {"text rank", false, false, {{Int(1), Int(2), Int(3), Text("1"), Int(5), Text("a")}}},
      {"negative rank", false, false, {{Int(1), Int(2), Int(3), Int(-1), Int(5), Text("a")}}},
      {"too many rows", false, false, std::vector<StorageRecord>(COLS_Stats::MAX_ROWS + 1)},
  };
  for (const Case& c : cases) {
    storage.refuseSearch = c.refuse;
    storage.failCount = c.failCount;
    storage.records = c.records;
    // A fresh handler makes calls and result belong to this case alone. The stats object is kept,
    // so each case also shows that a new read works after the previous failure.
    handler = Handler();
    RunRead();
    EXPECT_EQ(handler.calls, 1) << c.name;
    EXPECT_EQ(handler.result, -1) << c.name;
    EXPECT_EQ(handler.count, 0u) << c.name;
  }
}

// The worker thread only runs WorkerUpdate, and the callback comes out of Update on this thread.
// That is why Handler can use plain fields while the stop flag has to be atomic. The records are
// filled in before the thread starts, so it sees them complete.
TEST_F(StatsTest, WorkerThreadHandsTheTableToTheGameThread) {
  storage.records = {{Int(10), Int(1), Int(2), Int(1), Int(7), Text("Bo")}};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop) {
      stats.WorkerUpdate();
      pl::SleepMs(1);
    }
  });
  stats.Read(read, &handler);
  const uint32_t start = pl::TickCount();
  // The unsigned difference stays right when the tick counter wraps. The five-second limit turns a
  // lost hand-over into a failed check instead of a hang.
  while (handler.calls == 0 && pl::TickCount() - start < 5000) {
    stats.Update(0.016f);
    pl::SleepMs(1);
  }
  stop = true;
  // Joined before the first ASSERT, because a failing ASSERT returns from the test, and destroying
  // a std::thread that is still joinable terminates the program.
  worker.join();
  ASSERT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.copy.GetRow(0)->ownerId, 7u);
}

TEST(StatsValues, OrderingAndReSort) {
  // Types 0, 1 and 2 store an int, an int64 and a float. Any other number, such as the 6 used
  // below, stores nothing and so gives an invalid field.
  auto field = [](int type, double v) {
    CStatField f;
    f.SetFieldId(4);
    if (type == 0) f.SetInt(static_cast<int32_t>(v));
    if (type == 1) f.SetInt64(static_cast<int64_t>(v));
    if (type == 2) f.SetFloat(static_cast<float>(v));
    return f;
  };
  struct Case {
    CStatField a, b;
    bool less, equal, greater;
  };
  // The int64 pair lies beyond 32 bits, so a comparison that narrowed the values would be caught.
  const Case cases[] = {
      {field(0, -3), field(0, 2), true, false, false},
      {field(1, -5e12), field(1, 4e12), true, false, false},
      {field(2, 1.5), field(2, 1.5), false, true, false},
      {field(0, 1), field(6, 0), true, false, false},   // valid before invalid
      {field(6, 0), field(0, 1), false, false, true},
      {field(6, 0), field(6, 0), false, true, false},
      {field(0, 1), field(2, 1), false, false, true},   // different types
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].a < cases[i].b, cases[i].less) << i;
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
    EXPECT_EQ(cases[i].a > cases[i].b, cases[i].greater) << i;
  }

  CStatsTable t;
  // The value -1000 marks the row whose sort field is invalid. Field 3 comes first and is 0 in
  // every row, so the sort has to find field 4 by its id and not by position. The owner id repeats
  // the value, which lets the order be read back afterwards.
  for (int v : {5, -1000, 9, 1}) {
    CStatsRow r;
    r.fields.push_back(field(0, 0));
    r.fields.back().SetFieldId(3);
    r.fields.push_back(v == -1000 ? field(6, 0) : field(0, v));
    r.ownerId = static_cast<uint64_t>(v);
    t.Rows().push_back(r);
  }
  auto owners = [&] {
    std::vector<int64_t> o;
    for (uint32_t i = 0; i < t.GetNumRows(); ++i) o.push_back(static_cast<int64_t>(t.GetRow(i)->ownerId));
    return o;
  };
  // The row with the invalid field stays last in both directions; descending order is therefore
  // not the plain reverse of ascending.
  t.ReSort(4, STATS_SORT_ASCENDING);
  EXPECT_EQ(owners(), (std::vector<int64_t>{1, 5, 9, -1000}));
  t.ReSort(4, STATS_SORT_DESCENDING);
  EXPECT_EQ(owners(), (std::vector<int64_t>{9, 5, 1, -1000}));
  t.ReSort(99, STATS_SORT_ASCENDING);  // no such column: unchanged
  EXPECT_EQ(owners(), (std::vector<int64_t>{9, 5, 1, -1000}));
}

TEST(StatsValues, WriteRowsCopyIdentityAndFields) {
  CLeaderboardWriteFmt w;
  // Set before AddRecord, which gets a bare pointer and has no other way to know how many fields
  // to copy. With 2 here, the third field passed below is not taken over.
  w.m_fieldsPerRow = 2;
  COLS_WriteStatsData who;
  who.guid = 0x55;
  who.gameResult = COLS_NetPlayer::RESULT_WIN;
  who.SetNick(u"A very long nick that goes past thirty-two units");
  CStatField fields[3];
  fields[0].SetInt(1);
  fields[1].SetFloat(2.5f);
  fields[2].SetInt(3);
  w.AddRecord(who, fields);
  ASSERT_EQ(w.GetNumRows(), 1u);
  EXPECT_EQ(w.GetPlayerAt(0)->guid, 0x55u);
  EXPECT_EQ(std::char_traits<char16_t>::length(w.GetPlayerAt(0)->nick), 32u);
  EXPECT_FLOAT_EQ(w.GetStatFieldsAt(0)[1].GetFloat(), 2.5f);
  EXPECT_FALSE(w.GetStatFieldsAt(0)[2].IsValid());  // beyond fields-per-row
  EXPECT_EQ(w.GetPlayerAt(1), nullptr);
}

// A report's sections follow the table's name: per-player data for the
// player tables, the game's data for the game tables, versions after the
// name included ("PlayerStats_v1" is the game's own); other tables are
// left out.
TEST(StatsReport, SectionsFollowTheTableNames) {
  struct Case {
    const char* table;
    size_t players;
    size_t global;
  };
  // PlayerStatsArchive begins with a player table's name but has no version suffix, so matching
  // the prefix alone would wrongly give it a section.
  const Case cases[] = {
      {"PlayerStats", 1, 0}, {"PlayerStats_v1", 1, 0}, {"GameStats", 0, 1},
      {"GameStats_v1", 0, 1}, {"PlayerStatsArchive", 0, 0}, {"TeamStats_v1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    FakeCompetition comp(0x1001);
    ReportNames names;
    const std::string table = c.table;
    // Returns the same name for every id, so the table's name decides the outcome and not the id
    // 1005. The string is a local of this loop pass and outlives the helper that uses the pointer.
    names.tableName = [&table](int32_t) { return table.c_str(); };
    names.keyToReportId = [](const char*) { return 4u; };
    CLeaderboardWriteFmt w;
    w.m_tableId = 1005;
    w.m_fieldsPerRow = 1;
    COLS_WriteStatsData who;
    who.guid = 0x1001;
    CStatField place;
    place.SetFieldId(3);
    place.SetInt(1);
    w.AddRecord(who, &place);
    ReportPlayer arbitrated;
    arbitrated.profileId = 0x1001;
    OLS_WriteStatsHelper helper(comp, names);
    helper.WriteStats(&w, 1, 1, 0, true, {arbitrated});
    int r = 0;
    const uint32_t start = pl::TickCount();
    // Update returns 0 while the report is still in progress, so it is polled until it gives a
    // result or five seconds pass.
    while ((r = helper.Update()) == 0 && pl::TickCount() - start < 5000) {
    }
    EXPECT_EQ(r, 1) << "the report is submitted";
    const std::vector<FakeCompetition::Report> reports = comp.Reports();
    // One report is expected for the unmatched tables too; it is submitted with both sections
    // empty.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].playerData.size(), c.players);
    EXPECT_EQ(reports[0].global.size(), c.global);
  }
}

}  // namespace
}  // namespace test
}  // namespace NET
