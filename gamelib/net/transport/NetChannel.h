// Receiving channels: a numbered stream of user messages from one peer
// with its own sequence numbers and delivery rule (unreliable, reliable,
// sequential, ordered). The sending side (sequence numbers, queues,
// resends) belongs to the connection.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/NetSTLAllocator.h"
#include "gamelib/net/transport/NetTypes.h"

namespace NET {

struct QRB_API NetChannelSettings {
  static constexpr uint32_t INVALID_CHANNEL_ID = 0xFFFFFFFFu;

  NetChannelSettings() = default;
  NetChannelSettings(uint32_t id, EChannelFlag flag, EPacketPriority priority = PRIORITY_MEDIUM,
                     ESendFlags sendFlags = SEND_FLAGS_NONE, EChannelType type = 0)
      : m_priority(priority), m_sendFlags(sendFlags), m_id(id), m_channelType(type), m_channelFlag(flag) {}

  bool IsReliable() const { return m_channelFlag == CHANNEL_RELIABLE || m_channelFlag == CHANNEL_ORDERED; }

  EPacketPriority m_priority = PRIORITY_MEDIUM;
  ESendFlags m_sendFlags = SEND_FLAGS_NONE;
  uint32_t m_id = INVALID_CHANNEL_ID;
  EChannelType m_channelType = 0;
  EChannelFlag m_channelFlag = CHANNEL_UNRELIABLE;
};

struct SameChannelID {
  uint32_t id;
  bool operator()(const NetChannelSettings& s) const { return s.m_id == id; }
};
struct SameChannelType {
  EChannelType type;
  bool operator()(const NetChannelSettings& s) const { return s.m_channelType == type; }
};

// What a channel needs of the connection it belongs to.
class QRB_API INetChannelOwner {
 public:
  virtual ~INetChannelOwner() = default;
  virtual uint64_t GetPeerMachineId() const = 0;
  // Hands a payload to the application as coming from machine id from.
  virtual void DeliverToApplication(uint64_t from, uint32_t channelId, BitStream& payload) = 0;
  // Sends the payload on to the connection of machine id to, as relayed on
  // behalf of this peer; false when there is none.
  virtual bool ForwardToMachine(uint64_t to, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                                const uint8_t* payload, uint32_t length) = 0;
  // Delivers locally and relays to every other peer, on behalf of this peer.
  virtual bool BroadcastOnBehalf(uint32_t channel, EPacketPriority priority, ESendFlags flags, const uint8_t* payload,
                                 uint32_t length) = 0;
  // Whether this peer may hand on a message as coming from origin.
  virtual bool MayRelayFrom(uint64_t origin) const = 0;
};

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

// The 2048-bit reception window: a set bit means not yet received.
class NetReceptionWindow {
 public:
  NetReceptionWindow() { SetAll(); }
  void SetAll() {
    for (uint64_t& w : m_bits) w = ~0ull;
  }
  bool IsSet(uint32_t s) const { return (m_bits[s >> 6] >> (s & 63)) & 1u; }
  void ClearBit(uint32_t s) { m_bits[s >> 6] &= ~(1ull << (s & 63)); }
  // Re-arms the whole 512-number block b (0..3).
  void SetBlock(uint32_t b) {
    for (uint32_t i = 0; i < 8; ++i) m_bits[b * 8 + i] = ~0ull;
  }

 private:
  uint64_t m_bits[32];
};

class QRB_API NetChannelUnreliable : public NetChannelBase {
 public:
  static constexpr int32_t HALF_WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;

 private:
  NetReceptionWindow m_window;
};

class QRB_API NetChannelSequential : public NetChannelBase {
 public:
  static constexpr int32_t WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;
};

class QRB_API NetChannelReliableBase : public NetChannelBase {
 public:
  static constexpr int32_t HALF_WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;
  size_t GetCollectorCount() const { return m_collectors.size(); }

 protected:
  // Takes a complete message (a reassembled one spans several sequence
  // numbers); false when it could not be kept.
  virtual bool OutputMessage(const NetMessage& message) = 0;

 private:
  struct Collector {
    int32_t first;
    int32_t last;
    NetMessage message;
  };

  NetReceptionWindow m_window;
  NetList<Collector> m_collectors;
};

class QRB_API NetChannelReliable : public NetChannelReliableBase {
 public:
  using NetChannelReliableBase::NetChannelReliableBase;

 protected:
  bool OutputMessage(const NetMessage& message) override;
};

class QRB_API NetChannelOrdered : public NetChannelReliableBase {
 public:
  NetChannelOrdered(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner);
  int32_t GetExpectedSequence() const { return m_expected; }
  size_t GetHeldCount() const { return m_held.size(); }

 protected:
  bool OutputMessage(const NetMessage& message) override;

 private:
  int32_t m_expected = -1;
  NetList<NetMessage> m_held;  // out of order, sorted by sequence
};

}  // namespace NET
