// CRaceOnline: the race session of an online race (CreateRace builds it
// when the parameters carry the online flag). It is a CRace whose start,
// state machine, frame-time source, finish rule and pause are replaced so
// that every peer starts at the same network moment, runs the same
// numbered steps and ends together. It owns the online race manager
// (CNetOnlineRaceMng), which talks to the other peers.
//
// States: 9 waiting for the network start; 5 once the agreed start moment
// passed (the manager's 228); 6 at the red-light moment (the step count
// restarts there, on every peer at the same network time); 7 at the green
// light; 8 once the race is over. A peer that passes a light late (its
// start came late, or a long frame) counts its steps from the light's
// network moment all the same and credits its clock with the time it
// missed: it joins the race under way. A race with more than twelve vehicles,
// or without an online session (GetNetRaceSession), is refused (Init
// answers false).
#pragma once

#include <cstdint>

#include "gamelib/race/CRace.h"

class CNetOnlineRaceMng;
struct SNetRaceResult;

class CRaceOnline : public CRace {
 public:
  static constexpr int kMaxOnlineVehicles = 12;
  static constexpr float kFinishCountdown = 45.0f;
  enum { NOTIFY_COUNTDOWN_STARTED = 222, NOTIFY_COUNTDOWN_EXPIRED = 223, NOTIFY_RED = 219, NOTIFY_GREEN = 220 };

  CRaceOnline();
  ~CRaceOnline() override;

  bool Init(SKD_RaceParameters* parameters, IKD_RaceInput* input) override;
  void Reset() override;
  void StartProcedure() override;
  void UpdateRaceState() override;
  float AdjustDt(float dt) override;
  void OnStep(float step) override;
  void PostFrame(float frameTime, float simulatedTime) override;
  bool CheckVehicleFinished(SKD_RaceVehicleData& data) override;
  void OnVehicleRetired(SKD_RaceVehicleData& data) override;
  void FinishRace(int32_t reason) override;
  void OnEvent(IObject* sender, int32_t code, int32_t argument) override;
  void SetPause(bool paused, int32_t mode) override;
  void PausedStep() override;

  void SetStartTimes(uint32_t red, uint32_t green) {
    m_uRedTime = red;
    m_uGreenTime = green;
    m_bStartTimesKnown = true;
  }
  uint32_t GetRedTime() const { return m_uRedTime; }
  uint32_t GetGreenTime() const { return m_uGreenTime; }
  bool AllVehiclesDone() const;
  void ForceVehicleFinish(int32_t index, const SNetRaceResult& result);
  void RequestEndRace();
  bool IsPauseMenuAllowed() const;
  float GetSyncedTime() const;
  uint32_t GetNetTime() const;
  CNetOnlineRaceMng* GetManager() const { return m_pManager; }
  bool IsStandingsComplete() const { return m_bStandingsComplete; }
  bool IsFinishCountdownRunning() const { return m_bCountdownRunning; }
  bool IsQualifying() const;
  // The step count every peer shares (frame numbers of the exchange).
  void ResetStepCount() { m_iStepCount = 0; }
  // True from the moment the step count restarts on every peer at once
  // (the red light; a timed session, which has no lights, at its start)
  // to the end of the race. Before it the count is this peer's own, and
  // states numbered with it would shadow the shared frames to come.
  bool CountsSharedSteps() const;
  // Lets the manager end a vehicle as the race's own bookkeeping would.
  void MarkVehicleOut(int32_t index);
  SKD_RaceVehicleData* VehicleData(int32_t index) const {
    return index >= 0 && index < m_iVehicles ? m_apVData[index] : nullptr;
  }

 private:
  void EnterState8();
  void EnterCountdown();
  void EnterNetworkWait();
  void EnterRedLight();
  void EnterGreen();
  // Whole race steps from a network moment to now (0 before it, and
  // before the host named the start).
  int32_t StepsSince(uint32_t moment) const;
  // The race clock and the riders' times run on by time this peer missed.
  void CreditMissedTime(float seconds);
  void StartFinishCountdown();
  void ReportFinish(SKD_RaceVehicleData& data);

  CNetOnlineRaceMng* m_pManager = nullptr;
  uint32_t m_uGreenTime = 0;
  uint32_t m_uRedTime = 0;
  bool m_bStartTimesKnown = false;  // the lights' moments came from the host
  bool m_bCountdownRunning = false;
  float m_fCountdown = kFinishCountdown;
  uint32_t m_uLastSyncedMs = 0;  // network time of the previous frame
  bool m_bStandingsComplete = false;
  bool m_bEndRequest = false;
  bool m_bLastPauseRequest = false;
};
