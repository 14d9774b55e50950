// The reliable channel: every message is delivered once, in the order it
// completes.
#pragma once

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetChannelReliableBase.h"

namespace NET {

class QRB_API NetChannelReliable : public NetChannelReliableBase {
 public:
  using NetChannelReliableBase::NetChannelReliableBase;

 protected:
  bool OutputMessage(const NetMessage& message) override;
};

}  // namespace NET
