/*
 * Asks over UDP whether a game's services are up and keeps the answer in one state for the whole
 * process. AvailabilityCheckStart resolves the host and sends the request; AvailabilityCheckThink
 * must then be called repeatedly until it returns something other than waiting. The usage report
 * draws on the same state and goes out over HTTP only once the result is available. Nothing here
 * locks the state, so calls must not overlap.
 */
#include "gamelib/onlineservices/availability/Availability.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/util/OlsUniqueId.h"
#include "pl/net.h"
#include "pl/time.h"

namespace OnlineSvc {
namespace {

struct AvailabilityState {
  std::string gameName;
  std::string hostOverride;
  std::string domain = "available.invalid";
  uint16_t port = kAvailabilityPort;
  pl::SockAddrIn dest;
  pl::Socket socket = pl::kInvalidSocket;
  // The check cuts the game name to 63 characters, so a request takes at most 69 of these bytes.
  uint8_t packet[80] = {};
  size_t packetLength = 0;
  uint32_t lastSend = 0;
  int resends = 0;
  int32_t result = kAvailWaiting;
  bool netStarted = false;
  std::string usageBase = "https://motd.invalid/motd/motd.asp";
};

// The state is built on first use, so it does not depend on the order in which static objects are
// initialised.
AvailabilityState& Avail() {
  static AvailabilityState s;
  return s;
}

void AvailClose(AvailabilityState& s) {
  if (s.socket != pl::kInvalidSocket) pl::SocketClose(s.socket);
  // Resetting the handle makes a second close harmless and lets AvailabilityCheckThink see that
  // there is no socket.
  s.socket = pl::kInvalidSocket;
}

void AvailSend(AvailabilityState& s) {
  pl::NetError err;
  pl::SocketSendTo(s.socket, s.packet, s.packetLength, s.dest, &err);
  // The time is taken even when the send fails, so a failed send is retried on the same schedule
  // as an unanswered one.
  s.lastSend = pl::TickCount();
}

// The URL query's values are the game's own, but escaped all the same.
std::string UsageEscape(const std::string& v) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: isalnum must not be given a negative value, and c >> 4 has to stay
  // within 0 to 15. A space becomes %20.
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
    else out += '%', out += kHex[c >> 4], out += kHex[c & 15];
  }
  return out;
}

}  // namespace

void AvailabilitySetEndpoint(const std::string& host, uint16_t port) {
  Avail().hostOverride = host;
  Avail().port = port ? port : kAvailabilityPort;
}

void AvailabilitySetDomain(const std::string& domain) { Avail().domain = domain; }

size_t AvailabilityBuildRequest(const char* gameName, uint8_t* out, size_t capacity) {
  const size_t n = std::strlen(gameName);
  // Five header bytes and the terminator are added to the name, so a four-letter name takes 10
  // bytes.
  if (n + 6 > capacity) return 0;
  std::memset(out, 0, 5);
  out[0] = 0x09;
  std::memcpy(out + 5, gameName, n + 1);
  return n + 6;
}

int32_t AvailabilityParseAnswer(const uint8_t* d, size_t length) {
  // Waiting doubles as "not an answer", which lets the caller skip the datagram and go on
  // listening.
  if (length < 7 || d[0] != 0xFE || d[1] != 0xFD || d[2] != 0x09) return kAvailWaiting;
  const uint8_t flags = d[6];  // the lowest byte of the big-endian status word
  // Bit 0 is tested first and wins: flags 0 give available, 2 temporarily unavailable, and both 1
  // and 3 unavailable.
  if (flags & 1) return kAvailUnavailable;
  return (flags & 2) ? kAvailTemporarilyUnavailable : kAvailAvailable;
}

std::string AvailabilityGameName() { return Avail().gameName; }

void AvailabilityCheckStart(const char* gameName) {
  AvailabilityState& s = Avail();
  // Closing the old socket first keeps a late answer to an earlier check from being taken for this
  // one.
  AvailClose(s);
  s.gameName.assign(gameName ? gameName : "", 0, 63);
  s.result = kAvailWaiting;
  s.resends = 0;
  if (!s.netStarted) s.netStarted = pl::NetStartup();
  s.packetLength = AvailabilityBuildRequest(s.gameName.c_str(), s.packet, sizeof(s.packet));
  const std::string host = s.hostOverride.empty() ? s.gameName + "." + s.domain : s.hostOverride;
  uint32_t addr = 0;
  if (pl::ResolveHostIPv4(host.c_str(), &addr, 1) != 1) return;  // no socket: counts as available
  s.socket = pl::SocketCreateUdp();
  if (s.socket == pl::kInvalidSocket) return;
  pl::SocketSetNonBlocking(s.socket, true);
  s.dest = pl::MakeSockAddr(addr, s.port);
  AvailSend(s);
}

int32_t AvailabilityCheckThink() {
  AvailabilityState& s = Avail();
  // A settled result is returned as it is, without touching the socket, until a new start or a
  // reset.
  if (s.result != kAvailWaiting) return s.result;
  // The start could not resolve the host or open a socket. It left the result at waiting, and this
  // call is what turns it into available.
  if (s.socket == pl::kInvalidSocket) return s.result = kAvailAvailable;
  uint8_t buf[64];
  for (;;) {
    pl::SockAddrIn from;
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketRecvFrom(s.socket, buf, sizeof(buf), &from, &err);
    // These two errors concern a single datagram and do not mean that the queue is empty, so
    // reading goes on after them. Other errors, such as having nothing to read, end the loop.
    if (n < 0 && err != pl::kNetMsgSize && err != pl::kNetConnReset) break;
    if (n < 0) continue;
    // Only the service's own address and port, and only the stated bytes.
    if (from.addr != s.dest.addr || from.port != s.dest.port) continue;
    const int32_t r = AvailabilityParseAnswer(buf, static_cast<size_t>(n));
    if (r == kAvailWaiting) continue;
    AvailClose(s);
    return s.result = r;
  }
  // One resend is allowed. With no answer, the request goes out again after 2000 ms and the check
  // settles as available after another 2000 ms, so about four seconds in all.
  if (pl::TickCount() - s.lastSend > kAvailabilityResendMs) {
    if (s.resends >= 1) {
      AvailClose(s);
      return s.result = kAvailAvailable;
    }
    ++s.resends;
    AvailSend(s);
  }
  return kAvailWaiting;
}

int32_t AvailabilityResultValue() { return Avail().result; }

void AvailabilityMarkAvailable(const char* gameName) {
  AvailabilityState& s = Avail();
  // A result that is already available keeps the game name it was reached with. Otherwise a
  // running check is dropped and its answer no longer matters.
  if (s.result == kAvailAvailable) return;
  AvailClose(s);
  s.result = kAvailAvailable;
  s.gameName = gameName ? gameName : "";
}

// The game name, the endpoint settings and the usage URL survive a reset.
void AvailabilityReset() {
  AvailabilityState& s = Avail();
  AvailClose(s);
  s.result = kAvailWaiting;
  s.resends = 0;
}

void UsageReportSetBaseUrl(const std::string& url) { Avail().usageBase = url; }

std::string UsageReportBuildUrl(const std::string& base, int32_t userId, int32_t productId, const char* version,
                                int32_t distributionId, const std::string& uniqueId, const std::string& gameName) {
  std::string url = base + "?userid=" + std::to_string(userId) + "&productid=" + std::to_string(productId) +
                    "&versionuniqueid=" + UsageEscape(version) + "&distid=" + std::to_string(distributionId) +
                    "&uniqueid=" + UsageEscape(uniqueId) + "&gamename=" + UsageEscape(gameName);
  // An empty string stands for a URL that is too long, and UsageReportSend returns false on it.
  return url.size() > 2047 ? std::string() : url;
}

bool UsageReportSend(int32_t userId, int32_t productId, const char* versionText, int32_t distributionId,
                     bool blocking) {
  AvailabilityState& s = Avail();
  if (s.result != kAvailAvailable || !versionText) return false;
  const std::string url = UsageReportBuildUrl(s.usageBase, userId, productId, versionText, distributionId,
                                              g_getMachineUniqueId(), s.gameName);
  if (url.empty()) return false;
  return HttpGet(url.c_str(), blocking, nullptr, nullptr) >= 0;
}

}  // namespace OnlineSvc
