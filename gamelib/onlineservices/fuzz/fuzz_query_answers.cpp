// Direct-query answers on arbitrary bytes for a basic, a full and a
// challenge query. The harness writes the query's send tick into bytes 1
// to 4, as a genuine answer echoes it, so that the parsers run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "pl/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OnlineSvc::QueryEngine* engine = [] {
    auto* e = new OnlineSvc::QueryEngine;
    OnlineSvc::QueryEngineInit(e, 10, 1, true, nullptr, nullptr);
    e->basicKeys[0] = 1;
    e->basicKeys[1] = 8;
    e->basicKeys[2] = 60;
    e->basicCount = 3;
    return e;
  }();
  if (size < 1) return 0;
  auto server = std::make_shared<OnlineSvc::SBServer>();
  const pl::SockAddrIn to = pl::MakeSockAddr(0x7F000001u, 9);
  server->publicIp = to.addr;
  server->publicPort = to.port;
  server->flags = 0x01;
  OnlineSvc::QueryEngineUpdateServer(engine, server, false, data[0] % 2, (data[0] & 2) != 0);
  // Several datagrams: split answers arrive in pieces.
  for (size_t at = 1; at < size && !engine->active.empty();) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    std::vector<uint8_t> d(data + at, data + at + take);
    at += take;
    if (d.size() >= 5) std::memcpy(d.data() + 1, &server->ping, 4);
    d.push_back(0);
    OnlineSvc::QueryEngineProcessAnswer(engine, d.data(), d.size() - 1, to);
  }
  OnlineSvc::QueryEngineClear(engine);
  return 0;
}
