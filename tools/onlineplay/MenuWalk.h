// onlineplay's menus: the game's online pages (the movies in Menu/, with
// the screens the game makes for them) in the menu player without a window,
// over the online manager's instance. The walk opens one page at a time, as
// the game flow would, presses the page's buttons as a player does, and
// hears the events the page raises toward the flow; only those the caller
// names for the page count (others are refused, as the flow refuses events
// it has no transition for). The manager's wait overlay is loaded into the
// same player.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>

#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZView.h"

class CKD_ZPlayer;
class CDB_QRBDatabase;
namespace ORV {
class CPCFileSystem;
}
namespace ONLINE {
class CKD_OnlineManager;
}

class MenuWalk : public CKD_ZDefaultTransitionBehaviour {
 public:
  explicit MenuWalk(ONLINE::CKD_OnlineManager& manager);
  ~MenuWalk() override;
  MenuWalk(const MenuWalk&) = delete;
  MenuWalk& operator=(const MenuWalk&) = delete;

  // False (with a message) without the game's menus in Menu/ here.
  bool Init();
  // The page replaces the one open; events: the names it may raise,
  // separated by commas. False when the movie does not load.
  bool Open(const char* file, ZViewFactory factory, const char* events);
  // The open page goes (the race takes the screen).
  void Close();
  // The page's screen is made (its movie is up).
  bool IsShown() const;
  CKD_ZView* Page() const;
  // A button press on the open page.
  bool Press(const char* button);
  // One frame of the player and its synchronisation point.
  void Frame();
  // The next event the page raised, or "" when none is waiting.
  std::string TakeRaised();

  int Judge(const char* eventName) override;
  bool Raise(const char* eventName) override;

 private:
  ONLINE::CKD_OnlineManager& m_rManager;
  std::unique_ptr<ORV::CPCFileSystem> m_pFiles;
  std::unique_ptr<CKD_ZPlayer> m_pPlayer;
  CDB_QRBDatabase* m_pDatabase = nullptr;
  int m_iPage = 0;
  std::set<std::string> m_oEvents;
  std::deque<std::string> m_oRaised;
};
