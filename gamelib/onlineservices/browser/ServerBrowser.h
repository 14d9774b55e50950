// The server browser: asks the service's list server over TCP for the
// sessions of a game, deciphers the list as it arrives, has every listed
// server queried directly (QueryEngine) for its keys and ping, and, while
// the list connection stays open, takes the list server's pushed updates
// and relays messages to a server through it (the NAT-negotiation cookie).
//
// The list server is reached without blocking: the connect runs in the
// background and fails after a few seconds like a refused one. Everything
// runs on the online-service worker thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/onlineservices/browser/ListProtocol.h"
#include "gamelib/onlineservices/browser/SBServer.h"

namespace OnlineSvc {

struct ServerBrowser;

enum BrowserReason : int {
  kSbServerAdded = 0,
  kSbServerUpdated = 1,
  kSbServerUpdateFailed = 2,
  kSbServerDeleted = 3,
  kSbUpdateComplete = 4,
  kSbQueryError = 5,
  kSbChallengeReceived = 6,
};

enum BrowserError : int {
  kSbNoError = 0,
  kSbSocketError = 1,
  kSbDnsError = 2,
  kSbConnectError = 3,
  kSbDataError = 4,
  kSbMemoryError = 5,
  kSbParamError = 6,
};

constexpr uint32_t kListConnectTimeoutMs = 5000;

using BrowserCallback = void (*)(ServerBrowser* browser, int reason, const SBServerPtr& server, void* user);

// Where the list server is: a name (empty: the game name followed by
// ".list." and the domain) and the port. From the online settings.
void BrowserSetListServer(const std::string& domain, const std::string& hostOverride, uint16_t port);
std::string BrowserListServerName(const std::string& gameName);
// The list server's address (host order) once resolved; 0 resolves the
// name at each connect. Setting the server again forgets it.
void BrowserSetListAddress(uint32_t address);

// Null when the LAN flag is clear and the service is not known available,
// when the secret key is empty (the list's key schedule divides by its
// length), or without memory.
ServerBrowser* BrowserNew(const char* forGame, const char* fromGame, const char* secretKey, int fromGameVersion,
                          int maxConcurrentQueries, int queryVersion, bool lan, BrowserCallback callback, void* user);
int BrowserUpdate(ServerBrowser* browser, bool async, bool disconnectOnComplete, const uint8_t* basicKeys,
                  int basicKeyCount, const char* filter, uint32_t options = 0);
int BrowserThink(ServerBrowser* browser);
int BrowserSendNatNegotiateCookie(ServerBrowser* browser, const char* address, uint16_t port, uint32_t cookie);
// Bytes written to the list connection that have not left yet.
size_t BrowserPendingSend(const ServerBrowser* browser);
void BrowserHalt(ServerBrowser* browser);
void BrowserClear(ServerBrowser* browser);
void BrowserFree(ServerBrowser* browser);
const char* BrowserGetListError(const ServerBrowser* browser);
// Host order; 0 before the list server told it.
uint32_t BrowserGetPublicIp(const ServerBrowser* browser);
int BrowserServerCount(const ServerBrowser* browser);
SBServerPtr BrowserGetServer(const ServerBrowser* browser, int index);
// 1 idle, 2 connected after the list, 3 waiting for the list.
int BrowserListState(const ServerBrowser* browser);

// For the fuzz targets: a browser in the state of a list request already
// sent with this challenge; BrowserFeedForTests hands it received bytes as
// if they came off the connection. Answers the parser's error code.
ServerBrowser* BrowserNewDetachedForTests(const char* secretKey, const uint8_t challenge[8], BrowserCallback callback,
                                          void* user);
int BrowserFeedForTests(ServerBrowser* browser, const uint8_t* data, size_t length);

}  // namespace OnlineSvc
