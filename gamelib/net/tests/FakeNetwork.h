// An in-memory datagram network for transport tests: endpoints stand in for
// sockets; datagrams are delayed on the test's manual clock and may be lost,
// duplicated or reordered, all from one seeded random sequence.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/UGNetSocket.h"

namespace NET {
namespace test {

class FakeNetwork {
 public:
  struct Faults {
    double loss = 0.0;       // share of datagrams dropped
    double duplicate = 0.0;  // share delivered twice
    uint32_t minDelayMs = 1;
    uint32_t maxDelayMs = 1;  // a spread of delays reorders datagrams
  };

  struct Datagram {
    uint64_t due;  // µs on the manual clock
    uint64_t order;
    uint16_t fromPort;
    bool reset;  // a bounce: the earlier send to fromPort found nobody
    std::vector<uint8_t> bytes;
  };

  class Endpoint : public INetSocketBackend {
   public:
    Endpoint(FakeNetwork* net) : m_net(net) {}
    bool Open(const UGNetAddress& local) override {
      uint16_t port = local.GetPort();
      if (port == 0) port = m_net->m_nextPort++;
      if (m_net->m_endpoints.count(port)) return false;
      m_port = port;
      m_net->m_endpoints[port] = this;
      return true;
    }
    void Close() override {
      if (m_port) m_net->m_endpoints.erase(m_port);
      m_port = 0;
      m_inbox.clear();
    }
    ESocketResult Receive(uint8_t* buffer, uint32_t size, UGNetAddress& from, uint32_t& length) override {
      length = 0;
      const uint64_t now = ManualClock::Now();
      size_t best = m_inbox.size();
      for (size_t i = 0; i < m_inbox.size(); ++i) {
        if (m_inbox[i].due > now) continue;
        if (best == m_inbox.size() || m_inbox[i].due < m_inbox[best].due ||
            (m_inbox[i].due == m_inbox[best].due && m_inbox[i].order < m_inbox[best].order)) {
          best = i;
        }
      }
      if (best == m_inbox.size()) return SOCKET_RESULT_EMPTY;
      Datagram d = std::move(m_inbox[best]);
      m_inbox.erase(m_inbox.begin() + static_cast<long>(best));
      from = UGNetAddress(0x7F000001u, d.fromPort);
      if (d.reset) return SOCKET_RESULT_RESET;
      if (d.bytes.size() > size) return SOCKET_RESULT_TOO_LONG;  // as the system socket reports it
      if (!d.bytes.empty()) std::memcpy(buffer, d.bytes.data(), d.bytes.size());
      length = static_cast<uint32_t>(d.bytes.size());
      ++received;
      return SOCKET_RESULT_OK;
    }
    int Send(const uint8_t* data, uint32_t length, const UGNetAddress& to, pl::NetError* error) override {
      if (error) *error = pl::kNetOk;
      ++sent;
      if (m_net->onSend) m_net->onSend(m_port, to.GetPort(), data, length);
      m_net->Route(m_port, to.GetPort(), data, length);
      return static_cast<int>(length);
    }
    bool EnableBroadcast(bool) override { return true; }
    uint16_t BoundPort() const override { return m_port; }
    // Puts a datagram in this endpoint's inbox as if sent from fromPort.
    void Inject(uint16_t fromPort, const std::vector<uint8_t>& bytes) {
      m_inbox.push_back({ManualClock::Now(), m_net->m_order++, fromPort, false, bytes});
    }
    uint16_t Port() const { return m_port; }
    size_t Pending() const { return m_inbox.size(); }

    uint64_t sent = 0;
    uint64_t received = 0;

   private:
    friend class FakeNetwork;
    FakeNetwork* m_net;
    uint16_t m_port = 0;
    std::vector<Datagram> m_inbox;
  };

  explicit FakeNetwork(uint64_t seed = 1) : m_seed(seed ? seed : 1) {}

  Endpoint* CreateEndpoint() {
    m_owned.push_back(std::make_unique<Endpoint>(this));
    return m_owned.back().get();
  }
  void SetFaults(const Faults& f) { m_faults = f; }
  // Drops everything between two ports (both ways) while set.
  void Cut(uint16_t a, uint16_t b, bool cut) {
    CutOneWay(a, b, cut);
    CutOneWay(b, a, cut);
  }
  void CutOneWay(uint16_t from, uint16_t to, bool cut) {
    if (cut) {
      m_cut[{from, to}] = true;
    } else {
      m_cut.erase({from, to});
    }
  }

  std::function<void(uint16_t from, uint16_t to, const uint8_t* data, uint32_t length)> onSend;
  uint64_t dropped = 0;
  uint64_t duplicated = 0;

 private:
  double Uniform() {
    m_seed ^= m_seed >> 12;
    m_seed ^= m_seed << 25;
    m_seed ^= m_seed >> 27;
    return static_cast<double>((m_seed * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }
  uint64_t Delay() {
    const uint32_t spread = m_faults.maxDelayMs - m_faults.minDelayMs;
    return (m_faults.minDelayMs + static_cast<uint64_t>(Uniform() * (spread + 1))) * 1000u;
  }
  void Route(uint16_t from, uint16_t to, const uint8_t* data, uint32_t length) {
    auto it = m_endpoints.find(to);
    if (it == m_endpoints.end()) {
      // Nobody listens there: the sender hears of it, as from a real network.
      auto self = m_endpoints.find(from);
      if (self != m_endpoints.end()) {
        self->second->m_inbox.push_back({ManualClock::Now() + Delay(), m_order++, to, true, {}});
      }
      return;
    }
    if (m_cut.count({from, to}) || Uniform() < m_faults.loss) {
      ++dropped;
      return;
    }
    const int copies = Uniform() < m_faults.duplicate ? 2 : 1;
    if (copies == 2) ++duplicated;
    for (int c = 0; c < copies; ++c) {
      it->second->m_inbox.push_back(
          {ManualClock::Now() + Delay(), m_order++, from, false, std::vector<uint8_t>(data, data + length)});
    }
  }

  uint64_t m_seed;
  Faults m_faults;
  uint16_t m_nextPort = 40000;
  uint64_t m_order = 0;
  std::map<uint16_t, Endpoint*> m_endpoints;
  std::map<std::pair<uint16_t, uint16_t>, bool> m_cut;
  std::vector<std::unique_ptr<Endpoint>> m_owned;
};

}  // namespace test
}  // namespace NET
