#include "libs/sound/CKD_Sound2D.h"

#include "engine/runtime/XSound2D.h"
#include "libs/sound/CKD_AudioManager.h"

CKD_Sound2D::CKD_Sound2D() : CKD_Sound(KD_SOUNDOBJ_SOUND2D, ORV::CXSound2D::kClassId) {}

void CKD_Sound2D::Update(uint32_t elapsedMs, bool) {
  if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return;
  UpdateWith(elapsedMs, VoicePlaying());
}

void CKD_Sound2D::UpdateWith(uint32_t elapsedMs, bool playing) {
  if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return;
  m_bPlayingBefore = m_bPlayingNow;
  m_bPlayingNow = playing;
  if (m_bPlayingBefore && !m_bPlayingNow) m_uResumePosition = 0;
  UpdateVolumeAndMixer(elapsedMs, m_bPlayingNow);
}
