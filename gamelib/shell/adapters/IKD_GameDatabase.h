// What the shell's game model reads of the game database: the current game
// mode and race session, the current challenge, the online race records
// and the page names of the current tracks. The game-flow states and
// conditions also set the game mode, load the databases at boot, set up,
// evaluate and finish the current race kind and the weekend's sessions,
// and read the championship; those operations answer "nothing there"
// unless the database overrides them.
#pragma once

#include <cstdint>

struct SKD_RaceTrackInfo;

struct SKD_ChallengeInfo {
  bool m_bStandingStart = false;
  const char* m_szLayoutFile = nullptr;  // the challenge's own overprint page
};

// The online championship record as the online flow reads it.
struct SKD_OLChampionshipInfo {
  bool m_bActive = false;
  int32_t m_iRaceCount = 0;    // once started, the races not yet run
  int32_t m_iCurrentRace = 0;  // the current race's index
  int32_t m_iEventCount = 0;
  int32_t m_iSession = 0;      // the current session (10: the race)
  bool m_bEventQualifying = false;  // the current event has a qualifying session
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

  // Sets the mode (the session becomes 1 for the weekend, else 0); true
  // for the weekend.
  virtual bool SetGameMode(int32_t /*mode*/) { return false; }
  virtual void LoadTrackDatabase() {}
  virtual void LoadMasterDatabase() {}

  // The track name of the current race kind; null when there is none.
  virtual const char* GetCurrentRaceTrackName() { return nullptr; }
  // The track database: its count and each track's online name.
  virtual int32_t GetTrackCount() { return 0; }
  virtual const char* GetTrackOnlineName(int32_t /*index*/) { return nullptr; }

  // The race manager's current bike: its vehicle settings back to their
  // defaults, and the shared set-up record cleared.
  virtual void ResetVehicleSettings() {}

  // The current race kind (CDB_RaceMng::GetCurrentRace).
  virtual void SetupCurrentRace() {}
  virtual void RestartCurrentRace() {}
  virtual bool IsCurrentRaceEvaluated() { return true; }
  virtual void EvaluateCurrentRace() {}
  virtual void FinishCurrentRace() {}
  // The track record of the current race kind; false when it has none.
  virtual bool GetCurrentRaceTrack(SKD_RaceTrackInfo* /*out*/) { return false; }
  // The loading page of the coming race (or the one after it); null when none.
  virtual const char* GetLoadingPage(bool /*afterRace*/, int32_t /*arg*/) { return nullptr; }
  // The race manager moves on to its next race.
  virtual void NextRace() {}

  // The award manager checks the awards earned.
  virtual void CheckAwards() {}

  // The achievement manager.
  virtual void BeginRaceEvaluation() {}
  virtual void NotifyRaceCompleted() {}
  virtual void StoreAchievements() {}
  virtual void ClearRaceCompleted() {}

  // The weekend's session records, for a change of session.
  virtual bool IsSessionRecordEvaluated() { return true; }
  virtual void EvaluateSessionRecord() {}
  virtual void SetWeekendNextSession(int32_t /*session*/) {}
  virtual void BeginSessionChange() {}
  virtual void FinishSessionRecord() {}
  virtual void MoveWeekendToSession(int32_t /*session*/) {}
  virtual void EndSessionChange() {}
  // The weekend's check that a session may run.
  virtual bool CheckWeekendSession(int32_t /*session*/) { return false; }

  // The championship of the race manager.
  virtual bool IsChampionshipWeekend() { return false; }
  virtual bool IsChampionshipActive() { return false; }
  virtual int32_t GetChampionshipEvent() { return 0; }
  virtual int32_t GetChampionshipEventCount() { return 0; }
  // Empties the award manager's list of newly earned awards.
  virtual void ResetNewAwards() {}
  // The championship moves to its next event; the race of that event is set up.
  virtual void AdvanceChampionship() {}
  virtual void SetupChampionshipRace() {}
  // The save flag of the database's options.
  virtual void ClearOptionsSaveFlag() {}
  // The serialised form of the whole database: its size, and the database
  // written into a buffer of that size (false when it does not fit).
  virtual uint32_t GetSnapshotSize() { return 0; }
  virtual bool WriteSnapshot(void* /*buffer*/, uint32_t /*size*/) { return false; }
  // The weekend's ended mark and the championship's last-event flag.
  virtual void SetWeekendEnded(bool /*ended*/) {}
  virtual void SetChampionshipLastEvent(bool /*last*/) {}
  // The current race kind's type (1 quick race, 8 attract mode...).
  virtual int32_t GetCurrentRaceType() { return 0; }
  // The award deck of the current game mode counts another number of
  // awards not owned than it recorded.
  virtual bool HasNewAward() { return false; }
  // Ends the championship through the championship object.
  virtual void CloseChampionship() {}
  // The ended flag of the race manager's weekend record.
  virtual bool IsWeekendRecordEnded() { return false; }
  // The player's 1-based position in the championship standings (0: none).
  virtual int32_t GetPlayerStandingsPosition() { return 0; }
  // The championship's finished flag.
  virtual bool IsChampionshipFinished() { return false; }
  // The online quick race's match kind: standard (true) or ranked.
  virtual bool IsOnlineStandardMatch() { return false; }
  // Riders by id (-1: none): the championship's rider at a standings
  // position (0-based), the current race kind's ranking (whether it has
  // one, and its rider at an entry) and the player's rider.
  virtual int32_t GetChampionshipRiderAt(int32_t /*position*/) { return -1; }
  virtual bool HasCurrentRanking() { return false; }
  virtual int32_t GetRankingRider(int32_t /*entry*/) { return -1; }
  virtual int32_t GetPlayerRider() { return -1; }
  // The music entry of a rider's team (-1: none).
  virtual int32_t GetRiderTeamMusic(int32_t /*rider*/) { return -1; }
  // The intro movie of the race manager's current track; null when none.
  virtual const char* GetTrackIntroMovie() { return nullptr; }
  // The race manager's current track name (null: none).
  virtual const char* GetCurrentTrackName() { return nullptr; }
  // Resets every entry of the challenge list of the current game mode.
  virtual void ResetChallengeList() {}
  // The ghost slot (type and slot) of the current track; false when none.
  virtual bool GetGhostSlotForCurrentTrack(uint16_t* /*type*/, int16_t* /*slot*/) { return false; }
  // Reads and clears the championship's one-shot flag.
  virtual bool TakeChampionshipFlag() { return false; }

  // The online quick race's match-kind word (1: a custom match).
  virtual int32_t GetOnlineMatchKind() { return 0; }
  // The race manager forgets its current race kind.
  virtual void ResetCurrentRace() {}
  // The online championship record; false when there is none.
  virtual bool GetOnlineChampionship(SKD_OLChampionshipInfo* /*out*/) { return false; }
};
