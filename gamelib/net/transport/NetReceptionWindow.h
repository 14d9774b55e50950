// The 2048-bit reception window of a channel: a set bit means that
// sequence number is not received yet. Whenever the sequence enters a new
// 512-number block, the block two ahead (the one furthest behind) is
// re-armed, so numbers can wrap for ever.
#pragma once

#include <cstdint>

#include "gamelib/net/transport/NetTypes.h"

namespace NET {

class NetReceptionWindow {
 public:
  NetReceptionWindow() { SetAll(); }
  void SetAll() {
    for (uint64_t& w : m_bits) w = ~0ull;
  }
  bool IsSet(uint32_t s) const { return (m_bits[s >> 6] >> (s & 63)) & 1u; }
  void ClearBit(uint32_t s) { m_bits[s >> 6] &= ~(1ull << (s & 63)); }
  // Re-arms the whole 512-number block b (0..3).
  void SetBlock(uint32_t b) {
    for (uint32_t i = 0; i < 8; ++i) m_bits[b * 8 + i] = ~0ull;
  }

  // The window rule shared by unreliable, reliable and ordered channels:
  // MSG_HANDLE_ACCEPTED when sequence s may be taken (*d is then its
  // distance from last, the last sequence taken or -1 before the first),
  // else the result to answer.
  ENetMessageHandleResult Check(int32_t s, int32_t last, int32_t half, int32_t* d) const;
  // Marks s received and moves the window (and *last) on.
  void Take(int32_t s, int32_t d, int32_t* last);

 private:
  uint64_t m_bits[32];
};

}  // namespace NET
