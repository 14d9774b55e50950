// CKD_ZVOLWaitDialog: the view of the online wait overlay. It sits above
// whatever online screen is open while the network keeps the player
// waiting. A screen may allow up to four choices on it (back, cancel,
// left, right); an allowed choice is told to the view's listeners as
// (0, choice) and consumed, anything else is the plain view's input. With
// "keep page command" the overlay's update never takes the page command
// pending for the screen underneath.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_ZVOLWaitDialog : public CVOS_ZView {
 public:
  enum eChoice { kChoiceBack = 0, kChoiceCancel, kChoiceLeft, kChoiceRight, kChoices };
  static constexpr int kDrawLayer = 2;
  static constexpr int kDrawPlacement = 1;

  CKD_ZVOLWaitDialog(CKD_ZFlashFile* movie, bool keepPageCommand);

  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  bool OnInput(const SInputMessage* message) override;

  void EnableChoice(int choice);
  void ClearChoices();
  bool IsChoiceEnabled(int choice) const { return choice >= 0 && choice < kChoices && m_abChoices[choice]; }
  // The choice an input code selects, -1 for none.
  static int ChoiceOfInput(int action);

 private:
  void RefreshBackButton();

  bool m_abChoices[kChoices] = {false, false, false, false};
  bool m_bKeepPageCommand;
};
