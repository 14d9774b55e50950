/*
 * Turns the engine's state into pitch and gain inputs for a small set of owned wave forms. Update
 * reads torque, its limits, speed, gear and rpm, reduces the load to a weight between 0 and 1, and
 * gives each wave form that weight with the road speed. Under engine braking a sine, advanced by
 * both time and rpm, is added to the weight. The engine is only pointed to, never freed here.
 */
#include "gamelib/raceaudio/VOS_TransmissionSound.h"

#include <algorithm>
#include <cmath>

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"

VOS_TransmissionSound::~VOS_TransmissionSound() { FreeWaveForms(); }

bool VOS_TransmissionSound::AddWaveForm(CKD_WaveForm* form) {
  for (CKD_WaveForm*& slot : m_apoWaveForms)
    if (!slot) {
      // From here on FreeWaveForms deletes the wave form; when the call returns false it stays the
      // caller's.
      slot = form;
      form->Enable(true);
      return true;
    }
  return false;
}

CKD_WaveForm* VOS_TransmissionSound::GetWaveForm(int index) const {
  if (index < 0 || index >= kMaxWaveForms) {
    RaceAudio::Report("VOS_TransmissionSound::GetWaveForm", "wrong index");
    return nullptr;
  }
  return m_apoWaveForms[index];
}

void VOS_TransmissionSound::FreeWaveForms() {
  for (CKD_WaveForm*& slot : m_apoWaveForms) {
    delete slot;
    // Clearing the slot lets AddWaveForm fill it again and keeps the destructor from deleting it
    // twice.
    slot = nullptr;
  }
}

void VOS_TransmissionSound::SetOscillatorPeriod(int32_t ms) {
  if (ms < 1 || ms > 9999) RaceAudio::Report("VOS_TransmissionSound::SetOscillatorPeriod", "wrong value");
  m_iOscillatorPeriod = ms;
}

void VOS_TransmissionSound::SetNegativeTorqueWeight(float v) {
  if (v < 0.0f || v > 10.0f) RaceAudio::Report("VOS_TransmissionSound::SetNegativeTorqueWeight", "wrong value");
  m_fNegativeTorqueWeight = v;
}

void VOS_TransmissionSound::SetOscillatorAmplitude(float v) {
  if (v < 0.0f || v > 10.0f) RaceAudio::Report("VOS_TransmissionSound::SetOscillatorAmplitude", "out of bounds");
  m_fOscillatorAmplitude = v;
}

void VOS_TransmissionSound::SetRpmDivisor(int32_t v) {
  if (v <= 0) RaceAudio::Report("VOS_TransmissionSound::SetRpmDivisor", "out of bounds");
  m_iRpmDivisor = v;
}

void VOS_TransmissionSound::Update(uint32_t dtMs) {
  if (!m_poEngine) return;
  float t = m_poEngine->GetTorqueInGear();
  const bool braking = t < 0.0f;
  const float tNeg = braking ? m_fNegativeTorqueWeight * -t : 0.0f;
  float osc = 0.0f;
  // A period or divisor of 0 or less would divide by zero: no oscillation.
  const bool oscillate = m_bOscillatorActive && m_iOscillatorPeriod > 0 && m_iRpmDivisor > 0;
  if (oscillate) {
    // The phase also advances while the engine pulls, so braking can begin anywhere in the wave.
    // With divisor 50 and 6000 rpm each update adds its milliseconds plus 120, so higher revs
    // oscillate faster.
    m_iPhase += static_cast<int32_t>(dtMs);
    if (m_iPhase > m_iOscillatorPeriod) m_iPhase = 0;
    m_iPhase += m_poEngine->GetRpm() / m_iRpmDivisor;
    osc = std::sin(static_cast<float>(m_iPhase) / static_cast<float>(m_iOscillatorPeriod) * 6.28f);
  }
  const float speed = m_poEngine->GetSpeedKmh();
  const bool inGear = m_poEngine->GetGear() != 0;
  for (CKD_WaveForm* form : m_apoWaveForms) {
    if (!form) continue;
    form->Enable(m_bActive);
    float w;
    if (!braking) {
      const float maxT = m_poEngine->GetMaxTorque();
      w = maxT != 0.0f ? t / maxT : 0.0f;
    } else {
      const float minT = m_poEngine->GetMinTorque();
      // Torque -20 against a minimum of -40 gives 0.5 at a negative torque weight of 1. The sine
      // can push that past either end, hence the clamp below.
      w = minT != 0.0f ? tNeg / -minT : 0.0f;
      if (oscillate) w += m_fOscillatorAmplitude * osc;
    }
    w = std::min(std::max(w, 0.0f), 1.0f);
    m_fLastWeight = w;
    form->SetFreqInput(speed);
    form->SetFreqWeightInput(w);
    form->SetGainGlobalWeight(m_fAttenuation);
    // In neutral the gain input is 0, while the pitch input still follows the road speed.
    form->SetGainInput(inGear ? speed : 0.0f);
    form->SetGainWeightInput(w);
    if (CKD_Sound* s = form->GetSound(); s && s->GetType() == KD_SOUNDOBJ_SOUND3D) {
      auto* s3 = static_cast<CKD_Sound3D*>(s);
      const ORV::GVector3& p = m_poEngine->GetPosition();
      const ORV::GVector3& v = m_poEngine->GetVelocity();
      s3->SetPos(p.x, p.y, p.z);
      s3->SetVel(v.x, v.y, v.z);
    }
    form->Update(0);
  }
}
