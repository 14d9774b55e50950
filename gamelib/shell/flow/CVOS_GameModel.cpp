/*
 * Chooses menu movies by asking the database for its mode, and where needed its session or
 * challenge, at the moment of the call; no choice is cached, so an answer holds only until the
 * database changes. A mode without a page of its own gets null or a general page, depending on the
 * getter. The track page's name is composed in a buffer of the object, which the next composition
 * overwrites. The object also brackets the life of the race audio manager, made before the
 * settings and destroyed after them.
 */
#include "gamelib/shell/flow/CVOS_GameModel.h"

#include <cstdio>
#include <cstring>

#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

namespace {
constexpr const char* kStopStart = "Menu\\GO_StopStart.mwf";
constexpr const char* kStartingGrid = "Menu\\Starting_Grid.mwf";
constexpr const char* kOverprintQr = "Menu\\SC_OverPrint_qr.mwf";
constexpr const char* kRaceResult = "Menu\\race_result.mwf";
constexpr const char* kMpQr = "Menu\\race_result_mp_qr.mwf";
// Compared with the online race kind for the grid and the overprint only; the result pages ask
// IsOnlineQualifying instead, so a change here does not reach them.
constexpr int32_t kOnlineQualifyingKind = 3;

IKD_GameDatabase* Database() { return Shell::Neighbours().database; }
}  // namespace

CVOS_GameModel::CVOS_GameModel() {
  Shell::Neighbours().sound->CreateRaceAudioManager();
  m_poSettings = GenericLib::EngineNew<CVOSSettings>();
  // A failed allocation is only reported: the model lives on with null settings, and GetSettings
  // can answer null.
  if (!m_poSettings) Shell::Report("CVOS_GameModel::CVOS_GameModel", "no memory for the settings");
}

CVOS_GameModel::~CVOS_GameModel() {
  // Settings made by EngineNew go back through EngineDestroy, not a plain delete.
  if (m_poSettings) GenericLib::EngineDestroy(m_poSettings);
  m_poSettings = nullptr;
  Shell::Neighbours().sound->DestroyRaceAudioManager();
}

void CVOS_GameModel::ApplySettings() {
  // Leaves before the flag is set, so a call without settings does not use up the one device
  // initialisation.
  if (!m_poSettings) return;
  if (!m_bDevicesInitialised) {
    // Set ahead of InitDevices, so a call arriving while it runs would apply the settings rather
    // than initialise twice.
    m_bDevicesInitialised = true;
    m_poSettings->InitDevices();
  } else {
    m_poSettings->ApplySettings();
  }
}

void CVOS_GameModel::SetStartupState(int32_t state) {
  if (state <= 0)
    Shell::Report("CVOS_GameModel::SetStartupState", "EKD_Boot is set as default, you can't set it!");
  else if (state > 2)
    Shell::Report("CVOS_GameModel::SetStartupState", "i_eState out of range");
  m_eStartupState = state;
}

const char* CVOS_GameModel::GetGridFile() {
  SKD_ChallengeInfo challenge;
  switch (Database()->GetGameMode()) {
    case eMode_TimeAttack:
      return kStopStart;
    case eMode_Weekend: {
      const int32_t s = Database()->GetRaceSession();
      // Sessions 10 and 11 line up on the grid; any other, 3 for example, gets the stop-start
      // page.
      return s == 10 || s == 11 ? kStartingGrid : kStopStart;
    }
    case eMode_Challenge:
    case eMode_Tutorial:
      // The record is read only after a successful fetch; without a current challenge the starting
      // grid is used.
      return Database()->GetCurrentChallenge(&challenge) && challenge.m_bStandingStart ? kStopStart : kStartingGrid;
    case eMode_Attract:
      return "Menu\\attract_mode.mwf";
    case eMode_OnlineQuickRace:
      return "Menu\\ol_starting_grid.mwf";
    case eMode_OnlineChampionship:
      return Database()->GetOnlineRaceKind() == kOnlineQualifyingKind ? kStopStart : "Menu\\ol_starting_grid.mwf";
    default:
      return kStartingGrid;
  }
}

const char* CVOS_GameModel::GetGOLayout(int flag) {
  if (flag) return nullptr;
  SKD_ChallengeInfo challenge;
  switch (Database()->GetGameMode()) {
    case eMode_QuickRace:
    case eMode_InstantRace:
      return kOverprintQr;
    case eMode_TimeAttack:
      return "Menu\\sc_overprint_tattack.mwf";
    case eMode_Weekend:
      // These groups differ from those in GetRaceResultFile: session 2 has the free overprint and
      // 3 the qualifying one, yet both end on the same result page.
      switch (Database()->GetRaceSession()) {
        case 2:
        case 5:
        case 9:
          return "Menu\\SC_OverPrint_free.mwf";
        case 3:
        case 4:
          return "Menu\\SC_OverPrint_qual.mwf";
        case 6:
        case 7:
        case 8:
          return "Menu\\SC_OverPrint_spole.mwf";
        default:
          return kOverprintQr;
      }
    case eMode_Challenge:
    case eMode_Tutorial:
      return Database()->GetCurrentChallenge(&challenge) ? challenge.m_szLayoutFile : nullptr;
    case eMode_Attract:
      return "Menu\\GO_Attract.mwf";
    case eMode_OnlineQuickRace:
      return "Menu\\ol_sc_overprint_qr.mwf";
    case eMode_OnlineChampionship:
      return Database()->GetOnlineRaceKind() == kOnlineQualifyingKind ? "Menu\\ol_sc_overprint_qual.mwf"
                                                                      : "Menu\\ol_sc_overprint_qr.mwf";
    // Modes without a case, eMode_Championship among them, are reported here, while GetGridFile
    // quietly gives them the starting grid.
    default:
      Shell::Report("CVOS_GameModel::GetGOLayout", "unsupported!");
      return nullptr;
  }
}

// Two independent questions give four movies: team and qualifying, for example, gives
// race_result_mp_team. Both the end-of-race and the result getter come here, so an online
// championship gets the same movie from either.
const char* CVOS_GameModel::OnlineResultFile() {
  const bool team = Database()->IsOnlineTeamChampionship();
  if (Database()->IsOnlineQualifying()) return team ? "Menu\\race_result_mp_team.mwf" : "Menu\\race_result_mp_qual.mwf";
  return team ? "Menu\\race_result_mp_team_qr.mwf" : kMpQr;
}

const char* CVOS_GameModel::GetEndRaceFile(int flag) {
  if (flag) return nullptr;
  switch (Database()->GetGameMode()) {
    case eMode_QuickRace:
    case eMode_TimeAttack:
    case eMode_Weekend:
    case eMode_Challenge:
    case eMode_Tutorial:
    case eMode_InstantRace:
      return "Menu\\end_race.mwf";
    case eMode_OnlineQuickRace:
      return kMpQr;
    case eMode_OnlineChampionship:
      return OnlineResultFile();
    default:
      return nullptr;
  }
}

const char* CVOS_GameModel::GetChangeSceneFile(int index) { return index == 0 ? "Menu\\sc_change.mwf" : nullptr; }

const char* CVOS_GameModel::GetRaceResultFile(int flag) {
  if (flag) return nullptr;
  switch (Database()->GetGameMode()) {
    case eMode_Weekend: {
      const int32_t s = Database()->GetRaceSession();
      // Session 9 joins 2 to 5 although 6 to 8 lie between; 10, like 1, falls through to the
      // general result page.
      if ((s >= 2 && s <= 5) || s == 9) return "Menu\\race_result_qual.mwf";
      if (s >= 6 && s <= 8) return "Menu\\race_result_spole.mwf";
      return kRaceResult;
    }
    case eMode_Challenge:
    case eMode_Tutorial:
      return "Menu\\ch_result_challenge.mwf";
    case eMode_OnlineQuickRace:
      return kMpQr;
    case eMode_OnlineChampionship:
      return OnlineResultFile();
    default:
      return kRaceResult;
  }
}

const char* CVOS_GameModel::GetBoxFile() {
  switch (Database()->GetGameMode()) {
    case eMode_QuickRace:
      return "Menu\\box_quick_race.mwf";
    case eMode_TimeAttack:
      return "Menu\\box_tattack.mwf";
    case eMode_Weekend:
    case eMode_Championship:
    case eMode_OnlineChampionship:
      return "Menu\\box_champ.mwf";
    default:
      return nullptr;
  }
}

const char* CVOS_GameModel::GetTrackMenuFile(int index) {
  const int32_t mode = Database()->GetGameMode();
  if (mode == eMode_Attract || index != 0) return nullptr;
  const char* page = nullptr;
  // A challenge may name its own page; when it has none, the current track's page serves, as it
  // does for the other modes.
  if (mode == eMode_Challenge) page = Database()->GetChallengeTrackPageName();
  if (!page) page = Database()->GetCurrentTrackPageName();
  if (!page) return nullptr;
  // "Menu\" + name + ".mwf" must fit: a cut name would open another page.
  const int n = std::snprintf(m_aszTrackFile[0], kTrackFileSize, "Menu\\%s.mwf", page);
  if (n < 0 || static_cast<unsigned>(n) >= kTrackFileSize) {
    Shell::Report("CVOS_GameModel::GetTrackMenuFile", "track page name \"%.40s\" too long", page);
    // Drops the cut name, so a pointer kept from an earlier call reads an empty text.
    m_aszTrackFile[0][0] = 0;
    return nullptr;
  }
  // Points into this object: valid while the model lives, and rewritten by the next call that gets
  // as far as composing a name.
  return m_aszTrackFile[0];
}
