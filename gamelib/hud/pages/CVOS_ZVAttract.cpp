/*
 * Runs the demo until a button, a pad change or the time limit ends it. The constructor notes
 * which pads have no device, and Update compares against that. InitWindow clears the timer and
 * flags before it first calls StartRun, and the three ways to end all go through EndDemo.
 */
#include "gamelib/hud/pages/CVOS_ZVAttract.h"

#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/IKD_RacePageInput.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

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
  m_bRunStarted = false;
  StartRun();
  return opened;
}

void CVOS_ZVAttract::StartRun() {
  // Nobody watches a grid show or a formation lap: the demo counts down
  // from the grid as soon as the page is up (or as soon as it has a race).
  if (m_bRunStarted) return;
  // Without a race the flag stays false, so Update tries again each frame until one exists.
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) {
    race->StartDemoRun();
    m_bRunStarted = true;
  }
}

void CVOS_ZVAttract::EndDemo() {
  if (m_bEnded) return;
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // The flag is set only when the transition is accepted, so a refused request can be made again
  // by a later call.
  if (transitions && transitions->AddTransition("ENDRACE", 60, nullptr)) m_bEnded = true;
}

void CVOS_ZVAttract::Update(float dt) {
  StartRun();
  bool padChanged = false;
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
