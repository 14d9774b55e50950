/*
 * Chooses and builds the screen object for a menu movie from the movie's name. ZMainCallback asks
 * FindRow for the first table row whose prefix fits and runs that row's creator, an instance of
 * Make. A kNotYet row, or no row at all, hands the name to up to three installed hooks in a fixed
 * order, and a name they all decline is reported. The table is constant, so the hook pointers are
 * the only state that changes; they must be set before the callback runs for the movies they
 * serve. Row numbers start at 1, which leaves 0 to mean no match.
 */
#include "gamelib/menus/front/ZMainCallback.h"

#include <cstring>

#include "gamelib/menus/exit/CKD_ZVExitChampLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitQuickRaceLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitTimeAttackLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitWELoading.h"
#include "gamelib/menus/extras/CVOS_ZVCredits.h"
#include "gamelib/menus/extras/CVOS_ZVCamViewer.h"
#include "gamelib/menus/extras/CVOS_ZVExtra.h"
#include "gamelib/menus/extras/CVOS_ZVExtraAlfaMito.h"
#include "gamelib/menus/extras/CVOS_ZVPicViewer.h"
#include "gamelib/menus/extras/CVOS_ZVReward.h"
#include "gamelib/menus/extras/CVOS_ZVTabCards.h"
#include "gamelib/menus/extras/CVOS_ZVTabCheats.h"
#include "gamelib/menus/extras/CVOS_ZVTabGallery.h"
#include "gamelib/menus/extras/CVOS_ZVVidViewer.h"
#include "gamelib/menus/front/CKD_ZVBackgroundView.h"
#include "gamelib/menus/front/CKD_ZVLoadingCh.h"
#include "gamelib/menus/front/CKD_ZVLoadingChExit.h"
#include "gamelib/menus/front/CKD_ZVSinglePlayer.h"
#include "gamelib/menus/front/CVOS_ZVLegals.h"
#include "gamelib/menus/front/CVOS_ZVLoadingScreen.h"
#include "gamelib/menus/front/CVOS_ZVLoadingToRace.h"
#include "gamelib/menus/front/CVOS_ZVMainPage.h"
#include "gamelib/menus/front/CVOS_ZVSplash.h"
#include "gamelib/menus/front/CVOS_ZVStartView.h"
#include "gamelib/menus/front/CKD_ZVTrackLoading.h"
#include "gamelib/menus/challenge/CKD_ZVChCategory.h"
#include "gamelib/menus/challenge/CKD_ZVChallenge.h"
#include "gamelib/menus/champ/CVOS_ZVTabChampLoadSave.h"
#include "gamelib/menus/champ/CVOS_ZVTabRanking.h"
#include "gamelib/menus/champ/CVOS_ZVTabSessions.h"
#include "gamelib/menus/modes/CVOS_ZVChampMenu.h"
#include "gamelib/menus/modes/CVOS_ZVChampionship.h"
#include "gamelib/menus/modes/CVOS_ZVRaceMenu.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"
#include "gamelib/menus/modes/CVOS_ZVTabWeekEndOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTimeAttack.h"
#include "gamelib/menus/modes/CVOS_ZVWeekEnd.h"
#include "gamelib/menus/options/CKD_ZVTabColorSettings.h"
#include "gamelib/menus/options/CVOS_ZVOptions.h"
#include "gamelib/menus/options/CVOS_ZVTabOptAudio.h"
#include "gamelib/menus/options/CVOS_ZVTabOptControllerPC.h"
#include "gamelib/menus/options/CVOS_ZVTabOptVideo.h"
#include "gamelib/menus/options/CVOS_ZVTabOptionsRealism.h"
#include "gamelib/menus/options/CVOS_ZVVideoOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTabBikeSel.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabChampionshipGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabChampMenuGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabRaceMenuGo.h"
#include "gamelib/menus/modes/CVOS_ZVTabTimeAttackOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTabRiderView.h"
#include "gamelib/menus/modes/CVOS_ZVTabTeamView.h"
#include "gamelib/menus/box/CKD_ZVTrack.h"
#include "gamelib/menus/box/CKD_ZVTrackInfo.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/modes/CVOS_ZVTabRiderSel.h"
#include "gamelib/menus/modes/CVOS_ZVTabTrackSel.h"
#include "gamelib/menus/box/CKD_ZVBox.h"
#include "gamelib/menus/box/CKD_ZVBoxAdvice.h"
#include "gamelib/menus/box/CKD_ZVBoxAdviceList.h"
#include "gamelib/menus/box/CKD_ZVBoxQuickRace.h"
#include "gamelib/menus/box/CKD_ZVBoxChampStandings.h"
#include "gamelib/menus/box/CKD_ZVBoxChampStats.h"
#include "gamelib/menus/box/CKD_ZVBoxTelemetry.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettings.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"
#include "gamelib/menus/box/CVOS_ZVBoxTires.h"
#include "gamelib/menus/box/CVOS_ZVMCBikeSettings.h"
#include "gamelib/menus/box/CVOS_ZVMCTabBikeSlots.h"
#include "gamelib/menus/box/CKD_ZVBoxWeekendRanking.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackRanking.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackStats.h"
#include "gamelib/menus/box/CKD_ZVBoxTelemetrySelect.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttack.h"
#include "gamelib/menus/box/CVOS_ZVBoxEngineer.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingEnd.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingInfo.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingQA.h"
#include "gamelib/menus/race/CKD_ZVPodium.h"
#include "gamelib/menus/race/CVOS_ZVWeekEndIntro.h"
#include "libs/genericlib/GenericReport.h"
#include "orv/Memory.h"

namespace {

using ZViewFactoryTable::kCreates;
using ZViewFactoryTable::kNone;
using ZViewFactoryTable::kNotYet;

using ZFrontCreator = CKD_ZView* (*)(CKD_ZFlashFile*);

// The screen on the engine allocator (null when it has no block; a
// constructor's exception gives the block back and passes on).
template <class T>
CKD_ZView* Make(CKD_ZFlashFile* movie) {
  // The file, line and function given to the allocator are those of this template, so the same
  // three values are passed whichever screen type is built. T needs a constructor that takes the
  // movie alone, and it must derive from CKD_ZView, since the new pointer is returned as one.
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
}

// One table entry. ZMainCallback looks at kind only for kNone and otherwise at whether make is
// set, while RowKind shows kind to callers, so the two fields must be kept in step. Giving a
// kNotYet row its creator means changing its kind to kCreates as well, or RowKind goes on
// answering kNotYet for a page that is in fact built.
struct SViewRow {
  // A prefix of the movie name. The closing dot matters: "Menu\extra." takes "Menu\extra.mwf" but
  // leaves "Menu\extra_card.mwf" to its own row, because the eleventh character differs. A literal
  // without the dot, such as "Menu\loading", takes every name that starts that way and has to
  // stand after the narrower rows: "Menu\loading_assen.mwf" fits two rows, and only their order
  // gives it CKD_ZVTrackLoading instead of CVOS_ZVLoadingScreen.
  const char* literal;
  // Null in the kNotYet and kNone rows, so it has to be tested before it is called.
  ZFrontCreator make;
  // kNone has two effects: RowMatches leaves the literal's last letter out of the comparison, and
  // ZMainCallback answers null at once without asking the hooks.
  ZViewFactoryTable::eRowKind kind;
};

// Rows without a creator name the screen class a later part of the game
// brings.
const SViewRow kViewRows[] = {
    {"Menu\\menu\\splash.mwf", &Make<CVOS_ZVSplash>, kCreates},
    {"Menu\\fmv_intro.", &Make<CVOS_ZVSplash>, kCreates},
    {"Menu\\splash.", &Make<CVOS_ZVSplash>, kCreates},
    {"Menu\\legal.", &Make<CVOS_ZVLegals>, kCreates},
    {"Menu\\start_page_pc", &Make<CVOS_ZVStartView>, kCreates},
    {"Menu\\sfondo_dialog.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\loading_prova.", &Make<CVOS_ZVLoadingToRace>, kCreates},
    {"Menu\\loading_assen.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_kyalami.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_brno.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_doha.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_donington.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_magnycours.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_miller.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_misano.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_monza.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_phillipisland.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_valencia.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_vallelunga.", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_exit_qrace.", &Make<CKD_ZVExitQuickRaceLoading>, kCreates},
    {"Menu\\loading_exit_tattack.", &Make<CKD_ZVExitTimeAttackLoading>, kCreates},
    {"Menu\\loading_exit_racewend.", &Make<CKD_ZVExitWELoading>, kCreates},
    {"Menu\\loading_exit_champ.", &Make<CKD_ZVExitChampLoading>, kCreates},
    {"Menu\\loading_champ_", &Make<CKD_ZVTrackLoading>, kCreates},
    {"Menu\\loading_ch_", &Make<CKD_ZVLoadingCh>, kCreates},
    {"Menu\\loading_exit_ch.", &Make<CKD_ZVLoadingChExit>, kCreates},
    {"Menu\\box_track.", &Make<CKD_ZVTrack>, kCreates},
    {"Menu\\box_champ.", &Make<CKD_ZVBox>, kCreates},
    {"Menu\\championship.", &Make<CVOS_ZVChampionship>, kCreates},
    {"Menu\\end_game.", &Make<CVOS_ZVChampMenu>, kCreates},
    {"Menu\\extra.", &Make<CVOS_ZVExtra>, kCreates},
    {"Menu\\extra_alfa_mito.", &Make<CVOS_ZVExtraAlfaMito>, kCreates},
    {"Menu\\menu_champ.", &Make<CVOS_ZVChampMenu>, kCreates},
    {"Menu\\menu_gara.", &Make<CVOS_ZVRaceMenu>, kCreates},
    {"Menu\\options_PC.", &Make<CVOS_ZVOptions>, kCreates},
    {"Menu\\quickrace.", &Make<CVOS_ZVQuickRace>, kCreates},
    {"Menu\\challenge_main.", &Make<CKD_ZVChallenge>, kCreates},
    {"Menu\\week_end.", &Make<CVOS_ZVWeekEnd>, kCreates},
    {"Menu\\box_assetto_gestione_dati.", &Make<CVOS_ZVMCBikeSettings>, kCreates},
    {"Menu\\box_assetto_salva.", &Make<CVOS_ZVMCTabBikeSave>, kCreates},
    {"Menu\\box_assetto_carica.", &Make<CVOS_ZVMCTabBikeLoad>, kCreates},
    {"Menu\\box_assetto_elimina.", &Make<CVOS_ZVMCTabBikeDelete>, kCreates},
    {"Menu\\champ_go.", &Make<CVOS_ZVTabChampionshipGo>, kCreates},
    {"Menu\\champ_stats.", &Make<CVOS_ZVTabRanking>, kCreates},
    {"Menu\\extra_card.", &Make<CVOS_ZVTabCards>, kCreates},
    {"Menu\\extra_cheat.", &Make<CVOS_ZVTabCheats>, kCreates},
    {"Menu\\extra_credits.", &Make<CVOS_ZVCredits>, kCreates},
    {"Menu\\extra_photo.", &Make<CVOS_ZVTabGallery>, kCreates},
    {"Menu\\menu_champ_go.", &Make<CVOS_ZVTabChampMenuGo>, kCreates},
    {"Menu\\menu_gara_go.", &Make<CVOS_ZVTabRaceMenuGo>, kCreates},
    {"Menu\\qrace_go.", &Make<CVOS_ZVTabQuickRaceGo>, kCreates},
    {"Menu\\qrace_option.", &Make<CVOS_ZVTabQuickRaceOptions>, kCreates},
    {"Menu\\rider_sel.", &Make<CVOS_ZVTabRiderSel>, kCreates},
    {"Menu\\rider_view.", &Make<CVOS_ZVTabRiderView>, kCreates},
    {"Menu\\box_we_race_session.", &Make<CVOS_ZVTabSessions>, kCreates},
    {"Menu\\tattack_option.", &Make<CVOS_ZVTabTimeAttackOptions>, kCreates},
    {"Menu\\team_sel.", &Make<CVOS_ZVTabBikeSel>, kCreates},
    {"Menu\\track_sel.", &Make<CVOS_ZVTabTrackSel>, kCreates},
    {"Menu\\box_telemetry_data.", nullptr, kNotYet},  // CVOS_ZVTelemetryData
    {"Menu\\we_select.", &Make<CVOS_ZVTabChampLoadSave>, kCreates},
    {"Menu\\box_assetto_basic.", &Make<CVOS_ZVBoxBikeSettings>, kCreates},
    {"Menu\\box_assetto_advanced.", &Make<CVOS_ZVBoxBikeSettings>, kCreates},
    {"Menu\\box_assetto_sospensioni.", &Make<CVOS_ZVBoxSuspensions>, kCreates},
    {"Menu\\box_assetto_sterzo.", &Make<CVOS_ZVBoxHandlebar>, kCreates},
    {"Menu\\box_assetto_cambio.", &Make<CVOS_ZVBoxGears>, kCreates},
    {"Menu\\box_assetto_tirocatena.", &Make<CVOS_ZVBoxChain>, kCreates},
    {"Menu\\box_assetto_freni.", &Make<CVOS_ZVBoxBrake>, kCreates},
    {"Menu\\box_assetto_gomme.", &Make<CVOS_ZVBoxTires>, kCreates},
    {"Menu\\box_eng.", &Make<CVOS_ZVBoxEngineer>, kCreates},
    {"Menu\\box_eng_meeting_qa.", &Make<CVOS_ZVBoxTechnicalMeetingQA>, kCreates},
    {"Menu\\box_eng_meeting_end.", &Make<CVOS_ZVBoxTechnicalMeetingEnd>, kCreates},
    {"Menu\\box_eng_meeting_info.", &Make<CVOS_ZVBoxTechnicalMeetingInfo>, kCreates},
    {"Menu\\box_eng_meeting_advice.", &Make<CKD_ZVBoxAdviceList>, kCreates},
    {"Menu\\box_eng_meeting_advice_sel.", &Make<CKD_ZVBoxAdvice>, kCreates},
    {"Menu\\challenge_sel_test.", &Make<CKD_ZVChCategory>, kCreates},
    {"Menu\\tutorial_sel_test.", &Make<CKD_ZVTutorial>, kCreates},
    {"Menu\\we_option.", &Make<CVOS_ZVTabWeekEndOptions>, kCreates},
    {"Menu\\champ_option.", &Make<CVOS_ZVTabWeekEndOptions>, kCreates},
    {"Menu\\op_audio.", &Make<CVOS_ZVTabOptAudio>, kCreates},
    {"Menu\\op_real.", &Make<CVOS_ZVTabOptionsRealism>, kCreates},
    {"Menu\\op_video.", &Make<CVOS_ZVTabOptVideo>, kCreates},
    {"Menu\\op_color_pc.", &Make<CKD_ZVTabColorSettings>, kCreates},
    {"Menu\\center_screen.", &Make<CVOS_ZVVideoOptions>, kCreates},
    {"Menu\\main_menu.", &Make<CVOS_ZVMainPage>, kCreates},
    {"Menu\\single_player.", &Make<CKD_ZVSinglePlayer>, kCreates},
    {"Menu\\extra_cameraview.", &Make<CVOS_ZVCamViewer>, kCreates},
    {"Menu\\extra_photoview.", &Make<CVOS_ZVPicViewer>, kCreates},
    {"Menu\\extra_videoview.", &Make<CVOS_ZVVidViewer>, kCreates},
    {"Menu\\reward_screen.", &Make<CVOS_ZVReward>, kCreates},
    {"Menu\\skip_screen.", &Make<CVOS_ZVWeekEndIntro>, kCreates},
    {"Menu\\box_infotrack.", &Make<CKD_ZVTrackInfo>, kCreates},
    {"Menu\\time_attack.", &Make<CVOS_ZVTimeAttack>, kCreates},
    {"Menu\\box_tattack.", &Make<CKD_ZVBoxTimeAttack>, kCreates},
    {"Menu\\box_quick_race.", &Make<CKD_ZVBoxQuickRace>, kCreates},
    {"Menu\\box_tattack_stats.", &Make<CKD_ZVBoxTimeAttackStats>, kCreates},
    {"Menu\\box_tattack_stats_player.", &Make<CKD_ZVBoxTimeAttackRanking>, kCreates},
    {"Menu\\box_champ_stats.", &Make<CKD_ZVBoxChampStats>, kCreates},
    {"Menu\\box_champ_stats_result.", &Make<CKD_ZVBoxChampStandings>, kCreates},
    {"Menu\\box_we_race_session_result.", &Make<CKD_ZVBoxWeekendRanking>, kCreates},
    {"Menu\\box_telemetry_select.", &Make<CKD_ZVBoxTelemetrySelect>, kCreates},
    {"Menu\\box_telemetry.", &Make<CKD_ZVBoxTelemetry>, kCreates},
    {"Menu\\podium.", &Make<CKD_ZVPodium>, kCreates},
    {"Menu\\race_result_spole.", nullptr, kNotYet},  // CVOS_ZVInGameResultsSPole
    {"Menu\\loading", &Make<CVOS_ZVLoadingScreen>, kCreates},
    {"Menu\\generic_loading.", &Make<CVOS_ZVLoadingScreen>, kCreates},
    {"Menu\\controller_option_pc.", &Make<CVOS_ZVTabOptControllerPC>, kCreates},
    {"Menu\\replay_screen.", nullptr, kNotYet},  // CVOS_ZVReplay
    {"Menu\\background_sandbox.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_startpage.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_career.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_option.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_rider.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_main.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_acc.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_award.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_dialog.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_endgame.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_startpage_eg.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\background_multp.", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\mp_gamemode_sel.mwf", nullptr, kNotYet},  // CKD_ZVOLGameModeSelection
    {"Menu\\mp_champ_track_sel.mwf", nullptr, kNotYet},  // CKD_ZVOLChampTrackSelection
    {"Menu\\mp_lobby_room_list.mwf", nullptr, kNotYet},  // CKD_ZVOLSearchResult
    {"Menu\\mp_wroom_std.mwf", nullptr, kNotYet},  // CKD_ZVOLLobbyStd
    {"Menu\\mp_teamchamp_lobby.mwf", nullptr, kNotYet},  // CKD_ZVOLLobbyBase
    {"Menu\\ol_sc_overprint_qr.mwf", nullptr, kNotYet},  // CKD_ZVGOQuickRace
    {"Menu\\ol_sc_overprint_qual.mwf", nullptr, kNotYet},  // CKD_ZVGOQualifications
    {"Menu\\ol_starting_grid.mwf", nullptr, kNotYet},  // ZVOLStartingGrid
    {"Menu\\mp_option.mwf", nullptr, kNotYet},  // CKD_ZVOLRaceOptions
    {"Menu\\mp_stats_session_result.mwf", nullptr, kNotYet},  // CKD_ZVOLQualifyPitView
    {"Menu\\mp_stats_champ_result.mwf", nullptr, kNotYet},  // ZVOLChampResults
    {"Menu\\race_result_mp_qr.mwf", nullptr, kNotYet},  // ZVOLEndRace
    {"Menu\\race_result_mp_qual.mwf", nullptr, kNotYet},  // ZVOLEndQualify
    {"Menu\\race_result_mp_team_qr.mwf", nullptr, kNotYet},  // ZVOLEndRace
    {"Menu\\race_result_mp_team.mwf", nullptr, kNotYet},  // ZVOLEndQualify
    {"Menu\\mp_stats_session_team_result.mwf", nullptr, kNotYet},  // CKD_ZVOLQualifyPitView
    {"Menu\\sfondo_mp.mwf", &Make<CKD_ZVBackgroundView>, kCreates},
    {"Menu\\mp_leaderboard_elo.mwf", nullptr, kNotYet},  // ZVOLStatisticsEloView
    {"Menu\\onlineoverprint.mwf", nullptr, kNone},
    {"Menu\\mp_quick_lobby_info.mwf", nullptr, kNone},
    {"Menu\\mp_champ_lobby_info.mwf", nullptr, kNone},
    {"Menu\\mp_load_search.mwf", nullptr, kNone},
    {"Menu\\pre_starting_grid.", nullptr, kNotYet},  // CKD_PrestartingGrid
    // The championship menu's team tab, which the written table leaves out.
    {"Menu\\team_view.", &Make<CVOS_ZVTabTeamView>, kCreates},
};
// Taken from the array's size, so a new row needs no count changed. Row numbers are positions,
// though: a row put in the middle raises the number of each row after it by one, while a row added
// at the end leaves them alone. The end is also tried last, so it suits only a name that no
// earlier prefix takes, as with "Menu\team_view." there.
constexpr int kViewRowCount = static_cast<int>(sizeof kViewRows / sizeof kViewRows[0]);

// All three hooks start null, and a null hook is skipped. They are plain pointers without a lock,
// so they should be set on the thread that runs ZMainCallback, or before it starts.
ZViewFactory g_pfnOnlineViews = nullptr;
ZViewFactory g_pfnRaceViews = nullptr;
ZViewFactory g_pfnDialogViews = nullptr;

// Compares up to n characters of both strings and stops early at a common end. Folding is written
// out for A to Z alone, so the result does not depend on the locale. Other bytes must be equal as
// they are: a name written with forward slashes does not match the literals' backslashes. With n
// at 0 it answers true.
bool SameFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    // For 'M' this is 77 - 65 + 97 = 109, which is 'm'. Only the local copies change.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    // x equals y here, so both strings ended together. Had just one ended, the line before would
    // have answered false, so neither is read past its terminator. RowMatches asks for no more
    // characters than either string has, so its calls end by the loop's count instead.
    if (!x) return true;
  }
  // Reaching n without a difference is a match even when the strings go on, which is what makes
  // this a prefix test.
  return true;
}

// Tells whether name begins with the row's literal. Whatever follows the compared part of name is
// not looked at.
bool RowMatches(const SViewRow& row, const char* name) {
  // n is unsigned, so the shortening below tests it first: taking 1 from 0 would wrap to the
  // largest size_t, and no name would be long enough to match.
  size_t n = std::strlen(row.literal);
  // The pages the online screens drive compare all but their last letter.
  if (row.kind == kNone && n) --n;
  // The length test comes first, so SameFolded only sees names with at least n characters. The
  // kNone literal "Menu\mp_load_search.mwf" has 23 characters and compares 22, so a name that ends
  // in ".mw" or ".mwx" instead of ".mwf" matches it too.
  return std::strlen(name) >= n && SameFolded(row.literal, name, n);
}

}  // namespace

namespace ZViewFactoryTable {

int RowCount() { return kViewRowCount; }
// Row 1 reads kViewRows[0] and row kViewRowCount the last entry. Anything outside that range gives
// null, including the 0 that FindRow returns for no match, so its result can be passed straight
// in.
const char* RowLiteral(int row) { return row >= 1 && row <= kViewRowCount ? kViewRows[row - 1].literal : nullptr; }
// Out of range answers kNotYet, the same as a real row still without a creator. The kind alone
// therefore does not prove that a row exists; a RowLiteral that is not null does.
eRowKind RowKind(int row) { return row >= 1 && row <= kViewRowCount ? kViewRows[row - 1].kind : kNotYet; }

// Searches from the top and stops at the first match, so a broad prefix hides a narrower one
// placed below it.
int FindRow(const char* name) {
  // RowMatches calls strlen on the name, so a null has to be turned away before the loop.
  if (!name) return 0;
  // i counts from 0 and the answer from 1: a name that fits the first entry is found at i = 0 and
  // returns 1.
  for (int i = 0; i < kViewRowCount; ++i)
    if (RowMatches(kViewRows[i], name)) return i + 1;
  return 0;
}

}  // namespace ZViewFactoryTable

// These setters replace the hook without calling it and, unlike SetFrontServices, do not hand back
// the old one, so a caller that wants to restore an earlier hook must keep it itself. Passing null
// switches that step off.
void SetOnlineViewFactory(ZViewFactory factory) { g_pfnOnlineViews = factory; }
void SetRaceViewFactory(ZViewFactory factory) { g_pfnRaceViews = factory; }
void SetDialogViewFactory(ZViewFactory factory) { g_pfnDialogViews = factory; }

// Returns the screen for the movie, or null when it gets none. The caller cannot tell the reasons
// for null apart: a kNone row, a creator that got no memory block, or a name nobody handled. Only
// the last one leaves a report here.
CKD_ZView* ZMainCallback(CKD_ZFlashFile* movie, const char* name) {
  // The hooks and the report's %s receive this pointer, so null is replaced once for all of them.
  // FindRow would accept it either way.
  if (!name) name = "";
  const int row = ZViewFactoryTable::FindRow(name);
  if (row) {
    // Turns the row number back into an array index. The test above keeps a 0 from reading the
    // entry before the first.
    const SViewRow& r = kViewRows[row - 1];
    // Has to come before the hooks: kNone rows have no creator either, so without this return
    // their names would go on to the hooks and, if declined there, be reported.
    if (r.kind == kNone) return nullptr;
    // The creator's answer is final: if it is null, the hooks are not tried and nothing is
    // reported. With no creator, control leaves this block and the name is treated like an unknown
    // one, as happens with "Menu\replay_screen.mwf".
    if (r.make) return r.make(movie);
  }
  // The first hook to return a screen ends the search, so each hook must answer null for names it
  // does not handle, or it takes them from the hooks after it. No hook can replace the screen of a
  // row that has a creator, since such a row has already returned.
  if (g_pfnOnlineViews)
    if (CKD_ZView* view = g_pfnOnlineViews(movie, name)) return view;
  if (g_pfnRaceViews)
    if (CKD_ZView* view = g_pfnRaceViews(movie, name)) return view;
  // Last in line, so a dialog name that the online or in-race hook also accepts does not get this
  // far.
  if (g_pfnDialogViews)
    if (CKD_ZView* view = g_pfnDialogViews(movie, name)) return view;
  // Unknown names and kNotYet rows both end here when no hook gave a screen, so this report does
  // not by itself mean that the table lacks the name. FindRow tells the two cases apart: 0 for an
  // unknown name, the row's number otherwise.
  GenericLib::Report("ZMainCallback", "%s non gestito!", name);
  return nullptr;
}
