// NAT-negotiation datagrams on arbitrary bytes, fed to one negotiation in
// every state the input can reach. The input is a series of datagrams, each
// preceded by its length byte; the cookie of each is set to the
// negotiation's so that the handlers run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "pl/net.h"

namespace {
void FnDone(int, pl::Socket socket, const pl::SockAddrIn&, void*) {
  if (socket != pl::kInvalidSocket) pl::SocketClose(socket);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    pl::NetStartup();
    const std::string hosts[3] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
    const uint16_t ports[3] = {9, 9, 9};
    OnlineSvc::NatNegSetServers("", hosts, ports);
    OnlineSvc::AvailabilityMarkAvailable("qrb09pc");
    return true;
  }();
  (void)ready;
  const uint32_t cookie = 0x01020304;
  OnlineSvc::NatNegotiateBegin(pl::kInvalidSocket, cookie, 0, nullptr, FnDone, nullptr);
  const pl::SockAddrIn from = pl::MakeSockAddr(0x7F000001u, 9);
  for (size_t at = 0; at < size;) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    std::vector<uint8_t> d(data + at, data + at + take);
    at += take;
    if (d.size() >= 12) {
      std::memcpy(d.data(), OnlineSvc::kNatMagic, 6);
      d[8] = 1, d[9] = 2, d[10] = 3, d[11] = 4;
    }
    OnlineSvc::NatNegotiateProcessPacket(d.data(), d.size(), from);
    OnlineSvc::NatNegotiateThink();
  }
  OnlineSvc::NatNegotiateFreeAll();
  return 0;
}
