#include "gamelib/menus/race/CVOS_ZVWeekEndIntro.h"

#include "gamelib/menus/base/IKD_BackgroundVideo.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVWeekEndIntro::CVOS_ZVWeekEndIntro(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  OfferPcButton(kConfirm);
  m_aoPcButtons[kConfirm].SetVisible(false);
}

// Asked once: the flow leaves the page on the first, and a queue filled
// frame after frame would overflow while the page waits to go.
void CVOS_ZVWeekEndIntro::End() {
  if (m_bEnded) return;
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition("FMV_END", 60, nullptr);
  m_bEnded = true;
}

void CVOS_ZVWeekEndIntro::OnFrameLabel(const char* label) {
  if (label && ZEqualNoCase(label, "FRM_BTN")) m_bSkippable = true;
  CVOS_ZView::OnFrameLabel(label);
}

void CVOS_ZVWeekEndIntro::Update(float dt) {
  IKD_BackgroundVideo* video = IKD_BackgroundVideo::Instance();
  if (!(video && video->IsPlaying()) && !IsTransitionAccepted()) End();
  if (m_bSkippable) m_aoPcButtons[kConfirm].SetVisible(true);
  CVOS_ZView::Update(dt);
}

int CVOS_ZVWeekEndIntro::OnTransition(SKD_ZTransition* transition) {
  if (transition && m_bSkippable && ZEqualNoCase(transition->name, "PCBTN_CONFIRM")) {
    // Each confirm asks anew: an ask made while the flow was still entering
    // the intro's state may have gone unheard, and the intro must not stay.
    m_bEnded = false;
    End();
  }
  return CVOS_ZView::OnTransition(transition);
}
