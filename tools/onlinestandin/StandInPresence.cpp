/*
 * Runs a line of backslash-delimited presence messages over TCP, with one worker thread for all
 * clients. Serve accepts a connection, greets it with a challenge, collects input until an end
 * marker completes a message, and hands that to HandleMessage, which passes logins to Login and
 * ignores the rest until one has succeeded. Clients and buddy pairs are shared with the public
 * methods under m_lock, which the worker holds while it handles messages, so the private helpers
 * expect it to be held and must not take it again. A client is dropped by setting its closing
 * flag; Serve removes it at the end of the pass.
 */
#include "StandInPresence.h"

#include <algorithm>
#include <cstring>

#include "OnlineStandIn.h"
#include "pl/crypto.h"
#include "pl/random.h"
#include "pl/time.h"

namespace standin {

namespace {

// The 48-character padding of the login proof, the value the game's
// presence client uses.
constexpr char kSpPadding[] = "qrb09-presence-login-proof-padding-0123456789abc";
// The array also holds the terminating zero, hence 49 for 48 characters.
static_assert(sizeof(kSpPadding) == 49, "48 characters");
constexpr const char* kSpFinal = "\\final\\";
constexpr size_t kSpInputCap = 256 * 1024;

// Gives lower-case hex, high digit first: byte 0x3F becomes "3f". The login compares these strings
// exactly, so the case matters.
std::string SpMd5Hex(const std::string& s) {
  uint8_t d[16];
  pl::Md5(s.data(), s.size(), d);
  static const char k[] = "0123456789abcdef";
  std::string o;
  for (uint8_t b : d) o += k[b >> 4], o += k[b & 15];
  return o;
}

// The value runs to the next backslash or the end of the message: key "statstring" in
// "\status\1\statstring\Lobby" gives "Lobby". When the key is missing, *v is left as it was, which
// the status handler relies on.
bool SpValue(const std::string& m, const char* key, std::string* v) {
  const std::string k = std::string("\\") + key + "\\";
  const size_t at = m.find(k);
  if (at == std::string::npos) return false;
  const size_t start = at + k.size();
  const size_t end = m.find('\\', start);
  *v = m.substr(start, (end == std::string::npos ? m.size() : end) - start);
  return true;
}

// The first key of a message names its kind, so the match has to be at position 0.
bool SpStarts(const std::string& m, const char* key) {
  const std::string k = std::string("\\") + key + "\\";
  return m.compare(0, k.size(), k) == 0;
}

std::string SpRandomText(size_t n, const char* alphabet) {
  const size_t size = std::strlen(alphabet);
  std::string s(n, 'A');
  for (char& c : s) c = alphabet[pl::RandomU32() % size];
  return s;
}

// The remainder is at most 0x7FFFFFFD, so the result lies between 1 and 0x7FFFFFFE and is never
// zero or negative.
int32_t SpPositive() { return static_cast<int32_t>(pl::RandomU32() % 0x7FFFFFFE) + 1; }

}  // namespace

// One connection's state. input keeps bytes that don't yet form a whole message, challenge is the
// text sent in the greeting and needed again to check the login, and status stays -1 until the
// client publishes one.
struct StandInPresence::Client {
  pl::Socket socket = pl::kInvalidSocket;
  std::string input, challenge;
  bool loggedIn = false;
  bool closing = false;
  StandInAccount account;
  int32_t sessionKey = 0;
  int32_t status = -1;
  std::string statusText, locationText;
};

StandInPresence::StandInPresence(AccountLookup byNick, ProfileLookup byProfile)
    : m_byNick(std::move(byNick)), m_byProfile(std::move(byProfile)) {}

StandInPresence::~StandInPresence() { Stop(); }

bool StandInPresence::Start(uint32_t bindIp, uint16_t port) {
  m_listen = pl::SocketCreateTcp();
  if (m_listen == pl::kInvalidSocket) return false;
  pl::SocketSetReuseAddr(m_listen, true);
  pl::SockAddrIn a;
  if (!pl::SocketBind(m_listen, pl::MakeSockAddr(bindIp, port)) || !pl::SocketListen(m_listen, 16) ||
      !pl::SocketGetLocalAddr(m_listen, &a)) {
    pl::SocketClose(m_listen);
    m_listen = pl::kInvalidSocket;
    return false;
  }
  // Read back from the socket, so that a requested port of 0 still yields the real one.
  m_port = pl::NetToHost16(a.port);
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void StandInPresence::Stop() {
  m_stop = true;
  // Join before locking: the worker takes m_lock on each pass, and waiting for it with the lock
  // held would never end.
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> g(m_lock);
  for (auto& c : m_clients) pl::SocketClose(c->socket);
  m_clients.clear();
  if (m_listen != pl::kInvalidSocket) pl::SocketClose(m_listen);
  m_listen = pl::kInvalidSocket;
}

void StandInPresence::MakeBuddies(int32_t a, int32_t b) {
  std::lock_guard<std::mutex> g(m_lock);
  // The smaller id goes first, so (7, 3) and (3, 7) are the same entry {3, 7} and a duplicate
  // changes nothing.
  m_buddies.insert({std::min(a, b), std::max(a, b)});
}

bool StandInPresence::AreBuddies(int32_t a, int32_t b) const {
  return m_buddies.count({std::min(a, b), std::max(a, b)}) != 0;
}

int32_t StandInPresence::StatusOf(int32_t profileId, std::string* text) const {
  std::lock_guard<std::mutex> g(m_lock);
  for (const auto& c : m_clients)
    if (c->loggedIn && c->account.profileId == profileId) {
      if (text) *text = c->statusText;
      return c->status;
    }
  return -1;
}

int StandInPresence::LoggedInCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  int n = 0;
  for (const auto& c : m_clients) n += c->loggedIn && !c->closing;
  return n;
}

// The pointer is good until Serve's sweep erases closed clients, so it must not be kept beyond the
// current message.
StandInPresence::Client* StandInPresence::Online(int32_t profileId) {
  for (auto& c : m_clients)
    if (c->loggedIn && !c->closing && c->account.profileId == profileId) return c.get();
  return nullptr;
}

// Continues after partial writes. A client with no room for a whole second, or with another error,
// is only marked closing, because callers still hold references to it. The lock is held meanwhile,
// so a stalled client delays the others.
void StandInPresence::Send(Client& c, const std::string& m) {
  size_t sent = 0;
  // Small messages to a loopback peer: a short wait for room is enough.
  while (sent < m.size()) {
    pl::NetError err;
    const int n = pl::SocketSend(c.socket, m.data() + sent, m.size() - sent, &err);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (err != pl::kNetWouldBlock || !(pl::SocketPoll(c.socket, pl::kReadyWrite, 1000) & pl::kReadyWrite)) {
      c.closing = true;
      return;
    }
  }
}

void StandInPresence::SendStatusTo(Client& to, const Client& about) {
  // A buddy who is online but has published no status is reported as 1: profile 42 gives
  // "\bm\100\f\42\msg\|s|1|ss||ls||ip|0|p|0|qm|0" and the end marker.
  Send(to, "\\bm\\100\\f\\" + std::to_string(about.account.profileId) + "\\msg\\|s|" +
               std::to_string(about.status < 0 ? 1 : about.status) + "|ss|" + about.statusText + "|ls|" +
               about.locationText + "|ip|0|p|0|qm|0" + kSpFinal);
}

void StandInPresence::Serve() {
  while (!m_stop) {
    // This wait of up to 10 ms paces the loop and is done without the lock, which gives the public
    // methods their chance to take it.
    if (pl::SocketPoll(m_listen, pl::kReadyRead, 10) & pl::kReadyRead) {
      pl::NetError err;
      pl::Socket s = pl::SocketAccept(m_listen, nullptr, &err);
      if (s != pl::kInvalidSocket) {
        pl::SocketSetNonBlocking(s, true);
        auto c = std::make_unique<Client>();
        c->socket = s;
        c->challenge = SpRandomText(10, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        std::lock_guard<std::mutex> g(m_lock);
        // If the greeting fails, the client is still added, already marked closing, and the sweep
        // below closes its socket.
        Send(*c, "\\lc\\1\\challenge\\" + c->challenge + "\\id\\1" + kSpFinal);
        m_clients.push_back(std::move(c));
      }
    }
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i = 0; i < m_clients.size(); ++i) {
      Client& c = *m_clients[i];
      char buf[4096];
      pl::NetError err;
      int n = 0;
      while (!c.closing && (n = pl::SocketRecv(c.socket, buf, sizeof(buf), &err)) > 0) {
        c.input.append(buf, static_cast<size_t>(n));
        if (c.input.size() > kSpInputCap) c.closing = true;
      }
      if (n < 0 && err != pl::kNetWouldBlock) c.closing = true;
      size_t end;
      // One read may bring several messages or part of one: whole ones are handled in order, a
      // remainder waits for the next pass. Once a message sets closing, such as a logout, what
      // follows it is ignored.
      while (!c.closing && (end = c.input.find(kSpFinal)) != std::string::npos) {
        const std::string m = c.input.substr(0, end);
        c.input.erase(0, end + std::strlen(kSpFinal));
        HandleMessage(c, m);
      }
    }
    // Removal waits until all clients have been served, since handling one can mark another, as a
    // second login of the same profile does.
    for (auto it = m_clients.begin(); it != m_clients.end();) {
      if ((*it)->closing) {
        pl::SocketClose((*it)->socket);
        it = m_clients.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void StandInPresence::HandleMessage(Client& c, const std::string& m) {
  if (SpStarts(m, "login")) return Login(c, m);
  if (!c.loggedIn) return;
  std::string v;
  if (SpStarts(m, "ka")) {
    ++m_keepAlives;
  } else if (SpStarts(m, "logout")) {
    c.closing = true;
  } else if (SpStarts(m, "status")) {
    ++m_statusMessages;
    SpValue(m, "status", &v);
    c.status = std::atoi(v.c_str());
    // A status message without one of these texts leaves the previous text in place.
    SpValue(m, "statstring", &c.statusText);
    SpValue(m, "locstring", &c.locationText);
    for (auto& o : m_clients)
      if (o.get() != &c && o->loggedIn && AreBuddies(o->account.profileId, c.account.profileId)) SendStatusTo(*o, c);
  } else if (SpStarts(m, "bm")) {
    std::string type, to, text;
    if (!SpValue(m, "bm", &type) || !SpValue(m, "t", &to) || !SpValue(m, "msg", &text)) return;
    const int32_t target = std::atoi(to.c_str());
    Client* t = Online(target);
    // The sender gets no answer when the target is offline or not a buddy; the message is simply
    // dropped.
    if (!t || !AreBuddies(target, c.account.profileId)) return;
    Send(*t, "\\bm\\" + type + "\\f\\" + std::to_string(c.account.profileId) + "\\date\\" +
                 std::to_string(pl::UnixTime()) + "\\msg\\" + text + kSpFinal);
  } else if (SpStarts(m, "getprofile")) {
    std::string id, op;
    SpValue(m, "profileid", &id);
    // The request's id is echoed in both answers, so the client can match them to what it asked.
    SpValue(m, "id", &op);
    StandInAccount a;
    if (!m_byProfile(std::atoi(id.c_str()), &a)) {
      Send(c, "\\error\\\\err\\1536\\errmsg\\There is no such profile.\\id\\" + op + kSpFinal);
      return;
    }
    Send(c, "\\pi\\\\profileid\\" + std::to_string(a.profileId) + "\\nick\\" + a.nick + "\\uniquenick\\" + a.nick +
                "\\email\\" + a.email + "\\sex\\2\\id\\" + op + kSpFinal);
  } else if (SpStarts(m, "delbuddy")) {
    SpValue(m, "delprofileid", &v);
    const int32_t other = std::atoi(v.c_str());
    // A friendship is one shared entry, so this ends it for both sides; the other one is not told.
    m_buddies.erase({std::min(other, c.account.profileId), std::max(other, c.account.profileId)});
  }
}

void StandInPresence::Login(Client& c, const std::string& m) {
  // Only sends the error and leaves the connection open, with its challenge unchanged.
  auto fail = [&](int code, const char* text) {
    Send(c, "\\error\\\\err\\" + std::to_string(code) + "\\fatal\\\\errmsg\\" + text + "\\id\\1" + kSpFinal);
  };
  std::string clientChallenge, user, response;
  if (c.loggedIn || !SpValue(m, "challenge", &clientChallenge) || !SpValue(m, "user", &user) ||
      !SpValue(m, "response", &response))
    return fail(0x100, "Invalid login request.");
  // The user text is nick, '@', e-mail, split at the first '@': "Ace@a@b" gives nick "Ace" and
  // e-mail "a@b".
  const size_t at = user.find('@');
  if (at == std::string::npos) return fail(0x101, "Invalid user.");
  const std::string nick = user.substr(0, at), email = user.substr(at + 1);
  StandInAccount a;
  if (!m_byNick(nick, &a)) return fail(0x102, "The nick provided is incorrect.");
  // Only the stored e-mail is lowered, so the client's must already arrive in lower case to match.
  std::string lowerEmail = a.email;
  std::transform(lowerEmail.begin(), lowerEmail.end(), lowerEmail.begin(), ::tolower);
  if (lowerEmail != email) return fail(0x103, "The e-mail provided is incorrect.");
  const std::string& pw = a.passwordMd5Hex;
  if (response != SpMd5Hex(pw + kSpPadding + user + clientChallenge + c.challenge + pw))
    return fail(0x104, "The password provided is incorrect.");
  // The normal proof hashes the same parts with the two challenges swapped. It therefore differs
  // from the client's response and shows that the server holds the password digest too.
  const std::string proof = m_wrongProof ? SpMd5Hex(pw + kSpPadding + user + clientChallenge + c.challenge + pw)
                                         : SpMd5Hex(pw + kSpPadding + user + c.challenge + clientChallenge + pw);
  // One login per profile: the older connection is forced off.
  if (Client* old = Online(a.profileId)) {
    Send(*old, std::string("\\error\\\\err\\6\\fatal\\\\errmsg\\The profile was logged in from another place.") +
                   kSpFinal);
    old->closing = true;
  }
  m_lastLoginHadIds = m.find("\\userid\\") != std::string::npos && m.find("\\profileid\\") != std::string::npos;
  c.account = a;
  c.sessionKey = SpPositive();
  c.loggedIn = true;
  const int32_t userId = a.profileId + 500000;
  const std::string ticket = SpRandomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  // The sink learns the ticket before the client does, so it is already known when the client
  // first presents it.
  if (m_ticketSink) m_ticketSink(ticket, a.profileId);
  Send(c, "\\lc\\2\\sesskey\\" + std::to_string(c.sessionKey) + "\\proof\\" + proof + "\\userid\\" +
              std::to_string(userId) + "\\profileid\\" + std::to_string(a.profileId) + "\\uniquenick\\" + a.nick +
              "\\lt\\" + ticket + "\\id\\1" + kSpFinal);
  // The buddy list, and the buddies' status both ways.
  std::string list;
  int count = 0;
  for (const auto& p : m_buddies) {
    // Takes the other half of a pair that contains this profile, or 0 for a pair that doesn't: for
    // profile 3, {3, 7} gives 7 and {5, 9} gives 0. An id of 0 can therefore never be listed.
    const int32_t other = p.first == a.profileId ? p.second : p.second == a.profileId ? p.first : 0;
    if (!other) continue;
    if (count++) list += ',';
    list += std::to_string(other);
  }
  if (count) Send(c, "\\bdy\\" + std::to_string(count) + "\\list\\" + list + kSpFinal);
  for (auto& o : m_clients)
    if (o.get() != &c && o->loggedIn && !o->closing && AreBuddies(o->account.profileId, a.profileId)) {
      // Sent after the list, so the client knows its buddies before their status arrives.
      SendStatusTo(c, *o);
      SendStatusTo(*o, c);
    }
}

}  // namespace standin
