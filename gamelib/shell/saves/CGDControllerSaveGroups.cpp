// The groups through which the player's settings and progress reach the
// storage device: the first load after start-up and the autosave. Each is
// a table of states and a table of transitions (FlowGroupTable.h); every
// device problem is a dialog whose buttons lead back to the check, past
// the save, or out through the group's exits.
#include <iterator>
#include <vector>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using D = SKD_FlowDialog;
// Short names for the dialog flags, which rows join with |. In this file a kNotify dialog has an
// MC_DIALOGOPENED row that starts the work belonging to it, and a kTimeout dialog has no buttons
// and goes on by DLG_TIMEELAPSED.
constexpr uint8_t kSaveTitle = D::kSaveTitle;
constexpr uint8_t kWatch = D::kWatchStorage;
constexpr uint8_t kNotify = D::kNotifyOpened;
constexpr uint8_t kTimeout = D::kTimeout;

// A dialog row's settings: message, buttons 1 to 3, flags, title.
D Dialog(SKD_FlowText message, SKD_FlowText b1 = {}, SKD_FlowText b2 = {}, SKD_FlowText b3 = {}, uint8_t flags = 0,
         SKD_FlowText title = {}) {
  // Fields not written here, such as focus, keep what SKD_FlowDialog gives them; ConfirmLoadDialog
  // sets its focus afterwards.
  D d;
  d.message = message;
  d.title = title;
  // The buttons answer in this order: buttons[0] with BTN_CHOICE1, buttons[1] with BTN_CHOICE2,
  // buttons[2] with BTN_CHOICE3. If two texts of a row are swapped, the targets in the transition
  // table must be swapped too, or each button does what the other one says.
  d.buttons[0] = b1;
  d.buttons[1] = b2;
  d.buttons[2] = b3;
  d.flags = flags;
  return d;
}

// Picks one text of SAVE_ANSWER by index. Throughout the tables Answer(1) sits on a button that
// tries again, Answer(3) on one that leads to FormatQ and Answer(4) on one that leads to DeleteQ.
constexpr SKD_FlowText Answer(uint16_t index) { return {"SAVE_ANSWER", index}; }
// The yes-or-no questions below have kNo on button 1 and kYes on button 2, so BTN_CHOICE2 is the
// row that goes ahead with a deletion, a format or an overwrite.
constexpr SKD_FlowText kNo{"NO", 0};
constexpr SKD_FlowText kYes{"YES", 0};
constexpr SKD_FlowText kOk{"OK", 0};

// A set-up function for a state row. It gets a plain CFSMState* and the static_cast is unchecked,
// so it may stand only in a row whose factory makes a CMCDisableSlotMng; on another class it would
// write into the wrong object.
void AllKinds(CFSMState* state) { static_cast<CGDController::CMCDisableSlotMng*>(state)->m_bAllKinds = 1; }
// Leaves m_bAllKinds as the state has it and sets only the session flag.
void ForSession(CFSMState* state) { static_cast<CGDController::CMCDisableSlotMng*>(state)->m_bForSession = 1; }
// Kind 1 is also what ChampionshipSlots and WeekendSlots choose, while BikeSlots chooses 3. The
// slot type keeps the state's own value here.
void ProgressKind(CFSMState* state) { static_cast<CGDController::CInitSlotManager*>(state)->m_iSaveKind = 1; }

// Joins two tables into one group. S and T are deduced from the arrays, so rows can be added or
// dropped without touching a count. A vector does not fit these parameters, which is why
// BuildSlotPageGroup fills its table by hand. Wrapper is the group class to create; the new object
// is handed to BuildFlowGroup.
template <class Wrapper, size_t S, size_t T>
CFSMGroup* BuildSaveGroup(CGDController* controller, const char* name, const char* initial,
                          const SKD_FlowStateRow (&states)[S], const SKD_FlowTransitionRow (&transitions)[T]) {
  // Filled by position, so the order must follow the struct. The initial state is given by name
  // and has to be one of the rows in states.
  SKD_FlowGroupTable table{name, initial, states, S, transitions, T};
  return BuildFlowGroup(controller, table, new Wrapper);
}

}  // namespace

// The start-up waits here until the device has room for the saves of all
// four kinds together: the dialog says how much is missing and the
// player's confirmation checks again. Either dialog also lets the player
// go on without saving: with no save device, or a disk that stays full,
// the check alone would hold the start-up for ever. A device that takes no
// saves at all (a read-only folder) keeps saving off for the whole
// session; a full disk only until the start page resets the managers,
// since room may be made meanwhile.
CFSMGroup* CGDController::BuildCheckAllSaveSpace() {
  using G = CGDController;
  // Columns of a state row: name, factory, the state it hangs under, dialog settings, set-up
  // function and, for a nested group, the group's builder in place of a factory. States are tied
  // together by these strings alone: a renamed state must be renamed in the third column and in
  // each transition that mentions it, and the compiler finds no mismatch. The rows hold nothing of
  // this controller, so the table can be static and serve each build.
  static const SKD_FlowStateRow kStates[] = {
      {"CheckDialogBackground", MakeFlowState<CKD_GDController::CBackground>, nullptr, {},
       [](CFSMState* s) {
         // Set on the parent state, so the check, both dialogs and the closing states share one
         // background.
         static_cast<CKD_GDController::CBackground*>(s)->SetMenuFile("Menu\\sfondo_dialog.mwf", 0);
       }},
      {"CheckAllSaveSpace", MakeFlowState<G::CMCCheckAllSaveSpace>, "CheckDialogBackground"},
      {"NotEnoughtSpace", MakeFlowState<CMCFirstNotEnoughtSpace>, "CheckDialogBackground",
       Dialog({}, Answer(1), Answer(6)),
       [](CFSMState* s) {
         // The row leaves the message empty, since this class takes a prefix and a suffix instead.
         // The cast relies on the row's factory making a CMCFirstNotEnoughtSpace.
         auto* dialog = static_cast<CMCFirstNotEnoughtSpace*>(s);
         dialog->m_oPrefix.SetId("NO_SPACE_FOR_ALL_SAVES", 0);
         dialog->m_oSuffix.SetId("NO_SPACE_FOR_ALL_SAVES_END", 0);
       }},
      {"NoDevice", MakeFlowState<CZDialog>, "CheckDialogBackground",
       Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SaveNOMCHints", MakeFlowState<G::CMCDisableSlotMng>, "CheckDialogBackground", {}, AllKinds},
      {"SavingOffForSession", MakeFlowState<G::CMCDisableSlotMng>, "CheckDialogBackground", {}, ForSession},
      {"AutoWarning", MakeFlowState<G::CMCUninit>, "CheckDialogBackground"},
  };
  // Columns of a transition row: one source state or several with commas between, the label, the
  // target, then optionally a condition, an action and the action's argument. A target starting
  // with > leaves the group by the exit of that name, which a parent group sees as a label of its
  // nested state. Here the paths out all meet in AutoWarning, so PROCEED_MC is the one exit; a
  // player who goes on without saving shows only in what the two CMCDisableSlotMng states have
  // set.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"CheckAllSaveSpace", "MCNOSPACEALL", "NotEnoughtSpace"},
      {"CheckAllSaveSpace", "MCNODEVICE", "NoDevice"},
      {"CheckAllSaveSpace", "MCPROCEED", "AutoWarning"},
      {"NotEnoughtSpace", "BTN_CHOICE1", "CheckAllSaveSpace"},
      {"NotEnoughtSpace", "BTN_CHOICE2", "SaveNOMCHints"},
      {"NoDevice", "BTN_CHOICE1", "CheckAllSaveSpace"},
      {"NoDevice", "BTN_CHOICE2", "SavingOffForSession"},
      {"SaveNOMCHints", "PROCEED", "AutoWarning"},
      {"SavingOffForSession", "PROCEED", "AutoWarning"},
      {"AutoWarning", "PROCEED", ">PROCEED_MC"},
  };
  // The group starts at the check and not at the background listed first, although the check hangs
  // under it.
  return BuildSaveGroup<CFSMGroup>(this, "CheckAllSaveSpace", "CheckAllSaveSpace", kStates, kTransitions);
}

// Builds the first load of the settings. SettingsStart checks the device and its label picks the
// way: MCLOADSETTINGS goes on to LoadSettings and CheckExtraData, MCPROCEED ends well at once,
// MCNOPREVIUSSAVE ends as skipped, and a problem opens its dialog. Three CMCUninit states close
// the group, one for each exit: SettingsEnd for PROCEED_MC, SettingsFailedEnd for SKIP_MC and
// SettingsNoIntEnd for NO_INTERACTION. They are separate because all three send the same label
// PROCEED, so only the state can tell which exit is meant.
CFSMGroup* CGDController::BuildSettingsFirstLoad() {
  using G = CGDController;
  // Deleting is a handshake between DeleteSettingsDialog and the two states under it. The dialog's
  // kNotify flag brings MC_DIALOGOPENED, which starts DeleteSettings, so no work begins before the
  // dialog is open. The result goes back to the dialog as its page label, MCERROR directly and
  // MCPROCEED by way of DeleteWaitEndMessage, and the dialog's own rows then lead to
  // FailedToDeleteSettings or DeleteSuccessful. The other groups delete, format, load and save by
  // the same pattern wherever they use a kNotify dialog.
  static const SKD_FlowStateRow kStates[] = {
      {"FirstLoadBackground", MakeFlowState<CKD_GDController::CBackground>, nullptr, {},
       [](CFSMState* s) {
         // The menu file has no column of its own in the row, so it is set on the finished state.
         static_cast<CKD_GDController::CBackground*>(s)->SetMenuFile("Menu\\sfondo_dialog.mwf", 0);
       }},
      {"SettingsStart", MakeFlowState<G::CMCSaveGameLoader>, "FirstLoadBackground"},
      {"NoValidStorage", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_NOVALIDSTORAGE", 0}, Answer(2), Answer(6))},
      {"NoProfile", MakeFlowState<CZDialog>, "FirstLoadBackground", Dialog({"SAVE_NOPROFILE", 0}, kOk)},
      {"NoDevice", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(6), {}, kSaveTitle | kWatch)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(6), {}, kSaveTitle | kWatch)},
      {"NotEnoughtSpace", MakeFlowState<CMCFirstNotEnoughtSpace>, "FirstLoadBackground",
       Dialog({}, Answer(1), Answer(6), {}, kSaveTitle | kWatch)},
      {"TooMuchFile", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(1), Answer(6), {}, kSaveTitle | kWatch)},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETNOTLOADED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kSaveTitle | kWatch)},
      {"DeleteQ", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kSaveTitle | kWatch)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, "FirstLoadBackground",
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"NoExtraSpace", MakeFlowState<CMCExtraSpaceDialog>, "FirstLoadBackground", Dialog({}, kOk)},
      {"NoGhostSpace", MakeFlowState<CMCGhostSpaceDialog>, "FirstLoadBackground", Dialog({}, kOk)},
      {"NoBikeSetupSpace", MakeFlowState<CMCBikeSpaceDialog>, "FirstLoadBackground", Dialog({}, kOk)},
      {"DeviceSelector", MakeFlowState<G::CShowDeviceSelectorState>, nullptr},
      {"DeleteList", MakeFlowState<G::CDeleteList>, nullptr},
      {"LoadSettings", MakeFlowState<G::CMCLoadSettings>, nullptr},
      {"CheckExtraData", MakeFlowState<G::CMCExtraFileCheck>, nullptr},
      {"DisableAllSaves", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, AllKinds},
      {"SettingsEnd", MakeFlowState<G::CMCUninit>, nullptr},
      {"SettingsFailedEnd", MakeFlowState<G::CMCUninit>, nullptr},
      {"SettingsNoIntEnd", MakeFlowState<G::CMCUninit>, nullptr},
      {"SaveNOMCHints", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, AllKinds},
  };
  // Where one source has two rows for a label, the guarded row comes first and the plain one is
  // the fallback: MCNODEVICESEL opens DeviceSelector with a current profile and NoProfile without
  // one. ClearDeviceConnectedFlag is passed in the condition column, not as an action. A damaged
  // save runs SettingsStart, SettingsCorrupted, DeleteQ by button 3, the deletion by button 2,
  // DeleteSuccessful and then SettingsStart again, so the device is checked anew. A failed
  // extra-data check only shows a message: its OK still ends in SettingsEnd.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SettingsStart", "MCNODEVICESEL", "DeviceSelector", IsCurrentProfileSet},
      {"SettingsStart", "MCNODEVICESEL", "NoProfile"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCLOADSETTINGS", "LoadSettings"},
      {"SettingsStart", "MCNOPREVIUSSAVE", "SettingsFailedEnd"},
      {"SettingsStart", "MCPROCEED", "SettingsEnd"},
      {"NoValidStorage", "BTN_CHOICE1", "DeviceSelector"},
      {"NoValidStorage", "BTN_CHOICE2", "DisableAllSaves"},
      {"NoValidStorage", "NO_INTERACTION", "SettingsNoIntEnd"},
      {"NoProfile", "BTN_CHOICE1", "DisableAllSaves"},
      {"NoProfile", "NO_INTERACTION", "SettingsNoIntEnd"},
      {"NoDevice,MemoryCardDamaged", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"NoDevice,MemoryCardDamaged", "BTN_CHOICE2", "SaveNOMCHints"},
      {"NoDevice,MemoryCardDamaged", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"NoDevice,MemoryCardDamaged", "NO_INTERACTION", "SettingsNoIntEnd", ClearDeviceConnectedFlag},
      {"NotEnoughtSpace", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"NotEnoughtSpace", "BTN_CHOICE2", "SettingsFailedEnd"},
      {"NotEnoughtSpace", "BTN_CHOICE3", "DeleteList"},
      {"NotEnoughtSpace", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"NotEnoughtSpace", "NO_INTERACTION", "SettingsNoIntEnd", ClearDeviceConnectedFlag},
      {"TooMuchFile", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"TooMuchFile", "BTN_CHOICE2", "SettingsFailedEnd"},
      {"TooMuchFile", "NO_INTERACTION", "SettingsNoIntEnd", ClearDeviceConnectedFlag},
      {"LoadSettingsFailed", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettingsFailed", "BTN_CHOICE2", "SettingsFailedEnd"},
      {"LoadSettingsFailed", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettingsFailed", "NO_INTERACTION", "SettingsNoIntEnd", ClearDeviceConnectedFlag},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", "SettingsFailedEnd"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"FailedToDeleteSettings", "BTN_CHOICE2", "SettingsFailedEnd"},
      {"NoExtraSpace,NoGhostSpace,NoBikeSetupSpace", "BTN_CHOICE1", "SettingsEnd"},
      {"NoExtraSpace,NoGhostSpace,NoBikeSetupSpace", "BTN_CHOICE2", "DeleteList"},
      {"NoExtraSpace,NoGhostSpace,NoBikeSetupSpace", "NO_INTERACTION", "SettingsNoIntEnd"},
      {"DeviceSelector", "SAME_DEVICE", "SettingsStart"},
      {"DeviceSelector", "DEVICE_SELECTED", "SettingsStart"},
      {"DeviceSelector", "DEVICE_NOTSEL", "NoValidStorage"},
      {"DeleteList", "PROCEED", "SettingsStart"},
      {"LoadSettings", "MCERROR", "LoadSettingsFailed"},
      {"LoadSettings", "MCPROCEED", "CheckExtraData"},
      {"LoadSettings", "MCDATACORRUPT", "SettingsCorrupted"},
      {"CheckExtraData", "MCPROCEED", "SettingsEnd"},
      {"CheckExtraData", "MCEXTRADATAERR", "NoExtraSpace"},
      {"CheckExtraData", "MCGHOSTDATAERR", "NoGhostSpace"},
      {"CheckExtraData", "MCBIKEDATAERR", "NoBikeSetupSpace"},
      {"DisableAllSaves,SaveNOMCHints", "PROCEED", "SettingsFailedEnd"},
      {"SettingsEnd", "PROCEED", ">PROCEED_MC"},
      {"SettingsFailedEnd", "PROCEED", ">SKIP_MC"},
      {"SettingsNoIntEnd", "PROCEED", ">NO_INTERACTION"},
  };
  // The entry is the check itself, which is also where the retries return.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsFirstLoad", "SettingsStart", kStates, kTransitions);
}

// Builds the autosave. InitSlots decides how much is to be done: DISABLED leaves at once,
// SKIP_LOAD goes straight to SaveProfileData if the save-support flag is set and to UninitSlots if
// not, and PROCEED leads to the device check. From SettingsStart the flow loads, asks or goes on
// to SaveProfileData, whose MCPROCEED opens SaveSettingsDialog for the writing. Turning saving off
// in WarnAutosaveDis joins the tail of a finished save (UnUpdateMCImage, UninitSlots,
// SettingsEnd), so the caller gets PROCEED_MC in both cases.
CFSMGroup* CGDController::BuildSetAutoSave() {
  using G = CGDController;
  // No background here: the dialogs have no parent, and only the working states of formatting,
  // deleting and saving hang under their dialog. LoadSettingsDialog is, despite its name, the
  // loading state itself, with no text and no MC_DIALOGOPENED row. The dialogs for deleting,
  // deleted and saving carry a title of their own, SAVE_AUTOSAVE, besides kSaveTitle.
  // SaveSettingsDialog is the one dialog in this file made as a CZDialogNoQuit.
  static const SKD_FlowStateRow kStates[] = {
      {"InitSlots", MakeFlowState<G::CInitSlotManager>, nullptr, {}, ProgressKind},
      {"AutosaveCheck", MakeFlowState<CKD_GDController::CProceed>, nullptr},
      {"SettingsStart", MakeFlowState<G::CMCAutoSaveSettLoader>, nullptr},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(0), {}, kWatch | kSaveTitle)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(0), {}, kWatch | kSaveTitle)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr,
       Dialog({}, Answer(1), Answer(0), {}, kWatch | kSaveTitle)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(1), Answer(0), {}, kWatch | kSaveTitle)},
      {"LoadSettingsDialog", MakeFlowState<G::CMCLoadSettings>, nullptr},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTLOADED", 0}, Answer(1), Answer(0), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kSaveTitle)},
      {"NoFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_UNFORMATTED", 0}, Answer(1), Answer(0), Answer(3), kWatch | kSaveTitle)},
      {"FormatQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_FORMAT", 0}, kNo, kYes, {}, kWatch | kSaveTitle)},
      {"FormattingDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_FORMATTING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"Formatting", MakeFlowState<G::CMCFormatting>, "FormattingDialog"},
      {"FormatSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_FORMATCOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_NOFORMAT", 0}, Answer(1), Answer(0), {}, kSaveTitle)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWatch | kSaveTitle)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle, {"SAVE_AUTOSAVE", 0})},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle, {"SAVE_AUTOSAVE", 0})},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(0), {}, kSaveTitle)},
      {"OverwriteMC", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETMCCNGOWR", 0}, kNo, kYes, {}, kWatch)},
      {"UpdateMCImage", MakeFlowState<G::CMCUpdateMCImage>, nullptr},
      {"NoFormatNoPrevious", MakeFlowState<CMCNoSavedGame>, nullptr,
       Dialog({}, Answer(1), Answer(7), Answer(0), kWatch | kSaveTitle)},
      {"WarnAutosaveDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr},
      {"SaveProfileData", MakeFlowState<G::CMCAutoSaveSettSaver>, nullptr},
      {"SaveSettingsDialog", MakeFlowState<CZDialogNoQuit>, nullptr,
       Dialog({"SAVE_SETSAVING", 0}, {}, {}, {}, kNotify | kSaveTitle, {"SAVE_AUTOSAVE", 0})},
      {"SaveSettings", MakeFlowState<G::CMCSaveSettings>, "SaveSettingsDialog"},
      {"SaveWaitEndMes", MakeFlowState<G::CMCWaitEndMessage>, "SaveSettingsDialog"},
      {"SaveSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTSAVED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"UnUpdateMCImage", MakeFlowState<G::CMCUpdateMCImage>, nullptr},
      {"UninitSlots", MakeFlowState<G::CUninitSlotManager>, nullptr},
      {"SettingsEnd", MakeFlowState<G::CMCUninit>, nullptr},
  };
  // AutosaveCheck has PROCEED as its only label; it gives the way from InitSlots a second
  // condition, as a row holds just one. Device connected and flag set: SettingsStart. Device
  // connected and flag clear: UninitSlots, with nothing checked or saved. Device not connected:
  // SettingsStart, whatever the flag. SaveProfileData returns to SettingsStart on MCERROR until
  // AutosaveRetriesSpent holds and then goes to WarnAutosaveDis. Without that guarded row, an
  // error that persists would keep the two states going round.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlots", "DISABLED", ">DISABLED_MC"},
      {"InitSlots", "SKIP_LOAD", "SaveProfileData", IsSaveSupportFlagSet},
      {"InitSlots", "SKIP_LOAD", "UninitSlots"},
      {"InitSlots", "PROCEED", "AutosaveCheck", IsDeviceConnectedCondition},
      {"InitSlots", "PROCEED", "SettingsStart"},
      {"AutosaveCheck", "PROCEED", "SettingsStart", IsSaveSupportFlagSet},
      {"AutosaveCheck", "PROCEED", "UninitSlots"},
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCLOADSETTINGS", "LoadSettingsDialog"},
      {"SettingsStart", "MCISDIFFERENT", "OverwriteMC"},
      {"SettingsStart", "MCNOPREVIUSSAVE", "SaveProfileData"},
      {"SettingsStart", "MCNOFORMAT", "NoFormat"},
      {"SettingsStart", "MCNOFORMATWARN", "NoFormatNoPrevious"},
      {"SettingsStart", "MCPROCEED", "SaveProfileData"},
      {"NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile", "BTN_CHOICE1", "SettingsStart"},
      {"NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile", "BTN_CHOICE2", "WarnAutosaveDis"},
      {"NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile", "MC_CHANGED", "SettingsStart"},
      {"LoadSettingsDialog", "MCERROR", "LoadSettingsFailed"},
      {"LoadSettingsDialog", "MCPROCEED", "SaveProfileData"},
      {"LoadSettingsDialog", "MCDATACORRUPT", "SettingsCorrupted"},
      // "Turn autosave off" and "Play without saving" leave a save that
      // cannot be read, or reads damaged, as it is and turn saving off: a
      // damaged save is only replaced once the player has it deleted.
      {"LoadSettingsFailed,FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart"},
      {"LoadSettingsFailed,FailedToDeleteSettings", "BTN_CHOICE2", "WarnAutosaveDis"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", "WarnAutosaveDis"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"NoFormat", "BTN_CHOICE1", "SettingsStart"},
      {"NoFormat", "BTN_CHOICE2", "WarnAutosaveDis"},
      {"NoFormat", "BTN_CHOICE3", "FormatQ"},
      {"NoFormat", "MC_CHANGED", "SettingsStart"},
      {"FormatQ", "BTN_CHOICE1", "NoFormat"},
      {"FormatQ", "BTN_CHOICE2", "FormattingDialog"},
      {"FormatQ", "MC_CHANGED", "SettingsStart"},
      {"FormattingDialog", "MC_DIALOGOPENED", "Formatting"},
      {"FormattingDialog", "MCERROR", "FailedToFormat"},
      {"FormattingDialog", "MCPROCEED", "FormatSuccessful"},
      {"Formatting", "MCERROR", "FormattingDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"Formatting", "MCPROCEED", "FormattingDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"FormatSuccessful,DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"FailedToFormat", "BTN_CHOICE1", "SettingsStart"},
      {"FailedToFormat", "BTN_CHOICE2", "WarnAutosaveDis"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "MC_CHANGED", "SettingsStart"},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"OverwriteMC", "BTN_CHOICE1", "WarnAutosaveDis"},
      {"OverwriteMC", "BTN_CHOICE2", "UpdateMCImage"},
      {"OverwriteMC", "MC_CHANGED", "SettingsStart"},
      {"UpdateMCImage", "PROCEED", "SettingsStart"},
      {"NoFormatNoPrevious", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"NoFormatNoPrevious", "BTN_CHOICE2", "NoFormat"},
      {"NoFormatNoPrevious", "BTN_CHOICE3", "WarnAutosaveDis"},
      {"NoFormatNoPrevious", "MC_CHANGED", "SettingsStart"},
      {"WarnAutosaveDis", "PROCEED", "UnUpdateMCImage"},
      {"SaveProfileData", "MCERROR", "WarnAutosaveDis", AutosaveRetriesSpent},
      {"SaveProfileData", "MCERROR", "SettingsStart"},
      {"SaveProfileData", "MCPROCEED", "SaveSettingsDialog"},
      {"SaveSettingsDialog", "MC_DIALOGOPENED", "SaveSettings"},
      {"SaveSettingsDialog", "MCERROR", "SaveSettingsFailed"},
      {"SaveSettingsDialog", "MCPROCEED", "UnUpdateMCImage"},
      {"SaveSettings", "MCERROR", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"SaveSettings", "MCPROCEED", "SaveWaitEndMes"},
      {"SaveWaitEndMes", "MCPROCEED", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"SaveSettingsFailed", "BTN_CHOICE1", "SaveSettingsDialog"},
      {"SaveSettingsFailed", "BTN_CHOICE2", "SettingsEnd"},
      {"UnUpdateMCImage", "PROCEED", "UninitSlots"},
      {"UninitSlots", "PROCEED", "SettingsEnd"},
      {"SettingsEnd", "PROCEED", ">PROCEED_MC"},
  };
  // The entry is InitSlots and not the check, because DISABLED and SKIP_LOAD pass the check by.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SetAutoSave", "InitSlots", kStates, kTransitions);
}

namespace {

// Writes the 0 outright, so the groups below do not depend on the state's own default. Like
// AllKinds, it may stand only in a CMCDisableSlotMng row.
void CurrentKind(CFSMState* state) { static_cast<CGDController::CMCDisableSlotMng*>(state)->m_bAllKinds = 0; }

}  // namespace

// Builds a load that the player may skip, nested as FirstLoad by the championship and weekend
// groups and as ReloadData by their slot pages. Those parents see its exits as labels: PROCEED_MC
// after a load or when the check itself says MCPROCEED, SKIP_MC when there is no earlier save or
// the player goes on without it, BACK_MC when the player turns back. An exit renamed here leaves
// the parents' rows without a match. There is no CMCUninit state as in the first load; undoing the
// slots is left to the parents.
CFSMGroup* CGDController::BuildSettingsLoadSkipCore() {
  using G = CGDController;
  // One name for the pair of flags on the device dialogs. Because they watch the storage,
  // MC_CHANGED can take them back to the check without a button.
  constexpr uint8_t kWS = kWatch | kSaveTitle;
  // SWarnAutoSDis and BWarnAutoSDis are the same class with the same set-up. Both send PROCEED, so
  // a single state could not tell whether to leave by SKIP_MC or by BACK_MC. The device dialogs
  // and LoadSettingsFailed share the button order Answer(1), Answer(6), Answer(5), which lets one
  // set of rows serve them. SettingsCorrupted has Answer(4) on button 3 and therefore has rows of
  // its own.
  static const SKD_FlowStateRow kStates[] = {
      {"SettingsStart", MakeFlowState<G::CMCSaveGameLoader>},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(6), Answer(5), kWS)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(6), Answer(5), kWS)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr, Dialog({}, Answer(1), Answer(6), Answer(5), kWS)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(1), Answer(6), Answer(5), kWS)},
      {"LoadSettingsDialog", MakeFlowState<G::CMCLoadSettings>},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTACCESSED", 0}, Answer(1), Answer(6), Answer(5), kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kSaveTitle)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWS)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(6), Answer(5), kSaveTitle)},
      {"SWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
      {"BWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
  };
  // Five sources in one string: a row using it stands for five, and the six rows below that do so
  // make 30 transitions. A dialog may be listed only if its buttons mean the same as those of the
  // others. Static like the table, so the text outlives the call.
  static const char kProblems[] = "NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile,LoadSettingsFailed";
  // With the save-support flag set, button 2 goes through SWarnAutoSDis and then out by SKIP_MC;
  // with the flag clear it leaves by SKIP_MC at once. Button 3 does the same with BWarnAutoSDis
  // and BACK_MC. The plain rows are the fallback and must stay behind the guarded ones.
  // FailedToDeleteSettings repeats these rows but has none for MC_CHANGED, which is why it is not
  // in kProblems.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCLOADSETTINGS", "LoadSettingsDialog"},
      {"SettingsStart", "MCNOPREVIUSSAVE", ">SKIP_MC"},
      {"SettingsStart", "MCPROCEED", ">PROCEED_MC"},
      {kProblems, "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {kProblems, "BTN_CHOICE2", "SWarnAutoSDis", IsSaveSupportFlagSet},
      {kProblems, "BTN_CHOICE3", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kProblems, "BTN_CHOICE2", ">SKIP_MC"},
      {kProblems, "BTN_CHOICE3", ">BACK_MC"},
      {kProblems, "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettingsDialog", "MCERROR", "LoadSettingsFailed"},
      {"LoadSettingsDialog", "MCDATACORRUPT", "SettingsCorrupted"},
      {"LoadSettingsDialog", "MCPROCEED", ">PROCEED_MC"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", ">BACK_MC"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"FailedToDeleteSettings", "BTN_CHOICE2", "SWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "BTN_CHOICE3", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "BTN_CHOICE2", ">SKIP_MC"},
      {"FailedToDeleteSettings", "BTN_CHOICE3", ">BACK_MC"},
      {"SWarnAutoSDis", "PROCEED", ">SKIP_MC"},
      {"BWarnAutoSDis", "PROCEED", ">BACK_MC"},
  };
  // Parents nest this group by the builder's address in FlowGroupOf, not by the name given here.
  // It starts at the check, so a page that comes back to ReloadData has the device checked again.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsLoadSkipCore", "SettingsStart", kStates, kTransitions);
}

// Builds the load that the bike set-up page nests as ReloadData. It shows the loading in a dialog
// and is the one settings group here that can be left by END_RACE, so the end of a race reaches
// the parent even while a problem dialog is open. Its device dialogs offer two answers, not three:
// trying again or going back. SKIP_MC is kept for a missing earlier save and for button 2 of
// LoadSettingsFailed and SettingsCorrupted.
CFSMGroup* CGDController::BuildSettingsLoaderCore() {
  using G = CGDController;
  constexpr uint8_t kWS = kWatch | kSaveTitle;
  // Loading has three levels: DisableLeaveBox, under it LoadSettingsDialog, and under that
  // LoadSettings and WaitEndMessage. LoadSettingsDialog is a real dialog here, with text and
  // kNotify, whereas in BuildSettingsLoadSkipCore and BuildSetAutoSave the same name means the
  // state that does the loading. Rows cannot be copied between them unchanged.
  static const SKD_FlowStateRow kStates[] = {
      {"SettingsStart", MakeFlowState<G::CMCSaveGameLoader>},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(5), {}, kWS)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(5), {}, kWS)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr, Dialog({}, Answer(1), Answer(5), {}, kWS)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(1), Answer(5), {}, kWS)},
      {"DisableLeaveBox", MakeFlowState<G::CDisableLeaveBox>},
      {"LoadSettingsDialog", MakeFlowState<CZDialog>, "DisableLeaveBox",
       Dialog({"SAVE_SETACCESSING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"LoadSettings", MakeFlowState<G::CMCLoadSettings>, "LoadSettingsDialog"},
      {"WaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "LoadSettingsDialog"},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTLOADED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kSaveTitle)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWS)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(5), {}, kSaveTitle)},
      {"BWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
  };
  // LoadSettingsFailed is not listed, unlike in BuildSettingsLoadSkipCore: its button 2 is
  // Answer(6) and skips, while these four have Answer(5) there and go back. Five rows use the
  // list, which makes 20 transitions.
  static const char kProblems[] = "NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile";
  // LoadSettings does not leave the dialog by itself. It sets MCERROR or MCDATACORRUPT as the
  // dialog's page label, WaitEndMessage sets MCPROCEED, and the rows of LoadSettingsDialog carry
  // the result on. A damaged save thus runs LoadSettings, LoadSettingsDialog with MCDATACORRUPT,
  // SettingsCorrupted. MCERROR returns to SettingsStart, whose label then picks the dialog.
  // END_RACE is written out for each state that passes it on, so a new dialog needs its own row.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCLOADSETTINGS", "LoadSettingsDialog"},
      {"SettingsStart", "MCNOPREVIUSSAVE", ">SKIP_MC"},
      {"SettingsStart", "MCPROCEED", ">PROCEED_MC"},
      {"SettingsStart", "END_RACE", ">END_RACE"},
      {kProblems, "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {kProblems, "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kProblems, "BTN_CHOICE2", ">BACK_MC"},
      {kProblems, "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {kProblems, "END_RACE", ">END_RACE"},
      {"LoadSettingsDialog", "MC_DIALOGOPENED", "LoadSettings"},
      {"LoadSettingsDialog", "MCERROR", "SettingsStart"},
      {"LoadSettingsDialog", "MCDATACORRUPT", "SettingsCorrupted"},
      {"LoadSettingsDialog", "MCPROCEED", ">PROCEED_MC"},
      {"LoadSettings", "MCERROR", "LoadSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"LoadSettings", "MCPROCEED", "WaitEndMessage"},
      {"LoadSettings", "MCDATACORRUPT", "LoadSettingsDialog", nullptr, SetDialogPageLabel, "MCDATACORRUPT"},
      {"WaitEndMessage", "MCPROCEED", "LoadSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"LoadSettingsFailed", "BTN_CHOICE1", "SettingsStart"},
      {"LoadSettingsFailed", "BTN_CHOICE2", ">SKIP_MC"},
      {"LoadSettingsFailed", "END_RACE", ">END_RACE"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", ">SKIP_MC"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"SettingsCorrupted", "END_RACE", ">END_RACE"},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"DeleteQ", "END_RACE", ">END_RACE"},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettingsDialog", "END_RACE", ">END_RACE"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"DeleteSuccessful", "END_RACE", ">END_RACE"},
      {"FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"FailedToDeleteSettings", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "BTN_CHOICE2", ">BACK_MC"},
      {"FailedToDeleteSettings", "END_RACE", ">END_RACE"},
      {"BWarnAutoSDis", "PROCEED", ">BACK_MC"},
  };
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsLoaderCore", "SettingsStart", kStates, kTransitions);
}

// Builds a load without a loading dialog: SettingsStart leads to LoadSettings, whose label goes
// straight to an exit or a problem dialog, so loading needs neither MC_DIALOGOPENED nor a waiting
// state. Deleting still uses both. SKIP_MC is left for one case, that there is no earlier save;
// the device dialogs lead to BACK_MC by button 2.
CFSMGroup* CGDController::BuildSettingsLoaderOSkipCore() {
  using G = CGDController;
  constexpr uint8_t kWS = kWatch | kSaveTitle;
  // LoadSettings hangs under nothing, since there is no dialog to report to; its labels have rows
  // of their own. One CMCDisableSlotMng state is enough, because giving up after a device problem
  // has just one exit.
  static const SKD_FlowStateRow kStates[] = {
      {"SettingsStart", MakeFlowState<G::CMCSaveGameLoader>},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(6), {}, kWS)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(6), {}, kWS)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr, Dialog({}, Answer(1), Answer(6), {}, kWS)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(1), Answer(6), {}, kWS)},
      {"LoadSettings", MakeFlowState<G::CMCLoadSettings>},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTACCESSED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kSaveTitle)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWS)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"BWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
  };
  // Four rows use this list of four dialogs, 16 transitions in all. LoadSettingsFailed has the
  // same buttons but cannot join: its button 2 leaves by BACK_MC without passing BWarnAutoSDis.
  static const char kProblems[] = "NoDevice,MemoryCardDamaged,NotEnoughtSpace,TooMuchFile";
  // The check may name a problem more finely than the player sees it: MCNODEVICESEL, MCNODEVICE
  // and MCNOMEMORYCARD all open NoDevice. From there button 1 and MC_CHANGED take the same way,
  // through ClearDeviceConnectedFlag to SettingsStart, so plugging in a device does what pressing
  // the button does. Button 2 passes BWarnAutoSDis if the save-support flag is set, and ends in
  // BACK_MC either way.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCLOADSETTINGS", "LoadSettings"},
      {"SettingsStart", "MCNOPREVIUSSAVE", ">SKIP_MC"},
      {"SettingsStart", "MCPROCEED", ">PROCEED_MC"},
      {kProblems, "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {kProblems, "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kProblems, "BTN_CHOICE2", ">BACK_MC"},
      {kProblems, "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettings", "MCERROR", "LoadSettingsFailed"},
      {"LoadSettings", "MCPROCEED", ">PROCEED_MC"},
      {"LoadSettings", "MCDATACORRUPT", "SettingsCorrupted"},
      {"LoadSettingsFailed", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettingsFailed", "BTN_CHOICE2", ">BACK_MC"},
      {"LoadSettingsFailed", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", ">PROCEED_MC"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"SettingsCorrupted", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "MC_CHANGED", "SettingsStart", ClearDeviceConnectedFlag},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"FailedToDeleteSettings", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "BTN_CHOICE2", ">BACK_MC"},
      {"BWarnAutoSDis", "PROCEED", ">BACK_MC"},
  };
  // A plain CFSMGroup, where the other two loading cores use CSetAutosaveGroup; what that wrapper
  // adds does not happen here.
  return BuildSaveGroup<CFSMGroup>(this, "SettingsLoaderOSkipCore", "SettingsStart", kStates, kTransitions);
}

// Builds the saving of the settings, nested by the bike set-up page as SaveOnMC. After CMCInit,
// SettingsStart checks the device and the save on it. MCSAVESETTINGS and MCISDIFFERENT open
// SaveSettingsDialog and write; MCOVERWRITE asks first, and a yes goes through UpdateMCImage back
// to the check. The exits are PROCEED_MC and BACK_MC. A parent must not read PROCEED_MC as proof
// that data was written: button 2 of SaveSettingsFailed also ends there, through AutoSEnab.
CFSMGroup* CGDController::BuildSettingsSaverCore() {
  using G = CGDController;
  // Watching the storage has another effect in this group than in the loaders: the MC_CHANGED rows
  // lead out of it and not back to the check.
  constexpr uint8_t kWS = kWatch | kSaveTitle;
  // The button order differs between the dialogs. NoDevice, MemoryCardDamaged, TooMuchFile and
  // FailedToFormat have giving up, Answer(5), on button 1 and trying again, Answer(1), on button
  // 2; NotEnoughtSpace and NoFormat have them the other way round. The transitions are written to
  // match, so a row copied between the two sets would send a player who wants to try again out of
  // the group.
  static const SKD_FlowStateRow kStates[] = {
      {"AutosaveEnabled", MakeFlowState<G::CMCInit>},
      {"SettingsStart", MakeFlowState<G::CMCSettingsSaver>},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_CONNECTED", 0}, Answer(5), Answer(1), {}, kWS)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_HWOK", 0}, Answer(5), Answer(1), {}, kWS)},
      {"NoFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_UNFORMATTED", 0}, Answer(1), Answer(5), Answer(3), kWS)},
      {"FormatQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_FORMAT", 0}, kNo, kYes, {}, kWS)},
      {"FormattingDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_FORMATTING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"Formatting", MakeFlowState<G::CMCFormatting>, "FormattingDialog"},
      {"FormatSuccessful", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_FORMATCOMPLETED", 0}, {}, {}, {}, kTimeout)},
      {"FailedToFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_NOFORMAT", 0}, Answer(5), Answer(1), {}, kSaveTitle)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr, Dialog({}, Answer(1), Answer(5), {}, kWS)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(5), Answer(1), {}, kWS)},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTLOADED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_CHECKCORRUPTED", 0}, Answer(1), Answer(6), Answer(4), kWS)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWS)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(5), {}, kWS)},
      {"OverwriteMC", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETMCCNGOWR", 0}, kNo, kYes, {}, kWatch)},
      {"UpdateMCImage", MakeFlowState<G::CMCUpdateMCImage>},
      {"SaveSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETSAVING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"SaveSettings", MakeFlowState<G::CMCSaveSettings>, "SaveSettingsDialog"},
      {"WaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "SaveSettingsDialog"},
      {"SaveSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTSAVED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"AutoSEnab", MakeFlowState<CKD_GDController::CProceed>},
      {"BWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
  };
  // The dialogs whose first button gives up. Five rows use the list, so they stand for 20
  // transitions; NotEnoughtSpace must stay out, as its first button tries again.
  static const char kGiveUpFirst[] = "NoDevice,MemoryCardDamaged,FailedToFormat,TooMuchFile";
  // Giving up takes two rows: through BWarnAutoSDis if the save-support flag is set, straight to
  // BACK_MC if not. BWarnAutoSDis ends in BACK_MC as well, so the parent sees no difference.
  // MC_CHANGED takes the same two ways, so a device changed under an open dialog ends the save
  // instead of being checked anew. Formatting reports through its dialog as deleting does, but
  // with no waiting state between: MCPROCEED becomes the dialog's page label at once.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"AutosaveEnabled,UpdateMCImage", "PROCEED", "SettingsStart"},
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOFORMAT", "NoFormat"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCISDIFFERENT", "SaveSettingsDialog"},
      {"SettingsStart", "MCOVERWRITE", "OverwriteMC"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCSAVESETTINGS", "SaveSettingsDialog"},
      {"SettingsStart", "MCPROCEED", ">BACK_MC"},
      {kGiveUpFirst, "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kGiveUpFirst, "BTN_CHOICE1", ">BACK_MC"},
      {kGiveUpFirst, "BTN_CHOICE2", "SettingsStart"},
      {kGiveUpFirst, "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kGiveUpFirst, "MC_CHANGED", ">BACK_MC"},
      {"NoFormat", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NoFormat", "BTN_CHOICE2", ">BACK_MC"},
      {"NoFormat", "BTN_CHOICE1", "SettingsStart"},
      {"NoFormat", "BTN_CHOICE3", "FormatQ"},
      {"NoFormat", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NoFormat", "MC_CHANGED", ">BACK_MC"},
      {"FormatQ", "BTN_CHOICE1", "NoFormat"},
      {"FormatQ", "BTN_CHOICE2", "FormattingDialog"},
      {"FormatQ", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FormatQ", "MC_CHANGED", ">BACK_MC"},
      {"FormattingDialog", "MC_DIALOGOPENED", "Formatting"},
      {"FormattingDialog", "MCERROR", "FailedToFormat"},
      {"FormattingDialog", "MCPROCEED", "FormatSuccessful"},
      {"Formatting", "MCERROR", "FormattingDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"Formatting", "MCPROCEED", "FormattingDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"FormatSuccessful,DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"NotEnoughtSpace", "BTN_CHOICE1", "SettingsStart"},
      {"NotEnoughtSpace", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NotEnoughtSpace", "BTN_CHOICE2", ">BACK_MC"},
      {"NotEnoughtSpace", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NotEnoughtSpace", "MC_CHANGED", ">BACK_MC"},
      // "Play without saving" leaves a save that cannot be read, or reads
      // damaged, as it is: a damaged save is only replaced once the player
      // has it deleted.
      {"LoadSettingsFailed", "BTN_CHOICE1", "SettingsStart"},
      {"LoadSettingsFailed", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"LoadSettingsFailed", "BTN_CHOICE2", ">BACK_MC"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"SettingsCorrupted", "BTN_CHOICE2", ">BACK_MC"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"DeleteQ", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"DeleteQ", "MC_CHANGED", ">BACK_MC"},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"FailedToDeleteSettings", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "BTN_CHOICE2", ">BACK_MC"},
      {"FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart"},
      {"FailedToDeleteSettings", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToDeleteSettings", "MC_CHANGED", ">BACK_MC"},
      {"OverwriteMC", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"OverwriteMC", "BTN_CHOICE1", ">BACK_MC"},
      {"OverwriteMC", "BTN_CHOICE2", "UpdateMCImage"},
      {"OverwriteMC", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"OverwriteMC", "MC_CHANGED", ">BACK_MC"},
      {"SaveSettingsDialog", "MC_DIALOGOPENED", "SaveSettings"},
      {"SaveSettingsDialog", "MCERROR", "SaveSettingsFailed"},
      {"SaveSettingsDialog", "MCPROCEED", ">PROCEED_MC", IsSaveSupportFlagSet},
      {"SaveSettingsDialog", "MCPROCEED", "AutoSEnab"},
      {"SaveSettings", "MCERROR", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"SaveSettings", "MCPROCEED", "WaitEndMessage"},
      {"WaitEndMessage", "MCPROCEED", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"SaveSettingsFailed", "BTN_CHOICE1", "SaveSettingsDialog"},
      {"SaveSettingsFailed", "BTN_CHOICE2", "AutoSEnab"},
      {"AutoSEnab", "PROCEED", ">PROCEED_MC"},
      {"BWarnAutoSDis", "PROCEED", ">BACK_MC"},
  };
  // AutosaveEnabled is only the entry. The retries return to SettingsStart, so CMCInit is not
  // repeated for them.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsSaverCore", "AutosaveEnabled", kStates, kTransitions);
}

// Builds the writing that follows the deletion of a slot; the slot pages nest it as WriteOnMC
// after DeleteGame. The deletion reaches the device by an ordinary save, so SaveSettingsDialog and
// SaveSuccessful belong to saving but show the texts for deleting. Nothing is asked before
// writing: MCOVERWRITE goes straight to SaveSettingsDialog, where BuildSettingsSaverCore opens a
// question. DeleteSettings is another matter: it is reached only from a damaged save and is
// followed by a new check.
CFSMGroup* CGDController::BuildSettingsDeleteSaver() {
  using G = CGDController;
  constexpr uint8_t kWS = kWatch | kSaveTitle;
  // Do not take the button order over from BuildSettingsSaverCore. NoFormat has Answer(5),
  // Answer(1), Answer(3) here and Answer(1), Answer(5), Answer(3) there, and NoDevice and
  // MemoryCardDamaged are turned round too. SaveSuccessful exists in this group alone: the player
  // sees the deletion confirmed before the group ends.
  static const SKD_FlowStateRow kStates[] = {
      {"InitMC", MakeFlowState<G::CMCInit>},
      {"SettingsStart", MakeFlowState<G::CMCSettingsSaver>},
      {"NoDevice", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_CONNECTED", 0}, Answer(1), Answer(5), {}, kWS)},
      {"MemoryCardDamaged", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_HWOK", 0}, Answer(1), Answer(5), {}, kWS)},
      {"NoFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_UNFORMATTED", 0}, Answer(5), Answer(1), Answer(3), kWS)},
      {"FormatQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_FORMAT", 0}, kNo, kYes, {}, kWS)},
      {"FormattingDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_FORMATTING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"Formatting", MakeFlowState<G::CMCFormatting>, "FormattingDialog"},
      {"FormatSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_FORMATCOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToFormat", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_NOFORMAT", 0}, Answer(5), Answer(1), {}, kSaveTitle)},
      {"NotEnoughtSpace", MakeFlowState<CMCNotEnoughtSpace>, nullptr, Dialog({}, Answer(1), Answer(5), {}, kWS)},
      {"TooMuchFile", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETTOOFILES", 0}, Answer(5), Answer(1), {}, kWS)},
      {"LoadSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTLOADED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"SettingsCorrupted", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_CHECKCORRUPTED", 0}, Answer(1), Answer(5), Answer(4), kSaveTitle)},
      {"DeleteQ", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_SETDELETE", 0}, kNo, kYes, {}, kWS)},
      {"DeleteSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"DeleteSettings", MakeFlowState<G::CMCDeleteSettings>, "DeleteSettingsDialog"},
      {"DeleteWaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "DeleteSettingsDialog"},
      {"DeleteSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"FailedToDeleteSettings", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTDELETED", 0}, Answer(1), Answer(5), {}, kWS)},
      {"SaveSettingsDialog", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETDELETING", 0}, {}, {}, {}, kNotify | kSaveTitle)},
      {"SaveSettings", MakeFlowState<G::CMCSaveSettings>, "SaveSettingsDialog"},
      {"WaitEndMessage", MakeFlowState<G::CMCWaitEndMessage>, "SaveSettingsDialog"},
      {"SaveSuccessful", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_DELETECOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"SaveSettingsFailed", MakeFlowState<CZDialog>, nullptr,
       Dialog({"SAVE_SETNOTSAVED", 0}, Answer(1), Answer(6), {}, kSaveTitle)},
      {"AutoSEnab", MakeFlowState<CKD_GDController::CProceed>},
      {"BWarnAutoSDis", MakeFlowState<G::CMCDisableSlotMng>, nullptr, {}, CurrentKind},
  };
  // Trying again is on button 1 here, the reverse of kGiveUpFirst. Five rows use the list, 15
  // transitions. NotEnoughtSpace behaves alike but has its rows written out, so a change to this
  // scheme has to be made there as well.
  static const char kRetryFirst[] = "NoDevice,MemoryCardDamaged,FailedToDeleteSettings";
  // A good run is InitMC, SettingsStart, SaveSettingsDialog, SaveSettings, WaitEndMessage,
  // SaveSettingsDialog with the label MCPROCEED, SaveSuccessful and out by PROCEED_MC. The dialog
  // is passed twice, first to start the work and then to carry its result, so it needs rows for
  // MC_DIALOGOPENED and for both results. At the end the save-support flag only decides whether
  // AutoSEnab lies on the way; the exit is the same.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitMC", "PROCEED", "SettingsStart"},
      {"SettingsStart", "MCNODEVICESEL", "NoDevice"},
      {"SettingsStart", "MCNODEVICE", "NoDevice"},
      {"SettingsStart", "MCNOMEMORYCARD", "NoDevice"},
      {"SettingsStart", "MCDAMAGED", "MemoryCardDamaged"},
      {"SettingsStart", "MCNOFORMAT", "NoFormat"},
      {"SettingsStart", "MCNOTSPACE", "NotEnoughtSpace"},
      {"SettingsStart", "MCTOOMUCHFILE", "TooMuchFile"},
      {"SettingsStart", "MCISDIFFERENT", "SaveSettingsDialog"},
      {"SettingsStart", "MCOVERWRITE", "SaveSettingsDialog"},
      {"SettingsStart", "MCLOADFAILED", "LoadSettingsFailed"},
      {"SettingsStart", "MCDATACORRUPT", "SettingsCorrupted"},
      {"SettingsStart", "MCSAVESETTINGS", "SaveSettingsDialog"},
      {"SettingsStart", "MCPROCEED", ">BACK_MC"},
      {kRetryFirst, "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kRetryFirst, "BTN_CHOICE2", ">BACK_MC"},
      {kRetryFirst, "BTN_CHOICE1", "SettingsStart"},
      {kRetryFirst, "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {kRetryFirst, "MC_CHANGED", ">BACK_MC"},
      {"NoFormat", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NoFormat", "BTN_CHOICE1", ">BACK_MC"},
      {"NoFormat", "BTN_CHOICE2", "SettingsStart"},
      {"NoFormat", "BTN_CHOICE3", "FormatQ"},
      {"NoFormat", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NoFormat", "MC_CHANGED", ">BACK_MC"},
      {"FormatQ", "BTN_CHOICE1", "NoFormat"},
      {"FormatQ", "BTN_CHOICE2", "FormattingDialog"},
      {"FormatQ", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FormatQ", "MC_CHANGED", ">BACK_MC"},
      {"FormattingDialog", "MC_DIALOGOPENED", "Formatting"},
      {"FormattingDialog", "MCERROR", "FailedToFormat"},
      {"FormattingDialog", "MCPROCEED", "FormatSuccessful"},
      {"Formatting", "MCERROR", "FormattingDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"Formatting", "MCPROCEED", "FormattingDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"FormatSuccessful,DeleteSuccessful", "DLG_TIMEELAPSED", "SettingsStart"},
      {"FailedToFormat", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"FailedToFormat", "BTN_CHOICE1", ">BACK_MC"},
      {"FailedToFormat", "BTN_CHOICE2", "SettingsStart"},
      {"NotEnoughtSpace", "BTN_CHOICE1", "SettingsStart"},
      {"NotEnoughtSpace", "BTN_CHOICE2", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NotEnoughtSpace", "BTN_CHOICE2", ">BACK_MC"},
      {"NotEnoughtSpace", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"NotEnoughtSpace", "MC_CHANGED", ">BACK_MC"},
      {"TooMuchFile", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"TooMuchFile", "BTN_CHOICE1", ">BACK_MC"},
      {"TooMuchFile", "BTN_CHOICE2", "SettingsStart"},
      {"TooMuchFile", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"TooMuchFile", "MC_CHANGED", ">BACK_MC"},
      {"LoadSettingsFailed", "BTN_CHOICE1", "SettingsStart", ClearDeviceConnectedFlag},
      {"LoadSettingsFailed", "BTN_CHOICE2", ">BACK_MC"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", ">BACK_MC"},
      {"SettingsCorrupted", "BTN_CHOICE3", "DeleteQ"},
      {"DeleteQ", "BTN_CHOICE1", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"DeleteQ", "BTN_CHOICE1", "SettingsCorrupted"},
      {"DeleteQ", "BTN_CHOICE2", "DeleteSettingsDialog"},
      {"DeleteQ", "MC_CHANGED", "BWarnAutoSDis", IsSaveSupportFlagSet},
      {"DeleteQ", "MC_CHANGED", ">BACK_MC"},
      {"DeleteSettingsDialog", "MC_DIALOGOPENED", "DeleteSettings"},
      {"DeleteSettingsDialog", "MCERROR", "FailedToDeleteSettings"},
      {"DeleteSettingsDialog", "MCPROCEED", "DeleteSuccessful"},
      {"DeleteSettings", "MCERROR", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"DeleteSettings", "MCPROCEED", "DeleteWaitEndMessage"},
      {"DeleteWaitEndMessage", "MCPROCEED", "DeleteSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"SaveSettingsDialog", "MC_DIALOGOPENED", "SaveSettings"},
      {"SaveSettingsDialog", "MCERROR", "SaveSettingsFailed"},
      {"SaveSettingsDialog", "MCPROCEED", "SaveSuccessful"},
      {"SaveSettings", "MCERROR", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCERROR"},
      {"SaveSettings", "MCPROCEED", "WaitEndMessage"},
      {"WaitEndMessage", "MCPROCEED", "SaveSettingsDialog", nullptr, SetDialogPageLabel, "MCPROCEED"},
      {"WaitEndMessage", "MC_DIALOGOPENED", "SaveSettings"},
      {"SaveSuccessful", "DLG_TIMEELAPSED", ">PROCEED_MC", IsSaveSupportFlagSet},
      {"SaveSuccessful", "DLG_TIMEELAPSED", "AutoSEnab"},
      {"SaveSettingsFailed", "BTN_CHOICE1", "SaveSettingsDialog"},
      {"SaveSettingsFailed", "BTN_CHOICE2", "SettingsStart"},
      {"AutoSEnab", "PROCEED", ">PROCEED_MC"},
      {"BWarnAutoSDis", "PROCEED", ">BACK_MC"},
  };
  // InitMC runs once on entry, as the retries return to SettingsStart.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsDeleteSaver", "InitMC", kStates, kTransitions);
}

// ---- continuing a saved championship or weekend ----

namespace {

// Championship and weekend share save kind 1 and are told apart by the slot type alone, 2 here and
// 1 there. The unchecked cast needs a row that makes a CInitSlotManager.
void ChampionshipSlots(CFSMState* state) {
  auto* init = static_cast<CGDController::CInitSlotManager*>(state);
  init->m_iSaveKind = 1;
  init->m_iSlotType = 2;
}

// Differs from ChampionshipSlots in the slot type only, so a change of the save kind belongs in
// both.
void WeekendSlots(CFSMState* state) {
  auto* init = static_cast<CGDController::CInitSlotManager*>(state);
  init->m_iSaveKind = 1;
  init->m_iSlotType = 1;
}

// The question whether to load a saved game or begin a new one, with the text chosen by the
// caller. Button 1 leads to the saved games, button 2 through SlotFull to the exit CH_OVERWRITE,
// button 3 back. Buttons 1 and 2 share the key MC_BTN_CONFIRM and differ in the index, 0 and 3.
D ConfirmLoadDialog(const char* message) {
  D d = Dialog({message, 0}, {"MC_BTN_CONFIRM", 0}, {"MC_BTN_CONFIRM", 3}, {"BACK", 0}, kWatch);
  // Dialog() takes no focus, so it is set on the finished value.
  d.focus = 3;
  return d;
}

}  // namespace

// Builds the entry into a championship: set up the slots, load the save, then ask whether to go on
// with a saved game. The exits PROCEED_MC and CH_OVERWRITE pass no CUninitSlotManager state, so
// the slots stay set up for what follows, while BACK_MC and SKIP_MC undo them first. The slot
// pages match this: they have no CInitSlotManager state of their own but undo the slots on the way
// out.
CFSMGroup* CGDController::BuildGrpLoadCHData() {
  using G = CGDController;
  // FirstLoad is a nested group: no factory and no dialog, only a builder in the last column. Its
  // labels are the exits of BuildSettingsLoadSkipCore without the >, namely BACK_MC, SKIP_MC and
  // PROCEED_MC, and each needs a row below. UninitSlotBack and UninitSlotSkip are one class under
  // two names, since both send PROCEED and the name alone carries the exit.
  static const SKD_FlowStateRow kStates[] = {
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, ChampionshipSlots},
      {"FirstLoad", nullptr, nullptr, {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsLoadSkipCore>},
      {"ConfirmLoad", MakeFlowState<CZDialog>, nullptr, ConfirmLoadDialog("ENTER_CHAMPIONSHIP_LOAD_OR_NEW")},
      {"NoGameSaved", MakeFlowState<CZDialog>, nullptr, Dialog({"NO_GAME_SAVED", 0}, kOk)},
      {"SlotFull", MakeFlowState<CKD_GDController::CProceed>},
      {"ResetSlot", MakeFlowState<G::CSlotReset>},
      {"UninitSlotBack", MakeFlowState<G::CUninitSlotManager>},
      {"UninitSlotSkip", MakeFlowState<G::CUninitSlotManager>},
  };
  // SKIP_LOAD goes straight to the question, PROCEED loads first. Button 1 of ConfirmLoad has two
  // rows with conditions: with no used slot HasNoUsedSlot opens NoGameSaved, otherwise
  // ChooseSavedGame stands on the way to PROCEED_MC. Keep them in this order, so that the exit is
  // not tried with nothing to load. A storage change while the question is open goes through
  // ResetSlot to FirstLoad, because the slots read before may not be those now on the device.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlot", "DISABLED", ">DISABLED_MC"},
      {"InitSlot", "SKIP_LOAD", "ConfirmLoad"},
      {"InitSlot", "PROCEED", "FirstLoad"},
      {"FirstLoad", "BACK_MC", "UninitSlotBack"},
      {"FirstLoad", "SKIP_MC", "UninitSlotSkip"},
      {"FirstLoad", "PROCEED_MC", "ConfirmLoad"},
      {"ConfirmLoad", "BTN_CHOICE1", "NoGameSaved", HasNoUsedSlot},
      {"ConfirmLoad", "BTN_CHOICE1", ">PROCEED_MC", ChooseSavedGame},
      {"ConfirmLoad", "BTN_CHOICE2", "SlotFull"},
      {"ConfirmLoad", "BTN_CHOICE3", "UninitSlotBack"},
      {"ConfirmLoad", "MC_CHANGED", "ResetSlot"},
      {"NoGameSaved", "BTN_CHOICE1", nullptr},
      {"SlotFull", "PROCEED", ">CH_OVERWRITE"},
      {"SlotFull", "MC_CHANGED", "ResetSlot"},
      {"ResetSlot", "PROCEED", "FirstLoad"},
      {"UninitSlotBack", "PROCEED", ">BACK_MC"},
      {"UninitSlotSkip", "PROCEED", ">SKIP_MC"},
  };
  return BuildSaveGroup<CFSMGroup>(this, "GrpLoadCHData", "InitSlot", kStates, kTransitions);
}

// The weekend twin of BuildGrpLoadCHData with one step more: CSetWeekEndCurrentSlot stands between
// InitSlot and whatever follows, on both ways. The common rows are written out in both groups, so
// a change to one usually belongs in the other.
CFSMGroup* CGDController::BuildGrpLoadWEData() {
  using G = CGDController;
  // SelectSlot and SelectSlotForFirstLoad are the same class under two names. Both send PROCEED,
  // and only the name remembers whether the load is still to come or was skipped by SKIP_LOAD.
  static const SKD_FlowStateRow kStates[] = {
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, WeekendSlots},
      {"SelectSlot", MakeFlowState<G::CSetWeekEndCurrentSlot>},
      {"SelectSlotForFirstLoad", MakeFlowState<G::CSetWeekEndCurrentSlot>},
      {"FirstLoad", nullptr, nullptr, {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsLoadSkipCore>},
      {"ConfirmLoad", MakeFlowState<CZDialog>, nullptr, ConfirmLoadDialog("ENTER_WEEKEND_LOAD_OR_NEW")},
      {"NoGameSaved", MakeFlowState<CZDialog>, nullptr, Dialog({"NO_GAME_SAVED", 0}, kOk)},
      {"SlotFull", MakeFlowState<CKD_GDController::CProceed>},
      {"ResetSlot", MakeFlowState<G::CSlotReset>},
      {"UninitSlotBack", MakeFlowState<G::CUninitSlotManager>},
      {"UninitSlotSkip", MakeFlowState<G::CUninitSlotManager>},
  };
  // ResetSlot shares a row with SelectSlotForFirstLoad, so after a storage change the load runs
  // again without passing CSetWeekEndCurrentSlot a second time. From FirstLoad on, the rows match
  // those of the championship.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlot", "DISABLED", ">DISABLED_MC"},
      {"InitSlot", "SKIP_LOAD", "SelectSlot"},
      {"InitSlot", "PROCEED", "SelectSlotForFirstLoad"},
      {"SelectSlot", "PROCEED", "ConfirmLoad"},
      {"SelectSlotForFirstLoad,ResetSlot", "PROCEED", "FirstLoad"},
      {"FirstLoad", "BACK_MC", "UninitSlotBack"},
      {"FirstLoad", "SKIP_MC", "UninitSlotSkip"},
      {"FirstLoad", "PROCEED_MC", "ConfirmLoad"},
      {"ConfirmLoad", "BTN_CHOICE1", "NoGameSaved", HasNoUsedSlot},
      {"ConfirmLoad", "BTN_CHOICE1", ">PROCEED_MC", ChooseSavedGame},
      {"ConfirmLoad", "BTN_CHOICE2", "SlotFull"},
      {"ConfirmLoad", "BTN_CHOICE3", "UninitSlotBack"},
      {"ConfirmLoad", "MC_CHANGED", "ResetSlot"},
      {"NoGameSaved", "BTN_CHOICE1", nullptr},
      {"SlotFull", "PROCEED", ">CH_OVERWRITE"},
      {"SlotFull", "MC_CHANGED", "ResetSlot"},
      {"UninitSlotBack", "PROCEED", ">BACK_MC"},
      {"UninitSlotSkip", "PROCEED", ">SKIP_MC"},
  };
  return BuildSaveGroup<CFSMGroup>(this, "GrpLoadWEData", "InitSlot", kStates, kTransitions);
}

// ---- the championship and weekend slot pages ----

namespace {

// The championship and weekend slot pages are one graph: they differ in
// the page's state name, the empty-slots message, and whether a storage
// change reported while a deleted slot is written refreshes the page.
CFSMGroup* BuildSlotPageGroup(CGDController* controller, const char* name, const char* page, const char* emptyKey,
                              bool refreshOnStorageChange) {
  using G = CGDController;
  // Not static, unlike the other tables: page and emptyKey change with the caller, and a static
  // table would keep those of the first call, so the page built second would get the name and
  // message of the first. The states hang under the page except the three UninitSlot ones, which
  // come when the page is left. Those are one class, one state for each exit.
  const SKD_FlowStateRow states[] = {
      {page, MakeFlowState<CKD_GDController::COpenPlyxBgn>, nullptr, {},
       [](CFSMState* s) { static_cast<CKD_GDController::COpenPlyx*>(s)->SetFileName("Menu\\we_select.mwf", 0); }},
      {"LoadGame", MakeFlowState<G::CGameLoader>, page},
      {"WarningDelete", MakeFlowState<CZDialog>, page, Dialog({"SAVE_WESLOTDELETE", 0}, kNo, kYes, {}, kWatch)},
      {"DeleteGame", MakeFlowState<G::CGameBrazer>, page},
      {"WriteOnMC", nullptr, page, {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsDeleteSaver>},
      {"NoGame", MakeFlowState<CKD_GDController::CProceed>, page},
      {"ReRefresh", MakeFlowState<G::CSlotReset>, page},
      {"ReloadData", nullptr, page, {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsLoadSkipCore>},
      {"NoSavedData", MakeFlowState<CZDialog>, page, Dialog({emptyKey, 0}, kOk, {}, {}, kWatch)},
      {"UninitSlotLoad", MakeFlowState<G::CUninitSlotManager>},
      {"UninitSlotBack", MakeFlowState<G::CUninitSlotManager>},
      {"UninitSlotSkip", MakeFlowState<G::CUninitSlotManager>},
  };
  // A vector, because one row is optional. The page is the hub: states under it return to it with
  // PostViewLabel, and the page's own rows handle the posted label. If ReloadData ends with
  // SKIP_MC, the page gets NEW_CHAMP, which leads to UninitSlotSkip and so to the exit SKIP_MC;
  // EXIT leads in the same way through UninitSlotBack to BACK_MC. None of the nested states leaves
  // the group itself, so the slots are undone on each way out.
  std::vector<SKD_FlowTransitionRow> transitions = {
      {page, "PCBTN_BACK", "UninitSlotBack"},
      {page, "DELETE", "WarningDelete", IsCurrentSlotInUse},
      {page, "DELETE", "NoGame"},
      {page, "LOAD_PROFILE", "LoadGame"},
      {page, "LOADED", "UninitSlotLoad"},
      {page, "REFRESH", "ReRefresh"},
      {page, "EXIT", "UninitSlotBack"},
      {page, "NEW_CHAMP", "UninitSlotSkip"},
      {"LoadGame", "BACK", "ReRefresh"},
      {"LoadGame", "PROCEED", page, nullptr, PostViewLabel, "LOADED"},
      {"WarningDelete", "BTN_CHOICE1", page},
      {"WarningDelete", "BTN_CHOICE2", "DeleteGame"},
      {"WarningDelete", "MC_CHANGED", "ReRefresh"},
      {"DeleteGame", "BACK", "ReRefresh"},
      {"DeleteGame", "PROCEED", "WriteOnMC"},
      {"WriteOnMC", "PROCEED_MC", page, nullptr, PostViewLabel, "LOADED"},
      {"WriteOnMC", "BACK_MC", page, nullptr, PostViewLabel, "EXIT"},
  };
  // Decided while the table is built and not by a condition at run time: without the flag the row
  // does not exist.
  if (refreshOnStorageChange) transitions.push_back({"WriteOnMC", "CHANGED_MC", page, nullptr, PostViewLabel, "REFRESH"});
  // ReRefresh resets the slots and ReloadData then reads them again. If no slot is in use after
  // that, HasNoUsedSlot takes PROCEED_MC to NoSavedData, whose OK posts EXIT, so the player leaves
  // by BACK_MC instead of facing an empty page. Otherwise the page gets SAVE_FOCUSED. The guarded
  // row has to stay ahead of the plain one.
  transitions.insert(transitions.end(), {
      {"NoGame", "PROCEED", page, nullptr, PostViewLabel, "LOADED"},
      {"NoGame", "MC_CHANGED", "ReRefresh"},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", page, nullptr, PostViewLabel, "EXIT"},
      {"ReloadData", "SKIP_MC", page, nullptr, PostViewLabel, "NEW_CHAMP"},
      {"ReloadData", "PROCEED_MC", "NoSavedData", HasNoUsedSlot},
      {"ReloadData", "PROCEED_MC", page, nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "END_RACE", "ReloadData"},
      {"NoSavedData", "BTN_CHOICE1", page, nullptr, PostViewLabel, "EXIT"},
      {"NoSavedData", "MC_CHANGED", "ReRefresh"},
      {"UninitSlotLoad", "PROCEED", ">PROCEED_MC"},
      {"UninitSlotBack", "PROCEED", ">BACK_MC"},
      {"UninitSlotSkip", "PROCEED", ">SKIP_MC"},
  });
  // data() is read only now, after the last insert, because a growing vector may move its rows.
  // page is both the initial state and the name of the first row, so the two cannot drift apart.
  SKD_FlowGroupTable table{name, page, states, std::size(states), transitions.data(), transitions.size()};
  return BuildFlowGroup(controller, table, new CFSMGroup);
}

}  // namespace

// Needs the slots set up beforehand, as the graph has no CInitSlotManager state;
// BuildGrpLoadCHData leaves them so when it exits by PROCEED_MC.
CFSMGroup* CGDController::BuildGrpLoadCHMng() {
  return BuildSlotPageGroup(this, "GrpLoadCHMng", "CHLoadSave", "SAVE_CHSLOTSEMPTY", true);
}

// Needs the slots set up beforehand too, here with the values of WeekendSlots.
CFSMGroup* CGDController::BuildGrpLoadWEMng() {
  return BuildSlotPageGroup(this, "GrpLoadWEMng", "WELoadSave", "SAVE_WESLOTSEMPTY", false);
}

// ---- the bike set-up slots of the pit box ----

namespace {

// Neither number occurs in ChampionshipSlots or WeekendSlots: the bike set-ups have a save kind of
// their own.
void BikeSlots(CFSMState* state) {
  auto* init = static_cast<CGDController::CInitSlotManager*>(state);
  init->m_iSaveKind = 3;
  init->m_iSlotType = 257;
}
// Used in pairs around a nested group: this 1 before it, the 0 of NoAbortOnError after it.
void AbortOnError(CFSMState* state) { static_cast<CGDController::EnableAbortOnError*>(state)->m_bWanted = 1; }
void NoAbortOnError(CFSMState* state) { static_cast<CGDController::EnableAbortOnError*>(state)->m_bWanted = 0; }

}  // namespace

// Builds the page that loads, saves and deletes bike set-ups. InitSlot decides how it opens:
// DISABLED shows a message and leaves, SKIP_LOAD opens the page with SAVE_FOCUSED, and PROCEED
// opens it with REFRESH, which leads through ReRefresh to ReloadData. Saving and deleting take two
// steps: SaveGame or DeleteGame works on the slot, then a nested group writes to the device.
CFSMGroup* CGDController::BuildGrpSaveBikeMng() {
  using G = CGDController;
  // InitSlot1 and InitSlot2 only pass on; there are two because each brings the page a different
  // label. They hang under BikeSaveView, while InitSlot and NoDeviceDialog do not, so the page is
  // not opened when saving is disabled. ReloadData nests BuildSettingsLoaderCore and not the
  // loader of the other slot pages, as that is the one with the END_RACE exit, which this group
  // hands on.
  static const SKD_FlowStateRow kStates[] = {
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, BikeSlots},
      {"NoDeviceDialog", MakeFlowState<CZDialog>, nullptr, Dialog({"SAVE_NOMC", 0}, kOk)},
      {"BikeSaveView", MakeFlowState<CKD_GDController::COpenPlyxBgn>, nullptr, {},
       [](CFSMState* s) {
         static_cast<CKD_GDController::COpenPlyx*>(s)->SetFileName("Menu\\box_assetto_gestione_dati.mwf", 0);
       }},
      {"InitSlot1", MakeFlowState<CKD_GDController::CProceed>, "BikeSaveView"},
      {"InitSlot2", MakeFlowState<CKD_GDController::CProceed>, "BikeSaveView"},
      {"LoadedDialog", MakeFlowState<CZDialog>, "BikeSaveView",
       Dialog({"SAVE_LOADCOMPLETED", 0}, {}, {}, {}, kTimeout | kSaveTitle)},
      {"LoadGame", MakeFlowState<G::CGameLoader>, "BikeSaveView"},
      {"AutoSEnab", MakeFlowState<CKD_GDController::CProceed>, "BikeSaveView"},
      {"WarningOverwrite", MakeFlowState<CZDialog>, "BikeSaveView",
       Dialog({"SAVE_BIKEOVERWRITE", 0}, kNo, kYes, {}, kWatch)},
      {"SaveGame", MakeFlowState<G::CGameSaver>, "BikeSaveView"},
      {"StateEnableAbortOnSaveError", MakeFlowState<G::EnableAbortOnError>, "BikeSaveView", {}, AbortOnError},
      {"SaveOnMC", nullptr, "BikeSaveView", {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsSaverCore>},
      {"StateDisableAbortOnSaveError", MakeFlowState<G::EnableAbortOnError>, "BikeSaveView", {}, NoAbortOnError},
      {"WarningDelete", MakeFlowState<CZDialog>, "BikeSaveView",
       Dialog({"SAVE_BIKESLOTDELETE", 0}, kNo, kYes, {}, kWatch)},
      {"DeleteGame", MakeFlowState<G::CGameBrazer>, "BikeSaveView"},
      {"StateEnableAbortOnDeleteError", MakeFlowState<G::EnableAbortOnError>, "BikeSaveView", {}, AbortOnError},
      {"WriteOnMC", nullptr, "BikeSaveView", {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsDeleteSaver>},
      {"StateDisableAbortOnDeleteError", MakeFlowState<G::EnableAbortOnError>, "BikeSaveView", {}, NoAbortOnError},
      {"NoGame", MakeFlowState<CZDialog>, "BikeSaveView", Dialog({"SAVE_BIKESLOTEMPTY", 0}, kOk, {}, {}, kWatch)},
      {"ReRefresh", MakeFlowState<G::CSlotReset>, "BikeSaveView"},
      {"ReloadData", nullptr, "BikeSaveView", {}, nullptr, FlowGroupOf<&CGDController::BuildSettingsLoaderCore>},
  };
  // A nested write stands between two EnableAbortOnError states: SaveGame,
  // StateEnableAbortOnSaveError (1), SaveOnMC, StateDisableAbortOnSaveError (0), BikeSaveView. The
  // rows out of SaveOnMC and WriteOnMC all lead to the disabling state, so the setting does not
  // outlast the write; a new row must do the same. The page's label is posted on that transition
  // already: EXIT then leads to BACK_MC, REFRESH to a new load. SAVE_PROFILE asks through
  // WarningOverwrite only if the slot is in use; an empty slot goes straight to SaveGame.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlot", "DISABLED", "NoDeviceDialog"},
      {"InitSlot", "SKIP_LOAD", "InitSlot1"},
      {"InitSlot", "PROCEED", "InitSlot2"},
      {"NoDeviceDialog", "BTN_CHOICE1", ">DISABLED_MC"},
      {"NoDeviceDialog", "END_RACE", ">END_RACE"},
      {"BikeSaveView", "PCBTN_BACK", ">BACK_MC"},
      {"BikeSaveView", "DELETE", "WarningDelete", IsCurrentSlotInUse},
      {"BikeSaveView", "DELETE", "NoGame"},
      {"BikeSaveView", "LOAD_PROFILE", "LoadGame"},
      {"BikeSaveView", "LOADED", "LoadedDialog"},
      {"BikeSaveView", "SAVE_PROFILE", "WarningOverwrite", IsCurrentSlotInUse},
      {"BikeSaveView", "SAVE_PROFILE", "SaveGame"},
      {"BikeSaveView", "REFRESH", "ReRefresh"},
      {"BikeSaveView", "EXIT", ">BACK_MC"},
      {"BikeSaveView", "END_RACE", ">END_RACE"},
      {"InitSlot1", "PROCEED", "BikeSaveView", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"InitSlot2", "PROCEED", "BikeSaveView", nullptr, PostViewLabel, "REFRESH"},
      {"LoadedDialog", "DLG_TIMEELAPSED", "BikeSaveView"},
      {"LoadedDialog", "END_RACE", ">END_RACE"},
      {"LoadGame", "BACK", "ReRefresh"},
      {"LoadGame", "PROCEED", "AutoSEnab", IsSaveSupportFlagClear},
      {"LoadGame", "PROCEED", "BikeSaveView", nullptr, PostViewLabel, "LOADED"},
      {"AutoSEnab", "PROCEED", "BikeSaveView", nullptr, PostViewLabel, "LOADED"},
      {"WarningOverwrite", "BTN_CHOICE1", "BikeSaveView"},
      {"WarningOverwrite", "BTN_CHOICE2", "SaveGame"},
      {"WarningOverwrite", "MC_CHANGED", "BikeSaveView", nullptr, PostViewLabel, "REFRESH"},
      {"SaveGame", "BACK", "ReRefresh"},
      {"SaveGame", "PROCEED", "StateEnableAbortOnSaveError"},
      {"StateEnableAbortOnSaveError", "PROCEED", "SaveOnMC"},
      {"SaveOnMC", "PROCEED_MC", "StateDisableAbortOnSaveError", nullptr, PostViewLabel, "SAVED"},
      {"SaveOnMC", "ABORT_MC", "StateDisableAbortOnSaveError", nullptr, PostViewLabel, "REFRESH"},
      {"SaveOnMC", "BACK_MC", "StateDisableAbortOnSaveError", nullptr, PostViewLabel, "EXIT"},
      {"StateDisableAbortOnSaveError,StateDisableAbortOnDeleteError", "PROCEED", "BikeSaveView"},
      {"WarningDelete", "BTN_CHOICE1", "BikeSaveView"},
      {"WarningDelete", "BTN_CHOICE2", "DeleteGame"},
      {"WarningDelete", "MC_CHANGED", "ReRefresh"},
      {"DeleteGame", "BACK", "ReRefresh"},
      {"DeleteGame", "PROCEED", "StateEnableAbortOnDeleteError"},
      {"StateEnableAbortOnDeleteError", "PROCEED", "WriteOnMC"},
      {"WriteOnMC", "PROCEED_MC", "StateDisableAbortOnDeleteError", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"WriteOnMC", "ABORT_MC", "StateDisableAbortOnDeleteError", nullptr, PostViewLabel, "REFRESH"},
      {"WriteOnMC", "BACK_MC", "StateDisableAbortOnDeleteError", nullptr, PostViewLabel, "EXIT"},
      {"NoGame", "BTN_CHOICE1", "BikeSaveView"},
      {"NoGame", "MC_CHANGED", "ReRefresh"},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", "BikeSaveView", nullptr, PostViewLabel, "EXIT"},
      {"ReloadData", "SKIP_MC", "BikeSaveView", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "PROCEED_MC", "BikeSaveView", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "END_RACE", ">END_RACE"},
  };
  // The one group in this file that is wrapped in CSaveManagerGroup.
  return BuildSaveGroup<CSaveManagerGroup>(this, "GrpSaveBikeMng", "InitSlot", kStates, kTransitions);
}
