// CRace: the single-player and demo race session: it loads the track the
// scene description names, places the field on the starting-grid curve and
// samples the local riders' controls from their action maps into each
// bike's controls every step.
#pragma once

#include "gamelib/race/CAbsRace.h"

class CRace : public CAbsRace {
 public:
  // The response of the rider's body-position axis (control byte 4): dead
  // zone and full-scale point of the normalised input, and the gain between
  // them.
  static constexpr float kSteerDeadZone = 0.05f;
  static constexpr float kSteerFullScale = 0.95f;
  static constexpr float kSteerGain = 127.0f / (kSteerFullScale - kSteerDeadZone);

  CRace();
  ~CRace() override;

  bool LoadTrack() override;
  void PlaceVehiclesOnGrid() override;
  bool IsOver() override;
  void BindVehicleControls(int32_t index) override;

  void ClearVehicleControls(int32_t index, bool zeroByte2);
  void SampleAllControls();
  void SampleControls(int32_t index, bool toBuffer);
  // Index 3 brings the race sounds back; any other speed silences them.
  void SetTimeSpeed(int32_t index) override;
  // The player's switch of the race sounds; on, they come back once the
  // race runs at normal speed.
  void SetRaceSoundsEnabled(bool enabled);
  bool AreRaceSoundsEnabled() const { return m_bRaceSounds; }
  bool IsMixerRestorePending() const { return m_bMixerRestorePending; }
  void UpdateFrame(float frameTime, float elapsedTime) override;
  // Pausing stops the pads and silences the race; resuming brings the
  // sounds back.
  void OnPause() override;
  void OnResume() override;

  const SKD_ControlRecord& GetControls(int32_t index) const { return m_aoControls[index < 0 || index >= kMaxVehicles ? 0 : index]; }
  float GetLook(int32_t index) const { return m_afLook[index < 0 || index >= kMaxVehicles ? 0 : index]; }
  const CKD_HermiteCurveGraph* GetGridCurve() const { return m_pGridCurve; }
  bool IsTrackLoaded() const { return m_bTrackLoaded; }

  // Control byte 4 of a normalised input d in -1..1.
  static int8_t SteeringByte(float d);
  // The look value of actions 11 and 12.
  static float LookValue(int32_t left, int32_t right);
  // Writes a control record into a bike's inputs.
  static void ApplyControlRecord(const SKD_ControlRecord& record, CKD_Vehicle& vehicle);

 private:
  bool m_bTrackLoaded = false;
  CKD_HermiteCurveGraph* m_pGridCurve = nullptr;
  // Per vehicle: the bound controls (true once bound), the race's own
  // record of them and the look value.
  bool m_abBound[kMaxVehicles] = {};
  SKD_ControlRecord m_aoControls[kMaxVehicles];
  SKD_ControlRecord m_aoBuffered[kMaxVehicles];
  float m_afLook[kMaxVehicles] = {};
  bool m_bRaceSounds = true;
  bool m_bMixerRestorePending = false;
  void SilenceRaceSounds();
  void RestoreRaceSounds();
};

// The race factory: makes the race from the parameters SetCurrentRaceParameters
// stored (the race takes them), or, when a race exists, restarts it. Null
// when there are no parameters or the race cannot be made (nothing is left
// half made).
CAbsRace* CreateRace(IKD_RaceInput* input);
// The current race, or null.
CAbsRace* GetRace();
// Ends the current race.
void DestroyRace();
