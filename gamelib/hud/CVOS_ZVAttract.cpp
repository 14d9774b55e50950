/*
 * Runs the attract demo and ends it through the "ENDRACE" transition. Update releases the race's
 * start waits and counts the time; a full count, a changed pad or the OK or start button leads to
 * EndDemo, which m_bEnded limits to one accepted transition per opening.
 */
#include "gamelib/hud/CVOS_ZVAttract.h"

#include "gamelib/hud/CKD_RacePageContext.h"
#include "gamelib/hud/IKD_RacePageInput.h"
#include "gamelib/hud/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// Without an input interface every pad counts as missing.
bool AttractNoDevice(int32_t pad) {
  IKD_RacePageInput* input = CKD_RacePageContext::Get().input;
  return !input || !input->IsMapDeviceConnected(pad);
}

}  // namespace

CVOS_ZVAttract::CVOS_ZVAttract(CKD_ZFlashFile* movie) : CKD_GameMain(movie) {
  for (int pad = 0; pad < kPads; ++pad) m_abNoDevice[pad] = AttractNoDevice(pad);
}

bool CVOS_ZVAttract::InitWindow(int initParameter) {
  const bool opened = CKD_GameMain::InitWindow(initParameter);
  m_fIdle = 0.0f;
  m_bEnded = false;
  return opened;
}

void CVOS_ZVAttract::EndDemo() {
  if (m_bEnded) return;
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // Marked as ended only when the transition was accepted, so a refused one can be asked for
  // again.
  if (transitions && transitions->AddTransition("ENDRACE", 60, nullptr)) m_bEnded = true;
}

void CVOS_ZVAttract::Update(float dt) {
  // Nobody watches a grid show: the demo's start waits give way at once.
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) {
    const int32_t state = race->GetRaceState();
    if (state == IKD_RacePageRace::kStateGridPage) race->SetStartTrigger(IKD_RacePageRace::kTriggerGridViewOpened);
    if (state == IKD_RacePageRace::kStateOnGrid) race->SetStartTrigger(IKD_RacePageRace::kTriggerGoSignal);
  }
  bool padChanged = false;
  // Compared with the state at construction, which is not updated here: a changed pad keeps asking
  // on every frame.
  for (int pad = 0; pad < kPads; ++pad) padChanged = padChanged || AttractNoDevice(pad) != m_abNoDevice[pad];
  m_fIdle += dt;
  if (padChanged || m_fIdle > kDemoSeconds) {
    m_fIdle = 0.0f;
    EndDemo();
  }
  CKD_GameMain::Update(dt);
}

bool CVOS_ZVAttract::OnInput(const SInputMessage* message) {
  if (message && !message->released && (message->action == kOkButton || message->action == kStartButton)) EndDemo();
  return CKD_GameMain::OnInput(message);
}
