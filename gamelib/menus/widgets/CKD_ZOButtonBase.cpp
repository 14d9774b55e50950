/*
 * Keeps enabled, hidden and shortcut focus in the widget and pushes them to the navigation object
 * whenever one is bound. Setters work before binding, since OnBind applies the stored state later.
 * Hide and Show act only on a real change of m_bHidden.
 */
#include "gamelib/menus/widgets/CKD_ZOButtonBase.h"

#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

// The cast is valid only for objects from the navigation pool; others give null, and callers then
// skip the navigation part.
CKD_ZNavigationObj* CKD_ZOButtonBase::GetNavigationObj() const {
  CKD_ZPlacedObj* o = GetPlacedObj();
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}

void CKD_ZOButtonBase::OnBind() {
  CKD_ZMovieInterface::OnBind();
  // Hidden before the object existed: hidden on arrival.
  if (m_bHidden) {
    // Cleared first, or Hide would return at once and leave the new object visible.
    m_bHidden = false;
    Hide();
  }
  ApplyEnabled();
}

void CKD_ZOButtonBase::ApplyEnabled() {
  if (CKD_ZNavigationObj* n = GetNavigationObj()) {
    n->SetEnabled(m_bEnabled);
    // Only true is pushed here, so a widget that never asked for it leaves the object's own
    // setting alone; SetShortcutFocusable also passes false.
    if (m_bShortcutFocusable) n->SetShortcutFocusable(true);
  }
}

void CKD_ZOButtonBase::SetShortcutFocusable(bool focusable) {
  m_bShortcutFocusable = focusable;
  if (CKD_ZNavigationObj* n = GetNavigationObj()) n->SetShortcutFocusable(focusable);
}

void CKD_ZOButtonBase::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  ApplyEnabled();
}

void CKD_ZOButtonBase::Hide() {
  if (m_bHidden) return;
  m_bHidden = true;
  SetVisible(false);
  SetActive(false);
  if (CKD_ZNavigationObj* n = GetNavigationObj()) {
    // Leaves the focused or pressed look, so the button does not come back in it.
    n->ChangeState(CKD_ZNavigationObj::kNormal);
    if (EnablesAfterHide()) ApplyEnabled();
  }
}

void CKD_ZOButtonBase::Show() {
  if (!m_bHidden) return;
  m_bHidden = false;
  SetVisible(true);
  SetActive(true);
  CKD_ZPlacedObj* o = GetPlacedObj();
  // A button with ReplaysOnlyBeforeFirstRun skips the replay once its object is initialised.
  if (!o || (ReplaysOnlyBeforeFirstRun() && o->IsInitialised())) return;
  // The object shows its look in this frame.
  if (o->IsVisible()) o->Frame(0.0f);
}

bool CKD_ZOButtonBase::IsShown(bool checkVisible) const {
  CKD_ZPlacedObj* o = GetPlacedObj();
  if (!o) return false;
  return !checkVisible || (o->IsVisible() && o->IsActive());
}

bool CKD_ZOButtonBase::ShowPressed(bool checkVisible) {
  if (!IsShown(checkVisible)) return false;
  CKD_ZNavigationObj* n = GetNavigationObj();
  if (!n) return false;
  n->ChangeState(CKD_ZNavigationObj::kPressed);
  // A frame of zero time applies the pressed look without advancing the clock.
  n->Frame(0.0f);
  return true;
}

void CKD_ZOButtonBase::SilenceNextSound() {
  if (CKD_ZNavigationObj* n = GetNavigationObj()) n->SilenceNextSound();
}
