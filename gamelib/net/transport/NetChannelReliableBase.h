// What the reliable and ordered channels share: the reception window and
// the reassembly of fragmented messages; a complete message goes to the
// subclass's OutputMessage, and its sequence numbers count as received only
// once it was kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/NetChannelBase.h"
#include "gamelib/net/transport/NetMessage.h"
#include "gamelib/net/transport/NetReceptionWindow.h"
#include "gamelib/net/transport/NetSTLAllocator.h"

namespace NET {

class QRB_API NetChannelReliableBase : public NetChannelBase {
 public:
  static constexpr int32_t HALF_WINDOW_SIZE = 256;
  using NetChannelBase::NetChannelBase;
  ENetMessageHandleResult HandleIncomingMessage(const NetMessage& message) override;
  size_t GetCollectorCount() const { return m_collectors.size(); }
  uint32_t GetReassemblyBytes() const { return m_reassemblyBytes; }

 protected:
  // Reassembly bytes held for the peer (collectors, held messages), within
  // this channel's budget and the connection's; false when refused.
  bool ReserveReassembly(uint32_t bytes);
  void ReleaseReassembly(uint32_t bytes);

  // Takes a complete message (a reassembled one spans several sequence
  // numbers); false when it could not be kept.
  virtual bool OutputMessage(const NetMessage& message) = 0;

 private:
  struct Collector {
    int32_t first;
    int32_t last;
    NetMessage message;
    uint32_t reserved;
  };

  NetReceptionWindow m_window;
  NetList<Collector> m_collectors;
  uint32_t m_reassemblyBytes = 0;
};

}  // namespace NET
