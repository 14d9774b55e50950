#include "gamelib/hud/gadgets/CKD_HudShowCycle.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"

void CKD_HudShowCycle::Request(CKD_ZPlacedObj* clip) {
  if (m_iState == 0 && clip) {
    KD_HudPlayClip(clip);
    m_fTimer = kShownTime;
    m_iState = 1;
    m_bJustStarted = true;
  } else if (m_iState == 2) {
    m_fTimer = kShownTime;
  }
}

void CKD_HudShowCycle::Step(CKD_ZPlacedObj* clip, float dt, bool hideNow) {
  if (CKD_HudContext::Get().showInfoInput > 32) Request(clip);
  const bool clipStopped = clip && KD_HudClipStopped(clip);
  // The queued play runs at the next frame: until the timeline moved, a
  // stopped clip is the one before the request.
  if (clip && !clipStopped) m_bJustStarted = false;
  const bool stopped = clipStopped && !m_bJustStarted;
  switch (m_iState) {
    case 1:
      if (stopped) m_iState = 2;
      break;
    case 2:
      m_fTimer -= dt;
      if (m_fTimer <= 0.0f || hideNow) {
        KD_HudPlayClip(clip);
        m_iState = 3;
        m_bJustStarted = true;
      }
      break;
    case 3:
      if (stopped) m_iState = 0;
      break;
    default:
      break;
  }
}
