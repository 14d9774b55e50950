/*
 * Hides the player's other views while the orbit page is open and puts them back on closing.
 * InitWindow opens the base view, saves the states and then turns the orbit camera on; CloseWindow
 * restores the states before the base closes.
 */
#include "gamelib/hud/pages/CKD_ZVOrbit.h"

#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

bool CKD_ZVOrbit::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  m_oStates.Clear();
  if (player) {
    player->SaveViewsState(&m_oStates, m_poMovie, CKD_ZViewsState::kHidden);
    m_bSaved = true;
  }
  if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) race->SetOrbitCamera(true);
  return opened;
}

void CKD_ZVOrbit::CloseWindow() {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  // m_bSaved ties one restore to one save, so a second close does not apply old states.
  if (player && m_bSaved) player->RestoreViewsState(&m_oStates);
  m_bSaved = false;
  CVOS_ZView::CloseWindow();
}

int CKD_ZVOrbit::OnTransition(SKD_ZTransition* transition) {
  if (transition && ZEqualNoCase(transition->name, "PCBTN_BACK"))
    if (IKD_RacePageRace* race = CKD_RacePageContext::Race()) race->SetOrbitCamera(false);
  return CVOS_ZView::OnTransition(transition);
}
