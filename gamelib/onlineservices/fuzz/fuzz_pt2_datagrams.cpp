// PT2 datagram handling: the input is split at each "|" into datagrams
// from one address, so that handshakes, acknowledgements and stored
// messages build up within a run.
//
// Seeds (ORV_FUZZ_SEEDS): what a connecting peer sends through a whole
// connection with another socket of the writer's (handed over in memory):
// its challenge and response, reliable and unreliable messages, a ping,
// acknowledgements and the close.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "gamelib/onlineservices/pt2/Pt2.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/time.h"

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

using Datagram = std::vector<uint8_t>;

// Two sockets whose datagrams go to each other through queues instead of
// the network; the connecting side's are recorded.
struct Pt2Pair {
  OnlineSvc::PT2Socket* from = nullptr;
  OnlineSvc::PT2Socket* to = nullptr;
  std::deque<Datagram> toFrom, toTo;
  std::vector<Datagram> sent;

  bool Open() {
    OnlineSvc::PT2SocketCallbacks accepting;
    accepting.connectAttempt = [](OnlineSvc::PT2Socket*, OnlineSvc::PT2Connection* c, uint32_t, uint16_t, int,
                                  const uint8_t*, int) { OnlineSvc::pt2AcceptAttempt(c, {}); };
    if (OnlineSvc::pt2CreateSocketOn(&from, "127.0.0.1:0", 4096, 4096, {}) != OnlineSvc::kPT2Success ||
        OnlineSvc::pt2CreateSocketOn(&to, "127.0.0.1:0", 4096, 4096, accepting) != OnlineSvc::kPT2Success)
      return false;
    OnlineSvc::pt2SetSendFilter(from, [this](const uint8_t* d, int n, uint32_t, uint16_t) {
      sent.emplace_back(d, d + n);
      toTo.emplace_back(d, d + n);
      return false;
    });
    OnlineSvc::pt2SetSendFilter(to, [this](const uint8_t* d, int n, uint32_t, uint16_t) {
      toFrom.emplace_back(d, d + n);
      return false;
    });
    return true;
  }
  // Delivers what is queued and polls both, until done or 5 s passed.
  template <class Done>
  bool RunUntil(Done done) {
    const uint32_t start = pl::TickCount();
    while (!done()) {
      if (pl::TickCount() - start > 5000) return false;
      while (!toTo.empty() || !toFrom.empty()) {
        if (!toTo.empty()) {
          const Datagram d = toTo.front();
          toTo.pop_front();
          OnlineSvc::pt2InjectDatagram(to, d.data(), static_cast<int>(d.size()), 0x7F000001,
                                       OnlineSvc::pt2LocalPort(from));
        }
        if (!toFrom.empty()) {
          const Datagram d = toFrom.front();
          toFrom.pop_front();
          OnlineSvc::pt2InjectDatagram(from, d.data(), static_cast<int>(d.size()), 0x7F000001,
                                       OnlineSvc::pt2LocalPort(to));
        }
      }
      OnlineSvc::pt2PollSocket(from);
      OnlineSvc::pt2PollSocket(to);
    }
    return true;
  }
};

void WriteSeeds(const char* dir) {
  Pt2Pair pair;
  if (!pair.Open()) std::exit(1);
  bool connected = false, pong = false, closed = false;
  OnlineSvc::PT2ConnCallbacks cb;
  cb.connected = [&](OnlineSvc::PT2Connection*, int result, const uint8_t*, int) {
    connected = result == OnlineSvc::kPT2ConnectSuccess;
  };
  cb.ping = [&](OnlineSvc::PT2Connection*, int) { pong = true; };
  cb.closed = [&](OnlineSvc::PT2Connection*, int) { closed = true; };
  OnlineSvc::PT2Connection* c = nullptr;
  const std::string to = "127.0.0.1:" + std::to_string(OnlineSvc::pt2LocalPort(pair.to));
  if (OnlineSvc::pt2ConnectTo(&c, pair.from, to.c_str(), "rider", -1, 5000, cb, false) != OnlineSvc::kPT2Success ||
      !pair.RunUntil([&] { return connected; })) {
    std::fprintf(stderr, "seed: the connection did not come up\n");
    std::exit(1);
  }
  OnlineSvc::pt2SendMessage(c, "lap 1 done", 10, true);
  OnlineSvc::pt2SendMessage(c, "position", 8, false);
  OnlineSvc::pt2Ping(c);
  if (!pair.RunUntil([&] { return pong; })) std::exit(1);
  OnlineSvc::pt2CloseConnection(c, false);
  pair.RunUntil([&] { return closed; });  // the connection is freed once closed
  // The harness splits its input at "|": datagrams holding one are left out.
  std::vector<uint8_t> bytes;
  size_t kept = 0;
  for (const Datagram& d : pair.sent) {
    if (std::memchr(d.data(), '|', d.size())) continue;
    if (kept++) bytes.push_back('|');
    bytes.insert(bytes.end(), d.begin(), d.end());
  }
  if (kept < 4) {
    std::fprintf(stderr, "seed: only %zu of %zu datagrams usable\n", kept, pair.sent.size());
    std::exit(1);
  }
  fuzzseeds::Write(dir, "connection", bytes);
  fuzzseeds::Write(dir, "challenge", pair.sent.front());
  OnlineSvc::pt2CloseSocketAll(pair.from);
  OnlineSvc::pt2CloseSocketAll(pair.to);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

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
