// The game's statistic ids and their names in the online service's
// tables: one numbering serves the table columns and the race report's
// keys. 1 games played, 2 games (per game), 3 the place, 4 the nick, 5-9
// the championship by riding style, 10-74 the quick race by track and
// style, 75-79 the team championship by style, 80-84 the rating columns.
// GetLeaderboardId picks the column a race counts in.
#pragma once

#include <cstdint>

#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "gamelib/net/matchmaking/OLS_WriteStatsHelper.h"

namespace ONLINE {

enum EStatsTable : uint32_t { STATS_TABLE_PLAYER = 1005, STATS_TABLE_GAME = 1006, STATS_TABLE_TEAM = 1007 };
enum EStatId : uint32_t {
  STAT_NUM_GAMES_PLAYED = 1,
  STAT_GAMES_PLAYED = 2,
  STAT_PLACE = 3,
  STAT_NICK = 4,
  STAT_LAST = 84,
};
enum ELeaderboardKind : int32_t { LEADERBOARD_QUICKRACE = 0, LEADERBOARD_CHAMPIONSHIP = 1, LEADERBOARD_TEAM = 2 };

const char* GetStatsTableName(uint32_t tableId);
// The column name of an id; "" for ids outside the table.
const char* GetStatColumnName(int32_t id);
// The id of a column name, 0 when unknown (compared exactly).
uint32_t GetStatColumnId(const char* column);
// The id of a report key name, 0 when unknown.
uint32_t GetReportKeyId(const char* key);
// kind 0 quick race (by the track's id, 0-12; others fall to the group of
// id 1), 1 championship, 2 team championship; difficulty is the riding
// style 0-4 (others count as 0). Any other kind: 0.
uint32_t GetLeaderboardId(int32_t kind, int32_t difficulty, int32_t trackId);
// The mapping the statistics reader is given.
NET::StatsNames MakeStatsNames();
// The game's tables and keys, as the matchmaker's race reports name them.
NET::ReportNames MakeReportNames();

}  // namespace ONLINE
