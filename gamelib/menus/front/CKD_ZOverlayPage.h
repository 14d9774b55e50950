// CKD_ZOverlayPage: a second menu movie shown over the current page (the
// main menu's login search while the online login runs). Open loads the
// movie and keeps it loaded, hidden, its input off and its navigation
// locked; Show restarts it from its first frame and puts it on top while
// the other movies keep their state saved and the page underneath has its
// navigation locked; Hide gives both back. One show at a time: a second Show while
// shown, or a Hide while hidden, does nothing.
//
// The overlay's view comes from the online screens, which register its
// maker with SetOverlayViewFactory; without one it gets a plain page view.
#pragma once

#include "libs/plyxplayer/ZView.h"
#include "libs/plyxplayer/ZViewsState.h"

class CKD_ZFlashFile;
class CKD_ZPlayer;

class CKD_ZOverlayPage {
 public:
  static constexpr int kDrawLayer = 2;
  static constexpr int kDrawPlacement = 1;

  // `movieName` is kept, not copied (a literal).
  CKD_ZOverlayPage(CKD_ZFlashFile* owner, const char* movieName) : m_poOwner(owner), m_pszMovieName(movieName) {}
  ~CKD_ZOverlayPage() { Close(); }
  CKD_ZOverlayPage(const CKD_ZOverlayPage&) = delete;
  CKD_ZOverlayPage& operator=(const CKD_ZOverlayPage&) = delete;

  // Without the owner's player, or when the movie cannot load, the overlay
  // stays closed and Show and Hide do nothing.
  void Open();
  void Show();
  void Hide();
  bool IsShown() const { return m_bShown; }
  void Update();
  void Close();

  bool IsOpen() const { return m_poMovie != nullptr; }
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }
  CKD_ZView* GetView() const { return m_poView; }
  const CKD_ZViewsState& GetSavedStates() const { return m_oSaved; }

 private:
  CKD_ZFlashFile* m_poOwner;
  CKD_ZViewsState m_oSaved;
  bool m_bShown = false;
  int m_iMovieId = 0;
  CKD_ZFlashFile* m_poMovie = nullptr;
  CKD_ZView* m_poView = nullptr;
  const char* m_pszMovieName;
  CKD_ZPlayer* m_poPlayer = nullptr;
  bool m_bOwnerWasLocked = false;
};

// The maker of overlay views (null: a plain page view).
void SetOverlayViewFactory(ZViewFactory factory);
