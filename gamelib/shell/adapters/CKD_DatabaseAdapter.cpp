/*
 * Answers the shell's questions about mode, race, weekend and championship from the database
 * object behind m_poDatabase, and passes its orders to the race manager, weekend or championship
 * found there. The pointers are followed afresh on each call, and a missing link gives a neutral
 * answer or no action, so callers may ask outside a race. The adapter's own storage here is two
 * page-name buffers, whose texts last until the same query fills them again.
 */
#include "gamelib/shell/adapters/CKD_DatabaseAdapter.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/shell/adapters/IKD_RaceSession.h"
#include "gamelib/shell/app/ShellReport.h"

int32_t CKD_DatabaseAdapter::GetGameMode() { return m_poDatabase ? m_poDatabase->m_eGameMode : 0; }

int32_t CKD_DatabaseAdapter::GetRaceSession() { return m_poDatabase ? m_poDatabase->m_eRaceSession : 0; }

void CKD_DatabaseAdapter::ClearOptionsSaveFlag() {
  // The options were saved with the settings: the next leaving of the
  // options screen has nothing to save.
  if (CDB_Options* options = CDB_Options::Instance()) options->m_bChanged = false;
}

// False covers both a missing database and a mode the database refuses.
bool CKD_DatabaseAdapter::SetGameMode(int32_t mode) { return m_poDatabase && m_poDatabase->SetGameMode(mode); }

// A failed load is reported but not returned, so the caller has to learn of it in another way,
// such as the track count.
void CKD_DatabaseAdapter::LoadTrackDatabase() {
  if (m_poDatabase && !m_poDatabase->LoadTracks())
    Shell::Report("CKD_DatabaseAdapter::LoadTrackDatabase", "the track database could not be loaded");
}

void CKD_DatabaseAdapter::LoadMasterDatabase() {
  if (m_poDatabase) m_poDatabase->Load();
}

int32_t CKD_DatabaseAdapter::GetTrackCount() {
  if (!m_poDatabase || !m_poDatabase->m_poTracks) return 0;
  return static_cast<int32_t>(m_poDatabase->m_poTracks->GetCount());
}

const char* CKD_DatabaseAdapter::GetTrackOnlineName(int32_t index) {
  // The negative test must come before the cast, which would turn -1 into 4294967295.
  if (!m_poDatabase || !m_poDatabase->m_poTracks || index < 0) return nullptr;
  const CDB_Track* track = m_poDatabase->m_poTracks->GetTrack(static_cast<uint32_t>(index));
  return track ? track->m_pcOnlineSvcName : nullptr;
}

void CKD_DatabaseAdapter::ResetVehicleSettings() {
  if (CDB_VehicleSettings* bike = CDB_TechnicalMeetingTree::CurrentBikeSettings()) bike->ResetToDefaults();
  if (CDB_TechnicalMeetingTree* meeting = CDB_TechnicalMeetingTree::Existing()) meeting->ResetState();
}

bool CKD_DatabaseAdapter::GetCurrentRaceTrack(SKD_RaceTrackInfo* out) {
  CDB_RaceMng* manager = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  CDB_GenericRace* kind = manager ? manager->GetCurrentRace() : nullptr;
  CDB_Track* track = kind ? kind->CurrentTrack() : nullptr;
  // Nothing is written to out until a current track is known, so on false the caller's record
  // keeps its old contents.
  if (!out || !track) return false;
  out->m_pTrackRecord = track;
  out->m_iRaceKindType = kind->m_eGameMode;
  // Weather 0 to 3 is passed on as it is; a value outside, such as -1 or 4, becomes
  // kRandomWeather, so the reader has one value to test for.
  const int32_t weather = kind->GetWeather(m_poDatabase->m_eRaceSession);
  // A random weather the kind has already drawn (Prepare) stays: its tyres
  // were chosen for it.
  out->m_iWeather = (weather < 0 || weather > 3) ? CDB_GenericRace::kRandomWeather : weather;
  return true;
}

namespace {

// Null when the database, its race manager or the current race is missing; callers test this one
// result instead of the whole chain.
CDB_GenericRace* AdapterCurrentRaceKind(CDB_QRBDatabase* db) {
  return db && db->m_poRaceMng ? db->m_poRaceMng->GetCurrentRace() : nullptr;
}

}  // namespace

void CKD_DatabaseAdapter::SetupCurrentRace() {
  CDB_GenericRace* kind = AdapterCurrentRaceKind(m_poDatabase);
  if (!kind) return;
  kind->Prepare();
  // A race made anew has not been evaluated, even where the flow does not
  // move the race manager on after the one before: between the sessions
  // of a championship's weekend.
  m_poDatabase->m_poRaceMng->NextRace();
}

void CKD_DatabaseAdapter::RestartCurrentRace() {
  if (m_poDatabase && m_poDatabase->m_poRaceMng) m_poDatabase->m_poRaceMng->RestartCurrentRace();
}

// With no database or race manager the answer is true: there is no race left to evaluate, so a
// flow that asks first does not go on to evaluate one.
bool CKD_DatabaseAdapter::IsCurrentRaceEvaluated() {
  return !m_poDatabase || !m_poDatabase->m_poRaceMng || m_poDatabase->m_poRaceMng->IsCurrentRaceEvaluated();
}

void CKD_DatabaseAdapter::EvaluateCurrentRace() {
  if (m_poDatabase && m_poDatabase->m_poRaceMng) m_poDatabase->m_poRaceMng->EvaluateCurrentRace();
}

void CKD_DatabaseAdapter::FinishCurrentRace() {
  if (m_poDatabase && m_poDatabase->m_poRaceMng) m_poDatabase->m_poRaceMng->FinishCurrentRace();
}

void CKD_DatabaseAdapter::NextRace() {
  if (m_poDatabase && m_poDatabase->m_poRaceMng) m_poDatabase->m_poRaceMng->NextRace();
}


namespace {

// A loading list's movie name becomes a file name under "Menu\": only a
// plain name of letters, digits, '_' and '-' is taken, so that the data can
// neither leave that folder nor run past the page name's buffer.
bool AdapterIsPlainPageName(const char* movie) {
  if (!movie || !*movie) return false;
  size_t n = 0;
  for (const char* c = movie; *c; ++c, ++n) {
    const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                    *c == '_' || *c == '-';
    // n is the count of characters already accepted, so 64 pass and the 65th is refused. With
    // "Menu\" before and ".mwf" after, the file name has at most 73 characters plus its
    // terminator.
    if (!ok || n >= 64) return false;
  }
  return true;
}

}  // namespace

// Asks the loading set for a movie that fits the mode and race, and turns its name into a page
// file. The answer is never null: it is the generic page or m_acLoadingPage, which the next call
// may overwrite, so a caller that keeps the name must copy it.
const char* CKD_DatabaseAdapter::GetLoadingPage(bool afterRace, int32_t /*arg*/) {
  static const char kGenericPage[] = "Menu\\generic_loading.mwf";
  CDB_LoadingSet* loadings = m_poDatabase ? m_poDatabase->m_poLoadings : nullptr;
  if (!loadings) return kGenericPage;
  const int32_t mode = m_poDatabase->m_eGameMode;
  CDB_RaceMng* races = m_poDatabase->m_poRaceMng;
  CDB_GenericRace* kind = AdapterCurrentRaceKind(m_poDatabase);
  // A default key stands for a missing race, so the loading set can still choose by mode.
  const SDB_Key race = kind ? kind->m_oKey : SDB_Key();
  const char* movie = nullptr;
  if (afterRace) {
    // The way out is chosen from the mode and the race key; challenge and track are looked up just
    // for the way in.
    movie = loadings->ChooseExitMovie(mode, false, SDB_Key(), race);
  } else {
    CDB_Track* track = kind ? kind->CurrentTrack() : nullptr;
    // The race kind's own track comes first; the race manager's is used when there is no kind or
    // the kind has no track.
    if (!track && races) track = races->m_poTrack;
    SDB_Key challenge;
    // In other modes the key stays at its default, so a challenge race still held by the race
    // manager does not influence the choice.
    if ((mode == DB::CHALLENGE || mode == DB::TUTORIAL) && races && races->m_poChallengeRace)
      if (CDB_Challenge* chosen = races->m_poChallengeRace->GetChallenge()) challenge = chosen->m_oKey;
    movie = loadings->ChooseEnterMovie(mode, challenge, race, track ? track->m_oKey : SDB_Key());
  }
  if (!AdapterIsPlainPageName(movie)) {
    // A null, empty or single-space name counts as "no movie" and falls back quietly; other
    // refused names point to bad data and are reported.
    if (movie && *movie && std::strcmp(movie, " ") != 0)
      Shell::Report("CKD_DatabaseAdapter::GetLoadingPage", "the loading movie name is not a page name");
    return kGenericPage;
  }
  std::snprintf(m_acLoadingPage, sizeof m_acLoadingPage, "Menu\\%s.mwf", movie);
  return m_acLoadingPage;
}

bool CKD_DatabaseAdapter::GetCurrentChallenge(SKD_ChallengeInfo* out) {
  const int32_t mode = m_poDatabase ? m_poDatabase->m_eGameMode : DB::GAMEMODE_NONE;
  // Without a database the mode is GAMEMODE_NONE, so the mode test fails first and m_poDatabase is
  // not dereferenced.
  if (!out || (mode != DB::CHALLENGE && mode != DB::TUTORIAL) || !m_poDatabase->m_poRaceMng) return false;
  // The race manager's challenge race is the tutorial's in the tutorial mode.
  const CDB_ChallengeRace* race = m_poDatabase->m_poRaceMng->GetChallengeRace();
  const CDB_Challenge* challenge = race ? race->GetChallenge() : nullptr;
  if (!challenge) return false;
  *out = SKD_ChallengeInfo();
  // An unusable page name does not make the challenge fail: the answer is still true, with
  // m_szLayoutFile left null. Otherwise it points into m_acLayoutFile, which belongs to this
  // adapter and is rewritten by the next call.
  const char* movie = challenge->m_oOverprint.m_pcMain;
  if (AdapterIsPlainPageName(movie)) {
    std::snprintf(m_acLayoutFile, sizeof m_acLayoutFile, "Menu\\%s.mwf", movie);
    out->m_szLayoutFile = m_acLayoutFile;
  } else {
    Shell::Report("CKD_DatabaseAdapter::GetCurrentChallenge", "the challenge's overprint is not a page name");
  }
  return true;
}

void CKD_DatabaseAdapter::ResetCurrentRace() {
  if (m_poDatabase && m_poDatabase->m_poRaceMng) m_poDatabase->m_poRaceMng->Reset();
}

namespace {

int32_t AdapterRiderIndex(const CDB_QRBDatabase* db, const CDB_Pilot* pilot) {
  if (!db || !db->m_poPilots || !pilot) return -1;
  // The search goes by key, not by address, so the record passed in need not be the pilot
  // manager's own object.
  return db->m_poPilots->IndexOf(db->m_poPilots->FindById(pilot->m_oKey));
}

}  // namespace

bool CKD_DatabaseAdapter::HasCurrentRanking() {
  CDB_GenericRace* kind = AdapterCurrentRaceKind(m_poDatabase);
  return kind && kind->GetRanking();
}

int32_t CKD_DatabaseAdapter::GetRankingRider(int32_t entry) {
  CDB_GenericRace* kind = AdapterCurrentRaceKind(m_poDatabase);
  const CDB_Ranking* ranking = kind ? kind->GetRanking() : nullptr;
  // Entries count from 0, so with 20 in the ranking 19 is the last valid one. The range is checked
  // while the number is still signed.
  if (!ranking || entry < 0 || entry >= ranking->GetCount()) return -1;
  const CDB_RankingItem* item = ranking->GetItem(static_cast<uint32_t>(entry));
  return item ? AdapterRiderIndex(m_poDatabase, item->GetPilot()) : -1;
}

int32_t CKD_DatabaseAdapter::GetPlayerRider() {
  const CDB_RaceMng* races = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  return races ? AdapterRiderIndex(m_poDatabase, races->m_poPilot) : -1;
}

const char* CKD_DatabaseAdapter::GetCurrentTrackName() {
  const CDB_RaceMng* races = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  const CDB_Track* track = races ? races->m_poTrack : nullptr;
  // Null means there is no track, while an empty text means a track with neither a texture set nor
  // an online name.
  if (!track) return nullptr;
  if (track->m_pcTextureSet) return track->m_pcTextureSet;
  return track->m_pcOnlineSvcName ? track->m_pcOnlineSvcName : "";
}

int32_t CKD_DatabaseAdapter::GetOnlineMatchKind() {
  const CDB_RaceMng* races = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  return races && races->m_poOLQuickRace ? races->m_poOLQuickRace->m_iWord6 : 0;
}

// Null outside the online championship mode, even if the database still holds a championship. The
// race kind, team and qualifying queries go through here and so answer 0 or false in other modes;
// GetOnlineChampionship reads the record in any mode.
const CDB_OLChampionship* CKD_DatabaseAdapter::OnlineChampionship() const {
  if (!m_poDatabase || m_poDatabase->m_eGameMode != DB::ONLINE_CHAMPIONSHIP) return nullptr;
  return m_poDatabase->m_poOLChampionship;
}

int32_t CKD_DatabaseAdapter::GetOnlineRaceKind() {
  const CDB_OLChampionship* championship = OnlineChampionship();
  return championship ? championship->m_iSessionKind : 0;
}

bool CKD_DatabaseAdapter::IsOnlineTeamChampionship() {
  const CDB_OLChampionship* championship = OnlineChampionship();
  return championship && championship->m_bTeam;
}

bool CKD_DatabaseAdapter::IsOnlineQualifying() {
  return GetOnlineRaceKind() == CDB_OLChampionship::kSessionQualifying;
}

bool CKD_DatabaseAdapter::GetOnlineChampionship(SKD_OLChampionshipInfo* out) {
  const CDB_OLChampionship* championship = m_poDatabase ? m_poDatabase->m_poOLChampionship : nullptr;
  if (!championship || !out) return false;
  out->m_bActive = championship->m_bStarted;
  // Once started, the count is of the races not yet run.
  const int32_t count = championship->GetRaceCount();
  // With 5 races and index 2, a started championship gives 3 and one not started gives 5;
  // m_iEventCount is 5 in both cases.
  out->m_iRaceCount = championship->m_bStarted ? count - championship->m_iRaceIndex : count;
  out->m_iCurrentRace = championship->m_iRaceIndex;
  out->m_iEventCount = count;
  out->m_iSession = championship->m_iSessionKind;
  const CDB_OLChampionship::SRace* race = championship->GetRace(championship->m_iRaceIndex);
  // An index for which GetRace has no race counts as an event without qualifying.
  out->m_bEventQualifying = race && race->m_bHasQualifying;
  return true;
}

// The weekend calls below share this lookup: without a weekend the questions answer false and the
// orders do nothing.
CDB_WeekEndMng* CKD_DatabaseAdapter::CurrentWeekEnd() const {
  const CDB_RaceMng* races = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  return races ? races->GetCurrentWeekEnd() : nullptr;
}

CDB_Championship* CKD_DatabaseAdapter::Championship() const {
  const CDB_RaceMng* races = m_poDatabase ? m_poDatabase->m_poRaceMng : nullptr;
  return races ? races->m_poChampionship : nullptr;
}

bool CKD_DatabaseAdapter::CheckWeekendSession(int32_t session) {
  const CDB_WeekEndMng* weekend = CurrentWeekEnd();
  return weekend && weekend->IsSessionBeforeCurrent(session);
}

// The session records are the race manager's current race in the weekend
// mode: its evaluation and leaving are the ones of any race.
bool CKD_DatabaseAdapter::IsSessionRecordEvaluated() { return IsCurrentRaceEvaluated(); }

void CKD_DatabaseAdapter::EvaluateSessionRecord() { EvaluateCurrentRace(); }

// Stores the target and moves nothing. MoveWeekendToSession does the move and takes its own
// session argument, so the caller passes the session to both.
void CKD_DatabaseAdapter::SetWeekendNextSession(int32_t session) {
  if (CDB_WeekEndMng* weekend = CurrentWeekEnd()) weekend->m_iJumpTarget = session;
}

// m_bJumping stays set until EndSessionChange clears it, so the two calls must be paired around a
// session change, also when the change is given up.
void CKD_DatabaseAdapter::BeginSessionChange() {
  if (CDB_WeekEndMng* weekend = CurrentWeekEnd()) weekend->m_bJumping = true;
}

void CKD_DatabaseAdapter::FinishSessionRecord() { FinishCurrentRace(); }

void CKD_DatabaseAdapter::MoveWeekendToSession(int32_t session) {
  if (CDB_WeekEndMng* weekend = CurrentWeekEnd()) weekend->SimulateUntil(session);
}

void CKD_DatabaseAdapter::EndSessionChange() {
  if (CDB_WeekEndMng* weekend = CurrentWeekEnd()) weekend->m_bJumping = false;
}

bool CKD_DatabaseAdapter::IsWeekendRecordEnded() {
  const CDB_WeekEndMng* weekend = CurrentWeekEnd();
  return weekend && weekend->m_bWeekEndFinished;
}

void CKD_DatabaseAdapter::SetWeekendEnded(bool ended) {
  if (CDB_WeekEndMng* weekend = CurrentWeekEnd()) weekend->m_bWeekEndFinished = ended;
}

bool CKD_DatabaseAdapter::IsChampionshipWeekend() {
  return m_poDatabase && m_poDatabase->m_poRaceMng && m_poDatabase->m_poRaceMng->IsChampionshipWeekend();
}

// The history is the mark of a running championship: the object can exist without one, and the
// standings queries below make the same test before they read positions.
bool CKD_DatabaseAdapter::IsChampionshipActive() {
  const CDB_Championship* championship = Championship();
  return championship && championship->m_poHistory;
}

// 0 is also the answer without a championship, so the number means something only after
// IsChampionshipActive.
int32_t CKD_DatabaseAdapter::GetChampionshipEvent() {
  const CDB_Championship* championship = Championship();
  return championship ? championship->m_uEventIndex : 0;
}

int32_t CKD_DatabaseAdapter::GetChampionshipEventCount() {
  const CDB_Championship* championship = Championship();
  return championship ? static_cast<int32_t>(championship->GetEventCount()) : 0;
}

int32_t CKD_DatabaseAdapter::GetPlayerStandingsPosition() {
  const CDB_Championship* championship = Championship();
  const CDB_Pilot* player = m_poDatabase && m_poDatabase->m_poRaceMng ? m_poDatabase->m_poRaceMng->m_poPilot : nullptr;
  // 0 stands for no championship, no history or no player.
  if (!championship || !championship->m_poHistory || !player) return 0;
  return championship->GetPilotPosition(player->m_oKey);
}

int32_t CKD_DatabaseAdapter::GetChampionshipRiderAt(int32_t position) {
  const CDB_Championship* championship = Championship();
  // A negative position is refused before the unsigned cast. The rider found is turned into an
  // index, and a position without a rider gives -1.
  if (!championship || !championship->m_poHistory || position < 0) return -1;
  return AdapterRiderIndex(m_poDatabase, championship->GetPilotAtPosition(static_cast<uint32_t>(position)));
}

bool CKD_DatabaseAdapter::IsChampionshipFinished() {
  const CDB_Championship* championship = Championship();
  return championship && championship->m_bChampionshipFinished;
}

// Writes the same flag IsChampionshipFinished reads, so that query answers with the new value at
// once, before any further event is run.
void CKD_DatabaseAdapter::SetChampionshipLastEvent(bool last) {
  if (CDB_Championship* championship = Championship()) championship->m_bChampionshipFinished = last;
}

// Reading uses the flag up: the first call answers true and clears it, and the next answers false
// until it is raised again. Call it once per decision and keep the result.
bool CKD_DatabaseAdapter::TakeChampionshipFlag() {
  CDB_Championship* championship = Championship();
  if (!championship || !championship->m_uOneShotFlag) return false;
  championship->m_uOneShotFlag = 0;
  return true;
}

void CKD_DatabaseAdapter::AdvanceChampionship() {
  if (CDB_Championship* championship = Championship()) championship->NextEvent();
}

void CKD_DatabaseAdapter::SetupChampionshipRace() {
  if (CDB_Championship* championship = Championship()) championship->Prepare();
}

// Resets the championship's contents; the object stays with the race manager, so Championship()
// can still find it afterwards.
void CKD_DatabaseAdapter::CloseChampionship() {
  if (CDB_Championship* championship = Championship()) championship->Reset();
}
