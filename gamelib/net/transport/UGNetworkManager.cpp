/*
 * Runs a transport's life cycle and its table of peer connections over one socket. The base class
 * moves between the states, keeps the table and offers the sending calls, leaving the socket work
 * to Internal hooks that the derived class overrides. Init has to come before Open, and Update
 * then drives everything: it drains the socket, forces a close whose time is up, updates the
 * connections and drops the invalid ones. An incoming datagram is checked as a whole, split into
 * messages and dispatched by type, with its sender looked up by address. Application calls mostly
 * name a peer by machine id instead.
 */
#include "gamelib/net/transport/UGNetworkManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {
namespace {

constexpr int32_t kManagerSystemChannel = static_cast<int32_t>(NetMessageHeader::MSG_SYSTEM_CHANNEL_ID);
// Upper limit on usable channels, applied the same way by GetChannel and GetChannelCount. With 40
// channels configured the count is 32, and ids 32 to 39 give null.
constexpr uint32_t kMaxWireChannels = 32;

}  // namespace

// ================================================================ AbstractNetworkManager

AbstractNetworkManager::AbstractNetworkManager() = default;

// Only GetSilenceTimeoutSec reads the flag here. A finished close clears it, so it does not carry
// over into the next session.
void AbstractNetworkManager::SetPeersLoading(bool loading) { m_peersLoading = loading; }

// Zero does not switch the timeout off; it brings back the connection's default.
void AbstractNetworkManager::SetSilenceTimeoutSec(uint32_t seconds) {
  m_silenceTimeoutSec = seconds > 0 ? seconds : UGNetConnection::SILENCE_TIMEOUT_SEC;
}

// Loading can only lengthen the timeout: the larger of the two values wins, so a configured time
// above the loading constant stays in force.
uint32_t AbstractNetworkManager::GetSilenceTimeoutSec() const {
  if (m_peersLoading) return std::max(m_silenceTimeoutSec, UGNetConnection::LOADING_SILENCE_TIMEOUT_SEC);
  return m_silenceTimeoutSec;
}

AbstractNetworkManager::~AbstractNetworkManager() = default;

// Records and traces the error but leaves the state alone; callers that need NET_STATE_ERROR set
// it themselves. A later error overwrites an earlier one.
void AbstractNetworkManager::SetLastError(ENetworkError error) {
  m_lastError = error;
  NetTrace("Networking Error: %d\n", static_cast<int>(error));
}

// Calling this again once initialised returns true and ignores the new arguments, so changed
// callbacks or channels need an Uninit first. From the error state it fails until Reset or Close
// has led out of it. When a step below fails, the current state stays uninitialised.
bool AbstractNetworkManager::Init(const NetCallbacks& callbacks, const NetChannelSettings* channels,
                                  uint32_t channelCount, const NetworkParams* params) {
  switch (m_currentState) {
    case NET_STATE_ERROR:
      SetLastError(NET_ERROR_WRONG_STATE);
      return false;
    case NET_STATE_INITIALIZED:
    case NET_STATE_CLOSING:
    case NET_STATE_OPEN:
      return true;
    case NET_STATE_UNINITIALIZED:
      break;
  }
  m_desiredState = NET_STATE_INITIALIZED;
  m_callbacks = callbacks;
  try {
    // The settings are copied, so the caller's array need not outlive the call. A null array gives
    // an empty range whatever channelCount says.
    m_channels.assign(channels, channels + (channels ? channelCount : 0));
  } catch (const std::bad_alloc&) {
    m_channels.clear();
    return false;
  }
  const NetworkParams defaults;
  const NetworkParams& p = params ? *params : defaults;
  m_maxBandwidth = p.maxBandwidth;
  m_voiceBandwidth = p.voiceBandwidth;
  m_receiveBudget = p.receiveBudget;
  m_params = p;
  if (!InternalInit()) return false;
  m_currentState = NET_STATE_INITIALIZED;
  return true;
}

// A second Open while open returns true and keeps the port, id and limit of the first. A failed
// InternalOpen leaves the error state, not the initialised one, so another Open is refused until
// Reset or Close.
bool AbstractNetworkManager::Open(uint32_t maxConnections, uint16_t port, uint64_t machineId) {
  if (m_currentState == NET_STATE_OPEN) return true;
  if (m_currentState != NET_STATE_INITIALIZED) {
    SetLastError(NET_ERROR_WRONG_STATE);
    return false;
  }
  m_desiredState = NET_STATE_OPEN;
  m_maxConnections = maxConnections;
  // Reserving only avoids later growth. Failure is ignored because the places that add a
  // connection catch a failed push_back themselves.
  try {
    m_connections.reserve(maxConnections);
  } catch (const std::bad_alloc&) {
  }
  // Port and id must be set before InternalOpen, which binds the socket to m_localAddress.
  m_localAddress.SetPort(port);
  m_localAddress.SetUID(machineId);
  if (InternalOpen()) {
    m_currentState = NET_STATE_OPEN;
    return true;
  }
  m_currentState = NET_STATE_ERROR;
  return false;
}

// Turns the hook's answer into the next state. Only a finished close empties the table, zeroes the
// connection limit and lets InternalOnClose shut the socket. While it is in progress the socket
// stays open and InternalUpdate goes on receiving.
ENetworkResult AbstractNetworkManager::CloseInternal(bool force) {
  const ENetworkResult r = InternalClose(force);
  if (r == NET_RESULT_DONE) {
    m_currentState = NET_STATE_INITIALIZED;
    DropAllConnections();
    m_maxConnections = 0;
    m_peersLoading = false;
    InternalOnClose();
  } else if (r == NET_RESULT_IN_PROGRESS) {
    m_currentState = NET_STATE_CLOSING;
  } else {
    m_currentState = NET_STATE_ERROR;
  }
  return r;
}

ENetworkResult AbstractNetworkManager::Close(uint32_t timeoutMs) {
  m_desiredState = NET_STATE_INITIALIZED;
  switch (m_currentState) {
    case NET_STATE_OPEN:
      // The timer is started before the attempt because Update measures against it if the close
      // stays in progress. A timeout of 0 forces the close at once.
      m_closeTimer.SetTimeoutAndStartMilliSec(timeoutMs);
      return CloseInternal(timeoutMs == 0);
    case NET_STATE_CLOSING:
      if (timeoutMs == 0) return CloseInternal(true);
      // A repeated Close may bring the deadline forward but never push it back: with 500 ms left,
      // asking for 2000 changes nothing, while asking for 200 restarts the timer at 200.
      if (timeoutMs < m_closeTimer.TimeRemainingMilliSec()) m_closeTimer.SetTimeoutAndStartMilliSec(timeoutMs);
      return NET_RESULT_IN_PROGRESS;
    case NET_STATE_ERROR:
      CloseInternal(true);
      return NET_RESULT_DONE;
    default:
      return NET_RESULT_DONE;
  }
}

// Going down from open takes two stages, close and then release. If the close is still in
// progress, that result is returned with the channels untouched, and Uninit has to be called again
// once Update has finished the close.
ENetworkResult AbstractNetworkManager::Uninit(uint32_t timeoutMs) {
  m_desiredState = NET_STATE_UNINITIALIZED;
  switch (m_currentState) {
    case NET_STATE_ERROR:
      SetLastError(NET_ERROR_WRONG_STATE);
      return NET_RESULT_FAILED;
    case NET_STATE_UNINITIALIZED:
      return NET_RESULT_DONE;
    case NET_STATE_OPEN:
    case NET_STATE_CLOSING: {
      const ENetworkResult r = Close(timeoutMs);
      // Close has just set the desired state to initialised, so the real goal is written again.
      m_desiredState = NET_STATE_UNINITIALIZED;
      if (r != NET_RESULT_DONE) return r;
      if (m_currentState != NET_STATE_INITIALIZED) return NET_RESULT_FAILED;
      break;
    }
    case NET_STATE_INITIALIZED:
      break;
  }
  m_channels.clear();
  if (InternalUninit()) {
    m_currentState = NET_STATE_UNINITIALIZED;
    return NET_RESULT_DONE;
  }
  m_currentState = NET_STATE_ERROR;
  return NET_RESULT_FAILED;
}

// Leads out of the error state, and from open or closing it is a forced close. An uninitialised
// manager answers false, since there is nothing to go back to.
bool AbstractNetworkManager::Reset() {
  switch (m_currentState) {
    case NET_STATE_UNINITIALIZED:
      return false;
    case NET_STATE_INITIALIZED:
      return true;
    case NET_STATE_CLOSING:
    case NET_STATE_OPEN:
      return Close(0) == NET_RESULT_DONE;
    case NET_STATE_ERROR:
      break;
  }
  // An empty channel table is taken to mean that the setup is gone, as after an Uninit that
  // cleared the channels and then failed. The manager then counts as uninitialised and needs Init.
  if (m_channels.empty()) {
    m_currentState = NET_STATE_UNINITIALIZED;
    return false;
  }
  // The same clean-up as a finished close, but without asking InternalClose, so a hook that failed
  // before cannot block the recovery.
  DropAllConnections();
  m_currentState = NET_STATE_INITIALIZED;
  m_maxConnections = 0;
  InternalOnClose();
  return InternalReset();
}

// Releases only the table's references. A connection held elsewhere, as in the loop of Update,
// lives on until that reference goes too.
void AbstractNetworkManager::DropAllConnections() { m_connections.clear(); }

// Compacts in place and keeps the order: with A, an invalid entry and B, B moves to slot 1 and the
// table shrinks to 2.
void AbstractNetworkManager::RemoveDisconnected() {
  size_t out = 0;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    if (!IsConnectionNotValid()(m_connections[i])) {
      if (out != i) m_connections[out] = m_connections[i];
      ++out;
    }
  }
  m_connections.resize(out);
}

ENetworkResult AbstractNetworkManager::Update() {
  ENetworkResult r = InternalUpdate();
  if (r == NET_RESULT_FAILED) return NET_RESULT_FAILED;
  // Compares microseconds with microseconds: a 2000 ms timeout is 2,000,000 and is reached at 2000
  // ms elapsed. The 64-bit product matters because a 32-bit one would wrap after 4,294,967 ms,
  // about 71 minutes.
  if (m_currentState == NET_STATE_CLOSING &&
      uint64_t(m_closeTimer.TimeElapsedMilliSec()) * 1000u >= m_closeTimer.GetTimeoutMicroSec()) {
    if (CloseInternal(true) == NET_RESULT_FAILED) return NET_RESULT_FAILED;
  }
  if (m_currentState == NET_STATE_OPEN && m_updateConnections) {
    // By index with a held reference: callbacks may change the table.
    for (size_t i = 0; i < m_connections.size(); ++i) {
      ConnectionPtr c = m_connections[i];
      if (c && !c->IsNotValid()) r = CombineResults(r, c->Update());
    }
    // Removal waits until the loop is over, since compacting inside it would shift entries under
    // the index and skip some.
    RemoveDisconnected();
  }
  return r;
}

// Sends out what connected peers have queued. Being closed, or having flushing disabled, counts as
// done, not as a failure.
ENetworkResult AbstractNetworkManager::Flush() {
  if (m_currentState != NET_STATE_OPEN || !m_flushEnabled) return NET_RESULT_DONE;
  ENetworkResult r = NET_RESULT_DONE;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    ConnectionPtr c = m_connections[i];
    if (c && c->GetConnectionState() == CONNECTION_STATE_CONNECTED) r = CombineResults(r, c->Flush());
  }
  return r;
}

// Starts a connection or reports on the one already known for this address, so calling it
// repeatedly while connecting is harmless and answers IN_PROGRESS. A disconnected entry still in
// the table is cleared and used again, which takes no new slot.
ENetworkResult AbstractNetworkManager::ConnectPeer(const UGNetAddress& address, const BitStream* request) {
  if (m_currentState != NET_STATE_OPEN) {
    SetLastError(NET_ERROR_WRONG_STATE);
    return NET_RESULT_FAILED;
  }
  ConnectionPtr c = FindConnectionByAddress(address);
  if (c) {
    switch (c->GetConnectionState()) {
      case CONNECTION_STATE_CONNECTING:
        return NET_RESULT_IN_PROGRESS;
      case CONNECTION_STATE_CONNECTED:
        return NET_RESULT_DONE;
      case CONNECTION_STATE_DISCONNECTED:
        c->Clear();
        return c->Connect(address, request);
      default:
        SetLastError(NET_ERROR_WRONG_STATE);
        return NET_RESULT_FAILED;
    }
  }
  // The limit counts every entry in the table, including those not yet connected and those
  // awaiting removal.
  if (m_connections.size() >= m_maxConnections) {
    SetLastError(NET_ERROR_TABLE_FULL);
    return NET_RESULT_FAILED;
  }
  // The smart pointer owns the new connection from here, so the early returns below release it
  // without further clean-up.
  ConnectionPtr fresh(NetNew<UGNetConnection>(static_cast<UGNetworkManager*>(this)));
  if (!fresh || !fresh->IsUsable()) {
    SetLastError(NET_ERROR_TABLE_FULL);  // no room in the pool for another connection
    return NET_RESULT_FAILED;
  }
  try {
    m_connections.push_back(fresh);
  } catch (const std::bad_alloc&) {
    SetLastError(NET_ERROR_TABLE_FULL);
    return NET_RESULT_FAILED;
  }
  // The connection is in the table before it starts, because the peer's answers are matched to it
  // by searching there.
  return fresh->Connect(address, request);
}

// With no session there is nothing to disconnect, which counts as done. An unknown id in an open
// session is an error, while a known connection that is already invalid is done.
ENetworkResult AbstractNetworkManager::DisconnectPeer(uint64_t machineId, bool immediate) {
  switch (m_currentState) {
    case NET_STATE_ERROR:
      SetLastError(NET_ERROR_WRONG_STATE);
      return NET_RESULT_FAILED;
    case NET_STATE_UNINITIALIZED:
    case NET_STATE_INITIALIZED:
      return NET_RESULT_DONE;
    default:
      break;
  }
  ConnectionPtr c = FindConnectionByUid(machineId);
  if (!c) {
    SetLastError(NET_ERROR_NO_SUCH_PEER);
    return NET_RESULT_FAILED;
  }
  if (c->IsNotValid()) return NET_RESULT_DONE;
  return c->Disconnect(immediate);
}

ENetworkResult AbstractNetworkManager::DisconnectAll(bool immediate) {
  if (m_connections.empty() || m_currentState == NET_STATE_UNINITIALIZED) return NET_RESULT_DONE;
  ENetworkResult result = NET_RESULT_DONE;
  bool failed = false;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    ConnectionPtr c = m_connections[i];
    if (!c) continue;
    ENetworkResult r = NET_RESULT_DONE;
    // An invalid connection, or any connection of a manager in the error state, is cut at once
    // whatever the caller asked for.
    if (c->GetConnectionState() == CONNECTION_STATE_INVALID || m_currentState == NET_STATE_ERROR) {
      r = c->Disconnect(true);
    } else if (!c->IsNotValid()) {
      r = c->Disconnect(immediate);
    }
    if (r == NET_RESULT_FAILED) failed = true;
    if (failed) SetLastError(NET_ERROR_CLOSE_FAILED);
    result = CombineResults(result, r);
  }
  return result;
}

// Still answers while closing, so a caller can follow peers as they go down. Elsewhere, and for
// unknown ids, the answer is INVALID.
EConnectionState AbstractNetworkManager::GetConnectionState(uint64_t machineId) const {
  if (m_currentState != NET_STATE_OPEN && m_currentState != NET_STATE_CLOSING) return CONNECTION_STATE_INVALID;
  ConnectionPtr c = FindConnectionByUid(machineId);
  return c ? c->GetConnectionState() : CONNECTION_STATE_INVALID;
}

// Id 0 means everyone and goes on to MessageBroadcast, where redirectionId names the peer that is
// to relay it. Only a connected peer can be sent to.
bool AbstractNetworkManager::MessageSend(uint64_t machineId, const BitStream& stream, uint32_t channel,
                                         EPacketPriority priority, ESendFlags flags, uint64_t redirectionId) {
  if (m_currentState != NET_STATE_OPEN) {
    SetLastError(NET_ERROR_WRONG_STATE);
    return false;
  }
  if (machineId == 0) return MessageBroadcast(stream, channel, priority, flags, redirectionId);
  // A redirection to the target itself is no redirection. For machine 7 with redirection 0 or 7,
  // connection 7 is used and 0 is passed on; with redirection 3, connection 3 carries the message
  // and gets 7 as the final target.
  const bool direct = redirectionId == 0 || redirectionId == machineId;
  ConnectionPtr c = FindConnectionByUid(direct ? machineId : redirectionId);
  if (!c || c->GetConnectionState() != CONNECTION_STATE_CONNECTED) {
    SetLastError(NET_ERROR_NO_SUCH_PEER);
    return false;
  }
  return c->MessageSend(stream, channel, priority, flags, direct ? 0 : machineId, false, 0);
}

// Without a machine id each connected peer gets its own copy. With one, a single copy goes to that
// peer with the broadcast argument true. An empty table counts as success.
bool AbstractNetworkManager::MessageBroadcast(const BitStream& stream, uint32_t channel, EPacketPriority priority,
                                              ESendFlags flags, uint64_t machineId) {
  if (m_currentState != NET_STATE_OPEN) return false;
  if (m_connections.empty()) return true;
  if (machineId == 0) {
    bool ok = true;
    for (size_t i = 0; i < m_connections.size(); ++i) {
      ConnectionPtr c = m_connections[i];
      if (c && c->GetConnectionState() == CONNECTION_STATE_CONNECTED) {
        // The send stands left of the && so that it runs for every peer; the other way round, the
        // first failure would keep the rest from getting the message.
        ok = c->MessageSend(stream, channel, priority, flags, 0, false, 0) && ok;
      }
    }
    return ok;
  }
  ConnectionPtr c = FindConnectionByUid(machineId);
  if (!c || c->GetConnectionState() != CONNECTION_STATE_CONNECTED) {
    SetLastError(NET_ERROR_NO_SUCH_PEER);
    return false;
  }
  return c->MessageSend(stream, channel, priority, flags, 0, true, 0);
}

// Spreads a message that another peer wants broadcast: first to the local application, then to
// each connected peer except the origin, which would otherwise get its own message back. The
// origin's id goes along as the last argument of each send.
bool AbstractNetworkManager::BroadcastOnBehalf(uint64_t origin, uint32_t channel, EPacketPriority priority,
                                               ESendFlags flags, const uint8_t* payload, uint32_t length) {
  BitStream local(payload, length);
  DeliverToApplication(origin, channel, local);
  bool ok = true;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    ConnectionPtr c = m_connections[i];
    if (!c || c->GetConnectionState() != CONNECTION_STATE_CONNECTED || c->GetAddress().GetUID() == origin) continue;
    ok = c->MessageSendBytes(payload, length, channel, priority, flags, 0, false, origin) && ok;
  }
  return ok;
}

// The wire carries a position in the channel table, while the application sees the configured id:
// if entry 2 has m_id 10, the callback gets 10. A position outside the table is dropped silently.
void AbstractNetworkManager::DeliverToApplication(uint64_t from, uint32_t channelIndex, BitStream& payload) {
  const NetChannelSettings* s = GetChannel(channelIndex);
  if (m_callbacks.messageReceived && s) m_callbacks.messageReceived(from, s->m_id, payload);
}

AbstractNetworkManager::ConnectionPtr AbstractNetworkManager::FindConnectionByAddress(const UGNetAddress& a) const {
  for (const ConnectionPtr& c : m_connections) {
    if (c && SameAddress(c->GetAddress(), a)) return c;
  }
  return ConnectionPtr();
}

AbstractNetworkManager::ConnectionPtr AbstractNetworkManager::FindConnectionByUid(uint64_t machineId) const {
  for (const ConnectionPtr& c : m_connections) {
    if (SameUid{machineId}(c)) return c;
  }
  return ConnectionPtr();
}

// Id 0 asks for the local side. The record returned for a peer is not handed over to the caller,
// so read it before the next Update, which may remove the connection.
const UGNetStatistics* AbstractNetworkManager::GetStatistics(uint64_t machineId) const {
  if (machineId == 0) return InternalGetLocalStatistics();
  ConnectionPtr c = FindConnectionByUid(machineId);
  return c ? c->GetStatistics() : nullptr;
}

const UGNetStatistics* AbstractNetworkManager::GetTotalStatistics(const UGNetAddress* address) const {
  if (!address) return InternalGetLocalStatistics();
  ConnectionPtr c = FindConnectionByAddress(*address);
  return c ? c->GetStatistics() : nullptr;
}

// A null address gives the same local record as GetTotalStatistics; the last complete second is
// chosen only for a peer.
const UGNetStatistics* AbstractNetworkManager::GetLastCompleteStatistics(const UGNetAddress* address) const {
  if (!address) return InternalGetLocalStatistics();
  ConnectionPtr c = FindConnectionByAddress(*address);
  return c ? &c->GetStatisticsManager().GetLastCompleteStatistics() : nullptr;
}

// Share of the per-second budget for a frame of this length, with the fraction cut off: 0.5 s of
// 1001 gives 500.
uint32_t AbstractNetworkManager::GetMaxFrameBandwidth(float seconds) const {
  return static_cast<uint32_t>(seconds * static_cast<float>(m_maxBandwidth));
}

uint32_t AbstractNetworkManager::GetMaxFrameVoiceBandwidth(float seconds) const {
  return static_cast<uint32_t>(seconds * static_cast<float>(m_voiceBandwidth));
}

// What is left once voice has its share. Both parts are cut separately so that voice and data add
// up to the frame maximum: 0.5 s of 1000 and 301 gives 500 - 150 = 350, not the 349 that cutting
// the difference would give. Voice must not exceed the maximum, since the subtraction is unsigned.
uint32_t AbstractNetworkManager::GetMinFrameDataBandwidth(float seconds) const {
  return static_cast<uint32_t>(seconds * static_cast<float>(m_maxBandwidth)) -
         static_cast<uint32_t>(static_cast<float>(m_voiceBandwidth) * seconds);
}

// The id is the position in the table passed to Init, not the entry's m_id.
const NetChannelSettings* AbstractNetworkManager::GetChannel(uint32_t id) const {
  return id < m_channels.size() && id < kMaxWireChannels ? &m_channels[id] : nullptr;
}

uint32_t AbstractNetworkManager::GetChannelCount() const {
  return static_cast<uint32_t>(m_channels.size() < kMaxWireChannels ? m_channels.size() : kMaxWireChannels);
}

// ================================================================ UGNetworkManager

UGNetworkManager::UGNetworkManager()
    : m_writeStream(NetDatagram::WRITE_BUFFER_SIZE), m_immediateStream(NetDatagram::WRITE_BUFFER_SIZE) {
  m_totals.Reset();
}

UGNetworkManager::~UGNetworkManager() {
  // Done here and not left to the base destructor, because by then virtual calls no longer reach
  // this class's hooks and the socket would not be closed through them.
  Uninit(0);
  if (m_currentState != NET_STATE_UNINITIALIZED) {
    // Still open after a failed close: let go of everything anyway.
    DropAllConnections();
    m_socket.Close();
  }
}

// The pool check stands before the static instance so that a pool exists when the constructor
// runs. An application that wants another pool size must set it up before the first call.
UGNetworkManager& UGNetworkManager::GetInstance() {
  static bool poolChecked = false;
  if (!poolChecked) {
    poolChecked = true;
    if (!NetMemoryManager::IsInitialized()) {
      NetTrace("No one has been configured the memory manager\nUsing default memory pool size\n");
      NetMemoryManager::InitMemoryPool(NetMemoryManager::DEFAULT_POOL_SIZE);
    }
  }
  static UGNetworkManager instance;
  return instance;
}

bool UGNetworkManager::InternalOpen() {
  m_localAddress.SetIP(UGNetAddress::GetLocalAddress());
  if (!m_socket.Open(m_localAddress)) return false;
  // Port 0 lets the system choose, so the port really bound is read back into the local address.
  if (m_localAddress.GetPort() == 0) m_localAddress.SetPort(m_socket.GetBoundPort());
  return true;
}

bool UGNetworkManager::InternalOnClose() {
  m_socket.Close();
  return true;
}

bool UGNetworkManager::InternalReset() {
  m_socket.Close();
  return true;
}

bool UGNetworkManager::SendDatagram(BitStream& stream, const UGNetAddress& to, UGNetConnection* connection) {
  if (!NetDatagram::Finish(stream)) return false;
  // Taken after Finish, so that the length sent and counted is that of the completed datagram.
  const uint32_t length = stream.GetByteSize();
  pl::NetError error = pl::kNetOk;
  const int sent = m_socket.Send(stream.GetReadBuffer(), length, to, &error);
  // A full socket buffer or a reset reported from an earlier send is treated like a datagram lost
  // on the way: not an error, and still counted below. Other errors fail the call but leave the
  // manager open.
  if (sent < 0 && error != pl::kNetWouldBlock && error != pl::kNetConnReset) {
    SetLastError(NET_ERROR_SEND);
    return false;
  }
  m_totals.PacketsSent(1);
  m_totals.BytesSent(length);
  // Null for system messages sent by SendSystem, which then show up in the totals only.
  if (connection) {
    connection->GetStatisticsManager().PacketsSent(1);
    connection->GetStatisticsManager().BytesSent(length);
    connection->GetSendParameters().UpdateSentBytes(length, 1);
  }
  return true;
}

// Puts a single message into a datagram of its own and sends it without queueing. It begins
// m_immediateStream afresh on each call and leaves m_writeStream alone.
bool UGNetworkManager::SendMessageNow(const NetMessage& message, const UGNetAddress& to,
                                      UGNetConnection* connection) {
  NetDatagram::Begin(m_immediateStream);
  if (!message.Serialize(&m_immediateStream)) return false;
  return SendDatagram(m_immediateStream, to, connection);
}

bool UGNetworkManager::SendSystem(const UGNetAddress& to, ENetMessageType type, uint8_t code, const BitStream* rest) {
  uint8_t payload[NetMessageHeader::MSG_MAX_PAYLOAD];
  payload[0] = code;
  uint32_t n = rest ? rest->GetByteSize() : 0;
  // One byte is taken by the code, so longer data is cut, not refused, and n + 1 never passes the
  // maximum payload.
  if (n > NetMessageHeader::MSG_MAX_PAYLOAD - 1) n = NetMessageHeader::MSG_MAX_PAYLOAD - 1;
  if (n) std::memcpy(payload + 1, rest->GetReadBuffer(), n);
  NetMessageHeader h;
  h.m_type = type;
  h.m_channel = kManagerSystemChannel;
  h.m_sequence = 0;
  // The message may refer to the local buffer because it is serialised and sent before this
  // function returns.
  NetMessage m(h, payload, n + 1, NetMessage::COPY_REFERENCE);
  return SendMessageNow(m, to, nullptr);
}

void UGNetworkManager::SendRefusal(const UGNetAddress& to, EConnectionResult reason, const BitStream& reply) {
  SendSystem(to, NET_MSG_CONNECTION, static_cast<uint8_t>(reason), &reply);
}

bool UGNetworkManager::FindLanServers(uint16_t port, const BitStream* request) {
  if (!m_socket.IsOpen()) return false;
  // The leading 1 marks a query. Answers carry 0, which is how ProcessLanDiscovery tells them
  // apart.
  return SendSystem(UGNetAddress(m_lanAddress, port), NET_MSG_LAN_DISCOVERY, 1, request);
}

// Reads datagrams until the socket is empty or the time budget is spent. DONE means drained and
// IN_PROGRESS means more may be waiting. At least one receive is tried per call, even with a
// budget of 0.
ENetworkResult UGNetworkManager::InternalUpdate() {
  if (m_currentState == NET_STATE_UNINITIALIZED || m_currentState == NET_STATE_INITIALIZED) return NET_RESULT_DONE;
  NetTimer timer;
  bool first = true;
  for (;;) {
    // Datagrams left when the budget is spent wait in the socket for the next frame.
    if (!first && timer.TimeElapsedMicroSec() >= m_receiveBudget) return NET_RESULT_IN_PROGRESS;
    first = false;
    UGNetAddress from;
    uint32_t length = 0;
    const ESocketResult r = m_socket.Receive(m_receiveBuffer, sizeof(m_receiveBuffer), from, length);
    switch (r) {
      case SOCKET_RESULT_EMPTY:
        return NET_RESULT_DONE;
      case SOCKET_RESULT_RESET: {
        // A reset concerns one peer, so only its connection ends and reading goes on for the
        // others.
        ConnectionPtr c = FindConnectionByAddress(from);
        if (c) c->End(DISCONNECTION_SOCKET_ERROR);
        continue;
      }
      case SOCKET_RESULT_TOO_LONG:
        // Not a datagram of ours (ours fit the buffer): dropped, and the
        // transport goes on rather than failing for every peer.
        NetTrace("UGNetworkManager: oversized datagram from %s dropped\n", from.ToString());
        continue;
      case SOCKET_RESULT_ERROR:
        SetLastError(NET_ERROR_RECEIVE);
        // A broken socket affects every peer, so the whole manager enters the error state, and
        // Reset or Close is needed to leave it.
        m_currentState = NET_STATE_ERROR;
        m_desiredState = NET_STATE_ERROR;
        return NET_RESULT_FAILED;
      case SOCKET_RESULT_OK:
        break;
    }
    if (length == 0) continue;  // an empty datagram carries nothing; the next one may
    HandleDatagram(m_receiveBuffer, length, from);
  }
}

// Datagrams that are not in the transport's format go unparsed to the raw callback, and a bad
// checksum drops them. Neither kind is counted in the statistics.
void UGNetworkManager::HandleDatagram(const uint8_t* data, uint32_t length, const UGNetAddress& from) {
  switch (NetDatagram::Check(data, length)) {
    case NetDatagram::CHECK_RAW:
      if (m_callbacks.rawDatagram) m_callbacks.rawDatagram(from, data, length);
      return;
    case NetDatagram::CHECK_BAD_CRC:
      NetTrace("Invalid CRC\n");
      return;
    case NetDatagram::CHECK_OK:
      break;
  }
  // A message that runs past the datagram (or a header cut short) spoils
  // the whole datagram: none of it is taken.
  if (!NetDatagram::Validate(data, length)) {
    NetTrace("UGNetworkManager::HandleDatagram: malformed datagram dropped\n");
    return;
  }
  // Only traffic from known addresses is counted. Datagrams from strangers are dispatched all the
  // same, since a first connection request has to come from one.
  if (ConnectionPtr c = FindConnectionByAddress(from)) {
    c->GetStatisticsManager().PacketsReceived(1);
    c->GetStatisticsManager().BytesReceived(length);
    m_totals.PacketsReceived(1);
    m_totals.BytesReceived(length);
  }
  NetDatagram::ForEachMessage(data, length, [&](const NetMessage& m) { Dispatch(m, from); });
}

// Types up to NET_MSG_USER_RELAYED are application data and need a known sender and a configured
// channel; this relies on the order of the enum. Later types are system messages. The connection
// is looked up for each message because an earlier one in the same datagram may have created it.
void UGNetworkManager::Dispatch(const NetMessage& m, const UGNetAddress& from) {
  const ENetMessageType type = m.GetMessageType();
  if (type <= NET_MSG_USER_RELAYED) {
    ConnectionPtr c = FindConnectionByAddress(from);
    if (!c) {
      NetTrace("UGNetworkManager::HandleIncomingMessage: Msg from unknown sender\n");
      return;
    }
    if (m.GetChannelID() < 0 || uint32_t(m.GetChannelID()) >= GetChannelCount()) {
      NetTrace("UGNetworkManager::HandleIncomingMessage: Invalid channle\n");
      return;
    }
    if (!c->HandleIncomingMessage(m)) NetTrace("Message Discarded!\n");
    return;
  }
  // The branches below read the first payload byte or subtract 1 from the size, so an empty
  // message must stop here. Acks are exempt and go to HandleAck as they are.
  if (m.GetPayloadSize() == 0 && type != NET_MSG_ACK) {
    NetTrace("Invalid System Message!\n");
    return;
  }
  ConnectionPtr c = FindConnectionByAddress(from);
  switch (type) {
    case NET_MSG_CONNECTION: {
      const uint8_t code = m.GetPayload()[0];
      switch (code) {
        case CONTROL_REQUEST_INITIAL:
          if (m.GetPayloadSize() == 1) ProcessInitialRequest(from);
          break;
        case CONTROL_ACK_REQUEST_INITIAL:
          if (m.GetPayloadSize() != 1) break;
          if (c) {
            c->SendConnectionRequest();
          } else {
            NetTrace("Discarded ACK_REQUEST_CONNECTION_INITIAL!\n");
          }
          break;
        case CONTROL_REQUEST_CONNECTION:
          ProcessConnectionRequest(from, m);
          break;
        case CONTROL_CONNECTION_ACCEPTED:
          // The first acceptance completes the connection with the data after the code byte. When
          // it arrives again on an established connection, Establish is called without data.
          if (c && c->GetConnectionState() == CONNECTION_STATE_CONNECTING) {
            c->Establish(true, m.GetPayload() + 1, m.GetPayloadSize() - 1);
          } else if (c && c->GetConnectionState() == CONNECTION_STATE_CONNECTED) {
            c->Establish(true, nullptr, 0);
          }
          break;
        // Any other code is taken as a refusal reason, which SendRefusal puts in the same byte.
        // The reasons must therefore differ from the control codes handled above.
        default:
          ProcessRefusal(from, m);
          break;
      }
      break;
    }
    case NET_MSG_ACK:
      if (c) {
        c->HandleAck(m);
      } else {
        NetTrace("Discarded ack!\n");
      }
      break;
    case NET_MSG_PING:
      if (c) {
        c->HandlePing(m);
      } else {
        NetTrace("Ping from unknown peer\n");
      }
      break;
    case NET_MSG_LAN_DISCOVERY:
      ProcessLanDiscovery(from, m);
      break;
    case NET_MSG_CLOSE:
      if (m.GetPayloadSize() != NetMessageHeader::MSG_CLOSE_HEADER) {
        NetTrace("Discarded invalid close!\n");
      } else if (c) {
        c->HandleClose(m.GetPayload()[0]);
      } else {
        NetTrace("Discarded close!\n");
      }
      break;
    case NET_MSG_STATISTICS:
      if (c) {
        c->HandleNewStatistics(m);
      } else {
        NetTrace("Discarded statistics!\n");
      }
      break;
    default:
      break;
  }
}

// First step of the handshake on the accepting side. A repeated request from an address already
// connecting or connected means that the answer may have been lost, so it is sent again and no
// second entry is made.
void UGNetworkManager::ProcessInitialRequest(const UGNetAddress& from) {
  if (ConnectionPtr c = FindConnectionByAddress(from)) {
    if (c->GetConnectionState() == CONNECTION_STATE_CONNECTING ||
        c->GetConnectionState() == CONNECTION_STATE_CONNECTED) {
      c->ResendInitialAck();
    } else {
      NetTrace("Connection request got while link is disconnected or disconnecting\n");
    }
    return;
  }
  EConnectionResult reason = CONNECTION_RESULT_DECIDE;
  if (m_currentState != NET_STATE_OPEN) reason = CONNECTION_RESULT_NOT_OPEN;
  // Tested last, so a full table is the reason given even when the manager is not open either.
  if (m_connections.size() >= m_maxConnections) reason = CONNECTION_RESULT_TABLE_FULL;
  ConnectionPtr fresh;
  if (reason == CONNECTION_RESULT_DECIDE) {
    fresh = ConnectionPtr(NetNew<UGNetConnection>(this));
    bool added = false;
    if (fresh && fresh->IsUsable()) {
      try {
        m_connections.push_back(fresh);
        added = true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!added) reason = CONNECTION_RESULT_TABLE_FULL;  // no room in the pool for it
  }
  if (reason != CONNECTION_RESULT_DECIDE) {
    BitStream reply;
    // The application is only informed here: its return value is ignored, but what it writes to
    // the reply travels with the refusal.
    if (m_callbacks.connectionRequest) m_callbacks.connectionRequest(from, reason, nullptr, reply);
    SendRefusal(from, reason, reply);
    return;
  }
  if (!fresh->Accept(from)) fresh->SetState(CONNECTION_STATE_DISCONNECTED);
}

// Second request of the handshake, carrying the application's data. It is taken only on the
// accepting side and only after the initial ack, so a request that skips the first step is
// ignored.
void UGNetworkManager::ProcessConnectionRequest(const UGNetAddress& from, const NetMessage& m) {
  ConnectionPtr c = FindConnectionByAddress(from);
  if (!c) {
    NetTrace("UGNetworkManager::ProcessConnectionRequest Inexistent Connection\n");
    return;
  }
  const EConnectionState state = c->GetConnectionState();
  if (state == CONNECTION_STATE_DISCONNECTED || state == CONNECTION_STATE_DISCONNECTING) return;
  if (c->GetRole() != UGNetConnection::REQUEST_ACCEPTING) return;
  // A repeated request gets the acceptance again, and the application is not asked a second time.
  if (c->GetLastControlStep() == CONTROL_CONNECTION_ACCEPTED || state == CONNECTION_STATE_CONNECTED) {
    c->ResendAcceptance();
    return;
  }
  if (c->GetLastControlStep() != CONTROL_ACK_REQUEST_INITIAL) return;
  BitStream requestStream(m.GetPayload() + 1, m.GetPayloadSize() - 1);
  const BitStream* request = m.GetPayloadSize() > 1 ? &requestStream : nullptr;
  BitStream reply;
  EConnectionResult reason;
  if (m_currentState == NET_STATE_OPEN) {
    // The callback decides by returning the machine id for the new peer. Zero refuses, and so does
    // having no callback.
    const uint64_t id = m_callbacks.connectionRequest
                            ? m_callbacks.connectionRequest(from, CONNECTION_RESULT_DECIDE, request, reply)
                            : 0;
    if (id != 0) {
      c->SetMachineId(id);
      if (c->SendAcceptance(reply)) {
        c->Establish(false, nullptr, 0);
        return;
      }
      reason = CONNECTION_RESULT_TABLE_FULL;
      // The reply was written for an acceptance, so it is emptied before the refusal goes out.
      reply.Clear();
    } else {
      reason = CONNECTION_RESULT_REFUSED;
    }
  } else {
    if (m_callbacks.connectionRequest) m_callbacks.connectionRequest(from, CONNECTION_RESULT_NOT_OPEN, request, reply);
    reason = CONNECTION_RESULT_NOT_OPEN;
  }
  SendRefusal(from, reason, reply);
  c->SetState(CONNECTION_STATE_DISCONNECTED);
}

void UGNetworkManager::ProcessRefusal(const UGNetAddress& from, const NetMessage& m) {
  ConnectionPtr c = FindConnectionByAddress(from);
  // A refusal counts only while connecting; a late or stray one cannot end an established
  // connection.
  if (!c || c->GetConnectionState() != CONNECTION_STATE_CONNECTING) return;
  // Set before the callback, so an application that calls ConnectPeer for the same address from
  // inside it finds a disconnected entry and can start over.
  c->SetState(CONNECTION_STATE_DISCONNECTED);
  if (m_callbacks.connectionResult) {
    BitStream rest(m.GetPayload() + 1, m.GetPayloadSize() - 1);
    m_callbacks.connectionResult(0, m.GetPayloadSize() > 1 ? &rest : nullptr, false);
  }
}

void UGNetworkManager::ProcessLanDiscovery(const UGNetAddress& from, const NetMessage& m) {
  BitStream rest(m.GetPayload() + 1, m.GetPayloadSize() - 1);
  const BitStream* restPtr = m.GetPayloadSize() > 1 ? &rest : nullptr;
  if (m.GetPayload()[0] == 0) {
    if (m_callbacks.lanReply) m_callbacks.lanReply(from, restPtr);
    return;
  }
  // The query may come back to its sender, so the manager does not answer its own address.
  if (!m_respondToLan || SameAddress(from, m_localAddress) || !m_callbacks.lanRequest) return;
  BitStream reply;
  // The callback may return false to stay silent. The 0 marks this as an answer, so the receiver
  // does not answer it in turn.
  if (m_callbacks.lanRequest(from, restPtr, reply)) SendSystem(from, NET_MSG_LAN_DISCOVERY, 0, &reply);
}

}  // namespace NET
