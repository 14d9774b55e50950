// CKD_Sound: one playable instance of a sound template, owning one engine
// voice. Its owner calls Update once per frame: the update runs the gain
// fade, sends category gain x gain x attenuator to the voice and follows
// the mixer (a disabled category stops the sound, enabling it again
// restarts it from the start). In no-audio mode every operation that would
// reach the engine returns at once.
#pragma once

#include <cstdint>

#include "engine/runtime/Sound.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_ISoundObject.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_SoundTemplate.h"

struct WaveRecord;
class CKD_SoundTemplate;

class CKD_Sound : public CKD_ISoundObject {
 public:
  ~CKD_Sound() override;

  // Inline: wave forms ask every frame.
  bool IsPlaying() const { return !CKD_AudioManager::IsNoAudio() && m_poVoice && VoicePlaying(); }
  virtual void Update(uint32_t elapsedMs, bool force) = 0;
  // The update for a caller that has just read the voice's state (the
  // update would read it again otherwise): the same as Update (elapsed,
  // false) whose state read answered `playing`. Inline, with the setters
  // below: wave forms run them for every sound every frame.
  void UpdateKnowingState(uint32_t elapsedMs, bool playing);

  // Starts the voice when the category is enabled; answers 0.
  int Play();
  void Stop();
  void Pause();
  void SetGain(float gain, bool endFade) {
    if (CKD_AudioManager::IsNoAudio()) return;
    m_fGain = gain;
    m_bVolumeChanged = true;
    if (endFade) {
      m_bFading = false;
      m_uFadeElapsed = 0;
    }
  }
  float GetGain() const { return m_fGain; }
  void FadeTo(uint32_t durationMs, float target);
  bool IsFading() const { return m_bFading; }
  void SetLooping(bool loop);
  bool IsLooping() const;
  // Pitch := hertz / base frequency.
  void SetFreq(float hertz) {
    if (CKD_AudioManager::IsNoAudio()) return;
    SendFrequency(hertz);
  }
  // A wave form's frame: starts the sound looped when it is not playing,
  // then gain (a fade goes on), frequency and the update, as IsPlaying,
  // Play, SetLooping, IsPlaying, SetGain (gain, false), SetFreq and
  // UpdateKnowingState one after the other would, with one look at the
  // no-audio flag and the voice.
  void UpdateLooped(float gain, float hertz, uint32_t elapsedMs);
  float GetFreq() const;
  void SetAttenuator(float attenuator);
  float GetAttenuator() const { return m_fAttenuator; }
  void SetPriority(float priority);
  float GetPriority() const { return m_fPriority; }
  // The voice cannot seek: no effect, and the position reads 0.
  void SetCursorPosition(float) {}
  float GetCursorPosition() const { return 0.0f; }
  void SetWaveFromTemplate(const WaveRecord* wave);
  const char* GetName() const;
  // Gives the instance back to its template, which destroys it.
  void Release();

  // GetType's answer without the virtual call (a sound's type is fixed).
  bool IsType(int32_t type) const { return m_iType == type; }
  int32_t GetCategory() const { return m_iCategory; }
  void SetCategory(int32_t category) {
    m_iCategory = category;
    m_uMixerSeen = CKD_Mixer::GetGeneration() - 1;
  }
  int32_t GetBaseFrequency() const { return m_iBaseFrequency; }
  CKD_SoundTemplate* GetTemplate() const { return m_poTemplate; }
  void SetTemplate(CKD_SoundTemplate* t) {
    m_poTemplate = t;
    m_uMixerSeen = CKD_Mixer::GetGeneration() - 1;
  }
  ORV::ISound* GetVoice() const { return m_poVoice; }
  bool IsStarted() const { return m_bStarted; }
  bool IsMutedByMixer() const { return m_bMutedByMixer; }

 protected:
  CKD_Sound(int32_t type, unsigned voiceClassId);
  // The update's shared step, with one look at the mixer: the fade and the
  // voice volume, then the mixer's switch, which stops the sound while its
  // category is disabled and restarts it after (playing is the voice's
  // state as the update read it). True when a fade to 0 stopped the sound.
  // The callers checked for the voice.
  bool UpdateVolumeAndMixer(uint32_t elapsedMs, bool playing);
  // Its first half, run only while something the volume is made of may
  // have moved: a fade, a changed gain or attenuator, a mixer change.
  bool StepVolume(uint32_t elapsedMs);
  // The 2-D and 3-D updates after the voice's state was read (the callers
  // checked for no-audio mode and the voice).
  void Update2DKnowingState(uint32_t elapsedMs, bool playing);
  void Update3DKnowingState(uint32_t elapsedMs, bool force, bool playing);
  // The same for a sound known to be started or forced.
  void Update3DStarted(uint32_t elapsedMs, bool force, bool playing);
  // The voice's state, without the no-audio test (callers made it).
  bool VoicePlaying() const { return m_poVoice->GetStatus() == ORV::eSoundStatus_Playing; }
  void SendFrequency(float hertz) {
    m_fFrequency = hertz;
    if (!m_poVoice || m_iBaseFrequency <= 0) return;
    // An unchanged frequency is not sent again (engines at a steady rpm).
    if (hertz == m_fSentFrequency) return;
    m_poVoice->SetPitch(hertz / static_cast<float>(m_iBaseFrequency));
    m_fSentFrequency = hertz;
  }
  // The 2-D or 3-D update after the voice's state was read (the caller
  // checked for no-audio mode and the voice).
  void UpdateByType(uint32_t elapsedMs, bool playing) {
    if (m_iType == KD_SOUNDOBJ_SOUND2D)
      Update2DKnowingState(elapsedMs, playing);
    else if (m_iType == KD_SOUNDOBJ_SOUND3D)
      Update3DKnowingState(elapsedMs, false, playing);
    else
      Update(elapsedMs, false);
  }
  // Sends the priority when it differs from the one last sent.
  void SendPriority() {
    if (!m_bPriorityUnsent) return;
    if (!m_poVoice) return;
    if (m_fPriority != m_fSentPriority) {
      m_poVoice->SetPriority(m_fPriority);
      m_fSentPriority = m_fPriority;
    }
    m_bPriorityUnsent = false;
  }
  bool CategoryEnabled() const;
  bool HasVoice(const char* where) const;
  // Reads the category gain and switch this sound follows from the mixer.
  void ReadMixer();

  float m_fGain = 1.0f;
  float m_fFrequency = 0.0f;
  float m_fPriority = 0.0f;
  bool m_bFading = false;
  uint32_t m_uFadeDuration = 0;
  uint32_t m_uFadeElapsed = 0;
  float m_fFadeStart = 0.0f;
  float m_fFadeTarget = 0.0f;
  int32_t m_iCategory = 0;
  const WaveRecord* m_poWave = nullptr;
  ORV::ISound* m_poVoice = nullptr;
  CKD_SoundTemplate* m_poTemplate = nullptr;
  uint32_t m_uResumePosition = 0;
  bool m_bMutedByMixer = false;
  bool m_bStarted = false;
  float m_fAttenuator = 1.0f;
  int32_t m_iBaseFrequency = 22000;
  // The volume last sent: an unchanged volume is not sent again (the
  // device recomputes a voice's gains whenever its volume is set).
  float m_fSentVolume = -1.0f;
  // Likewise the priority (never negative, so -1 sends the first one).
  float m_fSentPriority = -1.0f;
  // Whether the priority may differ from the one sent (SetPriority without
  // a voice to send it to, or none sent yet), so that updates look at it
  // only then.
  bool m_bPriorityUnsent = true;
  // Whether the gain or the attenuator changed since the volume was last
  // made: the update makes and sends the volume again only then, while
  // fading and after a mixer change (it is unchanged otherwise).
  bool m_bVolumeChanged = true;
  // And the frequency its pitch was sent for (-1: none since the voice
  // was given its wave; the base frequency changes only then).
  float m_fSentFrequency = -1.0f;
  // What the sound last read from the mixer (ReadMixer), and the mixer
  // generation it read it at: read again when the generation moves.
  uint32_t m_uMixerSeen = CKD_Mixer::GetGeneration() - 1;
  float m_fMixerGain = 1.0f;
  bool m_bMixerEnabled = true;
  // A 2-D sound's state at its last two updates.
  bool m_bPlayingNow = false;
  bool m_bPlayingBefore = false;
};

// Inline: every playing sound runs them every frame.
inline bool CKD_Sound::StepVolume(uint32_t elapsedMs) {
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
  if (m_uMixerSeen != CKD_Mixer::GetGeneration()) ReadMixer();
  const float volume = m_fMixerGain * g * m_fAttenuator;
  if (volume != m_fSentVolume) {
    m_poVoice->SetVolume(volume);
    m_fSentVolume = volume;
  }
  // A volume that is no number is sent at every update, as it was made.
  m_bVolumeChanged = volume != volume;
  return stopped;
}

inline bool CKD_Sound::UpdateVolumeAndMixer(uint32_t elapsedMs, bool playing) {
  bool stopped = false;
  if (m_bFading || m_bVolumeChanged || m_uMixerSeen != CKD_Mixer::GetGeneration()) stopped = StepVolume(elapsedMs);

  // The mixer: a disabled category stops the sound, enabling it restarts
  // it. A sound of a template follows the template's category.
  const bool enabled = m_bMixerEnabled;
  if (enabled && !m_bMutedByMixer) return stopped;
  playing = playing && !stopped;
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

inline void CKD_Sound::Update2DKnowingState(uint32_t elapsedMs, bool playing) {
  m_bPlayingBefore = m_bPlayingNow;
  m_bPlayingNow = playing;
  if (m_bPlayingBefore && !m_bPlayingNow) m_uResumePosition = 0;
  UpdateVolumeAndMixer(elapsedMs, m_bPlayingNow);
}

inline void CKD_Sound::Update3DKnowingState(uint32_t elapsedMs, bool force, bool playing) {
  if (!m_bStarted && !force) return;
  Update3DStarted(elapsedMs, force, playing);
}

inline void CKD_Sound::Update3DStarted(uint32_t elapsedMs, bool force, bool playing) {
  // A sound the mixer stopped waits for its category instead of counting
  // as finished, so that enabling the category brings it back.
  if (!force && !m_bMutedByMixer && !playing) {
    m_bStarted = false;
    return;
  }
  UpdateVolumeAndMixer(elapsedMs, playing);
  // Position and velocity reached the voice when they were set (SetPos,
  // SetVel), and nothing else moves it: the update has none to send.
  SendPriority();
}

inline void CKD_Sound::UpdateKnowingState(uint32_t elapsedMs, bool playing) {
  if (m_iType != KD_SOUNDOBJ_SOUND2D && m_iType != KD_SOUNDOBJ_SOUND3D) {
    Update(elapsedMs, false);
    return;
  }
  if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return;
  UpdateByType(elapsedMs, playing);
}

inline void CKD_Sound::UpdateLooped(float gain, float hertz, uint32_t elapsedMs) {
  if (CKD_AudioManager::IsNoAudio() || !m_poVoice) {
    // Nothing reaches a voice: the calls in turn, each answering (and
    // reporting) as it does.
    if (!IsPlaying()) {
      Play();
      SetLooping(true);
    }
    const bool playing = IsPlaying();
    SetGain(gain, false);
    SetFreq(hertz);
    UpdateKnowingState(elapsedMs, playing);
    return;
  }
  bool playing = VoicePlaying();
  if (!playing) {
    Play();
    SetLooping(true);
    playing = VoicePlaying();
  }
  // The pitch goes first: the gain reaches the voice only in the update
  // that follows, and the update then sees the gain as just set.
  SendFrequency(hertz);
  if (gain != m_fGain) {
    m_fGain = gain;
    m_bVolumeChanged = true;
  }
  UpdateByType(elapsedMs, playing);
}
