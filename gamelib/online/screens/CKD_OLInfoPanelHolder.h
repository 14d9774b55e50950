// CKD_OLInfoPanelHolder: one match information panel ("Menu\mp_quick_lobby
// _info.mwf" or "Menu\mp_champ_lobby_info.mwf") kept loaded and hidden in
// the menu player while a page that offers it (the match list, a lobby)
// is open. Release unloads it; the movie releases its view when it goes.
#pragma once

class CKD_ZPlayer;
class CKD_ZVOLLobbyInfo;

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_OLInfoPanelHolder {
 public:
  static constexpr const char* kQuickInfoMovie = "Menu\\mp_quick_lobby_info.mwf";
  static constexpr const char* kChampInfoMovie = "Menu\\mp_champ_lobby_info.mwf";

  CKD_OLInfoPanelHolder() = default;
  ~CKD_OLInfoPanelHolder() { Release(); }
  CKD_OLInfoPanelHolder(const CKD_OLInfoPanelHolder&) = delete;
  CKD_OLInfoPanelHolder& operator=(const CKD_OLInfoPanelHolder&) = delete;

  // Loads the championship or quick-race panel once; false when there is
  // no player or the movie does not load.
  bool Load(CKD_ZPlayer* player, bool championship, ONLINE::OnlineManagerBase* manager);
  void Release();
  CKD_ZVOLLobbyInfo* Get() const { return m_poPanel; }
  // Shows or hides the panel when it is loaded.
  void Show(bool show);

 private:
  CKD_ZPlayer* m_poPlayer = nullptr;
  int m_iId = 0;
  CKD_ZVOLLobbyInfo* m_poPanel = nullptr;
};
