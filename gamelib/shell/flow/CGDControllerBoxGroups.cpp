// The pit box between the sessions of a race (InBoxRaceOptions): the box
// menu of the game mode, the session choice, rankings, track pages, bike
// settings, the engineer with the technical meeting and the telemetry
// pages, the options and the confirmations for leaving; and the three
// telemetry slot groups its telemetry page opens.
#include <iterator>
#include <vector>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/FlowGroupTable.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "libs/genericlib/CFSMGroup.h"

namespace {

using G = CGDController;
using K = CKD_GDController;

// Passes a message and no button texts. The rows that use it pair it with CZDialogNoYes or
// CZDialogYesNo, and in their transitions BTN_CHOICE1 carries out what the question asks while
// BTN_CHOICE2 declines. Keep that order when adding a question.
SKD_FlowDialog BoxNoYes(const char* message) { return MakeFlowDialog({message, 0}); }

// Has no message and gives its own buttons with "NO" first, so the answers run the other way round
// from BoxNoYes: BTN_CHOICE1 closes the dialog and BTN_CHOICE2 leaves the group through
// ">EXIT_WEEKEND".
SKD_FlowDialog SessionExitDialog() { return MakeFlowDialog({}, {"NO", 0}, {"YES", 0}); }

SKD_FlowDialog SaveDefaultDialog() {
  SKD_FlowDialog d = MakeFlowDialog({"BIKE_SETTINGS_SAVE_AS_DEDAULT", 0}, {"NO", 0}, {"YES", 0});
  // Index 1 is the second choice, "YES", which now posts this event in place of BTN_CHOICE2. Both
  // answers merely close the dialog in the transition table, so the separate event name is what
  // tells a confirmed save from a refusal.
  d.events[1] = "SAVE_DEF_CNFRMD";
  return d;
}

// "Back" or "Load a set-up".
SKD_FlowDialog NoMeetingDialog() {
  // One text key supplies the question and both buttons through its entries 0, 1 and 2. The first
  // answer returns to ZBoxEngineer; the second passes through ProceedToLoadBikeSettings to
  // SaveBikeTASet with the return-to-engineer flag set to 1.
  SKD_FlowDialog d = MakeFlowDialog({"NO_MEETING_BEFORE_RACE_DLG", 0}, {"NO_MEETING_BEFORE_RACE_DLG", 1},
                                    {"NO_MEETING_BEFORE_RACE_DLG", 2});
  d.back = 1;
  return d;
}

}  // namespace

// TestRace picks the way in. With IsWeekendEnd false, mode 3 takes CamAnimFromRaceToBoxMenu and
// then CheckForWeAutosave, mode 2 opens BoxAPauseTimeAttack, mode 1 opens BoxAPauseQuickRace, and
// mode 11 falls to the last row: CamAnimToBoxMenu, SelectBoxMenu, BoxAPause. Pages that go back
// through CamAnimToBoxMenu also reach SelectBoxMenu, which finds the mode's menu again without
// repeating the autosave check. A target starting with ">" leaves the group and gives the outer
// graph the event named after it.
CFSMGroup* CGDController::BuildInBoxRaceOptions() {
  constexpr uint8_t kOff = kFlowInputOff;
  // The name serves as a state, as the place the telemetry pages and slot groups are put under,
  // and as a transition target, so one constant keeps the spellings equal. BTN_tel enters this
  // state and its PROCEED opens BoxTelemetry, whereas GOTO_DATA goes straight to BoxTelemetryData
  // when HasTelemetry holds.
  constexpr const char* kTel = "BoxTelemetryPauseTime";
  // Built on the first call and reused, so a row must not depend on the controller or on anything
  // that changes between calls. The second argument names the state a row is placed under.
  // Transitions refer to states by these strings and the compiler does not compare them, so a
  // renamed state, odd spellings such as "SwicthSettingsMode" included, must be changed in both
  // tables.
  static const SKD_FlowStateRow kStates[] = {
      FlowState<K::CInitBox>("InitBox"),
      FlowState<K::COpenPlyxBgn>("BoxAPause", nullptr, "Menu\\box_champ.mwf"),
      FlowState<K::CProceed>("CheckForWeAutosave", "BoxAPause"),
      FlowNested<&G::BuildSetAutoSave>("WeAutosave", "BoxAPause"),
      FlowDialogState<CZDialogConfirmExitGame>("ZDlgSessionExit", "BoxAPause", SessionExitDialog()),
      FlowState<G::CChangeScene>("ChangeScene", "BoxAPause", nullptr, 0, 1),
      FlowState<G::CChangeScene>("EndChangeScene", "BoxAPause", nullptr, 0, 1),
      FlowState<K::COpenPlyxBgn>("ZSession", nullptr, "Menu\\box_we_race_session.mwf"),
      FlowDialogState<CZDialogNoYes>("ZDlgSessionChange", "ZSession", BoxNoYes("CHANGE_SESSION_CONFIRM")),
      FlowState<K::COpenPlyxBgn>("BoxAPauseTimeAttack", nullptr, "Menu\\box_tattack.mwf"),
      FlowState<K::COpenPlyxBgn>("BoxAPauseQuickRace", nullptr, "Menu\\box_quick_race.mwf", kOff),
      FlowState<K::COpenPlyxBgn>("BoxTimeAttackStats", nullptr, "Menu\\box_tattack_stats.mwf"),
      FlowState<K::COpenPlyxBgn>("BoxChampStats", nullptr, "Menu\\box_champ_stats.mwf"),
      // Their page names are filled by InitBox on entry.
      {"BoxChampStandings", MakeFlowState<K::COpenPlyxBgn>, nullptr, {},
       [](CFSMState* s) { static_cast<K::COpenPlyx*>(s)->SetFileName(GameFlowFlags().m_szChampStatsPage, 0); }},
      {"BoxWeekendRanking", MakeFlowState<K::COpenPlyxBgn>, nullptr, {},
       [](CFSMState* s) { static_cast<K::COpenPlyx*>(s)->SetFileName(GameFlowFlags().m_szSessionResultsPage, 0); }},
      FlowState<K::COpenPlyxBgn>("BoxTrack", nullptr, "Menu\\box_track.mwf"),
      FlowState<K::COpenPlyxBgn>("BoxTrackInfo", nullptr, "Menu\\box_infotrack.mwf"),
      FlowState<K::COpenPlyxBgn>("BoxTimeAttackStatsPlayer", nullptr, "Menu\\box_tattack_stats_player.mwf"),
      FlowDialogState<CZDialogNoYes>("ZDlgLeaveWeekEnd", kFlowMachine, BoxNoYes("LEAVE_WEEKEND_CONFIRM")),
      FlowDialogState<CZDialogNoYes>("ZDlgLeaveWeekEndInChampionship", kFlowMachine,
                                     BoxNoYes("LEAVE_CHAMPIONSHIP_CONFIRM")),
      FlowDialogState<CZDialogNoYes>("ZDlgTimeAttackExit", kFlowMachine, BoxNoYes("LEAVE_SESSION_CONFIRM")),
      FlowState<G::CChangeScene>("ChangeSceneTimeAttack", nullptr, nullptr, 0, 1),
      FlowState<G::CChangeScene>("ChangeSceneQuickrace", nullptr, nullptr, 0, 1),
      FlowState<K::CProceed>("TestRace"),
      FlowState<K::CProceed>("SelectBoxMenu"),
      FlowNested<&G::BuildGrpSaveBikeMng>("SaveBikeTASet"),
      FlowDialogState<CZDialog>("SaveDefaultConfirm", kFlowMachine, SaveDefaultDialog()),
      FlowState<K::CProceed>("SwicthSettingsMode"),
      FlowState<K::COpenPlyx>("ZBoxBikeSettingsAdvanced", nullptr, "Menu\\box_assetto_advanced.mwf", kOff),
      FlowState<K::CTelemetry>(kTel),
      FlowState<K::COpenPlyxBgn>("BoxTelemetry", kTel, "Menu\\box_telemetry.mwf"),
      FlowDialogState<CZDialogYesNo>("NoTelemetryDialog", "BoxTelemetry", BoxNoYes("NO_TELEMETRY_WANT_LOAD_QUESTION")),
      FlowState<K::COpenPlyxBgn>("BoxTelemetryData", kTel, "Menu\\box_telemetry_data.mwf"),
      FlowDialogState<CZDialog>("DialogTelemetryLoad", "BoxTelemetryData",
                                MakeFlowDialog({}, {"TELEMETRY_LOAD_SLOT1", 0}, {"TELEMETRY_LOAD_SLOT2", 0},
                                               {"CANCEL", 0})),
      FlowNested<&G::BuildGrpSaveTelemetry>("BoxTelemetrySave", kTel),
      FlowNested<&G::BuildGrpDeleteTelemetry>("BoxTelemetryDelete", kTel),
      FlowNested<&G::BuildGrpLoadTelemetry>("BoxTelemetryLoad", kTel),
      FlowState<K::COpenPlyx>("ZBoxEngineer", nullptr, "Menu\\box_eng.mwf", kOff),
      FlowDialogState<CZDialog>("ZDlgTechnicalMeetingReset", "ZBoxEngineer",
                                MakeFlowDialog({"TECHNICAL_MEETING_NEED_RESET", 0}, {"YES", 0}, {"NO", 0})),
      FlowState<K::CResetSettings>("ResetSettings", "ZDlgTechnicalMeetingReset"),
      FlowDialogState<CZDialog>("ZDlgTechnicalNoTime", "ZBoxEngineer",
                                MakeFlowDialog({"NOT_ENOUGH_TIME", 0}, {"OK", 0})),
      FlowDialogState<CZDialog>("ZDlgNoMeetingBefRace", "ZBoxEngineer", NoMeetingDialog()),
      FlowState<K::CProceed>("ProceedToLoadBikeSettings", "ZBoxEngineer"),
      FlowDialogState<CZDialogOk>("NoTelemetryDialogStop", "ZBoxEngineer",
                                  MakeFlowDialog({"NO_TELEMETRY_WANT_LOAD_QUESTION", 1}, {"OK", 0})),
      FlowState<K::COpenPlyx>("ZBoxAdvicesList", nullptr, "Menu\\box_eng_meeting_advice.mwf", kOff),
      FlowState<K::COpenPlyx>("ZBoxAdvicesDetails", nullptr, "Menu\\box_eng_meeting_advice_sel.mwf", kOff),
      FlowState<K::COpenPlyx>("ZBoxTechnicalMeeting", nullptr, "Menu\\box_eng_meeting_qa.mwf", kOff),
      FlowState<K::COpenPlyx>("ZBoxTechnicalMeetingEnd", nullptr, "Menu\\box_eng_meeting_end.mwf", kOff),
      FlowState<K::COpenPlyx>("ZBoxTechnicalMeetingApplyFailed", nullptr, "Menu\\box_eng_meeting_advice_sel.mwf",
                              kOff),
      FlowState<K::COpenPlyx>("ZBoxSettingTips", nullptr, "Menu\\box_eng_meeting_info.mwf", kOff),
      FlowNested<&G::BuildGrpZOptions>("ZOptions"),
      FlowState<K::CProceed>("EndBoxExit"),
      FlowState<K::CCameraAnimation>("CamAnimToBikeSettings", nullptr, "Bike"),
      FlowState<K::CCameraAnimation>("CamAnimToBoxMenu", nullptr, "MainMenu"),
      FlowState<K::CCameraAnimation>("CamAnimToEngineer", nullptr, "Engineer"),
      FlowState<K::CCameraAnimation>("CamAnimFromRaceToBoxMenu", nullptr, "MainMenu"),
      FlowState<K::CCameraAnimation>("CamAnimToTrack", nullptr, "Track"),
      FlowState<K::CCameraAnimation>("CamAnimToTrackTimeAttack", nullptr, "Track"),
      FlowState<K::CCameraAnimation>("CamAnimToOptions", nullptr, "Options"),
  };
  // One transition row can name several source states, separated by commas without spaces. These
  // pages share a single END_RACE row to EndChangeScene; BoxAPause, BoxAPauseTimeAttack and
  // SaveBikeTASet have rows of their own. A new page that may be open when the session ends needs
  // a place here or its own row. From EndChangeScene either CHANGE_SCENE or a further END_RACE
  // reaches EndBoxExit, which leaves by ">CONTINUE" and, outside an online championship, posts
  // END_RACE again for what follows.
  constexpr const char* kEndChange =
      "ZDlgSessionExit,ZSession,ZDlgSessionChange,BoxChampStats,BoxChampStandings,BoxWeekendRanking,BoxTrack,"
      "BoxTrackInfo,ZDlgLeaveWeekEnd,ZDlgLeaveWeekEndInChampionship,ZBoxBikeSettingsAdvanced,BoxTelemetry,"
      "ZBoxEngineer,ZDlgTechnicalMeetingReset,ResetSettings,ZDlgTechnicalNoTime,ZDlgNoMeetingBefRace,"
      "ZBoxAdvicesList,ZBoxAdvicesDetails,ZBoxTechnicalMeeting,ZBoxTechnicalMeetingEnd,"
      "ZBoxTechnicalMeetingApplyFailed,ZBoxSettingTips";
  // Rows with the same source and event are tried in order, so the unconditional one must stay
  // last. CheckForWeAutosave shows it: four conditions each lead to BoxAPause without saving, and
  // when they all refuse, the fifth row goes there too but posts AUTOSAVE, which sends BoxAPause
  // on to WeAutosave. The fifth column's function receives the sixth as its argument and may test
  // (IsGameMode) or act (PostViewLabel, SetReturnToEngineer). A null target closes the state
  // without naming a destination, which ZBoxAdvicesDetails needs because four different states
  // open it.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitBox", "PROCEED", "TestRace"},
      {"BoxAPause", "PCBTN_BACK", "ZDlgLeaveWeekEndInChampionship", IsChampionshipEvent},
      {"BoxAPause", "PCBTN_BACK", "ZDlgLeaveWeekEnd", nullptr, IsGameMode, FlowParam(3)},
      {"BoxAPause", "PCBTN_BACK", "ZDlgSessionExit"},
      {"BoxAPause", "PCBTN_EXTRA1", "ZBoxAdvicesDetails"},
      {"BoxAPause", "NEXT_WEEKEND", ">CONTINUE"},
      {"BoxAPause", "BTN_race", "ChangeScene"},
      {"BoxAPause", "BTN_bike_set", "CamAnimToBikeSettings"},
      // The weekend and time-attack pages post "BTN_engeneer", the quick-race page "BTN_engineer".
      {"BoxAPause", "BTN_engeneer", "CamAnimToEngineer"},
      {"BoxAPause", "BTN_options", "CamAnimToOptions"},
      {"BoxAPause", "END_RACE", "EndChangeScene"},
      {"BoxAPause", "AUTOSAVE", "WeAutosave"},
      {"BoxAPause", "BTN_track", "CamAnimToTrack"},
      {"CheckForWeAutosave", "PROCEED", "BoxAPause", IsSingleWeekendSession2},
      {"CheckForWeAutosave", "PROCEED", "BoxAPause", TakeChampionshipFlag},
      {"CheckForWeAutosave", "PROCEED", "BoxAPause", IsWeekendRecordFlagSet},
      {"CheckForWeAutosave", "PROCEED", "BoxAPause", IsWeekendEnd},
      {"CheckForWeAutosave", "PROCEED", "BoxAPause", nullptr, PostViewLabel, "AUTOSAVE"},
      {"WeAutosave", "DISABLED_MC", "BoxAPause"},
      {"WeAutosave", "PROCEED_MC", "BoxAPause"},
      {kEndChange, "END_RACE", "EndChangeScene"},
      {"ZDlgSessionExit", "BTN_CHOICE1", nullptr},
      {"ZDlgSessionExit", "BTN_CHOICE2", ">EXIT_WEEKEND"},
      {"ChangeScene", "CHANGE_SCENE", ">CONTINUE"},
      {"EndChangeScene", "CHANGE_SCENE", "EndBoxExit"},
      {"EndChangeScene", "END_RACE", "EndBoxExit"},
      {"ZSession", "ASK_CHNGSESSION", "ZDlgSessionChange"},
      {"ZSession", "PCBTN_BACK", "BoxTrack"},
      {"ZSession", "TAB_CHNGSESSION", ">CHANGE_SESSION"},
      {"ZDlgSessionChange", "BTN_CHOICE1", nullptr, nullptr, PostViewLabel, "TAB_CHNGSESSION"},
      {"ZDlgSessionChange", "BTN_CHOICE2", nullptr, nullptr, PostViewLabel, "TAB_NOTCHNGSESS"},
      {"BoxAPauseTimeAttack", "BTN_race", "ChangeSceneTimeAttack"},
      {"BoxAPauseTimeAttack", "PCBTN_BACK", "ZDlgTimeAttackExit"},
      {"BoxAPauseTimeAttack", "PCBTN_EXTRA1", "ZBoxAdvicesDetails"},
      {"BoxAPauseTimeAttack", "BTN_bike_set", "CamAnimToBikeSettings"},
      {"BoxAPauseTimeAttack", "BTN_engeneer", "CamAnimToEngineer"},
      {"BoxAPauseTimeAttack", "BTN_options", "CamAnimToOptions"},
      {"BoxAPauseTimeAttack", "BTN_track", "CamAnimToTrackTimeAttack"},
      {"BoxAPauseTimeAttack", "END_RACE", "EndChangeScene"},
      {"BoxAPauseTimeAttack", "AUTOSAVE", "WeAutosave"},
      {"BoxAPauseQuickRace", "BTN_race", "ChangeSceneQuickrace"},
      {"BoxAPauseQuickRace", "PCBTN_BACK", "ZDlgTimeAttackExit"},
      {"BoxAPauseQuickRace", "BTN_bike_set", "CamAnimToBikeSettings"},
      {"BoxAPauseQuickRace", "BTN_engineer", "CamAnimToEngineer"},
      {"BoxAPauseQuickRace", "BTN_options", "ZOptions"},
      {"BoxTimeAttackStats", "PCBTN_BACK", "CamAnimToBoxMenu"},
      {"BoxTimeAttackStats", "BTN_play_record", "BoxTimeAttackStatsPlayer"},
      {"BoxTimeAttackStats", "BTN_track_info", "BoxTrackInfo"},
      {"BoxChampStats", "PCBTN_BACK", "BoxTrack"},
      {"BoxChampStats", "BTN_result_ses", "BoxWeekendRanking"},
      {"BoxChampStats", "BTN_result_cham", "BoxChampStandings"},
      {"BoxChampStandings", "PCBTN_BACK", "BoxChampStats"},
      {"BoxWeekendRanking", "PCBTN_BACK", "BoxChampStats", IsOnlineChampionship},
      {"BoxWeekendRanking", "PCBTN_BACK", "BoxChampStats", IsChampionshipEvent},
      {"BoxWeekendRanking", "PCBTN_BACK", "BoxTrack"},
      {"BoxTrack", "PCBTN_back", "CamAnimToBoxMenu"},
      {"BoxTrack", "BTN_trackinfo", "BoxTrackInfo"},
      {"BoxTrack", "BTN_session", "ZSession"},
      {"BoxTrack", "BTN_stats", "BoxChampStats", IsOnlineChampionship},
      {"BoxTrack", "BTN_stats", "BoxChampStats", IsChampionshipEvent},
      {"BoxTrack", "BTN_stats", "BoxWeekendRanking"},
      {"BoxTrackInfo", "PCBTN_BACK", "BoxTimeAttackStats", nullptr, IsGameMode, FlowParam(2)},
      {"BoxTrackInfo", "PCBTN_BACK", "BoxTrack"},
      {"BoxTimeAttackStatsPlayer", "PCBTN_BACK", "BoxTimeAttackStats"},
      {"ZDlgLeaveWeekEnd,ZDlgLeaveWeekEndInChampionship", "BTN_CHOICE1", ">EXIT_WEEKEND"},
      {"ZDlgLeaveWeekEnd,ZDlgLeaveWeekEndInChampionship", "BTN_CHOICE2", nullptr},
      {"ZDlgTimeAttackExit", "BTN_CHOICE1", ">EXIT"},
      {"ZDlgTimeAttackExit", "BTN_CHOICE2", nullptr},
      {"ChangeSceneTimeAttack,ChangeSceneQuickrace", "CHANGE_SCENE", ">CONTINUE"},
      {"TestRace", "PROCEED", "CamAnimFromRaceToBoxMenu", IsWeekendEnd},
      {"TestRace", "PROCEED", "CamAnimFromRaceToBoxMenu", nullptr, IsGameMode, FlowParam(3)},
      {"TestRace", "PROCEED", "BoxAPauseTimeAttack", nullptr, IsGameMode, FlowParam(2)},
      {"TestRace", "PROCEED", "BoxAPauseQuickRace", nullptr, IsGameMode, FlowParam(1)},
      {"TestRace", "PROCEED", "CamAnimToBoxMenu"},
      {"SelectBoxMenu", "PROCEED", "BoxAPauseTimeAttack", nullptr, IsGameMode, FlowParam(2)},
      {"SelectBoxMenu", "PROCEED", "BoxAPause", nullptr, IsGameMode, FlowParam(3)},
      {"SelectBoxMenu", "PROCEED", "BoxAPause", nullptr, IsGameMode, FlowParam(11)},
      {"SelectBoxMenu", "PROCEED", "BoxAPauseQuickRace"},
      {"SaveBikeTASet", "DISABLED_MC", "SwicthSettingsMode"},
      {"SaveBikeTASet", "PROCEED_MC", "SwicthSettingsMode"},
      {"SaveBikeTASet", "BACK_MC", "SwicthSettingsMode"},
      {"SaveBikeTASet", "END_RACE", "EndChangeScene"},
      {"SaveDefaultConfirm", "BTN_CHOICE1", nullptr},
      {"SaveDefaultConfirm", "SAVE_DEF_CNFRMD", nullptr},
      {"SwicthSettingsMode", "PROCEED", "ZBoxEngineer", IsReturnToEngineer},
      {"SwicthSettingsMode", "PROCEED", "ZBoxBikeSettingsAdvanced"},
      {"ZBoxBikeSettingsAdvanced", "BTN_save_predef", "SaveDefaultConfirm"},
      {"ZBoxBikeSettingsAdvanced", "BTN_gest_dati", "SaveBikeTASet", nullptr, SetReturnToEngineer, FlowParam(0)},
      {"ZBoxBikeSettingsAdvanced", "PCBTN_back", "CamAnimToBoxMenu"},
      {"ZBoxBikeSettingsAdvanced", "PCBTN_extra2", "ZBoxSettingTips"},
      {"ZBoxBikeSettingsAdvanced", "PCBTN_EXTRA1", "ZBoxAdvicesDetails"},
      {kTel, "PROCEED", "BoxTelemetry"},
      {"BoxTelemetry", "PCBTN_BACK", "ZBoxEngineer"},
      {"BoxTelemetry", "BTN_load", "BoxTelemetryData", HasTelemetry},
      {"BoxTelemetry", "BTN_load", "NoTelemetryDialog"},
      {"BoxTelemetry", "BTN_save", "BoxTelemetrySave"},
      {"BoxTelemetry", "BTN_delete", "BoxTelemetryDelete"},
      {"NoTelemetryDialog", "BTN_CHOICE1", "BoxTelemetryLoad"},
      {"NoTelemetryDialog", "BTN_CHOICE2", "BoxTelemetry"},
      {"BoxTelemetryData", "PCBTN_BACK", "BoxTelemetry"},
      {"BoxTelemetryData", "PCBTN_EXTRA1", "DialogTelemetryLoad"},
      {"BoxTelemetryData", "LOAD_SLOT1", "BoxTelemetryLoad"},
      {"BoxTelemetryData", "LOAD_SLOT2", "BoxTelemetryLoad"},
      {"DialogTelemetryLoad", "BTN_CHOICE1", nullptr, nullptr, PostViewLabel, "LOAD_SLOT1"},
      {"DialogTelemetryLoad", "BTN_CHOICE2", nullptr, nullptr, PostViewLabel, "LOAD_SLOT2"},
      {"DialogTelemetryLoad", "BTN_CHOICE3", nullptr},
      {"BoxTelemetrySave,BoxTelemetryDelete", "PROCEED", "BoxTelemetry"},
      {"BoxTelemetryLoad", "PROCEED", "BoxTelemetryData", HasTelemetry},
      {"BoxTelemetryLoad", "PROCEED", "BoxTelemetry"},
      {"ZBoxEngineer", "PCBTN_back", "CamAnimToBoxMenu"},
      {"ZBoxEngineer", "BTN_technical", "ZBoxTechnicalMeeting"},
      {"ZBoxEngineer", "BTN_advice", "ZBoxAdvicesList"},
      {"ZBoxEngineer", "GOTO_DATA", "BoxTelemetryData", HasTelemetry},
      {"ZBoxEngineer", "GOTO_DATA", "NoTelemetryDialogStop"},
      {"ZBoxEngineer", "BTN_tel", kTel},
      {"ZBoxEngineer", "NEED_RESET", "ZDlgTechnicalMeetingReset"},
      {"ZBoxEngineer", "NO_MEETING", "ZDlgNoMeetingBefRace"},
      {"ZDlgTechnicalMeetingReset", "BTN_CHOICE1", "ResetSettings"},
      {"ZDlgTechnicalMeetingReset", "BTN_CHOICE2", "ZBoxEngineer"},
      {"ResetSettings", "PROCEED", "ZBoxTechnicalMeeting"},
      {"ZDlgTechnicalNoTime", "BTN_CHOICE1", "ZBoxEngineer"},
      {"ZDlgNoMeetingBefRace", "BTN_CHOICE1", "ZBoxEngineer"},
      {"ZDlgNoMeetingBefRace", "BTN_CHOICE2", "ProceedToLoadBikeSettings"},
      {"ProceedToLoadBikeSettings", "PROCEED", "SaveBikeTASet", nullptr, SetReturnToEngineer, FlowParam(1)},
      {"NoTelemetryDialogStop", "BTN_CHOICE1", "ZBoxEngineer"},
      {"ZBoxAdvicesList", "PCBTN_CONFIRM", "ZBoxAdvicesDetails"},
      {"ZBoxAdvicesList", "PCBTN_back", "ZBoxEngineer"},
      {"ZBoxAdvicesDetails", "PCBTN_back", nullptr},
      // The page's confirm button closes it too: without a way on, the
      // accepted press left the page with its input off for good.
      {"ZBoxAdvicesDetails", "PCBTN_CONFIRM", nullptr},
      {"ZBoxTechnicalMeeting", "PCBTN_back", "ZBoxEngineer"},
      {"ZBoxTechnicalMeeting", "QA_CONCLUSION", "ZBoxTechnicalMeetingEnd"},
      {"ZBoxTechnicalMeetingEnd", "PCBTN_back", "ZBoxTechnicalMeeting"},
      {"ZBoxTechnicalMeetingEnd", "NOTENOUGHTIME", "ZDlgTechnicalNoTime"},
      {"ZBoxTechnicalMeetingEnd", "PCBTN_confirm", "ZBoxTechnicalMeetingApplyFailed", IsMeetingFlagClear},
      {"ZBoxTechnicalMeetingEnd", "PCBTN_confirm", "ZBoxEngineer"},
      {"ZBoxTechnicalMeetingEnd", "BACKTOBOX", "CamAnimToBoxMenu"},
      {"ZBoxTechnicalMeetingApplyFailed", "PCBTN_back", "ZBoxEngineer"},
      {"ZBoxSettingTips", "PCBTN_back", "ZBoxBikeSettingsAdvanced"},
      {"ZOptions", "PCBTN_BACK", "CamAnimToBoxMenu"},
      {"EndBoxExit", "PROCEED", ">CONTINUE", IsOnlineChampionship},
      {"EndBoxExit", "PROCEED", ">CONTINUE", nullptr, PostViewLabel, "END_RACE"},
      {"CamAnimToBikeSettings", "END_CAM_ANIM", "ZBoxBikeSettingsAdvanced"},
      {"CamAnimToBoxMenu", "END_CAM_ANIM", "SelectBoxMenu"},
      {"CamAnimToEngineer", "END_CAM_ANIM", "ZBoxEngineer"},
      {"CamAnimFromRaceToBoxMenu", "END_CAM_ANIM", "CheckForWeAutosave"},
      {"CamAnimToTrack", "END_CAM_ANIM", "BoxTrack"},
      {"CamAnimToTrackTimeAttack", "END_CAM_ANIM", "BoxTimeAttackStats"},
      {"CamAnimToOptions", "END_CAM_ANIM", "ZOptions"},
  };
  // SaveBikeTASet is shared by two callers, so the way back rests on a flag set on the way in: 0
  // from ZBoxBikeSettingsAdvanced, 1 from ProceedToLoadBikeSettings. SwicthSettingsMode reads it
  // once the nested group has ended and chooses ZBoxEngineer or the settings page. Another way
  // into SaveBikeTASet must set the flag as well, or the previous caller's value decides.
  return BuildFlowTables<CFSMGroup>(this, "InBoxRaceOptions", "InitBox", kStates, kTransitions);
}

// ---- the telemetry slots of the pit box ----

namespace {

// Set-up function of the InitSlot row in the three telemetry groups, which keeps saving, deleting
// and loading on the same slots. The cast is unchecked, so it may be attached only to a row that
// makes a CInitSlotManager.
void TelemetrySlots(CFSMState* state) {
  auto* init = static_cast<G::CInitSlotManager*>(state);
  init->m_iSaveKind = 4;
  init->m_iSlotType = 8;
}
// The same state class serves to switch on and off; the set-up function decides which. The two
// states enclose the storage group that writes the change, and they need different names in the
// table although they share a class.
void TelemetryAbortOn(CFSMState* state) { static_cast<G::EnableAbortOnError*>(state)->m_bWanted = 1; }
void TelemetryAbortOff(CFSMState* state) { static_cast<G::EnableAbortOnError*>(state)->m_bWanted = 0; }

// The three telemetry groups open the same page file, and the open argument ("save", "delete" or
// "load") is what tells the page which job it has. The row keeps the pointer as given, so pass a
// literal or a string that outlives the row.
SKD_FlowStateRow TelemetryPage(const char* name, const char* argument) {
  SKD_FlowStateRow row = FlowState<K::COpenPlyxBgn>(name, nullptr, "Menu\\box_telemetry_select.mwf");
  row.openText = argument;
  return row;
}

// The saving and the deleting groups differ in the page, the question and
// the storage group that writes the change.
struct STelemetryChange {
  const char* name;
  // Name of the page's state. The states for the question, the change, the writing and the
  // reloading are placed under it, and the labels sent with PostViewLabel are meant for it.
  const char* view;
  const char* argument;  // the page's open argument
  // Text key of the warning's message. Its buttons are fixed as "NO" then "YES", so BTN_CHOICE2 is
  // the one that goes on with the change.
  const char* question;
  const char* warning;      // the question's state
  const char* pageEvent;    // the page's event for the change
  const char* changeState;  // the state that changes the slot
  // Just the state's name. The group that runs in it comes from the template argument of
  // BuildTelemetryChangeGroup, so the two must be chosen together.
  const char* writer;       // the storage group's state
  // Decides more than the question: it also selects CGameBrazer or CGameSaver as the class of
  // changeState, and the route taken when MC_CHANGED arrives during the warning.
  bool askAlways;           // deleting asks always, saving only over a used slot
};

// The storage group's builder is a template parameter and not a field of STelemetryChange because
// FlowNested takes it as a template argument, which must be known at compile time.
template <CFSMGroup* (CGDController::*Writer)()>
CFSMGroup* BuildTelemetryChangeGroup(CGDController* controller, const STelemetryChange& c) {
  const char* view = c.view;
  const char* changeState = c.changeState;
  const char* pageEvent = c.pageEvent;
  const char* warning = c.warning;
  const char* writer = c.writer;
  const bool askAlways = c.askAlways;
  // Not static, unlike the tables of the other builders here: the rows depend on the change passed
  // in, and a static array would keep the first caller's names and classes for the second. The
  // warning is the one dialog made with kWatchStorage, and the one state with an MC_CHANGED row.
  const SKD_FlowStateRow states[] = {
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, TelemetrySlots},
      FlowDialogState<CZDialog>("NoDeviceDialog", nullptr, MakeFlowDialog({"SAVE_NOMC", 0}, {"OK", 0})),
      TelemetryPage(view, c.argument),
      FlowState<K::CProceed>("ForceRefresh", view),
      FlowDialogState<CZDialog>(warning, view,
                                MakeFlowDialog({c.question, 0}, {"NO", 0}, {"YES", 0}, {}, SKD_FlowDialog::kWatchStorage)),
      askAlways ? FlowState<G::CGameBrazer>(changeState, view) : FlowState<G::CGameSaver>(changeState, view),
      {"StateEnableAbortOnError", MakeFlowState<G::EnableAbortOnError>, view, {}, TelemetryAbortOn},
      FlowNested<Writer>(writer, view),
      {"StateDisableAbortOnError", MakeFlowState<G::EnableAbortOnError>, view, {}, TelemetryAbortOff},
      FlowState<G::CSlotReset>("ReRefresh", view),
      FlowNested<&G::BuildSettingsLoaderCore>("ReloadData", view),
      FlowState<G::CUninitSlotManager>("UninitSlotBack"),
  };
  // InitSlot has three outcomes. DISABLED shows the no-device dialog, whose button leaves the
  // group directly, without UninitSlotBack. SKIP_LOAD opens the page as it is. PROCEED passes
  // through ForceRefresh, which returns to the page with REFRESH posted, so the slots are read by
  // way of ReRefresh and ReloadData before the player chooses.
  std::vector<SKD_FlowTransitionRow> transitions = {
      {"InitSlot", "DISABLED", "NoDeviceDialog"},
      {"InitSlot", "SKIP_LOAD", view},
      {"InitSlot", "PROCEED", "ForceRefresh"},
      {"NoDeviceDialog", "BTN_CHOICE1", ">PROCEED"},
      {view, "PCBTN_BACK", "UninitSlotBack"},
  };
  // Saves some reallocations and sets no limit. The vector may still grow past it, which does no
  // harm because data() and size() are read after the last insert; do not keep a pointer to a row
  // before then.
  transitions.reserve(transitions.size() + 16);
  if (askAlways) {
    // Deleting has a single row for the page's event, so the change cannot be reached from the
    // page without passing the warning.
    transitions.push_back({view, pageEvent, warning});
  } else {
    // Must come before the unconditional row below, which would otherwise take the event first.
    // With a used slot, SAVE_PROFILE goes to WarningOverwrite and BTN_CHOICE2 then leads to
    // SaveGame; with a free slot this condition refuses and the next row goes to SaveGame at once.
    transitions.push_back({view, pageEvent, warning, IsCurrentSlotInUse});
    transitions.push_back({view, pageEvent, changeState});
  }
  // REFRESH and EXIT are the labels other states post to steer the page: the first reads the slots
  // again, the second ends through UninitSlotBack. REFRESH_VIEW has no row, so it moves the flow
  // nowhere. ReloadData must therefore answer with REFRESH_VIEW after a load; posting REFRESH
  // there would send the page back to ReRefresh and ReloadData without end.
  transitions.insert(transitions.end(), {
      {view, "REFRESH", "ReRefresh"},
      {view, "EXIT", "UninitSlotBack"},
      {"ForceRefresh", "PROCEED", view, nullptr, PostViewLabel, "REFRESH"},
      {warning, "BTN_CHOICE1", view},
      {warning, "BTN_CHOICE2", changeState},
  });
  // A storage change makes the pending question stale, so both variants drop it and read the slots
  // again. Deleting goes to ReRefresh directly; saving returns to the page first and gets there
  // through the posted REFRESH.
  if (askAlways)
    transitions.push_back({warning, "MC_CHANGED", "ReRefresh"});
  else
    transitions.push_back({warning, "MC_CHANGED", view, nullptr, PostViewLabel, "REFRESH"});
  // The writer's three results all pass through StateDisableAbortOnError, so the setting is turned
  // off however the writing ends. The label posted on leaving the writer decides what the page
  // does afterwards: PROCEED_MC gives REFRESH_VIEW and the page stays, ABORT_MC gives REFRESH and
  // the slots are read again, BACK_MC gives EXIT and the group ends. A BACK from changeState skips
  // the writer and goes straight to ReRefresh.
  transitions.insert(transitions.end(), {
      {changeState, "BACK", "ReRefresh"},
      {changeState, "PROCEED", "StateEnableAbortOnError"},
      {"StateEnableAbortOnError", "PROCEED", writer},
      {writer, "PROCEED_MC", "StateDisableAbortOnError", nullptr, PostViewLabel, "REFRESH_VIEW"},
      {writer, "ABORT_MC", "StateDisableAbortOnError", nullptr, PostViewLabel, "REFRESH"},
      {writer, "BACK_MC", "StateDisableAbortOnError", nullptr, PostViewLabel, "EXIT"},
      {"StateDisableAbortOnError", "PROCEED", view},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", view, nullptr, PostViewLabel, "EXIT"},
      {"ReloadData", "SKIP_MC", view, nullptr, PostViewLabel, "REFRESH_VIEW"},
      {"ReloadData", "PROCEED_MC", view, nullptr, PostViewLabel, "REFRESH_VIEW"},
      {"ReloadData", "END_RACE", "ReloadData"},
      {"UninitSlotBack", "PROCEED", ">PROCEED"},
  });
  // Points into the local array and vector, which end with this call. The group must be complete
  // when BuildFlowGroup returns, and nothing may hold on to the table or its rows. The names
  // inside are literals and stay valid.
  SKD_FlowGroupTable table{c.name, "InitSlot", states, std::size(states), transitions.data(), transitions.size()};
  // The group object is made here because this builder takes a ready group and fills it, while
  // BuildFlowTables, used for loading, takes the same class as a template argument.
  return BuildFlowGroup(controller, table, new G::CSaveManagerGroup);
}

}  // namespace

// A confirmed or unopposed save runs SaveGame, then BuildSettingsSaverCore's group as "SaveOnMC",
// and comes back to the page. The box sees one PROCEED when the player leaves, whether or not
// anything was saved, and returns to BoxTelemetry.
CFSMGroup* CGDController::BuildGrpSaveTelemetry() {
  static const STelemetryChange kSave{"GrpSaveTelemetry", "TelemetrySaveView",       "save",
                                     "SAVE_TELEMETRYOVERWRITE", "WarningOverwrite", "SAVE_PROFILE",
                                     "SaveGame",         "SaveOnMC",                false};
  return BuildTelemetryChangeGroup<&G::BuildSettingsSaverCore>(this, kSave);
}

// The counterpart of BuildGrpSaveTelemetry with askAlways set: DELETE leads to WarningDelete,
// BTN_CHOICE2 to DeleteGame, and BuildSettingsDeleteSaver's group then runs as "WriteOnMC". Keep
// its state names apart from its event names: "DELETE" is what the page posts, "DeleteGame" where
// the flow goes.
CFSMGroup* CGDController::BuildGrpDeleteTelemetry() {
  static const STelemetryChange kDelete{"GrpDeleteTelemetry", "TelemetryDeleteView",   "delete",
                                       "SAVE_TELEMETRYSLOTDELETE", "WarningDelete", "DELETE",
                                       "DeleteGame",         "WriteOnMC",             true};
  return BuildTelemetryChangeGroup<&G::BuildSettingsDeleteSaver>(this, kDelete);
}

// Loading changes nothing in storage, so there is no question, no writer and no abort switch.
// Unlike saving and deleting, a finished load does not stay on the page: LOADED opens
// LoadedDialog, and its time-out leaves through UninitSlotBack. The outer PROCEED row then opens
// BoxTelemetryData if HasTelemetry holds, otherwise BoxTelemetry.
CFSMGroup* CGDController::BuildGrpLoadTelemetry() {
  constexpr const char* kView = "TelemetryLoadView";
  // Static because the names are fixed here. LoadedDialog has no buttons, so DLG_TIMEELAPSED is
  // its one way out and kTimeout must stay set.
  static const SKD_FlowStateRow kStates[] = {
      {"InitSlot", MakeFlowState<G::CInitSlotManager>, nullptr, {}, TelemetrySlots},
      FlowDialogState<CZDialog>("NoDeviceDialog", nullptr, MakeFlowDialog({"SAVE_NOMC", 0}, {"OK", 0})),
      TelemetryPage(kView, "load"),
      FlowState<K::CProceed>("ForceRefresh", kView),
      FlowState<G::CGameLoader>("LoadGame", kView),
      FlowState<K::CProceed>("AutoSEnab", kView),
      FlowDialogState<CZDialog>("LoadedDialog", kView,
                                MakeFlowDialog({"SAVE_LOADCOMPLETED", 0}, {}, {}, {}, SKD_FlowDialog::kTimeout)),
      FlowState<G::CSlotReset>("ReRefresh", kView),
      FlowNested<&G::BuildSettingsLoaderCore>("ReloadData", kView),
      FlowState<G::CUninitSlotManager>("UninitSlotBack"),
  };
  // LoadGame's two PROCEED rows differ in one step: with IsSaveSupportFlagClear true the flow goes
  // through AutoSEnab first, otherwise directly to the page. Both ways post LOADED exactly once,
  // so the dialog follows either. BACK reads the slots again and leaves the page open for another
  // choice.
  static const SKD_FlowTransitionRow kTransitions[] = {
      {"InitSlot", "DISABLED", "NoDeviceDialog"},
      {"InitSlot", "SKIP_LOAD", kView},
      {"InitSlot", "PROCEED", "ForceRefresh"},
      {"NoDeviceDialog", "BTN_CHOICE1", ">PROCEED"},
      {kView, "PCBTN_BACK", "UninitSlotBack"},
      {kView, "LOAD_PROFILE", "LoadGame"},
      {kView, "LOADED", "LoadedDialog"},
      {kView, "REFRESH", "ReRefresh"},
      {kView, "EXIT", "UninitSlotBack"},
      {"ForceRefresh", "PROCEED", kView, nullptr, PostViewLabel, "REFRESH"},
      {"LoadGame", "BACK", "ReRefresh"},
      {"LoadGame", "PROCEED", "AutoSEnab", IsSaveSupportFlagClear},
      {"LoadGame", "PROCEED", kView, nullptr, PostViewLabel, "LOADED"},
      {"AutoSEnab", "PROCEED", kView, nullptr, PostViewLabel, "LOADED"},
      {"LoadedDialog", "DLG_TIMEELAPSED", "UninitSlotBack"},
      {"ReRefresh", "PROCEED", "ReloadData"},
      {"ReloadData", "BACK_MC", kView, nullptr, PostViewLabel, "EXIT"},
      {"ReloadData", "SKIP_MC", kView, nullptr, PostViewLabel, "REFRESH_VIEW"},
      {"ReloadData", "PROCEED_MC", kView, nullptr, PostViewLabel, "REFRESH_VIEW"},
      {"ReloadData", "END_RACE", "ReloadData"},
      {"UninitSlotBack", "PROCEED", ">PROCEED"},
  };
  return BuildFlowTables<CSaveManagerGroup>(this, "GrpLoadTelemetry", "InitSlot", kStates, kTransitions);
}
