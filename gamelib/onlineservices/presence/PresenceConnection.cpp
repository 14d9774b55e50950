/*
 * Runs a client connection to the presence server as a state machine: resolve, connect, a two-step
 * login, then status and buddy traffic. Each prsProcessConnection call makes one pass. Incoming
 * bytes are split into messages by c->input and routed by PrsHandleMessage, while outgoing text
 * gathers in c->output until PrsFlush sends it. Parsers don't call the game; they put callbacks in
 * c->queue, which PrsDeliver empties. A fatal error sets c->fatal, and the pass then closes
 * through PrsDisconnect, after which prsConnectProfile may start over.
 */
#include "gamelib/onlineservices/presence/PresenceConnection.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/presence/PresenceConnectionData.h"
#include "gamelib/onlineservices/udplayer/UdpLayer.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "pl/crypto.h"
#include "pl/file.h"
#include "pl/random.h"
#include "pl/thread.h"

namespace OnlineSvc {

// Fixed by the service: both ends of a login put it between the password
// digest and the user text of the response and the proof.
const char kPrsProofPadding[49] = "qrb09-presence-login-proof-padding-0123456789abc";
static_assert(sizeof(kPrsProofPadding) == 49, "the padding text is 48 characters");

namespace {

constexpr uint16_t kPrsDefaultPort = 29900;
// Silence in both directions for two minutes triggers a keep-alive, since sending and receiving
// both restart the count.
constexpr uint32_t kPrsKeepAliveMs = 120000;
// Bounds the reading of one pass, so a flood of data can't hold the calling thread; the rest waits
// in the socket.
constexpr size_t kPrsReadPerPass = 128 * 1024;
constexpr size_t kPrsReadStep = 16 * 1024;
constexpr int kPrsSdkRevision = 11;

// Process-wide settings, shared by the connections and guarded by lock. A connection copies the
// server and port range when it connects, so later changes affect only later connects.
struct PrsSettings {
  std::mutex lock;
  std::string host = "presence.qrb09.invalid";
  uint16_t port = kPrsDefaultPort;
  uint16_t firstPeerPort = 6500, lastPeerPort = 6600;
  std::string cacheFolder;
  bool cacheFolderSet = false;
};

PrsSettings& PrsConfig() {
  static PrsSettings s;
  return s;
}

std::string PrsCachePath() {
  PrsSettings& s = PrsConfig();
  std::lock_guard<std::mutex> g(s.lock);
  std::string folder = s.cacheFolder;
  // A folder that was set explicitly wins, even an empty one; the user data folder is only the
  // default. An empty result stands for no path.
  if (!s.cacheFolderSet) {
    const std::string home = pl::UserDataHome();
    folder = home.empty() ? std::string() : home + "/Tavrigo/QRB09";
  }
  return folder.empty() ? std::string() : folder + "/gp.info";
}

// The bytes are overwritten before the clear, because clearing a string only resets its length and
// leaves the secret in memory.
void PrsWipe(std::string& s) {
  if (!s.empty()) pl::SecureZero(&s[0], s.size());
  s.clear();
}

std::string PrsClientChallenge() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The alphabet has 26 + 26 + 10 = 62 characters, so the remainder never picks the terminator.
  std::string s(32, 'A');
  for (char& c : s) c = kAlphabet[pl::RandomU32() % 62];
  return s;
}

// Id 1 is the connect operation; other operations are numbered from 2.
PrsOperation* PrsFindOperation(PrsConnection* c, int id) {
  for (PrsOperation& op : c->operations)
    if (op.id == id) return &op;
  return nullptr;
}

// Ends the connect operation once; later calls for it do nothing, so several failure paths may all
// try. The profile id and nick are copied now, because PrsDisconnect may clear the id before the
// callback runs.
void PrsFinishConnect(PrsConnection* c, PrsOperation& op, int result) {
  if (op.done) return;
  op.done = true;
  op.result = result;
  const int32_t pid = result == kPrsNoError ? c->profileId : 0;
  const std::string unique = result == kPrsNoError ? c->uniqueNick : std::string();
  PrsCallback cb = op.callback;
  void* param = op.param;
  PRSConnection* h = c->handle;
  PrsQueued q;
  q.opId = op.id;
  q.call = [cb, param, h, result, pid, unique] {
    PrsConnectArg arg{result, pid, unique.c_str()};
    if (cb) cb(h, &arg, param);
  };
  c->queue.push_back(std::move(q));
}

// A failure of the connect step: fatal, the operation ends with the result.
void PrsConnectFailed(PrsConnection* c, int result, int code, const char* text) {
  // The error is queued ahead of the connect result, so the game's error callback runs first.
  PrsQueueError(c, result, code, text, true);
  if (PrsOperation* op = PrsFindOperation(c, 1)) PrsFinishConnect(c, *op, result);
}

void PrsDeliver(PrsConnection* c) {
  while (!c->queue.empty()) {
    // The entry leaves the queue before it runs, so a callback may queue more or disconnect, which
    // enters this function again, without being run twice. Entries added meanwhile are handled by
    // the same loop.
    PrsQueued q = std::move(c->queue.front());
    c->queue.pop_front();
    if (q.call) q.call();
  }
}

void PrsFlush(PrsConnection* c) {
  while (!c->output.empty() && c->socket != pl::kInvalidSocket) {
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketSend(c->socket, c->output.data(), c->output.size(), &err);
    if (n > 0) {
      // A partial send removes only what the socket took; the rest keeps its order for the next
      // round.
      c->output.erase(0, static_cast<size_t>(n));
      continue;
    }
    // The socket is full, so the remainder waits in the output for the next pass.
    if (err == pl::kNetWouldBlock) return;
    PrsQueueError(c, kPrsNetworkError, kPrsErrNetwork, "There was an error sending on a socket.", true);
    c->output.clear();
    return;
  }
}

void PrsCloseSocket(PrsConnection* c) {
  // A lookup still under way is cancelled here, since the connection may be closed before it has
  // an address.
  if (c->resolving) ResolveHostCancel(c->resolving);
  c->resolving = nullptr;
  if (c->socket == pl::kInvalidSocket) return;
  pl::SocketClose(c->socket);
  c->socket = pl::kInvalidSocket;
}

void PrsDisconnect(PrsConnection* c) {
  // The logout needs the session key and an open socket, so it goes first. It gets a single flush,
  // and what the socket doesn't take is wiped below.
  if (c->state == kPrsLoggedIn) {
    PrsQueueOutput(c, "\\logout\\\\sesskey\\" + std::to_string(c->sessionKey) + kPrsFinal);
    PrsFlush(c);
  }
  PrsCloseSocket(c);
  PrsPeersStop(c);
  // The state and ids are reset before the remaining callbacks run, so these already see a
  // disconnected connection.
  c->state = kPrsDisconnected;
  c->userId = c->profileId = 0;
  c->sessionKey = 0;
  c->input.Clear();
  PrsWipe(c->output);
  PrsWipe(c->loginTicket);
  PrsWipe(c->password);
  PrsWipe(c->passwordDigest);
  // Dropped without a callback of their own; a failed connect has queued its result before this
  // point.
  c->operations.clear();
  c->transfers.clear();
  if (c->cacheFile) c->cache.Save(PrsCachePath());
  PrsDeliver(c);
  // Cleared last, after callbacks that may themselves have queued errors.
  c->fatal = false;
}

void PrsServerError(PrsConnection* c, const std::string& m, PrsOperation* op) {
  int32_t code = 0;
  PrsIntValue(m, "err", &code);
  std::string text;
  PrsValue(m, "errmsg", &text, 255);
  // The server decides by the presence of the key whether the connection survives the error.
  const bool fatal = PrsHasKey(m, "fatal");
  PrsQueueError(c, kPrsServerError, code, text, fatal);
  if (op && op->kind == kPrsOpConnect) {
    // The cached ids for this nick and email are out of date. Without the removal the next login
    // would send them again and fail in the same way.
    if (code == kPrsErrLoginBadProfile) {
      if (const PrsProfile* p = c->cache.FindByNickEmail(c->nick, c->email)) c->cache.Remove(p->profileId);
      c->userId = c->profileId = 0;
    }
    // A refused login ends the connect operation even when the server didn't call the error fatal.
    PrsFinishConnect(c, *op, kPrsServerError);
  }
}

void PrsUnexpected(PrsConnection* c) {
  PrsQueueError(c, kPrsNetworkError, kPrsErrParse, "Unexpected data was received from the server.", true);
  if (PrsOperation* op = PrsFindOperation(c, 1)) PrsFinishConnect(c, *op, kPrsNetworkError);
}

// Answers the server's challenge. The password itself is never sent, only a digest over both
// challenges, which are kept for checking the server's proof in PrsLoginSecond.
void PrsLoginFirst(PrsConnection* c, PrsOperation& op, const std::string& m) {
  std::string lc;
  if (!PrsStartsWith(m, "lc") || !PrsValue(m, "lc", &lc, 8) || lc != "1" ||
      !PrsValue(m, "challenge", &c->serverChallenge, 127))
    return PrsUnexpected(c);
  c->clientChallenge = PrsClientChallenge();
  c->passwordDigest = PrsMd5Hex(c->password);
  std::string userKey;
  if (!c->uniqueNick.empty()) {
    c->userText = c->uniqueNick;
    userKey = "\\uniquenick\\" + c->uniqueNick;
  } else {
    c->userText = c->nick + "@" + c->email;
    userKey = "\\user\\" + c->userText;
  }
  // The prefix goes into the digest only, not into the user key that is sent: partner 7 and
  // "nick@mail" are hashed as "7@nick@mail".
  if (c->partnerId != 0) c->userText = std::to_string(c->partnerId) + "@" + c->userText;
  const std::string response =
      PrsLoginDigest(c->passwordDigest, c->userText, c->clientChallenge, c->serverChallenge);
  std::string login = "\\login\\\\challenge\\" + c->clientChallenge + userKey;
  // Ids known from an earlier login are sent along; a wrong pair is dropped from the cache in
  // PrsServerError.
  if (const PrsProfile* p = c->cache.FindByNickEmail(c->nick, c->email)) {
    if (p->userId) login += "\\userid\\" + std::to_string(p->userId);
    if (p->profileId) login += "\\profileid\\" + std::to_string(p->profileId);
  }
  login += "\\partnerid\\" + std::to_string(c->partnerId) + "\\response\\" + response;
  if (c->firewall) login += "\\firewall\\1";
  login += "\\port\\" + std::to_string(c->udpPort) + "\\productid\\" + std::to_string(c->productId) +
           "\\gamename\\" + PrsCleanText(AvailabilityGameName(), 63) + "\\namespaceid\\" +
           std::to_string(c->namespaceId) + "\\sdkrevision\\" + std::to_string(kPrsSdkRevision) +
           "\\quiet\\0\\id\\1" + kPrsFinal;
  PrsQueueOutput(c, login);
  // Makes PrsOperationMessage pass the next answer to PrsLoginSecond.
  op.step = 1;
}

void PrsLoginSecond(PrsConnection* c, PrsOperation& op, const std::string& m) {
  std::string lc;
  int32_t key = 0, user = 0, profile = 0;
  if (!PrsStartsWith(m, "lc") || !PrsValue(m, "lc", &lc, 8) || lc != "2" || !PrsIntValue(m, "sesskey", &key) ||
      !PrsIntValue(m, "userid", &user) || !PrsIntValue(m, "profileid", &profile))
    return PrsUnexpected(c);
  // Nothing the server said is trusted before its proof is checked.
  std::string proof;
  // The same digest as the response but with the challenges swapped, so the server can't simply
  // send the client's own response back as its proof.
  const std::string expected =
      PrsLoginDigest(c->passwordDigest, c->userText, c->serverChallenge, c->clientChallenge);
  if (!PrsValue(m, "proof", &proof, 32) || proof.size() != 32 || proof != expected) {
    PrsQueueError(c, kPrsNetworkError, kPrsErrServerAuth, "Could not authenticate server.", true);
    return PrsFinishConnect(c, op, kPrsNetworkError);
  }
  // Checked only now, and before any field is stored, so that a refused answer leaves the
  // connection without a session.
  if (user <= 0 || profile <= 0) return PrsUnexpected(c);
  c->sessionKey = key;
  c->userId = user;
  c->profileId = profile;
  std::string unique;
  if (PrsValue(m, "uniquenick", &unique, 20)) c->uniqueNick = unique;
  std::string ticket;
  if (PrsValue(m, "lt", &ticket, 24)) c->loginTicket = ticket;
  // Stores the ids under this nick and email, which is where the next login looks for them.
  PrsProfile& p = c->cache.Get(profile);
  p.userId = user;
  if (!p.info) p.info = std::make_unique<PrsProfileInfo>();
  p.info->nick = c->nick;
  p.info->email = c->email;
  p.info->uniqueNick = c->uniqueNick;
  c->state = kPrsLoggedIn;
  // Must follow the assignments above, because it copies the profile id and unique nick into the
  // result.
  PrsFinishConnect(c, op, kPrsNoError);
}

// Errors are sorted out first, since they can answer any kind of operation; a connect operation
// then goes by its step.
void PrsOperationMessage(PrsConnection* c, PrsOperation& op, const std::string& m) {
  if (PrsStartsWith(m, "error")) return PrsServerError(c, m, &op);
  if (op.kind == kPrsOpProfile) return PrsHandleProfileInfo(c, op, m);
  if (op.step == 0) return PrsLoginFirst(c, op, m);
  return PrsLoginSecond(c, op, m);
}

void PrsHandleMessage(PrsConnection* c, const std::string& m) {
  // Any complete message proves that the connection is alive and postpones the keep-alive.
  c->lastActivity = OlsTickNow();
  // An answer with an id belongs to its operation alone. If that is unknown or finished, the
  // message is dropped and not tried as general traffic.
  if (PrsHasKey(m, "id")) {
    int32_t id = 0;
    PrsOperation* op = PrsIntValue(m, "id", &id) ? PrsFindOperation(c, id) : nullptr;
    if (op && !op->done) PrsOperationMessage(c, *op, m);
    return;
  }
  // Before the login is proven, only errors are accepted among messages without an id; buddy
  // traffic is ignored.
  if (c->state != kPrsLoggedIn && !PrsStartsWith(m, "error")) return;
  if (PrsStartsWith(m, "error")) return PrsServerError(c, m, nullptr);
  if (PrsStartsWith(m, "bm")) return PrsHandleBuddyMessage(c, m);
  if (PrsStartsWith(m, "lt")) {
    std::string t;
    if (PrsValue(m, "lt", &t, 24)) c->loginTicket = t;
    return;
  }
  if (PrsStartsWith(m, "bsi")) return PrsHandleBuddyStatusInfo(c, m);
  if (PrsStartsWith(m, "bdy")) return PrsHandleBuddyList(c, m, false);
  if (PrsStartsWith(m, "blk")) return PrsHandleBuddyList(c, m, true);
}

// Reads first and parses afterwards, so messages that arrived just before the server closed are
// still handled.
void PrsReceive(PrsConnection* c) {
  size_t total = 0;
  char buf[kPrsReadStep];
  while (total < kPrsReadPerPass && c->socket != pl::kInvalidSocket) {
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketRecv(c->socket, buf, sizeof(buf), &err);
    if (n < 0) {
      if (err == pl::kNetWouldBlock) break;
      if (err == pl::kNetClosed) {
        // Only noted here; PrsProcess turns it into an error after the buffered messages have been
        // parsed.
        c->serverClosed = true;
        break;
      }
      PrsQueueError(c, kPrsNetworkError, kPrsErrNetwork, "There was an error reading from the server.", true);
      return;
    }
    if (n == 0) {
      c->serverClosed = true;
      break;
    }
    total += static_cast<size_t>(n);
    // A refused append means that the input can't be held, which is treated like malformed data.
    if (!c->input.Append(buf, static_cast<size_t>(n))) return PrsUnexpected(c);
  }
  std::string m;
  // Tested before each message, because handling one may raise a fatal error or change the state;
  // what remains is then left unparsed.
  while (!c->fatal && c->state >= kPrsConnected && c->state <= kPrsLoggedIn && c->input.Next(&m))
    PrsHandleMessage(c, m);
}

// Prepares a disconnected record for another connect. The cache and the registered callbacks stay,
// so the game needn't register them again.
void PrsResetRecord(PrsConnection* c) {
  c->errorString.clear();
  c->errorCode = 0;
  c->state = kPrsNotConnected;
  c->nick.clear();
  c->uniqueNick.clear();
  c->email.clear();
  PrsWipe(c->password);
  // Forgets what the last session published, so that the same status is sent again in the new one.
  c->lastStatus = -1;
  c->lastStatusText.clear();
  c->lastLocationText.clear();
  // Id 1 stays reserved for the connect operation.
  c->nextOperationId = 2;
  c->serverClosed = false;
  c->fatal = false;
  c->output.clear();
  c->input.Clear();
  c->operations.clear();
  c->queue.clear();
}

// A dotted address needs no name server.
bool PrsDottedAddress(const std::string& host, uint32_t* ip) {
  int dots = 0;
  for (char ch : host) {
    if (ch == '.') ++dots;
    else if (ch < '0' || ch > '9') return false;
  }
  return dots == 3 && pl::ResolveHostIPv4(host.c_str(), ip, 1) == 1;
}

// Opens the non-blocking TCP connection to the connection manager; false
// (with the failure queued) when it could not start.
bool PrsOpenSocket(PrsConnection* c, uint32_t ip) {
  const char* failure = nullptr;
  if ((c->socket = pl::SocketCreateTcp()) == pl::kInvalidSocket) failure = "There was an error creating a socket.";
  if (!failure && !pl::SocketSetNonBlocking(c->socket, true)) failure = "There was an error making a socket non-blocking.";
  if (!failure) {
    pl::NetError err = pl::kNetOk;
    // A connect that is still in progress counts as started; PrsProcess finds out later how it
    // ended.
    if (!pl::SocketConnect(c->socket, pl::MakeSockAddr(ip, c->serverPort), &err) && err != pl::kNetInProgress &&
        err != pl::kNetWouldBlock && err != pl::kNetTimedOut)
      failure = "There was an error connecting a socket.";
  }
  if (!failure) return true;
  // A socket that was created before the failure stays in c->socket for PrsDisconnect to close.
  PrsConnectFailed(c, kPrsNetworkError, kPrsErrNetwork, failure);
  return false;
}

// One pass of the state machine. A lookup or connect that completes falls through into the next
// stage within the same pass. Callbacks come near the end, and the fatal check follows them, so
// that errors raised along the way close the connection here.
void PrsProcess(PrsConnection* c) {
  if (c->state == kPrsConnecting && c->resolving) {
    // 0 means still looking, 0xFFFFFFFF means failed, anything else is the address.
    const uint32_t ip = ResolveHostPoll(c->resolving);
    if (ip != 0) {
      // The lookup is finished, so the handle is forgotten; otherwise PrsCloseSocket would cancel
      // it.
      c->resolving = nullptr;
      if (ip == 0xFFFFFFFFu)
        PrsConnectFailed(c, kPrsNetworkError, kPrsErrNetwork, "Could not resolve connection mananger host name.");
      else
        PrsOpenSocket(c, ip);
    }
  }
  if (c->state == kPrsConnecting && c->socket != pl::kInvalidSocket) {
    const unsigned ready = pl::SocketPoll(c->socket, pl::kReadyWrite | pl::kReadyError, 0);
    // Linux reports a failed non-blocking connect as writable with a pending error.
    if (ready & (pl::kReadyWrite | pl::kReadyError)) {
      if ((ready & pl::kReadyError) || pl::SocketPendingError(c->socket) != pl::kNetOk)
        PrsConnectFailed(c, kPrsServerError, kPrsErrConnectionRefused, "The server has refused the connection.");
      else
        c->state = kPrsConnected;
    }
  }
  if (c->state == kPrsConnected || c->state == kPrsLoggedIn) {
    PrsFlush(c);
    if (!c->fatal) PrsReceive(c);
    if (!c->fatal) PrsPeersProcess(c);
    // Comes after the receive, so a server error sent just before the close is the one reported.
    if (!c->fatal && c->serverClosed)
      PrsQueueError(c, kPrsNetworkError, kPrsErrServerClosed, "The server has closed the connection.", true);
    // Written after this pass's flush, so it leaves with the next one.
    if (!c->fatal && OlsTickNow() - c->lastActivity > kPrsKeepAliveMs) PrsQueueOutput(c, std::string("\\ka\\") + kPrsFinal);
    if (c->fatal) {
      // Errors such as a failed send don't end the login themselves, so an open connect operation
      // gets its result here.
      if (PrsOperation* op = PrsFindOperation(c, 1)) PrsFinishConnect(c, *op, kPrsNetworkError);
    }
  }
  // Finished operations go before the callbacks run; the blocking connect waits for exactly this
  // removal.
  c->operations.remove_if([](const PrsOperation& op) { return op.done; });
  PrsDeliver(c);
  if (c->fatal) PrsDisconnect(c);
}

}  // namespace

// Both sides compute this from the stored MD5 of the password. The order of the two challenges
// tells the client's response from the server's proof, so callers must not mix them up.
std::string PrsLoginDigest(const std::string& passwordMd5Hex, const std::string& user, const std::string& first,
                           const std::string& second) {
  std::string text = passwordMd5Hex + kPrsProofPadding + user + first + second + passwordMd5Hex;
  std::string digest = PrsMd5Hex(text);
  // The joined text contains the password digest, which would log in as well as the password.
  PrsWipe(text);
  return digest;
}

void PrsSetError(PrsConnection* c, int code, const char* text) {
  c->errorCode = code;
  // Keeps the first 255 characters; a null text becomes an empty one.
  c->errorString.assign(text ? text : "", 0, 255);
}

// Records the error for the getters at once, while the callback waits in the queue. Callback and
// parameter are those registered at this moment, so a later change doesn't affect errors already
// queued.
void PrsQueueError(PrsConnection* c, int result, int code, const std::string& text, bool fatal) {
  PrsSetError(c, code, text.c_str());
  if (fatal) c->fatal = true;
  PrsCallback cb = c->callbacks[kPrsCbError];
  void* param = c->params[kPrsCbError];
  PRSConnection* h = c->handle;
  const std::string copy = c->errorString;
  PrsQueued q;
  q.error = true;
  q.call = [cb, param, h, result, code, copy, fatal] {
    PrsErrorArg arg{result, code, copy.c_str(), fatal};
    if (cb) cb(h, &arg, param);
  };
  c->queue.push_back(std::move(q));
}

void PrsQueueCallback(PrsConnection* c, int number, std::function<void(PrsCallback, void*)> call) {
  // Without a registered callback nothing is queued, so an event isn't kept for one registered
  // later.
  if (number < 0 || number >= kPrsCallbackCount || !c->callbacks[number]) return;
  PrsCallback cb = c->callbacks[number];
  void* param = c->params[number];
  PrsQueued q;
  q.call = [cb, param, call] { call(cb, param); };
  c->queue.push_back(std::move(q));
}

// Appends only; PrsFlush does the sending, in order. Outgoing traffic also postpones the
// keep-alive.
void PrsQueueOutput(PrsConnection* c, const std::string& message) {
  c->output += message;
  c->lastActivity = OlsTickNow();
}

void PrsSetServer(const std::string& host, uint16_t port) {
  std::lock_guard<std::mutex> g(PrsConfig().lock);
  PrsConfig().host = host;
  PrsConfig().port = port ? port : kPrsDefaultPort;
}

void PrsSetPeerPortRange(uint16_t first, uint16_t last) {
  std::lock_guard<std::mutex> g(PrsConfig().lock);
  PrsConfig().firstPeerPort = first;
  // A reversed range shrinks to its first port: 6510 to 6500 becomes 6510 alone.
  PrsConfig().lastPeerPort = last < first ? first : last;
}

void PrsSetCacheFolder(const std::string& folder) {
  std::lock_guard<std::mutex> g(PrsConfig().lock);
  PrsConfig().cacheFolder = folder;
  // Remembers that a choice was made, so that an empty folder isn't replaced by the default.
  PrsConfig().cacheFolderSet = true;
}

int prsInitialize(PRSConnection* connection, int32_t productId, int32_t namespaceId, int32_t partnerId) {
  if (!connection || AvailabilityResultValue() != kAvailAvailable) return kPrsParameterError;
  auto* c = new (std::nothrow) PrsConnection;
  if (!c) return kPrsMemoryError;
  c->productId = productId;
  c->namespaceId = namespaceId;
  c->partnerId = partnerId;
  c->cache.Load(PrsCachePath());
  pl::NetStartup();
  *connection = c;
  // Callbacks receive the address of the caller's variable, so that variable must stay in place
  // for as long as the connection lives.
  c->handle = connection;
  return kPrsNoError;
}

void prsDestroyConnection(PRSConnection* connection) {
  if (!connection || !*connection) return;
  PrsConnection* c = *connection;
  // Disconnecting first delivers the callbacks still queued; these run inside this call, before
  // the record is deleted.
  if (c->state != kPrsNotConnected && c->state != kPrsDisconnected) PrsDisconnect(c);
  PrsWipe(c->password);
  PrsWipe(c->passwordDigest);
  PrsWipe(c->loginTicket);
  delete c;
  // Balances the NetStartup of prsInitialize.
  pl::NetCleanup();
  *connection = nullptr;
}

int prsSetConnectionCallback(PRSConnection* connection, int number, PrsCallback callback, void* param) {
  if (!connection || !*connection) return kPrsParameterError;
  PrsConnection* c = *connection;
  if (number < 0 || number >= kPrsCallbackCount) {
    PrsSetError(c, 0, "Invalid func.");
    return kPrsParameterError;
  }
  // A null callback turns the event off. Events already queued keep the callback they were queued
  // with.
  c->callbacks[number] = callback;
  c->params[number] = param;
  return kPrsNoError;
}

int prsConnectProfile(PRSConnection* connection, const char* nick, const char* email, const char* password,
                      int firewall, bool blocking, PrsCallback callback, void* param) {
  if (!connection || !*connection) return kPrsParameterError;
  PrsConnection* c = *connection;
  // A disconnected record is made fresh first, so reconnecting needs no new prsInitialize; a
  // connection in progress is refused below.
  if (c->state == kPrsDisconnected) PrsResetRecord(c);
  if (c->state != kPrsNotConnected) {
    PrsSetError(c, 0, "Invalid connection.");
    return kPrsParameterError;
  }
  if (firewall != 0 && firewall != 1) {
    PrsSetError(c, 0, "Invalid firewall.");
    return kPrsParameterError;
  }
  if (!callback) {
    PrsSetError(c, 0, "No callback.");
    return kPrsParameterError;
  }
  if (!nick || !*nick || !email || !*email || !password || !*password) return kPrsParameterError;
  // Longer values are cut silently: 30 characters for nick and password, 50 for the email.
  c->nick.assign(nick, 0, 30);
  c->uniqueNick.clear();
  c->email.assign(email, 0, 50);
  // Lower case before it is used, because the same text serves the cache lookup and the login
  // digest. The cast matters, since tolower is undefined for negative values.
  std::transform(c->email.begin(), c->email.end(), c->email.begin(),
                 [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
  c->password.assign(password, 0, 30);
  c->firewall = firewall == 1;
  PrsOperation op;
  op.kind = kPrsOpConnect;
  op.id = 1;
  op.blocking = blocking;
  op.callback = callback;
  op.param = param;
  c->operations.push_front(op);
  c->lastActivity = OlsTickNow();

  // The peer channel on the shared UDP layer.
  uint16_t first, last;
  std::string host;
  uint16_t port;
  {
    // Copied under the lock and then used without it, so a slow start doesn't block the setters.
    std::lock_guard<std::mutex> g(PrsConfig().lock);
    first = PrsConfig().firstPeerPort;
    last = PrsConfig().lastPeerPort;
    host = PrsConfig().host;
    port = PrsConfig().port;
  }
  // A layer that is already running is used as it is, whatever its port; the range matters only
  // when it starts here.
  if (!UdpLayerIsInitialised()) {
    bool started = false;
    // The counter is wider than a port, so a range ending at 65535 still terminates.
    for (uint32_t p = first; p <= last && !started; ++p)
      started = UdpLayerInit(static_cast<uint16_t>(p), 1500, 1460, {}) == kUdpSuccess;
    if (!started) {
      PrsConnectFailed(c, kPrsNetworkError, kPrsErrUdpLayer, "There was error starting the UDP layer.");
      // Delivers the queued error and connect result, so on this path the callbacks run before the
      // function returns.
      PrsDisconnect(c);
      return kPrsNetworkError;
    }
  }
  if (!PrsPeersStart(c)) {
    PrsConnectFailed(c, kPrsNetworkError, kPrsErrUdpLayer, "There was an error starting the UDP Layer.");
    PrsDisconnect(c);
    return kPrsNetworkError;
  }
  // Behind a firewall the server is told port 0 instead of the local one.
  c->udpPort = c->firewall ? 0 : UdpLayerGetLocalPort();

  // The connection manager: a dotted address at once, a name on a helper
  // thread so that the worker never waits on a name server.
  c->serverPort = port;
  uint32_t ip = 0;
  if (PrsDottedAddress(host, &ip)) {
    if (!PrsOpenSocket(c, ip)) {
      PrsDisconnect(c);
      return kPrsNetworkError;
    }
  } else if (ResolveHostStart(host.c_str(), &c->resolving) != 0) {
    PrsConnectFailed(c, kPrsNetworkError, kPrsErrNetwork, "Could not resolve connection mananger host name.");
    PrsDisconnect(c);
    return kPrsNetworkError;
  }
  c->state = kPrsConnecting;
  if (blocking) {
    // Drives the passes itself until the connect operation is finished and removed, waiting up to
    // 10 ms between them. The callbacks run on this thread inside the loop.
    while (PrsFindOperation(c, 1) && c->state != kPrsDisconnected) {
      if (c->socket != pl::kInvalidSocket) pl::SocketPoll(c->socket, pl::kReadyRead | pl::kReadyWrite, 10);
      else pl::SleepMs(10);
      PrsProcess(c);
    }
    return c->state == kPrsLoggedIn ? kPrsNoError : kPrsNetworkError;
  }
  return kPrsNoError;
}

int prsProcessConnection(PRSConnection* connection) {
  if (!connection || !*connection) return kPrsParameterError;
  PrsProcess(*connection);
  return kPrsNoError;
}

int prsSetProfileStatus(PRSConnection* connection, int32_t status, const char* statusText, const char* locationText) {
  if (!connection || !*connection) return kPrsParameterError;
  PrsConnection* c = *connection;
  if (!statusText) {
    PrsSetError(c, 0, "Invalid statusString.");
    return kPrsParameterError;
  }
  if (!locationText) {
    PrsSetError(c, 0, "Invalid locationString.");
    return kPrsParameterError;
  }
  if (c->state == kPrsDisconnected) {
    PrsSetError(c, 0, "The connection has already been disconnected.");
    return kPrsParameterError;
  }
  // Before the login there is no session to publish it in; the game sets
  // its status again once logged in.
  if (c->state != kPrsLoggedIn) return kPrsNoError;
  const std::string s = PrsCleanText(statusText, 255);
  const std::string l = PrsCleanText(locationText, 255);
  // Compares the cleaned and cut texts, as they were last sent, so an unchanged status costs no
  // traffic.
  if (status == c->lastStatus && s == c->lastStatusText && l == c->lastLocationText) return kPrsNoError;
  c->lastStatus = status;
  c->lastStatusText = s;
  c->lastLocationText = l;
  PrsQueueOutput(c, "\\status\\" + std::to_string(status) + "\\sesskey\\" + std::to_string(c->sessionKey) +
                        "\\statstring\\" + s + "\\locstring\\" + l + kPrsFinal);
  return kPrsNoError;
}

int prsReadLoginTicket(PRSConnection* connection, char ticket[25]) {
  if (!connection || !*connection || !ticket) return kPrsParameterError;
  const std::string& t = (*connection)->loginTicket;
  // At most 24 characters and the terminator fill the 25 bytes exactly.
  const size_t n = std::min<size_t>(t.size(), 24);
  std::memcpy(ticket, t.data(), n);
  ticket[n] = '\0';
  return kPrsNoError;
}

int prsDisconnectProfile(PRSConnection* connection) {
  if (!connection || !*connection) return kPrsParameterError;
  // Also works on a connection that never started, which then counts as disconnected.
  PrsDisconnect(*connection);
  return kPrsNoError;
}

// These getters accept a null connection and answer with a neutral value, so the game can ask
// before it has one.
int prsGetState(PRSConnection* connection) { return connection && *connection ? (*connection)->state : kPrsNotConnected; }
int32_t prsGetProfileId(PRSConnection* connection) { return connection && *connection ? (*connection)->profileId : 0; }
int32_t prsGetUserId(PRSConnection* connection) { return connection && *connection ? (*connection)->userId : 0; }
// The pointer leads into the connection's own string and holds only until that changes or the
// connection is destroyed.
const char* prsGetUniqueNick(PRSConnection* connection) {
  return connection && *connection ? (*connection)->uniqueNick.c_str() : "";
}
int prsGetLastErrorCode(PRSConnection* connection) { return connection && *connection ? (*connection)->errorCode : 0; }
const char* prsGetErrorString(PRSConnection* connection) {
  return connection && *connection ? (*connection)->errorString.c_str() : "";
}
uint16_t prsGetPeerPort(PRSConnection* connection) { return connection && *connection ? (*connection)->udpPort : 0; }

// -1 means that the profile is unknown or no buddy.
int32_t prsGetBuddyStatus(PRSConnection* connection, int32_t profileId) {
  if (!connection || !*connection) return -1;
  const PrsProfile* p = (*connection)->cache.Find(profileId);
  return p && p->buddy ? p->buddy->status : -1;
}

void prsFeedForTests(PRSConnection* connection, const char* data, size_t length) {
  if (!connection || !*connection) return;
  PrsConnection* c = *connection;
  if (c->state == kPrsNotConnected) {
    // As if logged in with the login exchange still open, so that every
    // parser can be reached.
    c->state = kPrsLoggedIn;
    PrsOperation op;
    op.id = 1;
    c->operations.push_front(op);
  }
  // From here on this follows a normal pass without the socket: parse, prune finished operations,
  // deliver, and close on a fatal error.
  if (!c->input.Append(data, length)) PrsUnexpected(c);
  std::string m;
  while (!c->fatal && c->input.Next(&m)) PrsHandleMessage(c, m);
  c->operations.remove_if([](const PrsOperation& op) { return op.done; });
  PrsDeliver(c);
  if (c->fatal) PrsDisconnect(c);
}

void prsFuzzServerBytes(const char* data, size_t length) {
  PrsConnection conn;
  // The connection lives on the stack, so it must not be passed to prsDestroyConnection, which
  // would delete it.
  PRSConnection handle = &conn;
  conn.handle = &handle;
  conn.password = "fuzz";
  // Keeps PrsDisconnect from writing the profile cache to disk with what the input put into it.
  conn.cacheFile = false;
  prsFeedForTests(&handle, data, length);
  conn.socket = pl::kInvalidSocket;
}

}  // namespace OnlineSvc
