// The browser's direct queries: every listed server is asked for its keys
// over UDP with the query-reporting protocol, at most a set number at a
// time, the rest queued. It asks for a query challenge where servers need
// one, reassembles answers split over up to eight datagrams, measures the
// ping, and gives up on a server after 2.5 s. An answer counts only when it
// comes from the server's address and echoes the four bytes the query sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "gamelib/onlineservices/browser/SBServer.h"
#include "pl/net.h"

namespace OnlineSvc {

enum QueryEngineEvent : int { kQeAnswered = 0, kQeFailed = 1, kQeIdle = 2, kQeChallenge = 3 };
enum QueryKind : int { kQueryBasic = 0, kQueryFull = 1, kQueryNone = 2 };
constexpr uint32_t kQueryTimeoutMs = 2500;

struct QueryEngine;
using QueryEngineCallback = void (*)(QueryEngine* engine, int event, const SBServerPtr& server, void* user);

struct QueryEngine {
  int maxQueries = 10;
  int version = 1;
  pl::Socket socket = pl::kInvalidSocket;
  std::deque<SBServerPtr> active, pending;
  uint32_t publicIp = 0;  // network order, as the list server saw this client
  uint8_t basicKeys[32] = {};
  int basicCount = 0;
  QueryEngineCallback callback = nullptr;
  void* user = nullptr;
};

// False when the LAN flag is clear and the service is not known available,
// or when no socket could be made.
bool QueryEngineInit(QueryEngine* engine, int maxQueries, int version, bool lan, QueryEngineCallback callback,
                     void* user);
void QueryEngineUpdateServer(QueryEngine* engine, const SBServerPtr& server, bool atFront, int kind,
                             bool challengeNeeded);
void QueryEngineThink(QueryEngine* engine);
void QueryEngineRemoveServer(QueryEngine* engine, const SBServer* server);
void QueryEngineClear(QueryEngine* engine);
void QueryEngineClose(QueryEngine* engine);
// Takes one answer datagram as if it came from that address (the think's
// reader, and the fuzz target).
void QueryEngineProcessAnswer(QueryEngine* engine, const uint8_t* data, size_t length, const pl::SockAddrIn& from);

}  // namespace OnlineSvc
