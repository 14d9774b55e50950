/*
 * Starts listening to the race after the layout has opened and stops before it closes; the
 * destructor stops as well, for a page destroyed while still open.
 */
#include "gamelib/hud/pages/CRXAfterRaceCamera.h"

#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"

CRXAfterRaceCamera::~CRXAfterRaceCamera() { KD_RacePageStopListening(this, m_poRaceListened); }

bool CRXAfterRaceCamera::InitWindow(int initParameter) {
  const bool opened = CKD_Layout::InitWindow(initParameter);
  KD_RacePageListen(this, m_poRaceListened);
  return opened;
}

void CRXAfterRaceCamera::CloseWindow() {
  KD_RacePageStopListening(this, m_poRaceListened);
  CKD_Layout::CloseWindow();
}
