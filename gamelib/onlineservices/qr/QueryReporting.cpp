/*
 * Keeps a hosted game listed with the master server and answers datagrams that reach its socket.
 * QrInit fills a record, QrThink must then be called regularly to send heartbeats and expire
 * challenges, and QrProcessPacket dispatches incoming packets by type. Replies are built in a
 * QrBuffer, with key values pulled from the game's callbacks, and leave through QrSend. A null
 * record selects the module's default one, and the public functions take one shared lock because
 * records, master settings and negotiations are reached from all of them.
 */
#include "gamelib/onlineservices/qr/QueryReporting.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QrCipher.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsModuleLock.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "pl/random.h"

namespace OnlineSvc {

bool QrBuffer::AddByte(uint8_t b) { return AddBytes(&b, 1); }

bool QrBuffer::AddBytes(const void* data, size_t length) {
  if (length > Free()) return false;
  std::memcpy(m_data + m_length, data, length);
  m_length += length;
  return true;
}

// Null is written as an empty string. With 4 bytes free, "hello" becomes "hel" plus its zero and
// the result is still true, so callers notice a cut through Full(), not through the return value.
bool QrBuffer::AddString(const char* text) {
  if (Free() == 0) return false;
  const size_t n = text ? std::strlen(text) : 0;
  const size_t take = n + 1 <= Free() ? n : Free() - 1;
  if (take) std::memcpy(m_data + m_length, text, take);
  m_data[m_length + take] = 0;
  m_length += take + 1;
  return true;
}

bool QrBuffer::AddInt(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  return AddString(text);
}

namespace {

constexpr int kQrChallengeSlots = 200;
// Used both when a challenge is returned and when QrThink sweeps the table, so the two agree on
// what has expired.
constexpr uint32_t kQrChallengeLifeMs = 4000;
constexpr int kQrMaxChallengesPerSender = 5;
constexpr int kQrMaxLocalAddresses = 5;
constexpr int kQrMaxSplitPackets = 8;
// Answers to one sender are capped: queries and echoes are answered to any
// address, and a small request must not become a flood towards a victim.
constexpr int kQrRateSlots = 32;
constexpr uint32_t kQrRateWindowMs = 1000;
constexpr int kQrRateAnswersPerWindow = 8;

// A challenge handed to one address and port and not yet returned. An addr of 0 marks the slot as
// free.
struct QrChallengeSlot {
  uint32_t addr = 0;
  uint16_t port = 0;
  uint32_t challenge = 0;
  uint32_t created = 0;
};

// Counts the answers given to one address and port since windowStart.
struct QrRateSlot {
  uint32_t addr = 0;
  uint16_t port = 0;
  uint32_t windowStart = 0;
  int answers = 0;
};

}  // namespace

// The state of one hosted session. QrInit sets it up, and the helpers below expect the shared lock
// to be held while they use it.
struct QrRecord {
  pl::Socket socket = pl::kInvalidSocket;
  uint16_t queryPort = 0;
  char gameName[64] = {};
  std::string secretKey;
  // Drawn at random in QrInit. Master challenges, error reports and client messages must repeat
  // these four bytes or they are dropped.
  uint8_t instanceKey[4] = {};
  bool isPublic = false;
  bool natNegotiate = false;
  // 1 to 4 while initial heartbeats await a first packet, 0 once one arrived or the wait was given
  // up, and -1 after an error report was accepted.
  int listedState = 0;
  // Zero means no heartbeat has been sent yet, which makes QrThink send one at once.
  uint32_t lastHeartbeat = 0;
  uint32_t lastKeepAlive = 0;
  bool stateChangePending = false;
  uint8_t backendOptions = 0;
  // Ring of the last ten client message keys, used to recognise repeats.
  uint32_t recentKeys[10];
  int nextRecentKey = 0;
  QrChallengeSlot challenges[kQrChallengeSlots];
  QrRateSlot rates[kQrRateSlots];
  pl::SockAddrIn master;
  QrCallbacks cb;
  QrNatNegotiateCallback natCallback = nullptr;
  uint32_t localAddresses[kQrMaxLocalAddresses] = {};
  int localCount = 0;
  bool allocated = false;
};

namespace {

// Settings shared by all records. QrInit copies the resulting master address into the record, so
// later changes do not reach a record already set up.
struct QrModule {
  QrRecord defaultRecord;
  std::string domain = "qrb09.invalid";
  std::string masterOverride;
  uint16_t masterPort = kQrMasterPort;
  uint32_t masterAddress = 0;
};

QrModule& Qr() {
  static QrModule m;
  return m;
}

QrRecord* QrPick(QrRecord* r) { return r ? r : &Qr().defaultRecord; }

void QrSend(QrRecord* r, const QrBuffer& b, const pl::SockAddrIn& to) {
  if (r->socket == pl::kInvalidSocket || b.Length() == 0) return;
  pl::NetError err = pl::kNetOk;
  pl::SocketSendTo(r->socket, b.Data(), b.Length(), to, &err);
}

// Appends one value through a callback; a callback that appends nothing
// leaves an empty string in its place.
void QrAppendValue(QrRecord* r, int kind, int keyId, int index, QrBuffer* b) {
  // Values carry no index of their own, so a missing one would shift those after it. Comparing
  // lengths shows whether the callback wrote anything.
  const size_t before = b->Length();
  if (kind == kQrServerKeys && r->cb.serverKey) r->cb.serverKey(keyId, b, r->cb.user);
  if (kind == kQrPlayerKeys && r->cb.playerKey) r->cb.playerKey(keyId, index, b, r->cb.user);
  if (kind == kQrTeamKeys && r->cb.teamKey) r->cb.teamKey(keyId, index, b, r->cb.user);
  if (b->Length() == before) b->AddString("");
}

void QrKeysOf(QrRecord* r, int kind, QrKeyList* keys) {
  if (r->cb.keyList) r->cb.keyList(kind, keys, r->cb.user);
  // A callback can set count directly instead of going through Add, so it is held to the size of
  // the ids array.
  if (keys->count > 254) keys->count = 254;
}

int QrCountOf(QrRecord* r, int kind) {
  const int n = r->cb.count ? r->cb.count(kind, r->cb.user) : 0;
  // The unsplit answer writes this number in two bytes, hence the limit of 0xFFFF.
  return n < 0 ? 0 : (n > 0xFFFF ? 0xFFFF : n);
}

// The unsplit answer sections (also the body of a heartbeat).
void QrWriteSections(QrRecord* r, QrBuffer* b, const uint8_t counts[3], const uint8_t* const ids[3]) {
  for (int kind = 0; kind < 3; ++kind) {
    if (counts[kind] == 0) continue;
    int n = 0;
    if (kind != kQrServerKeys) {
      n = QrCountOf(r, kind);
      // The item count goes high byte first, so 300 players are written as 01 2C.
      const uint8_t be[2] = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      b->AddBytes(be, 2);
    }
    QrKeyList keys;
    const bool all = counts[kind] == 0xFF;
    if (all) {
      QrKeysOf(r, kind, &keys);
      for (int k = 0; k < keys.count; ++k) {
        const char* name = QrKeyName(keys.ids[k]);
        b->AddString(name ? name : "unknown");
        if (kind == kQrServerKeys) QrAppendValue(r, kind, keys.ids[k], 0, b);
      }
      b->AddByte(0);
    } else {
      for (int k = 0; k < counts[kind]; ++k) keys.Add(ids[kind][k]);
      if (kind == kQrServerKeys)
        for (int k = 0; k < keys.count; ++k) QrAppendValue(r, kind, keys.ids[k], 0, b);
    }
    // Player and team values follow the whole name list, item by item: all keys of item 0, then
    // all keys of item 1. Server values were already written beside their names or in request
    // order.
    if (kind != kQrServerKeys)
      for (int i = 0; i < n && !b->Full(); ++i)
        for (int k = 0; k < keys.count; ++k) QrAppendValue(r, kind, keys.ids[k], i, b);
  }
}

// Tries at most two layouts. The first holds server, player and team keys; if it fills the buffer,
// the second starts over with server keys alone. A buffer filled exactly also counts as too small,
// since a cut string looks the same.
void QrHeartbeat(QrRecord* r, int change) {
  QrBuffer b;
  for (int pass = 0; pass < 2; ++pass) {
    b.Reset();
    b.AddByte(kQrHeartbeat);
    b.AddBytes(r->instanceKey, 4);
    char name[32], value[32];
    for (int i = 0; i < r->localCount; ++i) {
      std::snprintf(name, sizeof(name), "localip%d", i);
      const uint32_t a = r->localAddresses[i];
      // Addresses are in host order, so the top byte comes first: 0xC0A80102 is written as
      // 192.168.1.2.
      std::snprintf(value, sizeof(value), "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
      b.AddString(name);
      b.AddString(value);
    }
    b.AddString("localport");
    b.AddInt(r->queryPort);
    b.AddString("natneg");
    b.AddString(r->natNegotiate ? "1" : "0");
    if (change != kQrRegular) {
      b.AddString("statechanged");
      b.AddInt(change);
    }
    b.AddString("gamename");
    b.AddString(r->gameName);
    // A closing session sends no key sections, so the game's callbacks are not run during
    // shutdown.
    if (change == kQrExiting) {
      b.AddByte(0);
      break;
    }
    // Players and teams are left out when everything would not fit.
    const uint8_t counts[3] = {0xFF, static_cast<uint8_t>(pass == 0 ? 0xFF : 0), static_cast<uint8_t>(pass == 0 ? 0xFF : 0)};
    const uint8_t* ids[3] = {nullptr, nullptr, nullptr};
    QrWriteSections(r, &b, counts, ids);
    if (!b.Full()) break;
  }
  QrSend(r, b, r->master);
  r->lastHeartbeat = r->lastKeepAlive = OlsTickNow();
  // A tick of 0 would read as "never sent" in QrThink, so it is stored as 1.
  if (r->lastHeartbeat == 0) r->lastHeartbeat = r->lastKeepAlive = 1;
  // Any heartbeat that carries a state change satisfies a postponed one as well.
  if (change != kQrRegular) r->stateChangePending = false;
}

bool QrRateAllows(QrRecord* r, const pl::SockAddrIn& from) {
  const uint32_t now = OlsTickNow();
  QrRateSlot* oldest = &r->rates[0];
  for (QrRateSlot& s : r->rates) {
    if (s.addr == from.addr && s.port == from.port) {
      // Unsigned subtraction keeps the age right when the tick counter wraps: now 5 and start
      // 0xFFFFFFFE give 7.
      if (now - s.windowStart >= kQrRateWindowMs) {
        s.windowStart = now;
        s.answers = 0;
      }
      // The first answer of a window counts as 1, so the eighth still passes and the ninth is
      // refused.
      return ++s.answers <= kQrRateAnswersPerWindow;
    }
    if (now - s.windowStart > now - oldest->windowStart) oldest = &s;  // least recent window
  }
  *oldest = QrRateSlot{from.addr, from.port, now, 1};
  return true;
}

// Sends all keys of all three kinds over up to eight datagrams, whatever ids the query listed.
// section, keyIndex and itemIndex live outside the packet loop and say where the next datagram
// resumes.
void QrSplitAnswer(QrRecord* r, const uint8_t request[4], const pl::SockAddrIn& to) {
  int section = 0, keyIndex = 0, itemIndex = 0;
  QrKeyList keys;
  bool keysRead = false;
  for (int packet = 0; packet < kQrMaxSplitPackets && section < 3; ++packet) {
    QrBuffer b;
    b.AddByte(kQrQuery);
    b.AddBytes(request, 4);
    b.AddString("splitnum");
    const size_t packetByte = b.Length();
    b.AddByte(static_cast<uint8_t>(packet));
    bool full = false;
    while (section < 3 && !full) {
      const bool fresh = keyIndex == 0 && itemIndex == 0;
      // A new section is not begun in the last 99 bytes; it opens the next datagram instead. A
      // resumed section is exempt.
      if (fresh && b.Free() < 100) break;
      if (!keysRead) {
        keys = QrKeyList();
        QrKeysOf(r, section, &keys);
        keysRead = true;
      }
      const int n = section == kQrServerKeys ? 0 : QrCountOf(r, section);
      b.AddByte(static_cast<uint8_t>(section));
      for (; keyIndex < keys.count && !full; ++keyIndex) {
        const char* name = QrKeyName(keys.ids[keyIndex]);
        b.AddString(name ? name : "unknown");
        if (section == kQrServerKeys) {
          QrAppendValue(r, section, keys.ids[keyIndex], 0, &b);
          if (b.Full()) full = true;
        } else {
          // The index of the first item that follows. After a break at item 12 the next datagram
          // repeats the key name, writes 12 here and carries on from that item.
          b.AddByte(static_cast<uint8_t>(itemIndex));
          for (; itemIndex < n; ++itemIndex) {
            QrAppendValue(r, section, keys.ids[keyIndex], itemIndex, &b);
            // The value that filled the buffer may have been cut, so itemIndex stays on it and it
            // is sent again whole.
            if (b.Full()) {
              full = true;
              break;
            }
          }
          if (!full) {
            b.AddByte(0);
            itemIndex = 0;
            if (b.Full()) {
              full = true;
              // Here the key is complete and its end byte just fitted, so it is stepped over by
              // hand; the break skips the loop's own increment.
              ++keyIndex;
              break;
            }
          }
        }
        if (full) break;  // this key starts the next datagram again
      }
      if (full) break;
      if (!b.AddByte(0)) break;  // no room for the section's end: resume it
      ++section;
      keyIndex = itemIndex = 0;
      keysRead = false;
    }
    // The top bit marks the last datagram. Packet numbers stay below 8, so it cannot clash: the
    // third and last one carries 0x82.
    if (section >= 3) b.Patch(packetByte, static_cast<uint8_t>(packet | 0x80));
    QrSend(r, b, to);
  }
}

// The body holds three lists, server, player and team, each a count byte followed by its ids, then
// an optional flags byte. Counts 0 and 0xFF have no ids after them. For example 02 01 03 00 00
// asks for server keys 1 and 3 and nothing else. The ids are used in place, so body must stay
// valid until the answer is sent.
void QrAnswerQuery(QrRecord* r, const uint8_t request[4], const uint8_t* body, size_t length, bool allowSplit,
                   const pl::SockAddrIn& to) {
  if (length <= 2) return;
  uint8_t counts[3] = {};
  const uint8_t* ids[3] = {};
  size_t at = 0;
  for (int kind = 0; kind < 3; ++kind) {
    if (at >= length) return;
    counts[kind] = body[at++];
    ids[kind] = body + at;
    if (counts[kind] != 0 && counts[kind] != 0xFF) {
      // Compared with the bytes left, not added to at first, so the ids cannot run past the end of
      // the body.
      if (counts[kind] > length - at) return;
      at += counts[kind];
    }
    // At least 2 bytes after the server list, 1 after the player list.
    if (kind == 0 && length - at < 2) return;
    if (kind == 1 && length - at < 1) return;
  }
  const bool split = at < length && (body[at] & 1) != 0;
  // Only a sender that returned a valid challenge gets several datagrams; for others the flag is
  // ignored and one datagram is sent.
  if (split && allowSplit) {
    QrSplitAnswer(r, request, to);
    return;
  }
  QrBuffer b;
  b.AddByte(kQrQuery);
  b.AddBytes(request, 4);
  QrWriteSections(r, &b, counts, ids);
  QrSend(r, b, to);
}

bool QrTakeChallenge(QrRecord* r, const pl::SockAddrIn& from, uint32_t challenge) {
  const uint32_t now = OlsTickNow();
  for (QrChallengeSlot& s : r->challenges) {
    if (s.addr == 0 || s.addr != from.addr || s.port != from.port || s.challenge != challenge) continue;
    const bool fresh = now - s.created <= kQrChallengeLifeMs;
    // The slot is freed even when the challenge is too old, so each one can be used only once.
    s = QrChallengeSlot();
    return fresh;
  }
  return false;
}

// Negotiation result handler; user is the record passed to NatNegotiateBegin, so that record must
// outlive the negotiation.
void QrNatCompleted(int result, pl::Socket socket, const pl::SockAddrIn& remote, void* user) {
  auto* r = static_cast<QrRecord*>(user);
  if (result == kNatSuccess && r->natCallback) r->natCallback(socket, remote, r->cb.user);
}

void QrClientMessage(QrRecord* r, const uint8_t* data, size_t length, const pl::SockAddrIn& from) {
  // Eleven bytes are the 3-byte header, the instance key and the 4-byte message key. The message
  // itself starts after them.
  if (length < 11 || std::memcmp(data + 3, r->instanceKey, 4) != 0) return;
  uint32_t key;
  std::memcpy(&key, data + 7, 4);
  QrBuffer ack;
  ack.AddByte(kQrClientMessageAck);
  ack.AddBytes(r->instanceKey, 4);
  ack.AddBytes(data + 7, 4);
  // Acknowledged before the repeat check, because a repeat can mean that the earlier
  // acknowledgement was lost.
  QrSend(r, ack, from);
  for (uint32_t k : r->recentKeys)
    if (k == key) return;  // a repeat: acknowledged, not delivered again
  r->recentKeys[r->nextRecentKey] = key;
  r->nextRecentKey = (r->nextRecentKey + 1) % 10;
  const uint8_t* msg = data + 11;
  const size_t msgLength = length - 11;
  if (msgLength > 9 && NatHasMagic(msg, msgLength) && r->natCallback) {
    // The cookie is in bytes 6 to 9, high byte first, which is why the message must be longer than
    // 9 bytes.
    const uint32_t cookie = (uint32_t(msg[6]) << 24) | (uint32_t(msg[7]) << 16) | (uint32_t(msg[8]) << 8) | msg[9];
    if (AvailabilityResultValue() != kAvailAvailable) AvailabilityMarkAvailable(r->gameName);
    NatNegotiateBegin(r->socket, cookie, 1, nullptr, QrNatCompleted, r);
  }
}

void QrChallengeRequest(QrRecord* r, const uint8_t* data, const pl::SockAddrIn& from) {
  QrBuffer b;
  b.AddByte(kQrQueryChallenge);
  b.AddBytes(data + 3, 4);
  if (!(r->backendOptions & kQrOptionQueryChallenge)) {
    // "0" tells the asker that this host wants no challenge with its queries.
    b.AddString("0");
    QrSend(r, b, from);
    return;
  }
  int mine = 0;
  QrChallengeSlot* freeSlot = nullptr;
  for (QrChallengeSlot& s : r->challenges) {
    if (s.addr == 0) {
      if (!freeSlot) freeSlot = &s;
    } else if (s.addr == from.addr && s.port == from.port) {
      ++mine;
    }
  }
  if (mine > kQrMaxChallengesPerSender || !freeSlot) return;
  // Zero is drawn again because "0" already means that no challenge is needed.
  uint32_t c = 0;
  while (c == 0) c = pl::RandomU32();
  *freeSlot = QrChallengeSlot{from.addr, from.port, c, OlsTickNow()};
  char text[16];
  // Sent as signed decimal, so 0xFFFFFFFF goes out as "-1". The query brings the same 32 bits back
  // as four bytes, high byte first.
  std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(c));
  b.AddString(text);
  QrSend(r, b, from);
}

void QrMasterChallenge(QrRecord* r, const uint8_t* data, size_t length, const pl::SockAddrIn& from) {
  if (std::memcmp(data + 3, r->instanceKey, 4) != 0) return;
  const uint8_t* body = data + 7;
  const size_t bodyLength = length - 7;
  size_t n = 0;
  while (n < bodyLength && body[n] != 0) ++n;
  // The text needs a terminator and may have at most 64 characters before it.
  const bool wellFormed = n < bodyLength && n + 1 <= 65;
  QrBuffer b;
  b.AddByte(kQrChallenge);
  b.AddBytes(r->instanceKey, 4);
  if (wellFormed) {
    const size_t total = n + 1;
    if (total > 14) {
      // Two hex digits, followed by twelve more characters, hold the option bits. In a
      // 20-character text they are characters 6 and 7, counted from 0. If they do not parse, the
      // earlier options stay.
      char hex[3] = {static_cast<char>(body[total - 15]), static_cast<char>(body[total - 14]), 0};
      unsigned v = 0;
      if (std::sscanf(hex, "%2x", &v) == 1) r->backendOptions = static_cast<uint8_t>(v);
    }
    b.AddString(QrChallengeProof(reinterpret_cast<const char*>(body), n, r->secretKey.c_str()).c_str());
  }
  QrSend(r, b, from);
}

void QrReadLocalAddresses(QrRecord* r) {
  uint32_t all[32];
  const size_t n = GetLocalAddresses(all, 32);
  r->localCount = 0;
  for (size_t i = 0; i < n && r->localCount < kQrMaxLocalAddresses; ++i) r->localAddresses[r->localCount++] = all[i];
}

}  // namespace

void QrSetMasterServer(const std::string& domain, const std::string& hostOverride, uint16_t port) {
  pl::ScopedLock hold(OlsQrNatLock());
  // An empty domain keeps the current one, while an empty override removes the override and port 0
  // restores the default.
  if (!domain.empty()) Qr().domain = domain;
  Qr().masterOverride = hostOverride;
  Qr().masterPort = port ? port : kQrMasterPort;
  Qr().masterAddress = 0;
}

void QrSetMasterAddress(uint32_t address) {
  pl::ScopedLock hold(OlsQrNatLock());
  Qr().masterAddress = address;
}

std::string QrMasterName(const std::string& gameName) {
  pl::ScopedLock hold(OlsQrNatLock());
  return Qr().masterOverride.empty() ? gameName + ".master." + Qr().domain : Qr().masterOverride;
}

int QrInit(QrRecord** out, pl::Socket socket, uint16_t queryPort, const char* gameName, const char* secretKey,
           bool isPublic, bool natNegotiate, const QrCallbacks& callbacks) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (out) *out = nullptr;
  // The refusals come before any record is touched, so a failed call leaves the default record as
  // it was and *out null.
  if (!gameName || !*gameName || !secretKey || !*secretKey) return kQrBadParameter;
  pl::SockAddrIn master;
  if (isPublic) {
    uint32_t addr = Qr().masterAddress;
    // QrMasterName takes the same lock again, so that lock has to be re-entrant.
    const std::string name = QrMasterName(gameName);
    if (addr == 0 && pl::ResolveHostIPv4(name.c_str(), &addr, 1) != 1) return kQrMasterUnresolved;
    master = pl::MakeSockAddr(addr, Qr().masterPort);
  }
  QrRecord* r = &Qr().defaultRecord;
  if (out) {
    r = new (std::nothrow) QrRecord;
    if (!r) return kQrBadParameter;
    r->allocated = true;
    *out = r;
  } else {
    *r = QrRecord();
  }
  r->socket = socket;
  r->queryPort = queryPort;
  std::snprintf(r->gameName, sizeof(r->gameName), "%s", gameName);
  r->secretKey = secretKey;
  r->isPublic = isPublic;
  r->natNegotiate = natNegotiate;
  r->listedState = 1;
  r->master = master;
  r->cb = callbacks;
  for (uint32_t& k : r->recentKeys) k = 0xFFFFFFFFu;
  pl::RandomBytes(r->instanceKey, 4);
  // Keeps the key bytes in 0 to 254; a random 255 becomes 0.
  for (uint8_t& k : r->instanceKey) k = static_cast<uint8_t>(k % 255);
  QrReadLocalAddresses(r);
  return kQrOk;
}

void QrSetNatNegotiateCallback(QrRecord* record, QrNatNegotiateCallback callback) {
  pl::ScopedLock hold(OlsQrNatLock());
  QrPick(record)->natCallback = callback;
}

// Meant to be called over and over. Until a packet arrives, a public record sends initial
// heartbeats at about 0, 10 and 20 seconds, and at about 30 seconds it reports error 5 and stops
// waiting. After that a postponed state change goes out once 10 seconds have passed since the last
// heartbeat, and a regular one after 60.
void QrThink(QrRecord* record) {
  pl::ScopedLock hold(OlsQrNatLock());
  QrRecord* r = QrPick(record);
  const uint32_t now = OlsTickNow();
  if (r->isPublic && r->socket != pl::kInvalidSocket) {
    if (r->listedState > 0 && (r->lastHeartbeat == 0 || now - r->lastHeartbeat > 10000)) {
      if (r->listedState > 3) {
        r->listedState = 0;
        if (r->cb.addError) r->cb.addError(5, "No challenge value was received from the master server.", r->cb.user);
      } else {
        QrHeartbeat(r, kQrInitial);
        ++r->listedState;
      }
    } else if (r->stateChangePending && now - r->lastHeartbeat > 10000) {
      QrHeartbeat(r, kQrStateChanged);
    } else if (r->lastHeartbeat == 0 || now - r->lastHeartbeat > 60000) {
      QrHeartbeat(r, kQrRegular);
    }
    if (now - r->lastKeepAlive > 20000) {
      QrBuffer b;
      b.AddByte(kQrKeepAlive);
      b.AddBytes(r->instanceKey, 4);
      QrSend(r, b, r->master);
      r->lastKeepAlive = now;
    }
  }
  // Sweeps out challenges that were never returned; without this they would hold their slots and
  // in time no new ones could be issued.
  for (QrChallengeSlot& s : r->challenges)
    if (s.addr != 0 && now - s.created > kQrChallengeLifeMs) s = QrChallengeSlot();
  NatNegotiateThink();
}

void QrSendStateChanged(QrRecord* record) {
  pl::ScopedLock hold(OlsQrNatLock());
  QrRecord* r = QrPick(record);
  if (!r->isPublic || r->socket == pl::kInvalidSocket) return;
  if (OlsTickNow() - r->lastHeartbeat > 9999)
    QrHeartbeat(r, kQrStateChanged);
  else
    r->stateChangePending = true;
}

void QrShutdown(QrRecord* record) {
  pl::ScopedLock hold(OlsQrNatLock());
  QrRecord* r = QrPick(record);
  // The exit notice must go before the socket is cleared, since QrSend drops everything without
  // one. The socket is not closed here.
  if (r->isPublic && r->socket != pl::kInvalidSocket) QrHeartbeat(r, kQrExiting);
  r->socket = pl::kInvalidSocket;
  r->lastHeartbeat = 0;
  // Comes before the delete because negotiations begun for client messages hold the record as
  // their user pointer.
  NatNegotiateFreeAll();
  if (r->allocated) delete r;
}

void QrProcessPacket(QrRecord* record, const uint8_t* data, size_t length, const pl::SockAddrIn& from) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (!data) return;
  // Negotiation packets share this socket and have their own header, so they are told apart before
  // the query header is checked.
  if (NatHasMagic(data, length)) {
    NatNegotiateProcessPacket(data, length, from);
    return;
  }
  QrRecord* r = QrPick(record);
  if (length < 7 || data[0] != 0xFE || data[1] != 0xFD || r->socket == pl::kInvalidSocket) return;
  // A packet has arrived, so the initial heartbeats and their timeout end. A value of -1 is left
  // alone, which keeps a reported error in force.
  if (r->listedState > 0) r->listedState = 0;
  const uint8_t type = data[2];
  switch (type) {
    case kQrQuery: {
      const uint8_t* body = data + 7;
      size_t bodyLength = length - 7;
      bool challenged = false;
      if (r->backendOptions & kQrOptionQueryChallenge) {
        if (bodyLength < 4) return;
        const uint32_t c = (uint32_t(body[0]) << 24) | (uint32_t(body[1]) << 16) | (uint32_t(body[2]) << 8) | body[3];
        // The challenge is spent here even if the rate limit then refuses the answer, so the
        // sender must ask for a new one.
        if (!QrTakeChallenge(r, from, c)) return;
        body += 4;
        bodyLength -= 4;
        challenged = true;
      }
      if (!QrRateAllows(r, from)) return;
      QrAnswerQuery(r, data + 3, body, bodyLength, challenged, from);
      break;
    }
    case kQrChallenge:
      QrMasterChallenge(r, data, length, from);
      break;
    case kQrEcho: {
      if (!QrRateAllows(r, from)) return;
      QrBuffer b;
      b.AddByte(kQrEchoAnswer);
      b.AddBytes(data + 3, 4);
      // At most 32 bytes of the payload are echoed, so a longer request gets a shorter answer.
      const size_t n = length - 7 > 32 ? 32 : length - 7;
      b.AddBytes(data + 7, n);
      QrSend(r, b, from);
      break;
    }
    case kQrAddError: {
      // Byte 7 is the error code and the text starts at byte 8. Once the state is -1, further
      // reports are dropped, so the game hears of one only.
      if (r->listedState == -1 || length < 9 || std::memcmp(data + 3, r->instanceKey, 4) != 0) return;
      r->listedState = -1;
      std::string text(reinterpret_cast<const char*>(data + 8), length - 8);
      text = text.c_str();  // up to its terminator, if it has one
      if (r->cb.addError) r->cb.addError(data[7], text.c_str(), r->cb.user);
      break;
    }
    case kQrClientMessage:
      QrClientMessage(r, data, length, from);
      break;
    case kQrQueryChallenge:
      if (!QrRateAllows(r, from)) return;
      QrChallengeRequest(r, data, from);
      break;
    default:
      break;
  }
}

QrStatus QrGetStatus(QrRecord* record) {
  pl::ScopedLock hold(OlsQrNatLock());
  QrRecord* r = QrPick(record);
  QrStatus s;
  s.active = r->socket != pl::kInvalidSocket;
  s.listedState = r->listedState;
  s.backendOptions = r->backendOptions;
  std::memcpy(s.instanceKey, r->instanceKey, 4);
  s.stateChangePending = r->stateChangePending;
  // Counts occupied slots, including expired ones that QrThink has not swept yet.
  for (const QrChallengeSlot& c : r->challenges) s.pendingChallenges += c.addr != 0;
  return s;
}

}  // namespace OnlineSvc
