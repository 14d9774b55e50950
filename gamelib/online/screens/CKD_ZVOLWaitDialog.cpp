/*
 * Runs the wait overlay's input and keeps its updates from disturbing the screen underneath.
 * OnInput maps an action to a choice and tells the listeners if that choice is enabled; otherwise
 * the base view handles it. Enabling or clearing choices also refreshes the back button, so the
 * button is visible exactly when back is allowed.
 */
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"

#include <cstring>
#include <string>

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"

CKD_ZVOLWaitDialog::CKD_ZVOLWaitDialog(CKD_ZFlashFile* movie, bool keepPageCommand)
    : CVOS_ZView(movie), m_bKeepPageCommand(keepPageCommand) {
  ClearChoices();
  // Above every online screen, whatever order they were loaded in.
  if (movie) movie->SetLayer(kDrawLayer, kDrawPlacement);
}

void CKD_ZVOLWaitDialog::OnFrameLabel(const char* label) {
  CVOS_ZView::OnFrameLabel(label);
  if (label && std::strcmp(label, "FRM_NAV_EN") == 0 && m_poMovie)
    if (CKD_ZNavigationMng* navigation = m_poMovie->GetNavigation()) navigation->SetLocked(false);
}

void CKD_ZVOLWaitDialog::Update(float dt) {
  if (!m_bKeepPageCommand) {
    CVOS_ZView::Update(dt);
    return;
  }
  // The page command belongs to the screen under the overlay: set it aside
  // for the overlay's own update and give it back after.
  const char* pending = CKD_ZView::GetGlobalLabel();
  // Copied because the label is cleared before the update, and the pointer may not keep its text
  // after that.
  const std::string saved = pending ? pending : "";
  if (pending) CKD_ZView::ClearGlobalLabel();
  CVOS_ZView::Update(dt);
  if (pending) {
    // Drops whatever the overlay's own update posted, so the saved command is the one left
    // pending. If nothing was pending beforehand, a command posted during the update stays.
    CKD_ZView::ClearGlobalLabel();
    CKD_ZView::PostGlobalLabel(nullptr, nullptr, saved.c_str());
  }
}

int CKD_ZVOLWaitDialog::ChoiceOfInput(int action) {
  switch (action) {
    case CKD_ZInputMng::kBack: return kChoiceBack;
    case CKD_ZInputMng::kCancel: return kChoiceCancel;
    case 2:
    case 8: return kChoiceLeft;
    case 3:
    case 9: return kChoiceRight;
    default: return -1;
  }
}

bool CKD_ZVOLWaitDialog::OnInput(const SInputMessage* message) {
  const int choice = message ? ChoiceOfInput(message->action) : -1;
  // A null message or an unmapped action gives -1, which IsChoiceEnabled rejects, so both reach
  // the base view.
  if (IsChoiceEnabled(choice)) {
    NotifyListeners(0, choice);
    return false;
  }
  return CVOS_ZView::OnInput(message);
}

void CKD_ZVOLWaitDialog::EnableChoice(int choice) {
  if (choice < 0 || choice >= kChoices) return;
  m_abChoices[choice] = true;
  RefreshBackButton();
}

void CKD_ZVOLWaitDialog::ClearChoices() {
  for (bool& c : m_abChoices) c = false;
  RefreshBackButton();
}

void CKD_ZVOLWaitDialog::RefreshBackButton() {
  CKD_ZOTextButton& back = PcButton(kBack);
  if (m_abChoices[kChoiceBack]) {
    back.Show();
    back.SetEnabled(true);
  } else {
    back.Hide();
    back.SetEnabled(false);
  }
}
