/*
 * Turns the engine's torque over time into bursts of a looping 3-D sample. Process is called with
 * each time step: high torque fills an accumulator, its fall below the release threshold turns the
 * accumulated time into a duration and a gain, and the burst then runs down until EndFiring
 * silences it. The setters correct bad values as they come in, so Process works on the limits
 * without checking them again.
 */
#include "gamelib/raceaudio/CKD_BackFireSound.h"

#include <algorithm>

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/sound/CKD_Sound3D.h"

namespace {

float BackFireClamp(const char* where, float v, float lo, float hi) {
  if (v < lo || v > hi) {
    RaceAudio::Report(where, "out of range");
    return std::min(std::max(v, lo), hi);
  }
  return v;
}

float BackFireNonNegative(const char* where, float v) {
  if (v < 0.0f) {
    RaceAudio::Report(where, "out of range");
    return 0.0f;
  }
  return v;
}

}  // namespace

void CKD_BackFireSound::SetSound(CKD_Sound* sound) {
  // The type is checked before the downcast below, which does not check it. Null passes and clears
  // the sound.
  if (sound && sound->GetType() != KD_SOUNDOBJ_SOUND3D) {
    RaceAudio::Report("CKD_BackFireSound::SetSound", "not 3D Sound");
    return;
  }
  m_poSound = static_cast<CKD_Sound3D*>(sound);
}

void CKD_BackFireSound::SetMinGain(float v) { m_fMinGain = BackFireClamp("SetMinGain", v, 0.0f, 1.0f); }
void CKD_BackFireSound::SetMaxGain(float v) { m_fMaxGain = BackFireClamp("SetMaxGain", v, 0.0f, 1.0f); }
void CKD_BackFireSound::SetMinDuration(float v) { m_fMinDuration = BackFireNonNegative("SetMinDuration", v); }
void CKD_BackFireSound::SetMaxDuration(float v) { m_fMaxDuration = BackFireNonNegative("SetMaxDuration", v); }
void CKD_BackFireSound::SetAccumulatorTreshold(float v) {
  m_fAccumulatorThreshold = BackFireNonNegative("SetAccumulatorTreshold", v);
}
void CKD_BackFireSound::SetDeactivationTreshold(float v) {
  m_fDeactivationThreshold = BackFireNonNegative("SetDeactivationTreshold", v);
}
void CKD_BackFireSound::SetTimeTreshold(float v) { m_fTimeThreshold = BackFireNonNegative("SetTimeTreshold", v); }
void CKD_BackFireSound::SetMaxTimeValueAccumulator(float v) {
  m_fMaxTimeValue = BackFireNonNegative("SetMaxTimeValueAccumulator", v);
}
void CKD_BackFireSound::SetFadeTime(float v) { m_fFadeTime = BackFireNonNegative("SetFadeTime", v); }
void CKD_BackFireSound::SetViewAttenuator(float v) {
  m_fViewAttenuator = BackFireClamp("SetViewAttenuator", v, 0.0f, 1.0f);
}

// Mutes the loop without stopping it. The next burst raises the gain again, and Process calls Play
// only if the sample is no longer playing.
void CKD_BackFireSound::EndFiring() {
  m_fGain = 0.0f;
  m_iState = IDLE;
  m_fDuration = 0.0f;
  if (m_poSound) m_poSound->SetGain(0.0f, true);
}

void CKD_BackFireSound::Process(float torque, float dt, const ORV::GVector3& position,
                                const ORV::GVector3& velocity) {
  // The state and the accumulator are left as they are, so enabling again resumes from the same
  // state.
  if (!m_bEnabled) {
    if (m_poSound) {
      m_poSound->SetGain(0.0f, true);
      m_poSound->Update(0, false);
    }
    return;
  }
  switch (m_iState) {
    case IDLE:
      if (torque > m_fAccumulatorThreshold) {
        m_iState = ACCUMULATING;
        m_fAccumulator += dt;
      }
      break;
    case ACCUMULATING:
      // The spell starts above one threshold and ends below a lower one: with the defaults it
      // begins over 100 and goes on at 50 or 0, until torque falls below -15.
      if (torque >= m_fReleaseThreshold) {
        m_fAccumulator += dt;
      } else {
        // A spell no longer than the time threshold fires nothing and goes back to idle.
        if (m_fAccumulator > m_fTimeThreshold) {
          m_iState = FIRING;
          const float a = std::min(m_fAccumulator, m_fMaxTimeValue);
          // Equal time limits would divide by zero: the firing takes the
          // low end of both ranges then.
          const float span = m_fMaxTimeValue - m_fTimeThreshold;
          // Maps the time under load to 0 to 1. With the defaults (1 to 7 seconds), 4 seconds give
          // k = 0.5, so a duration of 15.25 seconds and a gain of 0.65; 10 seconds are capped at 7
          // and give 30 seconds at gain 1.
          const float k = span > 0.0f ? (a - m_fTimeThreshold) / span : 0.0f;
          m_fDuration = m_fMinDuration + k * (m_fMaxDuration - m_fMinDuration);
          m_fGain = m_fMinGain + k * (m_fMaxGain - m_fMinGain);
        } else {
          m_iState = IDLE;
        }
        // Cleared on both outcomes, so the next spell counts from zero.
        m_fAccumulator = 0.0f;
      }
      break;
    case FIRING:
      if (!m_poSound) break;
      m_poSound->SetGain(m_fViewAttenuator * m_fGain, true);
      if (!m_poSound->IsPlaying()) {
        m_poSound->SetLooping(true);
        m_poSound->SetPriority(0.3f);
        m_poSound->Play();
      }
      m_fDuration -= dt;
      // The burst ends once less than the fade time is left: 15.25 seconds with a fade time of 1
      // sound for about 14.25.
      if (m_fDuration < m_fFadeTime) EndFiring();
      // Opening the throttle again cuts the burst short. A second EndFiring in the same step
      // changes nothing.
      if (torque > m_fDeactivationThreshold) EndFiring();
      break;
    default:
      break;
  }
  if (m_poSound) {
    if (m_poSound->IsPlaying()) {
      m_poSound->SetPos(position.x, position.y, position.z);
      m_poSound->SetVel(velocity.x, velocity.y, velocity.z);
    }
    // Seconds become whole milliseconds, cut off: a step of 1/60 second passes 16.
    m_poSound->Update(static_cast<uint32_t>(dt * 1000.0f), false);
  }
}

// The state is kept: a burst under way has no duration left and ends on the next step that has a
// sound, while a spell under load starts counting again from 0.
void CKD_BackFireSound::Reset() {
  m_fAccumulator = 0.0f;
  m_fDuration = 0.0f;
  m_fGain = 0.0f;
  m_fFadeTime = 0.0f;
}

// The caller owns the copy. It starts idle with an empty accumulator and needs its own SetSound
// before it can be heard.
CKD_BackFireSound* CKD_BackFireSound::Clone() const {
  auto* b = new CKD_BackFireSound();
  b->m_bEnabled = m_bEnabled;
  b->m_fMinGain = m_fMinGain;
  b->m_fMaxGain = m_fMaxGain;
  b->m_fMinDuration = m_fMinDuration;
  b->m_fMaxDuration = m_fMaxDuration;
  b->m_fAccumulatorThreshold = m_fAccumulatorThreshold;
  b->m_fReleaseThreshold = m_fReleaseThreshold;
  b->m_fDeactivationThreshold = m_fDeactivationThreshold;
  b->m_fTimeThreshold = m_fTimeThreshold;
  b->m_fMaxTimeValue = m_fMaxTimeValue;
  b->m_fFadeTime = m_fFadeTime;
  b->m_iSampleIndex = m_iSampleIndex;
  b->m_fViewAttenuator = m_fViewAttenuator;
  return b;
}
