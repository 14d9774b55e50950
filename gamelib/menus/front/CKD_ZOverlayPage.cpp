#include "gamelib/menus/front/CKD_ZOverlayPage.h"

#include "gamelib/menus/base/CVOS_ZView.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"

namespace {

ZViewFactory g_pfnOverlayViews = nullptr;

// The overlay's view is made here, never by the player's factories.
CKD_ZView* NoView(CKD_ZFlashFile*, const char*) { return nullptr; }

void SetVisible(CKD_ZFlashFile* movie, bool visible) {
  if (CKD_ZDisplayList* list = movie->GetDisplayList()) list->SetVisible(visible);
}

void LockNavigation(CKD_ZFlashFile* movie, bool locked) {
  if (CKD_ZNavigationMng* navigation = movie->GetNavigation()) navigation->SetLocked(locked);
}

}  // namespace

void SetOverlayViewFactory(ZViewFactory factory) { g_pfnOverlayViews = factory; }

void CKD_ZOverlayPage::Open() {
  if (m_poMovie || !m_poOwner || !m_poOwner->GetPlayer()) return;
  m_poPlayer = m_poOwner->GetPlayer();
  m_iMovieId = m_poPlayer->Load(m_pszMovieName, 0, &NoView, kDrawLayer, kDrawPlacement);
  m_poMovie = m_iMovieId ? m_poPlayer->LockFile(m_iMovieId) : nullptr;
  if (!m_poMovie) {
    if (m_iMovieId) m_poPlayer->Unload(m_iMovieId);
    m_iMovieId = 0;
    return;
  }
  m_poView = g_pfnOverlayViews ? g_pfnOverlayViews(m_poMovie, m_pszMovieName) : nullptr;
  if (!m_poView) m_poView = ORV::GMemNew<CVOS_ZView>(ORV::gmem, __FILE__, __LINE__, __func__, m_poMovie);
  m_poMovie->SetView(m_poView, 0);
  m_poMovie->SetInputEnabled(false);
  SetVisible(m_poMovie, false);
  LockNavigation(m_poMovie, true);
  m_oSaved.Clear();
  m_bShown = false;
}

void CKD_ZOverlayPage::Show() {
  if (m_bShown || !m_poMovie) return;
  m_bShown = true;
  m_poMovie->Rewind();
  SetVisible(m_poMovie, true);
  m_poMovie->SetInputEnabled(true);
  // The page underneath is locked here and given back its own lock by Hide
  // (read before the saved table locks it).
  CKD_ZNavigationMng* owner = m_poOwner->GetNavigation();
  m_bOwnerWasLocked = owner && owner->IsLocked();
  m_poPlayer->SaveViewsState(&m_oSaved, m_poMovie, CKD_ZViewsState::kNavigationLocked);
  if (owner) owner->SetLocked(true);
}

void CKD_ZOverlayPage::Hide() {
  if (!m_bShown || !m_poMovie) return;
  m_bShown = false;
  SetVisible(m_poMovie, false);
  LockNavigation(m_poMovie, true);
  m_poPlayer->RestoreViewsState(&m_oSaved);
  m_oSaved.Clear();
  if (CKD_ZNavigationMng* owner = m_poOwner->GetNavigation()) owner->SetLocked(m_bOwnerWasLocked);
}

void CKD_ZOverlayPage::Update() {
  if (!m_poMovie) return;
  // Hidden, it takes no key, whatever its timeline's labels or a table
  // restored over it say.
  if (!m_bShown) {
    LockNavigation(m_poMovie, true);
    return;
  }
  // The search shows progress only: it takes no navigation while shown.
  CKD_ZNavigationMng* navigation = m_poMovie->GetNavigation();
  if (navigation && !navigation->IsLocked() && m_poMovie->IsInputEnabled()) navigation->SetLocked(true);
  // Nor does the page underneath, whatever its timeline's labels say.
  if (CKD_ZNavigationMng* owner = m_poOwner->GetNavigation()) owner->SetLocked(true);
}

void CKD_ZOverlayPage::Close() {
  if (!m_poMovie) return;
  if (m_bShown) Hide();
  m_poPlayer->UnlockFile(m_iMovieId);
  // The movie releases its view when it goes.
  m_poPlayer->Unload(m_iMovieId);
  m_iMovieId = 0;
  m_poMovie = nullptr;
  m_poView = nullptr;
  m_poPlayer = nullptr;
}
