// IDB_TimedSession: what the race weekend asks of a session record: its
// classifications, filling them with the weekend's riders, rebuilding the
// live one from the running race, simulating a session nobody rides, and
// what the player's rider brought back from it. Each record answers only
// for its own session numbers (DB::EKD_RaceSession).
#pragma once

#include <cstdint>

class CDB_Ranking;

class IDB_TimedSession {
 public:
  virtual ~IDB_TimedSession() = default;
  // The weekend's participants into the session's stored classification.
  virtual void FillParticipants(int32_t session) = 0;
  virtual void OnSessionStart(int32_t /*session*/) {}
  // The classification of one session: the live one while it runs, the
  // stored one once run; null for a session not reached yet.
  virtual CDB_Ranking* GetRanking(int32_t session) = 0;
  // The combined classification a session completes (qualifying result,
  // race grid, race result); null when there is none (yet).
  virtual CDB_Ranking* GetFinalRanking(int32_t session) = 0;
  // Rebuilds the live classification from the running race.
  virtual void UpdateLiveRanking() = 0;
  // Times for every computer rider without racing; fills and sorts the
  // live classification.
  virtual void SimulateSession() = 0;
  virtual float GetRiderDamage() const = 0;
  virtual float GetBikeDamage() const = 0;
};
