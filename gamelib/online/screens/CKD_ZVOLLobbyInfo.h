// CKD_ZVOLLobbyInfo: the match information panel ("Menu\mp_quick_lobby_info
// .mwf"), shown modally over the match list or a lobby: the eight settings
// of the selected search result, or of the current session when none is
// selected. CKD_ZVOLLobbyChampInfo ("Menu\mp_champ_lobby_info.mwf") adds
// the championship's tracks, fourteen texts at most; a match asking for
// more shows the first fourteen. Back hides the panel.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/ZTK_RoomInfoModel.h"
#include "libs/plyxplayer/ZViewsState.h"

class CKD_ZVOLLobbyInfo : public CKD_ZVOLBaseView {
 public:
  explicit CKD_ZVOLLobbyInfo(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  virtual void Refresh();

  // Shown: the other movies' navigation locked until hidden again.
  void Show(bool show);
  bool IsShown() const { return m_bShown; }
  ZTK_RoomInfoModel& Info() { return m_oInfo; }
  CVOS_ZOText& SettingText(int column) { return m_aoTexts[column >= 0 && column < 8 ? column : 0]; }

 protected:
  ZTK_RoomInfoModel m_oInfo;
  CVOS_ZOText m_aoTexts[ZTK_RoomInfoModel::kColumns];
  CVOS_ZOText m_oPanelTitle{"TXT_title", "PAGE_TITLES", 4};
  CKD_ZViewsState m_oViewsState;
  bool m_bShown = false;
  bool m_bInputRemembered = false;
  bool m_bRememberedInput = true;
};

class CKD_ZVOLLobbyChampInfo : public CKD_ZVOLLobbyInfo {
 public:
  static constexpr int kTrackTexts = 14;

  explicit CKD_ZVOLLobbyChampInfo(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void Refresh() override;
  CVOS_ZOText& TrackText(int i) { return m_aoTracks[i >= 0 && i < kTrackTexts ? i : 0]; }

 private:
  CVOS_ZOText m_aoTracks[kTrackTexts];
};
