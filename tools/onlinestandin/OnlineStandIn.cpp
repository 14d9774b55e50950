/*
 * Runs the service from start to stop and answers its availability and HTTPS traffic. Start
 * prepares the state folder, keys and accounts, builds the helper services, and launches two
 * threads last, because those threads use everything made before them. One thread answers
 * datagrams; the other takes a connection, collects one whole request and passes it to Handle,
 * which picks the service by path. Logins end in LoginProfile, which records its results in the
 * statistics object so that later requests can be checked against them. The account list is shared
 * between threads and guarded by m_lock, while the status, the stop flag and the counters are
 * atomics.
 */
#include "OnlineStandIn.h"

#include "StandInMaster.h"
#include "StandInNatNeg.h"
#include "StandInPresence.h"
#include "StandInServerList.h"
#include "StandInStats.h"
#include "gamelib/onlineservices/OnlineSettings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "pl/crypto.h"
#include "pl/file.h"
#include "pl/random.h"
#include "pl/time.h"
#include "pl/tls.h"

namespace standin {
namespace {

// Writes the high half of each byte first in lowercase, so 0x0A becomes "0a". The case matters:
// LoginProfile compares password digests as text, so a digest stored in capitals would not match.
std::string SiHex(const uint8_t* p, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += k[p[i] >> 4], s += k[p[i] & 15];
  return s;
}
std::string SiHex(const std::vector<uint8_t>& v) { return SiHex(v.data(), v.size()); }

// The isxdigit checks are needed because sscanf's %2x skips blanks and takes a sign, so " 5" or
// "+5" would otherwise pass as a byte. An empty string succeeds with no bytes, and after a failure
// the output may hold the bytes read so far.
bool SiUnhex(const std::string& h, std::vector<uint8_t>* out) {
  out->clear();
  if (h.size() % 2) return false;
  for (size_t i = 0; i < h.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(h.substr(i, 2).c_str(), "%2x", &v) != 1 || !std::isxdigit(static_cast<unsigned char>(h[i])) ||
        !std::isxdigit(static_cast<unsigned char>(h[i + 1])))
      return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// A file that cannot be opened gives the same empty string as an empty file, which lets the
// loaders treat a first start as having no data.
std::string SiReadFile(const std::string& path) {
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f) return {};
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  pl::FileClose(f);
  return s;
}

// The request's fields by local name, depth first: the stand-in's own
// reading of what the client sends.
struct SiFields {
  std::vector<std::pair<std::string, std::string>> items;  // "parent/name" and "name" keys
  // The first match in document order wins when a name occurs more than once. The pointer refers
  // into items, so it holds only while items is neither changed nor destroyed.
  const std::string* Get(const std::string& key) const {
    for (const auto& kv : items)
      if (kv.first == key) return &kv.second;
    return nullptr;
  }
};

// Walks the siblings in this loop and the children by recursion, at most 32 levels deep. Only the
// direct parent goes into the longer key: an email element inside LoginProfile is found as "email"
// and as "LoginProfile/email", whatever encloses LoginProfile. The root's own longer key begins
// with a slash because its parent name is empty.
void SiCollect(xmlNode* n, const std::string& parent, SiFields* out, int depth) {
  for (; n && depth < 32; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(n->name);
    // libxml returns an allocated copy with the text of all descendants joined, so an outer
    // element's value also holds its children's text. The copy has to be released with xmlFree.
    xmlChar* text = xmlNodeGetContent(n);
    const std::string value = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    out->items.emplace_back(name, value);
    out->items.emplace_back(parent + "/" + name, value);
    SiCollect(n->children, name, out, depth + 1);
  }
}

bool SiParse(const std::string& body, SiFields* out) {
  // The limit of 1 MiB also keeps the size within the int that xmlReadMemory takes.
  if (body.empty() || body.size() > (1u << 20)) return false;
  xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  // A document that brings its own DTD is refused before its fields are collected, because
  // xmlNodeGetContent would put the entities declared there into the values.
  const bool dtd = doc->intSubset != nullptr;
  if (!dtd) SiCollect(xmlDocGetRootElement(doc), "", out, 0);
  xmlFreeDoc(doc);
  return !dtd;
}

// The inner text is pasted in as it is, so callers must have escaped any free text in it already.
std::string SiEnvelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
         inner + "</soap:Body></soap:Envelope>";
}

// Appends the low byte first: 896, which is 0x380, becomes 80 03 00 00. The cast to unsigned keeps
// the shift well defined for negative values.
void SiLe32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

}  // namespace

OnlineStandIn::OnlineStandIn(StandInConfig config) : m_config(std::move(config)) { m_status = m_config.availabilityStatus; }

OnlineStandIn::~OnlineStandIn() { Stop(); }

uint16_t OnlineStandIn::PresencePort() const { return m_presence ? m_presence->Port() : 0; }

int32_t OnlineStandIn::ProfileIdOf(const std::string& nick) {
  std::lock_guard<std::mutex> g(m_lock);
  for (const StandInAccount& a : m_accounts)
    if (a.nick == nick) return a.profileId;
  return 0;
}

// Reads three hex words, modulus, public exponent and private exponent, and keeps them only if all
// decode and the modulus has 128 bytes. Otherwise a new key replaces the file. A new key also
// changes the modulus that ClientSettingsText writes, so settings handed out earlier no longer
// match.
bool OnlineStandIn::LoadOrMakeKeys() {
  const std::string& d = m_config.stateDir;
  const std::string keyFile = d + "/authkey.txt";
  std::istringstream in(SiReadFile(keyFile));
  std::string n, e, priv;
  if (in >> n >> e >> priv && SiUnhex(n, &m_keyN) && SiUnhex(e, &m_keyE) && SiUnhex(priv, &m_keyD) &&
      m_keyN.size() == 128) {
  } else {
    // 1024 bits: the login protocol's blocks are 128 bytes.
    if (!pl::RsaGenerateKey(1024, &m_keyN, &m_keyE, &m_keyD)) return false;
    const std::string text = SiHex(m_keyN) + "\n" + SiHex(m_keyE) + "\n" + SiHex(m_keyD) + "\n";
    if (!pl::ReplaceFile(keyFile.c_str(), text.data(), text.size(), true)) return false;
  }
  if (!pl::FileExists((d + "/ca.pem").c_str()) &&
      !pl::TlsMakeAuthority((d + "/ca.pem").c_str(), (d + "/ca.key").c_str(), "QRB09 stand-in authority"))
    return false;
  // The server certificate is signed with the authority's key and is made only when server.pem is
  // absent. Whoever replaces the authority must therefore remove server.pem too, or the old
  // certificate stays in use.
  if (!pl::FileExists((d + "/server.pem").c_str()) &&
      !pl::TlsMakeServerCertificate((d + "/ca.pem").c_str(), (d + "/ca.key").c_str(), "DNS:localhost,IP:127.0.0.1",
                                    (d + "/server.pem").c_str(), (d + "/server.key").c_str()))
    return false;
  return true;
}

bool OnlineStandIn::LoadAccounts() {
  std::istringstream in(SiReadFile(m_config.stateDir + "/accounts.txt"));
  std::string line;
  std::lock_guard<std::mutex> g(m_lock);
  m_accounts.clear();
  while (std::getline(in, line)) {
    std::istringstream l(line);
    StandInAccount a;
    // A line counts only if all four fields can be read; others are skipped. Fields are split at
    // white space, which is why AddAccount refuses it in nicks and e-mails.
    if (l >> a.profileId >> a.nick >> a.email >> a.passwordMd5Hex) m_accounts.push_back(a);
  }
  return true;
}

// The caller must hold m_lock, as AddAccount does. Taking it here as well would lock a
// non-recursive mutex twice on one thread.
bool OnlineStandIn::SaveAccounts() {
  std::string text;
  for (const StandInAccount& a : m_accounts)
    text += std::to_string(a.profileId) + " " + a.nick + " " + a.email + " " + a.passwordMd5Hex + "\n";
  return pl::ReplaceFile((m_config.stateDir + "/accounts.txt").c_str(), text.data(), text.size(), true);
}

bool OnlineStandIn::AddAccount(const std::string& nick, const std::string& email, const std::string& password) {
  // Refuses blanks and control characters, which would break the line format of accounts.txt. The
  // cast to unsigned lets bytes above 127 through, since a signed char would make them negative.
  auto plain = [](const std::string& s) {
    if (s.empty() || s.size() > 50) return false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
  };
  if (!plain(nick) || nick.size() > 30 || !plain(email) || password.empty() || password.size() > 30) return false;
  uint8_t md5[16];
  pl::Md5(password.data(), password.size(), md5);
  std::lock_guard<std::mutex> g(m_lock);
  // Only the nick has to be unique; two accounts may share an e-mail, because LoginProfile matches
  // on both together.
  for (const StandInAccount& a : m_accounts)
    if (a.nick == nick) return false;
  StandInAccount a;
  a.nick = nick;
  a.email = email;
  a.passwordMd5Hex = SiHex(md5, 16);
  // Ids follow the size of the list, so the third account gets 100003. They stay unique only as
  // long as accounts are never removed from it.
  a.profileId = 100001 + static_cast<int32_t>(m_accounts.size());
  m_accounts.push_back(a);
  return SaveAccounts();
}

bool OnlineStandIn::Start() {
  uint32_t bind = 0;
  if (pl::ResolveHostIPv4(m_config.bindAddress.c_str(), &bind, 1) != 1 || (bind >> 24) != 127) {
    m_error = "the stand-in binds only to loopback addresses (127.0.0.0/8)";
    return false;
  }
  if (m_config.stateDir.empty() || !pl::MakeDirectories(m_config.stateDir.c_str())) {
    m_error = "no state folder";
    return false;
  }
  if (!LoadOrMakeKeys()) {
    m_error = "keys or certificates could not be made";
    return false;
  }
  LoadAccounts();
  const std::string statsKey =
      m_config.gameSecretKey.empty() ? OnlineSvc::OnlineSettings::kDefaultGameSecretKey : m_config.gameSecretKey;
  // Made before the presence service and the HTTPS thread, because the ticket callback and the
  // request handlers use m_stats without testing it for null.
  m_stats = std::make_unique<StandInStats>(m_keyN, m_keyE, statsKey, m_config.stateDir);
  m_stats->Load();
  {
    std::lock_guard<std::mutex> g(m_lock);
    for (const StandInAccount& a : m_accounts) m_stats->SetNick(a.profileId, a.nick);
  }
  m_tls = pl::TlsServerCreate((m_config.stateDir + "/server.pem").c_str(), (m_config.stateDir + "/server.key").c_str());
  pl::NetStartup();
  m_udp = pl::SocketCreateUdp();
  m_tcp = pl::SocketCreateTcp();
  pl::SocketSetReuseAddr(m_tcp, true);
  pl::SockAddrIn a;
  if (!m_tls || !pl::SocketBind(m_udp, pl::MakeSockAddr(bind, m_config.availabilityPort)) ||
      !pl::SocketBind(m_tcp, pl::MakeSockAddr(bind, m_config.httpsPort)) || !pl::SocketListen(m_tcp, 16)) {
    m_error = "could not bind the service ports";
    Stop();
    return false;
  }
  // A configured port of 0 lets the system choose, so the real port is read back from the socket.
  // The settings text must carry this number and not the configured one.
  pl::SocketGetLocalAddr(m_udp, &a);
  m_availPort = pl::NetToHost16(a.port);
  pl::SocketGetLocalAddr(m_tcp, &a);
  m_httpsPort = pl::NetToHost16(a.port);
  // Both lookups copy the account out while m_lock is held. Handing out a pointer would not do,
  // since AddAccount may grow the vector and move its elements.
  m_presence = std::make_unique<StandInPresence>(
      [this](const std::string& nick, StandInAccount* out) {
        std::lock_guard<std::mutex> g(m_lock);
        for (const StandInAccount& a : m_accounts)
          if (a.nick == nick) return *out = a, true;
        return false;
      },
      [this](int32_t profileId, StandInAccount* out) {
        std::lock_guard<std::mutex> g(m_lock);
        for (const StandInAccount& a : m_accounts)
          if (a.profileId == profileId) return *out = a, true;
        return false;
      });
  // Tickets issued at a presence login go into the same statistics object that IssueLoginTicket
  // fills, so the storage service can know both kinds.
  m_presence->SetTicketSink([this](const std::string& ticket, int32_t profileId) {
    m_stats->RecordTicket(ticket, profileId);
  });
  if (!m_presence->Start(bind, m_config.presencePort)) {
    m_error = "could not bind the presence port";
    Stop();
    return false;
  }
  const std::string gameKey =
      m_config.gameSecretKey.empty() ? OnlineSvc::OnlineSettings::kDefaultGameSecretKey : m_config.gameSecretKey;
  m_master = std::make_unique<StandInMaster>(gameKey);
  // The list server is given the master, so the master has to exist first; Stop likewise ends the
  // list server before the master.
  m_list = std::make_unique<StandInServerList>(*m_master, gameKey);
  m_natneg = std::make_unique<StandInNatNeg>();
  if (!m_master->Start(bind, m_config.masterPort) || !m_list->Start(bind, m_config.listPort) ||
      !m_natneg->Start(bind)) {
    m_error = "could not bind the master, list or NAT-negotiation ports";
    Stop();
    return false;
  }
  // An earlier Stop leaves the flag true, and both loops would end at once if it were not cleared
  // before the threads start.
  m_stop = false;
  m_udpThread = std::thread([this] { ServeAvailability(); });
  m_tcpThread = std::thread([this] { ServeHttps(); });
  return true;
}

// May be called repeatedly, and the destructor calls it too: joined threads are no longer joinable
// and closed sockets are marked invalid. The two threads are joined first because they still use
// the sockets, the TLS server and the helper services. An idle thread notices the flag within
// about 50 ms, but a connection being served is finished first.
void OnlineStandIn::Stop() {
  m_stop = true;
  if (m_udpThread.joinable()) m_udpThread.join();
  if (m_tcpThread.joinable()) m_tcpThread.join();
  if (m_presence) m_presence->Stop();
  if (m_list) m_list->Stop();
  if (m_master) m_master->Stop();
  if (m_natneg) m_natneg->Stop();
  if (m_udp != pl::kInvalidSocket) pl::SocketClose(m_udp);
  if (m_tcp != pl::kInvalidSocket) pl::SocketClose(m_tcp);
  // Tested before the sockets are reset below, so a second Stop does not undo the network startup
  // twice.
  if (m_udp != pl::kInvalidSocket || m_tcp != pl::kInvalidSocket) pl::NetCleanup();
  m_udp = m_tcp = pl::kInvalidSocket;
  pl::TlsServerFree(m_tls);
  m_tls = nullptr;
}

void OnlineStandIn::ServeAvailability() {
  while (!m_stop) {
    if (!(pl::SocketPoll(m_udp, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
    uint8_t buf[128];
    pl::SockAddrIn from;
    pl::NetError err;
    const int n = pl::SocketRecvFrom(m_udp, buf, sizeof(buf), &from, &err);
    // 0x09, four zero bytes, the game name and its zero.
    if (n < 7 || buf[0] != 0x09 || buf[n - 1] != 0) continue;
    // The status is read once, so a change by SetAvailabilityStatus cannot mix two values in one
    // answer. It goes out high byte first: status 1 ends the datagram with 00 00 00 01.
    const uint32_t s = m_status;
    const uint8_t answer[7] = {0xFE, 0xFD, 0x09, uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s)};
    pl::SocketSendTo(m_udp, answer, sizeof(answer), from, &err);
  }
}

void OnlineStandIn::ServeHttps() {
  while (!m_stop) {
    if (!(pl::SocketPoll(m_tcp, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
    pl::NetError err;
    pl::Socket c = pl::SocketAccept(m_tcp, nullptr, &err);
    if (c == pl::kInvalidSocket) continue;
    // Connections are served one after another on this thread, so others wait in the listen queue
    // meanwhile. ServeConnection frees only the TLS stream; the socket is closed here afterwards.
    ServeConnection(c);
    pl::SocketClose(c);
  }
}

void OnlineStandIn::ServeConnection(pl::Socket c) {
  pl::TlsStream* t = pl::TlsServerAccept(m_tls, c, 5000);
  if (!t) return;
  std::string in;
  // Stays at npos until the blank line after the headers has arrived, then holds the full request
  // size. With the blank line starting at offset 100 and a body of 20 bytes it becomes 100 + 4 +
  // 20 = 124.
  size_t need = std::string::npos;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && in.size() < (1u << 20)) {
    if (need == std::string::npos) {
      const size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t length = 0;
        const size_t cl = in.find("\r\nContent-Length: ");
        // The match must lie before the end of the headers, so that the same text inside a body is
        // not taken for the header. 18 is the length of the searched text including its line break
        // and final space. Without the header the body counts as empty.
        if (cl != std::string::npos && cl < end) length = std::strtoul(in.c_str() + cl + 18, nullptr, 10);
        need = end + 4 + std::min<size_t>(length, 1u << 20);
      }
    }
    if (need != std::string::npos && in.size() >= need) break;
    char buf[8192];
    const int n = pl::TlsRead(t, buf, sizeof(buf), 5000);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
  }
  std::string answer;
  // Reached with a partial request after a timeout, a closed connection or the size limit, so the
  // request is measured again here and not handed to Handle.
  if (need == std::string::npos || in.size() < need) {
    answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else {
    // For "GET /motd/motd.asp?x=1 HTTP/1.1" the spaces at 3 and 22 cut out the target, and the
    // part from the question mark on is dropped. Without a second space the target is empty, which
    // Handle answers with 404.
    const size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    const std::string method = in.substr(0, sp1);
    const std::string target = sp2 == std::string::npos ? "" : in.substr(sp1 + 1, sp2 - sp1 - 1);
    answer = Handle(method, target.substr(0, target.find('?')), in.substr(in.find("\r\n\r\n") + 4));
  }
  pl::TlsWriteAll(t, answer.data(), answer.size());
  pl::TlsStreamFree(t);
}

// An empty string from a service method means the request could not be used and becomes status
// 400. A refused login is different: it travels as status 200 with a response code inside the XML.
std::string OnlineStandIn::Handle(const std::string& method, const std::string& path, const std::string& body) {
  auto reply = [](int code, const char* reason, const std::string& type, const std::string& content) {
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
  };
  if (method == "GET" && path == "/motd/motd.asp") {
    ++m_usageReports;
    return reply(200, "OK", "text/plain", "");
  }
  if (method == "POST" && path == "/AuthService/AuthService.asmx") {
    const std::string x = LoginProfile(body);
    if (x.empty()) return reply(400, "Bad Request", "text/plain", "");
    return reply(200, "OK", "text/xml; charset=utf-8", x);
  }
  if (method == "POST" && (path == "/CompetitionService/CompetitionService.asmx" ||
                           path == "/StorageServer/StorageServer.asmx")) {
    // The condition above admits just two paths, so their first letter after the slash is enough
    // to tell them apart.
    const std::string x = path[1] == 'C' ? m_stats->Competition(body) : m_stats->Storage(body);
    if (x.empty()) return reply(400, "Bad Request", "text/plain", "");
    return reply(200, "OK", "text/xml; charset=utf-8", x);
  }
  return reply(404, "Not Found", "text/plain", "");
}

std::string OnlineStandIn::IssueLoginTicket(int32_t profileId) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[24];
  pl::RandomBytes(bytes, sizeof(bytes));
  std::string ticket;
  for (uint8_t b : bytes) ticket += kAlphabet[b % 62];
  // Recorded before it is returned, so the ticket is already known when the caller first presents
  // it. This needs m_stats, which Start creates.
  m_stats->RecordTicket(ticket, profileId);
  return ticket;
}

// Returns an empty string when the XML or a field is missing. Otherwise the response code is 2 for
// an unusable password block, 1 for an unknown player or wrong password, 3 when a key or signature
// cannot be made, and 0 with certificate and private key on success.
std::string OnlineStandIn::LoginProfile(const std::string& body) {
  SiFields f;
  if (!SiParse(body, &f)) return {};
  const std::string* nick = f.Get("LoginProfile/profilenick");
  const std::string* email = f.Get("LoginProfile/email");
  const std::string* block = f.Get("password/Value");
  const std::string* partner = f.Get("LoginProfile/partnercode");
  const std::string* ns = f.Get("LoginProfile/namespaceid");
  if (!nick || !email || !block || !partner || !ns) return {};
  auto result = [](int code, const std::string& rest) {
    return SiEnvelope("<LoginProfileResponse xmlns=\"urn:qrb09:online:auth\"><LoginProfileResult><responseCode>" +
                      std::to_string(code) + "</responseCode>" + rest + "</LoginProfileResult></LoginProfileResponse>");
  };
  // The password block: RSA under the service key, PKCS #1 v1.5 type 2.
  std::vector<uint8_t> c, m;
  if (!SiUnhex(*block, &c) || c.size() != 128 || !pl::BigModPow(c, m_keyD, m_keyN, &m)) return result(2, "");
  // Finds the zero that ends the padding. At least eight padding bytes must stand between offset 2
  // and that zero, hence the minimum of 10. For the password "abc" in a 128-byte block the zero is
  // at 124 and the text at 125 to 127.
  size_t sep = 2;
  while (sep < m.size() && m[sep] != 0) ++sep;
  if (m[0] != 0 || m[1] != 2 || sep < 10 || sep >= m.size()) return result(2, "");
  uint8_t md5[16];
  pl::Md5(m.data() + sep + 1, m.size() - sep - 1, md5);
  // The clear password is wiped as soon as its digest exists, since only the digest is needed from
  // here on.
  pl::SecureZero(m.data(), m.size());
  StandInAccount account;
  {
    std::lock_guard<std::mutex> g(m_lock);
    const StandInAccount* found = nullptr;
    for (const StandInAccount& a : m_accounts)
      if (a.nick == *nick && a.email == *email) found = &a;
    if (!found || found->passwordMd5Hex != SiHex(md5, 16)) return result(1, "");  // unknown player or password
    // Copied because the pointer is good only under the lock. The slow key generation below then
    // runs without blocking other users of the account list.
    account = *found;
  }
  std::vector<uint8_t> pn, pe, pd;
  if (!pl::RsaGenerateKey(1024, &pn, &pe, &pd)) return result(3, "");
  // A private exponent with a leading zero byte still fills the modulus's 128 bytes.
  if (pd.size() < pn.size()) pd.insert(pd.begin(), pn.size() - pd.size(), 0);
  // The proof the competition service asks for: the digest of this key.
  uint8_t proof[16];
  // Taken over the padded exponent, the same bytes that are sent as peerkeyprivate, so a client
  // hashing what it received gets the same proof.
  pl::Md5(pd.data(), pd.size(), proof);
  m_stats->RecordLogin(account.profileId, proof);
  m_stats->SetNick(account.profileId, account.nick);
  uint8_t serverData[128];
  pl::RandomBytes(serverData, sizeof(serverData));
  // The order here must match kNames below and is also the order in which the values are signed.
  // The last value lets the certificate expire one day, 86400 seconds, from now.
  const int32_t ints[7] = {896, 1, std::atoi(partner->c_str()), std::atoi(ns->c_str()), account.profileId,
                           account.profileId, static_cast<int32_t>(pl::UnixTime() + 86400)};
  const std::string strs[3] = {account.nick, account.nick, std::string(32, '0')};
  // The signature covers the plain values joined without lengths or separators: 28 bytes of
  // integers, the three strings, modulus, exponent and server data. A nick of four letters puts
  // the modulus at offset 28 + 4 + 4 + 32 = 68. Any change to a field or its place must be made on
  // the checking side too.
  std::vector<uint8_t> signedBytes;
  for (int32_t v : ints) SiLe32(signedBytes, v);
  for (const std::string& s : strs) signedBytes.insert(signedBytes.end(), s.begin(), s.end());
  signedBytes.insert(signedBytes.end(), pn.begin(), pn.end());
  signedBytes.insert(signedBytes.end(), pe.begin(), pe.end());
  signedBytes.insert(signedBytes.end(), serverData, serverData + 128);
  uint8_t digest[16];
  pl::Md5(signedBytes.data(), signedBytes.size(), digest);
  static const uint8_t kInfo[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                  0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
  // Lays out the 128-byte signature block from its end: the digest fills 112 to 127, the 18 fixed
  // bytes 94 to 111, and a zero stands at 93. After the leading 0 and 1, the bytes from 2 to 92
  // keep the 0xFF fill.
  std::vector<uint8_t> em(128, 0xFF), sig;
  em[0] = 0;
  em[1] = 1;
  em[128 - 35] = 0;
  std::memcpy(&em[128 - 34], kInfo, sizeof(kInfo));
  std::memcpy(&em[128 - 16], digest, 16);
  if (!pl::BigModPow(em, m_keyD, m_keyN, &sig)) return result(3, "");
  static const char* kNames[7] = {"length", "version", "partnercode", "namespaceid", "userid", "profileid", "expiretime"};
  std::string cert = "<certificate>";
  for (int i = 0; i < 7; ++i) cert += std::string("<") + kNames[i] + ">" + std::to_string(ints[i]) + "</" + kNames[i] + ">";
  // The nicks are escaped for the XML only, because AddAccount allows characters such as "<"; the
  // signature was made over the unescaped text.
  cert += "<profilenick>" + XmlEscape(strs[0]) + "</profilenick><uniquenick>" + XmlEscape(strs[1]) +
          "</uniquenick><cdkeyhash>" + strs[2] + "</cdkeyhash><peerkeymodulus>" + SiHex(pn) +
          "</peerkeymodulus><peerkeyexponent>" + SiHex(pe) + "</peerkeyexponent><serverdata>" +
          SiHex(serverData, 128) + "</serverdata><signature>" + SiHex(sig) + "</signature></certificate>";
  ++m_logins;
  return result(0, cert + "<peerkeyprivate>" + SiHex(pd) + "</peerkeyprivate>");
}

// Needs the master, list and NAT-negotiation objects, so it may be called only after Start has
// made them. The secret key is written only if one was configured.
std::string OnlineStandIn::ListingSettingsText() const {
  const std::string host = m_config.bindAddress;
  std::string text = "[Master]\nHost = " + host + "\nPort = " + std::to_string(m_master->Port()) +
                     "\n[ServerList]\nHost = " + host + "\nPort = " + std::to_string(m_list->Port()) + "\n[NatNeg]\n";
  for (int i = 0; i < 3; ++i)
    text += "Host" + std::to_string(i + 1) + " = " + host + "\nPort" + std::to_string(i + 1) + " = " +
            std::to_string(m_natneg->Port(i)) + "\n";
  text += "[Hosting]\nAdvertisedAddress = " + host + "\n";
  if (!m_config.gameSecretKey.empty()) text += "[Game]\nSecretKey = " + m_config.gameSecretKey + "\n";
  return text;
}

// Four services get the same HTTPS port because Handle tells them apart by path. Before Start the
// ports are 0 and the keys empty, and the listing part is left out while there is no master.
std::string OnlineStandIn::ClientSettingsText() const {
  const std::string host = m_config.bindAddress;
  return "// Written by OnlineStandIn: a copy of the game reaches the stand-in with these.\n"
         "[Service]\nDomain = standin.invalid\nCAFile = " + CaFile() +
         "\nServiceKeyModulus = " + SiHex(m_keyN) + "\nServiceKeyExponent = " + SiHex(m_keyE) +
         "\n[Availability]\nHost = " + host + "\nPort = " + std::to_string(m_availPort) + "\n[Auth]\nHost = " + host +
         "\nPort = " + std::to_string(m_httpsPort) + "\n[UsageReport]\nHost = " + host +
         "\nPort = " + std::to_string(m_httpsPort) + "\n[Competition]\nHost = " + host +
         "\nPort = " + std::to_string(m_httpsPort) + "\n[Storage]\nHost = " + host +
         "\nPort = " + std::to_string(m_httpsPort) + "\n[Presence]\nHost = " + host +
         "\nPort = " + std::to_string(PresencePort()) + "\n" + (m_master ? ListingSettingsText() : std::string());
}

bool OnlineStandIn::WriteClientSettings(const std::string& path) const {
  const std::string text = ClientSettingsText();
  return pl::ReplaceFile(path.c_str(), text.data(), text.size(), false);
}

}  // namespace standin
