// Traffic statistics of one peer (or of all peers together): totals, one
// record per second, RTT estimate and deviation, recent pings, loss, and
// the time the peer was last heard from.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetSTLAllocator.h"
#include "gamelib/net/transport/NetTimer.h"

namespace NET {

// Also the payload of the statistics message: eighteen 32-bit
// little-endian fields, 72 bytes, in this order.
struct QRB_API UGNetStatistics {
  static constexpr uint32_t WIRE_SIZE = 72;

  uint32_t packetsSent = 0;
  uint32_t bytesSent = 0;
  uint32_t packetsReceived = 0;
  uint32_t bytesReceived = 0;
  uint32_t reserved = 0;
  uint32_t rttEstimate = 0;  // ms, clamped to 25..200
  uint32_t pendingMessages = 0;
  uint32_t messagesSent = 0;
  uint32_t acksSent = 0;
  uint32_t reliableResent = 0;
  uint32_t messagesReceived = 0;
  uint32_t acksReceived = 0;
  uint32_t messagesDropped = 0;
  uint32_t averagePing = 0;  // ms
  uint32_t rttDeviation = 0;  // ms
  uint32_t waitingForAck = 0;
  float loss = 0.0f;  // smoothed, packets per second
  uint32_t bps = 0;  // send budget, bytes per second

  void Serialize(uint8_t out[WIRE_SIZE]) const;
  // False when length is not exactly 72.
  bool Deserialize(const uint8_t* in, uint32_t length);
};

class QRB_API UGNetStatisticsManager {
 public:
  static constexpr uint32_t MIN_RTT = 25;
  static constexpr uint32_t MAX_RTT = 200;
  static constexpr uint32_t MIN_RESEND_TIME = 100;
  static constexpr uint32_t MAX_RESEND_TIME = 5000;
  static constexpr uint32_t UG_NET_PINGARRAY_SIZE = 10;
  static constexpr uint32_t UG_NET_STATHISTORY_SIZE = 16;
  static constexpr uint32_t UG_NET_PING_RESEND_TIME = 1000;
  static constexpr uint32_t UG_NET_STATISTICS_SEND_TIME = 1000;
  static constexpr uint32_t UG_NET_STATISTICS_SEND_TIME_MODIFIER = 3;
  static constexpr uint32_t UG_NET_STATISTICS_SEND_TIME_MODIFIER_THRESHOLD = 7;

  UGNetStatisticsManager();

  void Reset();
  void Update();

  void PacketsSent(uint32_t n);
  void BytesSent(uint32_t n);
  void MessagesSent(uint32_t n);
  void AcksSent(uint32_t n);
  void ReliableMessageResent(uint32_t n);
  void PacketsReceived(uint32_t n);
  void BytesReceived(uint32_t n);
  void MessagesReceived(uint32_t n);
  void AcksReceived(uint32_t n);
  void MessagesDropped(uint32_t n);
  void SetPendingMessages(uint32_t n);
  void SetWaitingForAck(uint32_t n);
  void SetBps(uint32_t n);

  void UpdateRtt(uint32_t ms);
  void UpdatePing(uint32_t ms);
  void UpdateLoss(uint32_t peerPacketsSent, uint32_t peerClockMs);
  void UpdateAlive();
  uint32_t GetLastAliveDelta() const;
  // Milliseconds since the peer's last datagram (since the reset when none
  // came).
  uint32_t GetSilenceMilliSec() const;

  bool NeedToResendPing() const;
  void PingWasSent();
  bool NeedToResendStats();
  void StatsWereSent();

  void NewRemoteStats(const UGNetStatistics& record);

  const UGNetStatistics& GetTotalStatistics() const { return m_totals; }
  const UGNetStatistics& GetCurrentStatistics() const;
  const UGNetStatistics& GetLastCompleteStatistics() const;
  const NetDeque<UGNetStatistics>& GetRemoteHistory() const { return m_remote; }
  const NetDeque<UGNetStatistics>& GetSecondHistory() const { return m_seconds; }

  uint32_t GetEstimatedRTT() const;
  uint32_t GetDevRtt() const;
  uint32_t GetResendTimeoutInterval() const;
  uint32_t GetAveragePing() const { return m_averagePing; }
  float GetLoss() const { return m_loss; }
  float GetRttEstimateSeconds() const { return m_rttEstimate; }
  float GetRttDeviationSeconds() const { return m_rttDeviation; }
  // For tests of the time-out rules: set the estimate and deviation.
  void SetRtt(float estimateSeconds, float deviationSeconds) {
    m_rttEstimate = estimateSeconds;
    m_rttDeviation = deviationSeconds;
  }
  uint32_t TimeElapsedMilliSec() const { return m_clock.TimeElapsedMilliSec(); }

 private:
  UGNetStatistics& Current();
  void PushSecond();

  NetDeque<UGNetStatistics> m_remote;
  NetDeque<UGNetStatistics> m_seconds;
  NetTimer m_clock;
  uint32_t m_lastHeard = 0;  // s on the clock
  uint32_t m_lastHeardMs = 0;  // ms on the clock
  uint32_t m_secondsRecorded = 0;
  uint32_t m_lastLossUpdate = 0;  // ms
  uint32_t m_lastPeerPackets = 0;
  UGNetStatistics m_totals;
  uint32_t m_averagePing = 0;
  uint32_t m_pingIndex = 0;
  int32_t m_pings[UG_NET_PINGARRAY_SIZE];
  uint32_t m_statsSends = 0;
  float m_rttEstimate = 0.5f;
  float m_rttDeviation = 0.5f;
  uint32_t m_lastPingSent = 0;  // ms
  uint32_t m_lastStatsSent = 0;  // ms
  int64_t m_missingSeen = 0;
  float m_loss = 0.0f;
  UGNetStatistics m_spare;  // answered when the history could not be kept
};

}  // namespace NET
