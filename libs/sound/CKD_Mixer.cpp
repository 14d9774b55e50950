/*
 * Changes the state of the mixer's categories; an index outside 0..9 is ignored. A change of
 * volume, reference, attenuator or switch moves the shared generation count, which sounds compare
 * with the one they last saw to decide whether to read their gain again.
 */
#include "libs/sound/CKD_Mixer.h"

#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundReport.h"

void CKD_Mixer::SetMasterVolume(int category, float value) {
  MixerCategory* c = Category(category);
  if (!c || c->m_bLocked) return;
  NoteChange();
  if (value < 0.0f || value > 1.0f) SoundLib::Report("CKD_Mixer::SetMasterVolume", "out of range");
  c->m_fVolume = value;
}

void CKD_Mixer::SetMasterVolumeRef(int category, float value) {
  MixerCategory* c = Category(category);
  if (!c || c->m_bLocked) return;
  NoteChange();
  if (value < 0.0f || value > 1.0f) SoundLib::Report("CKD_Mixer::SetMasterVolumeRef", "out of range");
  c->m_fReference = value;
  // With the volume at 0.8, a reference of 0.5 brings the volume down to 0.5; raising the
  // reference later does not lift it back.
  if (c->m_fVolume > value) c->m_fVolume = value;
}

void CKD_Mixer::SetMasterVolumeAttenuator(int category, float value) {
  MixerCategory* c = Category(category);
  if (!c || c->m_bLocked) return;
  NoteChange();
  if (value < 0.0f || value > 1.0f) SoundLib::Report("CKD_Mixer::SetMasterVolumeAttenuator", "out of range");
  c->m_fAttenuator = value;
}

void CKD_Mixer::SetCategoryEnabled(int category, bool enabled) {
  // The lock is not consulted here: it holds back only the three gain setters.
  if (MixerCategory* c = Category(category)) {
    c->m_bEnabled = enabled;
    NoteChange();
  }
}

void CKD_Mixer::SetCategoryLocked(int category, bool locked) {
  if (MixerCategory* c = Category(category)) c->m_bLocked = locked;
}

void CKD_Mixer::SetSendGain(float gain) {
  // The send gain is no part of the category gain, so the generation stays put.
  if (gain == m_fSendGain) return;
  if (gain < 0.0f || gain > 1.0f) SoundLib::Report("CKD_Mixer::SetSendGain", "send gain out of range");
  m_fSendGain = gain;
}

void CKD_Mixer::SetSpeakerConfiguration(uint8_t configuration) {
  m_uSpeakers = configuration;
  if (CKD_AudioManager* manager = CKD_AudioManager::GetInstance()) manager->SetSpeakerConfig(configuration);
}
