/*
 * Fills the match information panel with text and shows or hides it over other movies. Refresh
 * picks which match the room model describes and copies its columns into the text fields; the
 * championship variant then adds the track titles of the local championship. Show(true) refreshes
 * first, then saves and locks the other views; Show(false) restores them and turns off this
 * movie's input and display. The shown flag and the remembered-input flag together make repeated
 * calls harmless in either direction.
 */
#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"

#include <cstdio>
#include <string>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
const char* const kInfoTextNames[ZTK_RoomInfoModel::kColumns] = {
    "TXT_style", "TXT_track", "TXT_laps", "TXT_weather", "TXT_collision", "TXT_cockpit", "TXT_MT", "TXT_player"};
}  // namespace

CKD_ZVOLLobbyInfo::CKD_ZVOLLobbyInfo(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager), m_oInfo(Manager()) {
  for (int i = 0; i < ZTK_RoomInfoModel::kColumns; ++i) m_aoTexts[i].SetName(kInfoTextNames[i]);
  PcButton(kBack).SetEnabled(true);
}

bool CKD_ZVOLLobbyInfo::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  if (m_oPanelTitle.Bind(object)) return true;
  return CKD_ZVOLBaseView::RegisterObj(object);
}

int CKD_ZVOLLobbyInfo::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  // The base class handles the transition first and its verdict is returned unchanged; hiding the
  // panel is only a side effect of the back button's transition.
  if (transition && ZEqualNoCase(transition->name, "PCBTN_back")) Show(false);
  return verdict;
}

void CKD_ZVOLLobbyInfo::Refresh() {
  // A selected search result wins over the current session. With no selection (a negative index)
  // the model shows the session the player is in, or nothing outside one.
  int index = CKD_ZVOLSearchResult::GetSelectedMatch();
  if (index < 0) index = IsInSession() ? ZTK_RoomInfoModel::kCurrentSession : ZTK_RoomInfoModel::kNone;
  m_oInfo.Select(index);
  // A column the model has no text for is overwritten too, so nothing from a previously shown
  // match stays on screen.
  for (int i = 0; i < ZTK_RoomInfoModel::kColumns; ++i)
    if (!m_oInfo.GetItemText(0, i, m_aoTexts[i])) m_aoTexts[i].SetId("EMPTY_STRING", 1);
}

void CKD_ZVOLLobbyInfo::Show(bool show) {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  if (!m_poMovie) return;
  CKD_ZDisplayList* list = m_poMovie->GetDisplayList();
  if (show) {
    if (m_bShown) return;
    Refresh();
    // The views' state is saved only on the change from hidden to shown. A second save while the
    // lock is on would record the locked state as the one to restore.
    if (player) player->SaveViewsState(&m_oViewsState, m_poMovie, CKD_ZViewsState::kNavigationLocked);
    m_poMovie->SetInputEnabled(m_bInputRemembered ? m_bRememberedInput : true);
    m_bInputRemembered = false;
    if (list) list->SetVisible(true);
    m_bShown = true;
    return;
  }
  // The first hide sets m_bInputRemembered, so a second one ends here. A hide before any show
  // still goes on, which is how a freshly loaded panel gets hidden; it skips the restore because
  // nothing was saved.
  if (!m_bShown && m_bInputRemembered) return;
  if (m_bShown && player) player->RestoreViewsState(&m_oViewsState);
  m_oViewsState.Clear();
  if (!m_bInputRemembered) {
    m_bRememberedInput = true;
    m_bInputRemembered = true;
  }
  m_poMovie->SetInputEnabled(false);
  if (list) list->SetVisible(false);
  m_bShown = false;
}

CKD_ZVOLLobbyChampInfo::CKD_ZVOLLobbyChampInfo(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLLobbyInfo(movie, manager) {
  for (int i = 0; i < kTrackTexts; ++i) {
    char name[16];
    // Numbers are padded to two digits: 9 gives "TXT_track09" and 13 gives "TXT_track13", eleven
    // characters plus the terminator in a buffer of sixteen.
    std::snprintf(name, sizeof name, i < 10 ? "TXT_track0%d" : "TXT_track%d", i);
    m_aoTracks[i].SetName(name);
  }
}

bool CKD_ZVOLLobbyChampInfo::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoTracks)
    if (t.Bind(object)) return true;
  return CKD_ZVOLLobbyInfo::RegisterObj(object);
}

void CKD_ZVOLLobbyChampInfo::Refresh() {
  CKD_ZVOLLobbyInfo::Refresh();
  // All fourteen texts are reset before any early return, so those beyond the race count, or
  // without a matching track, keep this entry instead of an old title.
  for (CVOS_ZOText& t : m_aoTracks) t.SetId("OL_CHAMP_TRACK_SEL", 3);
  // The races the local championship holds (the host's own); a remote
  // match's packed list is not read here. Never more than the texts.
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (!champ || CKD_ZVOLSearchResult::GetSelectedMatch() >= 0) return;
  const int races = champ->GetRaceCount() < kTrackTexts ? champ->GetRaceCount() : kTrackTexts;
  for (int i = 0; i < races; ++i) {
    const CDB_OLChampionship::SRace* race = champ->GetRace(i);
    if (!race) continue;
    if (race->m_oTrack == CDB_OLChampionship::NoTrackKey()) {
      m_aoTracks[i].SetId("OL_CHAMP_TRACK_SEL", 1);
      continue;
    }
    const CDB_TrackMng* tracks = db ? db->m_poTracks : nullptr;
    // The race stores a track key while the title needs an index, so the key is searched for in
    // the track list. Without a database the loop does not run.
    for (uint32_t t = 0; tracks && t < tracks->GetCount(); ++t)
      if (tracks->GetItem(t)->m_oKey == race->m_oTrack && ONLINE::IsValidTrackIndex(static_cast<int32_t>(t))) {
        OnlineMenuDb::ShowTrackTitle(static_cast<int32_t>(t), m_aoTracks[i]);
        break;
      }
  }
}
