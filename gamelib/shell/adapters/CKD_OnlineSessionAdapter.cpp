#include "gamelib/shell/adapters/CKD_OnlineSessionAdapter.h"

#include <vector>

#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineSessionBase.h"

void CKD_OnlineSessionAdapter::Attach(ONLINE::OnlineSessionBase* session) {
  // The manager destroys a session right after its close report; a new
  // session may be made at the same address, so the mark goes with the
  // next null seen.
  if (!session) m_poClosed = nullptr;
  if (session == m_poSession || (session && session == m_poClosed)) return;
  if (m_poSession) m_poSession->RemoveListener(this);
  m_poSession = session;
  m_poClosed = nullptr;
  if (m_poSession) m_poSession->AddListener(this);
}

void CKD_OnlineSessionAdapter::OnEvent(IObject* sender, int32_t event, int32_t) {
  if (!m_poSession || sender != m_poSession || event != ONLINE::SESSION_CLOSED) return;
  m_poSession->RemoveListener(this);
  m_poClosed = m_poSession;
  m_poSession = nullptr;
  NotifyListeners(kLeftMatch, 0);
}

void CKD_OnlineSessionAdapter::ResetLobbyTimer() {
  // The session keeps its countdown to itself; leaving or the end of the
  // race resets it there.
}

void CKD_OnlineSessionAdapter::SetupRace() {
  if (m_poSession) m_poSession->SetupRace();
}

void CKD_OnlineSessionAdapter::Leave() {
  if (m_poSession) m_poSession->Leave();
}

bool CKD_OnlineSessionAdapter::IsLocalHost() { return m_poSession && m_poSession->IsHost(); }

bool CKD_OnlineSessionAdapter::IsInGame() { return m_poSession && m_poSession->IsInGame(); }

uint64_t CKD_OnlineSessionAdapter::GetLocalPlayerId() { return m_poSession ? m_poSession->GetLocalPlayerId() : 0; }

uint64_t CKD_OnlineSessionAdapter::GetPlayerIdByIndex(uint32_t index) {
  return m_poSession ? m_poSession->GetPlayerIdByIndex(index) : 0;
}

void CKD_OnlineSessionAdapter::GetPlayer(uint64_t id, SKD_OLPlayerInfo* out) {
  if (!out) return;
  *out = SKD_OLPlayerInfo{};
  if (!m_poSession || id == 0) return;
  ONLINE::PlayerDataPtr data = m_poSession->GetPlayerData(id);
  const void* record = nullptr;
  if (NET::INetMatchMaker* mm = m_poSession->GetMatchMaker()) {
    std::vector<NET::COLS_NetPlayer*> players;
    mm->GetPlayers(&players);
    for (NET::COLS_NetPlayer* player : players)
      if (player && player->GetUID() == id) record = player;
  }
  if (!data && !record) return;
  out->m_pRecord = record;
  out->m_bLocal = id == m_poSession->GetLocalPlayerId() ? 1 : 0;
  out->m_pData = std::move(data);
}
