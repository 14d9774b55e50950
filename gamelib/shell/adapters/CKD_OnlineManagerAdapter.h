// CKD_OnlineManagerAdapter: online play as the game flow sees it
// (IKD_OnlineManager), over the game's online manager. Logins come back
// to the flow as (21, kind) or (24, code) from this object; errors the
// manager's gate lets through become "OL_GAMEERROR" while a race runs and
// "OL_MAINERROR" otherwise, posted into the flow; the current session is
// seen through one session adapter that lives as long as this object.
// The flow's wait overlay drives the manager's own overlay keeper.
#pragma once

#include <memory>

#include "gamelib/shell/adapters/CKD_OnlineSessionAdapter.h"
#include "gamelib/shell/adapters/IKD_OnlineManager.h"

namespace ONLINE {
class CKD_OnlineManager;
}

class CKD_OnlineManagerAdapter : public IKD_OnlineManager {
 public:
  // The manager is kept, not owned, and must outlive the adapter.
  explicit CKD_OnlineManagerAdapter(ONLINE::CKD_OnlineManager& manager);
  ~CKD_OnlineManagerAdapter() override;
  CKD_OnlineManagerAdapter(const CKD_OnlineManagerAdapter&) = delete;
  CKD_OnlineManagerAdapter& operator=(const CKD_OnlineManagerAdapter&) = delete;

  SKD_OnlineAnswer StartLogin() override;
  void Logout() override;
  void EnableErrorNotification(bool enabled) override;
  bool HasMatchmakingError() override;
  bool HasSessionError() override;
  SKD_OnlineAnswer TakeLastError() override;
  bool IsMatchHost() override;
  void SetHostErrorSuppression(bool suppressed) override;
  int32_t GetLobbyEntryKind() override;
  bool IsPostRace() override;
  IKD_OnlineSession* GetSession() override;
  void RefreshSearch() override;
  Shell::CKD_OLBaseViewHelper* GetViewHelper() override;
  // The manager's race overprint (nothing happens while none is loaded).
  IKD_OLOverprint* GetOverprint() override { return m_pOverprint.get(); }
  void Update(float seconds) override;

  void OnEvent(IObject* sender, int32_t event, int32_t value) override;

  ONLINE::CKD_OnlineManager& GetManager() const { return m_rManager; }

 private:
  void PostError();

  ONLINE::CKD_OnlineManager& m_rManager;
  CKD_OnlineSessionAdapter m_oSession;
  std::unique_ptr<Shell::CKD_OLBaseViewHelper> m_pHelper;
  std::unique_ptr<IKD_OLOverprint> m_pOverprint;
};
