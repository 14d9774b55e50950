// The database's shared enumerations: the numbers records store, and the
// words the XML databases hold for them (compared without regard to ASCII
// letter case).
#pragma once

#include <cstdint>

namespace DB {

enum EKD_GameMode : int32_t {
  GAMEMODE_NONE = 0,
  QUICKRACE = 1,
  TIMEATTACK = 2,
  WEEKEND = 3,
  CHAMPIONSHIP = 4,
  MULTIPLAYER = 5,
  CHALLENGE = 6,
  TUTORIAL = 7,
  ATTRACT = 8,
  INSTANTRACE = 9,
  ONLINE_QUICKRACE = 10,
  ONLINE_CHAMPIONSHIP = 11,
};

// The session of a race weekend; 0 outside a weekend.
enum EKD_RaceSession : int32_t {
  SESSION_NONE = 0,
  SESSION_START = 1,
  FREE_PRACTICE_1 = 2,
  QUALIFYING_1 = 3,
  QUALIFYING_2 = 4,
  FREE_PRACTICE_2 = 5,
  SUPERPOLE_1 = 6,
  SUPERPOLE_2 = 7,
  SUPERPOLE_3 = 8,
  WARM_UP = 9,
  RACE_1 = 10,
  RACE_2 = 11,
  SESSION_END = 12,
};

// Riders of a race: rankings, standings and grids hold this many entries.
constexpr int TOTAL_COMPETITORS = 27;

enum ETyreCompound : int32_t { DRY_SOFT = 0, DRY_MEDIUM = 1, DRY_HARD = 2, INTERMEDIATE = 3, WET = 4 };
enum EWeather : int32_t { WEATHER_SUNNY = 0, WEATHER_WET = 1, WEATHER_CLOUDY = 2, WEATHER_RAINY = 3 };

enum EDamageLevel : int32_t { DAMAGE_EASY = 0, DAMAGE_NORMAL = 1, DAMAGE_HARD = 2 };
enum ERealismPreset : int32_t { REALISM_BASIC = 0, REALISM_ARCADE, REALISM_ADVANCED, REALISM_SIMULATION,
                                REALISM_EXTREME, REALISM_CUSTOM, REALISM_COUNT };
enum EAdviceShowMode : int32_t { ONE_SHOW = 0, ONE_SESSION = 1, ENTIRE_WEEKEND = 2 };
enum EAdviceRepeat : int32_t { REPEAT_ALLOWED = 0, REPEAT_DELETE_OLD = 1, REPEAT_FLAG_READED_OLD = 2 };

// The words of one enumeration; word i stands for the number first + i.
struct SDB_EnumWords {
  const char16_t* const* words;
  int32_t count;
  int32_t first;
};

extern const SDB_EnumWords kTyreCompoundWords;
extern const SDB_EnumWords kWeatherWords;
extern const SDB_EnumWords kDamageLevelWords;
extern const SDB_EnumWords kAssistLevelWords;
extern const SDB_EnumWords kOpponentsLevelWords;
extern const SDB_EnumWords kGameModeWords;
extern const SDB_EnumWords kAdviceShowModeWords;
extern const SDB_EnumWords kAdviceRepeatWords;
extern const SDB_EnumWords kRealismWords;
extern const SDB_EnumWords kWeekdayWords;

// The number of a word, false (out untouched) for a word not in the table.
bool FindEnumWord(const SDB_EnumWords& table, const char16_t* word, int32_t* out);

}  // namespace DB
