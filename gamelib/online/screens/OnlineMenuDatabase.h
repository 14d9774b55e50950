// What the online pages read and write of the game's database: the game
// mode, the online championship's team flag, the online race record's
// match type word and the match-option records. Every call answers a
// harmless default (and changes nothing) while no database exists, so
// the pages work in tests without one.
#pragma once

#include <cstdint>

class CDB_OLChampionship;
class CKD_ZTextEntry;
class CKD_OLMatchOptions;

namespace OnlineMenuDb {

int32_t GetGameMode();
void SetGameMode(int32_t mode);
// The online championship (null without a database).
CDB_OLChampionship* GetChampionship();
bool IsTeamChampionship();
// Game mode 11 with the team flag.
bool IsTeamChampionshipMode();
// The online race record's match type word (2 at construction, the action
// menu sets 1); 2 without a database.
int32_t GetMatchType();
void SetMatchType(int32_t type);

enum EOptionsRecord { kQuickSearch, kChampSearch, kQuickCreate, kChampCreate };
// One of the four match-option records of the options record.
CKD_OLMatchOptions* GetMatchOptions(EOptionsRecord which);
// The lowest and highest laps of the quick-race or championship create
// record; 1 and 30 when the record holds no sane range.
void GetCreateLapsRange(bool championship, int* low, int* high);

// The online race record's weather (4: random) and laps; -1 without one.
int32_t GetRaceWeather();
void SetRaceWeather(int32_t weather);
int32_t GetRaceLaps();
void SetRaceLaps(int32_t laps);
// The race manager's current track, rider and team as positions in their
// lists; -1 when there is none. A track index off the list changes nothing.
int32_t GetCurrentTrackIndex();
void SetCurrentTrackIndex(int32_t index);
int32_t GetCurrentRiderIndex();
int32_t GetCurrentTeamIndex();
// The name picture of the bike that the team at that place of the team
// list rides (a player's bike travels as that place, as the customise
// page sends it); null when there is no such team, bike or picture.
const char* GetTeamBikePicture(int32_t teamIndex);
// Shows the display name of the track at that place of the track list (a
// match's track travels as that place); false when there is no such track.
bool ShowTrackName(int32_t trackIndex, CKD_ZTextEntry& text);
// Shows the track at that place as a player reads it: its display name, or
// the name it travels under when the track list does not hold it; an
// empty text for a place off the online list.
void ShowTrackTitle(int32_t trackIndex, CKD_ZTextEntry& text);
// The profile holds saved set-ups for the player's bike.
bool HasSavedBikeSetups();

}  // namespace OnlineMenuDb
