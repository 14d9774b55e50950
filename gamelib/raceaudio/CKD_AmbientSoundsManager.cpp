/*
 * Starts, stops and scales the ambience stream from a per-frame update. SetEnabled only records
 * the wish; Update carries it out, counting down the start delay or stopping the stream. The gain
 * read after a start is the base that the tunnel factor scales. Release goes through the same stop
 * path before it hands the player back.
 */
#include "gamelib/raceaudio/CKD_AmbientSoundsManager.h"

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_StreamPlayer.h"

void CKD_AmbientSoundsManager::SetEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  if (!enabled) {
    // Enabling again after this waits the full start delay once more.
    m_iStartCounter = 0;
    m_bStarted = false;
  }
}

void CKD_AmbientSoundsManager::Update() {
  if (!m_poPlayer) return;
  if (!m_bEnabled) {
    if (m_poPlayer->IsPlaying()) {
      // Fading is switched off before Stop, so the stream does not fade out first.
      m_poPlayer->SetFading(false);
      m_poPlayer->SetfadeTime(0);
      m_poPlayer->Stop();
      m_bStarted = false;
      // The stream stops on the audio manager's update; bounded, so that a
      // device that never reports the stop cannot hang the frame.
      for (int i = 0; i < 10000 && m_poPlayer->IsPlaying(); ++i) CKD_AudioManager::PumpUpdate();
    }
    return;
  }
  if (m_bStarted) return;
  if (m_iStartCounter < m_iStartDelay) {
    ++m_iStartCounter;
    return;
  }
  m_poPlayer->SetPlayStyle(4);
  if (m_iSong >= 0) {
    int32_t seed = RaceAudio::CounterSeed();
    // Rounds a draw between 0 and 1 to an entry from 0 to 4: 0.5 gives 2.5, cut to 2. The two end
    // entries come up half as often as the others.
    m_iLastEntry = static_cast<int32_t>(Ran0(seed) * 4.0f + 0.5f);
    RaceAudio::Report("CKD_AmbientSoundsManager::Update", "ENTRY POINT %d", m_iLastEntry);
    m_poPlayer->Play(m_iSong, 0, m_iLastEntry);
    m_bStarted = true;
    m_fBaseGain = m_poPlayer->GetGain();
  }
}

void CKD_AmbientSoundsManager::SetCategory(int32_t category) {
  if (m_poPlayer) m_poPlayer->SetCategory(category);
}

void CKD_AmbientSoundsManager::SetTunnelFactor(float factor) {
  m_fTunnelFactor = factor;
  // Scales the stored base, not the current gain, so repeated calls do not add up: base 0.8 and
  // factor 0.5 stay at 0.4.
  if (m_poPlayer && m_poPlayer->IsPlaying()) m_poPlayer->SetGain(m_fBaseGain * factor);
}

void CKD_AmbientSoundsManager::Release() {
  m_bEnabled = false;
  m_iStartCounter = 0;
  m_bStarted = false;
  Update();
  if (!m_poPlayer) return;
  m_poPlayer->SetfadeTime(0);
  m_poPlayer->Stop();
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->DestroyStreamPlayer(m_poPlayer);
  // With the player null, a later Update or second Release returns early.
  m_poPlayer = nullptr;
}
