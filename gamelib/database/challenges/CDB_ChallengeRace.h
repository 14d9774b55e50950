// CDB_ChallengeRace: a race that runs one challenge of the challenge list
// (or, for the tutorial's object, of the tutorial list). It takes its
// set-up from the challenge, scores each run with the challenge's medal
// evaluation, and when left unlocks the next challenge of the category and
// keeps the best medal.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"

class CDB_Challenge;
class CDB_ChallengeMng;

class CDB_ChallengeRace : public CDB_GenericRace {
 public:
  static constexpr int kOverprintFlags = 9;

  // The tutorial's object runs in the TUTORIAL game mode.
  explicit CDB_ChallengeRace(CDB_RaceMng* manager = nullptr, bool tutorial = false);

  // Base, then "Category" (0-3, else 0) and "Number".
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Prepare() override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void OnRestart() override;
  // Scores the run from the race's record of the player.
  void OnRaceEnd(bool aborted) override;
  void Leave() override;
  int32_t GetHumanCount() const override { return 1; }
  const char* GetMapName() const override;

  // The challenge list of the database's mode, and this kind's challenge.
  CDB_ChallengeMng* GetList() const;
  CDB_Challenge* GetChallenge() const;
  void SetChallenge(int32_t category, int32_t number) { m_iCategory = category, m_iNumber = number; }
  // Marks the overprint of the current challenge (the list's first in
  // TUTORIAL mode).
  void CopyOverprint(int32_t mode);
  // The medal of a run: kept as the last run's and, when better, the best
  // of the runs; a platinum that completes the challenge list unlocks the
  // challenge cup (never from the tutorial).
  int32_t ScoreRun(const SKD_PlayerRaceRecord& run);

  int32_t m_iCategory = 0;
  int32_t m_iNumber = 0;
  int32_t m_iReserved = 0;
  uint8_t m_auOverprint[kOverprintFlags] = {};
  uint8_t m_uStartPosition = 0;
  bool m_bFlag = false;
  int32_t m_iLastMedal = -1;
  // Why the last run was lost: the race's end code, 0 when it simply
  // missed the target (column of "CHALLENGE_FAILURE_REASONS").
  int32_t m_iFailureReason = 0;
  int32_t m_iBestMedal = -1;
  int32_t m_iStoredBestMedal = -1;
};
