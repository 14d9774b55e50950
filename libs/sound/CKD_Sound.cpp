/*
 * Drives one engine voice through start, stop, pause, fade and wave assignment. Gain, fade and the
 * started and muted flags are only state here; the per-frame update in the header turns them into
 * voice volume and mixer stops or restarts. The voice is null in no-audio mode or after a failed
 * creation, so it is checked before use.
 */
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

// A sound with no template and no mixer to ask counts as enabled.
bool CKD_Sound::CategoryEnabled() const {
  if (m_poTemplate) return m_poTemplate->IsCategoryEnabled();
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  return !mixer || mixer->IsCategoryEnabled(m_iCategory);
}

void CKD_Sound::ReadMixer() {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  const CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  // The gain comes from the sound's own category even when the switch comes from the template's.
  m_fMixerGain = mixer ? mixer->GetCategoryGain(m_iCategory) : 1.0f;
  // A sound of a template follows the template's category's switch.
  const int32_t switchCategory = m_poTemplate ? m_poTemplate->GetCategory() : m_iCategory;
  m_bMixerEnabled = !mixer || mixer->IsCategoryEnabled(switchCategory);
  m_uMixerSeen = CKD_Mixer::GetGeneration();
  m_bVolumeChanged = true;
}

int CKD_Sound::Play() {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::Play")) return 0;
  // With the category disabled nothing starts and the muted flag is left alone, so a sound the
  // mixer had not muted stays silent when the category is enabled later.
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
  // Cleared so that enabling the category does not restart a sound stopped on purpose.
  m_bMutedByMixer = false;
  m_bStarted = false;
}

void CKD_Sound::Pause() {
  if (CKD_AudioManager::IsNoAudio() || !HasVoice("CKD_Sound::Pause")) return;
  m_uResumePosition = static_cast<uint32_t>(GetCursorPosition());
  if (IsPlaying()) m_poVoice->Stop();
  m_bMutedByMixer = false;
}

// StepVolume moves the gain linearly: from 1 to 0 over 1000 ms, 250 ms of elapsed fade gives 0.75.
// A duration of 0 reaches the target at the next update, and reaching a target of 0 stops the
// sound.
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

float CKD_Sound::GetFreq() const { return CKD_AudioManager::IsNoAudio() ? 0.0f : m_fFrequency; }

void CKD_Sound::SetAttenuator(float attenuator) {
  if (attenuator < 0.0f || attenuator > 1.0f) SoundLib::Report("CKD_Sound::SetAttenuator", "wrong attenuator");
  m_fAttenuator = attenuator;
  m_bVolumeChanged = true;
}

void CKD_Sound::SetPriority(float priority) {
  m_fPriority = priority;
  if (m_poVoice && !CKD_AudioManager::IsNoAudio()) {
    m_poVoice->SetPriority(priority);
    m_fSentPriority = priority;
  } else {
    m_bPriorityUnsent = true;
  }
}

void CKD_Sound::SetWaveFromTemplate(const WaveRecord* wave) {
  if (CKD_AudioManager::IsNoAudio()) return;
  m_poWave = wave;
  if (!wave || !m_poVoice) return;
  const ORV::CXWave* bankWave = wave->m_apWaves.empty() ? nullptr : wave->m_apWaves[0];
  bool ok = bankWave && m_poVoice->Initialize(const_cast<ORV::CXWave*>(bankWave));
  // The file is tried only when the bank has no wave or the voice refuses it; if both fail, the
  // old base frequency stays.
  if (!ok) ok = !wave->m_sFileName.empty() && m_poVoice->InitializeFromFile(wave->m_sFileName.c_str());
  if (!ok) return;
  m_iBaseFrequency = m_poVoice->GetBaseFrequency();
  m_fSentFrequency = -1.0f;  // a voice given a wave plays it at its own pitch
}

const char* CKD_Sound::GetName() const { return m_poTemplate ? m_poTemplate->GetName() : nullptr; }

// A sound without a template deletes itself, so it must come from new, and the caller must not use
// the pointer afterwards.
void CKD_Sound::Release() {
  if (m_poTemplate)
    m_poTemplate->DeleteSound(this);
  else
    delete this;
}
