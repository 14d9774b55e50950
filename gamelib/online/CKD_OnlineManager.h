// ONLINE::CKD_OnlineManager: the game's online manager, the one instance
// of OnlineManagerBase. It adds the error gate towards the game flow: an
// error that arrives while the gate is closed waits, and is raised once on
// the first frame after the gate opens; ignore-host-errors drops the host
// lost and host alone errors after a championship's last round. The
// instance's current session is the one the HUD reads the lobby timer of.
#pragma once

#include <functional>
#include <memory>

#include "gamelib/online/OnlineManagerBase.h"

namespace NET {
class UGNetworkManager;
}

namespace ONLINE {

class CKD_OnlineManager : public OnlineManagerBase {
 public:
  CKD_OnlineManager(std::unique_ptr<NET::INetMatchMaker> matchmaker, OnlineSvc::COLS_System* system)
      : OnlineManagerBase(std::move(matchmaker), system) {}
  ~CKD_OnlineManager() override { DestroySession(); }

  // Creates the 2 MB networking pool, then the manager (null on failure).
  // The matchmaker must be built over the pool too: give a factory.
  // The factory builds the matchmaker over the manager's own network
  // manager, which lives inside the pool's lifetime like the rest of the
  // network stack.
  using MatchMakerFactory = std::function<std::unique_ptr<NET::INetMatchMaker>(NET::UGNetworkManager&)>;
  static CKD_OnlineManager* CreateInstance(const MatchMakerFactory& makeMatchMaker, OnlineSvc::COLS_System* system);
  static CKD_OnlineManager* GetInstance();
  static void DestroyInstance();

  void SetError(uint32_t kind, uint32_t detail) override;
  void EnableErrorNotification(bool open) { m_bGateOpen = open; }
  // While the game loads the online overlay stands still and takes no
  // input (false); true gives it back the input it had. Nothing without
  // an overlay page.
  void EnableOverprintInput(bool enable);
  bool IsErrorPending() const { return m_bErrorPending; }
  void SetIgnoreHostErrors(bool on) { m_bIgnoreHostErrors = on; }
  // Where an error goes when the gate lets it through (the game flow's
  // "OL_MAINERROR" / "OL_GAMEERROR" event).
  void SetErrorSink(std::function<void()> sink) { m_fnErrorSink = std::move(sink); }
  void Logout();
  // A race of the current match has ended and its results are not yet
  // closed for everybody: the matchmaker is ending or has ended the game.
  // The game flow asks it when an online race hands back control, to go
  // back to the lobby rather than to the game-mode page.
  bool IsPostRace() const;

 protected:
  void UpdateHook(float seconds) override;
  // The game's manager puts its session in the HUD's reach.
  void OnSessionCreated(OnlineSessionBase* session) override;
  void OnSessionDestroying(OnlineSessionBase* session) override;

 private:
  void PostErrorEvent();

  bool m_bGateOpen = false;
  bool m_bOverprintInputOff = false;
  bool m_bOverprintInputWas = false;
  bool m_bErrorPending = false;
  bool m_bIgnoreHostErrors = false;
  std::function<void()> m_fnErrorSink;
};

}  // namespace ONLINE
