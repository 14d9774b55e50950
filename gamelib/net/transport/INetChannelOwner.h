// What a receiving channel needs of the connection it belongs to: the
// peer's machine id, delivery to the application and the relays a peer may
// ask for. UGNetConnection is the one implementation; tests use fakes.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetTypes.h"

namespace NET {

class QRB_API INetChannelOwner {
 public:
  virtual ~INetChannelOwner() = default;
  virtual uint64_t GetPeerMachineId() const = 0;
  // Hands a payload to the application as coming from machine id from.
  virtual void DeliverToApplication(uint64_t from, uint32_t channelId, BitStream& payload) = 0;
  // Sends the payload on to the connection of machine id to, as relayed on
  // behalf of this peer; false when there is none.
  virtual bool ForwardToMachine(uint64_t to, uint32_t channel, EPacketPriority priority, ESendFlags flags,
                                const uint8_t* payload, uint32_t length) = 0;
  // Delivers locally and relays to every other peer, on behalf of this peer.
  virtual bool BroadcastOnBehalf(uint32_t channel, EPacketPriority priority, ESendFlags flags, const uint8_t* payload,
                                 uint32_t length) = 0;
  // Whether this peer may hand on a message as coming from origin.
  virtual bool MayRelayFrom(uint64_t origin) const = 0;
  // Reassembly bytes a channel wants to hold for this peer; false when
  // that would pass the peer's budget or eat into the pool's reserve.
  virtual bool ReserveReassembly(uint32_t bytes) {
    (void)bytes;
    return true;
  }
  virtual void ReleaseReassembly(uint32_t bytes) { (void)bytes; }
  // What one channel may hold in reassembly.
  virtual uint32_t GetChannelReassemblyBudget() const { return 0xFFFFFFFFu; }
};

}  // namespace NET
