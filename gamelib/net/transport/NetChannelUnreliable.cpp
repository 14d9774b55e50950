/*
 * Marks the number as taken before handing the message on, so the outcome of delivery changes
 * neither the window nor the result.
 */
#include "gamelib/net/transport/NetChannelUnreliable.h"

namespace NET {

ENetMessageHandleResult NetChannelUnreliable::HandleIncomingMessage(const NetMessage& message) {
  const int32_t s = message.GetSequenceNumber();
  int32_t d = 0;
  const ENetMessageHandleResult r = m_window.Check(s, m_lastIncoming, HALF_WINDOW_SIZE, &d);
  if (r != MSG_HANDLE_ACCEPTED) return r;
  m_window.Take(s, d, &m_lastIncoming);
  ConsumeMessage(message);
  return MSG_HANDLE_ACCEPTED;
}

}  // namespace NET
