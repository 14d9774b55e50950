// CDB_WeekEndMng: the race weekend, the race kind of the WEEKEND mode and,
// embedded, of every championship event. It runs the ten sessions in their
// fixed order (free practice 1, qualifying 1 and 2, free practice 2, three
// superpoles, warm-up, two races), owns the five session records that hold
// them, the participants, the weekend's calendar date, the per-session
// tuning of the computer riders, and the skip flags that make it simulate
// a session instead of letting the player ride it (an injury, a superpole
// he did not qualify for, a jump ahead from the menu).
//
// The current session is the database's race session; 1 stands before the
// first session and 12 after the last.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_Weekday.h"

class CDB_FreePractice;
class CDB_Qualifying;
class CDB_Superpole;
class CDB_WarmUp;
class CDB_Race;
class CDB_WeekEndSession;
class IDB_TimedSession;

class CDB_WeekEndMng : public CDB_GenericRace {
 public:
  static constexpr int kSessions = 10;
  // Session number minus 2 indexes the per-session arrays.
  enum EModificator { MIN_TIME_RANGE = 0, MAX_TIME_RANGE, PROB_SPAWN, SLOW_LAP_MULT };

  explicit CDB_WeekEndMng(CDB_RaceMng* manager = nullptr);
  ~CDB_WeekEndMng() override;

  // Weekend (1) and championship (2) saves: the generic part, settings and
  // progress; a weekend save also the five session records.
  void Serialize(uint16_t id) override;
  // The generic part, "LapsPercentage" and the "AI" session modificators;
  // the modificators are then checked against every rider.
  void ReadXML(CKD_AbsXmlElement* element) override;
  // "LapsPercentage" and "AI" children of element (the championship hands
  // its own element over), then the modificator check.
  void ReadSettings(CKD_AbsXmlElement* element);
  void Prepare() override;
  void Leave() override;
  void Reset() override;
  int32_t GetHumanCount() const override { return 1; }
  virtual int32_t GetCurrentSessionWeather() const;

  static int32_t NextSession(int32_t session);
  static int32_t GetSessionIndex(int32_t session);
  static int32_t CurrentSession();
  bool IsSessionBeforeCurrent(int32_t session) const;
  // The record of a session; the weekend itself outside 2-11 or before the
  // records exist.
  CDB_GenericRace* GetSessionRecord(int32_t session);
  CDB_GenericRace* GetSessionRecord() { return GetSessionRecord(CurrentSession()); }
  IDB_TimedSession* GetTimedSession(int32_t session) const;
  IDB_TimedSession* GetTimedSession() const { return GetTimedSession(CurrentSession()); }
  CDB_WeekEndSession* GetSession(int32_t session) const;

  CDB_Ranking* GetFreePracticeRanking(int32_t session) const;
  CDB_Ranking* GetQualifyingRanking(int32_t session) const;
  CDB_Ranking* GetQualifyingFinalRanking() const;
  CDB_Ranking* GetSuperpoleRanking(int32_t session) const;
  CDB_Ranking* GetSuperpoleFinalRanking() const;
  CDB_Ranking* GetWarmUpRanking() const;
  CDB_Ranking* GetRaceFinalRanking(int32_t session) const;
  CDB_Ranking* GetCurrentSessionRanking() const;
  void UpdateCurrentSessionRankings();
  // The classification that orders the field of the current session (or
  // of session): 6 the combined qualifying, 7 and 8 the superpole before,
  // 10 and 11 the grid; null otherwise.
  CDB_Ranking* GetStartingRanking(int32_t session) const;
  CDB_Ranking* GetStartingRanking() const { return GetStartingRanking(CurrentSession()); }
  int32_t GetParticipantCount(int32_t session) const;
  int32_t GetParticipantCount() const { return GetParticipantCount(CurrentSession()); }
  int32_t GetRankedCount() const;
  CDB_Pilot* GetParticipant(int32_t i) const;
  int32_t FindParticipant(const CDB_Pilot* rider) const;
  int32_t GetRaceLaps() const;
  bool IsQualifiedForSuperpole(int32_t session) const;
  bool CanChangeToSession(int32_t session) const;
  bool IsPlayerOnPodium() const;

  void SetSessionDate(int32_t session);
  void StartSession(int32_t session);
  void SimulateUntil(int32_t target);
  void CheckRiderInjury(int32_t session);
  void CheckBikeStatus(int32_t session);

  // The modificators of a session (2-11); session 1 or 12 gives the first.
  float GetModificator(int32_t session, EModificator which) const;
  int32_t GetFastLaps(int32_t session) const;
  // Whether the modificators leave every rider a time range above 0 in
  // both conditions; logs each combination that does not.
  bool CheckModificators() const;

  bool HasSessions() const { return m_poQualifying != nullptr; }
  // The participants again from the current selection (a loaded save
  // brings its rider after the weekend).
  void RebuildParticipants() { BuildParticipants(); }

  uint8_t m_uLapsPercentage = 100;
  float m_aafModificators[4][kSessions];
  int32_t m_aiFastLaps[kSessions];
  CDB_Date m_oDate{1, 1, 2007};
  CDB_Weekday m_oWeekday;
  CDB_Qualifying* m_poQualifying = nullptr;
  CDB_FreePractice* m_poFreePractice = nullptr;
  CDB_Superpole* m_poSuperpole = nullptr;
  CDB_WarmUp* m_poWarmUp = nullptr;
  CDB_Race* m_poRace = nullptr;
  CDB_Pilot** m_ppoParticipants = nullptr;
  uint32_t m_uParticipants = 0;
  bool m_abSkip[kSessions] = {};
  bool m_bWeekEndFinished = false;  // the weekend has run its last session
  int32_t m_iJumpTarget = 1;
  bool m_bJumping = false;

 private:
  void CreateSessions();
  void DeleteSessions();
  void BuildParticipants();
  void PushAdvice(const char* category, const char* name) const;
  void ReadModificators(CKD_AbsXmlElement* ai);
  void SerializeSessions(uint16_t id);
};
