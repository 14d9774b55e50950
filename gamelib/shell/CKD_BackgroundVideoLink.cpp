/*
 * Passes the play state, pause and resume on to the background's movie; without a background
 * nothing plays and both calls do nothing.
 */
#include "gamelib/shell/CKD_BackgroundVideoLink.h"

#include "gamelib/shell/CKD_BackgroundMng.h"

bool CKD_BackgroundVideoLink::IsPlaying() { return m_poBackground && m_poBackground->m_oVideo.IsRunning(); }

void CKD_BackgroundVideoLink::Pause() {
  if (m_poBackground) m_poBackground->m_oVideo.Pause();
}

void CKD_BackgroundVideoLink::Resume() {
  if (m_poBackground) m_poBackground->m_oVideo.Resume();
}
