// The stand-in's master server (UDP): a host's first heartbeat is answered
// with a challenge whose backend options always ask for query challenges;
// the host's proof is checked with the configured per-game secret key (a
// wrong proof gets an add error) and the host is then listed with the keys
// of its heartbeats, its local addresses and port. An exiting heartbeat
// removes the listing, and one silent for three keep-alive periods is
// dropped. Messages for a host (from the list server) go out as client
// messages with a message key, repeated until the host acknowledges them.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pl/net.h"

namespace standin {

struct StandInListing {
  uint32_t addr = 0;  // network order: where the heartbeats come from
  uint16_t port = 0;  // network order
  uint8_t instanceKey[4] = {};
  std::vector<std::pair<std::string, std::string>> keys;
  std::string challenge;
  bool listed = false;
  uint32_t lastSeen = 0;
  uint32_t changes = 0;  // counts key changes, for the list server's pushes

  const std::string* Find(const std::string& key) const;
  uint32_t PrivateAddress() const;  // network order, 0 when none
  uint16_t PrivatePort() const;     // network order
};

class StandInMaster {
 public:
  explicit StandInMaster(std::string secretKey) : m_secretKey(std::move(secretKey)) {}
  ~StandInMaster();

  bool Start(uint32_t bindIp, uint16_t port);
  void Stop();
  uint16_t Port() const { return m_port; }

  // The hosts whose proof was accepted.
  std::vector<StandInListing> Listings() const;
  // Sends the message to the listed host at that address (network order),
  // repeated every half second until acknowledged. False when not listed.
  bool RelayMessage(uint32_t addr, uint16_t port, const std::vector<uint8_t>& message);
  int MessagesAcknowledged() const { return m_acked; }
  int ProofsRefused() const { return m_refused; }
  // How long a silent listing stays (three keep-alive periods by default).
  void SetListingLifetimeMs(uint32_t ms) { m_lifetimeMs = ms; }

 private:
  struct Relay {
    uint32_t addr;
    uint16_t port;
    uint32_t key;
    std::vector<uint8_t> datagram;
    uint32_t lastSent;
    int sends;
  };
  void Serve();
  void Handle(const uint8_t* d, size_t n, const pl::SockAddrIn& from);
  void SendTo(const std::vector<uint8_t>& b, uint32_t addr, uint16_t port);

  std::string m_secretKey;
  pl::Socket m_socket = pl::kInvalidSocket;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_lock;
  std::vector<StandInListing> m_listings;
  std::vector<Relay> m_relays;
  std::atomic<int> m_acked{0}, m_refused{0};
  std::atomic<uint32_t> m_lifetimeMs{60000};
  uint32_t m_nextKey = 1;
};

}  // namespace standin
