// The online flow's groups: the online menus (GrpZOnline) with their ways
// in and out (GrpOLOnEnterLoading, GrpOLOnExitLoading), the lobby's
// customise page (GrpOLCustomizeOptions) and one online race
// (BuildOnlineRace, wrapped in a CRaceGroup). Each group is a table of
// states and a table of transitions read by BuildFlowGroup; the two online
// error states are global states of the machine, reached by the online
// manager's "OL_MAINERROR" and "OL_GAMEERROR".
#include <cstring>

#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/OnlineFlowConditions.h"
#include "gamelib/shell/flow/OnlineFlowStates.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using G = CGDController;
using K = CKD_GDController;
namespace OL = ONLINE::FSM;
// States given this parent hang on the machine, not in the group, which is where
// RegisterOnlineGlobalState looks for them.
constexpr const char* kOLMachine = kFlowMachine;

// A top-level state of the graph becomes a global state reached by event;
// a second build finds it registered already.
void RegisterOnlineGlobalState(CGDController* controller, const char* name, const char* event) {
  if (!controller) return;
  CFSMStateList::StateList* states = controller->GetChildren();
  CFSMState* found = nullptr;
  // Searches the machine's direct children and stops at the first equal name, passing over empty
  // nodes. A state nested in a group is not found, so one meant to be global needs kOLMachine as
  // its parent in the state table.
  if (states)
    for (auto* node = states->m_poFirst; node && !found; node = node->m_poNext)
      if (node->m_oPayload && std::strcmp(node->m_oPayload->GetName(), name) == 0) found = node->m_oPayload;
  // A miss, such as a name changed in the table but not in the call, is reported and the flow is
  // built without this way in.
  if (!found) {
    Shell::Report("RegisterOnlineGlobalState", "no state %s", name);
    return;
  }
  // Returning here also keeps the event from being added a second time, which matters because a
  // group's build function may run more than once.
  if (controller->IsGlobalState(found)) return;
  // The state is made global first, then the event that leads to it is added.
  controller->AddGlobalState(found);
  if (!controller->AddGlobalTransition(event, nullptr, found))
    Shell::Report("RegisterOnlineGlobalState", "no global transition %s", event);
}

// The three leaderboards share one movie; the open text, such as "team_championship", tells the
// page which one to show.
SKD_FlowStateRow OnlineLeaderboard(const char* name, const char* within, const char* openText) {
  SKD_FlowStateRow row = FlowState<K::COpenPlyxBgn>(name, within, "Menu\\mp_leaderboard_elo.mwf");
  row.openText = openText;
  return row;
}

// Must be paired with a CInitSlotManager factory, as in the "InitSlot" row of
// BuildGrpOLCustomizeOptions, because the cast is not checked.
void BikeSettingsSlots(CFSMState* state) {
  auto* init = static_cast<G::CInitSlotManager*>(state);
  init->m_iSaveKind = 3;
  init->m_iSlotType = 0x101;
}

// A page whose screen the state's own factory makes.
template <KD_PFNViewFactory kFactory>
void UseViewFactory(CFSMState* state) {
  // The configure hook is a bare function pointer that gets nothing but the state, so the factory
  // is passed as a template argument: each factory yields its own function. The state must be a
  // COpenPlyx or derive from it, which holds for the rows OnlinePage makes.
  static_cast<K::COpenPlyx*>(state)->SetViewFactory(kFactory);
}

SKD_FlowStateRow OnlinePage(const char* name, const char* within, const char* movie, void (*configure)(CFSMState*)) {
  SKD_FlowStateRow row = FlowState<K::COpenPlyxBgn>(name, within, movie);
  row.configure = configure;
  return row;
}

SKD_FlowDialog OnlineMessage(const char* key) { return MakeFlowDialog({key, 0}); }

// Has no buttons and closes by time: the customise group waits for "DLG_TIMEELAPSED", not for a
// choice.
SKD_FlowDialog OnlineLoadedDialog() {
  return MakeFlowDialog({"SAVE_LOADCOMPLETED", 0}, {}, {}, {}, SKD_FlowDialog::kTimeout);
}

// The place of a button decides its event, counted from one, so the two variants number the same
// button differently. Without qualification "LEAVE_RACE" is the third button and sends
// BTN_CHOICE3; with it "GO_TO_BOX" takes the second place and "LEAVE_RACE" sends BTN_CHOICE4. The
// rows of "RaceOptionsDialog" and "QualificationOptionsDialog" must change together with this
// order.
SKD_FlowDialog OnlinePauseDialog(bool qualification) {
  SKD_FlowDialog d;
  int button = 0;
  d.buttons[button++] = {"RESUME_RACE", 0};
  if (qualification) d.buttons[button++] = {"GO_TO_BOX", 0};
  d.buttons[button++] = {"CONTROLLER_OP", 2};
  d.buttons[button++] = {"LEAVE_RACE", 0};
  return d;
}

SKD_FlowDialog OnlineYesNo(SKD_FlowText message, SKD_FlowText title) {
  SKD_FlowDialog d = MakeFlowDialog(message, {"YES", 0}, {"NO", 0}, {}, 0, title);
  // The focus starts on the second button, "NO", so a hasty confirm does not leave the race.
  d.focus = 2;
  return d;
}

// The focus shows the present setting: BuildOnlineRace passes 1 ("YES") for the dialog used when
// rumble is on and 2 ("NO") for the other. The third button returns to the pause dialog without
// passing through "ApplyRumble".
SKD_FlowDialog OnlineRumbleDialog(int8_t focus) {
  SKD_FlowDialog d = MakeFlowDialog({"CONTROLLER_OP", 2}, {"YES", 0}, {"NO", 0}, {"SAVE_ANSWER", 5});
  d.focus = focus;
  return d;
}

}  // namespace

// The main path runs from the loading group to the mode page, the action page, a custom match or a
// room list, the lobby and the race. Going back from the mode page autosaves, resets the game
// mode, unloads the online pages and leaves by "BACK". A matchmaking error takes the same way out
// from the reset on, while a game error returns to the mode page, both after a race and from the
// error dialogs.
CFSMGroup* CGDController::BuildGrpZOnline() {
  // Pages placed within this state share its background, which stays up as they change.
  // "OnlineRace" and "OnEnterLoading" lie outside it, so the background is gone while they run.
  constexpr const char* kBgnd = "OnlinePagesBackground";
  // No transition names "LobbyChooser": it is entered as the parent of "LobbyPage", which is how
  // the movie name gets written before the page opens. The table is a function static, so
  // GameFlowFlags() is asked for that name once, on the first build, and not each time the lobby
  // opens.
  static const SKD_FlowStateRow kStates[] = {
      FlowNested<&G::BuildGrpOLOnEnterLoading>("OnEnterLoading"),
      FlowState<K::CBackground>(kBgnd, nullptr, "Menu\\sfondo_mp.mwf", 0, 1),
      FlowNested<&G::BuildGrpOLOnExitLoading>("OnExitLoading", kBgnd),
      FlowState<G::CResetGameMode>("GameModeResetAndExitState", kBgnd),
      FlowState<K::COpenPlyxBgn>("GameModeSelectionPage", kBgnd, "Menu\\mp_gamemode_sel.mwf"),
      FlowNested<&G::BuildSetAutoSave>("Autosave", "GameModeSelectionPage"),
      OnlinePage("ActionSelectionPage", kBgnd, "Menu\\ol_menu.mwf", &UseViewFactory<&OnlineViews::MakeActionSel>),
      OnlinePage("JoinCustomMatchPage", kBgnd, "Menu\\mp_free_creates.mwf",
                 &UseViewFactory<&OnlineViews::MakeSearchMatchParams>),
      OnlinePage("CreateCustomMatchPage", kBgnd, "Menu\\mp_free_creates.mwf",
                 &UseViewFactory<&OnlineViews::MakeCreateMatchParams>),
      FlowState<K::COpenPlyxBgn>("ChampTrackSelPage", kBgnd, "Menu\\mp_champ_track_sel.mwf"),
      FlowState<K::COpenPlyxBgn>("RoomListPage", kBgnd, "Menu\\mp_lobby_room_list.mwf"),
      FlowState<OL::CUpdateMatchList>("UpdateMatchListState", kBgnd),
      FlowState<K::CLobbyChooser>("LobbyChooser", kBgnd),
      // The lobby's movie is the name LobbyChooser writes.
      FlowState<K::COpenPlyxBgn>("LobbyPage", "LobbyChooser", GameFlowFlags().m_szLobbyPage),
      FlowDialogState<CZDialogNoYes>("ConfirmLeaveLobbyDialog", "LobbyPage",
                                     OnlineMessage("OL_DIALOG_CONFIRM_QUIT_LOBBY")),
      FlowNested<&G::BuildGrpOLCustomizeOptions>("CustomizeMatchState", kBgnd),
      OnlinePage("OnlineStatisticsState", kBgnd, "Menu\\ol_menu.mwf",
                 &UseViewFactory<&OnlineViews::MakeStatisticsSelection>),
      OnlineLeaderboard("OnlineStatisticsQuick", kBgnd, "quickrace"),
      OnlineLeaderboard("OnlineStatisticsChamp", kBgnd, "championship"),
      OnlineLeaderboard("OnlineStatisticsTeamChamp", kBgnd, "team_championship"),
      FlowNested<&G::BuildOnlineRace>("OnlineRace"),
      FlowDialogState<CZDialogOk>("NoRoomFoundDialog", kOLMachine, OnlineMessage("OL_DIALOG_ERROR_NO_MATCH_FOUND")),
      FlowDialogState<CZDialogOk>("NoLeaderboardFoundDialog", kOLMachine,
                                  OnlineMessage("OL_DIALOG_NO_USER_LEADERBOARD_ENTRY")),
      FlowDialogState<CZDialogOk>("OnlineDlgSilverAccount", kOLMachine, OnlineMessage("OL_DIALOG_LIVE_NO_PRIVILEGE")),
      FlowState<K::CProceed>("BounceMegaFix", kOLMachine),
      FlowState<OL::OnlineErrorState>("MainOnlineError", kOLMachine),
      FlowState<OL::CKD_OLErrorDialog>("OnlineMMErrorDialog", "MainOnlineError"),
      FlowState<OL::CKD_OLErrorDialog>("OnlineManagedErrorDialog", "MainOnlineError"),
      FlowDialogState<OL::CKD_OLHostAlone>("AloneDialog", "MainOnlineError", OnlineMessage("OL_DIALOG_HOST_ALONE")),
  };
  // Gives the three leaderboards the same way back and the same dialog when nothing is found.
  constexpr const char* kLeaderboards = "OnlineStatisticsQuick,OnlineStatisticsChamp,OnlineStatisticsTeamChamp";
  // "GO_BACK" from the lobby returns to where the player came from: the create page for a created
  // lobby, the action page for a quick match, otherwise the room list, which is updated first. In
  // the leave dialog "YES" goes to no state itself but hands "LEAVE_ROOM" to the lobby page it
  // lies within. An error during that dialog passes through "BounceMegaFix", which stands on the
  // machine, so the lobby is left and entered anew with the error label posted on the way.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"OnEnterLoading", "PROCEED", "GameModeSelectionPage"},
      {"OnExitLoading", "PROCEED", ">BACK"},
      {"GameModeResetAndExitState", "PROCEED", "OnExitLoading"},
      {"GameModeSelectionPage", "PCBTN_BACK", "Autosave"},
      {"GameModeSelectionPage", "GOTO_ACTION_SEL", "ActionSelectionPage"},
      {"GameModeSelectionPage", "OL_NO_GAME_PRIV", "OnlineDlgSilverAccount"},
      {"GameModeSelectionPage", "GOTO_LEADERB", "OnlineStatisticsState"},
      {"Autosave", "DISABLED_MC", "GameModeResetAndExitState"},
      {"Autosave", "PROCEED_MC", "GameModeResetAndExitState"},
      {"ActionSelectionPage", "PCBTN_BACK", "GameModeSelectionPage"},
      {"ActionSelectionPage", "BTN_personal", "JoinCustomMatchPage"},
      {"ActionSelectionPage", "BTN_creats", "CreateCustomMatchPage"},
      {"ActionSelectionPage", "GOTO_LOBBY", "LobbyPage"},
      {"ActionSelectionPage", "NOTHING_FOUND", "NoRoomFoundDialog"},
      {"JoinCustomMatchPage", "PCBTN_BACK", "ActionSelectionPage"},
      {"JoinCustomMatchPage", "GOTO_MATCH_LIST", "RoomListPage"},
      {"CreateCustomMatchPage", "PCBTN_BACK", "ActionSelectionPage"},
      {"CreateCustomMatchPage", "PCBTN_CONFIRM", "ChampTrackSelPage", IsOnlineChampionship},
      {"CreateCustomMatchPage", "PCBTN_CONFIRM", "LobbyPage"},
      {"ChampTrackSelPage", "PCBTN_BACK", "CreateCustomMatchPage"},
      {"ChampTrackSelPage", "GOTO_LOBBY", "LobbyPage"},
      {"RoomListPage", "GO_BACK", "JoinCustomMatchPage"},
      {"RoomListPage", "GOTO_LOBBY", "LobbyPage"},
      {"UpdateMatchListState", "PROCEED", "RoomListPage"},
      {"LobbyPage", "CONFIRM_LEAVE", "ConfirmLeaveLobbyDialog"},
      {"LobbyPage", "GO_BACK", "CreateCustomMatchPage", IsCreatedLobby},
      {"LobbyPage", "GO_BACK", "ActionSelectionPage", IsQuickMatchLobby},
      {"LobbyPage", "GO_BACK", "UpdateMatchListState"},
      {"LobbyPage", "GOTO_RACE", "OnlineRace"},
      {"LobbyPage", "CUSTOMIZE", "CustomizeMatchState"},
      {"ConfirmLeaveLobbyDialog", "BTN_CHOICE1", nullptr, nullptr, PassEventToSuperState, "LEAVE_ROOM"},
      {"ConfirmLeaveLobbyDialog", "BTN_CHOICE2", nullptr},
      {"ConfirmLeaveLobbyDialog", "GOTO_RACE", "OnlineRace"},
      {"ConfirmLeaveLobbyDialog", "GAME_ERROR", "BounceMegaFix", nullptr, PostViewLabel, "GAME_ERROR"},
      {"ConfirmLeaveLobbyDialog", "MM_ERROR", "BounceMegaFix", nullptr, PostViewLabel, "MM_ERROR"},
      {"BounceMegaFix", "PROCEED", "LobbyPage"},
      {"CustomizeMatchState", "PROCEED_MC", "LobbyPage"},
      {"CustomizeMatchState", "BACK_MC", "LobbyPage"},
      {"CustomizeMatchState", "DISABLED_MC", "LobbyPage"},
      {"CustomizeMatchState", "GOTO_RACE", "OnlineRace"},
      {"OnlineRace", "PROCEED", "LobbyPage", IsBackToLobby},
      {"OnlineRace", "PROCEED", "GameModeSelectionPage"},
      {"OnlineRace", "MM_ERROR", "GameModeResetAndExitState"},
      {"OnlineRace", "GAME_ERROR", "GameModeSelectionPage"},
      {"OnlineStatisticsState", "PCBTN_BACK", "GameModeSelectionPage"},
      {"OnlineStatisticsState", "BTN_quick", "OnlineStatisticsQuick"},
      {"OnlineStatisticsState", "BTN_champ", "OnlineStatisticsChamp"},
      {"OnlineStatisticsState", "BTN_teamch", "OnlineStatisticsTeamChamp"},
      {kLeaderboards, "PCBTN_BACK", "OnlineStatisticsState"},
      {kLeaderboards, "NOTHING_FOUND", "NoLeaderboardFoundDialog"},
      {"NoRoomFoundDialog", "BTN_CHOICE1", nullptr},
      {"NoLeaderboardFoundDialog", "BTN_CHOICE1", nullptr, nullptr, PassEventToSuperState, "OL_REFRESH_PAGE"},
      {"OnlineDlgSilverAccount", "BTN_CHOICE1", nullptr},
      {"MainOnlineError", "MM_ERROR", "OnlineMMErrorDialog"},
      {"MainOnlineError", "GAME_ERROR", "OnlineManagedErrorDialog"},
      {"MainOnlineError", "HOST_ALONE", "AloneDialog"},
      {"MainOnlineError", "GO_BACK", "OnlineManagedErrorDialog"},
      {"OnlineMMErrorDialog", "BTN_CHOICE1", "GameModeResetAndExitState"},
      {"OnlineManagedErrorDialog", "BTN_CHOICE1", "GameModeSelectionPage"},
      {"AloneDialog", "BTN_CHOICE1", "GameModeSelectionPage"},
  };
  CFSMGroup* wrapper =
      BuildFlowTables<OL::COnlineGroup>(this, "GrpZOnline", "OnEnterLoading", kStates, kTransitions);
  // Must follow the build, since the state is looked up among the machine's children by name.
  RegisterOnlineGlobalState(this, "MainOnlineError", "OL_MAINERROR");
  return wrapper;
}

// Nothing is unloaded or loaded until the loading screen reports "ZMODE_ONLYRNDR". The box riders
// are removed before the online pages are preloaded, and the group ends only when "ZMODE_NORMAL"
// is back, so the first page does not open during the loading mode.
CFSMGroup* CGDController::BuildGrpOLOnEnterLoading() {
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::COpenPlyxLoading>("LoadingStart", nullptr, "Menu\\generic_loading.mwf"),
      FlowState<G::CUnloadBoxRiders>("UnloadBoxRiders"),
      FlowState<OL::CPreloadOnlinePages>("PreloadOnlinePages"),
      FlowState<G::CEndLoading>("LoadingEnd"),
  };
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"LoadingStart", "ZMODE_ONLYRNDR", "UnloadBoxRiders"},
      {"UnloadBoxRiders", "OP_COMPLETED", "PreloadOnlinePages"},
      {"PreloadOnlinePages", "PROCEED", "LoadingEnd"},
      {"LoadingEnd", "ZMODE_NORMAL", ">PROCEED"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpOLOnEnterLoading", "LoadingStart", kStates, kTransitions);
}

// The counterpart of the preload in BuildGrpOLOnEnterLoading. One frame is let pass before the
// pages are unloaded.
CFSMGroup* CGDController::BuildGrpOLOnExitLoading() {
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::CSkipEmptyFrame>("SkipAFrame"),
      FlowState<OL::CUnloadOnlinePages>("UnloadOnlinePages"),
  };
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SkipAFrame", "OP_COMPLETED", "UnloadOnlinePages"},
      {"UnloadOnlinePages", "PROCEED", ">PROCEED"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpOLOnExitLoading", "SkipAFrame", kStates, kTransitions);
}

// "Init" must run first because it chooses the page's movie, and the slots are set up before the
// page opens. The group leaves by "GOTO_RACE" when the race starts or by "BACK_MC", each after its
// own CUninitSlotManager state, so the slots are released on both paths. BuildGrpZOnline turns
// these events into "OnlineRace" and "LobbyPage".
CFSMGroup* CGDController::BuildGrpOLCustomizeOptions() {
  constexpr const char* kView = "BikeSaveView";
  // "GotoRace" and "UninitSlotBack" do the same work under two names, which lets the table send
  // each to a different exit event. The helper states lie within the page, so it stays open while
  // a profile is loaded or the slots are read again.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<OL::COLInitPageName>("Init"),
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, BikeSettingsSlots},
      // The page's movie is the name Init writes; its screen is the host's
      // or the client's customise page.
      OnlinePage(kView, nullptr, GameFlowFlags().m_szCustomizePage, &UseViewFactory<&OnlineViews::MakeCustomize>),
      FlowState<K::CProceed>("InitSlot2", kView),
      FlowDialogState<CZDialog>("LoadedDialog", kView, OnlineLoadedDialog()),
      FlowState<G::CGameLoader>("LoadGame", kView),
      FlowState<G::CSlotReset>("ReRefresh", kView),
      FlowNested<&G::BuildSettingsLoaderCore>("ReloadData", kView),
      FlowState<G::CUninitSlotManager>("GotoRace"),
      FlowState<G::CUninitSlotManager>("UninitSlotBack"),
  };
  // Opening with usable slots runs "InitSlot", "InitSlot2", the label "REFRESH", "ReRefresh" and
  // "ReloadData", and ends on the page with "SAVE_FOCUSED"; with saving disabled the page just
  // gets "DISABLE_MC". Loading a profile posts "LOADED", which shows the timed dialog, while
  // backing out of the load refreshes the slots. If the reload itself is backed out of, the page
  // gets "EXIT" and the whole group is left.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"Init", "PROCEED", "InitSlot"},
      {"InitSlot", "DISABLED", kView, nullptr, PostViewLabel, "DISABLE_MC"},
      {"InitSlot", "PROCEED", "InitSlot2"},
      {kView, "PCBTN_BACK", "UninitSlotBack"},
      {kView, "LOAD_PROFILE", "LoadGame"},
      {kView, "LOADED", "LoadedDialog"},
      {kView, "REFRESH", "ReRefresh"},
      {kView, "EXIT", "UninitSlotBack"},
      {kView, "GOTO_RACE", "GotoRace"},
      {"InitSlot2", "PROCEED", kView, nullptr, PostViewLabel, "REFRESH"},
      {"LoadedDialog", "DLG_TIMEELAPSED", kView},
      {"LoadGame", "BACK", "ReRefresh"},
      {"LoadGame", "PROCEED", kView, nullptr, PostViewLabel, "LOADED"},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", kView, nullptr, PostViewLabel, "EXIT"},
      {"ReloadData", "SKIP_MC", kView, nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "PROCEED_MC", kView, nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "END_RACE", "ReloadData"},
      {"GotoRace", "PROCEED", ">GOTO_RACE"},
      {"UninitSlotBack", "PROCEED", ">BACK_MC"},
  };
  return BuildFlowTables<OL::COnlineCustomizeGroup>(this, "GrpOLCustomizeOptions", "Init", kStates, kTransitions);
}

// Going in, the session is started, the loading screen opens, the settings are set and "Race" is
// entered; then the box is loaded and play begins, in the box for a championship and on the track
// otherwise. Going out, the paths meet in "QuitTheRace", which is followed by the loading screen,
// the removal of the track and the end of loading.
CFSMGroup* CGDController::BuildOnlineRace() {
  constexpr const char* kPause = "OLRacePause";
  // The nesting sets what stays alive. Pause dialogs lie within "Game", so the game state is kept
  // under them; the results pages lie within "Race" but outside "Game". "RemoveTrack" and
  // "LoadingFromRaceEnd" lie outside "Race", so the race state has been left before its track is
  // removed.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<OL::ResetOnlineErrorState>("ResetOnlineError"),
      FlowState<OL::CSetRaceSettings>("SetRaceSettings"),
      FlowState<OL::COnlineSessionGotoRace>("OnlineSessionGotoRace"),
      FlowState<G::COpenPlyxLoadingToRace>("LoadingToRaceStart"),
      FlowState<G::CRemoveTrack>("RemoveTrack"),
      FlowState<G::CEndLoading>("LoadingFromRaceEnd"),
      FlowState<G::COpenPlyxMOverprint>("PlyxOverprint"),
      FlowState<G::CInArcadeRace>("Race", "PlyxOverprint"),
      FlowState<G::CManageAntialias>("DisableAntialias", "Race"),
      FlowState<OL::COnlineOverprintEnabled>("EnableOnlineOverprint", "DisableAntialias"),
      FlowState<G::CGame>("Game", "EnableOnlineOverprint"),
      FlowState<G::CGameLoaded>("GameLoaded", "Game"),
      FlowNested<&G::BuildInBoxRacePause>("PauseInBox", "Game"),
      FlowState<G::CSetPauseRace>(kPause, "Game"),
      FlowDialogState<CZDialogPause>("RaceOptionsDialog", kPause, OnlinePauseDialog(false)),
      FlowDialogState<CZDialogPause>("QualificationOptionsDialog", kPause, OnlinePauseDialog(true)),
      FlowDialogState<CZDialogConfirmExitGame>("OnlineConfirmExitDialog", kPause,
                                               OnlineYesNo({"OL_DIALOG_CONFIRM_QUIT_RACE", 0}, {})),
      FlowState<K::CProceed>("ChooseOnOffSP", kPause),
      FlowDialogState<CZDialog>("RumbleOnOff", kPause, OnlineRumbleDialog(1)),
      FlowDialogState<CZDialog>("RumbleOffOn", kPause, OnlineRumbleDialog(2)),
      FlowState<K::CProceed>("ApplyRumble", kPause),
      FlowState<K::CProceed>("PostRumble", kPause),
      // The standings after a race are always the after-race page.
      OnlinePage("ChampionshipResults", "Race", "Menu\\mp_stats_champ_result.mwf",
                 &UseViewFactory<&OnlineViews::MakeChampResultAfterRace>),
      OnlinePage("TeamChampionshipResults", "Race", "Menu\\mp_stats_champ_team_result.mwf",
                 &UseViewFactory<&OnlineViews::MakeChampResultAfterRace>),
      FlowState<G::CEndLoading>("LoadingToRaceEnd", "Race"),
      FlowState<G::COpenPlyxLoadingFromRace>("LoadingFromRaceStart", "Race"),
      FlowState<G::CLoadBox>("LoadBox", "Race"),
      FlowState<OL::COnlineRaceExit>("LeaveOnlineMatch", "Race"),
      FlowState<OL::CQuitTheRace>("QuitTheRace", "Race"),
      FlowState<OL::CChampionshipEndRace>("ProcessChampionshipEndRace", "Race"),
      FlowState<OL::OnlineErrorState>("GameOnlineError", kOLMachine),
      FlowState<OL::CKD_OLErrorDialog>("GameErrorDialog", "GameOnlineError"),
      FlowState<OL::CKD_OLHostAlone>("HostAloneDialog", "GameOnlineError"),
      FlowState<G::CBackTracer>("ReturnToGame", "GameOnlineError"),
      FlowDialogState<CZDialogConfirmExitGame>("OnlineConfirmLeaveDialog", kOLMachine,
                                               OnlineYesNo({}, {"LEAVE_RACE", 0})),
      FlowDialogState<CZDialogOk>("RaceNotMadeDialog", "Race", MakeFlowDialog({"RACE_NOT_MADE", 0}, {"OK", 0})),
  };
  // Both rumble dialogs share their answers; they differ in the button that has the focus.
  constexpr const char* kRumble = "RumbleOnOff,RumbleOffOn";
  // An end of the race forced from outside closes any of these dialogs and goes back to "Game",
  // which handles "OL_END_RACE".
  constexpr const char* kPauseDialogs = "RaceOptionsDialog,QualificationOptionsDialog,OnlineConfirmExitDialog";
  constexpr const char* kResults = "ChampionshipResults,TeamChampionshipResults";
  // The error kind is not carried along the way out but tested again at "LoadingFromRaceEnd",
  // which picks "MM_ERROR", "GAME_ERROR" or "PROCEED" for the parent. After a championship race,
  // GOTO_RACE starts the next session step without leaving the group, and GOTO_END leaves the
  // match before quitting. "ApplyRumbleAnswer" stands in the condition column, so the answer is
  // applied as the row is tested; "PostRumble" then picks the pause dialog. When the host is
  // alone, the dialog leads back to the game instead of out of it.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"ResetOnlineError", "PROCEED", "OnlineSessionGotoRace"},
      {"SetRaceSettings", "PROCEED", "Race"},
      {"OnlineSessionGotoRace", "PROCEED", "LoadingToRaceStart"},
      {"OnlineSessionGotoRace", "ERROR", "GameOnlineError"},
      {"LoadingToRaceStart", "ZMODE_ONLYRNDR", "SetRaceSettings"},
      {"RemoveTrack", "OP_COMPLETED", "LoadingFromRaceEnd"},
      {"LoadingFromRaceEnd", "ZMODE_NORMAL", ">MM_ERROR", IsMatchmakingError},
      {"LoadingFromRaceEnd", "ZMODE_NORMAL", ">GAME_ERROR", IsGameError},
      {"LoadingFromRaceEnd", "ZMODE_NORMAL", ">PROCEED"},
      {"Race", "PROCEED", "LoadBox"},
      {"Game", "OPTIONS", "QualificationOptionsDialog", IsOnlineQualification},
      {"Game", "OPTIONS", "RaceOptionsDialog"},
      {"Game", "CHANGE_SCENE", "PauseInBox"},
      {"Game", "VIEW_CHAMP_RES", "TeamChampionshipResults", IsTeamChampionship},
      {"Game", "VIEW_CHAMP_RES", "ChampionshipResults"},
      {"Game", "OL_END_RACE", "ProcessChampionshipEndRace", IsOnlineChampionship},
      {"Game", "OL_END_RACE", "QuitTheRace"},
      {"Game", "CONFIRM_LEAVE", "OnlineConfirmLeaveDialog"},
      {"GameLoaded", "PROCEED", "Game"},
      {"PauseInBox", "CONTINUE", "GameLoaded"},
      {"PauseInBox", "EXIT", "LeaveOnlineMatch"},
      {"PauseInBox", "CHANGE_SESSION", "LeaveOnlineMatch"},
      {"PauseInBox", "EXIT_WEEKEND", "LeaveOnlineMatch"},
      {"PauseInBox", "RESTART", "LeaveOnlineMatch"},
      {"RaceOptionsDialog", "BTN_CHOICE1", "Game"},
      {"RaceOptionsDialog", "BTN_CHOICE2", "ChooseOnOffSP"},
      {"RaceOptionsDialog", "BTN_CHOICE3", "OnlineConfirmExitDialog"},
      {"QualificationOptionsDialog", "BTN_CHOICE1", "Game"},
      {"QualificationOptionsDialog", "BTN_CHOICE2", "PauseInBox"},
      {"QualificationOptionsDialog", "BTN_CHOICE3", "ChooseOnOffSP"},
      {"QualificationOptionsDialog", "BTN_CHOICE4", "OnlineConfirmExitDialog"},
      {"OnlineConfirmExitDialog", "BTN_CHOICE1", "LeaveOnlineMatch"},
      {"OnlineConfirmExitDialog", "BTN_CHOICE2", "QualificationOptionsDialog", IsOnlineQualification},
      {"OnlineConfirmExitDialog", "BTN_CHOICE2", "RaceOptionsDialog"},
      {kPauseDialogs, "FORCE_END_RACE", "Game"},
      {"ChooseOnOffSP", "PROCEED", "RumbleOnOff", IsRumbleOn},
      {"ChooseOnOffSP", "PROCEED", "RumbleOffOn"},
      {kRumble, "BTN_CHOICE1", "ApplyRumble", nullptr, SetRumbleAnswer, FlowParam(1)},
      {kRumble, "BTN_CHOICE2", "ApplyRumble", nullptr, SetRumbleAnswer, FlowParam(0)},
      {kRumble, "BTN_CHOICE3", "QualificationOptionsDialog", IsOnlineQualification},
      {kRumble, "BTN_CHOICE3", "RaceOptionsDialog"},
      {kRumble, "FORCE_END_RACE", "Game"},
      {"ApplyRumble", "PROCEED", "PostRumble", ApplyRumbleAnswer},
      {"PostRumble", "PROCEED", "QualificationOptionsDialog", IsOnlineQualification},
      {"PostRumble", "PROCEED", "RaceOptionsDialog"},
      {kResults, "OL_END_RACE", "ProcessChampionshipEndRace", IsOnlineChampionship},
      {kResults, "OL_END_RACE", "QuitTheRace"},
      // A race that could not be made says so and leaves the match.
      {"LoadingToRaceEnd", "ZMODE_NORMAL", "RaceNotMadeDialog", IsRaceNotMade},
      {"RaceNotMadeDialog", "BTN_CHOICE1", "LeaveOnlineMatch"},
      {"LoadingToRaceEnd", "ZMODE_NORMAL", "PauseInBox", IsOnlineChampionship},
      {"LoadingToRaceEnd", "ZMODE_NORMAL", "GameLoaded"},
      {"LoadingFromRaceStart", "ZMODE_ONLYRNDR", "RemoveTrack"},
      {"LoadBox", "PROCEED", "LoadingToRaceEnd"},
      {"LeaveOnlineMatch", "PROCEED", "QuitTheRace"},
      {"QuitTheRace", "PROCEED", "LoadingFromRaceStart"},
      {"ProcessChampionshipEndRace", "GOTO_RACE", "OnlineSessionGotoRace"},
      {"ProcessChampionshipEndRace", "GOTO_NEXT", "QuitTheRace"},
      {"ProcessChampionshipEndRace", "GOTO_END", "LeaveOnlineMatch"},
      {"GameOnlineError", "MM_ERROR", "GameErrorDialog"},
      {"GameOnlineError", "GAME_ERROR", "GameErrorDialog"},
      {"GameOnlineError", "HOST_ALONE", "HostAloneDialog"},
      {"GameOnlineError", "GO_BACK", "GameErrorDialog"},
      {"GameErrorDialog", "BTN_CHOICE1", "QuitTheRace"},
      {"HostAloneDialog", "BTN_CHOICE1", "ReturnToGame"},
      {"ReturnToGame", "PROCEED", nullptr},
      {"OnlineConfirmLeaveDialog", "BTN_CHOICE1", "LeaveOnlineMatch"},
      {"OnlineConfirmLeaveDialog", "BTN_CHOICE2", nullptr},
      {"OnlineConfirmLeaveDialog", "OL_END_RACE", "ProcessChampionshipEndRace", IsOnlineChampionship},
      {"OnlineConfirmLeaveDialog", "OL_END_RACE", "QuitTheRace"},
      {"OnlineConfirmLeaveDialog", "FORCE_END_RACE", "Game"},
  };
  // Starts in "ResetOnlineError" so that an error from an earlier race does not decide how this
  // one ends.
  CFSMGroup* wrapper = BuildFlowTables<CRaceGroup>(this, "BuildOnlineRace", "ResetOnlineError", kStates, kTransitions);
  // Last: the global way into the race's error state.
  RegisterOnlineGlobalState(this, "GameOnlineError", "OL_GAMEERROR");
  // The group is returned even if the registration has reported a problem.
  return wrapper;
}
