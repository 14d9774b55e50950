/*
 * Decides on a message by its sequence number alone; delivery follows at once and its outcome does
 * not change the answer.
 */
#include "gamelib/net/transport/NetChannelSequential.h"

namespace NET {

ENetMessageHandleResult NetChannelSequential::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  if (s < 0 || s >= int32_t(MAX_SEQUENCE_NUMBER)) return MSG_HANDLE_REJECTED;
  if (m_lastIncoming != -1) {
    const int32_t d = NetMessage::SequenceDistance(s, m_lastIncoming);
    // After 2047, number 5 is 6 ahead and passes, while 2040 is 7 behind and is refused.
    if (d <= 0 || d > WINDOW_SIZE) return MSG_HANDLE_REJECTED;
  }
  m_lastIncoming = s;
  ConsumeMessage(message);
  return MSG_HANDLE_ACCEPTED;
}

}  // namespace NET
