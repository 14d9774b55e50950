// CKD_ZVOLCustomizeBase: what the lobby's two customise pages share (the
// tabbed container on the customise page's movie, "Menu\ol_menu.mwf" as
// the game flow names it): the team and rider tabs, the saved set-ups tab
// (not in a championship, and only with saved set-ups for the bike) and
// the remaining lobby time; the movie's rows that no tab takes show
// nothing. The page follows the wait overlay, the online
// manager and the session: the session closing raises "EXIT", the race
// set-up being complete moves on to the race ("GOTO_RACE"). Going back
// sends the local choices to the session.
//
// CKD_ZVOLClientCustomize (a joined match) and CKD_ZVOLHostCustomize (the
// local player hosts; it adds the track and race options tabs for choices
// the match left open) are made by OnlineViews::MakeCustomize.
#pragma once

#include <memory>

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

namespace ONLINE {
class OnlineManagerBase;
class OnlineSessionBase;
}

class CKD_ZVOLCustomizeBase : public CKD_ZVContainer {
 public:
  enum eTab { kTeamTab = 0, kRiderTab = 1, kTrackTab = 2, kOptionsTab = 3, kSetupsTab = 4, kTabCount = 5 };

  ~CKD_ZVOLCustomizeBase() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnEvent(IObject* source, int32_t kind, int32_t data) override;

  // The online manager's current session (null outside a match).
  virtual ONLINE::OnlineSessionBase* GetSession() const;

  // The tab's handler has a page (false for an empty tab or one the page
  // does not have).
  bool HasTabPage(int tab) const;
  bool HasTab(int tab) const { return tab >= 0 && tab < kTabCount && m_apTabs[tab] != nullptr; }
  bool IsSetupTabAvailable() const { return m_bSetupAvailable; }
  CKD_ZOTime& RemainingTime() { return m_oRemainingTime; }
  CVOS_ZOText& Title() { return m_oTitle; }

 protected:
  CKD_ZVOLCustomizeBase(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager, const char* frame);

  // A tab with its page when hasPage, else an empty, disabled tab.
  void MakeTab(int tab, const char* page, const char* button, bool hasPage);
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  // Sent on back: the client's player choices; the host's match choices
  // first.
  virtual void SendChoices() { SendPlayerChoices(); }
  void SendPlayerChoices();
  // The client's check for a race that started meanwhile.
  virtual void CheckRaceStart() {}
  // The session's race set-up is complete: on to the race.
  virtual void OnRaceSetUp() { GoToRace(); }
  void GoToRace();
  // The movie takes input, navigation is free and nothing is pending.
  bool IsIdle() const;
  void ShowRemainingTime();
  ONLINE::OnlineManagerBase* Manager() const { return m_poManager; }
  bool RaiseTransition(const char* name);

 private:
  void StopListening();

  ONLINE::OnlineManagerBase* m_poManager;
  std::unique_ptr<CKD_ZTabHandler> m_apTabs[kTabCount];
  CKD_ZOTime m_oRemainingTime{"MOV_rem_time"};
  CVOS_ZOText m_oTitle{"TXT_title", "OL_ROOM_CUSTOMIZE", 5};
  CKD_ZMovieInterface m_oFrame;
  // The movie's sixth row, which no tab takes: it shows nothing.
  CKD_ZOMultiStateTextButton m_oSpareRow;
  bool m_bSetupAvailable = false;
  bool m_bListening = false;
  ONLINE::OnlineSessionBase* m_poListenedSession = nullptr;
  int32_t m_iShownSeconds = -1;
  bool m_bLeft = false;
};
