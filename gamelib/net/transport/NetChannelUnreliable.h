// The unreliable channel: takes any new sequence number within half a
// window of the last one, once, and drops what arrives late or twice.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetChannelBase.h"
#include "gamelib/net/transport/NetReceptionWindow.h"

namespace NET {

class QRB_API NetChannelUnreliable : public NetChannelBase {
 public:
  static constexpr int32_t HALF_WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;

 private:
  NetReceptionWindow m_window;
};

}  // namespace NET
