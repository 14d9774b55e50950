// What the shell's game model reads of the game database: the current game
// mode and race session, the current challenge, the online race records
// and the page names of the current tracks.
#pragma once

#include <cstdint>

struct SKD_ChallengeInfo {
  bool m_bStandingStart = false;
  const char* m_szLayoutFile = nullptr;  // the challenge's own overprint page
};

class IKD_GameDatabase {
 public:
  virtual ~IKD_GameDatabase() = default;
  virtual int32_t GetGameMode() = 0;
  virtual int32_t GetRaceSession() = 0;
  // The challenge of the current challenge race (the tutorial race in mode
  // 7); false when there is none.
  virtual bool GetCurrentChallenge(SKD_ChallengeInfo* out) = 0;
  // The online race record's kind (3: a qualifying session).
  virtual int32_t GetOnlineRaceKind() = 0;
  virtual bool IsOnlineTeamChampionship() = 0;
  // The online quick race's qualifying flag.
  virtual bool IsOnlineQualifying() = 0;
  // Page names of the current challenge's track and of the race manager's
  // current track; null when there is no such track.
  virtual const char* GetChallengeTrackPageName() = 0;
  virtual const char* GetCurrentTrackPageName() = 0;
};
