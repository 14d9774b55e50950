/*
 * Switches a tab page between its browsed and its edited look and queues transitions on its
 * owner's movie. BeginEdit, and later CancelEdit or ConfirmEdit, change the control states,
 * m_bEditing and the owner's confirm button together. A transition aimed at the page's own confirm
 * button is held until the next OnTransition call, which queues one for the owner's button
 * instead.
 */
#include "gamelib/menus/base/CKD_ZVTabView.h"

#include "gamelib/menus/widgets/CKD_ZOMultiStateObject.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_ZVTabView::CKD_ZVTabView(CKD_ZFlashFile* movie) : CVOS_ZView(movie), m_poOwner(this) {
  // The page lies over its container.
  if (movie && movie->GetDisplayList()) movie->GetDisplayList()->SetDrawBackground(false);
}

void CKD_ZVTabView::AddControl(CKD_ZOMultiStateObject* control) {
  // Slots fill from the front and are not emptied here, so the loops below can stop at the first
  // null.
  for (CKD_ZOMultiStateObject*& slot : m_apControls)
    if (!slot) {
      slot = control;
      return;
    }
}

void CKD_ZVTabView::ActivateControls() {
  for (CKD_ZOMultiStateObject* c : m_apControls) {
    if (!c) break;
    // A control in any state other than "not selected" keeps it; DeactivateControls likewise
    // touches only normal ones.
    if (c->GetState() == CKD_ZOMultiStateObject::kNotSelected) c->SetState(CKD_ZOMultiStateObject::kNormal);
  }
}

void CKD_ZVTabView::DeactivateControls() {
  for (CKD_ZOMultiStateObject* c : m_apControls) {
    if (!c) break;
    if (c->GetState() == CKD_ZOMultiStateObject::kNormal) c->SetState(CKD_ZOMultiStateObject::kNotSelected);
  }
}

void CKD_ZVTabView::ShowPcButtons() {
  for (ePcButton b : {kBack, kConfirm, kExtra1, kExtra2}) m_aoPcButtons[b].SetActive(true);
}

void CKD_ZVTabView::OnHide() { m_poOwner->PcButton(kConfirm).SetVisible(true); }

bool CKD_ZVTabView::BeginEdit() {
  ActivateControls();
  m_bEditing = true;
  m_bConfirmPending = false;
  // A page that is its own owner must keep this button, since it is the one relabelled on the next
  // line.
  if (m_poOwner != this) m_poOwner->PcButton(kConfirm).SetVisible(false);
  m_aoPcButtons[kConfirm].SetTextKey("CONFIRM", 0);
  m_aoPcButtons[kBack].SetTextKey("CANCEL", 0);
  return true;
}

bool CKD_ZVTabView::CancelEdit() {
  DeactivateControls();
  m_poOwner->PcButton(kConfirm).SetVisible(true);
  m_bEditing = false;
  return true;
}

bool CKD_ZVTabView::ConfirmEdit() {
  m_poOwner->PcButton(kConfirm).SetVisible(true);
  DeactivateControls();
  m_bEditing = false;
  return true;
}

bool CKD_ZVTabView::PreFrame(float dt) { return m_bShown && CVOS_ZView::PreFrame(dt); }

bool CKD_ZVTabView::IsReady() {
  if (!CVOS_ZView::IsReady()) return false;
  // Without the owner test a page alone would call itself without end.
  return m_poOwner == this || m_poOwner->IsReady();
}

void CKD_ZVTabView::RequestTransition(const char* name) {
  CKD_ZFlashFile* movie = m_poOwner->GetFlashFile();
  if (movie && movie->GetTransitionMng()) movie->GetTransitionMng()->AddTransition(name, 60, nullptr);
}

int CKD_ZVTabView::OnTransition(SKD_ZTransition* transition) {
  // Tested first, so the next call ends the hold whatever its transition is, even null.
  if (m_bConfirmPending) {
    m_bConfirmPending = false;
    CKD_ZFlashFile* movie = m_poOwner->GetFlashFile();
    if (movie && movie->GetTransitionMng())
      movie->GetTransitionMng()->AddTransition("PCBTN_CONFIRM", 60, m_poOwner->PcButton(kConfirm).GetPlacedObj());
    return 0;
  }
  CKD_ZPlacedObj* confirm = m_aoPcButtons[kConfirm].GetPlacedObj();
  if (transition && confirm && transition->IsForObject(confirm)) {
    m_bConfirmPending = true;
    return 0;
  }
  return CVOS_ZView::OnTransition(transition);
}
