/*
 * Carries one tab's page movie from loading to unloading, using the player of the container's own
 * movie. Construction registers the tab, Open loads the page and leaves it hidden and inactive,
 * and the edit methods switch the page's navigation through SetActive once the page has agreed.
 * Close forgets the page and its movie id, which lets a later Open load it again. The container
 * must still exist when the handler is destroyed, because Close goes through it.
 */
#include "gamelib/menus/base/CKD_ZTabHandler.h"

#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Report.h"

CKD_ZTabHandler::CKD_ZTabHandler(int index, const char* pageMovie, const char* tabButton, CKD_ZVContainer* container,
                                 const char* labelName, const char* labelKey, uint16_t labelColumn)
    : m_pszPageMovie(pageMovie), m_poContainer(container) {
  if (labelKey) m_oLabel.SetId(labelKey, labelColumn);
  if (container) container->AddTab(index, tabButton, this, labelName, m_oLabel);
}

CKD_ZTabHandler::CKD_ZTabHandler(int index, const char* pageMovie, const char* tabButton, CKD_ZVContainer* container)
    : m_pszPageMovie(pageMovie), m_poContainer(container) {
  if (container) container->AddTab(index, tabButton, this);
}

// The qualified call runs this class's Close; an override in a derived class is not reached from
// here.
CKD_ZTabHandler::~CKD_ZTabHandler() { CKD_ZTabHandler::Close(); }

void CKD_ZTabHandler::Open() {
  CKD_ZFlashFile* movie = m_poContainer ? m_poContainer->GetFlashFile() : nullptr;
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  if (player && m_pszPageMovie && !m_iMovieId) {
    m_iMovieId = player->Load(m_pszPageMovie, m_iInitParameter, s_pfnPageFactory, 1, 0);
    CKD_ZFlashFile* page = m_iMovieId ? player->GetFlashFile(m_iMovieId) : nullptr;
    // Only a tab page can be a tab's page.
    m_poPage = page ? dynamic_cast<CKD_ZVTabView*>(page->GetView()) : nullptr;
    // The movie id is kept even without a tab page, so Close still unloads the movie.
    if (m_iMovieId && !m_poPage) ORV::Report("CKD_ZTabHandler::Open: \"%s\" has no tab page", m_pszPageMovie);
  }
  if (m_poPage) {
    m_poPage->SetOwner(m_poContainer);
    m_poPage->DeactivateControls();
    m_poPage->SetShown(true);
    if (m_poPage->GetFlashFile()) m_poPage->GetFlashFile()->SetInputEnabled(true);
  }
  // m_bActive starts out true, so on the first Open this passes the equality check in SetActive
  // and really clears the focus and turns the navigation off.
  SetActive(false);
  if (m_poPage) {
    m_poPage->SetShown(false);
    if (m_poPage->GetFlashFile()) m_poPage->GetFlashFile()->SetInputEnabled(false);
  }
}

void CKD_ZTabHandler::Close() {
  CKD_ZFlashFile* movie = m_poContainer ? m_poContainer->GetFlashFile() : nullptr;
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  if (player && m_iMovieId) player->Unload(m_iMovieId);
  m_iMovieId = 0;
  m_poPage = nullptr;
}

bool CKD_ZTabHandler::BeginEdit() {
  if (m_poPage) {
    m_poPage->ShowPcButtons();
    if (!m_poPage->BeginEdit()) return false;
  }
  SetActive(true);
  return true;
}

bool CKD_ZTabHandler::ConfirmEdit() {
  // A page that refuses leaves the tab active, and the container then stays in edit mode.
  if (m_poPage && !m_poPage->ConfirmEdit()) return false;
  SetActive(false);
  return true;
}

bool CKD_ZTabHandler::CancelEdit() {
  if (m_poPage && !m_poPage->CancelEdit()) return false;
  SetActive(false);
  return true;
}

void CKD_ZTabHandler::SetActive(bool active) {
  if (active == m_bActive) return;
  CKD_ZNavigationMng* nav = m_poPage && m_poPage->GetFlashFile() ? m_poPage->GetFlashFile()->GetNavigation() : nullptr;
  if (nav) {
    if (!active) nav->ClearFocus();
    nav->SetInputEnabled(active);
  }
  m_bActive = active;
}

void CKD_ZTabHandler::ShowPage(bool show) {
  if (!m_poPage) return;
  // Both tests read IsShown before SetShown changes it, so the PC buttons and OnHide run only on a
  // real change of visibility.
  if (show && !m_poPage->IsShown()) m_poPage->ShowPcButtons();
  if (!show && m_poPage->IsShown()) m_poPage->OnHide();
  m_poPage->SetShown(show);
  if (m_poPage->GetFlashFile()) m_poPage->GetFlashFile()->SetInputEnabled(show);
}

void CKD_ZTabHandler::SetNavigationLocked(bool locked) {
  CKD_ZNavigationMng* nav = m_poPage && m_poPage->GetFlashFile() ? m_poPage->GetFlashFile()->GetNavigation() : nullptr;
  if (nav) nav->SetLocked(locked);
}

int CKD_ZTabHandler::ForwardTransition(SKD_ZTransition* transition) {
  return m_poPage ? m_poPage->OnTransition(transition) : 0;
}

void CKD_ZTabHandler::SetAlignment(float x, float y) {
  if (m_poPage) m_poPage->SetAlignment(x, y);
}
