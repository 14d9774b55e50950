/*
 * Keeps the page registered with the race's notifier from InitWindow until CloseWindow, or until
 * destruction if it was never closed.
 */
#include "gamelib/hud/CRXAfterRaceCamera.h"

#include "gamelib/hud/CKD_RacePageContext.h"
#include "gamelib/hud/IKD_RacePageRace.h"

CRXAfterRaceCamera::~CRXAfterRaceCamera() {
  if (m_poRaceListened) m_poRaceListened->RemoveListener(this);
}

bool CRXAfterRaceCamera::InitWindow(int initParameter) {
  const bool opened = CKD_Layout::InitWindow(initParameter);
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) {
    m_poRaceListened = race->GetNotifier();
    if (m_poRaceListened) m_poRaceListened->AddListener(this);
  }
  return opened;
}

void CRXAfterRaceCamera::CloseWindow() {
  if (m_poRaceListened) m_poRaceListened->RemoveListener(this);
  // Cleared so that the destructor does not remove the listener a second time.
  m_poRaceListened = nullptr;
  CKD_Layout::CloseWindow();
}
