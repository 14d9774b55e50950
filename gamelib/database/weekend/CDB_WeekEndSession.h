// CDB_WeekEndSession: what the five session records of a race weekend
// share. Each is a race kind (a copy of the weekend's generic part, so the
// race parameters and race screens treat a session like any race) and a
// timed session. It keeps the session's random seed, the live
// classification while one of its sessions runs, and what the player's
// rider brought back (damage, a new lap record). The kinds say which
// sessions they hold, where their stored classifications are, and how a
// session of theirs is timed and simulated.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/weekend/IDB_TimedSession.h"

class CDB_WeekEndMng;
class CDB_RankingItem;
struct SKD_HumanRiderState;

class CDB_WeekEndSession : public CDB_GenericRace, public IDB_TimedSession {
 public:
  // seedBase is added to the clock for the session's random seed.
  CDB_WeekEndSession(CDB_WeekEndMng* weekend, int32_t seedBase);
  ~CDB_WeekEndSession() override;
  CDB_WeekEndSession(const CDB_WeekEndSession&) = delete;
  CDB_WeekEndSession& operator=(const CDB_WeekEndSession&) = delete;

  using CDB_GenericRace::GetRanking;
  // Whether session is one of this record's.
  virtual bool Holds(int32_t session) const = 0;
  // The stored classification of one of its sessions; null for others.
  virtual CDB_Ranking* GetStored(int32_t session) const = 0;

  void Prepare() override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void OnRestart() override;
  void OnRaceEnd(bool aborted) override;
  void OnRetire() override;
  void Leave() override;
  void Reset() override;
  int32_t GetHumanCount() const override { return 1; }

  void FillParticipants(int32_t session) override;
  CDB_Ranking* GetRanking(int32_t session) override;
  CDB_Ranking* GetFinalRanking(int32_t /*session*/) override { return nullptr; }
  void UpdateLiveRanking() override;
  void SimulateSession() override;
  float GetRiderDamage() const override { return m_fRiderDamage; }
  float GetBikeDamage() const override { return m_fBikeDamage; }

  CDB_Ranking* GetLive() const { return m_poLive; }
  CDB_WeekEndMng* GetWeekEnd() const { return m_poWeekEnd; }

  // The lap-time rule of the simulations: one draw for the lap; when it is
  // the entry's first time or a better one, two more for its splits.
  struct SLapRule {
    float F1 = 0.f, F2 = 0.f, F3 = 0.f;  // the track's ideal sector and lap times
    float base = 0.f;                    // Rmin × Mmin
    float width = 0.f;                   // Rmax × Mmax − Rmin × Mmin
    float Lap(int32_t& seed, CDB_RankingItem* entry) const;
  };
  // The rule for rider in the current session; false without a track.
  bool MakeLapRule(const CDB_Pilot* rider, SLapRule* rule) const;
  // Laps of a timed session of length seconds, from the simulation's own
  // state t.
  static int32_t DrawLapCount(int32_t& t, float seconds);

  int32_t m_iSeed = 0;
  float m_fNewLapRecord = -1.f;
  float m_fRiderDamage = 0.f;
  float m_fBikeDamage = 0.f;

 protected:
  enum ETimes { TIMES_ALL, TIMES_POSITIVE, TIMES_BEST_ONLY };
  // How a live rebuild takes the racers' times and sorts.
  virtual ETimes TimesTaken() const { return TIMES_ALL; }
  virtual bool IsRace() const { return false; }
  // Racers (and sorted entries) of the live rebuild; 0 for all.
  virtual int32_t LiveCount() const { return 0; }
  // Time limit of a timed session, seconds.
  virtual float SessionLength() const { return 3600.f; }
  // After each live rebuild (combined classification, grid).
  virtual void AfterLiveUpdate() {}
  // The other live references of a kind, made at Prepare, dropped at
  // OnRestart and Leave.
  virtual void PrepareExtra() {}
  virtual void DropExtra() {}
  // Leave: the other live references into their stored forms.
  virtual void StoreExtra() {}
  // After a session of this record ends, before Leave (superpole grid).
  virtual void AfterEnd() {}
  virtual void ClearStored() = 0;
  // The player's 0-based slot among the vehicle entries.
  virtual void OnPlayerGridSlot(int32_t /*slot*/) {}

  // Free practice and qualifying: every rider of the list but the player,
  // laps drawn for seconds; writeLaps false for the warm-up.
  void SimulateTimed(float seconds, bool writeLaps);
  void TakeRunEnd(bool retire, bool aborted);
  // The weather of the record's first session leads each record's walk, so
  // that a loaded weekend keeps the weather its sessions had; a value no
  // weather has fails the load.
  void SerializeSessionWeather();
  void DropLive();

  CDB_WeekEndMng* m_poWeekEnd = nullptr;
  CDB_Ranking* m_poLive = nullptr;
  bool m_bHidePlayerTotal = false;
};
