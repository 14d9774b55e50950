#include "libs/sound/CKD_Sound.h"

#include "engine/runtime/Sound.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XWave.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/SoundReport.h"
#include "libs/sound/WaveRecord.h"

CKD_Sound::CKD_Sound(int32_t type, unsigned voiceClassId) : CKD_ISoundObject(type) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_poVoice = ORV::CSoundManager::Create(voiceClassId);
  if (!m_poVoice) SoundLib::Report("CKD_Sound", "no buffer");
}

CKD_Sound::~CKD_Sound() {
  if (m_poVoice) {
    m_poVoice->Stop();
    m_poVoice->Terminate();
    m_poVoice->Release();
    m_poVoice = nullptr;
  }
}

bool CKD_Sound::HasVoice(const char* where) const {
  if (m_poVoice) return true;
  SoundLib::Report(where, "virtual voice null");
  return false;
}

bool CKD_Sound::CategoryEnabled() const {
  if (m_poTemplate) return m_poTemplate->IsCategoryEnabled();
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  return !mixer || mixer->IsCategoryEnabled(m_iCategory);
}

bool CKD_Sound::IsPlaying() const {
  if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return false;
  return m_poVoice->GetStatus() == ORV::eSoundStatus_Playing;
}

int CKD_Sound::Play() {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::Play")) return 0;
  if (CategoryEnabled()) {
    m_bStarted = true;
    m_poVoice->Play();
  }
  if (m_uResumePosition) SetCursorPosition(static_cast<float>(m_uResumePosition));
  return 0;
}

void CKD_Sound::Stop() {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::Stop")) return;
  m_uResumePosition = 0;
  if (IsPlaying()) m_poVoice->Stop();
  m_bMutedByMixer = false;
  m_bStarted = false;
}

void CKD_Sound::Pause() {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::Pause")) return;
  m_uResumePosition = static_cast<uint32_t>(GetCursorPosition());
  if (IsPlaying()) m_poVoice->Stop();
  m_bMutedByMixer = false;
}

void CKD_Sound::SetGain(float gain, bool endFade) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_fGain = gain;
  if (endFade) {
    m_bFading = false;
    m_uFadeElapsed = 0;
  }
}

void CKD_Sound::FadeTo(uint32_t durationMs, float target) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_fFadeStart = m_fGain;
  m_uFadeDuration = durationMs;
  m_fFadeTarget = target;
  m_bFading = true;
}

void CKD_Sound::SetLooping(bool loop) {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::SetLooping")) return;
  m_poVoice->SetLoop(loop);
}

bool CKD_Sound::IsLooping() const { return m_poVoice && !CKD_AudioManager::IsNoAudio() && m_poVoice->GetLoop(); }

void CKD_Sound::SetFreq(float hertz) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_fFrequency = hertz;
  if (m_poVoice && m_iBaseFrequency > 0) m_poVoice->SetPitch(hertz / static_cast<float>(m_iBaseFrequency));
}

float CKD_Sound::GetFreq() const { return CKD_AudioManager::IsNoAudio() ? 0.0f : m_fFrequency; }

void CKD_Sound::SetAttenuator(float attenuator) {
  if (attenuator < 0.0f || attenuator > 1.0f) SoundLib::Report("CKD_Sound::SetAttenuator", "wrong attenuator");
  m_fAttenuator = attenuator;
}

void CKD_Sound::SetPriority(float priority) {
  m_fPriority = priority;
  if (m_poVoice && !CKD_AudioManager::IsNoAudio()) {
    m_poVoice->SetPriority(priority);
    m_fSentPriority = priority;
  }
}

void CKD_Sound::SetWaveFromTemplate(const WaveRecord* wave) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_poWave = wave;
  if (!wave || !m_poVoice) return;
  const ORV::CXWave* bankWave = wave->m_apWaves.empty() ? nullptr : wave->m_apWaves[0];
  bool ok = bankWave && m_poVoice->Initialize(const_cast<ORV::CXWave*>(bankWave));
  if (!ok) ok = !wave->m_sFileName.empty() && m_poVoice->InitializeFromFile(wave->m_sFileName.c_str());
  if (!ok) return;
  m_iBaseFrequency = m_poVoice->GetBaseFrequency();
}

const char* CKD_Sound::GetName() const { return m_poTemplate ? m_poTemplate->GetName() : nullptr; }

void CKD_Sound::Release() {
  if (m_poTemplate)
    m_poTemplate->DeleteSound(this);
  else
    delete this;
}

bool CKD_Sound::UpdateVolumeAndMixer(uint32_t elapsedMs, bool playing) {
  float g = m_fGain;
  bool stopped = false;
  if (m_bFading) {
    m_uFadeElapsed += elapsedMs;
    if (m_uFadeElapsed < m_uFadeDuration) {
      g = m_fFadeStart + (m_fFadeTarget - m_fFadeStart) * static_cast<float>(m_uFadeElapsed) /
                             static_cast<float>(m_uFadeDuration);
    } else {
      g = m_fFadeTarget;
      m_fGain = m_fFadeTarget;
      m_bFading = false;
      m_uFadeElapsed = 0;
      if (m_fFadeTarget == 0.0f) {
        Stop();
        stopped = true;
      }
    }
  }
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  const CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  const float category = mixer ? mixer->GetCategoryGain(m_iCategory) : 1.0f;
  const float volume = category * g * m_fAttenuator;
  if (!m_poVoice) return stopped;
  if (volume != m_fSentVolume) {
    m_poVoice->SetVolume(volume);
    m_fSentVolume = volume;
  }

  // The mixer: a disabled category stops the sound, enabling it restarts
  // it. A sound of a template follows the template's category.
  playing = playing && !stopped;
  const int32_t switchCategory = m_poTemplate ? m_poTemplate->GetCategory() : m_iCategory;
  const bool enabled = !mixer || mixer->IsCategoryEnabled(switchCategory);
  if (!enabled && playing) {
    m_poVoice->Stop();
    m_bMutedByMixer = true;
  } else if (enabled && m_bMutedByMixer && !playing) {
    m_bStarted = true;
    m_poVoice->Play();
    m_bMutedByMixer = false;
  }
  return stopped;
}

