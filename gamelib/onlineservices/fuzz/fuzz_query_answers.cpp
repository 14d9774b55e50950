// Direct-query answers on arbitrary bytes for a basic, a full and a
// challenge query. The harness writes the query's send tick into bytes 1
// to 4, as a genuine answer echoes it, so that the parsers run.
//
// Seeds (ORV_FUZZ_SEEDS): query reporting's answers to the basic and the
// full query the query engine sends, each checked to answer the query.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "gamelib/onlineservices/fuzz/QrSeedExchange.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/net.h"

namespace {

OnlineSvc::QueryEngine* NewEngine(OnlineSvc::QueryEngineCallback callback, void* user) {
  auto* e = new OnlineSvc::QueryEngine;
  OnlineSvc::QueryEngineInit(e, 10, 1, true, callback, user);
  e->basicKeys[0] = 1;
  e->basicKeys[1] = 8;
  e->basicKeys[2] = 60;
  e->basicCount = 3;
  return e;
}

void Feed(OnlineSvc::QueryEngine* engine, const uint8_t* data, size_t size);

void WriteSeeds(const char* dir) {
  qrseeds::Catcher catcher;
  if (!catcher.Open()) std::exit(1);
  bool answered = false;
  OnlineSvc::QueryEngine* checker = NewEngine(
      [](OnlineSvc::QueryEngine*, int event, const OnlineSvc::SBServerPtr&, void* user) {
        if (event == OnlineSvc::kQeAnswered) *static_cast<bool*>(user) = true;
      },
      &answered);
  const struct {
    const char* name;
    int kind;
  } queries[] = {{"basic_answer", OnlineSvc::kQueryBasic}, {"full_answer", OnlineSvc::kQueryFull}};
  for (const auto& q : queries) {
    const std::vector<uint8_t> answer = qrseeds::AnswerTo(catcher, qrseeds::QueryOf(catcher, q.kind, {1, 8, 60}));
    // The harness's first byte picks the kind; its datagrams have a length byte.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(q.kind), static_cast<uint8_t>(answer.size())};
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    answered = false;
    if (!answer.empty() && answer.size() <= 255) Feed(checker, bytes.data(), bytes.size());
    if (!answered) {
      std::fprintf(stderr, "seed %s: the answer (%zu bytes) answers nothing\n", q.name, answer.size());
      std::exit(1);
    }
    fuzzseeds::Write(dir, q.name, bytes);
  }
  OnlineSvc::QueryEngineClose(checker);
  delete checker;
}

void Feed(OnlineSvc::QueryEngine* engine, const uint8_t* data, size_t size) {
  if (size < 1) return;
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
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OnlineSvc::QueryEngine* engine = NewEngine(nullptr, nullptr);
  Feed(engine, data, size);
  return 0;
}
