/*
 * Asks for the END_RACE transition when a countdown runs out or when the confirm button arrives as
 * a transition. The constructor sets the countdown from the page context, and Update runs it down
 * before the base update.
 */
#include "gamelib/hud/pages/CVOS_ZVEndRace.h"

#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// Compares without regard to ASCII case and needs a non-null name. The terminator is compared too,
// so "PCBTN" fails at its end against '_'.
bool EndRaceIsConfirm(const char* name) {
  static const char kConfirm[] = "pcbtn_confirm";
  for (int i = 0;; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kConfirm[i]) return false;
    if (!c) return true;
  }
}

}  // namespace

CVOS_ZVEndRace::CVOS_ZVEndRace(CKD_ZFlashFile* movie) : CRXAfterRaceCamera(movie) {
  const SKD_RacePageContext& context = CKD_RacePageContext::Get();
  // Challenges and tutorials go straight on.
  m_fWait = context.gameMode == 6 || context.gameMode == 7 ? 0.0f : context.endRaceWait;
}

void CVOS_ZVEndRace::RequestEndRace() {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition("END_RACE", 60, nullptr);
}

void CVOS_ZVEndRace::Update(float dt) {
  if (!m_bRequested) {
    m_fWait -= dt;
    // With a starting wait of 0 this already holds on the first Update.
    if (m_fWait <= 0.0f) {
      RequestEndRace();
      m_bRequested = true;
    }
  }
  CRXAfterRaceCamera::Update(dt);
}

int CVOS_ZVEndRace::OnTransition(SKD_ZTransition* transition) {
  if (transition && EndRaceIsConfirm(transition->name)) {
    RequestEndRace();
    return 0;
  }
  return CRXAfterRaceCamera::OnTransition(transition);
}
