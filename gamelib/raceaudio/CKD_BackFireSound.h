// CKD_BackFireSound: the exhaust crackle after a spell of high load ended
// by a throttle release. A small state machine (idle, accumulating,
// firing) over the engine's in-gear torque plays one looping car-kit
// sample whose gain and firing time grow with the time spent under load.
// Owned by its engine sound; the sample belongs to its template.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_Sound3D;
class CKD_Sound;

class CKD_BackFireSound {
 public:
  enum EState { IDLE = 0, ACCUMULATING = 1, FIRING = 2 };

  // Takes only a 3-D sound (others are reported and refused).
  void SetSound(CKD_Sound* sound);
  CKD_Sound3D* GetSound() const { return m_poSound; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  bool IsEnabled() const { return m_bEnabled; }

  void SetMinGain(float v);
  void SetMaxGain(float v);
  void SetMinDuration(float v);
  void SetMaxDuration(float v);
  void SetAccumulatorTreshold(float v);
  void SetReleaseTreshold(float v) { m_fReleaseThreshold = v; }
  void SetDeactivationTreshold(float v);
  void SetTimeTreshold(float v);
  void SetMaxTimeValueAccumulator(float v);
  void SetFadeTime(float v);
  void SetViewAttenuator(float v);
  void SetSampleIndex(int32_t index) { m_iSampleIndex = index; }
  int32_t GetSampleIndex() const { return m_iSampleIndex; }

  // torque: the engine's torque while in gear (0 in neutral); dt seconds.
  void Process(float torque, float dt, const ORV::GVector3& position, const ORV::GVector3& velocity);
  // Accumulator, duration, gain and fade time become 0 (engine pause).
  void Reset();
  // The settings from the minimum gain to the sample index; no sound.
  CKD_BackFireSound* Clone() const;

  int32_t GetState() const { return m_iState; }
  float GetDuration() const { return m_fDuration; }
  float GetGain() const { return m_fGain; }

 private:
  void EndFiring();

  int32_t m_iState = IDLE;
  CKD_Sound3D* m_poSound = nullptr;
  bool m_bEnabled = true;
  float m_fMinGain = 0.3f, m_fMaxGain = 1.0f;
  float m_fMinDuration = 0.5f, m_fMaxDuration = 30.0f;
  float m_fAccumulatorThreshold = 100.0f;
  float m_fReleaseThreshold = -15.0f;
  float m_fDeactivationThreshold = 10.0f;
  float m_fTimeThreshold = 1.0f;
  float m_fMaxTimeValue = 7.0f;
  float m_fAccumulator = 0.0f;
  float m_fDuration = 1.0f;
  float m_fGain = 1.0f;
  float m_fFadeTime = 1.0f;
  int32_t m_iSampleIndex = 0;
  float m_fViewAttenuator = 1.0f;
};
