/*
 * Carries one peer connection through handshake, established traffic and close. Handshake and
 * close messages go out at once and stay in members so that Update can resend them on a timer;
 * user messages, acknowledgements and statistics wait in queues until Flush packs them into
 * datagrams. A reliable message enters m_outstanding when queued, which limits how far sending may
 * run ahead, and m_waiting when first written, where it stays for resending until HandleAck
 * matches its channel and sequence number. Time-outs and failed sends end the connection through
 * End, which tells the application.
 */
#include "gamelib/net/transport/UGNetConnection.h"

#include <algorithm>
#include <new>

#include "gamelib/net/transport/NetChannelReliableBase.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTrace.h"
#include "gamelib/net/transport/UGNetworkManager.h"

namespace NET {
namespace {

constexpr int32_t kSystemChannel = static_cast<int32_t>(NetMessageHeader::MSG_SYSTEM_CHANNEL_ID);
constexpr uint32_t kMaxMessageSize = NetMessageHeader::MSG_MAX_MESSAGE_SIZE;
constexpr uint32_t kSendFragmentSize = NetMessageHeader::MSG_FRAGMENT_SIZE;

// The result indexes the three queues, so it must stay within 0 to 2; PRIORITY_CHANNEL_DEFAULT
// (4), for example, becomes PRIORITY_LOW (2).
uint32_t ClampPriority(EPacketPriority p) { return p > PRIORITY_LOW ? PRIORITY_LOW : p; }

}  // namespace

UGNetConnection::UGNetConnection(UGNetworkManager* manager)
    : m_manager(manager), m_controlSequence(NetRandom() % NetMessageHeader::MSG_SEQUENCE_NUMBERS) {
  CreateChannels();
}

UGNetConnection::~UGNetConnection() = default;

// Builds one channel object per configured channel, at the index that messages carry. A channel
// without settings or with an unknown flag gets a null entry so that later channels keep their
// index. A failed creation or allocation is not thrown on but clears m_usable.
void UGNetConnection::CreateChannels() {
  m_channels.clear();
  m_usable = true;
  if (!m_manager) return;
  const uint32_t count = m_manager->GetChannelCount();
  try {
    m_channels.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const NetChannelSettings* s = m_manager->GetChannel(i);
      NetSharedPtr<NetChannelBase> channel;
      if (s && s->m_channelFlag <= CHANNEL_ORDERED) {
        channel = NetSharedPtr<NetChannelBase>(NetChannelBase::Create(*s, i, this));
        if (!channel) m_usable = false;
      }
      m_channels.push_back(channel);
    }
  } catch (const std::bad_alloc&) {
    m_usable = false;
  }
}

NetChannelBase* UGNetConnection::GetChannelObject(uint32_t index) const {
  return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

// One counter numbers the handshake, ping, statistics and close messages, apart from the counters
// of the user channels. It is raised before use and wraps to 0 at MSG_SEQUENCE_NUMBERS.
int32_t UGNetConnection::NextControlSequence() {
  m_controlSequence = (m_controlSequence + 1u) % NetMessageHeader::MSG_SEQUENCE_NUMBERS;
  return static_cast<int32_t>(m_controlSequence);
}

bool UGNetConnection::BuildControl(NetMessage& out, ENetMessageType type, int32_t sequence, const uint8_t* bytes,
                                   uint32_t length) {
  NetMessageHeader h;
  h.m_type = type;
  h.m_channel = kSystemChannel;
  h.m_sequence = sequence;
  h.m_priority = PRIORITY_HIGH;
  out.SetMessageHeader(h);
  // The bytes are duplicated because callers pass stack buffers, while the stored handshake and
  // close messages are sent again long after those are gone.
  return out.SetPayload(bytes, length, NetMessage::COPY_DUPLICATE);
}

bool UGNetConnection::SendNow(const NetMessage& message) {
  return m_manager && m_manager->SendMessageNow(message, m_address, this);
}

// Sends the same message with its old sequence number. The timer restarts first, so Update waits a
// full interval again, and the attempt counts even if the send fails.
bool UGNetConnection::ResendStored(NetMessage& stored) {
  stored.StartTimer();
  stored.IncrementNumresends();
  return SendNow(stored);
}

// ---------------------------------------------------------------- handshake

ENetworkResult UGNetConnection::Connect(const UGNetAddress& address, const BitStream* request) {
  const uint32_t requestBytes = request ? request->GetByteSize() : 0;
  // An oversized request is refused before anything changes, so a failure here leaves address,
  // role and state as they were.
  if (requestBytes > MAX_REQUEST_BYTES) return NET_RESULT_FAILED;
  m_address = address;
  m_role = REQUEST_CONNECTING;
  m_state = CONNECTION_STATE_CONNECTING;
  uint8_t payload[NetMessageHeader::MSG_MAX_PAYLOAD];
  payload[0] = CONTROL_REQUEST_CONNECTION;
  if (requestBytes) std::memcpy(payload + 1, request->GetReadBuffer(), requestBytes);
  const uint8_t initial = CONTROL_REQUEST_INITIAL;
  // Both messages are built now, though the connection request goes out only once
  // SendConnectionRequest is called. It takes the lower number: from a counter at 10 it gets 11
  // and the initial request, sent first, gets 12.
  if (!BuildControl(m_connectionRequest, NET_MSG_CONNECTION, NextControlSequence(), payload, requestBytes + 1) ||
      !BuildControl(m_initialRequest, NET_MSG_CONNECTION, NextControlSequence(), &initial, 1)) {
    m_state = CONNECTION_STATE_DISCONNECTED;
    return NET_RESULT_FAILED;
  }
  m_lastStep = CONTROL_REQUEST_INITIAL;
  m_initialRequest.StartTimer();
  return SendNow(m_initialRequest) ? NET_RESULT_IN_PROGRESS : NET_RESULT_FAILED;
}

bool UGNetConnection::Accept(const UGNetAddress& address) {
  m_address = address;
  // Any machine id that came with the address is dropped, so an accepted connection starts with id
  // 0.
  m_address.SetUID(0);
  m_role = REQUEST_ACCEPTING;
  m_state = CONNECTION_STATE_CONNECTING;
  const uint8_t ack = CONTROL_ACK_REQUEST_INITIAL;
  if (!BuildControl(m_initialAck, NET_MSG_CONNECTION, NextControlSequence(), &ack, 1)) return false;
  m_lastStep = CONTROL_ACK_REQUEST_INITIAL;
  m_initialAck.StartTimer();
  // The send result is ignored because Update repeats the message once HANDSHAKE_RESEND_MS has
  // passed.
  SendNow(m_initialAck);
  return true;
}

// Repeats the stored acknowledgement on demand. Neither its timer nor its resend count changes, so
// these extra sends do not use up the attempts that Update allows.
void UGNetConnection::ResendInitialAck() {
  if (m_role == REQUEST_ACCEPTING && m_initialAck.GetMessageType() == NET_MSG_CONNECTION) SendNow(m_initialAck);
}

void UGNetConnection::ResendAcceptance() {
  if (m_role == REQUEST_ACCEPTING && m_acceptance.GetMessageType() == NET_MSG_CONNECTION) SendNow(m_acceptance);
}

// Moves the connecting side from the initial request to the connection request. Calls in another
// role, state or step do nothing, so a late or repeated trigger cannot set the handshake back.
void UGNetConnection::SendConnectionRequest() {
  if (m_role != REQUEST_CONNECTING || m_state != CONNECTION_STATE_CONNECTING) return;
  if (m_lastStep != CONTROL_REQUEST_INITIAL && m_lastStep != CONTROL_REQUEST_CONNECTION) return;
  // The count is cleared only on entering this step. A repeated call restarts the timer but keeps
  // the count, so Update's resend limit still holds.
  if (m_lastStep == CONTROL_REQUEST_INITIAL) m_connectionRequest.ClearNumresends();
  m_lastStep = CONTROL_REQUEST_CONNECTION;
  m_connectionRequest.StartTimer();
  SendNow(m_connectionRequest);
}

// A reply that is too long is cut to MAX_REQUEST_BYTES and still sent. The state stays CONNECTING
// until Establish runs, and Update has no resend for this step: ResendAcceptance repeats the
// message when called.
bool UGNetConnection::SendAcceptance(const BitStream& reply) {
  uint8_t payload[NetMessageHeader::MSG_MAX_PAYLOAD];
  payload[0] = CONTROL_CONNECTION_ACCEPTED;
  uint32_t n = reply.GetByteSize();
  if (n > MAX_REQUEST_BYTES) {
    NetTrace("UGNetConnection::SendAcceptance: reply of %u bytes cut\n", n);
    n = MAX_REQUEST_BYTES;
  }
  if (n) std::memcpy(payload + 1, reply.GetReadBuffer(), n);
  if (!BuildControl(m_acceptance, NET_MSG_CONNECTION, NextControlSequence(), payload, n + 1)) return false;
  m_lastStep = CONTROL_CONNECTION_ACCEPTED;
  SendNow(m_acceptance);
  return true;
}

bool UGNetConnection::Establish(bool connectingSide, const uint8_t* reply, uint32_t replyLength) {
  // Each side may be established only by its own kind of event, so an acceptance that reaches the
  // accepting side changes nothing.
  if (connectingSide != (m_role == REQUEST_CONNECTING)) return false;
  if (m_state == CONNECTION_STATE_CONNECTED) {
    NetTrace("UGNetConnection::EnableConnection: already connected\n");
    return true;
  }
  // A connection that has already ended is reported as handled but not revived.
  if (m_state == CONNECTION_STATE_DISCONNECTED) return true;
  m_state = CONNECTION_STATE_CONNECTED;
  m_lastStep = CONTROL_NONE;
  m_connectionRequest.ClearNumresends();
  m_initialRequest.ClearNumresends();
  m_acceptance.ClearNumresends();
  m_initialAck.ClearNumresends();
  m_stats.Reset();
  m_sendParams.Reset();
  const NetCallbacks& cb = m_manager->GetCallbacks();
  if (connectingSide) {
    if (cb.connectionResult) {
      BitStream replyStream(reply, replyLength);
      // The connecting side reports id 0 because the application answers with the peer's machine
      // id; an answer of 0 keeps the id already stored. An empty reply is passed as null. The
      // accepting side, below, passes the id it already holds.
      const uint64_t id = cb.connectionResult(0, reply && replyLength ? &replyStream : nullptr, true);
      if (id) m_address.SetUID(id);
    }
  } else if (cb.connectionResult) {
    cb.connectionResult(m_address.GetUID(), nullptr, true);
  }
  return true;
}

// ---------------------------------------------------------------- per frame

ENetworkResult UGNetConnection::Update() {
  // NET_RESULT_DONE comes back both for an established connection and for one that has just ended,
  // so a caller must read the state to tell them apart.
  switch (m_state) {
    case CONNECTION_STATE_CONNECTING: {
      if (m_role == REQUEST_CONNECTING &&
          (m_lastStep == CONTROL_REQUEST_INITIAL || m_lastStep == CONTROL_REQUEST_CONNECTION)) {
        NetMessage& stored = m_lastStep == CONTROL_REQUEST_INITIAL ? m_initialRequest : m_connectionRequest;
        const uint32_t limit =
            m_lastStep == CONTROL_REQUEST_INITIAL ? INITIAL_REQUEST_RESENDS : CONNECTION_REQUEST_RESENDS;
        if (stored.TimeElapsedMilliSec() > HANDSHAKE_RESEND_MS) {
          // The count is tested before it is raised, so a limit of 3 allows resends at counts 0,
          // 1, 2 and 3, four in all; the next expiry ends the attempt.
          if (stored.GetNumResends() > limit) {
            End(DISCONNECTION_TIMEOUT);
            return NET_RESULT_DONE;
          }
          ResendStored(stored);
        }
      } else if (m_role == REQUEST_ACCEPTING && m_lastStep == CONTROL_ACK_REQUEST_INITIAL) {
        if (m_initialAck.TimeElapsedMilliSec() > HANDSHAKE_RESEND_MS) {
          if (m_initialAck.GetNumResends() > INITIAL_ACK_RESENDS) {
            m_state = CONNECTION_STATE_DISCONNECTED;  // the peer never asked: nobody to tell
            return NET_RESULT_DONE;
          }
          // A send failure here also ends the connection without a callback, since End is not used
          // on this path.
          if (!ResendStored(m_initialAck)) m_state = CONNECTION_STATE_DISCONNECTED;
        }
      }
      return NET_RESULT_IN_PROGRESS;
    }
    case CONNECTION_STATE_CONNECTED:
      m_sendParams.Update();
      m_stats.Update();
      // The silence check comes before dropping, pinging and statistics, so a connection that
      // times out sends nothing more.
      if (m_stats.GetLastAliveDelta() >= m_manager->GetSilenceTimeoutSec()) {
        End(DISCONNECTION_TIMEOUT);
        return NET_RESULT_DONE;
      }
      DropStaleMessages();
      if (m_stats.NeedToResendPing()) SendPing();
      if (m_stats.NeedToResendStats()) QueueStatistics();
      return NET_RESULT_DONE;
    case CONNECTION_STATE_DISCONNECTING:
      if (m_closeRole == CLOSE_ASKED_HERE) {
        if (m_closeRequest.TimeElapsedMilliSec() <= CLOSE_RESEND_MS) return NET_RESULT_IN_PROGRESS;
        // The request is repeated exactly CLOSE_RESENDS times. If the peer still has not answered
        // after one more interval, the connection counts as closed anyway.
        if (m_closeRequest.GetNumResends() < CLOSE_RESENDS) {
          ResendStored(m_closeRequest);
          return NET_RESULT_IN_PROGRESS;
        }
        End(DISCONNECTION_CLOSED);
        return NET_RESULT_DONE;
      }
      if (m_age.TimeElapsedMilliSec() > LINGER_MS) {
        End(DISCONNECTION_CLOSED);
        return NET_RESULT_DONE;
      }
      return NET_RESULT_IN_PROGRESS;
    default:
      return NET_RESULT_DONE;
  }
}

// Ends the connection and reports it at most once: the state changes before the callback runs, so
// a callback that gets back here returns at the first line.
void UGNetConnection::End(EDisconnectionReason reason) {
  if (m_state == CONNECTION_STATE_DISCONNECTED) return;
  // This must be read before the state is overwritten. A failed attempt to connect is reported as
  // a negative connectionResult, without the reason, and not as a disconnection of a peer that was
  // never connected.
  const bool pendingConnect = m_role == REQUEST_CONNECTING && m_state == CONNECTION_STATE_CONNECTING;
  m_state = CONNECTION_STATE_DISCONNECTED;
  const NetCallbacks& cb = m_manager->GetCallbacks();
  if (pendingConnect) {
    if (cb.connectionResult) cb.connectionResult(m_address.GetUID(), nullptr, false);
  } else if (cb.disconnected) {
    cb.disconnected(m_address.GetUID(), reason);
  }
}

// Discards queued, waiting and outstanding messages and all channel state together, since their
// sequence numbers refer to each other. State, address, control counter and stored handshake
// messages are kept.
void UGNetConnection::Clear() {
  m_stats.Reset();
  m_sendParams.Reset();
  for (Queue& q : m_queues) q.clear();
  m_waiting.clear();
  for (auto& o : m_outstanding) o.clear();
  m_reassemblyBytes = 0;  // the channels holding it are made anew
  m_resendCursor = 0;
  m_role = REQUEST_NONE;
  m_closeRole = CLOSE_NONE;
  m_lastStep = CONTROL_NONE;
  CreateChannels();
}

// ---------------------------------------------------------------- keep-alive and statistics

void UGNetConnection::SendPing() {
  // The payload is a ping flag, an unused sequence field, four filler bits, this side's clock and
  // its count of packets sent. HandlePing reads the fields in the same order and width, so both
  // must change together.
  BitStream p;
  p.WriteBit(true);
  p.WriteIntBits(uint32_t(0), NetMessageHeader::MSG_SIZE_SEQUENCE);
  p.WriteIntBits(uint8_t(0), 4);
  p.WriteUInt32(m_stats.TimeElapsedMilliSec());
  p.WriteUInt32(m_stats.GetTotalStatistics().packetsSent);
  NetMessage ping;
  if (BuildControl(ping, NET_MSG_PING, NextControlSequence(), p.GetReadBuffer(), p.GetByteSize())) SendNow(ping);
  // This is noted even if the ping could not be built or sent, so the next attempt waits for its
  // normal time and is not made every frame.
  m_stats.PingWasSent();
}

void UGNetConnection::HandlePing(const NetMessage& message) {
  // Ping and pong have the same fixed layout, so any other length is ignored before parsing.
  if (message.GetPayloadSize() != NetMessageHeader::MSG_PING_HEADER) return;
  BitStream p(message.GetPayload(), message.GetPayloadSize());
  const bool isPing = p.ReadBit();
  const uint32_t echoed = p.ReadIntBits(NetMessageHeader::MSG_SIZE_SEQUENCE);
  (void)echoed;
  p.ReadIntBits(uint32_t(4));
  const uint32_t clock = p.ReadUInt32();
  const uint32_t packets = p.ReadUInt32();
  if (p.HasError() || m_state != CONNECTION_STATE_CONNECTED) return;
  if (isPing) {
    // A ping only feeds the loss estimate, from the peer's packet count and clock. Round-trip time
    // is measured on the side that gets the pong.
    m_stats.UpdateLoss(packets, clock);
    BitStream pong;
    pong.WriteBit(false);
    pong.WriteIntBits(uint32_t(message.GetSequenceNumber()), NetMessageHeader::MSG_SIZE_SEQUENCE);
    pong.WriteIntBits(uint8_t(0), 4);
    // The peer's clock goes back unchanged, so the peer subtracts two readings of its own clock
    // and the machines need no common time.
    pong.WriteUInt32(clock);
    pong.WriteUInt32(0);
    NetMessage reply;
    if (BuildControl(reply, NET_MSG_PING, NextControlSequence(), pong.GetReadBuffer(), pong.GetByteSize())) {
      SendNow(reply);
    }
    return;
  }
  // A ping stamped 5000 whose pong is read at 5080 gives 80 ms. The unsigned subtraction stays
  // right if the millisecond counter wraps in between.
  const uint32_t rtt = m_stats.TimeElapsedMilliSec() - clock;
  m_stats.UpdatePing(rtt);
  m_stats.UpdateRtt(rtt);
  m_manager->GetTotals().UpdatePing(rtt);
  m_manager->GetTotals().UpdateRtt(rtt);
  // The send budget is derived after this sample has gone into the statistics, and the rate it
  // yields is then recorded there.
  m_sendParams.UpdateSendParameters(m_stats.GetEstimatedRTT(), m_stats.GetLoss());
  m_stats.SetBps(m_sendParams.GetMaxBytesPerSecond());
}

void UGNetConnection::QueueStatistics() {
  uint8_t record[UGNetStatistics::WIRE_SIZE];
  m_stats.GetLastCompleteStatistics().Serialize(record);
  NetMessage m;
  if (BuildControl(m, NET_MSG_STATISTICS, NextControlSequence(), record, sizeof(record))) {
    // The record travels in a queue, unlike a ping, so it is marked to keep DropStaleMessages from
    // removing it. If the pool is full the record is skipped, and the next one follows at its
    // usual time.
    m.SetDiscardable(false);
    m.StartTimer();
    try {
      m_queues[PRIORITY_HIGH].push_back(m);
    } catch (const std::bad_alloc&) {
    }
  }
  m_stats.StatsWereSent();
}

void UGNetConnection::HandleNewStatistics(const NetMessage& message) {
  if (m_state != CONNECTION_STATE_CONNECTED) return;
  UGNetStatistics record;
  if (record.Deserialize(message.GetPayload(), message.GetPayloadSize())) m_stats.NewRemoteStats(record);
}

// ---------------------------------------------------------------- close

ENetworkResult UGNetConnection::Disconnect(bool immediate) {
  m_closeRole = CLOSE_ASKED_HERE;
  if (immediate) {
    // The application asked for this close, so it gets no callback. With the state already
    // DISCONNECTED, a later End does nothing either.
    m_state = CONNECTION_STATE_DISCONNECTED;
    const uint8_t kind = CLOSE_IMMEDIATE;
    NetMessage m;
    if (BuildControl(m, NET_MSG_CLOSE, NextControlSequence(), &kind, 1)) SendNow(m);
    return NET_RESULT_DONE;
  }
  m_state = CONNECTION_STATE_DISCONNECTING;
  const uint8_t kind = CLOSE_REQUEST;
  if (!BuildControl(m_closeRequest, NET_MSG_CLOSE, NextControlSequence(), &kind, 1)) return NET_RESULT_FAILED;
  m_closeRequest.StartTimer();
  return SendNow(m_closeRequest) ? NET_RESULT_IN_PROGRESS : NET_RESULT_FAILED;
}

void UGNetConnection::HandleClose(uint8_t kind) {
  const NetCallbacks& cb = m_manager->GetCallbacks();
  switch (kind) {
    case CLOSE_IMMEDIATE:
      m_state = CONNECTION_STATE_DISCONNECTED;
      if (cb.disconnected) cb.disconnected(m_address.GetUID(), DISCONNECTION_CLOSED);
      break;
    case CLOSE_REQUEST: {
      // The application is not told yet: the connection lingers in this state until Update ends it
      // through End. The acknowledgement is sent once, and again for each repeated request.
      m_state = CONNECTION_STATE_DISCONNECTING;
      m_closeRole = CLOSE_ASKED_BY_PEER;
      const uint8_t ack = CLOSE_ACK;
      NetMessage m;
      if (BuildControl(m, NET_MSG_CLOSE, NextControlSequence(), &ack, 1)) SendNow(m);
      break;
    }
    case CLOSE_ACK:
      // An acknowledgement ends the connection only if this side asked for the close.
      if (m_state == CONNECTION_STATE_DISCONNECTING && m_closeRole == CLOSE_ASKED_HERE) {
        m_state = CONNECTION_STATE_DISCONNECTED;
      }
      if (cb.disconnected) cb.disconnected(m_address.GetUID(), DISCONNECTION_CLOSED);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- receiving

bool UGNetConnection::HandleIncomingMessage(const NetMessage& message) {
  if (m_state != CONNECTION_STATE_CONNECTED) {
    NetTrace("UGNetConnection::HandleIncomingMessag invalid state: %d", static_cast<int>(m_state));
    // True means handled: a message that arrives outside the connected state is dropped, not
    // reported as an error. False is kept for a missing channel or a rejected message.
    return true;
  }
  m_stats.MessagesReceived(1);
  m_manager->GetTotals().MessagesReceived(1);
  const int32_t c = message.GetChannelID();
  NetSharedPtr<NetChannelBase> channel;  // kept alive even if the application clears the connection
  if (c >= 0 && uint32_t(c) < m_channels.size()) channel = m_channels[uint32_t(c)];
  if (!channel) return false;
  const bool reliable = channel->GetChannelSettings().IsReliable();
  const ENetMessageHandleResult r = channel->HandleIncomingMessage(message);
  // Acknowledge what was kept (now or before); a rejected message is not
  // acknowledged, so the sender sends it again instead of it being lost.
  if (reliable && r != MSG_HANDLE_REJECTED) QueueAck(c, message.GetSequenceNumber());
  return r != MSG_HANDLE_REJECTED;
}

void UGNetConnection::DeliverToApplication(uint64_t from, uint32_t channelId, BitStream& payload) {
  const NetCallbacks& cb = m_manager->GetCallbacks();
  if (cb.messageReceived) cb.messageReceived(from, channelId, payload);
}

// Queues the payload on the target's own connection, with destination 0 and this peer's id as
// origin. A nonzero id makes it a NET_MSG_USER_RELAYED message, so the target sees who sent it and
// not just who passed it on.
bool UGNetConnection::ForwardToMachine(uint64_t to, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                                       const uint8_t* payload, uint32_t length) {
  AbstractNetworkManager::ConnectionPtr target = m_manager->FindConnectionByUid(to);
  if (!target || target->GetConnectionState() != CONNECTION_STATE_CONNECTED) {
    m_manager->SetLastError(NET_ERROR_NO_SUCH_PEER);
    return false;
  }
  return target->MessageSendBytes(payload, length, channel, priority, flags, 0, false, m_address.GetUID());
}

bool UGNetConnection::BroadcastOnBehalf(uint32_t channel, EPacketPriority priority, ESendFlags flags,
                                        const uint8_t* payload, uint32_t length) {
  return m_manager->BroadcastOnBehalf(m_address.GetUID(), channel, priority, flags, payload, length);
}

bool UGNetConnection::MayRelayFrom(uint64_t origin) const {
  // A relayed message names its origin in its header. Never believe a
  // peer that claims to speak for this machine, for no machine, or for a
  // peer that has its own connection here.
  if (origin == 0 || origin == m_manager->GetLocalAddr().GetUID()) return false;
  if (origin == m_address.GetUID()) return true;
  AbstractNetworkManager::ConnectionPtr direct = m_manager->FindConnectionByUid(origin);
  // An origin with no connection here can only be heard through a relay, so it is accepted; one
  // that has its own connection must use that one.
  return !direct || direct.get() == this;
}

// ---------------------------------------------------------------- sending

bool UGNetConnection::IsReliableChannel(int32_t channel) const {
  // Control messages are never put in m_waiting: those that need repeating have their own stored
  // copy and timer.
  if (channel == kSystemChannel || channel < 0) return false;
  const NetChannelSettings* s = m_manager->GetChannel(uint32_t(channel));
  return s && s->IsReliable();
}

bool UGNetConnection::MessageSend(const BitStream& stream, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                                  uint64_t destination, bool broadcast, uint64_t origin) {
  return MessageSendBytes(stream.GetReadBuffer(), stream.GetByteSize(), channel, priority, flags, destination,
                          broadcast, origin);
}

bool UGNetConnection::MessageSendBytes(const uint8_t* bytes, uint32_t length, uint32_t channel,
                                       EPacketPriority priority, ESendFlags flags, uint64_t destination,
                                       bool broadcast, uint64_t origin) {
  const NetChannelSettings* settings = m_manager->GetChannel(channel);
  NetChannelBase* channelObject = GetChannelObject(channel);
  // Channel numbers stop at 31 because TakeFromQueue keeps its held-back channels as bits of a
  // 32-bit mask.
  if (!settings || !channelObject || channel > 31) return false;
  // The flags are resolved first because the channel's default may itself be SEND_FLAGS_IMMEDIATE,
  // which then overrides any priority with PRIORITY_HIGH.
  if (flags == SEND_FLAGS_CHANNEL_DEFAULT) flags = settings->m_sendFlags;
  if (priority == PRIORITY_CHANNEL_DEFAULT) priority = settings->m_priority;
  if (flags == SEND_FLAGS_IMMEDIATE) priority = PRIORITY_HIGH;
  const uint32_t queue = ClampPriority(priority);
  const bool droppable = !settings->IsReliable() && flags != SEND_FLAGS_NOT_DROPPABLE;

  NetMessageHeader h;
  h.m_channel = static_cast<int32_t>(channel);
  h.m_priority = static_cast<EPacketPriority>(queue);
  // The first matching case wins: another machine as destination, then broadcast, then relaying
  // for an origin. Naming this very peer as destination needs no forwarding, so it falls through
  // to the later cases.
  if (destination != 0 && destination != m_address.GetUID()) {
    h.m_type = NET_MSG_USER_FORWARD;
    h.m_machineId = destination;
  } else if (broadcast) {
    h.m_type = NET_MSG_USER_BROADCAST;
  } else if (origin != 0) {
    h.m_type = NET_MSG_USER_RELAYED;
    h.m_machineId = origin;
  } else {
    h.m_type = NET_MSG_USER;
  }
  if (length && !bytes) return false;

  // The counter and both queue lengths are saved so that a failure halfway through a long message
  // can be undone exactly.
  const uint32_t savedCounter = channelObject->PeekOutgoingSequenceNumber();
  NetDeque<Outstanding>& outstanding = m_outstanding[channel];
  const size_t outstandingBefore = outstanding.size();
  const bool windowed = settings->IsReliable();
  // Only a message that fits in one piece uses the immediate queue. A longer one with the same
  // flag goes to the high-priority queue, so its fragments do not hold up other immediate
  // messages.
  Queue& target = (flags == SEND_FLAGS_IMMEDIATE && length <= NetMessageHeader::MSG_MAX_DEFAULT_PAYLOAD_SIZE)
                      ? m_immediate
                      : m_queues[queue];
  const size_t before = target.size();
  bool ok = true;
  try {
    if (length > NetMessageHeader::MSG_MAX_DEFAULT_PAYLOAD_SIZE) {
      // Rounds up: with a fragment size of 1000, a message of 2010 bytes gives three pieces of
      // 1000, 1000 and 10. Too many pieces are refused before any number is taken, so there is
      // nothing to undo.
      const uint32_t count = (length + kSendFragmentSize - 1) / kSendFragmentSize;
      if (count > NetMessage::MAX_FRAGMENTS) return false;
      for (uint32_t i = 0; i < count && ok; ++i) {
        const uint32_t piece = i + 1 < count ? kSendFragmentSize : length - i * kSendFragmentSize;
        NetMessageHeader ph = h;
        // Each fragment has its own sequence number, so on a reliable channel it is acknowledged
        // and resent alone.
        ph.m_sequence = static_cast<int32_t>(channelObject->ProduceOutgoingSequenceNumber());
        if (windowed) outstanding.push_back({ph.m_sequence, false});
        NetMessage m(ph, bytes + i * kSendFragmentSize, piece, NetMessage::COPY_DUPLICATE);
        m.SetFragmentNum(static_cast<uint8_t>(i), static_cast<uint8_t>(count));
        m.SetDiscardable(droppable);
        m.StartTimer();
        // A payload that could not be stored shows up as a wrong size, not as an exception, so it
        // is tested here and undone like a failed allocation.
        ok = m.GetPayloadSize() == piece;
        if (ok) target.push_back(m);
      }
    } else {
      h.m_sequence = static_cast<int32_t>(channelObject->ProduceOutgoingSequenceNumber());
      if (windowed) outstanding.push_back({h.m_sequence, false});
      NetMessage m(h, bytes, length, NetMessage::COPY_DUPLICATE);
      m.SetDiscardable(droppable);
      m.StartTimer();
      ok = m.GetPayloadSize() == length;
      if (ok) target.push_back(m);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    // The pool is full: take back what was queued so that no partial
    // message and no gap in the sequence numbers reaches the peer.
    while (target.size() > before) target.pop_back();
    while (outstanding.size() > outstandingBefore) outstanding.pop_back();
    channelObject->RestoreOutgoingSequenceNumber(savedCounter);
    NetTrace("UGNetConnection::MessageSend: networking pool exhausted\n");
    return false;
  }
  return true;
}

// The acknowledgement carries the channel and number of the message it confirms and no payload. If
// it cannot be queued, the peer resends the message, and that duplicate is acknowledged in turn.
bool UGNetConnection::QueueAck(int32_t channel, int32_t sequence) {
  NetMessageHeader h;
  h.m_type = NET_MSG_ACK;
  h.m_channel = channel;
  h.m_sequence = sequence;
  h.m_priority = PRIORITY_HIGH;
  NetMessage ack(h, nullptr, 0, NetMessage::COPY_REFERENCE);
  ack.StartTimer();
  try {
    m_queues[PRIORITY_HIGH].push_back(ack);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void UGNetConnection::HandleAck(const NetMessage& message) {
  const int32_t c = message.GetChannelID();
  if (c < 0 || uint32_t(c) >= m_manager->GetChannelCount() || message.GetPayloadSize() != 0) return;
  m_stats.AcksReceived(1);
  m_manager->GetTotals().AcksReceived(1);
  const int32_t s = message.GetSequenceNumber();
  AcknowledgeOutstanding(c, s);
  for (size_t i = 0; i < m_waiting.size(); ++i) {
    NetMessage& w = m_waiting[i];
    if (w.GetMessageType() == NET_MSG_NONE || w.GetChannelID() != c || w.GetSequenceNumber() != s) continue;
    // The entry is only marked, so the positions behind it, and with them m_resendCursor, stay
    // valid. Marked entries are removed once they reach the front.
    w.SetMessageType(NET_MSG_NONE);
    if (i == 0) {
      uint32_t removed = 0;
      while (!m_waiting.empty() && m_waiting.front().GetMessageType() == NET_MSG_NONE) {
        m_waiting.pop_front();
        ++removed;
      }
      // The cursor moves along with the entries: with a cursor at 5 and 3 entries removed it
      // becomes 2, which is the same message as before.
      m_resendCursor = m_resendCursor > removed ? m_resendCursor - removed : 0;
    }
    return;
  }
}

// Looks only at the front of each queue, where the oldest message is. A message that may not be
// dropped therefore shields those behind it until it has been sent.
void UGNetConnection::DropStaleMessages() {
  while (!m_immediate.empty() && m_immediate.front().IsDiscardable() &&
         m_immediate.front().TimeElapsedMilliSec() > REALTIME_DROP_MS) {
    NetTrace("Dropped realtime message. Elapsed: %u\n", m_immediate.front().TimeElapsedMilliSec());
    m_immediate.pop_front();
    m_stats.MessagesDropped(1);
  }
  for (Queue& q : m_queues) {
    while (!q.empty() && q.front().IsDiscardable() && q.front().TimeElapsedMilliSec() > STANDARD_DROP_MS) {
      NetTrace("Dropped standard message\n");
      q.pop_front();
      m_stats.MessagesDropped(1);
    }
  }
}

// Messages in m_waiting are not counted, so zero means that everything was written once, not that
// everything was acknowledged.
uint32_t UGNetConnection::GetPendingOutgoingMsgCount() const {
  return static_cast<uint32_t>(m_immediate.size() + m_queues[0].size() + m_queues[1].size() + m_queues[2].size());
}

bool UGNetConnection::ReserveReassembly(uint32_t bytes) {
  const NetworkParams& p = m_manager->GetParams();
  // The sum is made in 64 bits so that a huge request cannot wrap round and pass the limit.
  if (uint64_t(m_reassemblyBytes) + bytes > p.reassemblyPerConnection) return false;
  const size_t pool = NetMemoryManager::GetPoolSize();
  const size_t used = NetMemoryManager::GetUsedSize();
  // A pool size of 0 skips this test. Otherwise the reserve must stay free: with a pool of 1000,
  // 700 used and a reserve of 200, a request for 100 passes and one for 101 does not.
  if (pool && used + bytes + p.reassemblyPoolReserve > pool) return false;
  m_reassemblyBytes += bytes;
  return true;
}

void UGNetConnection::ReleaseReassembly(uint32_t bytes) {
  // Clear sets the count to 0 by itself, so a release that comes later stops at 0 and does not
  // wrap.
  m_reassemblyBytes = m_reassemblyBytes > bytes ? m_reassemblyBytes - bytes : 0;
}

uint32_t UGNetConnection::GetChannelReassemblyBudget() const { return m_manager->GetParams().reassemblyPerChannel; }

bool UGNetConnection::InSendWindow(const NetMessage& m) const {
  const int32_t c = m.GetChannelID();
  if (m.GetMessageType() == NET_MSG_ACK || c < 0 || c > 31 || m_outstanding[c].empty()) return true;
  // The outstanding numbers of a channel are consecutive from the oldest,
  // so the distance counts forward from it (it may exceed half the
  // number space when a long burst is queued).
  const uint32_t d =
      uint32_t(m.GetSequenceNumber() - m_outstanding[c].front().sequence) & (NetChannelBase::MAX_SEQUENCE_NUMBER - 1);
  // The distance survives the wrap: in a space of 2048 numbers, with 2040 the oldest and 5 the
  // message, it is 13. The mask needs the size of that space to be a power of two.
  return d < uint32_t(NetChannelReliableBase::HALF_WINDOW_SIZE);
}

void UGNetConnection::AcknowledgeOutstanding(int32_t channel, int32_t sequence) {
  if (channel < 0 || channel > 31) return;
  NetDeque<Outstanding>& o = m_outstanding[channel];
  // Only the window can be in flight; a late repeat of an old number must
  // not mark a queued message 2048 numbers on.
  const size_t n = std::min<size_t>(o.size(), NetChannelReliableBase::HALF_WINDOW_SIZE);
  // Acknowledgements may come out of order. With 7, 8 and 9 outstanding, one for 8 only marks it;
  // one for 7 then removes both and moves the window on to 9.
  for (size_t i = 0; i < n; ++i) {
    if (o[i].sequence == sequence && !o[i].acknowledged) {
      o[i].acknowledged = true;
      break;
    }
  }
  while (!o.empty() && o.front().acknowledged) o.pop_front();
}

bool UGNetConnection::TakeFromQueue(Queue& q, uint32_t space, NetMessage& out) {
  // Messages held back by their channel's window are passed over; the
  // first one that may go is taken if it fits (a message that does not fit
  // keeps its place, and what follows it waits too). Once a message of a
  // channel is held back, the later ones of that channel are too: this
  // also keeps a burst longer than the number space from looking close.
  uint32_t held = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    NetMessage& m = q[i];
    const int32_t c = m.GetChannelID();
    // Acknowledgements get no bit, so a held-back channel never delays them; the peer needs them
    // to move its own window.
    const uint32_t bit = c >= 0 && c <= 31 && m.GetMessageType() != NET_MSG_ACK ? 1u << c : 0u;
    if (held & bit) continue;
    if (!InSendWindow(m)) {
      held |= bit;
      continue;
    }
    if (m.GetEstimatedSerializedSize() > space) return false;
    // The content is moved out before the erase, which would otherwise destroy it.
    out.TransferOwnership(m);
    q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

// Immediate messages come first. Otherwise a draw below 4 starts at the high queue, and a second
// draw below 6 at medium, else low. With a weight sum of 10 that is about 40, 36 and 24 percent,
// so a busy high queue cannot starve the others.
bool UGNetConnection::TakeNextMessage(uint32_t space, NetMessage& out) {
  if (TakeFromQueue(m_immediate, space, out)) return true;
  uint32_t start = 0;
  if (NetRandom() % m_weightSum >= 4) {
    start = 1;
    if (NetRandom() % m_weightSum >= 6) start = 2;
  }
  // If the chosen queue has nothing that can go, the others are tried in turn: starting at 2, the
  // order is 2, 0, 1.
  for (uint32_t k = 0; k < 3; ++k) {
    if (TakeFromQueue(m_queues[(start + k) % 3], space, out)) return true;
  }
  return false;
}

// Searches m_waiting in a circle from just behind the last resend, so entries near the front do
// not take every turn. Returns an index into m_waiting, or -1 if nothing is both due and small
// enough for the space.
int32_t UGNetConnection::FindDueResend(uint32_t space) {
  const size_t n = m_waiting.size();
  if (n == 0) return -1;
  const uint32_t timeout = m_stats.GetResendTimeoutInterval();
  if (m_resendCursor >= n) m_resendCursor = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (m_resendCursor + k) % n;
    NetMessage& w = m_waiting[i];
    if (w.GetMessageType() == NET_MSG_NONE || w.GetEstimatedSerializedSize() > space) continue;
    // From a count of 2 on, the wait doubles: with a time-out of 200 ms an entry waits 200 ms at
    // counts 0 and 1, then 400 ms.
    const uint32_t due = w.GetNumResends() >= 2 ? 2u * timeout : timeout;
    if (w.TimeElapsedMilliSec() > due) {
      m_resendCursor = static_cast<uint32_t>(i + 1);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// Fills datagrams with due resends first and new messages after, until the packet, byte or time
// budget is spent. Resending stops for the rest of the call once nothing due fits. Afterwards
// NET_RESULT_IN_PROGRESS means that messages are still queued; those waiting for acknowledgement
// do not count.
ENetworkResult UGNetConnection::Flush() {
  const uint32_t pendingAtStart = GetPendingOutgoingMsgCount();
  m_stats.SetPendingMessages(pendingAtStart);
  m_stats.SetWaitingForAck(GetWaitingForAckCount());
  if (pendingAtStart == 0 && m_waiting.empty()) return NET_RESULT_DONE;
  int32_t packets = m_sendParams.GetPacketsPerFlush();
  int32_t bytes = m_sendParams.GetBytesPerFlush();
  if (packets <= 0 || bytes <= 0) return NET_RESULT_IN_PROGRESS;

  NetTimer timer;
  BitStream& w = m_manager->GetWriteStream();
  NetDatagram::Begin(w);
  uint32_t space = kMaxMessageSize - w.GetByteSize();
  bool resendPhase = true;
  UGNetStatisticsManager& totals = m_manager->GetTotals();

  while (packets > 0 && bytes > 0) {
    bool wrote = false;
    ENetMessageType writtenType = NET_MSG_NONE;
    if (resendPhase) {
      const int32_t due = FindDueResend(space);
      if (due >= 0) {
        NetMessage& entry = m_waiting[size_t(due)];
        // Only resends to a peer that is talking count: one that talks and
        // never acknowledges is lost; a silent one may be in a long frame,
        // and the silence time-out decides about it.
        if (m_stats.GetSilenceMilliSec() < PEER_TALKING_MS) entry.IncrementNumresends();
        if (entry.GetNumResends() > NetMessage::MSG_MAX_RESENDS) {
          End(DISCONNECTION_TIMEOUT);
          return NET_RESULT_DONE;
        }
        m_stats.ReliableMessageResent(1);
        totals.ReliableMessageResent(1);
        // The restart also keeps FindDueResend from picking the same entry again within this
        // flush.
        entry.StartTimer();
        wrote = entry.Serialize(&w);
        writtenType = entry.GetMessageType();
      } else {
        resendPhase = false;
      }
    }
    if (!resendPhase && !wrote) {
      NetMessage next;
      if (TakeNextMessage(space, next)) {
        if (IsReliableChannel(next.GetChannelID())) {
          // The resend time must run from this write and not from queueing, or a message that sat
          // long in its queue would be due again at once.
          next.StartTimer();
          if (next.GetMessageType() != NET_MSG_ACK) {
            try {
              m_waiting.push_back(next);
            } catch (const std::bad_alloc&) {
              // It could not be kept for resending: the peer may never get it.
              End(DISCONNECTION_SOCKET_ERROR);
              return NET_RESULT_FAILED;
            }
          }
        }
        wrote = next.Serialize(&w);
        writtenType = next.GetMessageType();
        if (!wrote) continue;  // a message that cannot be written is dropped
      }
    }
    if (wrote) {
      if (writtenType == NET_MSG_ACK) {
        m_stats.AcksSent(1);
        totals.AcksSent(1);
      } else {
        m_stats.MessagesSent(1);
        totals.MessagesSent(1);
      }
      // Stops at 0 because the unsigned difference would otherwise wrap to a huge space.
      space = w.GetByteSize() >= kMaxMessageSize ? 0 : kMaxMessageSize - w.GetByteSize();
      continue;
    }
    // Nothing more fits or nothing is left.
    if (GetPendingOutgoingMsgCount() == 0) break;
    // Nothing has been written although messages are pending, so they are held back by their
    // windows or do not fit. Going on would repeat the same pass without end.
    if (w.GetByteSize() <= 2) break;
    const uint32_t size = w.GetByteSize() + 4;
    if (!m_manager->SendDatagram(w, m_address, this)) {
      End(DISCONNECTION_SOCKET_ERROR);
      return NET_RESULT_FAILED;
    }
    packets -= 1;
    // The budget is checked before a datagram is filled, so the last one may take it below zero;
    // the signed type allows that.
    bytes -= static_cast<int32_t>(size);
    NetDatagram::Begin(w);
    space = kMaxMessageSize - w.GetByteSize();
    // The clock is read only after a send, so even a slow frame gets one full datagram out.
    if (timer.TimeElapsedMicroSec() > FLUSH_TIME_LIMIT_US) break;
  }
  // Sends the last, partly filled datagram when the loop ran out of messages. After a stop on
  // budget or time the stream has just been restarted and holds no message.
  if (w.GetByteSize() > 2) {
    if (!m_manager->SendDatagram(w, m_address, this)) {
      End(DISCONNECTION_SOCKET_ERROR);
      return NET_RESULT_FAILED;
    }
  }
  return GetPendingOutgoingMsgCount() ? NET_RESULT_IN_PROGRESS : NET_RESULT_DONE;
}

}  // namespace NET
