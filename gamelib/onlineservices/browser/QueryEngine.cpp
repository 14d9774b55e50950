/*
 * Queries game servers over one UDP socket, with up to maxQueries in flight and the rest waiting
 * in a queue. QueryEngineUpdateServer sets a server's pending bits and sends or queues it;
 * QueryEngineThink must be called regularly to read answers, expire old queries and refill free
 * slots. The pending bits decide both which packet goes out and how the answer is read, with a
 * challenge step coming before the keys when asked for. While a query is in flight, ping holds its
 * send tick; on completion it becomes the round-trip time.
 */
#include "gamelib/onlineservices/browser/QueryEngine.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsText.h"

namespace OnlineSvc {
namespace {

// A server with the same public address as this machine is taken to be on the same local network,
// so its private address is used if the list supplied one.
bool QeUsesPrivate(const QueryEngine* e, const SBServer* s) {
  return s->publicIp == e->publicIp && (s->flags & 0x02);
}

void QeSend(QueryEngine* e, const SBServerPtr& s) {
  s->ping = OlsTickNow();
  // With a challenge, a basic query takes 14 bytes plus one for each key, so basicCount must not
  // exceed 50.
  uint8_t b[64];
  size_t n = 0;
  b[n++] = 0xFE;
  b[n++] = 0xFD;
  const uint32_t tick = s->ping;
  if (s->state & kSbChallengePending) {
    b[n++] = 0x09;
    // The tick is copied in the machine's own byte order. That is enough, because the server only
    // echoes it and QeHandle compares the raw bytes.
    std::memcpy(b + n, &tick, 4);
    n += 4;
  } else {
    b[n++] = 0x00;
    std::memcpy(b + n, &tick, 4);
    n += 4;
    // Zero stands for no challenge and is left out. Other values go out highest byte first, so
    // 0x01020304 is sent as 01 02 03 04.
    if (s->queryChallenge) {
      b[n++] = static_cast<uint8_t>(s->queryChallenge >> 24);
      b[n++] = static_cast<uint8_t>(s->queryChallenge >> 16);
      b[n++] = static_cast<uint8_t>(s->queryChallenge >> 8);
      b[n++] = static_cast<uint8_t>(s->queryChallenge);
    }
    if (s->state & kSbBasicPending) {
      b[n++] = static_cast<uint8_t>(e->basicCount);
      for (int i = 0; i < e->basicCount; ++i) b[n++] = e->basicKeys[i];
      b[n++] = 0;
      b[n++] = 0;
    } else {
      b[n++] = 0xFF;
      b[n++] = 0xFF;
      b[n++] = 0xFF;
      b[n++] = 1;
    }
  }
  const bool priv = QeUsesPrivate(e, s.get());
  pl::SockAddrIn to;
  to.addr = priv ? s->privateIp : s->publicIp;
  to.port = priv ? s->privatePort : s->publicPort;
  pl::NetError err = pl::kNetOk;
  pl::SocketSendTo(e->socket, b, n, to, &err);
  // Appending keeps the active list in order of send time, which the timeout loop relies on. The
  // server must not be on the list already.
  e->active.push_back(s);
}

// Reads one zero-terminated string at *at; false when no terminator is left.
bool QeString(const uint8_t* d, size_t length, size_t* at, std::string* out) {
  // The length test keeps the search inside the datagram. The position moves only on success, so a
  // caller can still use the unread bytes after a failure.
  const void* end = *at < length ? std::memchr(d + *at, 0, length - *at) : nullptr;
  if (!end) return false;
  const size_t n = static_cast<const uint8_t*>(end) - (d + *at);
  out->assign(reinterpret_cast<const char*>(d + *at), n);
  *at += n + 1;
  return true;
}

void QeStore(SBServer* s, const std::string& key, const std::string& value) {
  // Values a server reports for these two keys are dropped, whatever their letter case.
  if (OlsEqualNoCase(key.c_str(), "country") || OlsEqualNoCase(key.c_str(), "region")) return;
  s->SetKey(key, value);
}

// One section of a full unsplit answer: count, names, values per item.
bool QeItemSection(SBServer* s, const uint8_t* d, size_t length, size_t* at) {
  // The position must not be past length here, or the unsigned subtraction would wrap; the callers
  // test that first.
  if (length - *at < 2) return false;
  const int count = (d[*at] << 8) | d[*at + 1];
  *at += 2;
  std::vector<std::string> names;
  std::string name;
  for (;;) {
    if (!QeString(d, length, at, &name)) return false;
    if (name.empty()) break;
    if (name.size() >= 100) return false;
    names.push_back(name);
  }
  std::string value;
  // Values come item by item. With names "player_" and "score_" and a count of 2, the keys are
  // player_0, score_0, player_1 and score_1. A count larger than the data ends at the first
  // missing string.
  for (int i = 0; i < count; ++i)
    for (const std::string& n : names) {
      if (!QeString(d, length, at, &value)) return false;
      QeStore(s, n + std::to_string(i), value);
    }
  return true;
}

void QeSplitPacket(SBServer* s, const uint8_t* d, size_t length, size_t at) {
  at += 9;  // "splitnum" and its terminator
  if (at >= length) return;
  const uint8_t number = d[at++];
  const uint8_t n = number & 0x7F;
  if (n > 7) return;
  // Each packet sets the bit of its number, and the last one, marked by the high bit, also sets
  // all higher bits. Packets 0, 1 and 0x82 give 01, 02 and FC, together FF, in whatever order they
  // arrive.
  s->splitMask = static_cast<uint8_t>(s->splitMask | ((number & 0x80) ? (0xFF << n) & 0xFF : (1u << n)));
  std::string key, value;
  while (at < length) {
    const uint8_t section = d[at++];
    // Section 0 holds plain key and value pairs. Sections 1 and 2 hold a name, a starting index
    // and a list of values.
    if (section > 2) return;
    for (;;) {
      if (!QeString(d, length, &at, &key)) return;
      if (key.empty()) break;
      if (key.size() >= 100) return;
      if (section == 0) {
        if (!QeString(d, length, &at, &value)) return;
        QeStore(s, key, value);
        continue;
      }
      if (at >= length) return;
      // The starting index lets a list carry on from another packet: "player_" with index 5 stores
      // player_5, then player_6, until an empty value ends the list.
      int index = d[at++];
      for (;;) {
        if (!QeString(d, length, &at, &value)) return;
        if (value.empty()) break;
        QeStore(s, key + std::to_string(index++), value);
      }
    }
  }
}

// The server leaves the active list before the callback runs, so the callback may query it again.
// s must not refer to an element of that list, since the erase would destroy it.
void QeComplete(QueryEngine* e, const SBServerPtr& s) {
  s->state &= static_cast<uint8_t>(~(kSbBasicPending | kSbFullPending));
  // ping held the send tick until now: sent at 1000 and answered at 1080 gives 80.
  s->ping = OlsTickNow() - s->ping;
  for (auto it = e->active.begin(); it != e->active.end(); ++it)
    if (it->get() == s.get()) {
      e->active.erase(it);
      break;
    }
  if (e->callback) e->callback(e, kQeAnswered, s, e->user);
}

void QeHandle(QueryEngine* e, const SBServerPtr& s, const uint8_t* d, size_t length) {
  if (length < 5 || (d[0] != 0 && d[0] != 9)) return;
  // The four bytes after the type must echo the query's send tick: anyone
  // can send a datagram from a server's address.
  const uint32_t tick = s->ping;
  if (std::memcmp(d + 1, &tick, 4) != 0) return;
  size_t at = 5;
  if (s->state & kSbChallengePending) {
    // The bit has to be cleared before QeSend runs, because QeSend would otherwise ask for a
    // challenge again.
    s->state &= static_cast<uint8_t>(~kSbChallengePending);
    if (length >= 6) {
      std::string text;
      size_t p = at;
      // A challenge without a terminator is accepted, and the rest of the datagram is taken as its
      // text.
      if (!QeString(d, length, &p, &text)) text.assign(reinterpret_cast<const char*>(d + at), length - at);
      // The text is a signed decimal number, and the cast keeps its low 32 bits: "-1" becomes
      // 0xFFFFFFFF.
      s->queryChallenge = static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
      // QeSend appends the server again with a new tick, so the old entry is removed first. The
      // timeout therefore starts afresh for the second query.
      for (auto it = e->active.begin(); it != e->active.end(); ++it)
        if (it->get() == s.get()) {
          e->active.erase(it);
          break;
        }
      SBServerPtr keep = s;
      QeSend(e, keep);
      if (e->callback) e->callback(e, kQeChallenge, keep, e->user);
    } else {
      QeComplete(e, s);
    }
    return;
  }
  // A repeated challenge answer that arrives while keys are awaited is ignored.
  if (d[0] != 0) return;
  if (s->state & kSbBasicPending) {
    std::string value;
    // Values arrive without names, in the order the keys were asked for, so basicKeys must not
    // change while a query is out. Missing values end the loop, yet the query still completes.
    for (int i = 0; i < e->basicCount; ++i) {
      if (!QeString(d, length, &at, &value)) break;
      // A key without a name has already used up its value, so the ones after it stay aligned.
      const char* name = QrKeyName(e->basicKeys[i]);
      if (name && *name) QeStore(s.get(), name, value);
    }
    s->state |= kSbBasicKeys | kSbPingValid;
    QeComplete(e, s);
    return;
  }
  if (length - at >= 9 && std::memcmp(d + at, "splitnum", 9) == 0) {
    QeSplitPacket(s.get(), d, length, at);
    // The server stays active until all parts are in. The send tick is not renewed, so a lost part
    // ends in the ordinary timeout.
    if (s->splitMask != 0xFF) return;
    s->state |= kSbBasicKeys | kSbFullKeys | kSbPingValid;
    QeComplete(e, s);
    return;
  }
  std::string key, value;
  bool ok = true;
  for (;;) {
    if (!QeString(d, length, &at, &key)) {
      ok = false;
      break;
    }
    if (key.empty()) break;
    if (!QeString(d, length, &at, &value)) {
      ok = false;
      break;
    }
    QeStore(s.get(), key, value);
  }
  // Up to two item sections follow the pairs, and the second is read only if the first was
  // complete.
  if (ok && at < length && QeItemSection(s.get(), d, length, &at) && at < length)
    QeItemSection(s.get(), d, length, &at);
  // An answer that was cut short still counts as full, with the keys read so far.
  s->state |= kSbBasicKeys | kSbFullKeys | kSbPingValid;
  QeComplete(e, s);
}

}  // namespace

bool QueryEngineInit(QueryEngine* e, int maxQueries, int version, bool lan, QueryEngineCallback callback, void* user) {
  e->maxQueries = maxQueries > 0 ? maxQueries : 1;
  e->version = version;
  e->callback = callback;
  e->user = user;
  e->active.clear();
  e->pending.clear();
  // Outside a LAN, a check that is still waiting fails here too, so it must be finished first.
  if (!lan && AvailabilityResultValue() != kAvailAvailable) return false;
  pl::NetStartup();
  e->socket = pl::SocketCreateUdp();
  if (e->socket == pl::kInvalidSocket) {
    // Balances the NetStartup above. After a successful start, QueryEngineClose does this instead.
    pl::NetCleanup();
    return false;
  }
  pl::SocketSetNonBlocking(e->socket, true);
  pl::SocketBind(e->socket, pl::MakeSockAddr(0, 0));
  return true;
}

void QueryEngineUpdateServer(QueryEngine* e, const SBServerPtr& s, bool atFront, int kind, bool challengeNeeded) {
  if (!s) return;
  s->splitMask = 0;
  s->queryChallenge = 0;
  // Only the marks of earlier answers are kept; old failure and pending bits go. Neither list is
  // searched for the server, so one that is still listed must be removed first or it will be held
  // twice.
  s->state &= kSbBasicKeys | kSbFullKeys | kSbPingValid;
  if (kind == kQueryNone) return;
  s->state |= kind == kQueryBasic ? kSbBasicPending : kSbFullPending;
  if (challengeNeeded) s->state |= kSbChallengePending;
  if (static_cast<int>(e->active.size()) < e->maxQueries)
    QeSend(e, s);
  else if (atFront)
    e->pending.push_front(s);
  else
    e->pending.push_back(s);
}

void QueryEngineProcessAnswer(QueryEngine* e, const uint8_t* data, size_t length, const pl::SockAddrIn& from) {
  for (const SBServerPtr& s : e->active) {
    const bool priv = QeUsesPrivate(e, s.get());
    const bool match = (s->publicIp == from.addr && s->publicPort == from.port) ||
                       (priv && s->privateIp == from.addr && s->privatePort == from.port);
    if (match) {
      SBServerPtr keep = s;  // the handler may take it off the list
      QeHandle(e, keep, data, length);
      // The handler may have changed the active list, so the loop must not go on after a match.
      return;
    }
  }
}

void QueryEngineThink(QueryEngine* e) {
  // With nothing in flight the call ends here, so kQeIdle is reported when the last query ends and
  // not on every call.
  if (e->active.empty()) return;
  uint8_t buf[2048];
  for (;;) {
    pl::SockAddrIn from;
    pl::NetError err = pl::kNetOk;
    // One byte is held back for the zero written at buf[n].
    const int n = pl::SocketRecvFrom(e->socket, buf, sizeof(buf) - 1, &from, &err);
    if (n < 0) {
      if (err == pl::kNetConnReset || err == pl::kNetMsgSize) continue;
      break;
    }
    buf[n] = 0;
    QueryEngineProcessAnswer(e, buf, static_cast<size_t>(n), from);
  }
  const uint32_t now = OlsTickNow();
  // The front entry is the oldest, so the loop can stop at the first one still in time.
  while (!e->active.empty() && now - e->active.front()->ping > kQueryTimeoutMs) {
    SBServerPtr s = e->active.front();
    e->active.pop_front();
    s->state = static_cast<uint8_t>((s->state | kSbQueryFailed) & ~(kSbBasicPending | kSbFullPending | kSbIcmpPending));
    s->ping = kQueryTimeoutMs;
    if (e->callback) e->callback(e, kQeFailed, s, e->user);
  }
  // Refilling comes after the timeouts, so slots they freed are used in the same call.
  while (static_cast<int>(e->active.size()) < e->maxQueries && !e->pending.empty()) {
    SBServerPtr s = e->pending.front();
    e->pending.pop_front();
    QeSend(e, s);
  }
  if (e->active.empty() && e->callback) e->callback(e, kQeIdle, nullptr, e->user);
}

// Matches by pointer, and neither changes the server's state bits nor calls the callback.
void QueryEngineRemoveServer(QueryEngine* e, const SBServer* server) {
  for (auto it = e->active.begin(); it != e->active.end(); ++it)
    if (it->get() == server) {
      e->active.erase(it);
      return;
    }
  for (auto it = e->pending.begin(); it != e->pending.end(); ++it)
    if (it->get() == server) {
      e->pending.erase(it);
      return;
    }
}

void QueryEngineClear(QueryEngine* e) {
  e->active.clear();
  e->pending.clear();
}

void QueryEngineClose(QueryEngine* e) {
  QueryEngineClear(e);
  // The test makes a second close harmless and keeps NetCleanup paired with the startup that
  // opened the socket.
  if (e->socket != pl::kInvalidSocket) {
    pl::SocketClose(e->socket);
    pl::NetCleanup();
  }
  e->socket = pl::kInvalidSocket;
}

}  // namespace OnlineSvc
