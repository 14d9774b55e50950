/*
 * Answers server-list requests over TCP from the master's listings and then pushes whatever
 * changes. One thread runs Serve, which accepts connections, lets Receive cut each stream into
 * messages for HandleMessage, and calls PushChanges for each connection that is still open.
 * SendList sends a clear header, keys the connection's cipher from it and notes which listings
 * went out with which change count; PushChanges compares that note with the present listings. The
 * list body and later pushes share the connection's one cipher, so they must be enciphered in the
 * order they are sent. Connections have no lock: Stop touches them only after joining the thread.
 */
#include "StandInServerList.h"

#include <cstring>

#include "StandInMaster.h"
#include "gamelib/onlineservices/browser/ListProtocol.h"
#include "pl/random.h"
#include "pl/time.h"

namespace standin {

using namespace OnlineSvc;

namespace {
constexpr uint16_t kSiDefaultPort = 6500;

// Strings go out with a closing zero and no length, so an empty one is a single zero byte.
void SiPutString(std::vector<uint8_t>* v, const std::string& s) {
  v->insert(v->end(), s.begin(), s.end());
  v->push_back(0);
}
}  // namespace

struct StandInServerList::Connection {
  pl::Socket socket = pl::kInvalidSocket;
  pl::SockAddrIn from;
  std::vector<uint8_t> in;
  SapphireCipher cipher;
  bool enciphering = false;
  bool listSent = false;  // a full list went out: changes are pushed
  std::vector<std::string> keys;
  std::map<uint64_t, uint32_t> sent;  // listing (addr, port) -> its change count
  uint32_t lastKeepAlive = 0;
};

StandInServerList::StandInServerList(StandInMaster& master, std::string secretKey)
    : m_master(master), m_secretKey(std::move(secretKey)) {}

StandInServerList::~StandInServerList() { Stop(); }

bool StandInServerList::Start(uint32_t bindIp, uint16_t port) {
  pl::NetStartup();
  m_listen = pl::SocketCreateTcp();
  pl::SocketSetReuseAddr(m_listen, true);
  pl::SockAddrIn a;
  if (m_listen == pl::kInvalidSocket || !pl::SocketBind(m_listen, pl::MakeSockAddr(bindIp, port)) ||
      !pl::SocketListen(m_listen, 16) || !pl::SocketGetLocalAddr(m_listen, &a)) {
    Stop();
    return false;
  }
  m_port = pl::NetToHost16(a.port);
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void StandInServerList::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  for (auto& c : m_connections) pl::SocketClose(c->socket);
  m_connections.clear();
  // An open listener stands for a running server, so a second Stop, as from the destructor,
  // doesn't call NetCleanup again.
  if (m_listen != pl::kInvalidSocket) {
    pl::SocketClose(m_listen);
    pl::NetCleanup();
  }
  m_listen = pl::kInvalidSocket;
}

// Takes its bytes by value because enciphering overwrites them. The two seconds cover the whole
// message, not each write; after that, or on a real error, the rest is dropped without telling the
// caller.
void StandInServerList::Send(Connection& c, std::vector<uint8_t> bytes, bool encipher) {
  if (encipher) c.cipher.EncryptInPlace(bytes.data(), bytes.size());
  size_t at = 0;
  const uint32_t deadline = pl::TickCount() + 2000;
  // The signed difference keeps working when the tick counter wraps: at 0xFFFFFF00 with a deadline
  // of 0x00000100 it is -512, so time is left.
  while (at < bytes.size() && static_cast<int32_t>(pl::TickCount() - deadline) < 0) {
    pl::NetError err;
    const int n = pl::SocketSend(c.socket, bytes.data() + at, bytes.size() - at, &err);
    if (n < 0) {
      if (err != pl::kNetWouldBlock) return;
      pl::SocketPoll(c.socket, pl::kReadyWrite, 50);
      continue;
    }
    at += static_cast<size_t>(n);
  }
}

// One record with its values inline (pushes) or as "not popular" strings.
static void SiRecord(std::vector<uint8_t>* b, const StandInListing& l, const std::vector<std::string>& keys,
                     bool hidePrivate, bool inlineStrings) {
  const uint32_t privIp = l.PrivateAddress();
  // The flags tell the reader which fields follow, so they must agree with what is written below:
  // address and port in each record, the private pair only when flagged. Hiding the private
  // address also clears the directly-queryable flag.
  uint8_t flags = kSbHasKeys | kSbNonStandardPort;
  if (!hidePrivate) flags |= kSbDirectlyQueryable;
  if (!hidePrivate && privIp) flags |= kSbPrivateAddress | kSbNonStandardPrivatePort;
  b->push_back(flags);
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(&l.addr);
  b->insert(b->end(), ip, ip + 4);
  const uint8_t* port = reinterpret_cast<const uint8_t*>(&l.port);
  b->insert(b->end(), port, port + 2);
  if (flags & kSbPrivateAddress) {
    const uint16_t pp = l.PrivatePort();
    b->insert(b->end(), reinterpret_cast<const uint8_t*>(&privIp), reinterpret_cast<const uint8_t*>(&privIp) + 4);
    b->insert(b->end(), reinterpret_cast<const uint8_t*>(&pp), reinterpret_cast<const uint8_t*>(&pp) + 2);
  }
  for (const std::string& k : keys) {
    // Values carry no names and are matched to keys by position, so a key the listing lacks must
    // still send an empty string.
    const std::string* v = l.Find(k);
    // In a list, this byte says that a string follows instead of an index into the popular values;
    // pushes leave it out.
    if (!inlineStrings) b->push_back(0xFF);
    SiPutString(b, v ? *v : std::string());
  }
}

void StandInServerList::SendList(Connection& c, const uint8_t* m, size_t n) {
  // 0 list request, 1 protocol version, 3 encoding version, 4 bytes version,
  // for-game, from-game, challenge, filter, key text, options.
  size_t at = 3 + 2 + 4;
  // Reads a string only if its closing zero lies inside the message, then steps past it. at
  // therefore never passes n, and the n - at checks below can't wrap around.
  auto str = [&](std::string* out) {
    const void* e = at < n ? std::memchr(m + at, 0, n - at) : nullptr;
    if (!e) return false;
    out->assign(reinterpret_cast<const char*>(m + at));
    at += out->size() + 1;
    return true;
  };
  std::string forGame, fromGame, filter, keyText;
  uint8_t challenge[8];
  if (n < at || !str(&forGame) || !str(&fromGame) || n - at < 8) {
    ++m_refused;
    return;
  }
  std::memcpy(challenge, m + at, 8);
  at += 8;
  if (!ListChallengeValid(challenge) || !str(&filter) || !str(&keyText) || n - at < 4) {
    ++m_refused;
    return;
  }
  const uint32_t options = (uint32_t(m[at]) << 24) | (uint32_t(m[at + 1]) << 16) | (uint32_t(m[at + 2]) << 8) | m[at + 3];
  c.keys.clear();
  // Splits the key text at backslashes and skips empty parts: "\hostname\mapname" gives "hostname"
  // and "mapname". Their order fixes the order of the values in the records.
  for (size_t p = 0; p < keyText.size();) {
    if (keyText[p] == '\\') {
      ++p;
      continue;
    }
    const size_t e = keyText.find('\\', p);
    c.keys.push_back(keyText.substr(p, e == std::string::npos ? std::string::npos : e - p));
    p = e == std::string::npos ? keyText.size() : e;
  }
  // The clear header: the flags block (bit 7: servers require query
  // challenges) and the random data.
  uint8_t random[12];
  pl::RandomBytes(random, sizeof(random));
  // Both length bytes are masked with XOR: 2 for the flags block, sizeof(random), which is 12, for
  // the random data.
  std::vector<uint8_t> head = {static_cast<uint8_t>(2 ^ kListHeaderBlockMask), 0x00, 0x80,
                               static_cast<uint8_t>(sizeof(random) ^ kListHeaderRandomMask)};
  head.insert(head.end(), random, random + sizeof(random));
  Send(c, head, false);
  uint8_t key[8];
  // The key mixes the client's challenge, the random bytes just sent and the secret key. The
  // header has to go out in clear because the client needs those random bytes to make the same
  // key.
  ListMakeCipherKey(key, challenge, random, sizeof(random), m_secretKey.data(), m_secretKey.size());
  c.cipher.Init(key, 8);
  c.enciphering = true;
  std::vector<uint8_t> body;
  // The body opens with the client's own address as seen from here, then the default port.
  body.insert(body.end(), reinterpret_cast<const uint8_t*>(&c.from.addr),
              reinterpret_cast<const uint8_t*>(&c.from.addr) + 4);
  const uint16_t dp = pl::HostToNet16(kSiDefaultPort);
  body.insert(body.end(), reinterpret_cast<const uint8_t*>(&dp), reinterpret_cast<const uint8_t*>(&dp) + 2);
  // With this option the body ends after the address and port; listSent is not set here, so the
  // request doesn't start any pushes.
  if (!(options & kListOptionNoServers)) {
    body.push_back(static_cast<uint8_t>(c.keys.size()));
    for (const std::string& k : c.keys) {
      body.push_back(0);
      SiPutString(&body, k);
    }
    body.push_back(0);  // no popular values
    for (const StandInListing& l : m_master.Listings()) {
      SiRecord(&body, l, c.keys, m_hidePrivate, false);
      // The id holds the address above the 16 port bits. Storing the count sent keeps PushChanges
      // quiet about this listing until the count moves.
      c.sent[(uint64_t(l.addr) << 16) | l.port] = l.changes;
    }
    // A record with zero flags and an all-ones address ends the list.
    body.insert(body.end(), {0, 0xFF, 0xFF, 0xFF, 0xFF});
    c.listSent = true;
    ++m_lists;
  }
  Send(c, body, true);
  c.lastKeepAlive = pl::TickCount();
}

// False makes Serve close the connection. A refused list request does so only if no earlier one
// has set up the cipher.
bool StandInServerList::HandleMessage(Connection& c, const uint8_t* m, size_t n) {
  switch (m[2]) {
    case 0:
      SendList(c, m, n);
      return c.enciphering;
    case 2: {
      // Address and port take bytes 3 to 8 and the rest is the message for the host; a shorter
      // request is ignored.
      if (n < 9) return true;
      uint32_t addr;
      uint16_t port;
      std::memcpy(&addr, m + 3, 4);
      std::memcpy(&port, m + 7, 2);
      if (m_master.RelayMessage(addr, port, std::vector<uint8_t>(m + 9, m + n))) ++m_relayed;
      return true;
    }
    default:
      return true;  // keep-alive echoes and anything else
  }
}

bool StandInServerList::Receive(Connection& c) {
  uint8_t buf[4096];
  for (;;) {
    if (!(pl::SocketPoll(c.socket, pl::kReadyRead, 0) & pl::kReadyRead)) break;
    pl::NetError err;
    const int n = pl::SocketRecv(c.socket, buf, sizeof(buf), &err);
    if (n < 0 && err == pl::kNetWouldBlock) break;
    if (n <= 0) return false;
    c.in.insert(c.in.end(), buf, buf + n);
    // The length field has 16 bits, so the largest message, 65535 bytes, still fits under this
    // cap.
    if (c.in.size() > 65536) return false;
  }
  while (c.in.size() >= 3) {
    const size_t length = (size_t(c.in[0]) << 8) | c.in[1];
    // The length is big-endian and counts its own two bytes and the type byte. Anything below 3
    // can't be valid: a length of 0 would never consume input, and HandleMessage reads m[2]
    // unchecked.
    if (length < 3) return false;
    if (c.in.size() < length) break;
    std::vector<uint8_t> m(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(length));
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(length));
    if (!HandleMessage(c, m.data(), m.size())) return false;
  }
  return true;
}

void StandInServerList::PushChanges(Connection& c) {
  // Before the first list there is no cipher key, so nothing can be pushed.
  if (!c.enciphering) return;
  const uint32_t now = pl::TickCount();
  if (now - c.lastKeepAlive > m_keepAliveMs) {
    Send(c, {0, 3, kListPushKeepAlive}, true);
    c.lastKeepAlive = now;
  }
  if (!c.listSent) return;
  const std::vector<StandInListing> listings = m_master.Listings();
  std::map<uint64_t, uint32_t> seen;
  for (const StandInListing& l : listings) {
    const uint64_t id = (uint64_t(l.addr) << 16) | l.port;
    seen[id] = l.changes;
    auto it = c.sent.find(id);
    // A new listing has no entry and a changed one has another count; both get a full record.
    if (it != c.sent.end() && it->second == l.changes) continue;
    std::vector<uint8_t> m = {0, 0, kListPushServer};
    SiRecord(&m, l, c.keys, m_hidePrivate, true);
    // The length is known only once the record is built, so it is filled in afterwards: 300 bytes
    // give 1 and 44.
    m[0] = static_cast<uint8_t>(m.size() >> 8);
    m[1] = static_cast<uint8_t>(m.size());
    Send(c, m, true);
  }
  for (const auto& kv : c.sent) {
    // Sent earlier but no longer listed: the client is told to remove it. The 9 below is the
    // 3-byte head, 4 address bytes and 2 port bytes.
    if (seen.count(kv.first)) continue;
    std::vector<uint8_t> m = {0, 9, kListPushRemoved};
    const uint32_t addr = static_cast<uint32_t>(kv.first >> 16);
    const uint16_t port = static_cast<uint16_t>(kv.first);
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(&addr), reinterpret_cast<const uint8_t*>(&addr) + 4);
    m.insert(m.end(), reinterpret_cast<const uint8_t*>(&port), reinterpret_cast<const uint8_t*>(&port) + 2);
    Send(c, m, true);
  }
  c.sent = seen;
}

void StandInServerList::Serve() {
  while (!m_stop) {
    if (pl::SocketPoll(m_listen, pl::kReadyRead, 20) & pl::kReadyRead) {
      auto c = std::make_unique<Connection>();
      pl::NetError err;
      c->socket = pl::SocketAccept(m_listen, &c->from, &err);
      if (c->socket != pl::kInvalidSocket) {
        pl::SocketSetNonBlocking(c->socket, true);
        m_connections.push_back(std::move(c));
      }
    }
    // Going backwards, an erase shifts only connections that were already visited, so none is
    // skipped.
    for (size_t i = m_connections.size(); i-- > 0;) {
      Connection& c = *m_connections[i];
      if (!Receive(c)) {
        pl::SocketClose(c.socket);
        m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      PushChanges(c);
    }
  }
}

}  // namespace standin
