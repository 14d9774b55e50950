// One peer of the transport: its handshake in either role, keep-alive,
// statistics exchange, close handshake and time-outs, the send queues with
// their flush and resends, and the receiving channels.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/CUGNetSendParameters.h"
#include "gamelib/net/transport/INetChannelOwner.h"
#include "gamelib/net/transport/NetChannelBase.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/NetSTLAllocator.h"
#include "gamelib/net/transport/NetSharedPtr.h"
#include "gamelib/net/transport/NetTypes.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/net/transport/UGNetStatistics.h"

namespace NET {

class UGNetworkManager;

class QRB_API AbstractNetConnection {
 public:
  virtual ~AbstractNetConnection() = default;
  virtual ENetworkResult Connect(const UGNetAddress& address, const BitStream* request) = 0;
  virtual ENetworkResult Disconnect(bool immediate) = 0;
  virtual bool MessageSend(const BitStream& stream, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                           uint64_t destination, bool broadcast, uint64_t origin) = 0;
  virtual const UGNetStatistics* GetStatistics() const = 0;
  virtual ENetworkResult Update() { return NET_RESULT_DONE; }
  virtual ENetworkResult Flush() { return NET_RESULT_DONE; }
  virtual void Clear() {}

  bool IsNotValid() const { return m_state == CONNECTION_STATE_DISCONNECTED; }
  EConnectionState GetConnectionState() const { return m_state; }
  const UGNetAddress& GetAddress() const { return m_address; }

 protected:
  EConnectionState m_state = CONNECTION_STATE_DISCONNECTED;
  UGNetAddress m_address;
};

class QRB_API UGNetConnection : public AbstractNetConnection, public INetChannelOwner {
 public:
  enum ERequestType : uint32_t { REQUEST_CONNECTING = 0, REQUEST_ACCEPTING = 1, REQUEST_NONE = 2 };
  enum ECloseRole : uint32_t { CLOSE_ASKED_HERE = 0, CLOSE_ASKED_BY_PEER = 1, CLOSE_NONE = 2 };

  static constexpr uint32_t HANDSHAKE_RESEND_MS = 400;
  static constexpr uint32_t INITIAL_REQUEST_RESENDS = 30;
  static constexpr uint32_t CONNECTION_REQUEST_RESENDS = 20;
  static constexpr uint32_t INITIAL_ACK_RESENDS = 20;
  static constexpr uint32_t CLOSE_RESEND_MS = 200;
  static constexpr uint32_t CLOSE_RESENDS = 4;
  static constexpr uint32_t LINGER_MS = 700;
  static constexpr uint32_t SILENCE_TIMEOUT_SEC = 9;
  // While every machine loads a race (a synchronous load that may take
  // longer than the silence time-out on a busy machine), peers are given
  // this long instead (AbstractNetworkManager::SetPeersLoading).
  static constexpr uint32_t LOADING_SILENCE_TIMEOUT_SEC = 60;
  // A peer heard within this long is talking: resends of a reliable message
  // count towards its limit only while it is. A peer silent for longer may
  // be inside a long frame (a load on a busy machine) with our message
  // waiting in its socket: the silence time-out decides about it.
  static constexpr uint32_t PEER_TALKING_MS = 2000;
  static constexpr uint32_t REALTIME_DROP_MS = 400;
  static constexpr uint32_t STANDARD_DROP_MS = 5000;
  static constexpr uint32_t FLUSH_TIME_LIMIT_US = 500;
  static constexpr uint32_t MAX_REQUEST_BYTES = NetMessageHeader::MSG_MAX_PAYLOAD - 1;

  explicit UGNetConnection(UGNetworkManager* manager);
  ~UGNetConnection() override;
  // False when the pool could not hold the channel objects.
  bool IsUsable() const { return m_usable; }

  ENetworkResult Connect(const UGNetAddress& address, const BitStream* request) override;
  ENetworkResult Disconnect(bool immediate) override;
  bool MessageSend(const BitStream& stream, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                   uint64_t destination, bool broadcast, uint64_t origin) override;
  bool MessageSendBytes(const uint8_t* bytes, uint32_t length, uint32_t channel, EPacketPriority priority,
                        ESendFlags flags, uint64_t destination, bool broadcast, uint64_t origin);
  const UGNetStatistics* GetStatistics() const override { return &m_stats.GetTotalStatistics(); }
  ENetworkResult Update() override;
  ENetworkResult Flush() override;
  void Clear() override;

  // ---- called by the network manager
  // Accepting side: takes the peer's address and sends (and keeps) the
  // answer to its initial request.
  bool Accept(const UGNetAddress& address);
  void ResendInitialAck();
  void ResendAcceptance();
  // Sub-code 8 arrived: the connecting side sends its connection request.
  void SendConnectionRequest();
  // Accepting side: the application accepted; send sub-code 10 with the reply.
  bool SendAcceptance(const BitStream& reply);
  // Establishes this side (the flag tells the connecting side); false when
  // the flag does not fit the role.
  bool Establish(bool connectingSide, const uint8_t* reply, uint32_t replyLength);
  bool HandleIncomingMessage(const NetMessage& message);
  void HandleAck(const NetMessage& message);
  void HandlePing(const NetMessage& message);
  void HandleClose(uint8_t kind);
  void HandleNewStatistics(const NetMessage& message);
  void SetMachineId(uint64_t id) { m_address.SetUID(id); }
  void SetState(EConnectionState state) { m_state = state; }
  // Ends the connection: failure of a pending connect, or a lost connection.
  void End(EDisconnectionReason reason);

  uint32_t GetPendingOutgoingMsgCount() const;
  uint32_t GetWaitingForAckCount() const { return static_cast<uint32_t>(m_waiting.size()); }
  uint32_t GetQueuedCount(EPacketPriority priority) const {
    return priority <= PRIORITY_LOW ? static_cast<uint32_t>(m_queues[priority].size()) : 0u;
  }
  uint32_t GetImmediateCount() const { return static_cast<uint32_t>(m_immediate.size()); }
  uint32_t GetLastControlStep() const { return m_lastStep; }
  ERequestType GetRole() const { return m_role; }
  uint32_t GetCloseRole() const { return m_closeRole; }
  UGNetStatisticsManager& GetStatisticsManager() { return m_stats; }
  CUGNetSendParameters& GetSendParameters() { return m_sendParams; }
  NetChannelBase* GetChannelObject(uint32_t index) const;

  // ---- INetChannelOwner
  uint64_t GetPeerMachineId() const override { return m_address.GetUID(); }
  void DeliverToApplication(uint64_t from, uint32_t channelId, BitStream& payload) override;
  bool ForwardToMachine(uint64_t to, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                        const uint8_t* payload, uint32_t length) override;
  bool BroadcastOnBehalf(uint32_t channel, EPacketPriority priority, ESendFlags flags, const uint8_t* payload,
                         uint32_t length) override;
  bool MayRelayFrom(uint64_t origin) const override;
  bool ReserveReassembly(uint32_t bytes) override;
  void ReleaseReassembly(uint32_t bytes) override;
  uint32_t GetChannelReassemblyBudget() const override;
  uint32_t GetReassemblyBytes() const { return m_reassemblyBytes; }

 private:
  using Queue = NetDeque<NetMessage>;

  void CreateChannels();
  int32_t NextControlSequence();
  bool BuildControl(NetMessage& out, ENetMessageType type, int32_t sequence, const uint8_t* bytes, uint32_t length);
  bool SendNow(const NetMessage& message);
  bool ResendStored(NetMessage& stored);
  void SendPing();
  void QueueStatistics();
  bool QueueAck(int32_t channel, int32_t sequence);
  void DropStaleMessages();
  bool IsReliableChannel(int32_t channel) const;
  // Next queued message that fits, removed from its queue; false when none.
  // A message of a reliable channel waits while its sequence number is a
  // half window or more ahead of the oldest one the peer has not
  // acknowledged yet, so that the peer never refuses it as out of window.
  bool TakeNextMessage(uint32_t space, NetMessage& out);
  bool TakeFromQueue(Queue& q, uint32_t space, NetMessage& out);
  bool InSendWindow(const NetMessage& m) const;
  void AcknowledgeOutstanding(int32_t channel, int32_t sequence);
  // Index in the waiting queue of the next due resend that fits, or -1.
  int32_t FindDueResend(uint32_t space);

  UGNetworkManager* m_manager;
  Queue m_queues[3];
  Queue m_immediate;
  Queue m_waiting;
  // Per reliable channel, the sequence numbers handed out and not yet
  // acknowledged, oldest first.
  struct Outstanding {
    int32_t sequence;
    bool acknowledged;
  };
  NetDeque<Outstanding> m_outstanding[32];
  UGNetStatisticsManager m_stats;
  CUGNetSendParameters m_sendParams;
  NetMessage m_connectionRequest;
  NetMessage m_initialRequest;
  NetMessage m_acceptance;
  NetMessage m_initialAck;
  NetTimer m_age;
  NetMessage m_closeRequest;
  uint32_t m_controlSequence;
  uint32_t m_lastStep = CONTROL_NONE;
  ERequestType m_role = REQUEST_NONE;
  uint32_t m_closeRole = CLOSE_NONE;
  NetVector<NetSharedPtr<NetChannelBase>> m_channels;
  uint32_t m_weightSum = 7;
  uint32_t m_resendCursor = 0;
  uint32_t m_reassemblyBytes = 0;
  bool m_usable = true;
};

// Predicates over the connection table.
struct SameUid {
  uint64_t uid;
  bool operator()(const NetSharedPtr<UGNetConnection>& c) const { return c && c->GetAddress().GetUID() == uid; }
};
struct IsConnectionNotValid {
  bool operator()(const NetSharedPtr<UGNetConnection>& c) const { return !c || c->IsNotValid(); }
};

}  // namespace NET
