#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOTextButton::CKD_ZOTextButton(const char* name, const char* labelName, const char* labelKey,
                                   uint16_t labelColumn)
    : CKD_ZMovieInterface(name) {
  m_oLabel.SetName(labelName);
  m_oLabel.SetId(labelKey, labelColumn);
}

CKD_ZNavigationObj* CKD_ZOTextButton::GetNavigationObj() const {
  CKD_ZPlacedObj* o = GetPlacedObj();
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}

bool CKD_ZOTextButton::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oLabel.GetName()[0] && m_oLabel.Bind(object);
}

void CKD_ZOTextButton::OnBind() {
  CKD_ZMovieInterface::OnBind();
  // Hidden before the object existed: hidden on arrival.
  if (m_bHidden) {
    m_bHidden = false;
    Hide();
  }
  ApplyEnabled();
}

void CKD_ZOTextButton::ApplyEnabled() {
  if (CKD_ZNavigationObj* n = GetNavigationObj()) n->SetEnabled(m_bEnabled);
}

void CKD_ZOTextButton::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  ApplyEnabled();
}

void CKD_ZOTextButton::Hide() {
  if (m_bHidden) return;
  m_bHidden = true;
  SetVisible(false);
  SetActive(false);
  if (CKD_ZNavigationObj* n = GetNavigationObj()) {
    n->ChangeState(CKD_ZNavigationObj::kNormal);
    ApplyEnabled();
  }
}

void CKD_ZOTextButton::Show() {
  if (!m_bHidden) return;
  m_bHidden = false;
  SetVisible(true);
  SetActive(true);
  CKD_ZPlacedObj* o = GetPlacedObj();
  // An object the display list has not run yet shows its first look now.
  if (o && !o->IsInitialised() && o->IsVisible()) o->Frame(0.0f);
}

bool CKD_ZOTextButton::IsShown(bool checkVisible) const {
  CKD_ZPlacedObj* o = GetPlacedObj();
  if (!o) return false;
  return !checkVisible || (o->IsVisible() && o->IsActive());
}

bool CKD_ZOTextButton::ShowPressed(bool checkVisible) {
  if (!IsShown(checkVisible)) return false;
  CKD_ZNavigationObj* n = GetNavigationObj();
  if (!n) return false;
  n->ChangeState(CKD_ZNavigationObj::kPressed);
  n->Frame(0.0f);
  return true;
}

void CKD_ZOTextButton::SilenceNextSound() {
  if (CKD_ZNavigationObj* n = GetNavigationObj()) n->SilenceNextSound();
}
