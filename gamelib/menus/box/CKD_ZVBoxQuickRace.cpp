/*
 * Names and plugs in the four buttons of the quick race box, then lets the base view run it.
 * Update and OnTransition share BoxEntryFocus: a transition the base accepts is noted there, and
 * after the next InitWindow Update restores the focus from it.
 */
#include "gamelib/menus/box/CKD_ZVBoxQuickRace.h"

#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/box/BoxEntryFocus.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

CKD_ZVBoxQuickRace::CKD_ZVBoxQuickRace(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kButtons; ++i) {
    m_aoButtons[i].SetName(kButtonNames[i]);
    m_aoButtons[i].SetTextName("TXT_menu");
    m_aoButtons[i].SetTextKey("BOX_QUICKRACE_BUTTON_TEXT", static_cast<uint16_t>(i));
    AddPlugin(&m_aoButtons[i]);
  }
  OfferPcButton(kBack);
  if (IKD_BoxCamera* camera = IKD_BoxCamera::Instance()) camera->TeleportCameraTo("Race");
}

bool CKD_ZVBoxQuickRace::InitWindow(int initParameter) {
  m_bEntryFocused = false;
  return CVOS_ZView::InitWindow(initParameter);
}

void CKD_ZVBoxQuickRace::Update(float dt) {
  // Tried on each update until Restore reports success, then left alone so that it does not fight
  // the player's own moves.
  if (!m_bEntryFocused) m_bEntryFocused = BoxEntryFocus::Restore(m_poNavigation, m_aoButtons, kButtons);
  CVOS_ZView::Update(dt);
}

int CKD_ZVBoxQuickRace::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer != 0) BoxEntryFocus::Note(transition, m_aoPcButtons[kBack].GetPlacedObj(), m_aoButtons, kButtons);
  if (answer != 0 && transition && ZEqualNoCase(transition->name, "Btn_race")) return 1;
  return answer;
}
