// PT2 datagram handling: the input is split at each "|" into datagrams
// from one address, so that handshakes, acknowledgements and stored
// messages build up within a run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/onlineservices/pt2/Pt2.h"

namespace {
OnlineSvc::PT2Socket* FuzzPt2Socket() {
  static OnlineSvc::PT2Socket* s = [] {
    OnlineSvc::PT2SocketCallbacks cb;
    cb.connectAttempt = [](OnlineSvc::PT2Socket*, OnlineSvc::PT2Connection* c, uint32_t, uint16_t, int,
                           const uint8_t*, int) { OnlineSvc::pt2AcceptAttempt(c, {}); };
    OnlineSvc::PT2Socket* out = nullptr;
    OnlineSvc::pt2CreateSocketOn(&out, "127.0.0.1:0", 4096, 4096, cb);
    return out;
  }();
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::PT2Socket* s = FuzzPt2Socket();
  if (!s) return 0;
  // A port nobody uses, so answers go nowhere.
  const uint16_t port = static_cast<uint16_t>(9 + (size & 7));
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '|') {
      OnlineSvc::pt2InjectDatagram(s, data + start, static_cast<int>(i - start), 0x7F000001, port);
      start = i + 1;
    }
  }
  OnlineSvc::pt2PollSocket(s);
  return 0;
}
