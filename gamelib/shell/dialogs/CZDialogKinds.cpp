/*
 * Specialises the dialog state by filling captions, texts or focus and then running the CZDialog
 * entry, which reads them to choose and fill the movie. That base call therefore comes last in
 * each entry here. Some kinds also change something outside the dialog, such as the quit
 * permission, the race's pause or the views underneath, and their exits undo it. Storage messages
 * take their details from the flow controller's saving support and fall back to a default when
 * there is none.
 */
#include "gamelib/shell/dialogs/CZDialogKinds.h"

#include <cstdio>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

using Shell::Neighbours;

namespace {

CVOS_SavingSupport* DialogSavingSupport(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller ? controller->GetSavingSupport() : nullptr;
}

// Appends narrow text to a wide buffer, bounded.
void AppendDialogText(char16_t* out, size_t capacity, size_t* length, const char16_t* text) {
  // One place is kept for the terminator, so a buffer of 512 takes at most 511 characters and
  // longer text is cut. Null text adds nothing but still terminates the buffer.
  for (; text && *text && *length + 1 < capacity; ++text) out[(*length)++] = *text;
  out[*length] = 0;
}

void AppendDialogText(char16_t* out, size_t capacity, size_t* length, const char* text) {
  // Each char is widened by itself with no decoding, which suits the plain digits it is used for.
  for (; text && *text && *length + 1 < capacity; ++text) out[(*length)++] = static_cast<char16_t>(*text);
  out[*length] = 0;
}

}  // namespace

void CZDialogOk::OnEnter() {
  DefaultButton(0, "OK", 0);
  if (m_Message.IsEmpty()) m_Message.SetId("PRESS_OK_TO", 0);
  CZDialog::OnEnter();
}

void CZDialogNoQuit::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->SetQuitAllowed(false);
  CZDialog::OnEnter();
}

void CZDialogNoQuit::OnExit() {
  if (CGDController* controller = FlowController(this)) controller->SetQuitAllowed(true);
  CZDialog::OnExit();
}

void CZDialogYesNo::OnEnter() {
  DefaultButton(0, "YES", 0);
  DefaultButton(1, "NO", 0);
  CZDialog::OnEnter();
}

void CZDialogNoYes::OnEnter() {
  DefaultButton(0, "YES", 0);
  DefaultButton(1, "NO", 0);
  // Set on each entry, even when the graph has given button 1 another caption.
  m_iDefaultButton = 1;
  CZDialog::OnEnter();
}

void CZDialogYesNoCancel::OnEnter() {
  // Slot 2 is filled first because the yes/no entry below goes on to open the dialog; a caption
  // added after it would miss the count and the page.
  DefaultButton(2, "CANCEL", 0);
  CZDialogYesNo::OnEnter();
}

void CZQuitDialog::OnEnter() {
  GameFlowFlags().m_bQuitDialogOpen = 1;
  IKD_RaceSession* race = Neighbours().race;
  m_bPausedHere = false;
  // A race held by a menu is left alone, as that menu already controls its pause.
  if (race->GetCurrentRace() && !race->IsMenuHeld()) {
    m_bWasPaused = race->IsPaused() ? 1 : 0;
    // A race that was already paused is not claimed, so leaving the question does not resume it.
    if (!m_bWasPaused) {
      race->SetPause(true, 1);
      m_bPausedHere = true;
    }
  }
  CZDialog::OnEnter();
}

void CZQuitDialog::OnExit() {
  IKD_RaceSession* race = Neighbours().race;
  // Only a pause this dialog made is lifted, and only while the race is there.
  if (m_bPausedHere && race->GetCurrentRace() && !race->IsMenuHeld()) race->SetPause(false, 0);
  m_bPausedHere = false;
  CGDController* controller = FlowController(this);
  // Carried out only now, on leaving, after the race's pause has been lifted and before the movie
  // is unloaded.
  if (controller && controller->m_iExitRequest != 0) Neighbours().app->QuitRequest(0);
  CZDialog::OnExit();
  GameFlowFlags().m_bQuitDialogOpen = 0;
}

void CZDialogConfirmExitGame::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  // The message is replaced on every entry, even if the graph set one, while the buttons are left
  // to the graph.
  switch (database->GetGameMode()) {
    case 2: {
      CVOS_SavingSupport* support = DialogSavingSupport(this);
      m_Message.SetId("WARNING_EXITRACE", support && support->HasMemDevice() ? 1 : 0);
      break;
    }
    case 3: {
      int32_t session = database->GetRaceSession();
      // In mode 3, session 4 or 9 selects text 2 of the warning and session 6 selects text 0.
      bool practice = (session >= 2 && session <= 5) || session == 9;
      m_Message.SetId("WARNING_EXITRACE", practice ? 2 : 0);
      break;
    }
    case 10:
      m_Message.SetId(database->IsOnlineStandardMatch() ? "OL_DIALOG_CONF_QUIT_STD" : "OL_DIALOG_CONF_QUIT_RKD", 0);
      break;
    default:
      m_Message.SetId("WARNING_EXITRACE", 0);
      break;
  }
  CZDialog::OnEnter();
}

void CZDialogConfirmRestartGame::OnEnter() {
  m_Message.SetId("WARNING_EXITRACE", 0);
  CZDialog::OnEnter();
}

void CZDialogPause::OnEnter() {
  m_Title.SetId("PAUSE", 0);
  CZDialog::OnEnter();
}

void CZReplayPause::OnEnter() {
  DefaultButton(0, "RESUME_RACE", 1);
  DefaultButton(1, "BACK_TO_RESULTS", 0);
  m_Title.SetId("PAUSE", 1);
  Neighbours().menuScreens->EnableLayoutDraw(false);
  Neighbours().app->RefreshMenuPads();
  // The views are saved before the base entry loads the question's movie, so that movie is not
  // among those held.
  Neighbours().menuPlayer->SaveViewsState(this, 2);
  CZDialog::OnEnter();
}

void CZReplayPause::OnExit() {
  // The question's movie is unloaded first, then the views, the layouts and the pads are brought
  // back.
  CZDialog::OnExit();
  Neighbours().menuPlayer->RestoreViewsState(this);
  Neighbours().menuScreens->EnableLayoutDraw(true);
  Neighbours().app->RefreshMenuPads();
}

void CZDialogVibration::OnEnter() {
  m_Title.SetId("CONTROLLER_OP", 2);
  CZDialog::OnEnter();
}

CMCNotEnoughtSpace::CMCNotEnoughtSpace() {
  m_oPrefix.SetId("SAVE_NOSPACE", 0);
  m_oSuffix.SetId("SAVE_NOSPACE_END", 0);
}

// The base constructor has already set its own two texts; these replace them. The derived dialogs
// below differ only in this pair and share the base's entry.
CMCFirstNotEnoughtSpace::CMCFirstNotEnoughtSpace() {
  m_oPrefix.SetId("SAVE_HINTSNOMC1", 0);
  m_oSuffix.SetId("SAVE_HINTSNOMC2", 0);
}

CMCExtraSpaceDialog::CMCExtraSpaceDialog() {
  m_oPrefix.SetId("SAVE_NOEXTRASPACE", 0);
  m_oSuffix.SetId("SAVE_NOEXTRASPACE_END", 0);
}

CMCGhostSpaceDialog::CMCGhostSpaceDialog() {
  m_oPrefix.SetId("SAVE_NOGHOSTSPACE", 0);
  m_oSuffix.SetId("SAVE_NOGHOSTSPACE_END", 0);
}

CMCBikeSpaceDialog::CMCBikeSpaceDialog() {
  m_oPrefix.SetId("SAVE_NOBIKESSPACE", 0);
  m_oSuffix.SetId("SAVE_NOBIKESSPACE_END", 0);
}

void CMCNotEnoughtSpace::OnEnter() {
  constexpr size_t kCapacity = 512;
  char16_t prefix[kCapacity], suffix[kCapacity], message[kCapacity];
  IKD_MenuPlayer* player = Neighbours().menuPlayer;
  player->GetText(m_oPrefix, prefix, kCapacity);
  player->GetText(m_oSuffix, suffix, kCapacity);
  CVOS_SavingSupport* support = DialogSavingSupport(this);
  char number[16];
  // The leading space parts the number from the prefix, but nothing is put before the suffix,
  // which must bring its own spacing. A value of 12 gives the prefix, " 12" and the suffix.
  // Without saving support the number is 0.
  std::snprintf(number, sizeof number, " %d", support ? static_cast<int>(support->IsSettingsSaveable()) : 0);
  size_t length = 0;
  // Together with the zero length this starts the message empty, since the three appends continue
  // from length.
  message[0] = 0;
  AppendDialogText(message, kCapacity, &length, prefix);
  AppendDialogText(message, kCapacity, &length, number);
  AppendDialogText(message, kCapacity, &length, suffix);
  m_Message.SetString(message, true);
  CZDialog::OnEnter();
}

void CMCNotEnoughtSpace::OnExit() {
  // The composed text belongs to one showing; the next entry builds it again with the current
  // number.
  m_Message.Clear();
  CZDialog::OnExit();
}

void CMCNoSavedGame::OnEnter() {
  CVOS_SavingSupport* support = DialogSavingSupport(this);
  // Kind 1, unknown kinds and a lacking saving support all end in the general message.
  switch (support ? support->GetSelectedKind() : 0) {
    case 2:
      m_Message.SetId("SAVE_GHOSTSLOTSEMPTY", 0);
      break;
    case 3:
      m_Message.SetId("SAVE_BIKESLOTSEMPTY", 0);
      break;
    case 4:
      m_Message.SetId("SAVE_TELEMETRYSLOTSEMPTY", 0);
      break;
    default:
      m_Message.SetId("SAVE_LOADNOSET", 0);
      break;
  }
  CZDialog::OnEnter();
}
