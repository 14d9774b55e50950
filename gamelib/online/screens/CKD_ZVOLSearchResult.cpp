/*
 * Shows the found matches page by page and lets the player inspect, refresh or join them. The view
 * listens to the search manager: RepeatSearch starts a wait, and the manager's event ends it and
 * runs Refresh, which rebuilds the table and selects the first result. Highlighting a row goes
 * through SelectIndex to the settings box, while activating one goes through JoinIndex. Both turn
 * a row into a result index with the current page, and both record it in a file-wide selection
 * that outlives the view.
 */
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"

#include <cstring>

#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/toolkit/ZTK_TableRow.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "orv/Memory.h"

namespace {
// Held outside the view so that the static getter still answers after the list is closed; each new
// list resets it to -1.
int g_iSelectedMatch = -1;
const char* const kResultSettingNames[4] = {"TXT_style", "TXT_track", "TXT_lap", "TXT_weather"};
const int kResultSettingColumns[4] = {ZTK_RoomInfoModel::kStyle, ZTK_RoomInfoModel::kTrack, ZTK_RoomInfoModel::kLaps,
                                      ZTK_RoomInfoModel::kWeather};
bool IsChampionshipMode() { return OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP; }
}  // namespace

int CKD_ZVOLSearchResult::GetSelectedMatch() { return g_iSelectedMatch; }
void CKD_ZVOLSearchResult::SetSelectedMatch(int index) { g_iSelectedMatch = index < 0 ? -1 : index; }

CKD_ZVOLSearchResult::CKD_ZVOLSearchResult(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLBaseView(movie, manager),
      m_oMatches(Manager()),
      m_oInfo(Manager()),
      m_oTable(kRows, 5, 1, 0, false, true, CKD_ZPlugin::kUnusedName, "BTN_row", "MOV_table"),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down") {
  static const char* const kTexts[5] = {"TXT_num", "TXT_player", "TXT_numl", "TXT_numr", "TXT_lapsof"};
  for (int c = 0; c < 5; ++c) m_oTable.SetTextName(c, kTexts[c]);
  m_oTable.SetImageName(0, "IMG_ingame");
  m_oTable.SetModel(&m_oMatches);
  AddPlugin(&m_oPages);
  // The championship's box has no track: its second text stays unbound.
  for (int i = 0; i < 4; ++i)
    m_aoSettings[i].SetName(i == 1 && IsChampionshipMode() ? CKD_ZPlugin::kUnusedName : kResultSettingNames[i]);
  if (IsChampionshipMode()) {
    int highest = 30;
    // The longest laps choice comes from the championship create record; 30 stands when there is
    // no record or its value is below 1.
    if (const CKD_OLMatchOptions* record = OnlineMenuDb::GetMatchOptions(OnlineMenuDb::kChampCreate))
      if (record->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_LAPS] >= 1)
        highest = record->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_LAPS];
    m_oInfo.SetLapsRange(1, highest, 1);
  }
  // Confirm stays hidden until Refresh finds at least one result.
  PcButton(kConfirm).Hide();
  PcButton(kConfirm).SetEnabled(false);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra2).SetEnabled(true);
  PcButton(kExtra2).SetTextKey("OL_REFRESH", 0);
  m_oNoMatch.SetActive(false);
  // The manager is remembered only if it accepted the listener, so the destructor removes nothing
  // that was not added and OnEvent can check its source.
  if (ONLINE::CKD_OnlineSearchManager* search = Search())
    if (search->AddListener(this)) m_poListened = search;
  SetSelectedMatch(-1);
}

CKD_ZVOLSearchResult::~CKD_ZVOLSearchResult() {
  // The stored pointer is compared with the current search manager before it is used, because the
  // manager may have been replaced or dropped while the view was open.
  if (m_poListened && m_poListened == Search()) m_poListened->RemoveListener(this);
  // Covers a view destroyed without CloseWindow having run.
  ReleasePanel();
}

ONLINE::CKD_OnlineSearchManager* CKD_ZVOLSearchResult::Search() const {
  return Manager() ? Manager()->GetSearchManager() : nullptr;
}

bool CKD_ZVOLSearchResult::InitWindow(int initParameter) {
  const bool result = CKD_ZVOLBaseView::InitWindow(initParameter);
  m_oPanel.Load(m_poMovie ? m_poMovie->GetPlayer() : nullptr, IsChampionshipMode(), Manager());
  return result;
}

void CKD_ZVOLSearchResult::ReleasePanel() { m_oPanel.Release(); }

void CKD_ZVOLSearchResult::CloseWindow() {
  CKD_ZVOLBaseView::CloseWindow();
  ReleasePanel();
}

bool CKD_ZVOLSearchResult::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoSettings)
    if (t.Bind(object)) return true;
  if (m_oNoMatch.Bind(object) || m_oNickTitle.Bind(object)) return true;
  return CKD_ZVOLBaseView::RegisterObj(object);
}

void CKD_ZVOLSearchResult::ShowInfoPanel(bool show) { m_oPanel.Show(show); }

void CKD_ZVOLSearchResult::RepeatSearch() {
  // The wait started below ends in OnEvent, and the no-match notice is hidden so that the previous
  // outcome does not show meanwhile.
  if (ONLINE::CKD_OnlineSearchManager* search = Search()) search->Refresh();
  StartWait();
  m_oNoMatch.SetActive(false);
}

void CKD_ZVOLSearchResult::SelectIndex(int index) {
  m_oInfo.Select(index);
  // The index is read back from the info model, so the shared selection follows what the model
  // settled on rather than what was asked for.
  SetSelectedMatch(m_oInfo.GetSelected());
  FillSettings();
}

// With five results GetLast is 4, so index 5 is refused; with none it is -1 and even index 0 is
// refused. The selection is stored before the join is tried and therefore stays when the search
// manager refuses. The lobby origin and the page change follow only a successful join.
bool CKD_ZVOLSearchResult::JoinIndex(int index) {
  ONLINE::CKD_OnlineSearchManager* search = Search();
  // An index at or past the results (refreshed meanwhile) joins nothing.
  if (!search || index < 0 || index >= m_oMatches.GetLast() + 1) return false;
  SetSelectedMatch(index);
  if (!search->JoinResult(static_cast<uint32_t>(index))) return false;
  if (Manager()) Manager()->SetLobbyOrigin(1);
  RaiseTransition("GOTO_LOBBY");
  return true;
}

int CKD_ZVOLSearchResult::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return 0;
  if (ZEqualNoCase(transition->name, "LEAVE_ROOM")) {
    RepeatSearch();
  } else if (ZEqualNoCase(transition->name, "PCBTN_BACK")) {
    if (ONLINE::CKD_OnlineSearchManager* search = Search()) search->ClearResults();
    RaiseTransition("GO_BACK");
  } else if (IsFrom(transition, "PCBTN_EXTRA2")) {
    RepeatSearch();
  } else if (IsFrom(transition, "PCBTN_EXTRA3")) {
    ShowInfoPanel(true);
  } else {
    for (int r = 0; r < kRows; ++r) {
      ZTK_TableRow* row = m_oTable.GetRow(r);
      // A row without a placed object gives null here and is passed over.
      CKD_ZPlacedObj* current = row ? row->Current().GetPlacedObj() : nullptr;
      if (current ? transition->IsForObject(current) : false) {
        // Pages count from 0: row 3 on page 2 is result 3 + 8 x 2 = 19.
        JoinIndex(r + kRows * m_oPages.GetPage());
        break;
      }
    }
  }
  return verdict;
}

void CKD_ZVOLSearchResult::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (!selection) return;
  for (int r = 0; r < kRows; ++r) {
    ZTK_TableRow* row = m_oTable.GetRow(r);
    if (row && row->Current().GetPlacedObj() == static_cast<CKD_ZPlacedObj*>(selection)) {
      SelectIndex(r + kRows * m_oPages.GetPage());
      return;
    }
  }
}

int CKD_ZVOLSearchResult::OnFrameLabelEx(const char* label) {
  ONLINE::CKD_OnlineSearchManager* search = Search();
  // Results that arrived before the movie reached this label are shown now, without waiting for
  // another event.
  if (label && std::strcmp(label, "FRM_NAV_EN") == 0 && search && search->HasResults()) Refresh();
  return 0;
}

void CKD_ZVOLSearchResult::OnEvent(IObject* source, int32_t type, int32_t) {
  if (!source || source != m_poListened || type != 5) return;
  EndWait();
  Refresh();
}

void CKD_ZVOLSearchResult::Refresh() {
  // The model is invalidated first so that the table and the pager below read the new results.
  // Going back to page 0 keeps the visible rows in step with the selection of result 0.
  m_oMatches.Invalidate();
  m_oPages.SetPage(0, true);
  m_oTable.Refresh();
  m_oPages.Refresh();
  const bool any = m_oMatches.GetLast() >= 0;
  if (any) {
    SelectIndex(0);
    PcButton(kConfirm).Show();
    PcButton(kConfirm).SetEnabled(true);
  } else {
    // Going through SelectIndex also updates the shared selection and the settings box, so no
    // details of an earlier match remain.
    SelectIndex(ZTK_RoomInfoModel::kNone);
    PcButton(kConfirm).Hide();
    PcButton(kConfirm).SetEnabled(false);
  }
  m_oNoMatch.SetActive(!any);
  PcButton(kExtra3).SetEnabled(any);
}

void CKD_ZVOLSearchResult::FillSettings() {
  // A setting the info model cannot supply gets the EMPTY_STRING entry, which replaces the text of
  // the match shown before.
  for (int i = 0; i < 4; ++i)
    if (!m_oInfo.GetItemText(0, kResultSettingColumns[i], m_aoSettings[i])) m_aoSettings[i].SetId("EMPTY_STRING", 1);
}
