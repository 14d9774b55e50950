// CDB_OLQuickRace: the race kind of both online modes. It holds up to
// twelve online players (rider, team, settings, identity words), the game
// style (the match's realism preset) and the results table that the race
// fills at its end from the peers' final results and that the result
// screens and the online championship read. Results come from peers: a
// position outside the table or identity words of no player are skipped.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/online/CDB_OLRankingItem.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"

// One racer of the online race's final results as the race gives them.
struct SKD_OnlineResult {
  uint32_t m_auIds[2] = {};
  float m_fRaceTime = -1.f;
  float m_fBestTime = -1.f;
  int32_t m_iPosition = 0;
  uint8_t m_uLeft = 0;
  uint8_t m_uState1 = 0;
  uint8_t m_uState2 = 0;
  uint8_t m_uFurther = 0;
};

// The online race's final results list (the race installs it).
class IKD_OnlineResults {
 public:
  virtual ~IKD_OnlineResults() = default;
  virtual int32_t GetResultCount() const = 0;
  virtual bool GetResult(int32_t index, SKD_OnlineResult* out) const = 0;
};
void KD_SetOnlineResults(IKD_OnlineResults* results);
IKD_OnlineResults* KD_GetOnlineResults();

class CDB_OLQuickRace : public CDB_GenericRace {
 public:
  static constexpr int kPlayers = 12;

  explicit CDB_OLQuickRace(CDB_RaceMng* manager = nullptr);
  ~CDB_OLQuickRace() override;

  CDB_Ranking* GetRanking() override { return nullptr; }
  // Base, then "Laps" (a non-zero byte).
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Prepare() override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void OnRestart() override {}
  // Takes the race's final results (KD_GetOnlineResults).
  void OnRaceEnd(bool aborted) override;
  void Reset() override;
  int32_t GetHumanCount() const override { return 1; }
  // The race manager's choices, for the online menus.
  virtual void SetPilot(CDB_Pilot* rider);
  virtual void SetTeam(CDB_Team* team);

  void SetPlayer(int32_t index, const char16_t* name, CDB_Pilot* rider, CDB_Team* team, int32_t value, bool local,
                 uint32_t id1 = 0, uint32_t id2 = 0);
  void SetPlayerByKeys(int32_t index, const char16_t* name, const SDB_Key& rider, const SDB_Key& team,
                       int32_t value, bool local, uint32_t id1 = 0, uint32_t id2 = 0);
  void SetPlayerCount(int32_t count) { m_iPlayerCount = count < 0 ? 0 : count > kPlayers ? kPlayers : count; }
  int32_t GetPlayerCount() const { return m_iPlayerCount; }
  CDB_OLPlayer* GetPlayer(int32_t i) { return i >= 0 && i < kPlayers ? &m_aoPlayers[i] : nullptr; }
  const char16_t* GetPlayerName(int32_t i) const { return i >= 0 && i < kPlayers ? m_aoPlayers[i].m_acName : nullptr; }
  CDB_VehicleSettings* GetLocalBikeSettings();
  CDB_OLPlayer* FindPlayerResult(uint32_t id1, uint32_t id2);
  CDB_OLPlayer* FindLocalPlayer();
  void SetGameStyle(int32_t preset);

  CDB_OLRankingItem* GetRaceResultEntry(int32_t i) { return i >= 0 && i < kPlayers ? &m_aoResults[i] : nullptr; }
  int32_t GetResultCount() const { return m_iResultCount; }
  int32_t FindLocalPlayerResult() const;
  int32_t FindResult(uint32_t id1, uint32_t id2) const;
  // The results of the final results list (count racers at most twelve).
  void TakeFinalResults(const SKD_OnlineResult* results, int32_t count);
  // One player's live result from the race's time record of a vehicle,
  // then the table sorted: racing players by best lap, leavers last.
  void StoreRiderResult(uint32_t id1, uint32_t id2, int32_t vehicle);

  CKD_OptionsRealism m_oGameStyle;
  CDB_OLRankingItem m_aoResults[kPlayers];
  int32_t m_iResultCount = 0;
  CDB_OLPlayer m_aoPlayers[kPlayers];
  int32_t m_iPlayerCount = 0;
  int32_t m_iWord5 = 0;
  int32_t m_iWord6 = 2;
  int32_t m_iGameStyle = 0;
  float m_fLocalBestTime = -1.f;
  int32_t m_iLaps = 0;
  bool m_abFlags[2] = {};
  int32_t m_iQualifyingTime = 0;  // 1-4: 3, 5, 7 or 10 minutes
  bool m_bTelemetry = false;
  bool m_bQualifyingRun = false;

 private:
  void ResetResults();
};
