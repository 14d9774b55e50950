// CDB_Championship: a season of race weekends, the race kind of the
// CHAMPIONSHIP mode. It runs the events of the championship calendar in
// order, each a full weekend of the embedded CDB_WeekEndMng on the event's
// track and date, keeps one CDB_EventHistory per event, and the standings
// of the 27 riders, to which every race adds points by finishing position.
#pragma once

#include <cstdint>

#include "gamelib/database/weekend/CDB_EventHistory.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"

class CDB_Championship : public CDB_GenericRace {
 public:
  static constexpr int kScoringPositions = 15;

  struct SPilotPoints : public CKD_SaveObj {
    CDB_Pilot* m_poPilot = nullptr;
    uint32_t m_uPoints = 0;
    // Rider key (empty for none; an unknown key fails the load), points.
    void Serialize(uint16_t id) override;
  };

  explicit CDB_Championship(CDB_RaceMng* manager = nullptr);
  ~CDB_Championship() override;

  // Championship saves (2): the index, the weekend's settings and
  // sessions, the history, the standings and the finished flag. Loading
  // rebuilds the championship before its parts are read.
  void Serialize(uint16_t id) override;
  // The generic part, then the weekend's laps percentage and modificators.
  void ReadXML(CKD_AbsXmlElement* element) override;
  void Prepare() override;
  void Leave() override;
  void Reset() override;
  int32_t GetHumanCount() const override { return 1; }

  // A new championship: the history, the standings and the first event,
  // and the achievements told that a championship begins (a loaded one is
  // rebuilt without that, its progress goes on). False (nothing changes)
  // when the rider list cannot fill the standings.
  bool Start();
  void SetEvent(uint32_t index);
  void NextEvent();
  uint32_t GetEventCount() const;
  int32_t GetPilotPosition(const SDB_Key& pilot) const;  // 1-based; 0 absent
  CDB_Pilot* GetPilotAtPosition(uint32_t i) const;
  uint32_t GetPilotPoints(const SDB_Key& pilot) const;
  bool IsChampion(const CDB_Pilot* pilot) const;
  void ClearPoints();
  void UpdateStandings();
  CDB_EventHistory* GetHistory(uint32_t event) const {
    return m_poHistory && event < m_uHistory ? &m_poHistory[event] : nullptr;
  }
  // Points by finishing position (0-based); 0 beyond the scoring places.
  static uint32_t PointsFor(uint32_t position);

  CDB_WeekEndMng m_oWeekEnd;
  uint8_t m_uEventIndex = 0;
  CDB_EventHistory* m_poHistory = nullptr;
  uint32_t m_uHistory = 0;
  SPilotPoints m_aoStandings[DB::TOTAL_COMPETITORS];
  uint8_t m_uLoaded = 0;
  bool m_bChampionshipFinished = false;
  // The one-shot flag the flow reads and clears once (its TakeChampionshipFlag).
  uint8_t m_uOneShotFlag = 0;

 private:
  bool BuildSeason();
  void FreeHistory();
};
