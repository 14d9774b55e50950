/*
 * Hands each complete message on at once and reports it as kept, whatever ConsumeMessage answers.
 */
#include "gamelib/net/transport/NetChannelReliable.h"

namespace NET {

bool NetChannelReliable::OutputMessage(const NetMessage& message) {
  ConsumeMessage(message);
  return true;
}

}  // namespace NET
