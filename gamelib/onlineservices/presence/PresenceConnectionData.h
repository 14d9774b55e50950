// The presence connection's record, shared by the files of the presence
// client (login and framing, buddy messages, peer sessions). Not for use
// outside gamelib/onlineservices/presence.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/presence/PresenceMessage.h"
#include "gamelib/onlineservices/presence/ProfileCache.h"
#include "pl/net.h"

namespace OnlineSvc {

struct ResolveJob;

enum PrsOperationKind : int { kPrsOpConnect = 0, kPrsOpProfile = 2 };

struct PrsOperation {
  int kind = kPrsOpConnect;
  int id = 0;
  int step = 0;  // connect: 0 waiting for the first server message, 1 for the second
  bool blocking = false;
  bool done = false;
  int result = kPrsNoError;
  int32_t profileId = 0;  // profile request: whom
  PrsCallback callback = nullptr;
  void* param = nullptr;
};

struct PrsQueued {
  int opId = 0;  // 0: not tied to an operation
  bool error = false;
  std::function<void()> call;
};

// A buddy's peer session over the UDP layer.
enum PrsPeerState : int {
  kPrsPeerNewOutgoing = 100,
  kPrsPeerWaitProfile = 101,
  kPrsPeerConnecting = 103,
  kPrsPeerWaitAuth = 104,
  kPrsPeerAuthenticated = 105,
  kPrsPeerClosed = 106,
};

struct PrsPeerMessage {
  int type = 0;
  std::string payload;
};

struct PrsPeer {
  int state = kPrsPeerNewOutgoing;
  int32_t profileId = 0;
  uint32_t ip = 0;  // host order
  uint16_t port = 0;
  std::string input;
  std::deque<PrsPeerMessage> queue;  // waiting for authentication
  uint32_t expiry = 0;
  int profileOpId = 0;
};

struct PrsTransfer {
  bool incoming = true;
  int32_t transferId = 0;
  int32_t profileId = 0;
  std::vector<std::string> names;
  uint32_t lastActivity = 0;
  std::string xfer;  // the sender's "%d %u %u" numbers, echoed in the reply
  uint32_t peerIp = 0;
  uint16_t peerPort = 0;
};

struct PrsConnection {
  std::string errorString;
  int errorCode = 0;
  int state = kPrsNotConnected;
  pl::Socket socket = pl::kInvalidSocket;
  ResolveJob* resolving = nullptr;  // the host name, on a helper thread
  uint16_t serverPort = 0;
  PrsFramer input;
  std::string output;
  int32_t sessionKey = 0, userId = 0, profileId = 0, partnerId = 0;
  std::string nick, uniqueNick, email, password;
  int32_t productId = 0, namespaceId = 0;
  std::string loginTicket;
  int32_t lastStatus = -1;
  std::string lastStatusText, lastLocationText;
  bool firewall = false;
  uint16_t udpPort = 0;
  PrsCallback callbacks[kPrsCallbackCount] = {};
  void* params[kPrsCallbackCount] = {};
  std::list<PrsOperation> operations;  // newest first
  int nextOperationId = 2;
  std::deque<PrsQueued> queue;
  bool fatal = false;
  uint32_t lastActivity = 0;
  bool serverClosed = false;
  // Login exchange.
  std::string serverChallenge, clientChallenge, passwordDigest, userText;
  bool udpChannelOpen = false;
  PrsProfileCache cache;
  bool cacheFile = true;  // written at disconnect
  std::vector<std::unique_ptr<PrsPeer>> peers;
  std::vector<std::unique_ptr<PrsTransfer>> transfers;
  int32_t nextTransferId = 1;
  PRSConnection* handle = nullptr;
};

// Shared by the presence files.
void PrsSetError(PrsConnection* c, int code, const char* text);
void PrsQueueError(PrsConnection* c, int result, int code, const std::string& text, bool fatal);
void PrsQueueCallback(PrsConnection* c, int number, std::function<void(PrsCallback, void*)> call);
void PrsQueueOutput(PrsConnection* c, const std::string& message);
void PrsHandleBuddyList(PrsConnection* c, const std::string& m, bool blocked);
void PrsHandleBuddyStatusInfo(PrsConnection* c, const std::string& m);
void PrsHandleBuddyMessage(PrsConnection* c, const std::string& m);
void PrsHandleProfileInfo(PrsConnection* c, PrsOperation& op, const std::string& m);
int PrsSendBuddyMessageType(PrsConnection* c, int32_t profileId, int type, const std::string& text);

// Peer sessions.
bool PrsPeersStart(PrsConnection* c);
void PrsPeersStop(PrsConnection* c);
void PrsPeersProcess(PrsConnection* c);

}  // namespace OnlineSvc
