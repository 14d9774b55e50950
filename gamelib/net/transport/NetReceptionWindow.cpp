/*
 * Tells new sequence numbers from repeats: Check judges a number without changing the window, and
 * Take then records it, using the distance Check worked out.
 */
#include "gamelib/net/transport/NetReceptionWindow.h"

#include "gamelib/net/transport/NetMessage.h"

namespace NET {

namespace {
constexpr int32_t kSequenceCount = 2048;  // the numbers the window covers
constexpr int32_t kBlockSize = 512;       // one re-armed block
}  // namespace

ENetMessageHandleResult NetReceptionWindow::Check(int32_t s, int32_t last, int32_t half, int32_t* d) const {
  if (s < 0 || s >= kSequenceCount) return MSG_HANDLE_REJECTED;
  if (last == -1) {
    *d = 0;
  } else {
    *d = NetMessage::SequenceDistance(s, last);
    if (*d == 0) return MSG_HANDLE_DUPLICATE;
    if (*d < -half || *d > half) return MSG_HANDLE_REJECTED;
  }
  if (!IsSet(uint32_t(s))) return MSG_HANDLE_DUPLICATE;
  return MSG_HANDLE_ACCEPTED;
}

void NetReceptionWindow::Take(int32_t s, int32_t d, int32_t* last) {
  ClearBit(uint32_t(s));
  // Compared before *last moves on: going from 511 to 512 enters block 1 and re-arms block 3,
  // numbers 1536 to 2047.
  if (*last != -1 && s / kBlockSize != *last / kBlockSize) SetBlock(uint32_t((s / kBlockSize + 2) & 3));
  if (*last == -1 || d > 0) *last = s;
}

}  // namespace NET
