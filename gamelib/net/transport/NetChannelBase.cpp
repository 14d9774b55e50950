/*
 * Builds the channel object that fits a settings entry, numbers outgoing messages and passes
 * complete messages to the owner. ConsumeMessage picks the owner call by message type: plain user
 * messages go up to the application, while forwarded and broadcast ones go back out through the
 * owner under this channel's index. It is the last step of reception in the subclasses, whose
 * sequence checks come before it.
 */
#include "gamelib/net/transport/NetChannelBase.h"

#include "gamelib/net/transport/NetChannelOrdered.h"
#include "gamelib/net/transport/NetChannelReliable.h"
#include "gamelib/net/transport/NetChannelSequential.h"
#include "gamelib/net/transport/NetChannelUnreliable.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/net/transport/NetTimer.h"

namespace NET {

NetChannelBase::NetChannelBase(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner)
    : m_outgoing(NetRandom() % MAX_SEQUENCE_NUMBER), m_settings(settings), m_index(index), m_owner(owner) {}

uint32_t NetChannelBase::ProduceOutgoingSequenceNumber() {
  // Counts up before returning, so m_outgoing holds the last number given out and not the next
  // one; after 2047 comes 0.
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
  // A channel may be built without an owner; it then still tracks sequence numbers but delivers
  // nothing.
  if (!m_owner) return false;
  const uint8_t* bytes = message.GetPayload();
  const uint32_t length = message.GetPayloadSize();
  switch (message.GetMessageType()) {
    case NET_MSG_USER: {
      BitStream payload(bytes, length);
      m_owner->DeliverToApplication(m_owner->GetPeerMachineId(), m_settings.m_id, payload);
      return true;
    }
    case NET_MSG_USER_FORWARD:
      // Here the redirection UID names the destination, while for a relayed message below it names
      // the origin.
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

}  // namespace NET
