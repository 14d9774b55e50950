// Query reporting's received datagrams (and the negotiation datagrams it
// passes on) on arbitrary bytes: queries, challenges, client messages,
// split answers over generous player tables. Answers go to the discard port.
//
// Seeds (ORV_FUZZ_SEEDS): the basic and the full query the browser's query
// engine sends a host, each checked to draw query reporting's answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/fuzz/QrSeedExchange.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/net.h"

namespace {

void WriteSeeds(const char* dir) {
  qrseeds::Catcher catcher;
  if (!catcher.Open()) std::exit(1);
  const struct {
    const char* name;
    int kind;
  } queries[] = {{"basic_query", OnlineSvc::kQueryBasic}, {"full_query", OnlineSvc::kQueryFull}};
  for (const auto& q : queries) {
    const std::vector<uint8_t> query = qrseeds::QueryOf(catcher, q.kind, {1, 8, 60});
    if (query.empty() || qrseeds::AnswerTo(catcher, query).empty()) {
      std::fprintf(stderr, "seed %s: no query, or no answer to it\n", q.name);
      std::exit(1);
    }
    fuzzseeds::Write(dir, q.name, query);
  }
}

void FqServerKey(int id, OnlineSvc::QrBuffer* out, void*) { out->AddInt(id); }
void FqPlayerKey(int id, int index, OnlineSvc::QrBuffer* out, void*) {
  out->AddString(std::string(static_cast<size_t>(id + index) % 90, 'p').c_str());
}
void FqKeyList(int kind, OnlineSvc::QrKeyList* keys, void*) {
  for (int id = 1; id <= (kind == 0 ? 40 : 6); ++id) keys->Add(kind == 0 ? id : 20 + id);
}
int FqCount(int kind, void*) { return kind == 1 ? 64 : 3; }
void FqNat(pl::Socket, const pl::SockAddrIn&, void*) {}

bool FqInit() {
  pl::NetStartup();
  const pl::Socket s = pl::SocketCreateUdp();
  pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0));
  pl::SocketSetNonBlocking(s, true);
  const std::string hosts[3] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
  const uint16_t ports[3] = {9, 9, 9};
  OnlineSvc::NatNegSetServers("", hosts, ports);
  OnlineSvc::AvailabilityMarkAvailable("qrb09pc");
  OnlineSvc::QrCallbacks cb;
  cb.serverKey = FqServerKey;
  cb.playerKey = FqPlayerKey;
  cb.teamKey = FqPlayerKey;
  cb.keyList = FqKeyList;
  cb.count = FqCount;
  OnlineSvc::QrInit(nullptr, s, 4242, "qrb09pc", "Hq7Vd2", false, true, cb);
  OnlineSvc::QrSetNatNegotiateCallback(nullptr, FqNat);
  return true;
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FqInit();
  (void)ready;
  const pl::SockAddrIn from = pl::MakeSockAddr(0x7F000001u, 9);
  OnlineSvc::QrProcessPacket(nullptr, data, size, from);
  OnlineSvc::NatNegotiateFreeAll();  // a cookie message opens a socket
  return 0;
}
