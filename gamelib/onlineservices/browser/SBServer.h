// A listed server as the browser knows it: its public address (the lookup
// key), the private address the list may give, the list's flags, the state
// of its direct query, the ping, and its keys. Keys and values are interned
// in one table for all servers: equal texts, compared without regard to
// case, share the copy that was stored first.
//
// Servers are shared: the browser, the browse task and the game's delivered
// list each hold a reference, so clearing the browser never leaves the
// game with a dangling server.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OnlineSvc {

using SBString = std::shared_ptr<const std::string>;

// The interned copy of a text (a fresh one when none is stored).
SBString SBIntern(const std::string& text);
// How many texts the table holds (for tests).
size_t SBInternedCount();

enum SBServerState : uint8_t {
  kSbBasicKeys = 0x01,
  kSbFullKeys = 0x02,
  kSbBasicPending = 0x04,
  kSbFullPending = 0x08,
  kSbQueryFailed = 0x10,
  kSbIcmpPending = 0x20,
  kSbPingValid = 0x40,
  kSbChallengePending = 0x80,
};

struct SBServer {
  uint32_t publicIp = 0;  // network order
  uint16_t publicPort = 0;  // network order
  uint32_t privateIp = 0;
  uint16_t privatePort = 0;
  uint32_t icmpIp = 0;
  uint8_t flags = 0;
  uint8_t state = 0;
  uint32_t ping = 0;  // the send tick while a query runs
  uint32_t queryChallenge = 0;
  uint8_t splitMask = 0;
  std::vector<std::pair<SBString, SBString>> keys;

  // Replaces or adds; "country" and "region" are stored like any other here.
  void SetKey(const std::string& key, const std::string& value);
  const std::string* Find(const char* key) const;
};

using SBServerPtr = std::shared_ptr<SBServer>;

const char* ServerGetStringValue(const SBServer* server, const char* key, const char* defaultValue);
int ServerGetIntValue(const SBServer* server, const char* key, int defaultValue);
double ServerGetFloatValue(const SBServer* server, const char* key, double defaultValue);
std::string ServerGetPublicAddressText(const SBServer* server);
uint16_t ServerGetPublicPort(const SBServer* server);
uint16_t ServerGetPrivatePort(const SBServer* server);
// Host order.
uint32_t ServerGetPublicAddress(const SBServer* server);
uint32_t ServerGetPrivateAddress(const SBServer* server);
bool ServerHasPrivateAddress(const SBServer* server);
bool ServerIsDirectlyQueryable(const SBServer* server);

}  // namespace OnlineSvc
