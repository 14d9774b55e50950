/*
 * Spends a byte and packet budget interval by interval and adapts the byte rate to RTT and loss.
 * Update turns clock time into a place in the current second and opens an interval there,
 * UpdateSentBytes charges what went out, and the two flush getters tell what is left. Bytes over
 * the allowance are charged to the next interval.
 */
#include "gamelib/net/transport/CUGNetSendParameters.h"

#include <cmath>

#include "gamelib/net/transport/NetTimer.h"

namespace NET {

void CUGNetSendParameters::Reset() {
  m_maxBytes = SEND_PARAM_DEFAULT_BPS;
  m_maxPackets = SEND_PARAM_DEFAULT_PPS;
  m_elapsed = 0;
  m_lastUpdate = NetClockMicros();
  m_carried = 0;
  m_interval = SEND_PARAM_DEFAULT_INTERVAL;
  m_intervalIndex = 0;
  m_bytesUsed = 0;
  m_packetsUsed = 0;
}

void CUGNetSendParameters::StartInterval(uint32_t index) {
  m_bytesUsed = m_carried;
  m_packetsUsed = 0;
  m_carried = 0;
  m_intervalIndex = index;
}

void CUGNetSendParameters::Update() {
  const uint64_t now = NetClockMicros();
  const uint64_t ms = now > m_lastUpdate ? (now - m_lastUpdate) / 1000u : 0;
  m_lastUpdate += ms * 1000u;  // the part of a millisecond not counted stays for the next call
  // The cap keeps the 32-bit sum from wrapping after a very long pause.
  m_elapsed += static_cast<uint32_t>(ms > 0xFFFFFFu ? 0xFFFFFFu : ms);
  if (m_elapsed <= 1000u) {
    if (m_intervalIndex < m_elapsed / m_interval) StartInterval(m_elapsed / m_interval);
  } else {
    while (m_elapsed > 1000u) m_elapsed -= 1000u;
    StartInterval(m_elapsed / m_interval);
  }
}

void CUGNetSendParameters::ResetInterval() { StartInterval(m_elapsed / m_interval); }

int32_t CUGNetSendParameters::GetPacketsPerFlush() const {
  // 50 ms at 512 packets per second allow 25; the result is negative once more were sent.
  return static_cast<int32_t>(uint64_t(m_interval) * m_maxPackets / 1000u) - static_cast<int32_t>(m_packetsUsed);
}

int32_t CUGNetSendParameters::GetBytesPerFlush() const {
  return static_cast<int32_t>(ByteAllowance()) - static_cast<int32_t>(m_bytesUsed);
}

void CUGNetSendParameters::UpdateSentBytes(uint32_t bytes, uint32_t packets) {
  m_bytesUsed += bytes;
  m_packetsUsed += packets;
  const uint32_t allowance = ByteAllowance();
  // Set from the interval's total, not added up: 4000 bytes against 3200 carry 800.
  if (m_bytesUsed > allowance) m_carried = m_bytesUsed - allowance;
}

void CUGNetSendParameters::UpdateSendParameters(uint32_t rttMs, float loss) {
  if (rttMs == 0) rttMs = 1;
  // The negated test turns NaN into 0 as well.
  if (!(loss >= 0.0f)) loss = 0.0f;
  const double target = 50.0 / ((1.0 + std::sqrt(double(loss))) * double(rttMs)) * double(SEND_PARAM_DEFAULT_BPS);
  double current = m_maxBytes;
  // At 100 ms without loss the target is 32000, so 64000 falls by a quarter of the gap to 56000.
  current += (target - current) * (current < target ? 0.2 : 0.25);
  uint32_t whole = current >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(current);
  if (whole < SEND_PARAM_MINIMUM_BPS) whole = SEND_PARAM_MINIMUM_BPS;
  m_maxBytes = whole;
}

}  // namespace NET
