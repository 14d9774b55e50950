// The groups through which the player's settings and progress reach the
// storage device: the first load after start-up and the autosave. Each is
// a table of states and a table of transitions (FlowGroupTable.h); every
// device problem is a dialog whose buttons lead back to the check, past
// the save, or out through the group's exits.
#include <iterator>

#include "gamelib/shell/CGDController.h"
#include "gamelib/shell/CGDControllerStates.h"
#include "gamelib/shell/CGDControllerStorageStates.h"
#include "gamelib/shell/CZDialogKinds.h"
#include "gamelib/shell/FlowGroupTable.h"
#include "gamelib/shell/GameFlowConditions.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using D = SKD_FlowDialog;
// Rows combine these flags with |, so each must keep a bit of its own.
constexpr uint8_t kSaveTitle = D::kSaveTitle;
// In the autosave table the dialogs with this flag are exactly those that have an MC_CHANGED row;
// keep the two in step when adding a dialog there.
constexpr uint8_t kWatch = D::kWatchStorage;
// Used by the button-less progress dialogs. Their MC_DIALOGOPENED row starts the actual work, so
// the message is up before the storage is touched.
constexpr uint8_t kNotify = D::kNotifyOpened;
// Used by the button-less success dialogs, whose one way out is the DLG_TIMEELAPSED row.
constexpr uint8_t kTimeout = D::kTimeout;

// A dialog row's settings: message, buttons 1 to 3, flags, title.
D Dialog(SKD_FlowText message, SKD_FlowText b1 = {}, SKD_FlowText b2 = {}, SKD_FlowText b3 = {}, uint8_t flags = 0,
         SKD_FlowText title = {}) {
  D d;
  d.message = message;
  d.title = title;
  // The position of a button, not its text, decides the event: buttons[0] goes with BTN_CHOICE1,
  // buttons[1] with BTN_CHOICE2 and buttons[2] with BTN_CHOICE3. In DeleteQ the buttons are kNo,
  // kYes, so BTN_CHOICE1 returns to SettingsCorrupted and BTN_CHOICE2 starts the deletion.
  // Swapping the texts without swapping the transitions would delete on "NO".
  d.buttons[0] = b1;
  d.buttons[1] = b2;
  d.buttons[2] = b3;
  d.flags = flags;
  return d;
}

// The index picks only the text. Answer(0) is the second button of the autosave's NoDevice and the
// third of NoFormatNoPrevious, and each position needs its own row to reach WarnAutosaveDis.
constexpr SKD_FlowText Answer(uint16_t index) { return {"SAVE_ANSWER", index}; }
constexpr SKD_FlowText kNo{"NO", 0};
constexpr SKD_FlowText kYes{"YES", 0};
constexpr SKD_FlowText kOk{"OK", 0};

// The cast is unchecked, so this setup may be named only in rows that make a CMCDisableSlotMng.
// The two such rows of the first load use it; the autosave's WarnAutosaveDis does not and keeps
// the class's own value.
void AllKinds(CFSMState* state) { static_cast<CGDController::CMCDisableSlotMng*>(state)->m_bAllKinds = 1; }
// Valid only for a row that makes a CInitSlotManager, for the same reason.
void ProgressKind(CFSMState* state) { static_cast<CGDController::CInitSlotManager*>(state)->m_iSaveKind = 1; }

// The row counts S and T are deduced from the arrays, so rows can be added or removed without a
// count to update. A pointer in place of an array would not compile.
template <class Wrapper, size_t S, size_t T>
CFSMGroup* BuildSaveGroup(CGDController* controller, const char* name, const char* initial,
                          const SKD_FlowStateRow (&states)[S], const SKD_FlowTransitionRow (&transitions)[T]) {
  // This table is a local that ends with the call; only the row arrays it points to, static in
  // both callers, live on.
  SKD_FlowGroupTable table{name, initial, states, S, transitions, T};
  // Each build makes a new wrapper group, while the rows are shared between builds.
  return BuildFlowGroup(controller, table, new Wrapper);
}

}  // namespace

// Builds the first load. SettingsStart checks the storage and its event picks the branch:
// MCLOADSETTINGS goes through LoadSettings and CheckExtraData to SettingsEnd, MCPROCEED goes there
// directly, and problems go to a dialog. There are three end states of the same class because each
// leaves with the same event, PROCEED, and the state it comes from is what selects the exit:
// SettingsEnd gives PROCEED_MC, SettingsFailedEnd gives SKIP_MC and SettingsNoIntEnd gives
// NO_INTERACTION.
CFSMGroup* CGDController::BuildSettingsFirstLoad() {
  using G = CGDController;
  // State names are plain text keys, used again by the third column and by the transitions, so a
  // rename must be made in all of them and odd spellings such as "NotEnoughtSpace" must match
  // exactly. The dialogs name FirstLoadBackground in the third column, while DeleteSettings and
  // DeleteWaitEndMessage name DeleteSettingsDialog, the message that belongs to their work. The
  // array is filled on the first call, because Dialog runs at run time, and is reused by later
  // calls.
  static const SKD_FlowStateRow kStates[] = {
      {"FirstLoadBackground", MakeFlowState<CKD_GDController::CBackground>, nullptr, {},
       [](CFSMState* s) {
         // The cast relies on this row making a CBackground. The lambda captures nothing, which
         // lets it stand where the other rows give a plain function.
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
  // A name list with commas gives several states the same row. Where two rows share a state and an
  // event, the one with a condition stands first and the plain one is the fallback: MCNODEVICESEL
  // leads to DeviceSelector with a current profile and to NoProfile otherwise.
  // ClearDeviceConnectedFlag stands in that same condition column, not in the action column where
  // SetDialogPageLabel is, so it takes part in choosing the row although its name suggests an
  // effect. A deletion comes back to DeleteSettingsDialog with the label MCERROR or MCPROCEED, and
  // the dialog's rows for those events pick the result.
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
  // The initial state is given by name, so the order of the rows does not decide it:
  // FirstLoadBackground is the first row, yet the group starts in SettingsStart.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SettingsFirstLoad", "SettingsStart", kStates, kTransitions);
}

// Builds the autosave. The normal path is InitSlots, the check in SettingsStart, SaveProfileData,
// then SaveSettingsDialog with SaveSettings and SaveWaitEndMes, and finally UnUpdateMCImage,
// UninitSlots and SettingsEnd. A player who declines passes WarnAutosaveDis and joins the same
// tail, so the exit PROCEED_MC does not tell the caller whether anything was saved. The other
// exit, DISABLED_MC, is taken straight from InitSlots. No row answers NO_INTERACTION here, unlike
// in the first load.
CFSMGroup* CGDController::BuildSetAutoSave() {
  using G = CGDController;
  // AutosaveCheck does no work of its own; it exists so that a second condition can be tested
  // after the one on InitSlots. The dialogs have no background state in the third column, and only
  // the working states under a progress dialog name one. NotEnoughtSpace and NoFormatNoPrevious
  // get an empty message from their rows, so their text is not to be found in this table.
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
  // With a device connected, PROCEED from InitSlots goes to AutosaveCheck, which enters
  // SettingsStart if the save support flag is set and UninitSlots if not; without a device
  // SettingsStart is entered whatever the flag says. Repairs such as formatting, deleting or
  // UpdateMCImage return to SettingsStart, so the storage is checked again before a save. A failed
  // write is different: the first button of SaveSettingsFailed reopens SaveSettingsDialog and
  // repeats the write without a new check. Formatting reports both results straight to its dialog,
  // while deleting and saving pass a waiting state first when they succeed.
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
      {"LoadSettingsFailed,FailedToDeleteSettings", "BTN_CHOICE1", "SettingsStart"},
      {"LoadSettingsFailed,FailedToDeleteSettings", "BTN_CHOICE2", "SaveProfileData"},
      {"SettingsCorrupted", "BTN_CHOICE1", "SettingsStart"},
      {"SettingsCorrupted", "BTN_CHOICE2", "SaveProfileData"},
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
  // Uses the same wrapper class as the first load, but starts in InitSlots, since the slots must
  // be set up before the check in SettingsStart.
  return BuildSaveGroup<CSetAutosaveGroup>(this, "SetAutoSave", "InitSlots", kStates, kTransitions);
}
