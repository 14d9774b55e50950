// VOS_TransmissionSound: the gearbox whine of the player's bike: up to
// three wave forms driven by road speed and load, with a slow oscillation
// of the load under engine braking. Owned by its engine sound, which gives
// it torque, limits, gear, speed and the source position.
#pragma once

#include <cstdint>

class CKD_WaveForm;
class VOS_CarEngineSound;

class VOS_TransmissionSound {
 public:
  static constexpr int kMaxWaveForms = 3;

  explicit VOS_TransmissionSound(VOS_CarEngineSound* engine) : m_poEngine(engine) {}
  ~VOS_TransmissionSound();
  VOS_TransmissionSound(const VOS_TransmissionSound&) = delete;
  VOS_TransmissionSound& operator=(const VOS_TransmissionSound&) = delete;

  // Takes the first free place and enables the wave form; false when full.
  bool AddWaveForm(CKD_WaveForm* form);
  CKD_WaveForm* GetWaveForm(int index) const;
  // Frees the wave forms (the engine does so when a fourth one comes).
  void FreeWaveForms();

  void SetActive(bool v) { m_bActive = v; }
  bool IsActive() const { return m_bActive; }
  void SetOscillatorActive(bool v) { m_bOscillatorActive = v; }
  bool IsOscillatorActive() const { return m_bOscillatorActive; }
  // The setters store out-of-range values too (after a report); the
  // update never divides by a period or divisor of 0 or less.
  void SetOscillatorPeriod(int32_t ms);
  int32_t GetOscillatorPeriod() const { return m_iOscillatorPeriod; }
  void SetNegativeTorqueWeight(float v);
  float GetNegativeTorqueWeight() const { return m_fNegativeTorqueWeight; }
  void SetOscillatorAmplitude(float v);
  float GetOscillatorAmplitude() const { return m_fOscillatorAmplitude; }
  void SetRpmDivisor(int32_t v);
  int32_t GetRpmDivisor() const { return m_iRpmDivisor; }
  void SetAttenuation(float v) { m_fAttenuation = v; }

  void Update(uint32_t dtMs);
  // The weight the last update gave its wave forms.
  float GetLastWeight() const { return m_fLastWeight; }

 private:
  VOS_CarEngineSound* m_poEngine;
  bool m_bActive = true;
  bool m_bOscillatorActive = true;
  int32_t m_iOscillatorPeriod = 1000;
  float m_fNegativeTorqueWeight = 1.0f;
  float m_fOscillatorAmplitude = 1.0f;
  int32_t m_iRpmDivisor = 50;
  CKD_WaveForm* m_apoWaveForms[kMaxWaveForms] = {};
  int32_t m_iPhase = 0;
  float m_fAttenuation = 1.0f;
  float m_fLastWeight = 0.0f;
};
