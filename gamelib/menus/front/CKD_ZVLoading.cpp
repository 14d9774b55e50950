/*
 * Holds a loading screen until the render side has moved on, then continues or waits for a press.
 * OnTransition starts the wait by recording the player's buffer index, and Update polls
 * IsWaitOver, which compares that index with the current one. Both ways out, the confirm button's
 * transition and the automatic one, queue the same event through QueueEvent. The constructor and
 * destructor raise and lower the application's loading-screen count as a pair.
 */
#include "gamelib/menus/front/CKD_ZVLoading.h"

#include <strings.h>

#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

int CurrentBufferIndexOf(CKD_ZFlashFile* movie) {
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  const std::atomic<int>* index = player ? player->GetBufferIndexPointer() : nullptr;
  return index ? index->load() : -1;
}

}  // namespace

CKD_ZVLoading::CKD_ZVLoading(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  FrontServices().SetLoadingScreenFlag(true);
  if (CKD_ZTransitionMng* transitions = movie ? movie->GetTransitionMng() : nullptr)
    transitions->SetExitAnimations(false);
  m_aoPcButtons[kConfirm].Hide();
  // Once shown, confirm is the page's one button: it takes the focus (lit
  // by the movie), so the player sees what Return presses.
  m_aoPcButtons[kConfirm].SetShortcutFocusable(true);
  m_oLoading.SetActive(true);
  // The units follow the options, as the track-loading screen's do.
  m_oUnit.SetId("MEASURE_UNITS", FrontServices().UsesImperialUnits() ? 5 : 4);
  FrontServices().AddLoadingScreen(1);
}

CKD_ZVLoading::~CKD_ZVLoading() {
  FrontServices().AddLoadingScreen(-1);
  FrontServices().SetLoadingScreenFlag(false);
}

void CKD_ZVLoading::QueueEvent(const char* name) {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition(name, 60, nullptr);
}

int CKD_ZVLoading::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  if (strcasecmp(transition->name, "ZMODE_TRM_ONLYR") == 0) {
    // Recorded as the wait starts, for IsWaitOver to compare: with 0 recorded, the wait goes on
    // while the index is still 0 and ends once it reads 1. On the application's own thread it ends
    // without a change.
    m_iCapturedIndex = CurrentBufferIndexOf(m_poMovie);
    m_bWaiting = true;
  }
  if (strcasecmp(transition->name, "MOVIEEND") == 0) return 0;
  if (transition->IsForInterface(&m_aoPcButtons[kConfirm])) {
    QueueEvent("ZMODE_NORMAL");
    return 0;
  }
  return CVOS_ZView::OnTransition(transition);
}

bool CKD_ZVLoading::IsWaitOver() const {
  // Still on the render side's old buffer, and not the application's own
  // thread: the render-only advance has not let go yet.
  const bool held = m_iCapturedIndex == CurrentBufferIndexOf(m_poMovie) && !FrontServices().IsApplicationThread();
  return m_bWaiting && !held;
}

void CKD_ZVLoading::Update(float dt) {
  if (IsWaitOver()) {
    // Cleared first, so that the branch below runs once for each wait and not on every later
    // update.
    m_bWaiting = false;
    m_oLoading.SetActive(false);
    CKD_ZOTextButton& confirm = m_aoPcButtons[kConfirm];
    // A movie without a confirm button goes on by itself in any mode, since the player would have
    // nothing to press.
    if (confirm.GetPlacedObj() && !GoesOnByItself(FrontServices().GetGameMode())) {
      ShowConfirm();
    } else {
      QueueEvent("ZMODE_NORMAL");
    }
  }
  CVOS_ZView::Update(dt);
}

void CKD_ZVLoading::ShowConfirm() {
  CKD_ZOTextButton& confirm = m_aoPcButtons[kConfirm];
  confirm.SetEnabled(true);
  confirm.Show();
  if (CKD_ZNavigationObj* button = confirm.GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(button);
}

void CKD_ZVLoading::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oLoading.Bind(object) || m_oUnit.Bind(object)) return;
  CVOS_ZView::ViewRegisterObj(object);
}
