/*
 * Stages a result page in two steps: InitWindow hides the movie, places the camera and pauses the
 * race, then the first Update that finds a display list reveals the movie.
 */
#include "gamelib/menus/results/CVOS_ZVResultBackground.h"

#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"

bool CVOS_ZVResultBackground::InitWindow(int initParameter) {
  const bool result = CVOS_ZView::InitWindow(initParameter);
  if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetVisible(false);
  // Reset on every opening, so a page opened again gets its reveal again.
  m_bShown = false;
  if (CAbsRace* race = s_poRace) {
    if (CKD_RaceViewManger* views = race->GetRaceViewManager()) {
      views->SelectCameraByName(kBackgroundCamera);
      views->UpdateFrame(kCameraStep);
    }
    race->SetPause(true, 1);
  }
  return result;
}

void CVOS_ZVResultBackground::Update(float dt) {
  if (!m_bShown && m_poMovie && m_poMovie->GetDisplayList()) {
    m_poMovie->GetDisplayList()->SetVisible(true);
    m_bShown = true;
  }
  CVOS_ZView::Update(dt);
}
