// NAT negotiation: two machines that agreed on a 32-bit cookie register it
// with the service's three negotiation servers, learn each other's public
// address from them and ping each other until each has heard the other;
// then the socket and the peer's address go to the caller and a report to
// the first server. The joining side relays the cookie (client index 0),
// the host receives it through query reporting (client index 1).
//
// Every entry holds the shared query-reporting/negotiation lock, so the
// game thread and the online-service worker may both call in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pl/net.h"

namespace OnlineSvc {

constexpr uint8_t kNatMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
constexpr uint8_t kNatVersion = 3;
constexpr uint16_t kNatServerPort = 27901;

enum NatPacketType : uint8_t {
  kNatInit = 0,
  kNatInitAck = 1,
  kNatAddressTest = 2,
  kNatAddressTestAnswer = 3,
  kNatConnect = 5,
  kNatConnectAck = 6,
  kNatPing = 7,
  kNatReport = 13,
  kNatReportAck = 14,
};

enum NatBeginResult : int { kNatBeginOk = 0, kNatBeginNoMemory = 1, kNatBeginUnavailable = 2, kNatBeginUnresolved = 3 };

enum NatResult : int {
  kNatSuccess = 0,
  kNatPartnerNeverRegistered = 1,
  kNatInitTimeout = 2,
  kNatPingTimeout = 3,
  kNatUnknownError = 4,
};

enum NatState : int {
  kNatStateInitSent = 0,
  kNatStateInitAcked = 1,
  kNatStatePinging = 2,
  kNatStateFinishedPinging = 3,
  kNatStateEnded = 4,
  kNatStateReportSent = 5,
  kNatStateReportAcked = 6,
};

using NatProgressCallback = void (*)(int state, void* user);
// socket is the game socket (or the negotiation's own, handed over) on
// success, else -1; remote is the peer's address.
using NatCompletedCallback = void (*)(int result, pl::Socket socket, const pl::SockAddrIn& remote, void* user);

// Where the servers are: a name per server (empty: the game name followed
// by ".natneg<n>." and the domain) and a port per server (0: 27901). From
// the online settings.
void NatNegSetServers(const std::string& domain, const std::string overrides[3], const uint16_t ports[3]);
// Addresses already resolved (host order) for the three servers; 0 leaves
// a server to be resolved at the first negotiation.
void NatNegSetResolvedServers(const uint32_t addresses[3]);
// The server names the next negotiation resolves, for a game name.
std::string NatNegServerName(int index, const std::string& gameName);

int NatNegotiateBegin(pl::Socket gameSocket, uint32_t cookie, int clientIndex, NatProgressCallback progress,
                      NatCompletedCallback completed, void* user);
void NatNegotiateCancel(uint32_t cookie);
// True when the datagram was a negotiation datagram (whether or not a
// negotiation took it).
bool NatNegotiateProcessPacket(const uint8_t* data, size_t length, const pl::SockAddrIn& from);
void NatNegotiateThink();
void NatNegotiateFreeAll();
// How many negotiations are listed (ended ones until the next think).
int NatNegotiateCount();
// The state of the negotiation with that cookie, -1 when there is none.
int NatNegotiateState(uint32_t cookie);

inline bool NatHasMagic(const uint8_t* data, size_t length) {
  if (!data || length < 6) return false;
  for (int i = 0; i < 6; ++i)
    if (data[i] != kNatMagic[i]) return false;
  return true;
}

}  // namespace OnlineSvc
