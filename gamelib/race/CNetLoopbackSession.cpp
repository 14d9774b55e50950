/*
 * Runs a race session between peers on one machine, with a host that accepts clients and relays
 * their session messages. Transport callbacks keep the peer list and store incoming messages and
 * departures; Update later hands these to the listeners and flushes what they sent in response.
 * StartHost or StartClient creates the transport manager, and until then sending does nothing and
 * the queries that need the manager answer 0.
 */
#include "gamelib/race/CNetLoopbackSession.h"

#include <algorithm>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/UGNetworkManager.h"
#include "pl/time.h"

namespace {
constexpr uint32_t kLoopbackAddress = 0x7F000001u;
// The transport numbers its channels from 0: the session's two channels
// are its first two.
uint32_t LoopbackChannelIndex(uint32_t channel) { return channel == INetRaceSession::kStateChannel ? 1u : 0u; }
// Reverses the mapping above. Index 1 is the state channel and other values fall to the session
// channel, so the receive callback drops indices above 1 first.
uint32_t LoopbackChannelOf(uint32_t index) {
  return index == 1 ? INetRaceSession::kStateChannel : INetRaceSession::kSessionChannel;
}
}  // namespace

CNetLoopbackSession::CNetLoopbackSession() = default;

CNetLoopbackSession::~CNetLoopbackSession() {
  // The manager goes before the pool its buffers come from. Only the session that created the pool
  // destroys it, so that session has to outlive any other user of the pool.
  if (m_pManager) m_pManager->Uninit(0);
  m_pManager.reset();
  if (m_bOwnsPool) NET::NetMemoryManager::DestroyMemoryPool();
}

bool CNetLoopbackSession::Init(uint64_t localId, uint16_t port, uint32_t maxConnections) {
  // The transport's buffers come from the networking pool.
  if (!NET::NetMemoryManager::IsInitialized()) {
    if (!NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE)) return false;
    m_bOwnsPool = true;
  }
  // Every peer of this session is on this machine.
  NET::UGNetAddress::OverrideLocalAddress(kLoopbackAddress);
  m_pManager = std::make_unique<NET::UGNetworkManager>();
  NET::NetCallbacks cb;
  // Returns 0 for each refusal: not the host, a request under 8 bytes, a zero id, the host's own
  // id, or a player already listed.
  cb.connectionRequest = [this](const NET::UGNetAddress&, NET::EConnectionResult reason, const NET::BitStream* request,
                                NET::BitStream& reply) -> uint64_t {
    // Only the host takes players; a request names the player id.
    if (reason != NET::CONNECTION_RESULT_DECIDE || !m_bHost || !request || request->GetByteSize() < 8) return 0;
    NET::BitStream r(request->GetReadBuffer(), request->GetByteSize());
    const uint64_t id = r.ReadUInt64();
    if (id == 0 || id == m_uLocalId || HasClient(id)) return 0;
    // The reply carries the host's player id, which the client's connectionResult reads back to
    // list the host under that id.
    reply.WriteUInt64(m_uLocalId);
    m_oPeers.push_back(id);
    return id;
  };
  cb.connectionResult = [this](uint64_t machineId, const NET::BitStream* reply, bool success) -> uint64_t {
    if (!success) return 0;
    uint64_t id = machineId;
    if (reply && reply->GetByteSize() >= 8) {
      NET::BitStream r(reply->GetReadBuffer(), reply->GetByteSize());
      id = r.ReadUInt64();
    }
    if (id && std::find(m_oPeers.begin(), m_oPeers.end(), id) == m_oPeers.end()) m_oPeers.push_back(id);
    return id;
  };
  // Only a listed peer is moved to the departed list, so a repeated notice for the same player is
  // not reported twice.
  cb.disconnected = [this](uint64_t machineId, NET::EDisconnectionReason) {
    auto it = std::find(m_oPeers.begin(), m_oPeers.end(), machineId);
    if (it == m_oPeers.end()) return;
    m_oPeers.erase(it);
    m_oLeft.push_back(machineId);
  };
  cb.messageReceived = [this](uint64_t from, uint32_t channel, NET::BitStream& payload) {
    if (channel > 1) return;
    const uint8_t* bytes = payload.GetReadBuffer();
    // The bytes are copied, so the message can wait for Update without relying on the transport's
    // buffer.
    m_oInbox.push_back({from, LoopbackChannelOf(channel), std::vector<uint8_t>(bytes, bytes + payload.GetByteSize())});
  };
  // These indices must agree with LoopbackChannelIndex: 0 carries ordered session messages, 1
  // carries unreliable state.
  const NET::NetChannelSettings channels[] = {
      NET::NetChannelSettings(0, NET::CHANNEL_ORDERED),
      NET::NetChannelSettings(1, NET::CHANNEL_UNRELIABLE),
  };
  // Set before the transport opens, because the connection callback compares against it and sends
  // it in the reply.
  m_uLocalId = localId;
  if (!m_pManager->Init(cb, channels, 2)) return false;
  return m_pManager->Open(maxConnections, port, localId);
}

bool CNetLoopbackSession::StartHost(uint64_t localId, uint16_t port) {
  m_bHost = true;
  m_uHostId = localId;
  return localId != 0 && Init(localId, port, 11);
}

bool CNetLoopbackSession::StartClient(uint64_t localId, uint64_t hostId, uint16_t port) {
  m_bHost = false;
  m_uHostId = hostId;
  if (localId == 0 || hostId == 0 || localId == hostId || !Init(localId, 0, 1)) return false;
  NET::BitStream request;
  // Exactly the 8 bytes the host's callback requires.
  request.WriteUInt64(localId);
  const NET::ENetworkResult r = m_pManager->ConnectPeer(NET::UGNetAddress(kLoopbackAddress, port), &request);
  // A connection still in progress counts as success, so true does not mean connected yet.
  // HasClient(hostId) turns true once the result callback has listed the host.
  return r == NET::NET_RESULT_IN_PROGRESS || r == NET::NET_RESULT_DONE;
}

uint16_t CNetLoopbackSession::Port() const { return m_pManager ? m_pManager->GetLocalAddr().GetPort() : 0; }

void CNetLoopbackSession::Update() {
  if (!m_pManager) return;
  m_pManager->Update();
  // Delivered after the transport's update: a listener may send.
  std::vector<SInbox> inbox;
  // Swapping empties the member first, so a message stored while listeners run waits for the next
  // Update and does not disturb this loop.
  inbox.swap(m_oInbox);
  for (const SInbox& m : inbox) Deliver(m);
  std::vector<uint64_t> left;
  left.swap(m_oLeft);
  // Departures follow the messages, so listeners get a player's last stored messages before
  // hearing that he left. Looping over a copy lets a listener add or remove listeners during the
  // call.
  for (uint64_t id : left)
    for (INetRaceSessionListener* l : std::vector<INetRaceSessionListener*>(m_oSessionListeners)) l->OnPlayerLeft(id);
  m_pManager->Flush();
}

void CNetLoopbackSession::Deliver(const SInbox& m) {
  // Listeners receive the first byte as a separate argument, so an empty message has nothing to
  // give them.
  if (m.m_oBytes.empty()) return;
  // The host passes a client's broadcast on to the other clients.
  if (m_bHost && m.m_uChannel == kSessionChannel && m_oPeers.size() > 1) {
    NET::BitStream s(static_cast<uint32_t>(m.m_oBytes.size()));
    s.WriteBytes(m.m_oBytes.data(), static_cast<uint32_t>(m.m_oBytes.size()));
    for (uint64_t peer : m_oPeers)
      if (peer != m.m_uFrom)
        m_pManager->MessageSend(peer, s, LoopbackChannelIndex(kSessionChannel), NET::PRIORITY_CHANNEL_DEFAULT,
                                NET::SEND_FLAGS_CHANNEL_DEFAULT, m.m_uFrom);
  }
  for (INetRaceMessageListener* l : std::vector<INetRaceMessageListener*>(m_oMessageListeners))
    l->OnMessage(m.m_oBytes[0], m.m_oBytes.data(), static_cast<uint32_t>(m.m_oBytes.size()), m.m_uFrom);
}

uint32_t CNetLoopbackSession::GetNetTime() const { return pl::TickCount(); }

void CNetLoopbackSession::ForceCloseConnection() {
  m_bClosed = true;
  if (m_pManager) m_pManager->DisconnectAll(true);
}

bool CNetLoopbackSession::HasClient(uint64_t playerId) const {
  // The local player counts as present although he is not in the peer list, so SendToPlayer has to
  // exclude him separately.
  return playerId == m_uLocalId || std::find(m_oPeers.begin(), m_oPeers.end(), playerId) != m_oPeers.end();
}

uint32_t CNetLoopbackSession::GetRtt(uint64_t playerId) const {
  // A result of 0 can also mean the local player, no manager or no statistics for that id, so it
  // does not prove a fast connection.
  if (!m_pManager || playerId == m_uLocalId) return 0;
  const NET::UGNetStatistics* s = m_pManager->GetStatistics(playerId);
  return s ? s->rttEstimate : 0;
}

int32_t CNetLoopbackSession::GetFrameDataBandwidth(float frameTime) const {
  return m_pManager ? static_cast<int32_t>(m_pManager->GetMaxFrameBandwidth(frameTime)) : 0;
}

void CNetLoopbackSession::SendSessionMessage(const NET::BitStream& stream, uint32_t channel) {
  // Goes to the peers only; the sender's own listeners are not called.
  if (m_pManager && !m_oPeers.empty())
    m_pManager->MessageBroadcast(stream, LoopbackChannelIndex(channel), NET::PRIORITY_CHANNEL_DEFAULT,
                                 NET::SEND_FLAGS_CHANNEL_DEFAULT);
}

void CNetLoopbackSession::SendToPlayer(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) {
  if (!m_pManager || !HasClient(playerId) || playerId == m_uLocalId) return;
  // A client reaches another client through the host.
  const uint64_t via = (!m_bHost && playerId != m_uHostId) ? m_uHostId : 0;
  m_pManager->MessageSend(playerId, stream, LoopbackChannelIndex(channel), NET::PRIORITY_CHANNEL_DEFAULT,
                          NET::SEND_FLAGS_CHANNEL_DEFAULT, via);
}

// Null and already registered listeners are ignored, so each is called once per message and a
// single removal is enough.
void CNetLoopbackSession::AddMessageListener(INetRaceMessageListener* l) {
  if (l && std::find(m_oMessageListeners.begin(), m_oMessageListeners.end(), l) == m_oMessageListeners.end())
    m_oMessageListeners.push_back(l);
}

void CNetLoopbackSession::RemoveMessageListener(INetRaceMessageListener* l) {
  m_oMessageListeners.erase(std::remove(m_oMessageListeners.begin(), m_oMessageListeners.end(), l),
                            m_oMessageListeners.end());
}

void CNetLoopbackSession::AddSessionListener(INetRaceSessionListener* l) {
  if (l && std::find(m_oSessionListeners.begin(), m_oSessionListeners.end(), l) == m_oSessionListeners.end())
    m_oSessionListeners.push_back(l);
}

// Removing a listener that is not registered changes nothing.
void CNetLoopbackSession::RemoveSessionListener(INetRaceSessionListener* l) {
  m_oSessionListeners.erase(std::remove(m_oSessionListeners.begin(), m_oSessionListeners.end(), l),
                            m_oSessionListeners.end());
}
