/*
 * Counts the notice's time down in Update and then raises PROCEED a single time, with m_bRaised
 * blocking repeats on later frames.
 */
#include "gamelib/menus/front/CVOS_ZVLegals.h"

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVLegals::CVOS_ZVLegals(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {}

void CVOS_ZVLegals::Update(float dt) {
  // Returning here skips the base update as well as the count.
  if (m_poMovie && !m_poMovie->IsInputEnabled()) return;
  m_fCountdown -= dt;
  if (m_fCountdown < 0.0f && !m_bRaised) {
    m_bRaised = true;
    if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
      transitions->AddTransition("PROCEED", 60, nullptr);
  }
  CVOS_ZView::Update(dt);
}

void CVOS_ZVLegals::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (RegisterObj(object)) return;
  m_oLegal.Bind(object);
}
