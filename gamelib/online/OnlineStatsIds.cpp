/*
 * Translates between statistic ids, column names, report keys and table names. One name table,
 * built on first use, serves the lookups in both directions, and GetLeaderboardId computes ids by
 * the same group-plus-offset layout that the table is filled with. MakeStatsNames and
 * MakeReportNames wrap these lookups in callbacks for the network code. Id 0 stands for "none"
 * throughout.
 */
#include "gamelib/online/OnlineStatsIds.h"

#include <cstring>
#include <string>
#include <vector>

namespace ONLINE {

namespace {

// The position of a word is its offset inside each group of five ids, so this order must stay in
// step with kStyleOffsets: riding style 0 has offset 2, which is BASIC.
const char* const kLevels[5] = {"ADVANCED", "ARCADE", "BASIC", "EXTREME", "SIMULATION"};
// The quick-race groups in id order (10, 15, ... 70).
const char* const kTrackWords[13] = {"ASSEN",  "BRNO",  "DOHA",          "DONINGTON", "IMOLA",
                                     "MAGNY",  "MILLER", "MISANO",       "MONZA",     "PHILIP_ISLAND",
                                     "PORTIMAO", "VALENCIA", "KYALAMI"};
// The group of a track by its id 0-12.
const uint32_t kTrackGroups[13] = {55, 20, 65, 10, 50, 70, 40, 45, 25, 15, 30, 35, 60};
// The offset in a group of riding style 0-4.
const uint32_t kStyleOffsets[5] = {2, 1, 0, 4, 3};

// Both lists are indexed directly by id and hold STAT_LAST + 1 entries, so entry 0 stays empty and
// a new id above STAT_LAST needs that constant raised first.
struct SNames {
  std::vector<std::string> columns, keys;  // by id; "" where none
  SNames() : columns(STAT_LAST + 1), keys(STAT_LAST + 1) {
    auto set = [&](uint32_t id, const std::string& column, const std::string& key) {
      columns[id] = column;
      keys[id] = key;
    };
    set(1, "NUM_GAMES_PLAYED", "KEY_NUM_GAMES_PLAYED");
    set(2, "GAMES_PLAYED", "KEY_GAMES_PLAYED");
    set(3, "ARENA_PROVISIONAL_STATUS", "ARENA_FFA_PLACE");
    set(4, "STAT_NICK", "KEY_NICK");
    for (uint32_t l = 0; l < 5; ++l) {
      set(5 + l, std::string("STAT_CHAMP_") + kLevels[l], std::string("KEY_CHAMP_") + kLevels[l]);
      set(75 + l, std::string("STAT_CHAMP_TEAM_") + kLevels[l], std::string("KEY_CHAMP_TEAM_") + kLevels[l]);
      // Track word t and level l give id 10 + 5 * t + l. DOHA (t = 2) with BASIC (l = 2) is 22,
      // and the last pair, t = 12 and l = 4, is 74, just below the team ids at 75.
      for (uint32_t t = 0; t < 13; ++t) {
        const std::string word = std::string(kTrackWords[t]) + "_" + kLevels[l];
        set(10 + 5 * t + l, "STAT_QR_" + word, "KEY_QR_" + word);
      }
    }
    set(80, "STAT_VELOX_ELO", "KEY_VELOX_ELO");
    set(81, "ARENA_INITIAL_RATING", "");
    set(82, "ARENA_FLOOR_RATING", "");
    set(83, "ARENA_INTERMED_RATING", "");
    set(84, "ARENA_ADVANCED_RATING", "");
  }
};

// Built once, on the first call, and never changed afterwards, so the c_str() pointers handed out
// by GetStatColumnName stay valid while the program runs.
const SNames& Names() {
  static const SNames names;
  return names;
}

// A linear search from id 1; a null or empty name gives 0, and if two ids shared a name the lower
// one would win.
uint32_t FindId(const std::vector<std::string>& list, const char* name) {
  if (!name || !*name) return 0;
  for (uint32_t id = 1; id < list.size(); ++id)
    if (list[id] == name) return id;
  return 0;
}

}  // namespace

// Unlike the column lookup, which answers an empty string, an unknown table gives null, so callers
// must check before using the name.
const char* GetStatsTableName(uint32_t tableId) {
  switch (tableId) {
    case STATS_TABLE_PLAYER:
      return "PlayerStats_v1";
    case STATS_TABLE_GAME:
      return "GameStats_v1";
    case STATS_TABLE_TEAM:
      return "TeamStats_v1";
    default:
      return nullptr;
  }
}

const char* GetStatColumnName(int32_t id) {
  if (id <= 0 || id > static_cast<int32_t>(STAT_LAST)) return "";
  return Names().columns[static_cast<size_t>(id)].c_str();
}

uint32_t GetStatColumnId(const char* column) { return FindId(Names().columns, column); }

uint32_t GetReportKeyId(const char* key) { return FindId(Names().keys, key); }

// Adds the style's offset to the first id of a group. Track 1 has group 20, so a quick race there
// in style 0 gives 20 + 2 = 22; a championship in style 4 gives 5 + 3 = 8.
uint32_t GetLeaderboardId(int32_t kind, int32_t difficulty, int32_t trackId) {
  const uint32_t offset = kStyleOffsets[difficulty >= 0 && difficulty < 5 ? difficulty : 0];
  switch (kind) {
    case LEADERBOARD_QUICKRACE:
      return (trackId >= 0 && trackId < 13 ? kTrackGroups[trackId] : 20) + offset;
    case LEADERBOARD_CHAMPIONSHIP:
      return 5 + offset;
    case LEADERBOARD_TEAM:
      return 75 + offset;
    default:
      return 0;
  }
}

NET::StatsNames MakeStatsNames() {
  NET::StatsNames names;
  names.fieldToColumn = [](uint32_t id) -> const char* {
    return GetStatColumnName(id > STAT_LAST ? 0 : static_cast<int32_t>(id));
  };
  // An unknown column still writes 0 through id, so the caller's old value does not survive a
  // failed lookup; id itself may be null.
  names.columnToField = [](const char* column, uint32_t* id) {
    const uint32_t found = GetStatColumnId(column);
    if (id) *id = found;
    return found != 0;
  };
  names.keyToReportId = [](const char* key) { return GetReportKeyId(key); };
  return names;
}

NET::ReportNames MakeReportNames() {
  NET::ReportNames names;
  names.tableName = [](int32_t id) { return GetStatsTableName(static_cast<uint32_t>(id)); };
  names.keyToReportId = [](const char* key) { return GetReportKeyId(key); };
  return names;
}

}  // namespace ONLINE
