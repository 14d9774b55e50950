// NAT-negotiation datagrams on arbitrary bytes, fed to one negotiation in
// every state the input can reach. The input is a series of datagrams, each
// preceded by its length byte; the cookie of each is set to the
// negotiation's so that the handlers run.
//
// Seeds (ORV_FUZZ_SEEDS): a negotiation's datagrams in the layout the
// servers and the peer send them: the three init acknowledgements, the
// connect with the peer's address, the peer's ping that heard us; and a
// connect that reports the partner never registered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/net.h"

namespace {
void FnDone(int, pl::Socket socket, const pl::SockAddrIn&, void*) {
  if (socket != pl::kInvalidSocket) pl::SocketClose(socket);
}

constexpr uint32_t kCookie = 0x01020304;

// Runs the input against one negotiation; the furthest state it reached.
int Negotiate(const uint8_t* data, size_t size);

// A datagram of the given type with its header, padded to length, after
// its length byte.
std::vector<uint8_t>& Datagram(std::vector<uint8_t>& out, OnlineSvc::NatPacketType type, size_t length,
                               std::initializer_list<std::pair<size_t, uint8_t>> fields) {
  std::vector<uint8_t> d(length, 0);
  std::memcpy(d.data(), OnlineSvc::kNatMagic, 6);
  d[6] = OnlineSvc::kNatVersion;
  d[7] = type;
  for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<uint8_t>(kCookie >> (24 - 8 * i));
  for (const auto& [at, value] : fields) d[at] = value;
  out.push_back(static_cast<uint8_t>(d.size()));
  out.insert(out.end(), d.begin(), d.end());
  return out;
}

void Keep(const char* dir, const char* name, const std::vector<uint8_t>& bytes, int atLeast) {
  const int reached = Negotiate(bytes.data(), bytes.size());
  if (reached < atLeast) {
    std::fprintf(stderr, "seed %s: the negotiation stopped in state %d\n", name, reached);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  std::vector<uint8_t> acks;
  for (uint8_t portType : {1, 2, 3}) Datagram(acks, OnlineSvc::kNatInitAck, 21, {{12, portType}});
  std::vector<uint8_t> full = acks;
  // The connect: the peer at 127.0.0.1:6500, not finished.
  Datagram(full, OnlineSvc::kNatConnect, 20, {{12, 127}, {15, 1}, {16, 0x19}, {17, 0x64}});
  Datagram(full, OnlineSvc::kNatPing, 20, {{18, 1}});
  Keep(dir, "acks_connect_ping", full, OnlineSvc::kNatStateFinishedPinging);
  std::vector<uint8_t> never = acks;
  Datagram(never, OnlineSvc::kNatConnect, 20, {{19, 1}});
  Keep(dir, "partner_never_registered", never, OnlineSvc::kNatStateEnded);
}

int Negotiate(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    pl::NetStartup();
    const std::string hosts[3] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
    const uint16_t ports[3] = {9, 9, 9};
    OnlineSvc::NatNegSetServers("", hosts, ports);
    OnlineSvc::AvailabilityMarkAvailable("qrb09pc");
    return true;
  }();
  (void)ready;
  const uint32_t cookie = kCookie;
  OnlineSvc::NatNegotiateBegin(pl::kInvalidSocket, cookie, 0, nullptr, FnDone, nullptr);
  const pl::SockAddrIn from = pl::MakeSockAddr(0x7F000001u, 9);
  int reached = OnlineSvc::NatNegotiateState(cookie);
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
    const int state = OnlineSvc::NatNegotiateState(cookie);
    if (state > reached) reached = state;
    OnlineSvc::NatNegotiateThink();
  }
  OnlineSvc::NatNegotiateFreeAll();
  return reached;
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Negotiate(data, size);
  return 0;
}
