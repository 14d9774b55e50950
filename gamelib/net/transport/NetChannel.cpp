/*
 * Decides for each numbered message from a peer whether it is taken, then hands it on by its type.
 * Unreliable and reliable channels share a window check before the message is handled and a window
 * update that records its number; the sequential channel compares with the last number alone.
 * Reliable channels also gather fragments into whole messages and pass them to OutputMessage,
 * where the ordered channel holds early ones until the gap before them closes. Delivery and
 * relaying both go through the owner in ConsumeMessage.
 */
#include "gamelib/net/transport/NetChannel.h"

#include <new>

#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTimer.h"

namespace NET {
namespace {

// The window rule shared by unreliable, reliable and ordered channels:
// MSG_HANDLE_ACCEPTED when s may be taken (d is its distance from the
// last sequence), else the result to answer.
ENetMessageHandleResult WindowCheck(int32_t s, int32_t last, const NetReceptionWindow& window, int32_t half,
                                    int32_t* d) {
  if (s < 0 || s >= int32_t(NetChannelBase::MAX_SEQUENCE_NUMBER)) return MSG_HANDLE_REJECTED;
  // Nothing was received yet, so any number in range may start the stream.
  if (last == -1) {
    *d = 0;
  } else {
    *d = NetMessage::SequenceDistance(s, last);
    if (*d == 0) return MSG_HANDLE_DUPLICATE;
    if (*d < -half || *d > half) return MSG_HANDLE_REJECTED;
  }
  // A late number within the half window is still taken if its bit is set; a clear bit means it
  // came before.
  if (!window.IsSet(uint32_t(s))) return MSG_HANDLE_DUPLICATE;
  return MSG_HANDLE_ACCEPTED;
}

// Marks s received and moves the window on.
void WindowTake(int32_t s, int32_t d, int32_t* last, NetReceptionWindow& window) {
  window.ClearBit(uint32_t(s));
  const int32_t size = int32_t(NetChannelBase::SEQUENCE_SECTOR_SIZE);
  // Entering another 512-number sector re-arms the one two further on, so its numbers are fresh
  // when the sequence comes round again. Going from 511 to 512 re-arms block 3, numbers 1536 to
  // 2047. This needs the old last value, so it must run before the next line.
  if (*last != -1 && s / size != *last / size) window.SetBlock(uint32_t((s / size + 2) & 3));
  // A late message leaves the last number alone; the window never moves back.
  if (*last == -1 || d > 0) *last = s;
}

}  // namespace

NetChannelBase::NetChannelBase(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner)
    : m_outgoing(NetRandom() % MAX_SEQUENCE_NUMBER), m_settings(settings), m_index(index), m_owner(owner) {}

uint32_t NetChannelBase::ProduceOutgoingSequenceNumber() {
  // The counter holds the number last produced, so it steps first; 2047 is followed by 0.
  m_outgoing = (m_outgoing + 1u) % MAX_SEQUENCE_NUMBER;
  return m_outgoing;
}

NetChannelBase* NetChannelBase::Create(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner) {
  switch (settings.m_channelFlag) {
    case CHANNEL_UNRELIABLE:
      return NetNew<NetChannelUnreliable>(settings, index, owner);
    case CHANNEL_RELIABLE:
      return NetNew<NetChannelReliable>(settings, index, owner);
    case CHANNEL_SEQUENTIAL:
      return NetNew<NetChannelSequential>(settings, index, owner);
    case CHANNEL_ORDERED:
      return NetNew<NetChannelOrdered>(settings, index, owner);
  }
  return nullptr;
}

bool NetChannelBase::ConsumeMessage(const NetMessage& message) {
  if (!m_owner) return false;
  const uint8_t* bytes = message.GetPayload();
  const uint32_t length = message.GetPayloadSize();
  switch (message.GetMessageType()) {
    case NET_MSG_USER: {
      BitStream payload(bytes, length);
      // The application is told the channel's settings id, while the relaying calls below pass the
      // channel's index.
      m_owner->DeliverToApplication(m_owner->GetPeerMachineId(), m_settings.m_id, payload);
      return true;
    }
    case NET_MSG_USER_FORWARD:
      // Here the redirection id names the destination; in a relayed message it names the origin.
      return m_owner->ForwardToMachine(message.GetRedirectionUID(), m_index, message.GetMessagePriority(),
                                       m_settings.m_sendFlags, bytes, length);
    case NET_MSG_USER_BROADCAST:
      return m_owner->BroadcastOnBehalf(m_index, message.GetMessagePriority(), m_settings.m_sendFlags, bytes, length);
    case NET_MSG_USER_RELAYED: {
      // The origin is the peer's word: only taken where that peer may speak for it.
      if (!m_owner->MayRelayFrom(message.GetRedirectionUID())) return false;
      BitStream payload(bytes, length);
      m_owner->DeliverToApplication(message.GetRedirectionUID(), m_settings.m_id, payload);
      return true;
    }
    default:
      return false;
  }
}

ENetMessageHandleResult NetChannelUnreliable::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  int32_t d = 0;
  const ENetMessageHandleResult r = WindowCheck(s, m_lastIncoming, m_window, HALF_WINDOW_SIZE, &d);
  if (r != MSG_HANDLE_ACCEPTED) return r;
  WindowTake(s, d, &m_lastIncoming, m_window);
  ConsumeMessage(message);
  return MSG_HANDLE_ACCEPTED;
}

ENetMessageHandleResult NetChannelSequential::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  if (s < 0 || s >= int32_t(MAX_SEQUENCE_NUMBER)) return MSG_HANDLE_REJECTED;
  if (m_lastIncoming != -1) {
    const int32_t d = NetMessage::SequenceDistance(s, m_lastIncoming);
    // Only newer numbers pass, at most 256 ahead: after 100, those from 101 to 356. Late and
    // repeated messages are dropped without a window.
    if (d <= 0 || d > WINDOW_SIZE) return MSG_HANDLE_REJECTED;
  }
  m_lastIncoming = s;
  ConsumeMessage(message);
  return MSG_HANDLE_ACCEPTED;
}

ENetMessageHandleResult NetChannelReliableBase::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  int32_t d = 0;
  const ENetMessageHandleResult r = WindowCheck(s, m_lastIncoming, m_window, HALF_WINDOW_SIZE, &d);
  if (r != MSG_HANDLE_ACCEPTED) return r;

  if (!message.IsFragment()) {
    // Taken only once it is kept, so that nothing is acknowledged and lost.
    if (!OutputMessage(message)) return MSG_HANDLE_REJECTED;
    WindowTake(s, d, &m_lastIncoming, m_window);
    return MSG_HANDLE_ACCEPTED;
  }

  auto it = m_collectors.begin();
  for (; it != m_collectors.end(); ++it) {
    // A fragment belongs to the collector whose number range holds its own, so fragments may
    // arrive in any order.
    if (NetMessage::InSequenceRange(s, it->first, it->last)) break;
  }
  if (it == m_collectors.end()) {
    const uint32_t index = message.GetCurrentFragment();
    const uint32_t count = message.GetTotalFragments();
    // Tried on an empty message first, so that an unusable fragment adds no collector.
    if (!NetMessage().AcceptsFragment(message)) return MSG_HANDLE_REJECTED;
    try {
      // The range follows from any one fragment, since they are numbered in a row: number 2047 as
      // fragment 1 of 4 gives 2046 to 1, wrapping at 2048.
      m_collectors.push_back(Collector{(s - int32_t(index)) & 2047, (s + int32_t(count) - int32_t(index) - 1) & 2047,
                                       NetMessage()});
    } catch (const std::bad_alloc&) {
      return MSG_HANDLE_REJECTED;
    }
    it = std::prev(m_collectors.end());
  }
  const NetMessage::EFragmentResult fr = it->message.SetFragment(message);
  if (fr == NetMessage::FRAGMENT_REJECTED) {
    // Drops a collector that holds no fragments after the refusal; one already gathering keeps
    // what it has.
    if (!it->message.IsFragmentCollector()) m_collectors.erase(it);
    return MSG_HANDLE_REJECTED;
  }
  if (fr == NetMessage::FRAGMENT_COMPLETE) {
    NetMessage whole(it->message);
    if (!OutputMessage(whole)) return MSG_HANDLE_REJECTED;
    m_collectors.erase(it);
  }
  // Each stored fragment marks its own number, not only the one that completes the message. Every
  // refusal above returns before this, leaving the number open for another try.
  WindowTake(s, d, &m_lastIncoming, m_window);
  return MSG_HANDLE_ACCEPTED;
}

bool NetChannelReliable::OutputMessage(const NetMessage& message) {
  // Handed on in order of arrival, without waiting for missing numbers.
  ConsumeMessage(message);
  return true;
}

NetChannelOrdered::NetChannelOrdered(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner)
    : NetChannelReliableBase(settings, index, owner) {
  m_outgoing = MAX_SEQUENCE_NUMBER - 1;  // the first message carries 0, as the receiver expects
}

bool NetChannelOrdered::OutputMessage(const NetMessage& message) {
  if (m_expected == -1) m_expected = 0;
  const int32_t s = message.GetSequenceNumber();
  if (s == m_expected) {
    // A reassembled message uses up one number per fragment: one starting at 10 and spanning 3
    // makes 13 the next expected.
    m_expected = (m_expected + int32_t(message.GetSequenceSpan())) & 2047;
    ConsumeMessage(message);
    // The message just delivered may have closed the gap, so held ones follow for as long as they
    // continue the sequence without a break.
    while (!m_held.empty() && m_held.front().GetSequenceNumber() == m_expected) {
      // Copied because removing the list entry destroys the original before it is consumed.
      NetMessage next(m_held.front());
      m_held.pop_front();
      m_expected = (m_expected + int32_t(next.GetSequenceSpan())) & 2047;
      ConsumeMessage(next);
    }
    return true;
  }
  if (NetMessage::SequenceDistance(s, m_expected) < 0) return true;  // delivered before
  auto it = m_held.begin();
  for (; it != m_held.end(); ++it) {
    const int32_t d = NetMessage::SequenceDistance(s, it->GetSequenceNumber());
    if (d == 0) return true;  // held already
    // The first held message later than this one marks the insertion place, which keeps the list
    // sorted: 7 goes between 5 and 9.
    if (d < 0) break;
  }
  // Held messages outlive the datagram they came in: keep bytes of their own.
  NetMessage held(message);
  // On failure the caller rejects the message and leaves its number unmarked.
  if (!held.OwnsPayload() && !held.DeepCopy(message)) return false;
  try {
    m_held.insert(it, held);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace NET
