/*
 * Compares each complete message with the next expected number. A match is delivered together with
 * the held messages that follow on from it, an older one is answered as kept without a second
 * delivery, and one that is ahead goes into the sorted list. Each list entry carries a reassembly
 * reservation, which is given back when the entry leaves.
 */
#include "gamelib/net/transport/NetChannelOrdered.h"

#include <new>

namespace NET {

NetChannelOrdered::NetChannelOrdered(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner)
    : NetChannelReliableBase(settings, index, owner) {
  m_outgoing = MAX_SEQUENCE_NUMBER - 1;  // the first message carries 0, as the receiver expects
}

bool NetChannelOrdered::OutputMessage(const NetMessage& message) {
  if (m_expected == -1) m_expected = 0;
  const int32_t s = message.GetSequenceNumber();
  if (s == m_expected) {
    // A reassembled message uses up one number per piece: at 2046 with a span of 3, the next
    // expected number is 2049 & 2047 = 1.
    m_expected = (m_expected + int32_t(message.GetSequenceSpan())) & 2047;
    ConsumeMessage(message);
    while (!m_held.empty() && m_held.front().GetSequenceNumber() == m_expected) {
      // The copy shares an owned payload by count, so the bytes survive pop_front.
      NetMessage next(m_held.front());
      m_held.pop_front();
      ReleaseReassembly(next.GetPayloadSize());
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
    if (d < 0) break;
  }
  // Held messages outlive the datagram they came in: keep bytes of their
  // own, within the reassembly budgets.
  if (!ReserveReassembly(message.GetPayloadSize())) return false;
  NetMessage held(message);
  if (!held.OwnsPayload() && !held.DeepCopy(message)) {
    ReleaseReassembly(message.GetPayloadSize());
    return false;
  }
  try {
    m_held.insert(it, held);
  } catch (const std::bad_alloc&) {
    ReleaseReassembly(message.GetPayloadSize());
    return false;
  }
  return true;
}

}  // namespace NET
