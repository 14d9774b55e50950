// The dialogs of the game built on CZDialog: the standard answer sets (OK,
// yes/no, no/yes, yes/no/cancel), the quit dialog that pauses the race
// behind it, the confirmations and pauses with their texts, and the
// storage messages (not enough space, no saved game). Each fills what the
// graph left empty before the base entry runs, so captions a graph set
// stay as they are.
#pragma once

#include <cstdint>

#include "gamelib/shell/dialogs/CZDialog.h"

class CZDialogOk : public CZDialog {
 public:
  void OnEnter() override;
};

// Quitting is not allowed while it is up.
class CZDialogNoQuit : public CZDialog {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CZDialogYesNo : public CZDialog {
 public:
  void OnEnter() override;
};

// "NO" has the focus.
class CZDialogNoYes : public CZDialog {
 public:
  void OnEnter() override;
};

class CZDialogYesNoCancel : public CZDialogYesNo {
 public:
  void OnEnter() override;
};

// The quit question: a race behind it is paused while it is up (unless a
// save or telemetry menu already holds it); an exit requested meanwhile is
// carried out through the application's quit request on leaving.
class CZQuitDialog : public CZDialog {
 public:
  void OnEnter() override;
  void OnExit() override;

  uint8_t m_bWasPaused = 0;

 private:
  bool m_bPausedHere = false;
};

// The warning before leaving a race, by game mode.
class CZDialogConfirmExitGame : public CZDialog {
 public:
  void OnEnter() override;
};

class CZDialogConfirmRestartGame : public CZDialog {
 public:
  void OnEnter() override;
};

class CZDialogPause : public CZDialog {
 public:
  void OnEnter() override;
};

// The replay's pause question (resume, back to the results). While it is
// up the movies under it are held and the race layouts hidden, as the race
// pause does: the replay's transport neither covers the question nor
// takes its keys.
class CZReplayPause : public CZDialog {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CZDialogVibration : public CZDialog {
 public:
  void OnEnter() override;
};

// "<prefix> <missing space><suffix>": the space the last room check found
// missing inside the two texts of the message.
class CMCNotEnoughtSpace : public CZDialog {
 public:
  CMCNotEnoughtSpace();
  void OnEnter() override;
  void OnExit() override;

  CKD_ZTextEntry m_oPrefix;
  CKD_ZTextEntry m_oSuffix;
};

class CMCFirstNotEnoughtSpace : public CMCNotEnoughtSpace {
 public:
  CMCFirstNotEnoughtSpace();
};

class CMCExtraSpaceDialog : public CMCNotEnoughtSpace {
 public:
  CMCExtraSpaceDialog();
};

class CMCGhostSpaceDialog : public CMCNotEnoughtSpace {
 public:
  CMCGhostSpaceDialog();
};

class CMCBikeSpaceDialog : public CMCNotEnoughtSpace {
 public:
  CMCBikeSpaceDialog();
};

// "No saved game" for the saving support's current save kind.
class CMCNoSavedGame : public CZDialog {
 public:
  void OnEnter() override;
};
