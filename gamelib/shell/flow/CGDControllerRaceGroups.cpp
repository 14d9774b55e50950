// The graph of one offline race, from its loading screen to the way back to
// the menus (BuildQuickRace, wrapped in a CRaceGroup), and its pauses: the
// pause on the track with its menu logic and dialog choice, and the pause
// in the pit box around the box group.
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using G = CGDController;
using K = CKD_GDController;

// Runs on the PlyxGameMenu state through its row's configure field. The cast is unchecked, so this
// hook may only stand in a row whose state type derives from CPlyxPreload; CPlyxGameMenuPreload is
// the one using it. The files, pages and textures lists go in that order, and as all three
// parameters are plain strings, swapping two would still compile.
void GameMenuLists(CFSMState* state) {
  auto* preload = static_cast<K::CPlyxPreload*>(state);
  preload->SetLists("data\\gamemenufiles.xml", "data\\gamemenupages.xml", "data\\gamemenutextures.xml");
  preload->SetHoldSaveGameMng(true);
}

// Names the pages that PlyxOverprintCaching handles. That state is the parent of Race, and the
// Replay and Highlights states below Race open replay_screen.mwf and high_lights.mwf by the same
// paths. When one of those rows gets another page, change the path here as well. The state type
// must derive from COpenPlyxMFiles, since the cast isn't checked.
void OverprintFiles(CFSMState* state) {
  auto* files = static_cast<K::COpenPlyxMFiles*>(state);
  files->AddFile("Menu\\replay_screen.mwf", 1);
  files->AddFile("Menu\\end_race.mwf", 1);
  files->AddFile("Menu\\high_lights.mwf", 1);
}

// Pages of the race's frame the game may lack: without one the flow goes
// on as the page's confirmation would take it.
void GoOnWithProceed(CFSMState* state) { static_cast<K::COpenPlyx*>(state)->SetMissingPageEvent("PROCEED"); }
// Used for RaceResultsInRace and Podium, whose rows both answer PCBTN_CONFIRM. Without its page,
// the result goes on to RemoveBoxToPodium if IsPlayerOnPodium holds and to ExitRace otherwise; a
// missing podium page leads to ExitRace. The event must be one that the state has a transition
// for, or the flow would stay on a page that isn't there.
void GoOnWithConfirm(CFSMState* state) { static_cast<K::COpenPlyx*>(state)->SetMissingPageEvent("PCBTN_CONFIRM"); }
// Highlights has a single transition, on QUIT_HIGHLIGHTS, so neither PROCEED nor PCBTN_CONFIRM
// would move it on. With this event a game without the page still takes the usual way through
// HighlightPause to ZRaceResultInRaceBgnd, and the result is shown.
void GoOnFromHighlights(CFSMState* state) {
  static_cast<K::COpenPlyx*>(state)->SetMissingPageEvent("QUIT_HIGHLIGHTS");
}

// Takes the row by value and hands back the changed copy, so it can wrap a FlowState call right
// inside a static table. It replaces a configure function the row already had instead of adding to
// it; a state that needs two settings needs one function doing both.
SKD_FlowStateRow WithConfigure(SKD_FlowStateRow row, void (*configure)(CFSMState*)) {
  row.configure = configure;
  return row;
}

// NO is the first button here, so BTN_CHOICE1 is the harmless answer and BTN_CHOICE2 the one that
// acts, the reverse of ConfirmDialog. The EndConfirm rows in BuildQuickRace rely on this: choice 1
// goes back to Game, choice 2 goes to Game and posts RESTART or EXIT there. Changing the button
// order means swapping those rows too.
SKD_FlowDialog NoYesDialog(const char* message) {
  SKD_FlowDialog d = MakeFlowDialog({message, 0}, {"NO", 0}, {"YES", 0});
  return d;
}

// Sets just the title. The ReplayOptions rows answer two choices: the first passes through
// ReplayRemovePause back to Replay, the second returns to Replay with GOTORESULT posted, which
// Replay turns into the way to the results.
SKD_FlowDialog ReplayPauseDialog() {
  SKD_FlowDialog d;
  d.title = {"PAUSE", 0};
  return d;
}

// A pause dialog: five buttons, the fourth the orbit camera.
SKD_FlowDialog PauseDialog(const char* second, uint16_t leaveIndex) {
  // The button's place decides its event: buttons[0] raises BTN_CHOICE1, buttons[4] BTN_CHOICE5.
  // BuildGrpInRacePause answers by that number and not by the text, so moving a button here
  // without moving its row would, for example, make the resume button restart the race. The second
  // text must also agree with the list that the dialog stands in there, kRestartDialogs or
  // kBoxDialogs.
  SKD_FlowDialog d;
  d.buttons[0] = {"RESUME_RACE", 0};
  d.buttons[1] = {second, 0};
  d.buttons[2] = {"CONTROLLER_OP", 2};
  d.buttons[3] = {"ORBIT", 0};
  d.buttons[4] = {"LEAVE_RACE", leaveIndex};
  return d;
}

// The text goes in as the title, the sixth argument, and the message stays empty. YES comes first,
// so BTN_CHOICE1 confirms and BTN_CHOICE2 goes back to the pause menu.
SKD_FlowDialog ConfirmDialog(const char* title) {
  SKD_FlowDialog d = MakeFlowDialog({}, {"YES", 0}, {"NO", 0}, {}, 0, {title, 0});
  // The focus starts on NO, counting from 1 as the BTN_CHOICE events do, so pressing confirm twice
  // by accident doesn't leave or restart the race.
  d.focus = 2;
  return d;
}

// The focus shows the current setting: ChooseOnOffSP opens RumbleOnOff with focus 1, on YES, while
// rumble is on, and RumbleOffOn with focus 2, on NO, while it is off. Confirming at once therefore
// keeps the setting as it is.
SKD_FlowDialog RumbleDialog(int8_t focus) {
  SKD_FlowDialog d = MakeFlowDialog({}, {"YES", 0}, {"NO", 0}, {"SAVE_ANSWER", 5});
  d.focus = focus;
  return d;
}

}  // namespace

// The usual way runs from LoadingStart over the track check and UnloadBoxRiders to Race, then
// LoadBox, EndLoadingRace and PrepareRace, which picks the box or GameLoaded. From Game, END_RACE
// leads through the highlights or straight to the results, then to ExitRace and LoadingEndRace,
// whose last row leaves the group with PROCEED. When IsRaceSessionTwo holds, the intro movie comes
// between UnloadBoxRiders and Race.
CFSMGroup* CGDController::BuildQuickRace() {
  constexpr uint8_t kOff = kFlowInputOff;
  // The second field names the parent, which builds chains such as PlyxGameMenu,
  // PlyxOverprintCaching, Race, DisableAntialias, Game, RacePause. A state placed under Race keeps
  // its caching and menu parents; one without a parent, like the loading screens, stands outside
  // them. BuildInBoxRacePause appears under two names because the exits differ: CONTINUE leads
  // PauseInBox to Game but PauseInBoxBeforeRace to GameLoaded, where the start of the race is
  // still to be chosen. Transitions find states by these strings, so a rename has to reach both
  // tables.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::COpenPlyxLoadingToWeekEndIntro>("LoadingStart"),
      FlowState<K::CBackground>("ZRaceResultInRaceBgnd", kFlowMachine),
      FlowState<K::CProceed>("ResetChamp"),
      FlowState<G::CRemoveBox>("RemoveBoxToChampionshipPodium"),
      FlowState<G::PodiumState>("ChampionshipPodium", nullptr, "Menu\\podium.mwf", kOff),
      FlowState<K::CProceed>("ChooseLoadingFinishedWeekEnd"),
      FlowState<G::COpenPlyxLoadingFromRace>("LoadingFinishedWeekEnd"),
      FlowState<G::COpenPlyxLoadingToWeekEndIntro>("LoadingBetweenWeekEndInChampionship"),
      FlowState<G::CEndLoading>("StartIntroMovie"),
      FlowState<G::CBackgroundTrackIntroMovie>("IntroMovie", nullptr, nullptr, kFlowVideoOnce),
      FlowState<K::COpenPlyxBgn>("ZSIntroMovie", "IntroMovie", "Menu\\skip_screen.mwf"),
      FlowState<G::COpenPlyxLoadingToRace>("EndIntroMovie"),
      FlowState<G::CEndLoading>("EndLoadingLastWeekEndRace"),
      FlowState<K::CBoxRacePositionBgnd>("BoxBgnd"),
      FlowState<G::CCheckIfTrackIsChanged>("CheckIfTrackIsChanged"),
      FlowState<G::CCompleteLoading>("CompleteLoading"),
      FlowState<G::CUnloadBoxRiders>("UnloadBoxRiders"),
      {"PlyxGameMenu", MakeFlowState<K::CPlyxGameMenuPreload>, nullptr, {}, GameMenuLists},
      FlowState<G::CLoadBox>("LoadBoxLastWeekEndRace", "PlyxGameMenu"),
      {"PlyxOverprintCaching", MakeFlowState<G::COpenPlyxMOverprint>, "PlyxGameMenu", {}, OverprintFiles},
      FlowState<G::CInArcadeRace>("Race", "PlyxOverprintCaching"),
      FlowState<G::CManageAntialias>("DisableAntialias", "Race"),
      FlowState<G::CGame>("Game", "DisableAntialias"),
      FlowState<G::CRacePause>("RacePause", "Game"),
      FlowState<K::CBackground>("EndConfirmBgnd", "RacePause", nullptr, kFlow3DLayer),
      FlowDialogState<CZDialog>("EndConfirmRestart", "EndConfirmBgnd", NoYesDialog("RESTART_RACE")),
      FlowDialogState<CZDialog>("EndConfirmExit", "EndConfirmBgnd", NoYesDialog("LEAVE_RACE")),
      FlowNested<&G::BuildInRacePause>("PauseInRace", "Game"),
      FlowNested<&G::BuildInBoxRacePause>("PauseInBox", "Game"),
      FlowNested<&G::BuildInBoxRacePause>("PauseInBoxBeforeRace", "Game"),
      FlowNested<&G::BuildInBoxRaceOptions>("FinishedWeekEndInBox", "BoxBgnd"),
      FlowState<G::CGameLoaded>("GameLoaded", "Game"),
      FlowState<G::CZReplay>("Replay", "Race", "Menu\\replay_screen.mwf", kOff),
      FlowState<K::CBackground>("ZPauseReplayBgnd", "Replay", nullptr, kFlow3DLayer),
      FlowState<G::CSetReplayPause>("ReplaySetPause", "ZPauseReplayBgnd"),
      FlowState<G::CRemoveReplayPause>("ReplayRemovePause", "ZPauseReplayBgnd"),
      FlowDialogState<CZReplayPause>("ReplayOptions", "ZPauseReplayBgnd", ReplayPauseDialog()),
      WithConfigure(FlowState<G::CZHighlight>("Highlights", "Race", "Menu\\high_lights.mwf", kOff),
                    GoOnFromHighlights),
      FlowState<G::CSetReplayPause>("HighlightPause", "Race"),
      WithConfigure(FlowState<K::COpenPlyxM>("RaceResultsInRace", "Race", "Menu\\race_result.mwf", kOff),
                    GoOnWithConfirm),
      FlowState<K::COpenPlyxM>("RaceResultsSuperpole", "Race", "Menu\\race_result_spole.mwf", kOff),
      FlowState<K::COpenPlyxM>("RaceResultsFreePractice", "Race", "Menu\\race_result_qual.mwf", kOff),
      FlowState<K::COpenPlyxM>("RaceResultsWarmup", "Race", "Menu\\race_result_qual.mwf", kOff),
      FlowState<K::COpenPlyxM>("RaceResultsQualifications", "Race", "Menu\\race_result_qual.mwf", kOff),
      FlowState<K::COpenPlyxM>("RaceResultsChallenge", "Race", "Menu\\ch_result_challenge.mwf", kOff),
      FlowState<G::CRemoveBox>("RemoveBoxToPodium", "Race"),
      FlowState<G::CLoadBox>("LoadBox", "Race"),
      WithConfigure(FlowState<G::PodiumState>("Podium", "Race", "Menu\\podium.mwf", kOff), GoOnWithConfirm),
      FlowState<K::CProceed>("ExitRace", "Race"),
      FlowState<G::CChangeSession>("ChangeSession", "Race"),
      FlowState<K::CProceed>("ExitWeekend", "Race"),
      FlowState<G::COpenPlyxLoading>("ExitChamp", "Race", "Menu\\generic_loading.mwf"),
      FlowState<G::COpenPlyxLoadingFromRace>("LoadingEndRace", "Race"),
      FlowState<G::CEndLoading>("EndLoadingRace", "Race"),
      FlowState<K::CProceed>("PrepareRace", "Race"),
      FlowState<G::CRestartRace>("RestartRace", "Race"),
      WithConfigure(FlowState<G::CStartingGrid>("StartingGrid", "Race", "Menu\\pre_starting_grid.mwf"),
                    GoOnWithProceed),
      FlowDialogState<CZDialogYesNo>("ChallengeResultsDialog", kFlowMachine,
                                     MakeFlowDialog({"DIALOG_CHALLENGE_RETRY", 0})),
      FlowDialogState<CZDialogOk>("RaceNotMadeDialog", "Race", MakeFlowDialog({"RACE_NOT_MADE", 0}, {"OK", 0})),
  };
  // The session-kind dispatch of the race's start: GameLoaded and RestartRace.
#define QRB_RACE_START(from)                                                     \
  {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(10)},                 \
      {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(6)},              \
      {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(2)},              \
      {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(8)},              \
      {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(7)},              \
      {from, "PROCEED", "StartingGrid", nullptr, IsRaceSession, FlowParam(10)},  \
      {from, "PROCEED", "StartingGrid", nullptr, IsRaceSession, FlowParam(11)},  \
      {from, "PROCEED", "Game", nullptr, IsGameMode, FlowParam(3)}, {from, "PROCEED", "StartingGrid"}
  // Rows sharing a state and event run from the special case to the general one, with the
  // unconditional row last as the fallback; keep that order when adding one. PrepareRace, for
  // instance, asks IsRaceNotMade before StartsFromBox, so a failed race reaches its dialog and not
  // the box. A target starting with ">" leaves the group with that event. In QRB_RACE_START,
  // FlowParam(10) means a game mode for IsGameMode but a session for IsRaceSession: mode 10 goes
  // straight to Game, while session 10 in a mode not listed above it goes to StartingGrid.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"LoadingStart", "ZMODE_ONLYRNDR", "CheckIfTrackIsChanged"},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsFreePractice", IsFreePracticeSession},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsWarmup", IsWarmupSession},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsSuperpole", IsSuperpoleSession},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsQualifications", IsQualifyingSession},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsChallenge", nullptr, IsGameMode, FlowParam(6)},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsChallenge", nullptr, IsGameMode, FlowParam(7)},
      {"ZRaceResultInRaceBgnd", "PROCEED", "RaceResultsInRace"},
      {"ResetChamp", "PROCEED", ">PROCEED", CloseChampionship},
      {"RemoveBoxToChampionshipPodium", "OP_COMPLETED", "ChampionshipPodium"},
      {"ChampionshipPodium", "PCBTN_CONFIRM", "ChooseLoadingFinishedWeekEnd"},
      {"ChooseLoadingFinishedWeekEnd", "PROCEED", "LoadingFinishedWeekEnd", IsFinalChampionshipEvent},
      {"ChooseLoadingFinishedWeekEnd", "PROCEED", "LoadingBetweenWeekEndInChampionship", IsChampionshipEvent},
      {"ChooseLoadingFinishedWeekEnd", "PROCEED", "LoadingFinishedWeekEnd"},
      {"LoadingFinishedWeekEnd", "ZMODE_ONLYRNDR", ">PROCEED"},
      {"LoadingBetweenWeekEndInChampionship", "ZMODE_ONLYRNDR", ">PROCEED"},
      {"StartIntroMovie", "ZMODE_NORMAL", "ZSIntroMovie"},
      {"ZSIntroMovie", "FMV_END", "EndIntroMovie"},
      {"EndIntroMovie", "ZMODE_ONLYRNDR", "Race"},
      {"EndLoadingLastWeekEndRace", "ZMODE_NORMAL", "FinishedWeekEndInBox"},
      {"FinishedWeekEndInBox", "CONTINUE", "RemoveBoxToChampionshipPodium", IsChampionshipPodium},
      {"FinishedWeekEndInBox", "CONTINUE", "ChooseLoadingFinishedWeekEnd"},
      {"FinishedWeekEndInBox", "RESTART", "ChooseLoadingFinishedWeekEnd"},
      {"FinishedWeekEndInBox", "EXIT", "ChooseLoadingFinishedWeekEnd"},
      {"FinishedWeekEndInBox", "CHANGE_SESSION", "ChooseLoadingFinishedWeekEnd"},
      {"FinishedWeekEndInBox", "EXIT_WEEKEND", "ChooseLoadingFinishedWeekEnd", CloseChampionship},
      {"CheckIfTrackIsChanged", "OP_COMPLETED", "CompleteLoading"},
      {"CompleteLoading", "PROCEED", "UnloadBoxRiders"},
      {"UnloadBoxRiders", "OP_COMPLETED", "LoadBoxLastWeekEndRace", IsWeekendEnd},
      {"UnloadBoxRiders", "OP_COMPLETED", "StartIntroMovie", IsRaceSessionTwo},
      {"UnloadBoxRiders", "OP_COMPLETED", "Race"},
      {"LoadBoxLastWeekEndRace", "PROCEED", "EndLoadingLastWeekEndRace"},
      {"Race", "PROCEED", "LoadBox"},
      {"Game", "OPTIONS", "PauseInRace"},
      {"Game", "CHANGE_SCENE", "PauseInBox"},
      {"Game", "ENDRACE", "ExitRace"},
      {"Game", "RESTARTRQ", "EndConfirmRestart"},
      {"Game", "EXITRQ", "EndConfirmExit"},
      {"Game", "RESTART", "RestartRace"},
      {"Game", "REPLAY", "RestartRace"},
      {"Game", "END_RACE", "Highlights", ShowsHighlights},
      {"Game", "END_RACE", "ZRaceResultInRaceBgnd"},
      {"Game", "EXIT", "ExitRace"},
      {"EndConfirmRestart", "BTN_CHOICE1", "Game"},
      {"EndConfirmRestart", "BTN_CHOICE2", "Game", nullptr, PostViewLabel, "RESTART"},
      {"EndConfirmExit", "BTN_CHOICE1", "Game"},
      {"EndConfirmExit", "BTN_CHOICE2", "Game", nullptr, PostViewLabel, "EXIT"},
      {"PauseInRace", "CONTINUE", "Game"},
      {"PauseInRace", "GO_TO_BOX", "PauseInBox"},
      {"PauseInRace", "RESTART", "RestartRace", nullptr, PostViewLabel, "RESTART"},
      {"PauseInRace", "EXIT", "ExitRace", nullptr, PostViewLabel, "EXIT"},
      {"PauseInBox", "CONTINUE", "Game"},
      {"PauseInBox", "RESTART", "Game", nullptr, PostViewLabel, "RESTART"},
      {"PauseInBox", "EXIT", "ExitRace"},
      {"PauseInBox", "CHANGE_SESSION", "ChangeSession"},
      {"PauseInBox", "EXIT_WEEKEND", "ExitWeekend"},
      {"PauseInBoxBeforeRace", "CONTINUE", "GameLoaded"},
      {"PauseInBoxBeforeRace", "EXIT", "ExitRace"},
      {"PauseInBoxBeforeRace", "CHANGE_SESSION", "ChangeSession"},
      {"PauseInBoxBeforeRace", "EXIT_WEEKEND", "ExitWeekend"},
      {"PauseInBoxBeforeRace", "RESTART", "ExitRace"},
      QRB_RACE_START("GameLoaded"),
      {"Replay", "QUIT_REPLAY", "ReplaySetPause"},
      {"Replay", "GOTORESULT", "ZRaceResultInRaceBgnd"},
      {"ReplaySetPause", "PROCEED", "ReplayOptions"},
      {"ReplayRemovePause", "PROCEED", "Replay"},
      {"ReplayOptions", "BTN_CHOICE1", "ReplayRemovePause"},
      {"ReplayOptions", "BTN_CHOICE2", "Replay", nullptr, PostViewLabel, "GOTORESULT"},
      {"Highlights", "QUIT_HIGHLIGHTS", "HighlightPause"},
      {"HighlightPause", "PROCEED", "ZRaceResultInRaceBgnd"},
      {"RaceResultsInRace", "PCBTN_CONFIRM", "RemoveBoxToPodium", IsPlayerOnPodium},
      {"RaceResultsInRace", "PCBTN_CONFIRM", "ExitRace"},
      {"RaceResultsInRace", "PCBTN_EXTRA1", "Replay"},
      {"RaceResultsInRace", "PCBTN_EXTRA2", "RestartRace"},
      {"RaceResultsSuperpole,RaceResultsFreePractice,RaceResultsWarmup,RaceResultsQualifications", "PCBTN_CONFIRM",
       "ExitRace"},
      {"RaceResultsSuperpole,RaceResultsFreePractice,RaceResultsWarmup,RaceResultsQualifications", "PCBTN_EXTRA1",
       "Replay"},
      {"RaceResultsQualifications", "PCBTN_EXTRA2", "RestartRace"},
      {"RaceResultsChallenge", "EXIT_CHALLENGE", "ExitRace"},
      {"RaceResultsChallenge", "RETRY_CHALLENGE", "RestartRace"},
      {"RaceResultsChallenge", "RETRY_CHALL_DLG", "ChallengeResultsDialog"},
      {"RaceResultsChallenge", "PCBTN_CONFIRM", "RestartRace"},
      {"RaceResultsChallenge", "PCBTN_BACK", "ExitRace"},
      {"RaceResultsChallenge", "PCBTN_EXTRA1", "Replay"},
      {"RemoveBoxToPodium", "OP_COMPLETED", "Podium"},
      {"LoadBox", "PROCEED", "EndLoadingRace"},
      {"Podium", "PCBTN_CONFIRM", "ExitRace"},
      {"ExitRace", "PROCEED", "LoadingEndRace"},
      {"ChangeSession", "PROCEED", "LoadingEndRace"},
      {"ExitWeekend", "PROCEED", "ExitChamp", IsChampionshipEvent},
      {"ExitWeekend", "PROCEED", "LoadingEndRace", MarkWeekendExit},
      {"ExitChamp", "ZMODE_ONLYRNDR", "ResetChamp"},
      {"LoadingEndRace", "ZMODE_ONLYRNDR", "LoadBoxLastWeekEndRace", IsWeekendSecondRace},
      {"LoadingEndRace", "ZMODE_ONLYRNDR", ">PROCEED"},
      {"EndLoadingRace", "ZMODE_NORMAL", "PrepareRace"},
      // A race that could not be made says so once its loading is over,
      // and its OK leaves the race as the pause's "leave" would.
      {"PrepareRace", "PROCEED", "RaceNotMadeDialog", IsRaceNotMade},
      {"RaceNotMadeDialog", "BTN_CHOICE1", "ExitRace"},
      {"PrepareRace", "PROCEED", "PauseInBoxBeforeRace", StartsFromBox},
      {"PrepareRace", "PROCEED", "GameLoaded", nullptr, IsGameMode, FlowParam(10)},
      {"PrepareRace", "PROCEED", "GameLoaded"},
      QRB_RACE_START("RestartRace"),
      {"StartingGrid", "PROCEED", "Game"},
      {"ChallengeResultsDialog", "BTN_CHOICE1", nullptr, nullptr, PostViewLabel, "TAB_CONF_YES"},
      {"ChallengeResultsDialog", "BTN_CHOICE2", nullptr, nullptr, PostViewLabel, "TAB_CONF_NO"},
      {"ChallengeResultsDialog", "BTN_CHOICE3", nullptr, nullptr, PostViewLabel, "TAB_CONF_CANCEL"},
  };
#undef QRB_RACE_START
  // The tables are static, so they are filled once and shared by later calls; only the controller
  // passed here differs. Rows must therefore hold nothing that belongs to one controller or one
  // race.
  return BuildFlowTables<CRaceGroup>(this, "BuildQuickRace", "LoadingStart", kStates, kTransitions);
}

// Starts at the innermost state, InRaceOption, whose parents are RacePositionBgnd and Pause, so
// the pause and the background surround the whole menu, its confirmation and rumble dialogs
// included. Moving the options out from under Pause would show them over a running race.
CFSMGroup* CGDController::BuildInRacePause() {
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::CSetPauseRace>("Pause"),
      FlowState<K::CBackground>("RacePositionBgnd", "Pause"),
      FlowNested<&G::BuildInRaceOptions>("InRaceOption", "RacePositionBgnd"),
  };
  // Passes the inner group's four exits on under the same names; PauseInRace in BuildQuickRace
  // then decides where each goes. Leaving the race runs BTN_CHOICE5, EXIT_RACE, ConfirmAExit, EXIT
  // here, and finally ExitRace. A new exit needs a row at every one of these levels, or its event
  // ends at the level that lacks one.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InRaceOption", "CONTINUE", ">CONTINUE"},
      {"InRaceOption", "GO_TO_BOX", ">GO_TO_BOX"},
      {"InRaceOption", "RESTART", ">RESTART"},
      {"InRaceOption", "EXIT", ">EXIT"},
  };
  return BuildFlowTables<CFSMGroup>(this, "InRacePause", "InRaceOption", kStates, kTransitions);
}

// Puts the questions around the pause menu: leaving and restarting are confirmed first, while
// resuming and going to the box leave the group at once. NO in either confirmation returns to
// APause, which is a group of its own and so chooses its dialog again.
CFSMGroup* CGDController::BuildInRaceOptions() {
  static const SKD_FlowStateRow kStates[] = {
      FlowNested<&G::BuildGrpInRacePause>("APause"),
      FlowState<K::CProceed>("ChooseConfirmationDialog"),
      FlowDialogState<CZDialogConfirmExitGame>("ConfirmAExit", nullptr, ConfirmDialog("LEAVE_RACE")),
      FlowDialogState<CZDialogConfirmRestartGame>("ConfirmARestart", nullptr, ConfirmDialog("RESTART_RACE")),
      FlowDialogState<CZDialogVibration>("RumbleOnOff", nullptr, RumbleDialog(1)),
      FlowDialogState<CZDialogVibration>("RumbleOffOn", nullptr, RumbleDialog(2)),
      FlowState<K::CProceed>("SP_MP_split"),
      FlowState<K::CProceed>("ApplyRumble"),
      FlowState<K::CProceed>("ChooseOnOffSP"),
  };
  // The rumble path is VIBRATION_CFG, SP_MP_split, which stores 0, then ChooseOnOffSP, which opens
  // the dialog matching the current setting. Choices 1 and 2 record 1 or 0 through SetRumbleAnswer
  // before ApplyRumble runs ApplyRumbleAnswer, so the answer must be set on the earlier row.
  // Choice 3 returns to APause past both steps and changes nothing.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"APause", "RESUME_RACE", ">CONTINUE"},
      {"APause", "RESTART_RACE", "ConfirmARestart"},
      {"APause", "GO_TO_BOX", ">GO_TO_BOX"},
      {"APause", "VIBRATION_CFG", "SP_MP_split"},
      {"APause", "EXIT_RACE", "ChooseConfirmationDialog"},
      {"ChooseConfirmationDialog", "PROCEED", "ConfirmAExit"},
      {"ConfirmAExit", "BTN_CHOICE1", ">EXIT"},
      {"ConfirmAExit", "BTN_CHOICE2", "APause"},
      {"ConfirmARestart", "BTN_CHOICE1", ">RESTART"},
      {"ConfirmARestart", "BTN_CHOICE2", "APause"},
      {"RumbleOnOff,RumbleOffOn", "BTN_CHOICE1", "ApplyRumble", nullptr, SetRumbleAnswer, FlowParam(1)},
      {"RumbleOnOff,RumbleOffOn", "BTN_CHOICE2", "ApplyRumble", nullptr, SetRumbleAnswer, FlowParam(0)},
      {"RumbleOnOff,RumbleOffOn", "BTN_CHOICE3", "APause"},
      {"SP_MP_split", "PROCEED", "ChooseOnOffSP", nullptr, StoreModuleValue, FlowParam(0)},
      {"ApplyRumble", "PROCEED", "APause", ApplyRumbleAnswer},
      {"ChooseOnOffSP", "PROCEED", "RumbleOnOff", IsRumbleOn},
      {"ChooseOnOffSP", "PROCEED", "RumbleOffOn"},
  };
  return BuildFlowTables<CFSMGroup>(this, "InRaceOptions", "APause", kStates, kTransitions);
}

// Picks one of five pause dialogs by game mode and session, then turns its numbered buttons into
// named events for BuildInRaceOptions. The choosing states show nothing themselves; they only give
// the PROCEED rows a place to branch.
CFSMGroup* CGDController::BuildGrpInRacePause() {
  static const SKD_FlowStateRow kStates[] = {
      FlowState<K::CProceed>("AChoosePauseType"),
      FlowState<K::CProceed>("AChooseWeekEndPauseType"),
      FlowState<K::CProceed>("AChooseMultiplayerPauseType"),
      FlowDialogState<CZDialogPause>("ZDefaultPauseDialog", nullptr, PauseDialog("RESTART_RACE", 0)),
      FlowDialogState<CZDialogPause>("ZWeekendRacePause", nullptr, PauseDialog("RESTART_RACE", 2)),
      FlowDialogState<CZDialogPause>("ZWeekendPause", nullptr, PauseDialog("GO_TO_BOX", 2)),
      FlowDialogState<CZDialogPause>("ZTimeAttackPause", nullptr, PauseDialog("GO_TO_BOX", 0)),
      FlowDialogState<CZDialogPause>("ZChallangePause", nullptr, PauseDialog("RESTART_RACE", 0)),
      FlowState<G::COrbitState>("ZOrbitMode", nullptr, "Menu\\sc_orbit.mwf", kFlowInputOff),
  };
  // These dialogs were built with RESTART_RACE as the second button, those in kBoxDialogs with
  // GO_TO_BOX. Together the two lists must cover kDialogs exactly: a dialog in neither would have
  // a dead second button, and one in the wrong list would do something other than its text says.
  constexpr const char* kRestartDialogs = "ZDefaultPauseDialog,ZWeekendRacePause,ZChallangePause";
  constexpr const char* kBoxDialogs = "ZWeekendPause,ZTimeAttackPause";
  constexpr const char* kDialogs =
      "ZDefaultPauseDialog,ZWeekendRacePause,ZWeekendPause,ZTimeAttackPause,ZChallangePause";
  // In weekend mode, sessions 10 and 11 get ZWeekendRacePause, which offers a restart, and other
  // sessions get ZWeekendPause, which offers the box. Outside it the mode decides: 2 gives
  // ZTimeAttackPause, 6 and 7 ZChallangePause, and 5 passes through AChooseMultiplayerPauseType to
  // the default dialog, which also serves modes without a row. Choice 4 stays inside this group,
  // in ZOrbitMode, so the race remains paused while the camera is used.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"AChoosePauseType", "PROCEED", "AChooseWeekEndPauseType", IsWeekendMode},
      {"AChoosePauseType", "PROCEED", "ZWeekendPause", nullptr, IsGameMode, FlowParam(11)},
      {"AChoosePauseType", "PROCEED", "ZTimeAttackPause", nullptr, IsGameMode, FlowParam(2)},
      {"AChoosePauseType", "PROCEED", "AChooseMultiplayerPauseType", nullptr, IsGameMode, FlowParam(5)},
      {"AChoosePauseType", "PROCEED", "ZChallangePause", nullptr, IsGameMode, FlowParam(6)},
      {"AChoosePauseType", "PROCEED", "ZChallangePause", nullptr, IsGameMode, FlowParam(7)},
      {"AChoosePauseType", "PROCEED", "ZDefaultPauseDialog"},
      {"AChooseWeekEndPauseType", "PROCEED", "ZWeekendRacePause", nullptr, IsRaceSession, FlowParam(10)},
      {"AChooseWeekEndPauseType", "PROCEED", "ZWeekendRacePause", nullptr, IsRaceSession, FlowParam(11)},
      {"AChooseWeekEndPauseType", "PROCEED", "ZWeekendPause"},
      {"AChooseMultiplayerPauseType", "PROCEED", "ZDefaultPauseDialog"},
      {kDialogs, "BTN_CHOICE1", ">RESUME_RACE"},
      {kRestartDialogs, "BTN_CHOICE2", ">RESTART_RACE"},
      {kBoxDialogs, "BTN_CHOICE2", ">GO_TO_BOX"},
      {kDialogs, "BTN_CHOICE3", ">VIBRATION_CFG"},
      {kDialogs, "BTN_CHOICE4", "ZOrbitMode"},
      {kDialogs, "BTN_CHOICE5", ">EXIT_RACE"},
      {"ZOrbitMode", "PCBTN_BACK", nullptr},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpInRacePause", "AChoosePauseType", kStates, kTransitions);
}

// Serves both the stop in the box during a race and the one before it starts, so it names no
// destination itself; the rows of PauseInBox and PauseInBoxBeforeRace do. RESTART shows the
// difference: the first goes to Game with RESTART posted, the second to ExitRace.
CFSMGroup* CGDController::BuildInBoxRacePause() {
  // Kept as one constant because the name is both a state and the parent of six others, which must
  // match it exactly.
  constexpr const char* kBgnd = "BoxRacePositionBgnd";
  // The five proceeding states share the parent of InBoxOptions, so moving to one ends the box
  // options while the background and the pause above them stay until the whole group is left.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::CSetPauseInBox>("Pause"),
      FlowState<K::CBoxRacePositionBgnd>(kBgnd, "Pause"),
      FlowNested<&G::BuildInBoxRaceOptions>("InBoxOptions", kBgnd),
      FlowState<K::CProceed>("Continue", kBgnd),
      FlowState<K::CProceed>("Restart", kBgnd),
      FlowState<K::CProceed>("Exit", kBgnd),
      FlowState<K::CProceed>("Change_session", kBgnd),
      FlowState<K::CProceed>("Exit_weekend", kBgnd),
  };
  // Each exit passes a proceeding state so that the box group is left first.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InBoxOptions", "CONTINUE", "Continue"},
      {"InBoxOptions", "RESTART", "Restart"},
      {"InBoxOptions", "EXIT", "Exit"},
      {"InBoxOptions", "CHANGE_SESSION", "Change_session"},
      {"InBoxOptions", "EXIT_WEEKEND", "Exit_weekend"},
      {"Continue", "PROCEED", ">CONTINUE"},
      {"Restart", "PROCEED", ">RESTART"},
      {"Exit", "PROCEED", ">EXIT"},
      {"Change_session", "PROCEED", ">CHANGE_SESSION"},
      {"Exit_weekend", "PROCEED", ">EXIT_WEEKEND"},
  };
  return BuildFlowTables<CFSMGroup>(this, "InBoxRacePause", "InBoxOptions", kStates, kTransitions);
}
