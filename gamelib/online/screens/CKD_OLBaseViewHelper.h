// CKD_OLBaseViewHelper: the keeper of the online wait overlay. The online
// manager owns one; it loads the overlay's movie once and keeps it loaded
// (hidden, input off, navigation locked) so that any online screen can
// show it without a load. Showing it saves the other movies' state with
// their navigation locked; closing it puts that state back. Screens hear
// the overlay's choices through AddListener.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZViewsState.h"

class CKD_ZFlashFile;
class CKD_ZPlayer;
class CKD_ZVOLWaitDialog;
class IObject;

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_OLBaseViewHelper {
 public:
  static constexpr const char* kWaitMovie = "Menu\\mp_load_search.mwf";

  // movieName is kept, not copied (a literal).
  CKD_OLBaseViewHelper(const char* movieName, ONLINE::OnlineManagerBase* manager);
  virtual ~CKD_OLBaseViewHelper();
  CKD_OLBaseViewHelper(const CKD_OLBaseViewHelper&) = delete;
  CKD_OLBaseViewHelper& operator=(const CKD_OLBaseViewHelper&) = delete;

  // Without a menu player both do nothing.
  virtual void Init(CKD_ZPlayer* player);
  virtual void Uninit();
  virtual void Update(float /*dt*/) {}

  void StartWait();
  void CloseNow();
  void RequestClose(bool force);
  // True (and the overlay shown) while the online manager waits.
  bool HandleWaitState();
  void AddListener(IObject* listener);
  void RemoveListener(IObject* listener);

  bool IsInitialised() const { return m_bInitialised; }
  bool IsShown() const { return m_bShown; }
  CKD_ZFlashFile* GetWaitMovie() const { return m_poWaitMovie; }
  CKD_ZVOLWaitDialog* GetWaitView() const { return m_poWaitView; }
  const CKD_ZViewsState& GetViewsState() const { return m_oViewsState; }

 private:
  void HideMovie();

  int m_iMovieId = 0;
  CKD_ZViewsState m_oViewsState;
  CKD_ZFlashFile* m_poWaitMovie = nullptr;
  CKD_ZVOLWaitDialog* m_poWaitView = nullptr;
  bool m_bShown = false;
  bool m_bInitialised = false;
  const char* m_pszMovieName;
  ONLINE::OnlineManagerBase* m_poManager;
  CKD_ZPlayer* m_poPlayer = nullptr;
  // The overlay's input state as the last close found it, put back by the
  // next show.
  bool m_bInputRemembered = false;
  bool m_bRememberedInput = false;
};
