/*
 * Runs the time attack box with the button names and texts of CKD_ZVBox. OnTransition passes a
 * press to the base view, notes it for the focus restore in Update, and on "Btn_race" sets
 * m_bLeaving. From then on OnTransition answers 0, and OnTransitionEnd hands the flag to
 * KD_BoxPostGo; InitWindow clears it again.
 */
#include "gamelib/menus/box/CKD_ZVBoxTimeAttack.h"

#include "gamelib/menus/box/BoxEntryFocus.h"
#include "gamelib/menus/box/BoxTransitions.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

CKD_ZVBoxTimeAttack::CKD_ZVBoxTimeAttack(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < CKD_ZVBox::kButtons; ++i) {
    m_aoButtons[i].SetName(CKD_ZVBox::kButtonNames[i]);
    m_aoButtons[i].SetTextName("TXT_menu");
    m_aoButtons[i].SetTextKey("BOX_MENU", static_cast<uint16_t>(i));
  }
  // All buttons are named above so that the enum still indexes the array, but only these five are
  // plugged in.
  for (CKD_ZVBox::eButton b :
       {CKD_ZVBox::kRace, CKD_ZVBox::kEngineer, CKD_ZVBox::kBikeSet, CKD_ZVBox::kTrack, CKD_ZVBox::kOptions})
    AddPlugin(&m_aoButtons[b]);
  m_oWeather.SetTakeMovieText(true);
  m_aoButtons[CKD_ZVBox::kRace].SetEnabled(true);
  for (ePcButton b : {kConfirm, kBack}) OfferPcButton(b);
}

bool CKD_ZVBoxTimeAttack::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  m_bLeaving = false;
  m_bEntryFocused = false;
  m_oAdvice.Refresh();
  return opened;
}

void CKD_ZVBoxTimeAttack::Update(float dt) {
  if (!m_bEntryFocused) m_bEntryFocused = BoxEntryFocus::Restore(m_poNavigation, m_aoButtons, CKD_ZVBox::kButtons);
  CVOS_ZView::Update(dt);
}

bool CKD_ZVBoxTimeAttack::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oAdvice.Bind(object) || m_oWeather.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

int CKD_ZVBoxTimeAttack::OnTransition(SKD_ZTransition* transition) {
  if (m_bLeaving) return 0;
  // Taken before the base view handles the transition, so it tells who was in charge when the
  // press arrived.
  const bool inCharge = KD_BoxInCharge(m_poMovie);
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !inCharge || !transition) return answer;
  BoxEntryFocus::Note(transition, m_aoPcButtons[kBack].GetPlacedObj(), m_aoButtons, CKD_ZVBox::kButtons);
  if (ZEqualNoCase(transition->name, "Btn_race")) {
    // Locking the navigation keeps the focus from moving while the box is being left.
    if (m_poNavigation) m_poNavigation->SetLocked(true);
    m_bLeaving = true;
    return 1;
  }
  return answer;
}

bool CKD_ZVBoxTimeAttack::OnTransitionEnd(SKD_ZTransition* transition) {
  return KD_BoxPostGo(transition, m_bLeaving);
}
