#include "gamelib/menus/front/CVOS_ZVStartView.h"

#include <strings.h>

#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// One limit for every start page of the run.
float g_fStartIdleLimit = CVOS_ZVStartView::kIdleLimit;

CKD_ZInputMng* MenuInputOf(CKD_ZFlashFile* movie) {
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  return player ? player->GetInputMng() : nullptr;
}

}  // namespace

void CVOS_ZVStartView::SetIdleLimit(float seconds) { g_fStartIdleLimit = seconds; }

CVOS_ZVStartView::CVOS_ZVStartView(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  m_oQaMessage.SetActive(FrontServices().HasQaMarker());
  if (CKD_ZInputMng* input = MenuInputOf(movie)) input->SetEnabledOnlyDefPad(0);
  FrontServices().SetOnlyDefaultPad(0);
  RefreshPads();
}

void CVOS_ZVStartView::RefreshPads() {
  if (CKD_ZInputMng* input = MenuInputOf(m_poMovie))
    for (int pad = 0; pad < CKD_ZInputMng::kPads; ++pad) input->RefreshPadActions(pad);
  FrontServices().RefreshPadActions();
}

bool CVOS_ZVStartView::InitWindow(int initParameter) {
  m_fIdle = 0.0f;
  const bool result = CVOS_ZView::InitWindow(initParameter);
  // Every pad may press start: the one that does becomes the first.
  if (m_poNavigation) m_poNavigation->EnableAllPads(true);
  return result;
}

void CVOS_ZVStartView::RaiseStart() {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition("BTN_start", 60, nullptr);
}

bool CVOS_ZVStartView::OnInput(const SInputMessage* message) {
  m_fIdle = 0.0f;
  if (!message) return CVOS_ZView::OnInput(message);
  switch (message->action) {
    case CKD_ZInputMng::kOk:
    case CKD_ZInputMng::kStart:
      // The pressing pad takes slot 0 of the menu and game maps (and the
      // profile's menu device) before the game starts.
      FrontServices().TakeMenuPad(message->pad);
      if (CKD_ZInputMng* input = MenuInputOf(m_poMovie)) input->SetEnabledOnlyDefPad(0);
      FrontServices().SetOnlyDefaultPad(0);
      if (!m_oStart.ShowPressed(true)) RaiseStart();
      RefreshPads();
      return false;
    case CKD_ZInputMng::kCancel:
    case CKD_ZInputMng::kBack:
      FrontServices().RequestQuit();
      return false;
    default:
      return CVOS_ZView::OnInput(message);
  }
}

void CVOS_ZVStartView::Update(float dt) {
  m_fIdle += dt;
  if (m_fIdle >= g_fStartIdleLimit) {
    g_fStartIdleLimit = kIdleLimit;
    FrontServices().PostFlowEvent("ATTRACT", 1);
    m_fIdle = 0.0f;
  }
  const CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  const CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  const bool open = transitions && transitions->GetAcceptedIndex() < 0 && navigation &&
                    navigation->IsInputEnabled() && !navigation->IsLocked() && !navigation->IsSuspended();
  if (open) {
    // Any key of any pad pressed here starts the game; OK and start also
    // took the pad. A release (of the key that answered the quit question
    // over this page, say) or a repeat is no press, and cancel and back ask
    // the quit question instead.
    int presses = 0;
    if (CKD_ZInputMng* input = MenuInputOf(m_poMovie)) {
      input->Lock();
      for (int i = 0; i < input->GetMessageCount(); ++i) {
        const SInputMessage& m = input->GetMessage(i);
        if (!m.released && !m.repeat && m.action != CKD_ZInputMng::kCancel && m.action != CKD_ZInputMng::kBack)
          ++presses;
      }
      input->Unlock();
    }
    if (presses > 0) RaiseStart();
  }
  CVOS_ZView::Update(dt);
}

int CVOS_ZVStartView::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  const char* name = transition->name;
  if (strcasecmp(name, "BTN_start") == 0 || strcasecmp(name, "EXIT") == 0 || strcasecmp(name, "BACK_TO_MAIN") == 0) {
    g_fStartIdleLimit = kIdleLimit;
    return CVOS_ZView::OnTransition(transition);
  }
  return 0;
}

void CVOS_ZVStartView::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (RegisterObj(object)) return;
  if (m_oStart.Bind(object)) return;
  m_oQaMessage.Bind(object);
}
