/*
 * Forwards playback questions and commands to the background manager's video layer, and lends that
 * layer to one outside video at a time. TakeOver and GiveBack form a pair around m_oSaved and
 * m_bTaken.
 */
#include "gamelib/shell/background/CKD_BackgroundVideoLink.h"

#include "gamelib/shell/background/CKD_BackgroundMng.h"

bool CKD_BackgroundVideoLink::IsPlaying() { return m_poBackground && m_poBackground->m_oVideo.IsRunning(); }

void CKD_BackgroundVideoLink::Pause() {
  if (m_poBackground) m_poBackground->m_oVideo.Pause();
}

void CKD_BackgroundVideoLink::Resume() {
  if (m_poBackground) m_poBackground->m_oVideo.Resume();
}

bool CKD_BackgroundVideoLink::TakeOver(const char* video, int32_t width, int32_t height) {
  if (!m_poBackground || !video || !video[0]) return false;
  // A second TakeOver before GiveBack keeps the first snapshot; saving again would record the
  // borrowed video as the state to restore.
  if (!m_bTaken) {
    m_poBackground->GetState(&m_oSaved);
    m_bWasPaused = m_poBackground->IsPaused();
  }
  m_bTaken = true;
  m_poBackground->m_oVideo.Stop();
  m_poBackground->Suspend();
  m_poBackground->Activate(CKD_BackgroundMng::eLayer_Video);
  m_poBackground->m_oVideo.SetVideo(video, false, width, height);
  // Paused, then resumed: the video layer starts the new video.
  if (!m_poBackground->IsPaused()) m_poBackground->Pause();
  m_poBackground->Resume();
  return m_poBackground->m_oVideo.IsAllocated();
}

void CKD_BackgroundVideoLink::GiveBack() {
  if (!m_bTaken || !m_poBackground) return;
  m_bTaken = false;
  m_poBackground->m_oVideo.Stop();
  m_poBackground->Suspend();
  m_poBackground->SetState(m_oSaved);
  if (!m_poBackground->IsPaused()) m_poBackground->Pause();
  // A background that was paused before the takeover stays paused after it.
  if (!m_bWasPaused) m_poBackground->Resume();
}
