// The menu group of each offline game mode, entered from the single-player
// menu: quick race, challenge, time attack (with its ghost handling), race
// weekend and championship. Each leaves by "PROCEED" ("GOTO_WEEKEND" for the
// championship) to start a race or by "PCBTN_BACK" back to the menu.
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using G = CGDController;
using K = CKD_GDController;

// The ghost slots of the time attack: save kind 2, slot type 80.
void GhostSlots(CFSMState* state) {
  // The cast is unchecked, so this hook may be given only to a row whose factory makes a
  // CInitSlotManager, as GhostSlotState does.
  auto* init = static_cast<G::CInitSlotManager*>(state);
  init->m_iSaveKind = 2;
  init->m_iSlotType = 80;
}

// Time attack initialises its slots at three points ("InitSlot", "InitExitingOpt" and
// "TAAutosaveReInit"), and building them here keeps the kind and type equal at each. They stay
// separate states because the name tells the transition table where to go next.
SKD_FlowStateRow GhostSlotState(const char* name, const char* within) {
  return {name, MakeFlowState<G::CInitSlotManager>, within, {}, GhostSlots};
}

// A challenge selection page: one movie, the list named by its open argument.
SKD_FlowStateRow ChallengePage(const char* name, const char* list) {
  SKD_FlowStateRow row = FlowState<K::COpenPlyxBgn>(name, nullptr, "Menu\\challenge_sel_test.mwf");
  // The four pages share a movie, so this text is what tells them apart. It equals the button that
  // leads to the page: "BTN_time" on "ZChallenge" opens "ZChallengeTime" with the text "BTN_time".
  row.openText = list;
  return row;
}

}  // namespace

// Starts in "QuickStart", which goes straight on to the page and is not entered again. Going back
// runs in a fixed order: the camera move to "MainMenu", then the reset of the game mode, then the
// exit event, so the parent gets control with the mode already reset.
CFSMGroup* CGDController::BuildGrpZQuickrace() {
  static const SKD_FlowStateRow kStates[] = {
      FlowState<K::CProceed>("QuickStart"),
      FlowState<K::COpenPlyxBgn>("ZQuickrace", nullptr, "Menu\\quickrace.mwf"),
      FlowNested<&G::BuildGrpZOptions>("ZOptions"),
      FlowNested<&G::BuildSetAutoSave>("QuickAutosave", "ZQuickrace"),
      FlowState<G::CResetGameMode>("ResetAndExit"),
      FlowState<K::CCameraAnimation>("CamAnim_Back", nullptr, "MainMenu"),
  };
  // Both results of the autosave return to the page, so a disabled save does not block the player.
  // A target that starts with ">" is an event by which the group is left, not a state.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"QuickStart", "PROCEED", "ZQuickrace"},
      {"ZQuickrace", "AUTOSAVE", "QuickAutosave"},
      {"ZQuickrace", "BTN_race", ">PROCEED"},
      {"ZQuickrace", "PCBTN_BACK", "CamAnim_Back"},
      {"ZQuickrace", "PCBTN_EXTRA1", "ZOptions"},
      {"ZOptions", "PCBTN_BACK", "ZQuickrace"},
      {"QuickAutosave", "DISABLED_MC", "ZQuickrace"},
      {"QuickAutosave", "PROCEED_MC", "ZQuickrace"},
      {"ResetAndExit", "PROCEED", ">PCBTN_BACK"},
      {"CamAnim_Back", "END_CAM_ANIM", "ResetAndExit"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpZQuickrace", "QuickStart", kStates, kTransitions);
}

// Here the autosave is part of leaving. Back on the main page enters "AutoSaveTrans", which posts
// "AUTOSAVE" to the page; that event starts "ChAutosave", and either of its results leads through
// "ResetAndExit" to the way out.
CFSMGroup* CGDController::BuildGrpZChallenge() {
  // "AutoSaveTrans" lies within "ZChallenge", so the page is still open to take the label posted
  // to it. The four selection pages stand beside the main page, not within it.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<K::COpenPlyxBgn>("ZChallenge", nullptr, "Menu\\challenge_main.mwf"),
      FlowState<K::CProceed>("AutoSaveTrans", "ZChallenge"),
      ChallengePage("ZChallengeTime", "BTN_time"),
      ChallengePage("ZChallengeSpecial", "BTN_special"),
      ChallengePage("ZChallengeScenario1", "BTN_scenario1"),
      ChallengePage("ZChallengeScenario2", "BTN_scenario2"),
      FlowNested<&G::BuildGrpZOptions>("ZOptions"),
      FlowNested<&G::BuildSetAutoSave>("ChAutosave", "ZChallenge"),
      FlowState<G::CResetGameMode>("ResetAndExit"),
  };
  // A comma-separated list of states gives each of them the same row. The seven rows that use it
  // stand for 28 transitions, four pages times seven events, so a new page needs its name added
  // here as well as a state row.
  constexpr const char* kPages = "ZChallengeTime,ZChallengeSpecial,ZChallengeScenario1,ZChallengeScenario2";
  // The six list buttons leave by the same event, so the event does not tell the parent which
  // challenge was picked. A list with a seventh button would need a row of its own.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"AutoSaveTrans", "PROCEED", "ZChallenge", nullptr, PostViewLabel, "AUTOSAVE"},
      {"ZChallenge", "AUTOSAVE", "ChAutosave"},
      {"ZChallenge", "PCBTN_BACK", "AutoSaveTrans"},
      {"ZChallenge", "PCBTN_EXTRA1", "ZOptions"},
      {"ZChallenge", "BTN_time", "ZChallengeTime"},
      {"ZChallenge", "BTN_special", "ZChallengeSpecial"},
      {"ZChallenge", "BTN_scenario1", "ZChallengeScenario1"},
      {"ZChallenge", "BTN_scenario2", "ZChallengeScenario2"},
      {kPages, "PCBTN_BACK", "ZChallenge"},
      {kPages, "BTN_row1", ">PROCEED"},
      {kPages, "BTN_row2", ">PROCEED"},
      {kPages, "BTN_row3", ">PROCEED"},
      {kPages, "BTN_row4", ">PROCEED"},
      {kPages, "BTN_row5", ">PROCEED"},
      {kPages, "BTN_row6", ">PROCEED"},
      {"ZOptions", "PCBTN_BACK", "ZChallenge"},
      {"ChAutosave", "DISABLED_MC", "ResetAndExit"},
      {"ChAutosave", "PROCEED_MC", "ResetAndExit"},
      {"ResetAndExit", "PROCEED", ">PCBTN_BACK"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpZChallenge", "ZChallenge", kStates, kTransitions);
}

// The slots are set up before the page is first shown, and the result of that decides what the
// page does on opening: nothing more, a refresh, or an autosave. Both ways out pass through a
// CUninitSlotManager state: "UninitSlotOK" before the ghost is created for a race,
// "UninitSlotBack" after the mode is reset on the way back.
CFSMGroup* CGDController::BuildGrpZTimeAttack() {
  // Several states share a class but not a name, because the name is the flow's memory of why it
  // came there. "ReloadData" and "ReloadDataAuto" run the same group, yet only the second can go
  // on to an autosave. "InitSlot1", "InitSlot2" and "AutoSaveTrans" do no work of their own: they
  // lie within the page so that it is open when their label is posted.
  static const SKD_FlowStateRow kStates[] = {
      GhostSlotState("InitSlot", nullptr),
      FlowState<K::COpenPlyxBgn>("ZTimeAttack", nullptr, "Menu\\time_attack.mwf"),
      FlowState<K::CProceed>("InitSlot1", "ZTimeAttack"),
      FlowState<K::CProceed>("InitSlot2", "ZTimeAttack"),
      FlowState<K::CProceed>("AutoSaveTrans", "ZTimeAttack"),
      FlowNested<&G::BuildGrpZOptions>("ZOptions"),
      GhostSlotState("InitExitingOpt", nullptr),
      FlowNested<&G::BuildSetAutoSave>("TAAutosave", "ZTimeAttack"),
      GhostSlotState("TAAutosaveReInit", "ZTimeAttack"),
      FlowState<G::CGhostSaver>("TA_SaveGhost", "ZTimeAttack"),
      FlowNested<&G::BuildSettingsSaverCore>("TA_SaveOnMC", "ZTimeAttack"),
      FlowState<G::CGhostMngReset>("TA_RecordReset", "ZTimeAttack"),
      FlowState<K::CCameraAnimation>("CamAnim_Back", nullptr, "MainMenu"),
      FlowState<G::CUninitSlotManager>("UninitSlotOK"),
      FlowState<G::CResetGameMode>("ResetAndExit"),
      FlowState<G::CUninitSlotManager>("UninitSlotBack"),
      FlowState<G::CSlotReset>("ReRefresh", "ZTimeAttack"),
      FlowNested<&G::BuildSettingsLoaderOSkipCore>("ReloadData", "ZTimeAttack"),
      FlowState<G::CSlotReset>("ReRefreshAuto", "ZTimeAttack"),
      FlowNested<&G::BuildSettingsLoaderOSkipCore>("ReloadDataAuto", "ZTimeAttack"),
      FlowState<G::CCreateGhost>("CreateGhost"),
  };
  // For one state and event the rows with a test stand before the plain row, which is the
  // fallback; keep that order. Example: "InitSlot" gives PROCEED and the game mode is not 0, so
  // "InitSlot1" posts "REFRESH-AUTO", the slots are reset and reloaded, "AUTOSAVE" is posted, and
  // after "TAAutosave" the slots are set up again. A ghost worth saving is then saved before
  // "TA_RecordReset"; otherwise the flow goes to the reset directly. With mode 0 the path is
  // "InitSlot2", "REFRESH" and a reload with no autosave.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlot", "DISABLED", "ZTimeAttack"},
      {"InitSlot", "SKIP_LOAD", "ZTimeAttack", nullptr, IsGameMode, FlowParam(0)},
      {"InitSlot", "SKIP_LOAD", "AutoSaveTrans"},
      {"InitSlot", "PROCEED", "InitSlot2", nullptr, IsGameMode, FlowParam(0)},
      {"InitSlot", "PROCEED", "InitSlot1"},
      {"InitSlot1", "PROCEED", "ZTimeAttack", nullptr, PostViewLabel, "REFRESH-AUTO"},
      {"InitSlot2", "PROCEED", "ZTimeAttack", nullptr, PostViewLabel, "REFRESH"},
      {"AutoSaveTrans", "PROCEED", "ZTimeAttack", nullptr, PostViewLabel, "AUTOSAVE"},
      {"ZTimeAttack", "AUTOSAVE", "TAAutosave"},
      {"ZTimeAttack", "BTN_race", "UninitSlotOK"},
      {"ZTimeAttack", "PCBTN_BACK", "CamAnim_Back"},
      {"ZTimeAttack", "PCBTN_EXTRA1", "ZOptions"},
      {"ZTimeAttack", "REFRESH", "ReRefresh"},
      {"ZTimeAttack", "REFRESH-AUTO", "ReRefreshAuto"},
      {"ZOptions", "PCBTN_BACK", "InitExitingOpt"},
      {"InitExitingOpt", "DISABLED", "ZTimeAttack"},
      {"InitExitingOpt", "SKIP_LOAD", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"InitExitingOpt", "PROCEED", "InitSlot2"},
      {"TAAutosave", "DISABLED_MC", "TAAutosaveReInit"},
      {"TAAutosave", "PROCEED_MC", "TAAutosaveReInit"},
      {"TAAutosaveReInit", "DISABLED", "ZTimeAttack"},
      {"TAAutosaveReInit", "SKIP_LOAD", "TA_SaveGhost", IsGhostWorthSaving},
      {"TAAutosaveReInit", "SKIP_LOAD", "TA_RecordReset"},
      {"TAAutosaveReInit", "PROCEED", "TA_SaveGhost", IsGhostWorthSaving},
      {"TAAutosaveReInit", "PROCEED", "TA_RecordReset"},
      {"TA_SaveGhost", "PROCEED", "TA_SaveOnMC"},
      {"TA_SaveOnMC", "PROCEED_MC", "TA_RecordReset"},
      {"TA_SaveOnMC", "ABORT_MC", "TA_RecordReset"},
      {"TA_SaveOnMC", "BACK_MC", "TA_RecordReset"},
      {"TA_RecordReset", "PROCEED", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"CamAnim_Back", "END_CAM_ANIM", "ResetAndExit"},
      {"UninitSlotOK", "PROCEED", "CreateGhost"},
      {"ResetAndExit", "PROCEED", "UninitSlotBack"},
      {"UninitSlotBack", "PROCEED", ">PCBTN_BACK"},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "SKIP_MC", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "PROCEED_MC", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadData", "END_RACE", "ReloadData"},
      {"ReRefreshAuto", "PROCEED", "ReloadDataAuto"},
      {"ReloadDataAuto", "BACK_MC", "ZTimeAttack", nullptr, PostViewLabel, "SAVE_FOCUSED"},
      {"ReloadDataAuto", "SKIP_MC", "ZTimeAttack", nullptr, PostViewLabel, "AUTOSAVE"},
      {"ReloadDataAuto", "PROCEED_MC", "ZTimeAttack", nullptr, PostViewLabel, "AUTOSAVE"},
      {"CreateGhost", "OP_COMPLETED", ">PROCEED"},
  };
  // The group must start in "InitSlot", since the refresh, reload and ghost saving states reached
  // from the page come after a slot set-up.
  return BuildFlowTables<CFSMGroup>(this, "GrpZTimeAttack", "InitSlot", kStates, kTransitions);
}

// The group has no fixed first page. "TestIsLoading" picks the entry, and its order is a priority:
// a saved game being loaded wins over a finished weekend, which wins over the reset for game mode
// 3. If none holds, the page opens with the mode as it is.
CFSMGroup* CGDController::BuildGrpZWeekEnd() {
  // "ResetToNew" and "ResetAndExit" do the same reset but lead to opposite ends, the page and the
  // way out, so they cannot be merged into one state.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::CMCSetSMToLoad>("SetSMToLoad"),
      FlowState<K::COpenPlyxBgn>("ZWeekEnd", nullptr, "Menu\\week_end.mwf"),
      FlowNested<&G::BuildGrpZOptions>("ZWEOptions"),
      FlowState<G::CResetGameMode>("ResetToNew"),
      FlowState<G::CResetGameMode>("ResetAndExit"),
      FlowState<K::CProceed>("TestIsLoading"),
      FlowNested<&G::BuildGrpLoadWEMng>("LoadWeMng"),
      FlowState<K::CCameraAnimation>("CamAnim_Back", nullptr, "MainMenu"),
  };
  // A finished weekend never shows the page: it is reset and leaves as if the player had gone
  // back. In a load, PROCEED_MC starts the race at once, SKIP_MC falls back to the page, and
  // BACK_MC leaves without passing through "ResetAndExit".
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SetSMToLoad", "PROCEED", "LoadWeMng"},
      {"ZWeekEnd", "BTN_race", ">PROCEED"},
      {"ZWeekEnd", "PCBTN_BACK", "CamAnim_Back"},
      {"ZWeekEnd", "PCBTN_EXTRA1", "ZWEOptions"},
      {"ZWEOptions", "PCBTN_BACK", "ZWeekEnd"},
      {"ResetToNew", "PROCEED", "ZWeekEnd"},
      {"ResetAndExit", "PROCEED", ">PCBTN_BACK"},
      {"TestIsLoading", "PROCEED", "SetSMToLoad", IsLoadingSavedGame},
      {"TestIsLoading", "PROCEED", "ResetAndExit", IsWeekendEnd},
      {"TestIsLoading", "PROCEED", "ResetToNew", nullptr, IsGameMode, FlowParam(3)},
      {"TestIsLoading", "PROCEED", "ZWeekEnd"},
      {"LoadWeMng", "BACK_MC", ">PCBTN_BACK"},
      {"LoadWeMng", "SKIP_MC", "ZWeekEnd"},
      {"LoadWeMng", "PROCEED_MC", ">PROCEED"},
      {"CamAnim_Back", "END_CAM_ANIM", "ResetAndExit"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpZWeekEnd", "TestIsLoading", kStates, kTransitions);
}

// Entered both from the menu and between events. With a championship unfinished, the next event is
// set and the group leaves at once, without a page. If the championship is no longer unfinished
// after that step, the flow turns to the awards, then perhaps the credits, an autosave, the reset
// and the way out.
CFSMGroup* CGDController::BuildGrpZChampionship() {
  // "ResetReward", "RewardDone" and "ChampAutoSave" lie within "ZReward", so the reward screen
  // stays up while they work. "AnotherReward" lies outside it on purpose: going there and back
  // closes the screen and opens it again for the next award. The two CEndLoading states are placed
  // on the machine itself, not in this group.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<G::CMCSetSMToLoad>("SetSMToLoad"),
      FlowState<G::CCheckAwards>("TestReward"),
      FlowState<K::COpenPlyx>("ZReward", nullptr, "Menu\\reward_screen.mwf"),
      FlowState<G::CResetAwards>("ResetReward", "ZReward"),
      FlowState<K::CProceed>("TestChampionshipInProgress"),
      FlowState<K::CProceed>("AnotherReward"),
      FlowState<G::CNextChampionshipEvent>("SetNextChampionshipEvent"),
      FlowState<K::COpenPlyxBgn>("ZChampionship", nullptr, "Menu\\championship.mwf"),
      FlowNested<&G::BuildGrpZOptions>("ZCHOptions"),
      FlowState<G::CResetGameMode>("ResetAndExit"),
      FlowState<K::COpenPlyx>("ZCredits", nullptr, "Menu\\extra_credits.mwf"),
      FlowState<K::CCameraAnimation>("CamAnim_Back", nullptr, "MainMenu"),
      FlowState<K::CProceed>("TestIsLoading"),
      FlowNested<&G::BuildGrpLoadCHMng>("LoadChMng"),
      FlowNested<&G::BuildSetAutoSave>("ChampAutoSave", "ZReward"),
      FlowNested<&G::BuildSetAutoSave>("AutoSave"),
      FlowState<G::CRewardDone>("RewardDone", "ZReward"),
      FlowState<G::CEndLoading>("ZEndLoadingReward", kFlowMachine),
      FlowState<G::CEndLoading>("ZEndLoadingChamp", kFlowMachine),
  };
  // IsChampionshipUnfinished is tested twice, before and after "SetNextChampionshipEvent", because
  // that state may change the answer. The awards form a loop: each confirm with a new award
  // reopens "ZReward"; the last one resets the awards, autosaves and posts "GOTO_CHAMP", which
  // runs "TestReward" again. With no award left, game mode 4 ends the loading and shows the
  // credits if this was the last event, and any other mode goes to "AutoSave".
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"SetSMToLoad", "PROCEED", "LoadChMng"},
      {"TestReward", "PROCEED", "ZEndLoadingReward", HasNewAward},
      {"TestReward", "PROCEED", "ZEndLoadingChamp", nullptr, IsGameMode, FlowParam(4)},
      {"TestReward", "PROCEED", "AutoSave"},
      {"ResetReward", "PROCEED", "RewardDone"},
      {"ZReward", "PCBTN_CONFIRM", "AnotherReward", HasNewAward},
      {"ZReward", "PCBTN_CONFIRM", "ResetReward"},
      {"ZReward", "GOTO_CHAMP", "TestReward"},
      {"TestChampionshipInProgress", "PROCEED", "SetNextChampionshipEvent", IsChampionshipUnfinished},
      {"TestChampionshipInProgress", "PROCEED", "ZEndLoadingChamp", nullptr, IsGameMode, FlowParam(4)},
      {"TestChampionshipInProgress", "PROCEED", "ZChampionship"},
      {"AnotherReward", "PROCEED", "ZReward"},
      {"SetNextChampionshipEvent", "PROCEED", ">GOTO_WEEKEND", IsChampionshipUnfinished},
      {"SetNextChampionshipEvent", "PROCEED", "TestReward"},
      {"ZChampionship", "BTN_race", ">GOTO_WEEKEND"},
      {"ZChampionship", "PCBTN_BACK", "CamAnim_Back"},
      {"ZChampionship", "PCBTN_EXTRA1", "ZCHOptions"},
      {"ZCHOptions", "PCBTN_BACK", "ZChampionship"},
      {"ResetAndExit", "PROCEED", ">PCBTN_BACK"},
      {"ZCredits", "PCBTN_CONFIRM", "AutoSave"},
      {"CamAnim_Back", "END_CAM_ANIM", "ResetAndExit"},
      {"TestIsLoading", "PROCEED", "SetSMToLoad", IsLoadingSavedGame},
      {"TestIsLoading", "PROCEED", "TestChampionshipInProgress"},
      {"LoadChMng", "BACK_MC", ">PCBTN_BACK"},
      {"LoadChMng", "SKIP_MC", "TestChampionshipInProgress"},
      {"LoadChMng", "PROCEED_MC", ">GOTO_WEEKEND"},
      {"ChampAutoSave", "DISABLED_MC", "ZReward", nullptr, PostViewLabel, "GOTO_CHAMP"},
      {"ChampAutoSave", "PROCEED_MC", "ZReward", nullptr, PostViewLabel, "GOTO_CHAMP"},
      {"AutoSave", "DISABLED_MC", "ResetAndExit"},
      {"AutoSave", "PROCEED_MC", "ResetAndExit"},
      {"RewardDone", "PROCEED", "ChampAutoSave"},
      {"ZEndLoadingReward", "ZMODE_NORMAL", "ZReward"},
      {"ZEndLoadingChamp", "ZMODE_NORMAL", "ZCredits", IsLastChampionshipEvent},
      {"ZEndLoadingChamp", "ZMODE_NORMAL", "AutoSave"},
  };
  return BuildFlowTables<CFSMGroup>(this, "GrpZChampionship", "TestIsLoading", kStates, kTransitions);
}
