/*
 * Keeps the traffic figures of a connection twice, as running totals and as a bounded history of
 * one-second records, and derives round-trip time, ping average, loss and the resend time-out from
 * them. Reset starts the clock and opens the first record; Update has to be called regularly after
 * that, because counters go into whichever record is newest. The Need calls compare the clock with
 * the last send, which the caller reports through PingWasSent and StatsWereSent. A record can be
 * packed into a fixed byte layout, and records from the peer are kept in a history of their own.
 */
#include "gamelib/net/transport/UGNetStatistics.h"

#include <cmath>
#include <cstring>
#include <new>

namespace NET {
namespace {

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 128 or more
  // would be shifted into the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Seconds (as kept) to whole milliseconds. Rounded to the nearest, so that
// values that are whole milliseconds in decimal stay so after the float.
uint32_t ToMs(double seconds) {
  // As a float 0.7 is slightly below 0.7, so plain truncation would give 699 instead of 700.
  const double ms = std::floor(seconds * 1000.0 + 0.5);
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends up
  // as 0 rather than reaching the cast.
  if (!(ms > 0.0)) return 0;
  return ms >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(ms);
}

uint32_t Clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void UGNetStatistics::Serialize(uint8_t out[WIRE_SIZE]) const {
  uint32_t lossBits;
  std::memcpy(&lossBits, &loss, 4);
  // The order of this table is the wire format and must match the one in Deserialize entry for
  // entry. The loss float travels as its raw bits, and 18 fields of 4 bytes make 72 bytes.
  const uint32_t fields[18] = {packetsSent,     bytesSent,      packetsReceived,  bytesReceived,  reserved,
                               rttEstimate,     pendingMessages, messagesSent,    acksSent,       reliableResent,
                               messagesReceived, acksReceived,   messagesDropped, averagePing,    rttDeviation,
                               waitingForAck,   lossBits,       bps};
  for (int i = 0; i < 18; ++i) PutU32(out + 4 * i, fields[i]);
}

bool UGNetStatistics::Deserialize(const uint8_t* in, uint32_t length) {
  if (!in || length != WIRE_SIZE) return false;
  // The null entry marks the place of loss, which is not an integer and is copied bit for bit in
  // the loop instead.
  uint32_t* fields[18] = {&packetsSent,     &bytesSent,      &packetsReceived, &bytesReceived, &reserved,
                          &rttEstimate,     &pendingMessages, &messagesSent,   &acksSent,      &reliableResent,
                          &messagesReceived, &acksReceived,   &messagesDropped, &averagePing,  &rttDeviation,
                          &waitingForAck,   nullptr,         &bps};
  for (int i = 0; i < 18; ++i) {
    const uint32_t v = GetU32(in + 4 * i);
    if (fields[i]) {
      *fields[i] = v;
    } else {
      std::memcpy(&loss, &v, 4);
    }
  }
  return true;
}

UGNetStatisticsManager::UGNetStatisticsManager() { Reset(); }

void UGNetStatisticsManager::PushSecond() {
  try {
    // The oldest record goes first, so the history never exceeds its limit.
    if (m_seconds.size() >= UG_NET_STATHISTORY_SIZE) m_seconds.pop_front();
    m_seconds.emplace_back();
  } catch (const std::bad_alloc&) {
    // The pool is full: the current second goes on counting into the last record.
  }
}

// The spare record takes the counts when not even the first record could be allocated, so callers
// always get a valid reference.
UGNetStatistics& UGNetStatisticsManager::Current() { return m_seconds.empty() ? m_spare : m_seconds.back(); }

const UGNetStatistics& UGNetStatisticsManager::GetCurrentStatistics() const {
  return m_seconds.empty() ? m_spare : m_seconds.back();
}

void UGNetStatisticsManager::Reset() {
  m_remote.clear();
  m_seconds.clear();
  // -1 marks a slot without a measurement, since 0 ms is a real ping.
  for (int32_t& p : m_pings) p = -1;
  m_pingIndex = 0;
  m_averagePing = 0;
  m_rttEstimate = 0.5f;
  m_rttDeviation = 0.5f;
  m_clock.Start();
  // Zero on the clock just started counts as having heard the peer now, so silence is measured
  // from the reset and not from some earlier time.
  m_lastHeard = 0;
  m_lastHeardMs = 0;
  m_secondsRecorded = 0;
  m_lastPingSent = 0;
  m_lastStatsSent = 0;
  m_statsSends = 0;
  m_lastLossUpdate = 0;
  m_lastPeerPackets = 0;
  m_missingSeen = 0;
  m_loss = 0.0f;
  m_totals = UGNetStatistics();
  m_spare = UGNetStatistics();
  PushSecond();
}

void UGNetStatisticsManager::Update() {
  const uint32_t elapsed = m_clock.TimeElapsedSec();
  // Opens one record for each second passed, even when Update comes late: with 1 recorded and 4
  // elapsed, three are pushed, and the idle seconds in between stay as empty records.
  while (m_secondsRecorded < elapsed) {
    PushSecond();
    ++m_secondsRecorded;
  }
}

void UGNetStatisticsManager::PacketsSent(uint32_t n) {
  m_totals.packetsSent += n;
  Current().packetsSent += n;
}
void UGNetStatisticsManager::BytesSent(uint32_t n) {
  m_totals.bytesSent += n;
  Current().bytesSent += n;
}
void UGNetStatisticsManager::MessagesSent(uint32_t n) {
  m_totals.messagesSent += n;
  Current().messagesSent += n;
}
void UGNetStatisticsManager::AcksSent(uint32_t n) {
  m_totals.acksSent += n;
  Current().acksSent += n;
}
void UGNetStatisticsManager::ReliableMessageResent(uint32_t n) {
  m_totals.reliableResent += n;
  Current().reliableResent += n;
}
void UGNetStatisticsManager::PacketsReceived(uint32_t n) {
  m_totals.packetsReceived += n;
  Current().packetsReceived += n;
  // Any received packet proves the peer alive; this is what resets the silence measured by
  // GetSilenceMilliSec and GetLastAliveDelta.
  UpdateAlive();
}
void UGNetStatisticsManager::BytesReceived(uint32_t n) {
  m_totals.bytesReceived += n;
  Current().bytesReceived += n;
}
void UGNetStatisticsManager::MessagesReceived(uint32_t n) {
  m_totals.messagesReceived += n;
  Current().messagesReceived += n;
}
void UGNetStatisticsManager::AcksReceived(uint32_t n) {
  m_totals.acksReceived += n;
  Current().acksReceived += n;
}
void UGNetStatisticsManager::MessagesDropped(uint32_t n) {
  m_totals.messagesDropped += n;
  Current().messagesDropped += n;
}
// This and the next two setters hold a current level, so they overwrite where the counters above
// add.
void UGNetStatisticsManager::SetPendingMessages(uint32_t n) {
  m_totals.pendingMessages = n;
  Current().pendingMessages = n;
}
void UGNetStatisticsManager::SetWaitingForAck(uint32_t n) {
  m_totals.waitingForAck = n;
  Current().waitingForAck = n;
}
void UGNetStatisticsManager::SetBps(uint32_t n) {
  m_totals.bps = n;
  Current().bps = n;
}

void UGNetStatisticsManager::UpdateRtt(uint32_t ms) {
  const float s = static_cast<float>(ms) / 1000.0f;
  m_rttEstimate = 0.6f * m_rttEstimate + 0.4f * s;
  // The deviation uses the estimate already updated above. From the initial 0.5 s for both, a 100
  // ms sample gives an estimate of 0.6 * 0.5 + 0.4 * 0.1 = 0.34 s and a deviation of 0.75 * 0.24 +
  // 0.25 * 0.5 = 0.305 s. Swapping the two lines would change the result.
  m_rttDeviation = 0.75f * std::fabs(s - m_rttEstimate) + 0.25f * m_rttDeviation;
  m_totals.rttEstimate = GetEstimatedRTT();
  m_totals.rttDeviation = GetDevRtt();
}

void UGNetStatisticsManager::UpdatePing(uint32_t ms) {
  // Capped to the positive range, so that a huge value cannot turn into the -1 of an empty slot.
  m_pings[m_pingIndex] = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ms);
  m_pingIndex = (m_pingIndex + 1) % UG_NET_PINGARRAY_SIZE;
  int64_t sum = 0;
  int64_t count = 0;
  for (int32_t p : m_pings) {
    if (p == -1) continue;
    sum += p;
    ++count;
  }
  // Only filled slots count, so the average is right before the ring is full: 40, 50 and 63 give
  // 153 / 3 = 51.
  m_averagePing = count ? static_cast<uint32_t>(sum / count) : 0;
  m_totals.averagePing = m_averagePing;
}

void UGNetStatisticsManager::UpdateLoss(uint32_t peerPacketsSent, uint32_t peerClockMs) {
  if (peerClockMs <= m_lastLossUpdate) return;
  const int64_t missing = int64_t(peerPacketsSent) - int64_t(m_totals.packetsReceived);
  // Only packets newly missing since the last accepted report count. With 100 sent and 95
  // received, 5 are missing; at 110 sent and 104 received it is 6, so 1 is fresh. Packets that
  // arrive late can make this negative, and such a report is skipped.
  const int64_t fresh = missing - m_missingSeen;
  if (fresh < 0) return;
  m_missingSeen = missing;
  const float rate = static_cast<float>(fresh) * 1000.0f / static_cast<float>(peerClockMs - m_lastLossUpdate);
  m_loss = 0.55f * rate + 0.45f * m_loss;
  m_totals.loss = m_loss;
  Current().loss = m_loss;
  m_lastLossUpdate = TimeElapsedMilliSec();
  m_lastPeerPackets = peerPacketsSent;
}

void UGNetStatisticsManager::UpdateAlive() {
  m_lastHeard = m_clock.TimeElapsedSec();
  m_lastHeardMs = m_clock.TimeElapsedMilliSec();
}

uint32_t UGNetStatisticsManager::GetSilenceMilliSec() const {
  const uint32_t now = m_clock.TimeElapsedMilliSec();
  return now >= m_lastHeardMs ? now - m_lastHeardMs : 0;
}

uint32_t UGNetStatisticsManager::GetLastAliveDelta() const {
  // Works on whole-second readings, so it can differ from the millisecond version by almost a
  // second.
  const uint32_t now = m_clock.TimeElapsedSec();
  return now >= m_lastHeard ? now - m_lastHeard : 0;
}

bool UGNetStatisticsManager::NeedToResendPing() const {
  return TimeElapsedMilliSec() - m_lastPingSent > UG_NET_PING_RESEND_TIME;
}

void UGNetStatisticsManager::PingWasSent() { m_lastPingSent = TimeElapsedMilliSec(); }

// Not a pure query: each true answer is counted, and once the count passes the threshold the
// interval is multiplied by the modifier. Call StatsWereSent after sending, or the next call
// answers true and counts again.
bool UGNetStatisticsManager::NeedToResendStats() {
  const uint32_t interval = m_statsSends <= UG_NET_STATISTICS_SEND_TIME_MODIFIER_THRESHOLD
                                ? UG_NET_STATISTICS_SEND_TIME
                                : UG_NET_STATISTICS_SEND_TIME * UG_NET_STATISTICS_SEND_TIME_MODIFIER;
  if (TimeElapsedMilliSec() - m_lastStatsSent > interval) {
    ++m_statsSends;
    return true;
  }
  return false;
}

void UGNetStatisticsManager::StatsWereSent() { m_lastStatsSent = TimeElapsedMilliSec(); }

// When the pool is full the new record is dropped without notice.
void UGNetStatisticsManager::NewRemoteStats(const UGNetStatistics& record) {
  try {
    if (m_remote.size() >= UG_NET_STATHISTORY_SIZE) m_remote.pop_front();
    m_remote.push_back(record);
  } catch (const std::bad_alloc&) {
  }
}

const UGNetStatistics& UGNetStatisticsManager::GetLastCompleteStatistics() const {
  if (m_seconds.size() <= 1) return GetCurrentStatistics();
  // The last record is still being filled, so the one before it is the newest that covers a
  // finished second.
  return m_seconds[m_seconds.size() - 2];
}

uint32_t UGNetStatisticsManager::GetEstimatedRTT() const { return Clamp(ToMs(m_rttEstimate), MIN_RTT, MAX_RTT); }

uint32_t UGNetStatisticsManager::GetDevRtt() const { return ToMs(m_rttDeviation); }

uint32_t UGNetStatisticsManager::GetResendTimeoutInterval() const {
  // An estimate of 0.34 s and a deviation of 0.305 s give 1.7 + 1.22 = 2.92 s, or 2920 ms before
  // the limits apply. An unsteady link thus waits longer before resending than a steady one with
  // the same estimate.
  const double seconds = 5.0 * double(m_rttEstimate) + 4.0 * double(m_rttDeviation);
  return Clamp(ToMs(seconds), MIN_RESEND_TIME, MAX_RESEND_TIME);
}

}  // namespace NET
