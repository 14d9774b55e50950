/*
 * Keeps a TCP connection to the list server, turns its enciphered stream into a list of servers,
 * and hands these to the query engine for direct queries. BrowserUpdate queues a request;
 * BrowserThink must then be called repeatedly, since it sends the queued bytes, reads the answer
 * into one buffer and gives it to SbProcess, which deciphers it and runs SbParseList until the
 * list ends and SbPushed after that. Engine events come back through SbEngineEvent, and both paths
 * reach the game through SbReport.
 */
#include "gamelib/onlineservices/browser/ServerBrowser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "gamelib/onlineservices/browser/SapphireCipher.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsModuleLock.h"
#include "pl/random.h"

namespace OnlineSvc {
namespace {

// One column of the list: records carry their values in the order of these keys, without the
// names, so the order must stay as received.
struct SbListKey {
  SBString name;
  uint8_t type = 0;  // 0 string, 1 byte, 2 short
};

struct SbListSettings {
  std::string domain = "qrb09.invalid";
  // When not empty, this is the whole host name, and neither the game name nor the domain is used.
  std::string hostOverride;
  uint16_t port = kListServerPort;
  // Zero means that SbConnect looks the host name up; any other value skips the lookup.
  uint32_t address = 0;
};

SbListSettings& SbSettings() {
  static SbListSettings s;
  return s;
}

}  // namespace

// listState is 1 without a list, 3 from the request until the list ends, and 2 afterwards, when
// only pushed messages are expected.
struct ServerBrowser {
  // The list connection.
  int listState = 1;
  // Steps 0 to 4 are header, own address, keys, popular values and servers; 5 means the list has
  // ended. Any step above 0 also tells SbProcess that new bytes are enciphered.
  int parseStep = 0;
  pl::Socket socket = pl::kInvalidSocket;
  bool connecting = false;
  uint32_t connectDeadline = 0;
  bool netStarted = false;
  std::string forGame, fromGame, secretKey;
  int fromGameVersion = 0;
  // Sent with the request and used again for the cipher key when the header arrives, so it must
  // not change in between.
  uint8_t challenge[8] = {};
  uint32_t options = 0;
  uint16_t defaultPort = 0;  // network order
  uint32_t publicIp = 0;  // network order
  // The starting value has the bit that SbServerAdded tests, so servers count as needing a
  // challenge until a header says otherwise.
  uint16_t backendFlags = 128;
  std::string listError;
  std::vector<SbListKey> keys;
  std::vector<SBString> popular;
  uint8_t buffer[kListBufferSize] = {};
  // Count of bytes at the start of the buffer that are not yet parsed.
  size_t fill = 0;
  // Bytes waiting for the socket; they may be queued while the connection is still being made.
  std::vector<uint8_t> out;
  SapphireCipher cipher;
  std::vector<SBServerPtr> servers;
  // The browser.
  QueryEngine engine;
  BrowserCallback callback = nullptr;
  void* user = nullptr;
  bool disconnectOnComplete = false;
  // Set for test browsers, so that added servers are reported but not queried.
  bool detached = false;
};

namespace {

void SbReport(ServerBrowser* b, int reason, const SBServerPtr& s) {
  if (b->callback) b->callback(b, reason, s, b->user);
}

// Drops the connection and all parse state but keeps the servers and the engine's queries. A plain
// "Query Error: " text at the start of the buffer is reported first, because emptying the buffer
// would lose it.
void SbDisconnect(ServerBrowser* b) {
  if (b->fill >= 13 && std::memcmp(b->buffer, "Query Error: ", 13) == 0) {
    b->listError.assign(reinterpret_cast<const char*>(b->buffer + 13), b->fill - 13);
    // Assigning from c_str() cuts the text at its first zero byte, dropping whatever was received
    // behind it.
    b->listError = b->listError.c_str();
    SbReport(b, kSbQueryError, nullptr);
  }
  if (b->socket != pl::kInvalidSocket) pl::SocketClose(b->socket);
  b->socket = pl::kInvalidSocket;
  b->connecting = false;
  b->fill = 0;
  b->out.clear();
  b->keys.clear();
  b->popular.clear();
  b->listState = 1;
}

// A cursor over the received bytes; every read fails once the bytes run out
// so that a short record is parsed again when more arrives.
struct SbCursor {
  const uint8_t* d;
  size_t length;
  size_t at = 0;
  bool Byte(uint8_t* v) {
    if (at >= length) return false;
    *v = d[at++];
    return true;
  }
  bool Bytes(void* v, size_t n) {
    // at never passes length, so the subtraction cannot wrap, whereas at + n could for a huge n.
    if (length - at < n) return false;
    std::memcpy(v, d + at, n);
    at += n;
    return true;
  }
  // Succeeds only when the ending zero has arrived too; it is skipped but not stored. A lone zero
  // byte gives an empty string.
  bool String(std::string* s) {
    const void* end = at < length ? std::memchr(d + at, 0, length - at) : nullptr;
    if (!end) return false;
    const size_t n = static_cast<const uint8_t*>(end) - (d + at);
    s->assign(reinterpret_cast<const char*>(d + at), n);
    at += n + 1;
    return true;
  }
};

// One server record; inlineStrings for pushed records (no popular values).
// False when the record is not complete yet.
bool SbParseRecord(ServerBrowser* b, SbCursor* c, SBServer* s, bool inlineStrings) {
  uint8_t flags;
  if (!c->Byte(&flags)) return false;
  s->flags = flags;
  if (!c->Bytes(&s->publicIp, 4)) return false;
  // The list's default port stands unless the record brings its own. Address and ports are copied
  // as raw bytes and so stay in network order, which SbFind relies on when it compares them.
  s->publicPort = b->defaultPort;
  if ((flags & kSbNonStandardPort) && !c->Bytes(&s->publicPort, 2)) return false;
  if (flags & kSbPrivateAddress) {
    if (!c->Bytes(&s->privateIp, 4)) return false;
    s->privatePort = b->defaultPort;
    if ((flags & kSbNonStandardPrivatePort) && !c->Bytes(&s->privatePort, 2)) return false;
  }
  if ((flags & kSbIcmpAddress) && !c->Bytes(&s->icmpIp, 4)) return false;
  if (flags & kSbHasKeys) {
    for (const SbListKey& k : b->keys) {
      std::string value;
      if (k.type == 0) {
        uint8_t index;
        if (inlineStrings) {
          if (!c->String(&value)) return false;
        } else {
          if (!c->Byte(&index)) return false;
          // 0xFF announces a string written out in the record; lower values pick from the popular
          // list. An index past that list leaves the value empty but still stores the key.
          if (index == 0xFF) {
            if (!c->String(&value)) return false;
          } else if (index < b->popular.size()) {
            value = *b->popular[index];
          }
        }
      } else if (k.type == 1) {
        uint8_t v;
        if (!c->Byte(&v)) return false;
        value = std::to_string(v);
      } else {
        uint8_t v[2];
        if (!c->Bytes(v, 2)) return false;
        // High byte first: the bytes 0x1E 0x61 give 30 * 256 + 97, stored as "7777".
        value = std::to_string((v[0] << 8) | v[1]);
      }
      s->SetKey(*k.name, value);
    }
  }
  if (flags & kSbHasFullRules) {
    // Pairs of key and value follow until an empty key. A rule with the name of an earlier key
    // replaces its value, since both go through SetKey.
    for (;;) {
      std::string key, value;
      if (!c->String(&key)) return false;
      if (key.empty()) break;
      if (!c->String(&value)) return false;
      s->SetKey(key, value);
    }
  }
  return true;
}

// Looks a server up by address and port, both in network order. The index is written only on a
// match, and the returned reference keeps the server alive even if the caller then erases it from
// the list.
SBServerPtr SbFind(ServerBrowser* b, uint32_t ip, uint16_t port, size_t* index = nullptr) {
  for (size_t i = 0; i < b->servers.size(); ++i)
    if (b->servers[i]->publicIp == ip && b->servers[i]->publicPort == port) {
      if (index) *index = i;
      return b->servers[i];
    }
  return nullptr;
}

void SbServerAdded(ServerBrowser* b, const SBServerPtr& s) {
  SbReport(b, kSbServerAdded, s);
  // A server is queried unless it has both keys and a valid ping, or a query is already pending.
  // Keys alone are not enough, because the ping has still to be measured.
  const bool known = (s->state & (kSbBasicKeys | kSbFullKeys)) && (s->state & kSbPingValid);
  const bool pending = s->state & (kSbBasicPending | kSbFullPending);
  if (known || pending || b->detached) return;
  // Without the directly queryable flag no key query is asked for; otherwise the basic keys are
  // used if BrowserUpdate set some, and the full set if not.
  const int kind = !(s->flags & kSbDirectlyQueryable) ? kQueryNone : (b->engine.basicCount ? kQueryBasic : kQueryFull);
  QueryEngineUpdateServer(&b->engine, s, false, kind, (b->backendFlags & 0x80) != 0);
}

void SbListComplete(ServerBrowser* b) {
  if (b->disconnectOnComplete) SbDisconnect(b);
  // With queries still active the report is left to the engine's idle event, which SbEngineEvent
  // passes on once the list is no longer being read.
  if (b->servers.empty() || b->engine.active.empty()) SbReport(b, kSbUpdateComplete, nullptr);
}

// Steps 0..4 of the list. Answers an error code; *progress tells whether
// anything was consumed.
int SbParseList(ServerBrowser* b, size_t* consumed) {
  SbCursor c{b->buffer, b->fill};
  for (;;) {
    // Each step is all or nothing: when bytes run out, the cursor returns to this mark and the
    // step starts over on a later read. Consumed moves on after each finished step, so servers
    // already reported are not parsed twice.
    const size_t mark = c.at;
    switch (b->parseStep) {
      case 0: {
        uint8_t l;
        // An incomplete header returns with nothing consumed and the step still 0, so SbProcess
        // leaves the bytes as they are and the header is read again from its first byte.
        if (!c.Byte(&l)) return kSbNoError;
        l ^= kListHeaderBlockMask;
        uint8_t block[256];
        if (!c.Bytes(block, l)) return kSbNoError;
        uint8_t r;
        if (!c.Byte(&r)) return kSbNoError;
        r ^= kListHeaderRandomMask;
        uint8_t random[256];
        if (!c.Bytes(random, r)) return kSbNoError;
        if (l >= 2) b->backendFlags = static_cast<uint16_t>((block[0] << 8) | block[1]);
        uint8_t key[8];
        // The key mixes the challenge sent with the request, the server's random bytes and the
        // game's secret, so it can be made only once the whole header is here.
        ListMakeCipherKey(key, b->challenge, random, r, b->secretKey.data(), b->secretKey.size());
        b->cipher.Init(key, 8);
        // Everything after the header is enciphered, including what came in
        // with it.
        b->cipher.DecryptInPlace(b->buffer + c.at, b->fill - c.at);
        b->parseStep = 1;
        break;
      }
      case 1: {
        uint32_t ip;
        uint16_t port;
        if (!c.Bytes(&ip, 4) || !c.Bytes(&port, 2)) {
          c.at = mark;
          *consumed = c.at;
          return kSbNoError;
        }
        // Port 0xFFFF marks an error text in place of a list. The state still becomes 2, so the
        // connection stays open for pushed messages.
        if (port == 0xFFFF) {
          std::string text;
          if (!c.String(&text)) {
            c.at = mark;
            *consumed = c.at;
            return kSbNoError;
          }
          b->listError = text;
          b->publicIp = ip;
          b->engine.publicIp = ip;
          b->parseStep = 5;
          b->listState = 2;
          *consumed = c.at;
          SbReport(b, kSbQueryError, nullptr);
          return kSbNoError;
        }
        b->publicIp = ip;
        b->engine.publicIp = ip;
        b->defaultPort = port;
        // A request without servers ends here, after the client's own address and the default
        // port.
        if (b->options & kListOptionNoServers) {
          b->parseStep = 5;
          b->listState = 2;
          *consumed = c.at;
          return kSbNoError;
        }
        b->parseStep = 2;
        break;
      }
      case 2: {
        uint8_t count;
        // Collected in a local list, so that a half-received key list never replaces the current
        // one.
        std::vector<SbListKey> keys;
        bool ok = c.Byte(&count);
        for (int i = 0; ok && i < count; ++i) {
          SbListKey k;
          std::string name;
          ok = c.Byte(&k.type) && c.String(&name);
          k.name = SBIntern(name);
          keys.push_back(k);
        }
        if (!ok) {
          c.at = mark;
          *consumed = c.at;
          return kSbNoError;
        }
        b->keys = keys;
        b->parseStep = 3;
        break;
      }
      case 3: {
        uint8_t count;
        std::vector<SBString> values;
        bool ok = c.Byte(&count);
        for (int i = 0; ok && i < count; ++i) {
          std::string v;
          ok = c.String(&v);
          values.push_back(SBIntern(v));
        }
        if (!ok) {
          c.at = mark;
          *consumed = c.at;
          return kSbNoError;
        }
        b->popular = values;
        b->parseStep = 4;
        break;
      }
      case 4: {
        if (c.length - c.at >= 5 && std::memcmp(c.d + c.at + 1, "\xFF\xFF\xFF\xFF", 4) == 0) {
          c.at += 5;
          b->parseStep = 5;
          b->listState = 2;
          *consumed = c.at;
          SbListComplete(b);
          return kSbNoError;
        }
        auto s = std::make_shared<SBServer>();
        if (!SbParseRecord(b, &c, s.get(), false)) {
          c.at = mark;
          *consumed = c.at;
          return kSbNoError;
        }
        size_t index = 0;
        if (SbFind(b, s->publicIp, s->publicPort, &index))
          b->servers[index] = s;
        else
          b->servers.push_back(s);
        SbServerAdded(b, s);
        break;
      }
      default:
        *consumed = c.at;
        return kSbNoError;
    }
    *consumed = c.at;
  }
}

// Handles the messages that follow the list, each with a two-byte length, high byte first, that
// counts itself and the type byte. A length below 3 or above the buffer size is a data error; a
// message not yet whole stays in the buffer.
int SbPushed(ServerBrowser* b, size_t* consumed) {
  size_t at = 0;
  for (;;) {
    *consumed = at;
    if (b->fill - at < 3) return kSbNoError;
    const uint8_t* m = b->buffer + at;
    const size_t length = (static_cast<size_t>(m[0]) << 8) | m[1];
    if (length > kListBufferSize || length < 3) return kSbDataError;
    if (b->fill - at < length) return kSbNoError;
    // The cursor ends with this message, so a record that claims more bytes fails to parse and is
    // skipped by its length without touching the next message.
    SbCursor c{m, length, 3};
    switch (m[2]) {
      case kListPushKeyList: {
        uint8_t count;
        std::vector<SbListKey> keys;
        bool ok = c.Byte(&count);
        for (int i = 0; ok && i < count; ++i) {
          SbListKey k;
          std::string name;
          ok = c.Byte(&k.type) && c.String(&name);
          k.name = SBIntern(name);
          keys.push_back(k);
        }
        if (ok) b->keys = keys;
        break;
      }
      case kListPushServer: {
        auto s = std::make_shared<SBServer>();
        if (!SbParseRecord(b, &c, s.get(), true)) break;
        size_t index = 0;
        if (SBServerPtr old = SbFind(b, s->publicIp, s->publicPort, &index)) {
          // A fresh record in place of the old one: a list already handed to
          // the game keeps the server it was given, unchanged.
          QueryEngineRemoveServer(&b->engine, old.get());
          // Only finished results are carried over. The pending bits belong to the query just
          // removed with the old server, and copying them would make the new one look busy.
          s->state = old->state & (kSbBasicKeys | kSbFullKeys | kSbPingValid);
          s->ping = old->ping;
          // Values in the new record win; the old server only fills in keys the record lacks.
          for (const auto& kv : old->keys)
            if (!s->Find(kv.first->c_str())) s->keys.push_back(kv);
          b->servers[index] = s;
        } else {
          b->servers.push_back(s);
          SbServerAdded(b, s);
        }
        SbReport(b, (s->state & 0x43) ? kSbServerUpdated : kSbServerUpdateFailed, s);
        break;
      }
      case kListPushKeepAlive:
        // A keep-alive goes back unchanged, length and type included. It waits in the send queue
        // for the next SbListThink, which sends before it reads.
        b->out.insert(b->out.end(), m, m + length);
        break;
      case kListPushRemoved: {
        uint32_t ip;
        uint16_t port;
        if (!c.Bytes(&ip, 4) || !c.Bytes(&port, 2)) break;
        size_t index = 0;
        if (SBServerPtr old = SbFind(b, ip, port, &index)) {
          // The engine lets go of the server before it leaves the list; the local reference keeps
          // it valid for the report.
          QueryEngineRemoveServer(&b->engine, old.get());
          b->servers.erase(b->servers.begin() + static_cast<std::ptrdiff_t>(index));
          SbReport(b, kSbServerDeleted, old);
        }
        break;
      }
      default:
        break;  // map cycles and player searches are not asked for
    }
    at += length;
  }
}

int SbProcess(ServerBrowser* b, size_t newBytes) {
  // Only the new bytes pass through the cipher: those kept from earlier reads are already plain.
  // During step 0 nothing is deciphered here, as the header is plain and no key exists yet.
  if (b->listState == 2 || b->parseStep > 0) b->cipher.DecryptInPlace(b->buffer + b->fill - newBytes, newBytes);
  int err = kSbNoError;
  size_t consumed = 0;
  if (b->listState == 3) {
    err = SbParseList(b, &consumed);
    // The end of the list may have disconnected and emptied the buffer, leaving fill at 0 with
    // consumed still above it; the check then skips the move, whose length would wrap.
    if (err == kSbNoError && consumed > 0 && consumed <= b->fill) {
      std::memmove(b->buffer, b->buffer + consumed, b->fill - consumed);
      b->fill -= consumed;
      consumed = 0;
    }
  }
  // Bytes after the list's end in the same read are pushed messages.
  if (err == kSbNoError && b->listState == 2) {
    err = SbPushed(b, &consumed);
    if (consumed > 0 && consumed <= b->fill) {
      std::memmove(b->buffer, b->buffer + consumed, b->fill - consumed);
      b->fill -= consumed;
    }
  }
  // This also means that the next read always has room in the buffer.
  if (err == kSbNoError && b->fill == kListBufferSize) err = kSbDataError;  // a record that can never fit
  return err;
}

// Draws eight printable characters in which each one after the first has the low bit that
// ListChallengeParity asks for. The draw gives 33 to 125, and adding one to flip the bit reaches
// 126 at most: a random 185 leaves 92, gives 125 and may become 126.
void SbDrawChallenge(uint8_t c[8]) {
  uint8_t r[8];
  pl::RandomBytes(r, sizeof(r));
  for (size_t i = 0; i < 8; ++i) {
    c[i] = static_cast<uint8_t>(33 + r[i] % 93);
    if (i > 0 && (c[i] & 1u) != ListChallengeParity(c[i - 1], i, c[0])) ++c[i];
  }
}

void SbPutString(std::vector<uint8_t>* v, const std::string& s) {
  v->insert(v->end(), s.begin(), s.end());
  v->push_back(0);
}

// Starts the connection without waiting for it. In progress is the normal answer of a non-blocking
// socket; SbListThink finishes the connection or gives up at the deadline.
int SbConnect(ServerBrowser* b) {
  uint32_t addr = SbSettings().address;
  const std::string name = BrowserListServerName(b->fromGame);
  if (addr == 0 && pl::ResolveHostIPv4(name.c_str(), &addr, 1) != 1) return kSbDnsError;
  b->socket = pl::SocketCreateTcp();
  if (b->socket == pl::kInvalidSocket) return kSbSocketError;
  pl::SocketSetNonBlocking(b->socket, true);
  pl::NetError err = pl::kNetOk;
  if (!pl::SocketConnect(b->socket, pl::MakeSockAddr(addr, SbSettings().port), &err) && err != pl::kNetInProgress) {
    SbDisconnect(b);
    return kSbConnectError;
  }
  b->connecting = true;
  b->connectDeadline = OlsTickNow() + kListConnectTimeoutMs;
  return kSbNoError;
}

int SbRequest(ServerBrowser* b, const std::string& keyText, const char* filter, uint32_t options) {
  // A request made while a connection is open closes that connection and fails, so one request per
  // connection is the rule.
  if (b->socket != pl::kInvalidSocket) {
    SbDisconnect(b);
    return kSbConnectError;
  }
  if (int err = SbConnect(b)) return err;
  SbDrawChallenge(b->challenge);
  // The first two bytes hold the place of the length, filled in once the size is known. It counts
  // itself, high byte first: 300 bytes give 1 and 44. The version goes low byte first, but the
  // options go high byte first.
  std::vector<uint8_t> req = {0, 0, 0, 1, 3};
  const uint32_t v = static_cast<uint32_t>(b->fromGameVersion);
  for (int i = 0; i < 4; ++i) req.push_back(static_cast<uint8_t>(v >> (8 * i)));
  SbPutString(&req, b->forGame);
  SbPutString(&req, b->fromGame);
  req.insert(req.end(), b->challenge, b->challenge + 8);
  SbPutString(&req, filter ? filter : "");
  SbPutString(&req, keyText);
  for (int i = 3; i >= 0; --i) req.push_back(static_cast<uint8_t>(options >> (8 * i)));
  req[0] = static_cast<uint8_t>(req.size() >> 8);
  req[1] = static_cast<uint8_t>(req.size());
  b->out.insert(b->out.end(), req.begin(), req.end());
  b->options = options;
  b->listState = 3;
  b->parseStep = 0;
  b->fill = 0;
  return kSbNoError;
}

int SbListThink(ServerBrowser* b) {
  if (b->socket == pl::kInvalidSocket) return kSbNoError;
  if (b->connecting) {
    // A zero wait only asks for the present state, so the call does not block. Ready to write can
    // also mean a failed connection, hence the look at the pending error.
    const unsigned ready = pl::SocketPoll(b->socket, pl::kReadyWrite | pl::kReadyError, 0);
    if (ready & pl::kReadyError || ((ready & pl::kReadyWrite) && pl::SocketPendingError(b->socket) != pl::kNetOk)) {
      SbDisconnect(b);
      return kSbConnectError;
    }
    if (!(ready & pl::kReadyWrite)) {
      // The signed difference stays right when the tick counter wraps: a deadline of 16 seen at
      // tick 0xFFFFFFF0 gives -32, so it has not passed.
      if (static_cast<int32_t>(OlsTickNow() - b->connectDeadline) >= 0) {
        SbDisconnect(b);
        return kSbConnectError;
      }
      return kSbNoError;
    }
    b->connecting = false;
  }
  while (!b->out.empty()) {
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketSend(b->socket, b->out.data(), b->out.size(), &err);
    if (n < 0) {
      if (err == pl::kNetWouldBlock) break;
      SbDisconnect(b);
      return kSbConnectError;
    }
    // The socket may take only part of the queue; the rest keeps its order and goes out later.
    b->out.erase(b->out.begin(), b->out.begin() + n);
  }
  // The socket is tested each round because SbProcess can close it, for instance when the list
  // completes with disconnectOnComplete set.
  while (b->socket != pl::kInvalidSocket && (pl::SocketPoll(b->socket, pl::kReadyRead, 0) & pl::kReadyRead)) {
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketRecv(b->socket, b->buffer + b->fill, kListBufferSize - b->fill, &err);
    if (n < 0 && err == pl::kNetWouldBlock) break;
    // Zero bytes mean that the server closed the connection, which ends it like any read error.
    if (n <= 0) {
      SbDisconnect(b);
      return kSbConnectError;
    }
    b->fill += static_cast<size_t>(n);
    if (int e = SbProcess(b, static_cast<size_t>(n))) {
      SbDisconnect(b);
      return e;
    }
  }
  return kSbNoError;
}

void SbEngineEvent(QueryEngine*, int event, const SBServerPtr& server, void* user) {
  auto* b = static_cast<ServerBrowser*>(user);
  switch (event) {
    case kQeAnswered:
      SbReport(b, kSbServerUpdated, server);
      break;
    case kQeFailed:
      SbReport(b, kSbServerUpdateFailed, server);
      break;
    case kQeIdle:
      // While the list is still being read more servers may come, so an idle engine is not yet the
      // end; SbListComplete reports it then.
      if (b->listState != 3) SbReport(b, kSbUpdateComplete, nullptr);
      break;
    case kQeChallenge:
      SbReport(b, kSbChallengeReceived, server);
      break;
    default:
      break;
  }
}

}  // namespace

void BrowserSetListServer(const std::string& domain, const std::string& hostOverride, uint16_t port) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (!domain.empty()) SbSettings().domain = domain;
  SbSettings().hostOverride = hostOverride;
  SbSettings().port = port ? port : kListServerPort;
  // Drops a fixed address, so BrowserSetListAddress has to be called after this to take effect. An
  // empty domain keeps the current one, but an empty override clears it.
  SbSettings().address = 0;
}

void BrowserSetListAddress(uint32_t address) {
  pl::ScopedLock hold(OlsQrNatLock());
  SbSettings().address = address;
}

std::string BrowserListServerName(const std::string& gameName) {
  pl::ScopedLock hold(OlsQrNatLock());
  return SbSettings().hostOverride.empty() ? gameName + ".list." + SbSettings().domain : SbSettings().hostOverride;
}

ServerBrowser* BrowserNew(const char* forGame, const char* fromGame, const char* secretKey, int fromGameVersion,
                          int maxConcurrentQueries, int queryVersion, bool lan, BrowserCallback callback, void* user) {
  if (!forGame || !fromGame || !secretKey || !*secretKey) return nullptr;
  if (!lan && AvailabilityResultValue() != kAvailAvailable) return nullptr;
  auto* b = new (std::nothrow) ServerBrowser;
  if (!b) return nullptr;
  b->forGame = forGame;
  b->fromGame = fromGame;
  b->secretKey = secretKey;
  b->fromGameVersion = fromGameVersion;
  b->callback = callback;
  b->user = user;
  b->servers.reserve(100);
  // The network is started before the engine makes its socket, and released again if that fails.
  // The engine gets this browser as its user pointer, so the browser must stay where it is while
  // the engine is open.
  pl::NetStartup();
  b->netStarted = true;
  if (!QueryEngineInit(&b->engine, maxConcurrentQueries, queryVersion, lan, SbEngineEvent, b)) {
    pl::NetCleanup();
    delete b;
    return nullptr;
  }
  return b;
}

int BrowserUpdate(ServerBrowser* b, bool async, bool disconnectOnComplete, const uint8_t* basicKeys, int count,
                  const char* filter, uint32_t options) {
  if (!b) return kSbParamError;
  std::string keyText;
  b->engine.basicCount = 0;
  for (int i = 0; basicKeys && i < count; ++i) {
    const char* name = QrKeyName(basicKeys[i]);
    if (!name) name = "";
    // Stops before the key text would reach 255 characters: 250 already there plus a backslash and
    // a four-letter name is refused. A name cut here is left out of the engine's basic keys too.
    if (keyText.size() + 1 + std::strlen(name) >= 255) break;
    keyText += '\\';
    keyText += name;
    if (b->engine.basicCount < 32) b->engine.basicKeys[b->engine.basicCount++] = basicKeys[i];
  }
  if ((filter && std::strlen(filter) > 256) || keyText.size() > 256) return kSbParamError;
  b->disconnectOnComplete = disconnectOnComplete;
  if (int err = SbRequest(b, keyText, filter, options)) return err;
  if (!async) {
    const uint32_t deadline = OlsTickNow() + 30000;
    // Waits for both the list and the active queries, at most 30 seconds. Running out of time also
    // answers kSbNoError, and later thinks carry on with the work.
    while ((b->listState == 3 || !b->engine.active.empty()) && static_cast<int32_t>(OlsTickNow() - deadline) < 0) {
      if (int err = BrowserThink(b)) return err;
      pl::SleepMs(10);
    }
  }
  return kSbNoError;
}

// The list connection moves only inside this call and BrowserSendNatNegotiateCookie; no thread
// here does it in the background.
int BrowserThink(ServerBrowser* b) {
  if (!b) return kSbParamError;
  NatNegotiateThink();
  QueryEngineThink(&b->engine);
  return SbListThink(b);
}

int BrowserSendNatNegotiateCookie(ServerBrowser* b, const char* address, uint16_t port, uint32_t cookie) {
  if (!b || !address) return kSbParamError;
  uint32_t ip = 0;
  if (pl::ResolveHostIPv4(address, &ip, 1) != 1) return kSbParamError;
  if (b->socket == pl::kInvalidSocket) {
    // Without a connection, one is opened that asks for no servers. Its request is queued first,
    // so the server reads that before the cookie message.
    if (int err = SbRequest(b, "", "", kListOptionNoServers)) return err;
  }
  std::vector<uint8_t> m;
  // Ten bytes of magic and cookie follow nine of length, type, address and port, 19 in all; this
  // must match what is pushed below.
  const size_t length = 10 + 9;
  m.push_back(static_cast<uint8_t>(length >> 8));
  m.push_back(static_cast<uint8_t>(length));
  m.push_back(2);
  const uint32_t nip = pl::HostToNet32(ip);
  const uint16_t nport = pl::HostToNet16(port);
  for (int i = 0; i < 4; ++i) m.push_back(reinterpret_cast<const uint8_t*>(&nip)[i]);
  for (int i = 0; i < 2; ++i) m.push_back(reinterpret_cast<const uint8_t*>(&nport)[i]);
  m.insert(m.end(), kNatMagic, kNatMagic + 6);
  for (int i = 3; i >= 0; --i) m.push_back(static_cast<uint8_t>(cookie >> (8 * i)));
  b->out.insert(b->out.end(), m.begin(), m.end());
  return SbListThink(b);
}

size_t BrowserPendingSend(const ServerBrowser* b) { return b ? b->out.size() : 0; }

// Stops the connection and the queries but leaves the servers found so far in the list.
void BrowserHalt(ServerBrowser* b) {
  if (!b) return;
  SbDisconnect(b);
  QueryEngineClear(&b->engine);
}

void BrowserClear(ServerBrowser* b) {
  if (!b) return;
  BrowserHalt(b);
  b->servers.clear();
}

void BrowserFree(ServerBrowser* b) {
  if (!b) return;
  BrowserClear(b);
  // The engine is closed while the network is still up. Test browsers never started it, so
  // netStarted keeps the cleanup matched to the startup in BrowserNew.
  QueryEngineClose(&b->engine);
  NatNegotiateFreeAll();
  if (b->netStarted) pl::NetCleanup();
  delete b;
}

// The pointer lies inside the browser's own text, so it is good only until the next list error or
// BrowserFree.
const char* BrowserGetListError(const ServerBrowser* b) { return b ? b->listError.c_str() : ""; }
uint32_t BrowserGetPublicIp(const ServerBrowser* b) { return b ? pl::NetToHost32(b->publicIp) : 0; }
int BrowserServerCount(const ServerBrowser* b) { return b ? static_cast<int>(b->servers.size()) : 0; }
// The returned reference outlives BrowserClear, but an index does not last: a removed server moves
// the later ones down by one.
SBServerPtr BrowserGetServer(const ServerBrowser* b, int index) {
  if (!b || index < 0 || index >= static_cast<int>(b->servers.size())) return nullptr;
  return b->servers[static_cast<size_t>(index)];
}
int BrowserListState(const ServerBrowser* b) { return b ? b->listState : 1; }

// Starts in the state that follows a sent request, with the given challenge, so that fed bytes
// begin with the list header. The challenge must point to eight bytes.
ServerBrowser* BrowserNewDetachedForTests(const char* secretKey, const uint8_t challenge[8], BrowserCallback callback,
                                          void* user) {
  auto* b = new (std::nothrow) ServerBrowser;
  if (!b) return nullptr;
  b->secretKey = secretKey ? secretKey : "";
  std::memcpy(b->challenge, challenge, 8);
  b->callback = callback;
  b->user = user;
  b->detached = true;
  b->listState = 3;
  return b;
}

int BrowserFeedForTests(ServerBrowser* b, const uint8_t* data, size_t length) {
  while (length > 0) {
    // Room is never zero here, because SbProcess fails when it leaves the buffer full; longer
    // input goes through in pieces, as with socket reads.
    const size_t room = kListBufferSize - b->fill;
    const size_t n = length < room ? length : room;
    std::memcpy(b->buffer + b->fill, data, n);
    b->fill += n;
    data += n;
    length -= n;
    if (int err = SbProcess(b, n)) {
      b->fill = 0;
      b->listState = 1;
      return err;
    }
  }
  return kSbNoError;
}

}  // namespace OnlineSvc
