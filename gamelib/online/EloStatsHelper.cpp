/*
 * Turns a leaderboard description into a read request, hands the returned table to two row
 * containers, and builds the rows a finished race reports. A read goes through BuildReadRequest
 * and later OnReadComplete; both rely on the same m_oDesc and on the field order fixed in the
 * request. A report goes through BuildRaceReport first, which stores rows and flags in the helper,
 * then CollectWrites, which copies them out and changes nothing.
 */
#include "gamelib/online/EloStatsHelper.h"

#include <string>

#include "gamelib/online/OnlineStatsIds.h"

namespace ONLINE {

NET::CLeaderboardReadFmt BuildReadFormat(const StatsReadDesc& desc, uint64_t localProfileId) {
  NET::CLeaderboardReadFmt f;
  f.Clear();
  f.SetSortData(0, NET::STATS_SORT_DESCENDING);
  switch (desc.readType) {
    case STATS_READ_TYPE_PAGE:
      f.SetStatsMode(NET::STATS_READ_PAGE);
      f.SetMaxRecords(desc.count);
      f.SetStartPosition(desc.start);
      break;
    case STATS_READ_TYPE_LISTED:
      f.SetStatsMode(NET::STATS_READ_PLAYERS);
      for (uint64_t id : desc.players) f.AddPlayer(id);
      f.SetMaxRecords(static_cast<uint32_t>(desc.players.size()));
      break;
    // No player is added in this case, so the format names nobody and is capped at 101 records.
    case STATS_READ_TYPE_NO_LIST:
      f.SetStatsMode(NET::STATS_READ_PLAYERS);
      f.SetMaxRecords(101);
      break;
    case STATS_READ_TYPE_AROUND_ME:
      f.SetStatsMode(NET::STATS_READ_AROUND_PLAYER);
      f.SetMaxRecords(desc.count);
      f.AddPlayer(localProfileId);
      break;
    default:
      break;
  }
  return f;
}

uint32_t EloStatsHelper::GetLeaderboardId() const { return ONLINE::GetLeaderboardId(m_iKind, m_iDifficulty, m_iTrackId); }

NET::CLeaderboardReadFmt EloStatsHelper::BuildReadRequest() {
  NET::CLeaderboardReadFmt f = BuildReadFormat(m_oDesc, m_uLocalProfileId);
  f.AddTableToRead(STATS_TABLE_PLAYER);
  const uint32_t board = GetLeaderboardId();
  // The order is what OnReadComplete counts on: the leaderboard is column 0 and the games played
  // are column 1.
  f.AddField(board, 0);
  f.AddField(STAT_NUM_GAMES_PLAYED, 0);
  // BuildReadFormat could only sort on field 0; the board's own id is known here.
  f.SetSortData(board, NET::STATS_SORT_DESCENDING);
  // Riders who never raced in this leaderboard hold 0 there: left out.
  f.SetFilterDefaultValue(0);
  return f;
}

void EloStatsHelper::OnReadComplete(const NET::CStatsTable& table) {
  const bool listed = m_oDesc.readType == STATS_READ_TYPE_LISTED || m_oDesc.readType == STATS_READ_TYPE_NO_LIST;
  m_oRatings.Parse(table, listed, 0);
  if (table.GetNumFields() > 1) m_oGames.Parse(table, listed, 1);
}

// Results come in finishing order, so the index gives the place: the entry at i = 2 is written as
// "3". Leaving outranks winning: if entry 0 has left set it gets RESULT_4, and no row gets
// RESULT_WIN.
void EloStatsHelper::BuildRaceReport(const std::vector<RaceReportEntry>& results, bool write) {
  m_oPlayerWrites = NET::CLeaderboardWriteFmt();
  m_oPlayerWrites.m_tableId = STATS_TABLE_PLAYER;
  // AddRecord takes a bare pointer, so this count has to match the size of the fields array below.
  m_oPlayerWrites.m_fieldsPerRow = 3;
  m_uReportRows = 0;
  m_bDisconnection = false;
  const uint32_t board = GetLeaderboardId();
  for (size_t i = 0; i < results.size(); ++i) {
    const RaceReportEntry& e = results[i];
    if (e.left) m_bDisconnection = true;
    // The disconnection is noted before this test, so a machine that writes no rows still reports
    // it.
    if (!write) continue;
    NET::CStatField fields[3];
    fields[0].SetFieldId(STAT_NUM_GAMES_PLAYED);
    fields[0].SetInt(1);
    fields[1].SetFieldId(board);
    fields[1].SetInt(1);
    fields[2].SetFieldId(STAT_PLACE);
    fields[2].SetString(std::to_string(i + 1).c_str());
    NET::COLS_WriteStatsData who;
    who.guid = e.playerId;
    who.gameResult = e.left ? NET::COLS_NetPlayer::RESULT_4
                            : i == 0 ? NET::COLS_NetPlayer::RESULT_WIN : NET::COLS_NetPlayer::RESULT_DRAW;
    who.SetNick(e.name.c_str());
    m_oPlayerWrites.AddRecord(who, fields);
    ++m_uReportRows;
  }
}

// The one-row game table comes first, the entry SubmitStats looks at. Without player rows only
// that table is given. A null argument leaves both outputs untouched.
void EloStatsHelper::CollectWrites(std::vector<NET::CLeaderboardWriteFmt>* writes, StatsReportData* data) const {
  if (!writes || !data) return;
  writes->clear();
  NET::CLeaderboardWriteFmt game;
  game.m_tableId = STATS_TABLE_GAME;
  game.m_fieldsPerRow = 1;
  NET::CStatField played;
  played.SetFieldId(STAT_GAMES_PLAYED);
  played.SetInt(1);
  game.AddRecord(NET::COLS_WriteStatsData(), &played);
  writes->push_back(game);
  if (m_oPlayerWrites.GetNumRows()) writes->push_back(m_oPlayerWrites);
  data->rows = m_uReportRows;
  data->disconnection = m_bDisconnection;
}

}  // namespace ONLINE
