// CKD_ZVOLBaseView: the base of every online screen. While open, the
// screen listens to the online manager and to the wait overlay; when its
// movie reaches "FRM_NAV_EN" while the manager waits for the network, the
// overlay is shown instead of letting the player navigate. Closing the
// screen always asks the overlay to close. Screens override OnFrameLabelEx
// for their own labels.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"

class CKD_OLBaseViewHelper;

namespace ONLINE {
class OnlineManagerBase;
}

class CKD_ZVOLBaseView : public CVOS_ZView {
 public:
  // manager: the online manager the screen belongs to (the game's one
  // instance when null).
  explicit CKD_ZVOLBaseView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  // The manager a screen made with this argument belongs to: the argument,
  // else the game's one instance. What a screen builds before its base
  // (a list model that reads through the manager) takes it from here too.
  static ONLINE::OnlineManagerBase* ManagerOr(ONLINE::OnlineManagerBase* manager);

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void OnFrameLabel(const char* label) override;
  virtual bool HandleWaitState();
  virtual int OnFrameLabelEx(const char* /*label*/) { return 0; }

  void StartWait();
  void EndWait();
  bool IsInSession() const;

 protected:
  ONLINE::OnlineManagerBase* Manager() const { return m_poManager; }
  CKD_OLBaseViewHelper* Helper() const;
  // Queues a transition of the screen's movie toward the game flow (60:
  // the player's own choice); false when the movie has no room for it.
  bool RaiseTransition(const char* name, int code = 60);
  // The request names that movie object (instance name, case aside).
  static bool IsFrom(const SKD_ZTransition* transition, const char* name);

 public:
  // The instance that asked, else the request's own name.
  static const char* RequestName(const SKD_ZTransition* transition);

 private:
  ONLINE::OnlineManagerBase* m_poManager;
};
