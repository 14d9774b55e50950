// The send budget of one connection: bytes and packets allowed per flush
// interval of 50 ms, adapted to the measured RTT and loss.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"

namespace NET {

class QRB_API CUGNetSendParameters {
 public:
  static constexpr uint32_t SEND_PARAM_DEFAULT_BPS = 64000;
  static constexpr uint32_t SEND_PARAM_DEFAULT_PPS = 512;
  static constexpr uint32_t SEND_PARAM_DEFAULT_INTERVAL = 50;  // ms
  static constexpr uint32_t SEND_PARAM_MINIMUM_BPS = 10000;

  CUGNetSendParameters() { Reset(); }

  void Reset();
  // Counts the time since the last call into the current second and
  // starts a new interval when one is due.
  void Update();
  void ResetInterval();
  int32_t GetPacketsPerFlush() const;
  int32_t GetBytesPerFlush() const;
  void UpdateSentBytes(uint32_t bytes, uint32_t packets);
  void UpdateSendParameters(uint32_t rttMs, float loss);
  void ChangeSendParameters(uint32_t bytesPerSecond, uint32_t packetsPerSecond) {
    m_maxBytes = bytesPerSecond;
    m_maxPackets = packetsPerSecond;
  }
  uint32_t GetMaxBytesPerSecond() const { return m_maxBytes; }
  uint32_t GetMaxPacketsPerSecond() const { return m_maxPackets; }
  uint32_t GetIntervalIndex() const { return m_intervalIndex; }

 private:
  void StartInterval(uint32_t index);
  uint32_t ByteAllowance() const { return static_cast<uint32_t>(uint64_t(m_interval) * m_maxBytes / 1000u); }

  uint32_t m_maxBytes = SEND_PARAM_DEFAULT_BPS;
  uint32_t m_maxPackets = SEND_PARAM_DEFAULT_PPS;
  uint32_t m_elapsed = 0;  // ms into the current second
  uint64_t m_lastUpdate = 0;  // µs on the transport clock
  uint32_t m_carried = 0;
  uint32_t m_interval = SEND_PARAM_DEFAULT_INTERVAL;
  uint32_t m_intervalIndex = 0;
  uint32_t m_bytesUsed = 0;
  uint32_t m_packetsUsed = 0;
};

}  // namespace NET
