// CDB_RaceMng: the race kinds, one object per way of racing, and the menus'
// current selection: track, rider, team and opponents level, with a
// remembered last selection. It keeps the rider and the team consistent
// with each other and with the riders' locks. "Data\DB_Races.xml" gives
// each kind its settings and the global race settings give the default
// selection. Weekend and championship saves carry the selection; the
// training-ghost slots (48, 80) carry the time attack's ghost settings.
//
// The weekend kind owns the weekend the WEEKEND mode runs; the championship
// embeds another. The current weekend is the one the game flow drives.
#pragma once

#include <cstdint>

#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;
class CDB_GenericRace;
class CDB_AttractMode;
class CDB_QuickRace;
class CDB_InstantRace;
class CDB_TimeAttack;
class CDB_ChallengeRace;
class CDB_OLQuickRace;
class CDB_WeekEndMng;
class CDB_Championship;
class CDB_Date;
class CDB_Track;
class CDB_Pilot;
class CDB_Team;

class CDB_RaceMng : public CKD_SaveObj {
 public:
  enum EOpponentsLevel : uint8_t { ROOKIE = 0, AMATEUR = 1, PRO = 2, LEGEND = 3 };

  CDB_RaceMng();
  ~CDB_RaceMng() override;
  CDB_RaceMng(const CDB_RaceMng&) = delete;
  CDB_RaceMng& operator=(const CDB_RaceMng&) = delete;

  static CDB_RaceMng* Instance();

  // By weekend (1) and championship (2) save: the selection; 48 and 80:
  // the time attack's walk.
  void Serialize(uint16_t id) override;

  virtual void SetTrack(CDB_Track* track) { m_poTrack = track; }
  // The rider, then the team follows it.
  virtual void SetPilot(CDB_Pilot* pilot);
  // The team, then the rider follows it.
  virtual void SetTeam(CDB_Team* team);

  // The race kind of the database's game mode; null for the modes without
  // one.
  CDB_GenericRace* GetCurrentRace() const;
  // The tutorial's race in TUTORIAL mode, else the challenges' race.
  CDB_ChallengeRace* GetChallengeRace() const;
  // Resets the race kind of the game mode in force; the race cycle below
  // starts over.
  void Reset();

  // One race of the current race kind, as the race and the game flow see
  // it. The race tells EndCurrentRace once it is over (the kind's OnRaceEnd,
  // which takes the results from the running race). The flow evaluates a
  // race the kind was not told the end of: the player left it before the
  // flag, which counts as retiring (OnRetire: the others' finishes
  // completed, the player classified without a total). FinishCurrentRace
  // leaves the kind (its results stored, a best lap offered to the track's
  // records); NextRace ends the cycle, so the next race, or a restarted
  // one, starts unevaluated.
  void EndCurrentRace(bool aborted);
  bool IsCurrentRaceEvaluated() const { return m_bRaceEvaluated || !GetCurrentRace(); }
  void EvaluateCurrentRace();
  void RestartCurrentRace();
  void FinishCurrentRace();
  void NextRace() { m_bRaceEvaluated = false; }
  // A locked level falls back to the previous unlocked one.
  void SetOpponentsLevel(int32_t level);
  void StoreLastSelection();
  void RestoreLastSelection();
  // "Data\DB_Races.xml"; false when the file cannot be read.
  bool Load(const char* path);
  using CKD_SaveObj::Load;  // the save image form

  // The bike settings memory of the parameter build: every bike's settings
  // go back to their defaults when the track or the mode differs from the
  // last build (or on the first).
  void NoteParametersBuilt(const CDB_Track* track, int32_t mode);

  // The weekend the game flow drives: the race manager's own, or the
  // championship's embedded one.
  CDB_WeekEndMng* GetCurrentWeekEnd() const { return m_poCurrentWeekEnd; }
  void SetCurrentWeekend(CDB_WeekEndMng* weekend);
  void UseChampionshipWeekend();
  bool IsChampionshipWeekend() const;
  // The date and weekday of the championship event on track; false when no
  // event runs there.
  bool FindEventDate(const CDB_Track* track, CDB_Date* date, int32_t* weekday) const;
  // A session of the championship's weekend has ended.
  void OnChampionshipSessionLeft();

  CDB_AttractMode* m_poAttract = nullptr;
  CDB_QuickRace* m_poQuickRace = nullptr;
  CDB_InstantRace* m_poInstantRace = nullptr;
  CDB_TimeAttack* m_poTimeAttack = nullptr;
  CDB_ChallengeRace* m_poChallengeRace = nullptr;
  CDB_ChallengeRace* m_poTutorialRace = nullptr;
  CDB_OLQuickRace* m_poOLQuickRace = nullptr;  // both online modes
  CDB_WeekEndMng* m_poWeekEnd = nullptr;
  CDB_Championship* m_poChampionship = nullptr;
  CDB_WeekEndMng* m_poCurrentWeekEnd = nullptr;
  uint8_t m_uOpponentsLevel = ROOKIE;
  CDB_Track* m_poTrack = nullptr;
  CDB_Pilot* m_poPilot = nullptr;
  CDB_Team* m_poTeam = nullptr;
  CDB_Track* m_poLastTrack = nullptr;
  CDB_Pilot* m_poLastPilot = nullptr;
  CDB_Team* m_poLastTeam = nullptr;

 private:
  void ReadGlobalSettings(CKD_AbsXmlElement* element);
  void TeamFollowsPilot();
  void PilotFollowsTeam();
  void SerializeSelection();
  // The championship's race kind and its embedded weekend; null until the
  // championship kind exists.
  CDB_GenericRace* ChampionshipKind() const;
  CDB_WeekEndMng* ChampionshipWeekEnd() const;

  bool m_bRaceEvaluated = false;
  bool m_bBuiltOnce = false;
  SDB_Key m_oBuiltTrack;
  int32_t m_iBuiltMode = 0;
};
