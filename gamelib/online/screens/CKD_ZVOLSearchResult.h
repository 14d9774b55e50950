// CKD_ZVOLSearchResult: the match list ("Menu\mp_lobby_room_list.mwf"):
// the sessions the last search found, eight to a page, the highlighted
// match's settings in a box, refresh (extra 2), the information panel
// (extra 3) and joining the chosen row. A row joins result row + 8 x page
// only while that result still exists.
#pragma once

#include "gamelib/menus/toolkit/ZTK_PagedTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"
#include "gamelib/online/screens/CKD_OLInfoPanelHolder.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/ZTK_MatchListTableModel.h"
#include "gamelib/online/screens/ZTK_RoomInfoModel.h"

class CKD_ZVOLLobbyInfo;

class CKD_ZVOLSearchResult : public CKD_ZVOLBaseView {
 public:
  static constexpr int kRows = 8;

  explicit CKD_ZVOLSearchResult(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~CKD_ZVOLSearchResult() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  int OnFrameLabelEx(const char* label) override;
  void OnEvent(IObject* source, int32_t type, int32_t data) override;

  void Refresh();
  void RepeatSearch();
  // Selects result index (highlighting it) and joins it; false when the
  // result no longer exists.
  bool JoinIndex(int index);
  void SelectIndex(int index);
  void ShowInfoPanel(bool show);
  CKD_ZVOLLobbyInfo* GetInfoPanel() const { return m_oPanel.Get(); }

  // The search result last highlighted or joined (-1: none).
  static int GetSelectedMatch();
  static void SetSelectedMatch(int index);

  ZTK_MatchListTableModel& Matches() { return m_oMatches; }
  ZTK_RoomInfoModel& Info() { return m_oInfo; }
  ZTK_PagedTable& Pages() { return m_oPages; }
  CVOS_ZOText& SettingText(int which) { return m_aoSettings[which >= 0 && which < 4 ? which : 0]; }
  bool IsNoMatchShown() const { return m_oNoMatch.IsActiveWish(); }

 private:
  void FillSettings();
  void ReleasePanel();
  ONLINE::CKD_OnlineSearchManager* Search() const;

  ZTK_MatchListTableModel m_oMatches;
  ZTK_RoomInfoModel m_oInfo;
  ZTK_Table m_oTable;
  ZTK_PagedTable m_oPages;
  CVOS_ZOText m_aoSettings[4];
  CVOS_ZOText m_oNickTitle{"TXT_nick_title", "OL_NICK_TITLE", 0};
  CKD_ZMovieInterface m_oNoMatch{"MOV_no_match"};
  CKD_OLInfoPanelHolder m_oPanel;
  ONLINE::CKD_OnlineSearchManager* m_poListened = nullptr;
};
