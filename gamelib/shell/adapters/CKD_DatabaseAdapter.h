// The game database as the shell sees it: the neighbours' `database` slot
// over the real CDB_QRBDatabase. It answers the operations the database
// has today (the game mode and race session, the two boot loads, the track
// list, the current race kind's track, set-up, restart and end of race,
// its ranking and the player's rider, the loading pages, the current
// challenge's overprint, the sessions the weekend has run, the
// championship's season and standings); every other
// operation keeps the interface's default answer ("nothing there").
#pragma once

#include <cstdint>

#include "gamelib/shell/adapters/IKD_GameDatabase.h"

class CDB_Championship;
class CDB_OLChampionship;
class CDB_WeekEndMng;
class CDB_QRBDatabase;

class CKD_DatabaseAdapter : public IKD_GameDatabase {
 public:
  // The database is not owned; it outlives the adapter.
  explicit CKD_DatabaseAdapter(CDB_QRBDatabase* database) : m_poDatabase(database) {}

  int32_t GetGameMode() override;
  void ClearOptionsSaveFlag() override;
  int32_t GetRaceSession() override;
  // In the challenge and tutorial modes, the challenge the race kind runs:
  // its overprint page "Menu\<name>.mwf" by the name its data gives (null,
  // and a report, when that is not a plain page name); it starts from the
  // grid (the data has no stop-and-start switch). False in any other mode
  // or without a challenge.
  bool GetCurrentChallenge(SKD_ChallengeInfo* out) override;
  // In an online championship: its current session's kind (3 the
  // qualifying, 10 the race), whether it is a team championship, and
  // whether the session is its qualifying; 0 and false in any other mode.
  int32_t GetOnlineRaceKind() override;
  bool IsOnlineTeamChampionship() override;
  bool IsOnlineQualifying() override;
  const char* GetChallengeTrackPageName() override { return nullptr; }
  const char* GetCurrentTrackPageName() override { return nullptr; }

  bool SetGameMode(int32_t mode) override;
  void LoadTrackDatabase() override;
  void LoadMasterDatabase() override;
  int32_t GetTrackCount() override;
  const char* GetTrackOnlineName(int32_t index) override;
  void ResetVehicleSettings() override;
  // The current race kind's track: its kind (the kind's game mode) and its
  // weather, 4 while the kind has not drawn it.
  bool GetCurrentRaceTrack(SKD_RaceTrackInfo* out) override;
  // The current race kind's set-up before a race (its weather drawn, the
  // crew's suggestions computed; the race not yet evaluated) and its
  // restart; nothing without a kind.
  void SetupCurrentRace() override;
  void RestartCurrentRace() override;
  // The end of a race through the race manager: whether the current kind
  // has learnt how its race ended, its evaluation (a race left before the
  // flag is a retirement), its leaving and the move to the next race.
  bool IsCurrentRaceEvaluated() override;
  void EvaluateCurrentRace() override;
  void FinishCurrentRace() override;
  void NextRace() override;
  // Whether the weekend the race manager drives (its own or the
  // championship's) has run the session already: the current session
  // itself, and every session before the first or after the last, has not.
  // The flow goes from one session's end straight on to the next through it.
  bool CheckWeekendSession(int32_t session) override;
  // A change of session from the box's sessions page, or the weekend left
  // (its target the end, 12), as the flow ends the running session: the
  // session's evaluation (left early, a retirement), the target noted and
  // the jump begun, the session left, the sessions between run without the
  // player up to the target, and the jump ended. Only the target session
  // is announced.
  bool IsSessionRecordEvaluated() override;
  void EvaluateSessionRecord() override;
  void SetWeekendNextSession(int32_t session) override;
  void BeginSessionChange() override;
  void FinishSessionRecord() override;
  void MoveWeekendToSession(int32_t session) override;
  void EndSessionChange() override;
  // The finished flag of that weekend, which the flow sets after its last
  // session.
  bool IsWeekendRecordEnded() override;
  void SetWeekendEnded(bool ended) override;

  // The race manager's championship: whether the weekend it drives is the
  // championship's, whether a season runs (its history exists), the
  // current event's index (the calendar's length once the last is over)
  // and the calendar's length, the player's place in the standings (0
  // outside a season) and the rider at a place, the finished flag the flow
  // sets after the last event, and the one-shot flag read once. Between
  // two events the flow moves it on (NextEvent), prepares the next event's
  // weekend at its first session (the championship's Prepare) and, when
  // the player leaves the season, ends it (Reset).
  bool IsChampionshipWeekend() override;
  bool IsChampionshipActive() override;
  int32_t GetChampionshipEvent() override;
  int32_t GetChampionshipEventCount() override;
  int32_t GetPlayerStandingsPosition() override;
  int32_t GetChampionshipRiderAt(int32_t position) override;
  bool IsChampionshipFinished() override;
  void SetChampionshipLastEvent(bool last) override;
  bool TakeChampionshipFlag() override;
  void AdvanceChampionship() override;
  void SetupChampionshipRace() override;
  void CloseChampionship() override;
  // "Menu\<movie>.mwf" of the loading list's movie for entering (or
  // leaving) the current race; the generic loading page when the list has
  // no movie for it or names one that is not a plain page name.
  const char* GetLoadingPage(bool afterRace, int32_t arg) override;
  // The race manager forgets its current race kind (leaving the online menus).
  void ResetCurrentRace() override;
  // Riders as indices of the rider list: the current race kind's ranking
  // (filled when its race ended) and the race manager's rider, by key, so
  // that the player's own record counts as the list's rider of that key.
  bool HasCurrentRanking() override;
  int32_t GetRankingRider(int32_t entry) override;
  int32_t GetPlayerRider() override;
  // The race manager's track by the name its pictures and files carry
  // (its texture set, else its online name; "" when it has neither); null
  // without a track. The podium's sign is chosen by it.
  const char* GetCurrentTrackName() override;
  // The online championship record; false when the database has none.
  bool GetOnlineChampionship(SKD_OLChampionshipInfo* out) override;
  // The online race record's match type word (0 without the record).
  int32_t GetOnlineMatchKind() override;

 private:
  const CDB_OLChampionship* OnlineChampionship() const;
  CDB_Championship* Championship() const;
  CDB_WeekEndMng* CurrentWeekEnd() const;

  CDB_QRBDatabase* m_poDatabase;
  char m_acLoadingPage[80] = {0};
  char m_acLayoutFile[80] = {0};
};
