// A receiving channel: a numbered stream of user messages from one peer
// with its own sequence numbers and delivery rule. The base keeps the
// sequence counters and hands complete messages on by their type (to the
// application, or relayed through the owner); each delivery rule is a
// subclass, built by Create from the channel's settings. The sending side
// (queues, resends) belongs to the connection.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/INetChannelOwner.h"
#include "gamelib/net/transport/NetChannelSettings.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/NetTypes.h"

namespace NET {

class QRB_API NetChannelBase {
 public:
  static constexpr uint32_t MAX_SEQUENCE_NUMBER = 2048;
  static constexpr uint32_t SEQUENCE_SECTOR_NUMBER = 4;
  static constexpr uint32_t SEQUENCE_SECTOR_SIZE = 512;
  static constexpr uint32_t INVALID_SEQUENCE_NUMBER = 0xFFFFFFFFu;

  NetChannelBase(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner);
  virtual ~NetChannelBase() = default;
  virtual ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) = 0;

  const NetChannelSettings& GetChannelSettings() const { return m_settings; }
  int32_t GetLastIngoingSequenceNumber() const { return m_lastIncoming; }
  uint32_t ProduceOutgoingSequenceNumber();
  uint32_t PeekOutgoingSequenceNumber() const { return m_outgoing; }
  // Takes back sequence numbers that were produced for a send that failed.
  void RestoreOutgoingSequenceNumber(uint32_t counter) { m_outgoing = counter % MAX_SEQUENCE_NUMBER; }
  uint32_t GetIndex() const { return m_index; }
  INetChannelOwner* GetOwner() const { return m_owner; }

  // Builds the channel object for a settings entry; null for an unknown
  // delivery rule or when the pool is full.
  static NetChannelBase* Create(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner);

 protected:
  // Hands a complete message on by its type; false when it could not be.
  bool ConsumeMessage(const NetMessage& message);

  uint32_t m_outgoing;
  int32_t m_lastIncoming = -1;
  NetChannelSettings m_settings;
  uint32_t m_index;
  INetChannelOwner* m_owner;
};

}  // namespace NET
