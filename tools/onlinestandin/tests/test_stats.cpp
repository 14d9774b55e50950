// Rated races against the stand-in, both sides in this process: two players
// log in, run a competition session with intentions and reports, and read
// their new ratings back through the storage service and through the
// game's leaderboard reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "OnlineStandIn.h"
#include "StandInStats.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/competition/CompReport.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/http/HttpPost.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "gamelib/onlineservices/storage/StorageService.h"
#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "gamelib/online/EloStatsHelper.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/net/matchmaking/OLS_WriteStatsHelper.h"
#include "gamelib/onlineservices/link/COLS_CompetitionLink.h"
#include "gamelib/onlineservices/link/COLS_StatsStorageLink.h"
#include "pl/file.h"
#include "pl/random.h"

using namespace OnlineSvc;

namespace {

// The condition runs once before each core step, so it may do work of its own; the leaderboard
// test uses this to update the link and the reader in the same loop.
bool StatsWaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CoreThink(0);
  }
  return true;
}

// One logged-in rider: the certificate and private data come from the login, and comp is this
// rider's own competition interface, null until CompInitialize has filled it.
struct StatsPlayer {
  const char* nick;
  AuthCertificate cert;
  AuthPrivateData priv;
  CompInterface* comp = nullptr;
};

// Target of a competition callback. The result starts at -1, so a call that was never answered
// cannot pass for kCompResultOk.
struct StatsCall {
  int calls = 0, result = -1;
};
void StatsRecordComp(CompInterface*, int, int result, void* user) {
  auto* c = static_cast<StatsCall*>(user);
  ++c->calls;
  c->result = result;
}
// There is no call counter here; SetUp presets the result to -1 and waits until this copy replaces
// it.
void StatsRecordLogin(int32_t, const AuthLoginResult* r, void* user) {
  *static_cast<AuthLoginResult*>(user) = *r;
}
// Shared by searches and counts: a search fills records, a count fills count, and the -1 defaults
// show that no answer came.
struct StatsSearch {
  int calls = 0;
  int32_t result = -1;
  std::vector<std::vector<StorageValue>> records;
  int32_t count = -1;
};
// The output may be null, in which case the records stay empty and only the result tells what
// happened. The records are copied, so the test can inspect them after the callback.
void StatsRecordSearch(StorageInterface*, StorageRequest*, int32_t result, const void*, void* out, void* user) {
  auto* s = static_cast<StatsSearch*>(user);
  ++s->calls;
  s->result = result;
  if (out) s->records = static_cast<StorageSearchOutput*>(out)->records;
}
void StatsRecordCount(StorageInterface*, StorageRequest*, int32_t result, const void*, void* out, void* user) {
  auto* s = static_cast<StatsSearch*>(user);
  ++s->calls;
  s->result = result;
  if (out) s->count = static_cast<StorageCountOutput*>(out)->count;
}

// Reports carry this number as a key, while storage and the service's tables show the same board's
// rating under kStatsColumn; the two constants have to be changed together.
constexpr uint16_t kStatsBoard = 57;  // the quick race at the first track, basic riding
const char kStatsColumn[] = "STAT_QR_PHILIP_ISLAND_BASIC";

class StandInStatsTest : public ::testing::Test {
 protected:
  // Each test gets a state folder of its own, so no ratings or accounts carry over and both riders
  // start unrated. The steps depend on one another: service, accounts, client settings,
  // availability, then the logins.
  void SetUp() override {
    char name[64];
    std::snprintf(name, sizeof(name), "/tmp/ols_stats_%08x", pl::RandomU32());
    stateDir = name;
    standin::StandInConfig config;
    config.stateDir = stateDir;
    service = std::make_unique<standin::OnlineStandIn>(config);
    ASSERT_TRUE(service->Start()) << service->Error();
    ASSERT_TRUE(service->AddAccount("Winner", "w@example.org", "first place"));
    ASSERT_TRUE(service->AddAccount("Loser", "l@example.org", "second place"));
    OnlineSettings settings;
    ASSERT_TRUE(settings.LoadFromMemory(service->ClientSettingsText()));
    ASSERT_TRUE(settings.Apply("qrb09"));
    CoreStart();
    AvailabilityReset();
    AvailabilityCheckStart("qrb09");
    int32_t a = 0;
    ASSERT_TRUE(StatsWaitUntil([&] { return (a = AvailabilityCheckThink()) != 0; }));
    ASSERT_EQ(a, kAvailAvailable);
    for (StatsPlayer* p : {&winner, &loser}) {
      AuthLoginResult r;
      // The wait below ends when the result is no longer -1, so this value has to be set before
      // the login starts.
      r.result = -1;
      const char* password = p == &winner ? "first place" : "second place";
      const char* email = p == &winner ? "w@example.org" : "l@example.org";
      ASSERT_EQ(authLoginProfile(0, 1, p->nick, email, password, StatsRecordLogin, &r), 0);
      ASSERT_TRUE(StatsWaitUntil([&] { return r.result != -1; }));
      ASSERT_EQ(r.result, kAuthSuccess);
      p->cert = r.certificate;
      p->priv = r.privateData;
      // Each rider gets a separate interface, which lets one process hold the session and
      // connection ids of both machines.
      ASSERT_EQ(CompInitialize(1507, &p->comp), 0);
    }
  }
  // The competition interfaces go first, while the core is still up; the core is then pumped until
  // it is down, and only afterwards are the service and its files removed. A setup that stopped
  // early leaves comp null, hence the test before CompShutdown.
  void TearDown() override {
    for (StatsPlayer* p : {&winner, &loser})
      if (p->comp) CompShutdown(p->comp);
    AvailabilityReset();
    CoreShutdown();
    StatsWaitUntil([] { return CoreGetStatus() == kCoreDown; });
    HttpSetCaFile("");
    service.reset();
    for (const char* f : {"authkey.txt", "ca.pem", "ca.key", "server.pem", "server.key", "accounts.txt", "tables.txt"})
      pl::FileDelete((stateDir + "/" + f).c_str());
    pl::RemoveDirectory(stateDir.c_str());
  }

  // Turns an asynchronous competition call into a blocking one. A return of 0 from start only
  // means the request was begun; the outcome arrives through StatsRecordComp, which writes into
  // the local c while this method waits.
  int Call(const std::function<int(StatsCall*)>& start) {
    StatsCall c;
    EXPECT_EQ(start(&c), 0);
    EXPECT_TRUE(StatsWaitUntil([&] { return c.calls > 0; }));
    return c.result;
  }
  // Host creates the session; both declare their intention (the host with
  // authority).
  void Arbitrate() {
    ASSERT_EQ(Call([&](StatsCall* c) {
                return CompCreateSession(winner.comp, &winner.cert, &winner.priv, StatsRecordComp, 0, c);
              }),
              kCompResultOk);
    // The guest sends no create request; it takes over the host's session id, as it would after
    // receiving it from the host. This has to precede its intention.
    CompSetSessionId(loser.comp, CompGetSessionId(winner.comp));
    // Kept as a string copy, because the intention call works on the same interface and the id is
    // compared with its later value below.
    const std::string hostConnection = CompGetConnectionId(winner.comp);
    ASSERT_EQ(Call([&](StatsCall* c) {
                return CompSetReportIntention(winner.comp, hostConnection.c_str(), true, &winner.cert, &winner.priv,
                                              StatsRecordComp, 0, c);
              }),
              kCompResultOk);
    EXPECT_EQ(hostConnection, CompGetConnectionId(winner.comp)) << "the host keeps its connection";
    // The guest has no connection yet and passes null; its id comes with the answer. The length of
    // 36 is that of a GUID in text form: 32 hex digits and 4 hyphens.
    ASSERT_EQ(Call([&](StatsCall* c) {
                return CompSetReportIntention(loser.comp, nullptr, false, &loser.cert, &loser.priv, StatsRecordComp,
                                              0, c);
              }),
              kCompResultOk);
    ASSERT_EQ(std::strlen(CompGetConnectionId(loser.comp)), 36u);
  }
  // The race's report as the game writes it: the winner first.
  CompReport* RaceReport(bool authoritative) {
    CompReport* r = nullptr;
    EXPECT_EQ(CompCreateReport(1, 2, 0, &r), 0);
    CompReportBeginPlayerData(r);
    StatsPlayer* order[2] = {&winner, &loser};
    for (int i = 0; i < 2; ++i) {
      CompReportBeginNewPlayer(r);
      // The last argument is the player's result, 0 for the winner and 2 for the loser; the one
      // before it is the team, here 0 for both.
      CompReportSetPlayerData(r, i, CompGetConnectionId(order[i]->comp), 0, i == 0 ? 0 : 2);
      CompReportAddIntValue(r, 1, 1);
      // The board's number is itself the key, and its presence in a player's entry ties the race
      // to that leaderboard.
      CompReportAddIntValue(r, kStatsBoard, 1);
      CompReportAddStringValue(r, 3, i == 0 ? "1" : "2");
      CompReportAddStringValue(r, 4, order[i]->nick);
    }
    CompReportEnd(r, authoritative, 1);
    return r;
  }
  // Builds a fresh report on each call, so submitting twice repeats the connection and not the
  // report object. The report is destroyed only after Call has seen the answer.
  int Submit(StatsPlayer& p, bool authoritative) {
    CompReport* r = RaceReport(authoritative);
    const int result = Call([&](StatsCall* c) {
      return CompSubmitReport(p.comp, r, authoritative, &p.cert, &p.priv, StatsRecordComp, 0, c);
    });
    CompDestroyReport(r);
    return result;
  }

  std::string stateDir;
  std::unique_ptr<standin::OnlineStandIn> service;
  StatsPlayer winner{"Winner", {}, {}}, loser{"Loser", {}, {}};
};

TEST_F(StandInStatsTest, RatedRaceMovesBothRatingsAndStorageReadsThemBack) {
  Arbitrate();
  // The guest reports first so that the rating can be seen still at 0 before the host's
  // authoritative report changes it.
  EXPECT_EQ(Submit(loser, false), kCompResultOk);
  EXPECT_EQ(service->Stats().Value(service->ProfileIdOf("Winner"), kStatsColumn), 0)
      << "a report without authority rates nothing";
  EXPECT_EQ(Submit(winner, true), kCompResultOk);
  EXPECT_EQ(Submit(winner, true), kCompResultReportRefused1) << "one report per connection";

  StorageInterface* storage = nullptr;
  ASSERT_EQ(StorageStartup(&storage), 0);
  StorageSetGame(storage, "qrb09", 1507, OnlineSettings::kDefaultGameSecretKey);
  const int32_t winnerId = service->ProfileIdOf("Winner");
  StorageSetProfile(storage, winnerId, service->IssueLoginTicket(winnerId).c_str());
  // The order of these names fixes the columns of each returned record: index 0 is the rating, 1
  // the games played, 2 the row, 3 the owner and 4 the nick.
  const char* names[] = {kStatsColumn, "NUM_GAMES_PLAYED", "row", "ownerid", "STAT_NICK"};
  StorageSearchInput in;
  in.tableId = "PlayerStats_v1";
  in.fieldNames = names;
  in.fieldCount = 5;
  // A rider without a rating holds 0 in this column, so the filter keeps only those who have raced
  // on this board.
  const std::string filter = std::string("NOT (") + kStatsColumn + " = 0)";
  const std::string sort = std::string(kStatsColumn) + " desc";
  // The request holds plain pointers into filter, sort and names, which are locals of the test and
  // so outlive the searches made with it.
  in.filter = filter.c_str();
  in.sort = sort.c_str();
  in.max = 10;
  StatsSearch s;
  ASSERT_NE(StorageSearchForRecords(storage, &in, StatsRecordSearch, &s), nullptr);
  ASSERT_TRUE(StatsWaitUntil([&] { return s.calls > 0; }));
  ASSERT_EQ(s.result, kStorageSuccess);
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.records[0][4].textOut, "Winner");
  EXPECT_GT(s.records[0][0].integer, standin::StandInStats::kInitialRating);
  EXPECT_EQ(s.records[0][1].integer, 1);
  EXPECT_EQ(s.records[0][2].integer, 1);
  EXPECT_EQ(s.records[0][3].integer, winnerId);
  EXPECT_EQ(s.records[1][4].textOut, "Loser");
  EXPECT_LT(s.records[1][0].integer, standin::StandInStats::kInitialRating);
  // With both riders starting at the same rating R, a gain of d for one and a loss of d for the
  // other still add up to 2R.
  EXPECT_EQ(s.records[0][0].integer + s.records[1][0].integer, 2 * standin::StandInStats::kInitialRating)
      << "two riders of equal rating exchange what one wins";

  // The page around a player, and the listed players only.
  StatsSearch around;
  const std::string target = "ownerid = " + std::to_string(service->ProfileIdOf("Loser"));
  // The target picks the rider to centre on, and with no surrounding rows and a maximum of 1 the
  // page holds just that rider. The row is still 2, so it is the place in the whole sorted list
  // and not the position within the page.
  in.targetFilter = target.c_str();
  in.surrounding = 0;
  in.max = 1;
  ASSERT_NE(StorageSearchForRecords(storage, &in, StatsRecordSearch, &around), nullptr);
  ASSERT_TRUE(StatsWaitUntil([&] { return around.calls > 0; }));
  ASSERT_EQ(around.records.size(), 1u);
  EXPECT_EQ(around.records[0][2].integer, 2);

  StatsSearch count;
  StorageCountInput countIn{"PlayerStats_v1", filter.c_str(), 0};
  ASSERT_NE(StorageGetRecordCount(storage, &countIn, StatsRecordCount, &count), nullptr);
  ASSERT_TRUE(StatsWaitUntil([&] { return count.calls > 0; }));
  EXPECT_EQ(count.count, 2);

  struct Refusal {
    const char* filter;
    const char* sort;
    int32_t result;
  } refusals[] = {{"1 = 1; DROP", nullptr, kStorageFilterInvalid}, {nullptr, "ownerid sideways", 20}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.result);
    // Copies the working request, then clears the target and replaces filter and sort, so that the
    // one malformed clause is what causes the refusal. The first case appends text after a valid
    // condition, the second names an unknown sort direction.
    StorageSearchInput bad = in;
    bad.targetFilter = nullptr;
    bad.filter = r.filter;
    bad.sort = r.sort;
    StatsSearch out;
    ASSERT_NE(StorageSearchForRecords(storage, &bad, StatsRecordSearch, &out), nullptr);
    ASSERT_TRUE(StatsWaitUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, r.result);
  }
  StorageShutdown(storage);
}

// The game's reader as the leaderboard pages use it: the player table's
// rating column of one leaderboard, best first, through the storage link.
TEST_F(StandInStatsTest, LeaderboardsReadThroughTheGamesReader) {
  Arbitrate();
  ASSERT_EQ(Submit(loser, false), kCompResultOk);
  ASSERT_EQ(Submit(winner, true), kCompResultOk);
  StorageInterface* storage = nullptr;
  ASSERT_EQ(StorageStartup(&storage), 0);
  StorageSetGame(storage, "qrb09", 1507, OnlineSettings::kDefaultGameSecretKey);
  const int32_t loserId = service->ProfileIdOf("Loser");
  StorageSetProfile(storage, loserId, service->IssueLoginTicket(loserId).c_str());

  // The link asks this function for the storage interface, and the capture is by reference, so it
  // sees the variable's current value.
  COLS_StatsStorageLink link([&storage] { return storage; });
  NET::COLS_Stats reader(link);
  for (uint32_t table : {ONLINE::STATS_TABLE_PLAYER, ONLINE::STATS_TABLE_GAME})
    reader.AddStatTable(table, ONLINE::GetStatsTableName(table));
  reader.SetCompFunctions(ONLINE::MakeStatsNames());
  // The reader is built on the link and the link needs the reader, so the second half of the
  // pairing can only be made once both exist.
  link.Attach(&reader);
  // Hands a delivered table on to the helper; a null table leaves the helper untouched. The result
  // starts at 1, so the 0 the tests expect can only come from a callback.
  struct Answer : NET::CStatsCallbackHandler {
    ONLINE::EloStatsHelper* elo = nullptr;
    int calls = 0, result = 1;
    void ReadResultCallback(int r, const NET::CStatsTable* table, uint32_t) override {
      ++calls;
      result = r;
      if (table) elo->OnReadComplete(*table);
    }
  };
  // Blocks until the reader has answered. Both the answer and the helper have to stay alive until
  // then, because the callback writes to them.
  auto read = [&](ONLINE::EloStatsHelper& elo) {
    Answer answer;
    answer.elo = &elo;
    reader.Read(elo.BuildReadRequest(), &answer);
    // The worker's step, the storage's calls and the game's frame, here on
    // one thread.
    EXPECT_TRUE(StatsWaitUntil([&] {
      // Each pass updates the link, then the reader, then checks for the answer; StatsWaitUntil
      // adds the core step that moves the storage requests along.
      link.Update();
      reader.Update(0.0f);
      return answer.calls > 0;
    }));
    return answer.result;
  };

  // The quick race on the first track, basic riding: both riders.
  ONLINE::EloStatsHelper elo;
  elo.SetKind(ONLINE::LEADERBOARD_QUICKRACE);
  elo.SetRace(0, 0);
  // Guards the rest of the test: kind and race 0, 0 have to lead to board 57, the one the
  // submitted reports rated.
  ASSERT_EQ(elo.GetLeaderboardId(), kStatsBoard);
  ASSERT_EQ(read(elo), 0);
  const auto& ratings = elo.Ratings();
  ASSERT_EQ(ratings.GetLoadedCount(), 2u);
  EXPECT_EQ(ratings.GetTotal(), 2u);
  EXPECT_EQ(ratings.GetRankOffset(), 0u);
  const ONLINE::OnlineEloStatsRow* first = ratings.GetTypedRow(0);
  const ONLINE::OnlineEloStatsRow* second = ratings.GetTypedRow(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->m_oNick, u"Winner");
  EXPECT_EQ(first->m_uOwnerId, static_cast<uint64_t>(service->ProfileIdOf("Winner")));
  EXPECT_EQ(first->m_iRank, 1);
  EXPECT_GT(first->m_iValue, standin::StandInStats::kInitialRating);
  EXPECT_EQ(second->m_oNick, u"Loser");
  EXPECT_LT(second->m_iValue, standin::StandInStats::kInitialRating);
  // The same read fills a second table with the games played, and one race gives the rider in its
  // second row a count of 1.
  ASSERT_EQ(elo.GamesPlayed().GetLoadedCount(), 2u);
  EXPECT_EQ(elo.GamesPlayed().GetTypedRow(1)->m_iValue, 1);

  // The page around the reading player finds its place.
  elo.Desc().readType = ONLINE::STATS_READ_TYPE_AROUND_ME;
  elo.SetLocalProfileId(static_cast<uint64_t>(loserId));
  ASSERT_EQ(read(elo), 0);
  // The position on this page depends on where the page begins, so the row is looked up by owner.
  // The index is checked before FindRow's result is dereferenced.
  const int32_t mine = elo.Ratings().FindRowIndex(static_cast<uint64_t>(loserId));
  ASSERT_GE(mine, 0);
  EXPECT_EQ(elo.Ratings().FindRow(static_cast<uint64_t>(loserId))->m_iRank, 2);

  // A leaderboard nobody raced in is empty.
  ONLINE::EloStatsHelper team;
  team.SetKind(ONLINE::LEADERBOARD_TEAM);
  // An empty board is a successful read with no rows, not an error.
  ASSERT_EQ(read(team), 0);
  EXPECT_EQ(team.Ratings().GetLoadedCount(), 0u);
  EXPECT_EQ(team.Ratings().GetTotal(), 0u);

  // The reader is declared after the link and so is destroyed first; detaching it keeps the link
  // from holding a pointer to a reader that is gone.
  link.Attach(nullptr);
  StorageShutdown(storage);
}

// A rated race as the game reports it: the matchmaker's competition calls
// through the link (session, intentions, certificates), then each machine's
// report built by the game's statistics helper: the host's rows rate both
// riders, the guest's report without rows is taken and rates nothing.
TEST_F(StandInStatsTest, TheGamesReportThroughTheCompetitionLinkRatesTheRace) {
  // Each link gets its identity from a function that returns pointers into the fixture's players,
  // so one process can play both machines with different certificates.
  COLS_CompetitionLink host([this] { return COLS_CompetitionLink::Identity{winner.comp, &winner.cert, &winner.priv}; });
  COLS_CompetitionLink guest([this] { return COLS_CompetitionLink::Identity{loser.comp, &loser.cert, &loser.priv}; });
  const uint64_t winnerId = static_cast<uint64_t>(service->ProfileIdOf("Winner"));
  const uint64_t loserId = static_cast<uint64_t>(service->ProfileIdOf("Loser"));
  struct IdAnswer {
    int calls = 0;
    bool ok = false;
    uint8_t id[NET::MM_COMP_ID_BYTES] = {};
  };
  // Makes a completion callback bound to one IdAnswer. The copy is sized by a->id, because the id
  // parameter is only a pointer despite its array form.
  auto idDone = [](IdAnswer* a) {
    return [a](bool ok, const uint8_t id[NET::MM_COMP_ID_BYTES]) {
      a->ok = ok;
      std::memcpy(a->id, id, sizeof a->id);
      ++a->calls;
    };
  };
  IdAnswer session, hostConnection, guestConnection;
  ASSERT_TRUE(host.CompCreateSession(idDone(&session)));
  ASSERT_TRUE(StatsWaitUntil([&] { return session.calls > 0; }));
  ASSERT_TRUE(session.ok);
  // The guest needs the host's session id before it can declare its intention. After that the two
  // intentions are independent, so both are started before waiting.
  ASSERT_TRUE(guest.CompSetSessionId(session.id));
  ASSERT_TRUE(host.CompSetReportIntention(true, idDone(&hostConnection)));
  ASSERT_TRUE(guest.CompSetReportIntention(false, idDone(&guestConnection)));
  ASSERT_TRUE(StatsWaitUntil([&] { return hostConnection.calls > 0 && guestConnection.calls > 0; }));
  ASSERT_TRUE(hostConnection.ok && guestConnection.ok);
  EXPECT_NE(std::memcmp(hostConnection.id, guestConnection.id, NET::MM_COMP_ID_BYTES), 0);

  // The guest's acknowledgement: its certificate holds and names the guest
  // only.
  NET::ReportPlayer arbitrated[2];
  arbitrated[0].profileId = winnerId;
  arbitrated[1].profileId = loserId;
  host.GetLoginCertificate(arbitrated[0].certificate);
  guest.GetLoginCertificate(arbitrated[1].certificate);
  std::memcpy(arbitrated[0].connectionId, hostConnection.id, NET::MM_COMP_ID_BYTES);
  std::memcpy(arbitrated[1].connectionId, guestConnection.id, NET::MM_COMP_ID_BYTES);
  // A certificate is checked against a profile as well as for its signature: the guest's passes
  // with the guest's id and fails with the winner's.
  EXPECT_TRUE(host.CheckCertificate(arbitrated[1].certificate, loserId));
  EXPECT_FALSE(host.CheckCertificate(arbitrated[1].certificate, winnerId));
  uint8_t changed[NET::MM_LOGIN_CERTIFICATE_BYTES];
  std::memcpy(changed, arbitrated[1].certificate, sizeof changed);
  // Flips a single bit in a copy, so the original certificate stays usable for the reports below.
  changed[600] ^= 0x40;  // inside the signature
  EXPECT_FALSE(host.CheckCertificate(changed, loserId));

  const NET::ReportNames names = ONLINE::MakeReportNames();
  // A task that stays (as the matchmaker's arbitration does) does not count
  // as a report.
  struct Staying : NET::INetWorkerTask {
    int Update() override { return 0; }
  } staying;
  host.AddTask(&staying);
  guest.AddTask(&staying);
  // Does one machine's whole reporting: the helper describes the race, CollectWrites turns it into
  // rows, and a writer task sends them through the given link. Both machines describe the same
  // race; isHost and the player list make the difference.
  auto report = [&](COLS_CompetitionLink& link, bool isHost, std::vector<NET::ReportPlayer> players) {
    ONLINE::EloStatsHelper elo;
    elo.SetKind(ONLINE::LEADERBOARD_QUICKRACE);
    elo.SetRace(0, 0);
    ONLINE::RaceReportEntry first, second;
    first.playerId = winnerId;
    first.name = u"Winner";
    second.playerId = loserId;
    second.name = u"Loser";
    elo.BuildRaceReport({first, second}, isHost);
    std::vector<NET::CLeaderboardWriteFmt> writes;
    ONLINE::StatsReportData data;
    elo.CollectWrites(&writes, &data);
    auto* writer = new NET::OLS_WriteStatsHelper(link, names);
    writer->WriteStats(writes.data(), static_cast<uint32_t>(writes.size()), data.rows, data.disconnection ? 1 : 0,
                       isHost, players);
    link.AddTask(writer);  // deleted by the link when it has finished
    // Only the writer counts here although the staying task is queued too. The wait then runs
    // link.Update until the writer has finished and been dropped.
    EXPECT_EQ(link.GetReportTaskCount(), 1u);
    EXPECT_TRUE(StatsWaitUntil([&] {
      link.Update();
      return link.GetReportTaskCount() == 0;
    }));
    EXPECT_EQ(link.GetTaskCount(), 1u) << "the staying task";
  };
  // The guest goes first, so that an accepted report which leaves the rating at 0 can be observed
  // before the host's report rates the race.
  report(guest, false, {arbitrated[1]});
  EXPECT_EQ(service->Stats().ReportsAccepted(), 1) << "a report without rows is taken";
  EXPECT_EQ(service->Stats().Value(static_cast<int32_t>(winnerId), kStatsColumn), 0);
  report(host, true, {arbitrated[0], arbitrated[1]});
  EXPECT_EQ(service->Stats().ReportsAccepted(), 2);
  EXPECT_GT(service->Stats().Value(static_cast<int32_t>(winnerId), kStatsColumn), standin::StandInStats::kInitialRating);
  EXPECT_LT(service->Stats().Value(static_cast<int32_t>(loserId), kStatsColumn), standin::StandInStats::kInitialRating);
  EXPECT_EQ(service->Stats().Value(static_cast<int32_t>(loserId), "NUM_GAMES_PLAYED"), 1);
  // A connection reports once: the service refuses a second report, and
  // the link counts it failed.
  report(guest, false, {arbitrated[1]});
  EXPECT_EQ(service->Stats().ReportsAccepted(), 2);
  // The guest link ran two writers, one taken and one refused, giving 2 queued and 1 failed; the
  // host link ran one, which was taken.
  EXPECT_EQ(guest.GetReportsQueued(), 2u) << "the staying task is no report";
  EXPECT_EQ(guest.GetReportsFailed(), 1u);
  EXPECT_EQ(host.GetReportsQueued(), 1u);
  EXPECT_EQ(host.GetReportsFailed(), 0u);
  // The staying task is a local declared after the links and is destroyed before them, so it has
  // to be taken out of both while it still exists.
  host.RemoveTask(&staying);
  guest.RemoveTask(&staying);
}

TEST_F(StandInStatsTest, ForgedIdentitiesAndDamagedReportsAreRefused) {
  Arbitrate();
  // Another player's certificate with this player's proof.
  EXPECT_EQ(Call([&](StatsCall* c) {
              return CompSetReportIntention(loser.comp, nullptr, false, &winner.cert, &loser.priv, StatsRecordComp, 0,
                                            c);
            }),
            kCompResultServiceError);
  // A field changed under a kept signature.
  AuthCertificate forged = loser.cert;
  // The expiry is covered by the signature, so changing it alone is enough to have the certificate
  // refused.
  forged.expireTime += 3600;
  EXPECT_EQ(Call([&](StatsCall* c) {
              return CompSetReportIntention(loser.comp, nullptr, false, &forged, &loser.priv, StatsRecordComp, 0, c);
            }),
            kCompResultServiceError);

  // The forgeries reached nothing: declared again, the player keeps its
  // connection.
  ASSERT_EQ(Call([&](StatsCall* c) {
              return CompSetReportIntention(loser.comp, nullptr, false, &loser.cert, &loser.priv, StatsRecordComp, 0,
                                            c);
            }),
            kCompResultOk);

  // A report whose bytes do not match its digest, posted as the client
  // would post it.
  CompReport* report = RaceReport(false);
  size_t n = 0;
  const uint8_t* bytes = CompReportFinalize(report, &n);
  // The bytes are copied before the report is destroyed, since the pointer from CompReportFinalize
  // leads into the report's data.
  std::vector<uint8_t> damaged(bytes, bytes + n);
  // One bit of the last byte changes after the report was finalized, so the digest made for the
  // sound bytes no longer fits.
  damaged[n - 1] ^= 0x01;
  CompDestroyReport(report);
  // The request is assembled by hand because CompSubmitReport takes a report object and finalizes
  // it itself, which leaves no place to alter the bytes. Certificate, proof, session and
  // connection ids are all genuine, so only the damaged report can cause the refusal.
  const SoapNamespace ns[] = {{"gsc", "urn:qrb09:online:competition"}};
  SoapMessage* m = SoapMessageNew(ns, 1);
  XmlWriteStartElement(m, "gsc", "SubmitReport");
  XmlWriteStartElement(m, "gsc", "certificate");
  authWriteCertificate(m, "gsc", loser.cert);
  XmlWriteEndElement(m, "gsc", "certificate");
  XmlWriteHexElement(m, "gsc", "proof", loser.priv.keyDigest, 16);
  XmlWriteTextElement(m, "gsc", "csid", CompGetSessionId(loser.comp));
  XmlWriteTextElement(m, "gsc", "ccid", CompGetConnectionId(loser.comp));
  XmlWriteIntElement(m, "gsc", "gameid", 1507);
  XmlWriteIntElement(m, "gsc", "authoritative", 0);
  XmlWriteEndElement(m, "gsc", "SubmitReport");
  SoapMessageEnd(m);
  HttpPost* post = HttpPostNew();
  HttpPostAddXml(post, m);
  // The report travels as a binary part beside the XML, not inside it.
  HttpPostAddFileFromMemory(post, "report", damaged.data(), damaged.size(), "report", "application/bin");
  const std::vector<uint8_t> body = HttpPostBody(post);
  HttpPostFree(post);
  SoapMessageFree(m);
  // The body goes straight to the service's competition handler without a connection, and the
  // answer is searched as text for its result element.
  const std::string answer = service->Stats().Competition(std::string(body.begin(), body.end()));
  EXPECT_NE(answer.find("<result>2</result>"), std::string::npos) << answer;

  // The damaged report did not use up the connection; the sound one is taken.
  EXPECT_EQ(Submit(loser, false), kCompResultOk);
  // Exactly one acceptance: the damaged report was not counted, and the sound one was.
  EXPECT_EQ(service->Stats().ReportsAccepted(), 1);
}

// Runs without a service or a login: the client's writer makes a report and the service's parser
// reads it. The sound report has to parse first, or the refusals in the loops would prove nothing.
TEST(StandInReport, ReportsCutOrChangedAtAnyByteNeverRead) {
  CompReport* r = nullptr;
  ASSERT_EQ(CompCreateReport(1, 2, 0, &r), 0);
  CompReportBeginGlobalData(r);
  CompReportAddIntValue(r, 2, 1);
  CompReportBeginPlayerData(r);
  for (int i = 0; i < 2; ++i) {
    CompReportBeginNewPlayer(r);
    // The two players differ in connection id and result, 0 and 3, and share team 7, so a parser
    // that mixed up entries or fields would show it below.
    CompReportSetPlayerData(r, i, i ? "00000000-0000-0000-0000-0000000000b2" : "0a0b0c0d-1111-2222-3333-444455556666",
                            7, i ? 3 : 0);
    CompReportAddFloatValue(r, 9, 1.5f);
    // Longer than the format keeps: 200 characters go in and 126 come out.
    CompReportAddStringValue(r, 3, std::string(200, 'x').c_str());
  }
  CompReportEnd(r, true, 2);
  size_t n = 0;
  const uint8_t* bytes = CompReportFinalize(r, &n);
  const std::vector<uint8_t> good(bytes, bytes + n);
  CompDestroyReport(r);
  standin::StandInReport out;
  ASSERT_TRUE(standin::ParseCompetitionReport(good.data(), good.size(), &out));
  ASSERT_EQ(out.players.size(), 2u);
  EXPECT_TRUE(out.authoritative);
  EXPECT_EQ(out.status, 2u);
  EXPECT_EQ(out.players[0].connectionId, "0a0b0c0d-1111-2222-3333-444455556666");
  EXPECT_EQ(out.players[1].result, 3);
  EXPECT_EQ(out.players[1].team, 7);
  ASSERT_EQ(out.players[1].keys.size(), 2u);
  // Exact comparison works here because 1.5 has an exact binary form.
  EXPECT_EQ(out.players[1].keys[0].real, 1.5f);
  EXPECT_EQ(out.players[1].keys[1].text, std::string(126, 'x')) << "long strings are cut to one-byte prefixes";
  ASSERT_EQ(out.gameKeys.size(), 1u);
  // Tries each proper prefix, from no bytes at all to one byte short of the whole report.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(standin::ParseCompetitionReport(good.data(), cut, &out)) << cut;
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> changed = good;
    // Flips one bit of one byte in a fresh copy, so each position, header and digest included, is
    // tested on its own.
    changed[at] ^= 0x40;
    EXPECT_FALSE(standin::ParseCompetitionReport(changed.data(), changed.size(), &out)) << at;
  }
}

}  // namespace
