/*
 * Gives a race its view of the online session: it answers questions about players, timing and
 * roles from the session and its matchmaker, passes messages both ways and hands in the final
 * standings. It listens to the session from construction on and relays messages and events to the
 * race's own listeners. When the session reports that it is closed the pointer to it is dropped;
 * from then on queries answer null, false, zero or a default, and sends do nothing.
 */
#include "gamelib/online/COnlineRaceSession.h"

#include <algorithm>

#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/EloStatsHelper.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineStatsIds.h"

namespace ONLINE {

COnlineRaceSession::COnlineRaceSession(OnlineSessionBase& session) : m_pSession(&session) {
  m_pSession->AddMessageListener(this);
  m_pSession->AddListener(this);
}

COnlineRaceSession::~COnlineRaceSession() {
  // Null after SESSION_CLOSED, when the session may be gone and there is nothing to unregister
  // from.
  if (!m_pSession) return;
  m_pSession->RemoveMessageListener(this);
  m_pSession->RemoveListener(this);
}

NET::INetMatchMaker* COnlineRaceSession::MM() const { return m_pSession ? m_pSession->GetMatchMaker() : nullptr; }

// Asks the matchmaker for a fresh player list on each call and scans it. Id 0 stands for no player
// and is refused before the search. The caller does not own the result.
NET::COLS_NetPlayer* COnlineRaceSession::FindPlayer(uint64_t playerId) const {
  NET::INetMatchMaker* mm = MM();
  if (!mm || playerId == 0) return nullptr;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players)
    if (p && p->GetUID() == playerId) return p;
  return nullptr;
}

uint32_t COnlineRaceSession::GetNetTime() const {
  NET::INetMatchMaker* mm = MM();
  return mm ? mm->GetNetTime() : 0;
}

void COnlineRaceSession::RestartTimeSync() {
  if (NET::INetMatchMaker* mm = MM()) mm->ResetTimeSync();
}

void COnlineRaceSession::ForceCloseConnection() {
  if (NET::INetMatchMaker* mm = MM()) mm->ForceCloseConnection();
}

void COnlineRaceSession::OnAllRacersReady() {
  if (m_pSession) m_pSession->SetPeersLoading(false);
}

// A machine whose peers may be silent longer (the peer time-out raised for
// slow frames) waits as long for a racer's ready.
uint32_t COnlineRaceSession::GetReadyWaitMs() const {
  // A closed session counts as 0, which leaves the default wait in force.
  const uint32_t peer = m_pSession ? m_pSession->GetManager().GetPeerTimeoutMs() : 0;
  return std::max(kDefaultReadyWaitMs, peer);
}

void COnlineRaceSession::DropPlayer(uint64_t playerId) {
  NET::INetMatchMaker* mm = MM();
  NET::COLS_NetPlayer* p = FindPlayer(playerId);
  NET::COLS_NetClient* client = p ? p->GetClient() : nullptr;
  // The kick is addressed to a machine, hence the step from player to client. An unknown player,
  // or one without a client, is passed over silently.
  if (mm && client) mm->KickPlayer(client->GetMachineId(), kDropNotReady);
}

bool COnlineRaceSession::IsHost() const { return m_pSession && m_pSession->IsHost(); }
bool COnlineRaceSession::IsRacing() const {
  return m_pSession && m_pSession->GetMatchmakerState() == NET::MM_STATE_INGAME;
}
uint64_t COnlineRaceSession::GetHostPlayerId() const { return m_pSession ? m_pSession->GetHostPlayerId() : 0; }
// True as soon as the matchmaker lists the player; unlike DropPlayer, it does not look at the
// client pointer.
bool COnlineRaceSession::HasClient(uint64_t playerId) const { return FindPlayer(playerId) != nullptr; }

bool COnlineRaceSession::IsSpectator(uint64_t playerId) const {
  NET::COLS_NetPlayer* p = FindPlayer(playerId);
  return p && p->IsSpectator();
}

// 0 also stands for an unknown player or a closed session, so it cannot be read as a very fast
// link.
uint32_t COnlineRaceSession::GetRtt(uint64_t playerId) const {
  NET::INetMatchMaker* mm = MM();
  NET::COLS_NetPlayer* p = FindPlayer(playerId);
  return mm && p ? mm->GetPlayerRtt(p) : 0;
}

int32_t COnlineRaceSession::GetFrameDataBandwidth(float frameTime) const {
  NET::INetMatchMaker* mm = MM();
  return mm ? static_cast<int32_t>(mm->GetFrameDataBudget(frameTime)) : 0;
}

void COnlineRaceSession::SendSessionMessage(const NET::BitStream& stream, uint32_t channel) {
  if (m_pSession) m_pSession->SendSessionMessage(stream, channel);
}

void COnlineRaceSession::SendToPlayer(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) {
  if (m_pSession) m_pSession->SendToId(playerId, stream, channel);
}

void COnlineRaceSession::AddMessageListener(INetRaceMessageListener* l) {
  // Null and repeated registrations are ignored, so a listener gets each message once and a single
  // removal is enough.
  if (l && std::find(m_oMessageListeners.begin(), m_oMessageListeners.end(), l) == m_oMessageListeners.end())
    m_oMessageListeners.push_back(l);
}

void COnlineRaceSession::RemoveMessageListener(INetRaceMessageListener* l) {
  m_oMessageListeners.erase(std::remove(m_oMessageListeners.begin(), m_oMessageListeners.end(), l),
                            m_oMessageListeners.end());
}

void COnlineRaceSession::AddSessionListener(INetRaceSessionListener* l) {
  if (l && std::find(m_oSessionListeners.begin(), m_oSessionListeners.end(), l) == m_oSessionListeners.end())
    m_oSessionListeners.push_back(l);
}

void COnlineRaceSession::RemoveSessionListener(INetRaceSessionListener* l) {
  m_oSessionListeners.erase(std::remove(m_oSessionListeners.begin(), m_oSessionListeners.end(), l),
                            m_oSessionListeners.end());
}

void COnlineRaceSession::EndGame() {
  if (m_pSession) m_pSession->EndGame();
}

// Sorts the standings by position, adds the names still known and submits them as one report. The
// counter goes up for each call, even one that submits nothing because the session is closed or
// there are no lines.
void COnlineRaceSession::SubmitStatistics(int32_t, bool isHost, const SNetRaceStatsLine* lines, int32_t count) {
  ++m_uStats;
  if (!m_pSession || !lines || count <= 0) return;
  // The race's leaderboard: the match's mode, riding style and track.
  const MatchDataPtr& match = m_pSession->GetMatchData();
  EloStatsHelper report;
  // Quick race also serves when there is no match data. In any other mode a team value of 1 or
  // more picks the team board, while 0 or the open value -1 picks the championship board.
  int32_t kind = LEADERBOARD_QUICKRACE;
  if (match && match->m_iGameMode != GAMEMODE_OL_QUICKRACE)
    kind = match->m_iTeamChamp > 0 ? LEADERBOARD_TEAM : LEADERBOARD_CHAMPIONSHIP;
  report.SetKind(kind);
  report.SetRace(match ? match->m_iStyle : 0, match ? match->GetTrack() : -1);
  std::vector<const SNetRaceStatsLine*> order;
  for (int32_t i = 0; i < count; ++i) order.push_back(&lines[i]);
  std::stable_sort(order.begin(), order.end(), [](const SNetRaceStatsLine* a, const SNetRaceStatsLine* b) {
    return a->m_iPosition < b->m_iPosition;
  });
  std::vector<RaceReportEntry> results;
  for (const SNetRaceStatsLine* l : order) {
    RaceReportEntry e;
    e.playerId = l->m_uPlayerId;
    e.left = l->m_bLeft;
    // A rider who has gone is reported without a name.
    if (const NET::COLS_NetPlayer* p = FindPlayer(l->m_uPlayerId))
      if (p->GetNick()) e.name = p->GetNick();
    results.push_back(e);
  }
  report.BuildRaceReport(results, isHost);
  m_pSession->GetManager().SubmitStats(report);
}

void COnlineRaceSession::OnSessionMessage(uint8_t code, const uint8_t* payload, int length, uint64_t sender) {
  if (!payload || length < 0) return;
  // The session passes a view into the whole message: the code byte sits
  // just before the payload, and the race reads messages whole.
  const uint8_t* whole = payload - 1;
  // The loop runs over a copy, so a listener may add or remove listeners from within OnMessage.
  // One removed meanwhile still gets this message and must stay alive until the loop ends.
  for (INetRaceMessageListener* l : std::vector<INetRaceMessageListener*>(m_oMessageListeners))
    l->OnMessage(code, whole, static_cast<uint32_t>(length) + 1, sender);
}

// Closing is not passed on to the race's listeners; they only notice the empty answers afterwards.
// Events not named here are ignored.
void COnlineRaceSession::OnEvent(IObject*, int32_t event, int32_t) {
  if (event == SESSION_CLOSED) {
    // The session goes away right after: nothing of it may be touched.
    m_pSession = nullptr;
  } else if (event == SESSION_PLAYER_LEFT) {
    // The event's own value is not used: the session holds the id of the player concerned. It is
    // read once before the loop, so every listener gets the same id whatever an earlier one sets
    // off.
    const uint64_t id = m_pSession ? m_pSession->GetNotifiedPlayerId() : 0;
    for (INetRaceSessionListener* l : std::vector<INetRaceSessionListener*>(m_oSessionListeners)) l->OnPlayerLeft(id);
  } else if (event == SESSION_RESET_AFTER_GAME) {
    for (INetRaceSessionListener* l : std::vector<INetRaceSessionListener*>(m_oSessionListeners)) l->OnGameOver();
  }
}

}  // namespace ONLINE
