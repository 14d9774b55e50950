/*
 * Turns the words of the XML databases into the numbers records store. Each array lists its words
 * in numeric order, Table wraps it with its length and first number, and FindEnumWord searches the
 * wrapped table. A word's position is therefore its meaning: inserting or reordering words changes
 * the numbers that existing files load as.
 */
#include "gamelib/database/master/DBTypes.h"

#include "libs/genericlib/KDWideString.h"

namespace DB {
namespace {
const char16_t* const kTyre[] = {u"DRY_SOFT", u"DRY_MEDIUM", u"DRY_HARD", u"INTERMEDIATE", u"WET"};
// "Random" gets 4, for which EWeather has no enumerator; the online championship uses the same
// number as kRandomWeather.
const char16_t* const kWeather[] = {u"Sunny", u"Wet", u"Cloudy", u"Rainy", u"Random"};
const char16_t* const kDamage[] = {u"DamageEasy", u"DamageNormal", u"DamageHard"};
const char16_t* const kAssist[] = {u"Off", u"Medium", u"Full"};
const char16_t* const kOpponents[] = {u"Rookie", u"Amateur", u"Pro", u"Legend"};
const char16_t* const kGameMode[] = {u"QUICKRACE",   u"TIMEATTACK", u"WEEKEND",     u"CHAMPIONSHIP",
                                     u"MULTIPLAYER", u"CHALLENGE",  u"TUTORIAL",    u"ATTRACT",
                                     u"INSTANTRACE", u"ONLINE_QUICKRACE", u"ONLINE_CHAMPIONSHIP"};
const char16_t* const kShowMode[] = {u"ONE_SHOW", u"ONE_SESSION", u"ENTIRE_WEEKEND"};
const char16_t* const kRepeat[] = {u"ALLOWED", u"DELETE_OLD", u"FLAG_READED_OLD"};
const char16_t* const kRealism[] = {u"Basic", u"Arcade", u"Advanced", u"Simulation", u"Extreme", u"Custom"};
const char16_t* const kWeekday[] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                    u"Friday", u"Saturday", u"Sunday"};
template <size_t N>
constexpr SDB_EnumWords Table(const char16_t* const (&words)[N], int32_t first = 0) {
  // N is deduced from the array, so the count follows when a word is added.
  return {words, static_cast<int32_t>(N), first};
}
}  // namespace

const SDB_EnumWords kTyreCompoundWords = Table(kTyre);
const SDB_EnumWords kWeatherWords = Table(kWeather);
const SDB_EnumWords kDamageLevelWords = Table(kDamage);
const SDB_EnumWords kAssistLevelWords = Table(kAssist);
const SDB_EnumWords kOpponentsLevelWords = Table(kOpponents);
// Starts at 1 because GAMEMODE_NONE holds 0 and has no word: "QUICKRACE" at index 0 gives 1,
// "ONLINE_CHAMPIONSHIP" at index 10 gives 11.
const SDB_EnumWords kGameModeWords = Table(kGameMode, 1);
const SDB_EnumWords kAdviceShowModeWords = Table(kShowMode);
const SDB_EnumWords kAdviceRepeatWords = Table(kRepeat);
const SDB_EnumWords kRealismWords = Table(kRealism);
const SDB_EnumWords kWeekdayWords = Table(kWeekday);

bool FindEnumWord(const SDB_EnumWords& table, const char16_t* word, int32_t* out) {
  if (!word) return false;
  for (int32_t i = 0; i < table.count; ++i) {
    if (GenericLib::KDwcsicmp(word, table.words[i]) == 0) {
      if (out) *out = table.first + i;
      return true;
    }
  }
  return false;
}

}  // namespace DB
