// CDB_OLChampionship: the state of an online championship on this machine:
// the races (track, weather, qualifying and race results), the players'
// standings, each player's points per race and, in a team championship,
// the team standings. The online session sets it up from the match
// options, the online race kind feeds it every session's results, and it
// decides which session comes next (its session kind is mirrored into the
// database's race session). The match's track list travels between
// machines as one 64-bit code. Not saved.
#pragma once

#include <cstdint>

#include "gamelib/database/online/CDB_OLRankingItem.h"
#include "gamelib/database/master/SDB_Key.h"

struct CDB_OLPlayer;

class CDB_OLChampionship {
 public:
  static constexpr int kPlayers = 12;
  static constexpr int kMaxRaces = 16;  // the fields of the track-list code
  static constexpr int kSessionQualifying = 3;
  static constexpr int kSessionRace = 10;
  static constexpr int32_t kRandomWeather = 4;

  struct SResults {
    CDB_OLRankingItem m_aoItems[kPlayers];
    int32_t m_iCount = 0;
  };
  struct SRace {
    SDB_Key m_oTrack = NoTrackKey();
    int32_t m_iWeather = kRandomWeather;
    SResults m_oQualifying;
    SResults m_oRace;
    bool m_bHasQualifying = true;
  };
  struct SStanding {
    const CDB_OLPlayer* m_poPlayer = nullptr;
    uint32_t m_uKey = 0;
    int32_t m_iPoints = 0;
    int32_t m_iPreviousPosition = 0;
    int32_t m_iTeam = 0;
    bool m_bLeft = false;
  };
  struct SRaceRecord {
    const CDB_OLPlayer* m_poPlayer = nullptr;
    uint32_t m_uKey = 0;
    int32_t m_iPoints = 0;
    int32_t m_iStanding = 0;
    int32_t m_iValue = 0;  // the team at the start, then the player's value
    bool m_bLeft = false;
  };
  struct STeam {
    int32_t m_iTeam = 0;
    int32_t m_iPoints = 0;
  };

  // The key that stands for "a random track when the championship starts".
  static SDB_Key NoTrackKey();

  CDB_OLChampionship() { Clear(); }

  void Clear();
  void Reset(bool team) {
    Clear();
    m_bTeam = team;
  }
  // At most kMaxRaces races.
  void SetRaceCount(int32_t count, bool hasQualifying);
  void SetRace(int32_t index, const SDB_Key& track, int32_t weather);
  // Players with their teams (count at most twelve), the local player and
  // key, and the seed of the random tracks.
  void Start(const CDB_OLPlayer* const* players, const int32_t* teams, int32_t count, const CDB_OLPlayer* local,
             uint32_t localKey, int32_t seed);
  // A session's results, in finishing order: scored, then the next
  // session chosen.
  void OnSessionResults(const CDB_OLRankingItem* results, int32_t count);
  void AddResults(int32_t race, int32_t kind, const CDB_OLRankingItem* results, int32_t count);
  void Advance(const CDB_OLRankingItem* results, int32_t count);

  int32_t GetPoints(int32_t kind, int32_t position) const;
  int32_t GetActivePlayerCount() const;
  bool IsLocalPlayerWinner() const;
  // Null (and index -1) when the player has no standings entry.
  SStanding* FindStanding(const CDB_OLPlayer* player, uint32_t key, int32_t* index = nullptr);
  SRaceRecord* FindPlayerRaceRecord(const CDB_OLPlayer* player, uint32_t key);
  int32_t GetTeamRacePoints(int32_t team, int32_t race) const;

  int32_t GetRaceCount() const { return m_iRaceCount; }
  const SRace* GetRace(int32_t i) const { return i >= 0 && i < m_iRaceCount ? &m_aoRaces[i] : nullptr; }
  int32_t GetStandingCount() const { return m_iStandingCount; }
  const SStanding* GetStanding(int32_t i) const { return i >= 0 && i < m_iStandingCount ? &m_aoStandings[i] : nullptr; }
  int32_t GetTeamCount() const { return m_iTeamCount; }
  const STeam* GetTeam(int32_t i) const { return i >= 0 && i < m_iTeamCount ? &m_aoTeams[i] : nullptr; }

  bool m_bStarted = false;
  bool m_bTeam = false;
  int32_t m_iRaceIndex = 0;
  int32_t m_iSessionKind = 0;

 private:
  void SetSessionKind(int32_t kind);
  static void CopyResults(SResults* to, const CDB_OLRankingItem* results, int32_t count);

  SRace m_aoRaces[kMaxRaces];
  int32_t m_iRaceCount = 0;
  SStanding m_aoStandings[kPlayers];
  int32_t m_iStandingCount = 0;
  SRaceRecord m_aoRecords[kPlayers * kMaxRaces];
  int32_t m_iRecordCount = 0;
  STeam m_aoTeams[kPlayers];
  int32_t m_iTeamCount = 0;
  const CDB_OLPlayer* m_poLocal = nullptr;
  uint32_t m_uLocalKey = 0;
};

// The match's track list as one 64-bit code: a 4-bit field per race (the
// track's index in the track list, 15 for no track), then 15 for every
// further track up to the track count. False (code untouched) for more
// than 16 fields.
bool PackOnlineTrackList(const SDB_Key* tracks, int32_t count, uint64_t* code);
// count keys from a code; false for more than 16 fields or a track index
// not below the track count (keys untouched).
bool UnpackOnlineTrackList(uint64_t code, int32_t count, SDB_Key* tracks);
