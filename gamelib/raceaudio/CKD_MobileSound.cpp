/*
 * Plays a looping sound at a position its owner writes into it: Start sets gain, range and place
 * before it plays, and Update moves the sound while it is heard. Without a sound or a target
 * neither does anything.
 */
#include "gamelib/raceaudio/CKD_MobileSound.h"

#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_Sound3D.h"

void CKD_MobileSound::Start() {
  if (!m_poSound || m_poSound->IsPlaying() || m_iTarget < 0) return;
  m_poSound->SetGain(m_fAttenuator, false);
  // The cast is valid for 3D sounds alone; other types play without range or place.
  if (m_poSound->GetType() == KD_SOUNDOBJ_SOUND3D) {
    auto* s3 = static_cast<CKD_Sound3D*>(m_poSound);
    s3->SetMaxDist(m_fMaxDist);
    s3->SetMinDist(m_fMinDist);
    s3->SetPos(m_afPosition[0], m_afPosition[1], m_afPosition[2]);
  }
  m_poSound->SetLooping(true);
  m_poSound->Play();
}

void CKD_MobileSound::Stop() {
  if (m_poSound && m_poSound->IsPlaying()) m_poSound->Stop();
}

bool CKD_MobileSound::IsPlaying() const { return m_poSound && m_poSound->IsPlaying(); }

void CKD_MobileSound::Update() {
  if (!IsPlaying() || m_iTarget < 0) return;
  m_poSound->SetGain(m_fAttenuator, false);
  if (m_poSound->GetType() == KD_SOUNDOBJ_SOUND3D)
    static_cast<CKD_Sound3D*>(m_poSound)->SetPos(m_afPosition[0], m_afPosition[1], m_afPosition[2]);
  m_poSound->Update(0, false);
}
