/*
 * Owns one wheel's wave forms, looping sounds and landing sound; the wave forms sit in a sparse
 * table mirrored by a compact list and only borrow their sounds, which are held in an array of
 * their own.
 */
#include "gamelib/raceaudio/VOS_CarWheelsSound.h"

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"

// Wave forms go first and let go of their sounds, so none still points at an instance when the
// second loop releases it.
VOS_CarWheelsSound::~VOS_CarWheelsSound() {
  for (auto& entry : m_apoForms)
    for (CKD_WaveForm*& w : entry) {
      if (w) w->ClearSound();
      delete w;
      w = nullptr;
    }
  for (int i = 0; i < m_iSounds; ++i) {
    m_apoSounds[i]->Stop();
    m_apoSounds[i]->Release();
  }
  if (m_poLanding) {
    m_poLanding->Stop();
    m_poLanding->Release();
  }
}

void VOS_CarWheelsSound::SetForm(int entry, int form, CKD_WaveForm* waveForm) {
  // The form is owned from the call on, even when refused: a bad or occupied place deletes it, so
  // the caller must not touch the pointer afterwards.
  if (!waveForm || entry < 0 || entry >= kTerrains || form < 0 || form >= kForms || m_apoForms[entry][form]) {
    delete waveForm;
    return;
  }
  m_apoForms[entry][form] = waveForm;
  // The list in table order, as the loops over the table met them.
  m_iForms = 0;
  for (auto& row : m_apoForms)
    for (CKD_WaveForm* w : row)
      if (w) m_apoFormList[m_iForms++] = w;
}

bool VOS_CarWheelsSound::SetSound(CKD_Sound* sound) {
  if (!sound) return false;
  // On false the caller still holds the sound and has to release it.
  if (m_iSounds >= kMaxSounds) {
    RaceAudio::Report("VOS_CarWheelsSound::SetSound", "max sounds already assigned");
    return false;
  }
  sound->SetLooping(true);
  m_apoSounds[m_iSounds++] = sound;
  return true;
}

void VOS_CarWheelsSound::SetID(int entry, int32_t terrain) {
  if (entry < 0 || entry >= kTerrains) {
    RaceAudio::Report("VOS_CarWheelsSound::SetID", "invalid Terrain index");
    return;
  }
  m_aiTerrainIds[entry] = terrain;
}

void VOS_CarWheelsSound::SetLandingSound(CKD_Sound* sound) {
  if (!sound) return;
  if (sound->GetType() != KD_SOUNDOBJ_SOUND3D) {
    RaceAudio::Report("VOS_CarWheelsSound::SetLandingSound", "not 3d landing sound");
    sound->Release();
    return;
  }
  if (m_poLanding) m_poLanding->Release();
  m_poLanding = static_cast<CKD_Sound3D*>(sound);
  m_poLanding->SetMaxDist(30.0f);
  m_poLanding->SetMinDist(3.0f);
  m_poLanding->SetLooping(false);
}

void VOS_CarWheelsSound::StopSounds() {
  for (int i = 0; i < m_iSounds; ++i) m_apoSounds[i]->Stop();
  if (m_poLanding) m_poLanding->Stop();
}
