/*
 * Keeps the wait overlay's movie loaded and switches it between shown and hidden. StartWait and
 * CloseNow work as a pair: the first saves the state of the other movies in m_oViewsState, the
 * second restores and clears it. If the movie could not be loaded, m_bShown still follows the
 * calls, but there is nothing to see.
 */
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"

#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"

namespace {

// The overlay's view is made here, never by the player's factories.
CKD_ZView* OLWaitNoView(CKD_ZFlashFile*, const char*) { return nullptr; }

void OLWaitSetVisible(CKD_ZFlashFile* movie, bool visible) {
  if (CKD_ZDisplayList* list = movie->GetDisplayList()) list->SetVisible(visible);
}

void OLWaitLockNavigation(CKD_ZFlashFile* movie, bool locked) {
  if (CKD_ZNavigationMng* navigation = movie->GetNavigation()) navigation->SetLocked(locked);
}

}  // namespace

CKD_OLBaseViewHelper::CKD_OLBaseViewHelper(const char* movieName, ONLINE::OnlineManagerBase* manager)
    : m_pszMovieName(movieName), m_poManager(manager) {}

CKD_OLBaseViewHelper::~CKD_OLBaseViewHelper() { Uninit(); }

// A second call does nothing until Uninit has run. That also holds after a failed load: the helper
// counts as initialised and the load is not tried again.
void CKD_OLBaseViewHelper::Init(CKD_ZPlayer* player) {
  if (!player || m_bInitialised) return;
  m_poPlayer = player;
  m_iMovieId = player->Load(m_pszMovieName, 0, &OLWaitNoView, CKD_ZVOLWaitDialog::kDrawLayer,
                            CKD_ZVOLWaitDialog::kDrawPlacement);
  m_poWaitMovie = m_iMovieId ? player->LockFile(m_iMovieId) : nullptr;
  if (m_poWaitMovie) {
    m_poWaitView = ORV::GMemNew<CKD_ZVOLWaitDialog>(ORV::gmem, __FILE__, __LINE__, __func__, m_poWaitMovie, true);
    if (m_poWaitView) m_poWaitMovie->SetView(m_poWaitView, 0);
    HideMovie();
  }
  m_oViewsState.Clear();
  m_bInitialised = true;
}

void CKD_OLBaseViewHelper::Uninit() {
  if (m_poPlayer && m_iMovieId) {
    // Undoes the LockFile of Init before the movie is unloaded.
    m_poPlayer->UnlockFile(m_iMovieId);
    // The movie releases its view when it goes.
    m_poPlayer->Unload(m_iMovieId);
  }
  m_iMovieId = 0;
  m_poWaitMovie = nullptr;
  m_poWaitView = nullptr;
  m_poPlayer = nullptr;
  m_bShown = false;
  m_bInitialised = false;
}

// Does not test m_poWaitMovie, so callers must have checked it.
void CKD_OLBaseViewHelper::HideMovie() {
  m_poWaitMovie->SetInputEnabled(false);
  OLWaitSetVisible(m_poWaitMovie, false);
  OLWaitLockNavigation(m_poWaitMovie, true);
}

void CKD_OLBaseViewHelper::StartWait() {
  // Saving again while shown would overwrite the other movies' state with the locked one, and
  // closing would then leave their navigation locked.
  if (m_bShown) return;
  m_bShown = true;
  if (!m_poWaitMovie) return;
  OLWaitSetVisible(m_poWaitMovie, true);
  m_poWaitMovie->SetInputEnabled(true);
  // The remembered value overrides the enabling just above: an overlay that was closed with its
  // input off comes back with it off.
  if (m_bInputRemembered) {
    m_poWaitMovie->SetInputEnabled(m_bRememberedInput);
    m_bInputRemembered = false;
  }
  OLWaitLockNavigation(m_poWaitMovie, false);
  if (m_poPlayer) m_poPlayer->SaveViewsState(&m_oViewsState, m_poWaitMovie, CKD_ZViewsState::kNavigationLocked);
}

void CKD_OLBaseViewHelper::CloseNow() {
  m_bShown = false;
  if (m_poWaitMovie) {
    // Only the first close after a show records the input state. A second one would read the false
    // that HideMovie has set and lose the real value.
    if (!m_bInputRemembered) {
      m_bRememberedInput = m_poWaitMovie->IsInputEnabled();
      m_bInputRemembered = true;
    }
    HideMovie();
  }
  if (m_poPlayer) m_poPlayer->RestoreViewsState(&m_oViewsState);
  m_oViewsState.Clear();
}

void CKD_OLBaseViewHelper::RequestClose(bool /*force*/) {
  if (m_bShown) CloseNow();
}

// This only ever opens the overlay. When the manager stops waiting, it returns false and leaves
// the overlay up, so closing it is the caller's task. A missing manager counts as not waiting.
bool CKD_OLBaseViewHelper::HandleWaitState() {
  const uint32_t state = m_poManager ? m_poManager->GetWaitState() : 0;
  if (state == 0) return false;
  ONLINE::OnlineLog("Online-HandleWaitState:%u\n", state);
  StartWait();
  return true;
}

void CKD_OLBaseViewHelper::AddListener(IObject* listener) {
  if (m_poWaitView) m_poWaitView->AddListener(listener);
}

void CKD_OLBaseViewHelper::RemoveListener(IObject* listener) {
  if (m_poWaitView) m_poWaitView->RemoveListener(listener);
}
