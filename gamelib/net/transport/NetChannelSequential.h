// The sequential channel: takes only messages newer than the last one
// taken (within a window), so a late message is dropped, never delivered
// out of order.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetChannelBase.h"

namespace NET {

class QRB_API NetChannelSequential : public NetChannelBase {
 public:
  static constexpr int32_t WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;
};

}  // namespace NET
