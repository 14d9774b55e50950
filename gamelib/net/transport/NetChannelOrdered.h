// The ordered channel: every message is delivered once and in sequence;
// messages that arrive ahead are held (with bytes of their own) until the
// gap before them is filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetChannelReliableBase.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/NetSTLAllocator.h"

namespace NET {

class QRB_API NetChannelOrdered : public NetChannelReliableBase {
 public:
  NetChannelOrdered(const NetChannelSettings& settings, uint32_t index, INetChannelOwner* owner);
  int32_t GetExpectedSequence() const { return m_expected; }
  size_t GetHeldCount() const { return m_held.size(); }

 protected:
  bool OutputMessage(const NetMessage& message) override;

 private:
  int32_t m_expected = -1;
  NetList<NetMessage> m_held;  // out of order, sorted by sequence
};

}  // namespace NET
