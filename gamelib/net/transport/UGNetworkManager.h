// The transport's front object: owns the UDP socket, the connection table,
// the channel configuration and the application's callbacks; frames and
// checks every datagram, answers connection requests and LAN discovery,
// and routes sends, broadcasts and relays. Driven by polling: the owner
// calls Update and then Flush once a frame; there is no thread and no lock.
#pragma once

#include <cstdint>
#include <functional>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetChannelSettings.h"
#include "gamelib/net/transport/NetSTLAllocator.h"
#include "gamelib/net/transport/NetSharedPtr.h"
#include "gamelib/net/transport/NetTimer.h"
#include "gamelib/net/transport/NetTypes.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/net/transport/UGNetConnection.h"
#include "gamelib/net/transport/UGNetSocket.h"
#include "gamelib/net/transport/UGNetStatistics.h"

namespace NET {

struct QRB_API NetworkParams {
  uint32_t maxBandwidth = 24576;  // bytes per second
  uint32_t voiceBandwidth = 6144;  // bytes per second
  uint32_t receiveBudget = 750;  // µs per Update
  // What one peer may hold in reassembly (fragment collectors and ordered
  // messages waiting for an earlier one), in all and per channel; well
  // above the largest message the game sends. A piece that would pass a
  // budget is refused unacknowledged, and the sender resends it later.
  uint32_t reassemblyPerConnection = 160 * 1024;
  uint32_t reassemblyPerChannel = 96 * 1024;
  // Pool bytes no reassembly may take, so that a crowd of peers at their
  // budgets still leaves room for everything else.
  uint32_t reassemblyPoolReserve = 384 * 1024;
};

// The application's side of the transport. A callback that is not set
// declines (0, 4), keeps what it would choose (1) or ignores (2, 3, 5, 6).
struct QRB_API NetCallbacks {
  // 0: a connection request arrives (reason 0: decide) or is refused here
  // (reason = the refusal). Request bytes or null; the reply written to
  // reply goes back to the peer. Answers the machine id to give the peer,
  // 0 refuses.
  std::function<uint64_t(const UGNetAddress& from, EConnectionResult reason, const BitStream* request,
                         BitStream& reply)>
      connectionRequest;
  // 1: an outgoing attempt ended or a connection became established. The
  // answer becomes the connection's machine id unless it is 0.
  std::function<uint64_t(uint64_t machineId, const BitStream* reply, bool success)> connectionResult;
  // 2: a connection ended.
  std::function<void(uint64_t machineId, EDisconnectionReason reason)> disconnected;
  // 3: a user message is delivered.
  std::function<void(uint64_t from, uint32_t channelId, BitStream& payload)> messageReceived;
  // 4: a LAN discovery request; true answers with reply.
  std::function<bool(const UGNetAddress& from, const BitStream* request, BitStream& reply)> lanRequest;
  // 5: a LAN discovery reply.
  std::function<void(const UGNetAddress& from, const BitStream* reply)> lanReply;
  // 6: a datagram that is not the transport's.
  std::function<bool(const UGNetAddress& from, const uint8_t* bytes, uint32_t length)> rawDatagram;
};

class QRB_API AbstractNetworkManager {
 public:
  using ConnectionPtr = NetSharedPtr<UGNetConnection>;

  AbstractNetworkManager();
  virtual ~AbstractNetworkManager();

  bool Init(const NetCallbacks& callbacks, const NetChannelSettings* channels, uint32_t channelCount,
            const NetworkParams* params = nullptr);
  bool Open(uint32_t maxConnections, uint16_t port, uint64_t machineId);
  ENetworkResult Close(uint32_t timeoutMs);
  ENetworkResult Uninit(uint32_t timeoutMs);
  bool Reset();
  ENetworkResult Update();
  ENetworkResult Flush();
  ENetworkResult ConnectPeer(const UGNetAddress& address, const BitStream* request);
  ENetworkResult DisconnectPeer(uint64_t machineId, bool immediate);
  ENetworkResult DisconnectAll(bool immediate);
  EConnectionState GetConnectionState(uint64_t machineId) const;
  bool MessageSend(uint64_t machineId, const BitStream& stream, uint32_t channel, EPacketPriority priority,
                   ESendFlags flags, uint64_t redirectionId = 0);
  bool MessageBroadcast(const BitStream& stream, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                        uint64_t machineId = 0);

  const UGNetStatistics* GetStatistics(uint64_t machineId) const;
  const UGNetStatistics* GetTotalStatistics(const UGNetAddress* address) const;
  const UGNetStatistics* GetLastCompleteStatistics(const UGNetAddress* address) const;
  uint32_t GetMaxFrameBandwidth(float seconds) const;
  uint32_t GetMaxFrameVoiceBandwidth(float seconds) const;
  const NetworkParams& GetParams() const { return m_params; }
  uint32_t GetMinFrameDataBandwidth(float seconds) const;

  const NetChannelSettings* GetChannel(uint32_t id) const;
  uint32_t GetChannelCount() const;
  const UGNetAddress& GetLocalAddr() const { return m_localAddress; }
  ENetworkError GetLastError() const { return m_lastError; }
  ENetworkState GetCurrentState() const { return m_currentState; }
  ENetworkState GetDesiredState() const { return m_desiredState; }
  uint32_t GetMaxConnections() const { return m_maxConnections; }
  uint32_t GetConnectionCount() const { return static_cast<uint32_t>(m_connections.size()); }
  const NetCallbacks& GetCallbacks() const { return m_callbacks; }
  // The whole seconds of silence after which a connection ends: the
  // silence time-out (9 unless set), or at least 60 while the peers load a
  // race and may each stall in a synchronous load beyond 9 s without being
  // gone. A longer time-out serves machines whose frames may take that long
  // (software rendering on a busy machine); it holds until set again.
  void SetSilenceTimeoutSec(uint32_t seconds);
  void SetPeersLoading(bool loading);
  bool ArePeersLoading() const { return m_peersLoading; }
  uint32_t GetSilenceTimeoutSec() const;

  // ---- used by connections and channels
  ConnectionPtr FindConnectionByAddress(const UGNetAddress& address) const;
  ConnectionPtr FindConnectionByUid(uint64_t machineId) const;
  void SetLastError(ENetworkError error);
  // Delivers locally as coming from origin, then relays to every other
  // connected peer; the AND of the sends.
  bool BroadcastOnBehalf(uint64_t origin, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                         const uint8_t* payload, uint32_t length);
  void DeliverToApplication(uint64_t from, uint32_t channelIndex, BitStream& payload);

 protected:
  virtual bool InternalInit() = 0;
  virtual bool InternalUninit() = 0;
  virtual bool InternalOpen() = 0;
  virtual ENetworkResult InternalClose(bool force) = 0;
  virtual ENetworkResult InternalUpdate() = 0;
  virtual bool InternalOnClose() = 0;
  virtual const UGNetStatistics* InternalGetLocalStatistics() const = 0;
  virtual uint32_t InternalCloseCheck() { return 0; }
  virtual bool InternalReset() { return true; }
  virtual bool InternalBroadcast(const BitStream&, uint32_t, EPacketPriority, ESendFlags, const UGNetAddress&) {
    return false;
  }

  ENetworkResult CloseInternal(bool force);
  void DropAllConnections();
  void RemoveDisconnected();

  NetVector<ConnectionPtr> m_connections;
  NetVector<NetChannelSettings> m_channels;
  NetCallbacks m_callbacks;
  uint32_t m_maxBandwidth = 24576;
  uint32_t m_voiceBandwidth = 6144;
  uint32_t m_receiveBudget = 750;
  NetworkParams m_params;
  ENetworkState m_currentState = NET_STATE_UNINITIALIZED;
  ENetworkState m_desiredState = NET_STATE_UNINITIALIZED;
  UGNetAddress m_localAddress;
  NetTimer m_closeTimer;
  uint32_t m_maxConnections = 0;
  bool m_updateConnections = true;
  bool m_flushEnabled = true;
  bool m_peersLoading = false;
  uint32_t m_silenceTimeoutSec = UGNetConnection::SILENCE_TIMEOUT_SEC;
  ENetworkError m_lastError = NET_ERROR_NONE;
};

class QRB_API UGNetworkManager : public AbstractNetworkManager {
 public:
  static constexpr uint32_t DEFAULT_TIMEOUT = 5000;
  static constexpr uint32_t LAN_BROADCAST_ADDRESS = 0xFFFFFFFFu;

  UGNetworkManager();
  ~UGNetworkManager() override;
  UGNetworkManager(const UGNetworkManager&) = delete;
  UGNetworkManager& operator=(const UGNetworkManager&) = delete;

  // The process-wide transport; creates the networking pool (2 MiB) when
  // nobody has.
  static UGNetworkManager& GetInstance();

  UGNetSocket& GetSocket() { return m_socket; }
  bool EnableSocketBroadcasting(bool on) { return m_socket.EnableBroadcast(on); }
  void RespondToLanDiscoveryRequest(bool on) { m_respondToLan = on; }
  bool FindLanServers(uint16_t port, const BitStream* request);
  // Where LAN discovery requests go (the limited broadcast address unless
  // set; tests keep it on loopback).
  void SetLanDiscoveryAddress(uint32_t ipv4) { m_lanAddress = ipv4; }

  // ---- used by connections
  // The stream in which a connection's flush packs its datagrams.
  BitStream& GetWriteStream() { return m_writeStream; }
  // Checksums and sends the datagram in stream to the address, counting it
  // for the connection (if any) and the totals. False only for a failure
  // other than a full send buffer or a bounce.
  bool SendDatagram(BitStream& stream, const UGNetAddress& to, UGNetConnection* connection);
  // Sends one message in a datagram of its own, at once.
  bool SendMessageNow(const NetMessage& message, const UGNetAddress& to, UGNetConnection* connection);
  UGNetStatisticsManager& GetTotals() { return m_totals; }

  // Handles one received datagram (what the receive loop does with each).
  void HandleDatagram(const uint8_t* data, uint32_t length, const UGNetAddress& from);

 protected:
  bool InternalInit() override { return true; }
  bool InternalUninit() override { return true; }
  bool InternalOpen() override;
  ENetworkResult InternalClose(bool force) override { return DisconnectAll(force); }
  ENetworkResult InternalUpdate() override;
  bool InternalOnClose() override;
  const UGNetStatistics* InternalGetLocalStatistics() const override { return &m_totals.GetTotalStatistics(); }
  bool InternalReset() override;

 private:
  void Dispatch(const NetMessage& message, const UGNetAddress& from);
  void ProcessInitialRequest(const UGNetAddress& from);
  void ProcessConnectionRequest(const UGNetAddress& from, const NetMessage& message);
  void ProcessRefusal(const UGNetAddress& from, const NetMessage& message);
  void ProcessLanDiscovery(const UGNetAddress& from, const NetMessage& message);
  void SendRefusal(const UGNetAddress& to, EConnectionResult reason, const BitStream& reply);
  bool SendSystem(const UGNetAddress& to, ENetMessageType type, uint8_t code, const BitStream* rest);

  UGNetSocket m_socket;
  BitStream m_writeStream;
  BitStream m_immediateStream;  // single-message datagrams, so a flush in progress is never disturbed
  bool m_respondToLan = true;
  UGNetStatisticsManager m_totals;
  uint32_t m_lanAddress = LAN_BROADCAST_ADDRESS;
  uint8_t m_receiveBuffer[2048];
};

}  // namespace NET
