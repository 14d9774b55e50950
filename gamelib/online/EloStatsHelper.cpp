#include "gamelib/online/EloStatsHelper.h"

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
  f.AddField(board, 0);
  f.AddField(STAT_NUM_GAMES_PLAYED, 0);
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

}  // namespace ONLINE
