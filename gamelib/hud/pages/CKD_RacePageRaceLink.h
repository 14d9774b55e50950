// CKD_RacePageRaceLink: the running race as the race pages and the HUD
// gadgets see it. It listens to the race and passes each notification on
// to its own listeners with itself as sender, keeps one HUD vehicle per
// race vehicle (refreshed once a frame, after the race's step), and sets
// the start triggers the starting-grid page gives. The followed rider is
// the one the race camera shows: the one it was told to follow, else the
// first player's, else the first; his fall time is his rider's, his flags
// his bike's. The replay's camera kind is the mode of the camera that
// computes the view (1 for the TV cameras, the ones the replay zooms).
// A timed session's or challenge's clock: its allowance, and the time
// left (-1 without a limit; once the race is over, the time the player had
// left when his run ended). What the race does not answer yet (gaps, the
// ghost's gap to others, the HUD's camera) reads as "none".
#pragma once

#include "gamelib/hud/gadgets/CKD_HudVehicleAdapter.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"

class CAbsRace;

class CKD_RacePageRaceLink : public IKD_HudRace, public IKD_RacePageRace {
 public:
  explicit CKD_RacePageRaceLink(CAbsRace* race);
  ~CKD_RacePageRaceLink() override;
  CKD_RacePageRaceLink(const CKD_RacePageRaceLink&) = delete;
  CKD_RacePageRaceLink& operator=(const CKD_RacePageRaceLink&) = delete;

  CAbsRace* GetRace() const { return m_poRace; }
  // Once a frame, after the race's step.
  void Refresh();

  // IObject: the race's notifications, passed on.
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // IKD_RacePageRace
  IObject* GetNotifier() override { return this; }
  int32_t GetRaceState() const override;
  bool IsPaused() const override;
  bool IsOnline() const override;
  bool IsSplitScreen() const override { return false; }
  int32_t GetVehicleCount() const override;
  int32_t GetHumanVehicleIndex(int32_t player) const override;
  void SetStartTrigger(int32_t trigger) override;
  void StartDemoRun() override;
  void LaunchFromPit() override;
  void NextCameraView() override;
  void SelectDefaultCamera() override;
  void SelectRaceView() override;
  void SetLookBack(bool on) override;
  void StartHighlightReplay() override;
  bool GetHighlightEvent(SHighlightEvent* event, int32_t* index) const override;
  float GetReplayTime() const override;
  bool IsReplayEnded() const override;
  void SetReplaySlow(bool slow) override;
  void SetCameraVehicle(int32_t vehicle) override;
  void SelectHighlightCamera(bool eventView) override;
  int32_t GetFollowedVehicle() const override;
  bool HasReplay() const override;
  void StartReplayTransport() override;
  bool IsReplayRunning() const override;
  void ReplayCommand(int32_t command) override;
  int32_t NextReplayCamera() override;
  void NextReplayRider() override;
  int32_t GetReplayCamera() const override;
  void SelectReplayCamera(int32_t index) override;
  int32_t SelectReplayTvCamera() override;
  void SetReplayEffects(bool on) override;
  int32_t GetReplayCameraKind() const override;
  float GetFollowedFallTime() const override;
  uint32_t GetFollowedVehicleFlags() const override;
  void SetReplayZoom(float input) override;

  // IKD_HudRace
  bool IsFinished() const override;
  IKD_HudVehicle* GetVehicle(int32_t index) const override;
  SKD_RaceTimeRecord* GetTimes(int32_t index) const override;
  bool IsLapInvalid(int32_t index) const override;
  int32_t FindVehicleIndex(const IKD_HudVehicle* vehicle) const override;
  int32_t GetVehicleAtPosition(int32_t position) const override;
  const SKD_RaceTimeRecord* GetResultTimes(int32_t index) const override;
  int32_t GetVehicleAtResultPosition(int32_t position) const override;
  // Null for an entry without a database rider (online riders) or whose
  // name the dictionaries lack.
  const char16_t* GetRiderName(int32_t index) const override;
  const CDB_Pilot* GetRider(int32_t index) const override;
  int32_t GetRaceNumber(int32_t index) const override;
  int32_t GetLapCount() const override;
  float GetTimeAllowance() const override;
  float GetElapsedSessionTime() const override;
  float GetTrackRecordTime() const override { return 3600.0f; }
  float GetSessionTimeValue() const override;
  float GetChallengeTimeLimit() const override;
  void GetGhostGap(float out[3]) const override;
  float GetGapToVehicleAhead(int32_t, int32_t* ahead, int32_t* lapDifference) const override;
  int32_t GetVehicleBehind(int32_t) const override { return -1; }
  float GetManagerClock() const override;
  int32_t GetCameraKind() const override { return 0; }
  bool IsRearView() const override { return false; }
  uint8_t GetStateByte() const override { return 0; }
  bool GetCamera(ORV::GMatrix*, ORV::GMatrix*, ORV::GVector3*) const override { return false; }

 private:
  bool Valid(int32_t index) const;
  // The race plays its highlight segments back, or is about to.
  bool PlaysHighlights() const;
  bool PlaysReplay() const;
  // The vehicle the race camera shows (-1: none).
  int32_t ShownVehicle() const;

  CAbsRace* m_poRace;
  mutable CKD_HudVehicleAdapter m_aoVehicles[kMaxVehicles];
};
