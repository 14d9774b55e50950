/*
 * Runs the page in two stages told apart by m_bVideo: the background video, then a countdown.
 * During the first, an OK or start press raises PROCEED early, while the video's end raises it
 * with code 100 and sends the movie to FRM_end. The countdown then raises it once more with code
 * 60.
 */
#include "gamelib/menus/front/CVOS_ZVSplash.h"

#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVSplash::CVOS_ZVSplash(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  FrontServices().ClearScreenToBlack();
  FrontServices().SetMusicSelection(-1);
  m_poVideo = FrontServices().GetBackgroundVideo();
  // Set even when there is no video, so that Update still goes through the end-of-video step.
  m_bVideo = true;
  m_aoPcButtons[kConfirm].SetEnabled(m_bVideo);
}

// The video's end and the key press both check this, so neither raises PROCEED over a transition
// already accepted.
bool CVOS_ZVSplash::HasAcceptedTransition() const {
  const CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  return transitions && transitions->GetAcceptedIndex() >= 0;
}

void CVOS_ZVSplash::Raise(int code) {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition("PROCEED", code, nullptr);
}

void CVOS_ZVSplash::Update(float dt) {
  if (m_poMovie && !m_poMovie->IsInputEnabled()) {
    if (m_poVideo && !m_bPausedByPage) {
      m_poVideo->Pause();
      // Remembers that the pause came from here, so it is made once and undone when input returns.
      m_bPausedByPage = true;
    }
    return;
  }
  if (m_bPausedByPage) {
    if (m_poVideo) m_poVideo->Resume();
    m_bPausedByPage = false;
  }
  // The video's end once: a page that never had one ends the same way.
  if (m_bVideo && !(m_poVideo && m_poVideo->IsPlaying()) && !HasAcceptedTransition()) {
    Raise(100);
    if (CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr)
      if (CKD_ZActionGoToLabel* go = player->GetFactory().NewGoToLabelAction(nullptr)) {
        go->SetLabel("FRM_end");
        m_poMovie->QueueAction(go);
      }
    m_poVideo = nullptr;
    m_bVideo = false;
  }
  if (!m_bVideo && !m_bCountdownDone) {
    m_fCountdown -= dt;
    if (m_fCountdown < 0.0f) {
      m_bCountdownDone = true;
      Raise(60);
    }
  }
  CVOS_ZView::Update(dt);
}

bool CVOS_ZVSplash::OnInput(const SInputMessage* message) {
  if (m_bVideo && message && (message->action == CKD_ZInputMng::kOk || message->action == CKD_ZInputMng::kStart)) {
    if (!HasAcceptedTransition()) Raise(60);
    return false;
  }
  return CVOS_ZView::OnInput(message);
}
