// CKD_OnlineSessionAdapter: the game flow's view (IKD_OnlineSession) of
// online play's current session. The manager's adapter owns one for its
// whole life and points it at whichever session online play holds, so
// that flow states listening to it never hold a dangling sender. It hears
// the session it points at and reports the session's close as the flow's
// "left the match"; from then on it points at nothing until the next
// session.
#pragma once

#include "gamelib/shell/adapters/IKD_OnlineManager.h"

namespace ONLINE {
class OnlineSessionBase;
}

class CKD_OnlineSessionAdapter : public IKD_OnlineSession {
 public:
  CKD_OnlineSessionAdapter() = default;
  ~CKD_OnlineSessionAdapter() override { Attach(nullptr); }
  CKD_OnlineSessionAdapter(const CKD_OnlineSessionAdapter&) = delete;
  CKD_OnlineSessionAdapter& operator=(const CKD_OnlineSessionAdapter&) = delete;

  // Points the adapter at a session (null: none); a closed session is not
  // taken back.
  void Attach(ONLINE::OnlineSessionBase* session);
  ONLINE::OnlineSessionBase* GetAttached() const { return m_poSession; }

  void ResetLobbyTimer() override;
  void SetupRace() override;
  void Leave() override;
  bool IsLocalHost() override;
  bool IsInGame() override;
  uint64_t GetLocalPlayerId() override;
  uint64_t GetPlayerIdByIndex(uint32_t index) override;
  void GetPlayer(uint64_t id, SKD_OLPlayerInfo* out) override;

  void OnEvent(IObject* sender, int32_t event, int32_t value) override;

 private:
  ONLINE::OnlineSessionBase* m_poSession = nullptr;
  ONLINE::OnlineSessionBase* m_poClosed = nullptr;
};
