/*
 * Keeps a list of game hosts that report themselves by UDP, and shows a host to others only after
 * it has proved that it knows the secret key. A heartbeat creates or refreshes an entry and is
 * answered with a challenge until the proof arrives. One thread runs Serve, which receives
 * datagrams, drops silent hosts and sends queued relay messages, repeating these until
 * acknowledged. Listings and RelayMessage are called from outside that thread, so they share the
 * lists with it under m_lock. Handle relies on Serve already holding that lock.
 */
#include "StandInMaster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gamelib/onlineservices/qr/QrCipher.h"
#include "pl/random.h"
#include "pl/time.h"

namespace standin {

const std::string* StandInListing::Find(const std::string& key) const {
  for (const auto& kv : keys)
    if (kv.first == key) return &kv.second;
  return nullptr;
}

// Returns the address in network order, the form in which the sender's address is kept in a
// listing. 0 means that the host gave no usable local address.
uint32_t StandInListing::PrivateAddress() const {
  const std::string* ip = Find("localip0");
  uint32_t a = 0;
  if (!ip || pl::ResolveHostIPv4(ip->c_str(), &a, 1) != 1) return 0;
  return pl::HostToNet32(a);
}

uint16_t StandInListing::PrivatePort() const {
  const std::string* p = Find("localport");
  return p ? pl::HostToNet16(static_cast<uint16_t>(std::atoi(p->c_str()))) : 0;
}

StandInMaster::~StandInMaster() { Stop(); }

bool StandInMaster::Start(uint32_t bindIp, uint16_t port) {
  pl::NetStartup();
  m_socket = pl::SocketCreateUdp();
  pl::SockAddrIn a;
  if (m_socket == pl::kInvalidSocket || !pl::SocketBind(m_socket, pl::MakeSockAddr(bindIp, port)) ||
      !pl::SocketGetLocalAddr(m_socket, &a)) {
    Stop();
    return false;
  }
  // Serve reads until nothing is left while holding the lock; a blocking socket would stall it
  // there and keep other callers out.
  pl::SocketSetNonBlocking(m_socket, true);
  m_port = pl::NetToHost16(a.port);
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

// The thread is joined before the socket is closed because it still polls it. A repeated call
// finds the socket invalid and leaves the network alone.
void StandInMaster::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_socket != pl::kInvalidSocket) {
    pl::SocketClose(m_socket);
    pl::NetCleanup();
  }
  m_socket = pl::kInvalidSocket;
}

std::vector<StandInListing> StandInMaster::Listings() const {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<StandInListing> out;
  for (const StandInListing& l : m_listings)
    if (l.listed) out.push_back(l);
  return out;
}

// Only queues the message; Serve sends it on its next pass, so true means that the host is listed,
// not that it has received anything. Address and port must be in network order to match the
// listing.
bool StandInMaster::RelayMessage(uint32_t addr, uint16_t port, const std::vector<uint8_t>& message) {
  std::lock_guard<std::mutex> g(m_lock);
  for (const StandInListing& l : m_listings) {
    if (!l.listed || l.addr != addr || l.port != port) continue;
    Relay r{addr, port, m_nextKey++, {}, 0, 0};
    // The datagram holds three fixed bytes, the host's instance key at 3 to 6, the relay key at 7
    // to 10, and then the message. The host's acknowledgement is matched by this relay key.
    r.datagram = {0xFE, 0xFD, 6};
    r.datagram.insert(r.datagram.end(), l.instanceKey, l.instanceKey + 4);
    const uint8_t* k = reinterpret_cast<const uint8_t*>(&r.key);
    r.datagram.insert(r.datagram.end(), k, k + 4);
    r.datagram.insert(r.datagram.end(), message.begin(), message.end());
    m_relays.push_back(r);
    return true;
  }
  return false;
}

void StandInMaster::SendTo(const std::vector<uint8_t>& b, uint32_t addr, uint16_t port) {
  pl::SockAddrIn to;
  to.addr = addr;
  to.port = port;
  pl::NetError err;
  pl::SocketSendTo(m_socket, b.data(), b.size(), to, &err);
}

void StandInMaster::Handle(const uint8_t* d, size_t n, const pl::SockAddrIn& from) {
  // Every datagram starts with a type byte and a four-byte instance key, so the payload begins at
  // offset 5.
  if (n < 5) return;
  const uint32_t now = pl::TickCount();
  StandInListing* l = nullptr;
  for (StandInListing& x : m_listings)
    if (x.addr == from.addr && x.port == from.port) l = &x;
  switch (d[0]) {
    case 3: {  // heartbeat
      std::vector<std::pair<std::string, std::string>> keys;
      size_t at = 5;
      // Reads pairs of zero-ended strings until an empty name or the end of the data. The memchr
      // calls make sure that a closing zero lies inside the datagram before a string is built from
      // it.
      for (;;) {
        const void* e1 = at < n ? std::memchr(d + at, 0, n - at) : nullptr;
        if (!e1) break;
        std::string name(reinterpret_cast<const char*>(d + at));
        at += name.size() + 1;
        if (name.empty()) break;
        const void* e2 = at < n ? std::memchr(d + at, 0, n - at) : nullptr;
        if (!e2) break;
        std::string value(reinterpret_cast<const char*>(d + at));
        at += value.size() + 1;
        keys.emplace_back(name, value);
      }
      std::string change;
      for (const auto& kv : keys)
        if (kv.first == "statechanged") change = kv.second;
      // The value 2 removes the sender's entry at once; a host that was not known is simply
      // ignored.
      if (change == "2") {
        for (size_t i = 0; i < m_listings.size(); ++i)
          if (&m_listings[i] == l) m_listings.erase(m_listings.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
      if (!l) {
        m_listings.emplace_back();
        l = &m_listings.back();
        l->addr = from.addr;
        l->port = from.port;
      }
      std::memcpy(l->instanceKey, d + 1, 4);
      // Taken out before the comparison, so that a heartbeat differing only in this key does not
      // count as a change.
      keys.erase(std::remove_if(keys.begin(), keys.end(), [](const auto& kv) { return kv.first == "statechanged"; }),
                 keys.end());
      if (keys != l->keys) ++l->changes;
      l->keys = keys;
      l->lastSeen = now;
      if (!l->listed) {
        // The backend options sit at offsets N-15 and N-14 of the N-byte
        // text: "80" asks every host for query challenges.
        uint8_t r[21];
        pl::RandomBytes(r, sizeof(r));
        // Each heartbeat before the proof makes a new challenge, so only an answer to the latest
        // one is accepted. The text has 21 letters and a closing zero, which makes N 22 and puts
        // the options at offsets 7 and 8.
        l->challenge.clear();
        for (uint8_t c : r) l->challenge += static_cast<char>('A' + c % 26);
        l->challenge[7] = '8';
        l->challenge[8] = '0';
        std::vector<uint8_t> b = {0xFE, 0xFD, 1};
        b.insert(b.end(), l->instanceKey, l->instanceKey + 4);
        b.insert(b.end(), l->challenge.begin(), l->challenge.end());
        b.push_back(0);
        SendTo(b, from.addr, from.port);
      }
      break;
    }
    case 1: {  // challenge answer
      if (!l || l->challenge.empty() || std::memcmp(d + 1, l->instanceKey, 4) != 0) return;
      // The length is bounded by the datagram because the proof may arrive without a closing zero.
      const std::string proof(reinterpret_cast<const char*>(d + 5), strnlen(reinterpret_cast<const char*>(d + 5), n - 5));
      const std::string want =
          OnlineSvc::QrChallengeProof(l->challenge.data(), l->challenge.size(), m_secretKey.c_str());
      if (!want.empty() && proof == want) {
        l->listed = true;
        ++l->changes;
      } else {
        ++m_refused;
        std::vector<uint8_t> b = {0xFE, 0xFD, 4};
        b.insert(b.end(), l->instanceKey, l->instanceKey + 4);
        b.push_back(1);
        const char* text = "The host's challenge proof is wrong.";
        b.insert(b.end(), text, text + std::strlen(text) + 1);
        SendTo(b, from.addr, from.port);
        // With the challenge cleared, further answers are ignored until the next heartbeat brings
        // a new one.
        l->challenge.clear();
      }
      break;
    }
    case 7: {  // client message acknowledged
      if (n < 9) return;
      uint32_t key;
      std::memcpy(&key, d + 5, 4);
      // The sender must match as well as the key, so one host cannot acknowledge a message meant
      // for another. A repeated acknowledgement finds nothing and is not counted.
      for (size_t i = 0; i < m_relays.size(); ++i)
        if (m_relays[i].key == key && m_relays[i].addr == from.addr && m_relays[i].port == from.port) {
          m_relays.erase(m_relays.begin() + static_cast<std::ptrdiff_t>(i));
          ++m_acked;
          break;
        }
      break;
    }
    case 8:  // keep-alive
      if (l) l->lastSeen = now;
      break;
    default:
      break;
  }
}

void StandInMaster::Serve() {
  uint8_t buf[2048];
  while (!m_stop) {
    // Waits without the lock, so Listings and RelayMessage can run meanwhile. The 20 ms limit also
    // bounds how long a queued message or a stop request waits.
    pl::SocketPoll(m_socket, pl::kReadyRead, 20);
    std::lock_guard<std::mutex> g(m_lock);
    for (;;) {
      pl::SockAddrIn from;
      pl::NetError err;
      const int n = pl::SocketRecvFrom(m_socket, buf, sizeof(buf), &from, &err);
      if (n < 0) {
        // These two errors concern a single datagram and do not mean that the queue is empty, so
        // reading goes on.
        if (err == pl::kNetConnReset || err == pl::kNetMsgSize) continue;
        break;
      }
      Handle(buf, static_cast<size_t>(n), from);
    }
    // Read after the datagrams are handled, so it is not older than a lastSeen just set; an older
    // value could make the difference wrap and drop a live host.
    const uint32_t now = pl::TickCount();
    for (size_t i = m_listings.size(); i-- > 0;)
      if (now - m_listings[i].lastSeen > m_lifetimeMs) m_listings.erase(m_listings.begin() + static_cast<std::ptrdiff_t>(i));
    // Runs backwards so that erasing an entry does not shift those still to be visited. A message
    // goes out at once, then every 500 ms up to 20 times, and is dropped about ten seconds after
    // the first send if no acknowledgement came.
    for (size_t i = m_relays.size(); i-- > 0;) {
      Relay& r = m_relays[i];
      if (r.sends > 0 && now - r.lastSent < 500) continue;
      if (r.sends >= 20) {
        m_relays.erase(m_relays.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      SendTo(r.datagram, r.addr, r.port);
      r.lastSent = now;
      ++r.sends;
    }
  }
}

}  // namespace standin
