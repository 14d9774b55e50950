// The presence client: one TCP connection to the service's presence
// connection manager. Over it the player logs in with nick, e-mail and
// password, proving the password without sending it and checking the
// server's proof before trusting anything it says; receives the session
// key, user id, profile id and login ticket; publishes a status; and hears
// buddy traffic. Buddies can also be reached directly over the shared UDP
// layer's "svcpresence" channel.
//
// Everything runs on the online-service worker thread: create, install the
// callbacks, connect, process once per pass, disconnect, destroy. Results
// are delivered through the callbacks from inside prsProcessConnection.
//
// The password is kept only while the connection needs it (the proof and
// peer signatures) and wiped at disconnect; it never goes into an error
// text, a report line or a file. Neither do the login ticket and session key.
#pragma once
#include <cstdint>
#include <string>

namespace OnlineSvc {

struct PrsConnection;
using PRSConnection = PrsConnection*;

// Results of every public call.
enum PrsResult : int {
  kPrsNoError = 0,
  kPrsMemoryError = 1,
  kPrsParameterError = 2,
  kPrsNetworkError = 3,
  kPrsServerError = 4,
};

enum PrsState : int {
  kPrsNotConnected = 0,
  kPrsConnecting = 1,
  kPrsConnected = 2,
  kPrsLoggedIn = 3,
  kPrsDisconnected = 4,
};

// Last error codes.
enum PrsErrorCode : int {
  kPrsErrParse = 1,
  kPrsErrNetwork = 5,
  kPrsErrForcedDisconnect = 6,
  kPrsErrServerClosed = 7,
  kPrsErrUdpLayer = 8,
  kPrsErrLoginBadNick = 0x102,
  kPrsErrLoginBadEmail = 0x103,
  kPrsErrLoginBadPassword = 0x104,
  kPrsErrLoginBadProfile = 0x106,
  kPrsErrConnectionRefused = 0x107,
  kPrsErrServerAuth = 0x108,
};

// Callback numbers.
enum PrsCallbackNumber : int {
  kPrsCbError = 0,
  kPrsCbBuddyRequest = 1,
  kPrsCbBuddyStatus = 2,
  kPrsCbBuddyMessage = 3,
  kPrsCbBuddyUtm = 4,
  kPrsCbGameInvite = 5,
  kPrsCbTransfer = 6,
  kPrsCbBuddyAuth = 7,
  kPrsCbBuddyRevoke = 8,
  kPrsCallbackCount = 9,
};

// Each callback gets the connection, its argument record (by number:
// PrsErrorArg, PrsBuddyRequestArg, PrsBuddyStatusArg, PrsBuddyMessageArg
// for 3 and 4, PrsGameInviteArg, PrsTransferArg, PrsBuddyEventArg for 7
// and 8) and the parameter given with it.
using PrsCallback = void (*)(PRSConnection* connection, const void* arg, void* param);

struct PrsErrorArg {
  int result;
  int errorCode;
  const char* errorString;
  bool fatal;
};
struct PrsConnectArg {
  int result;
  int32_t profileId;
  const char* uniqueNick;
};
struct PrsBuddyRequestArg {
  int32_t profileId;
  uint32_t date;
  const char* reason;
};
struct PrsBuddyStatusArg {
  int32_t profileId;
  uint32_t date;
  int32_t status;
  const char* statusText;
  const char* locationText;
};
struct PrsBuddyMessageArg {
  int32_t profileId;
  uint32_t date;
  const char* message;
};
struct PrsGameInviteArg {
  int32_t profileId;
  int32_t productId;
  const char* location;
};
struct PrsBuddyEventArg {
  int32_t profileId;
  uint32_t date;
};
enum PrsTransferType : int { kPrsTransferRequest = 2048 };
struct PrsTransfer;
struct PrsTransferArg {
  PrsTransfer* transfer;
  int type;
  int fileCount;
  const char* message;
};

// Where the presence service and the profile cache are; from the online
// settings (defaults: port 29900, peer ports 6500 to 6600).
void PrsSetServer(const std::string& host, uint16_t port);
void PrsSetPeerPortRange(uint16_t first, uint16_t last);
// The folder of "gp.info"; empty keeps no cache file.
void PrsSetCacheFolder(const std::string& folder);

// The handle variable given here is the one callbacks receive: it must stay
// where it is while the connection lives.
int prsInitialize(PRSConnection* connection, int32_t productId, int32_t namespaceId, int32_t partnerId);
void prsDestroyConnection(PRSConnection* connection);
int prsSetConnectionCallback(PRSConnection* connection, int number, PrsCallback callback, void* param);
// callback gets a PrsConnectArg.
int prsConnectProfile(PRSConnection* connection, const char* nick, const char* email, const char* password,
                      int firewall, bool blocking, PrsCallback callback, void* param);
int prsProcessConnection(PRSConnection* connection);
int prsSetProfileStatus(PRSConnection* connection, int32_t status, const char* statusText, const char* locationText);
int prsReadLoginTicket(PRSConnection* connection, char ticket[25]);
int prsDisconnectProfile(PRSConnection* connection);
int prsRejectFileTransfer(PRSConnection* connection, PrsTransfer* transfer, const char* reason);
// A text message to a buddy: over the peer session when there is one,
// else through the connection manager.
int prsSendBuddyMessage(PRSConnection* connection, int32_t profileId, const char* message);

// Queries.
int prsGetState(PRSConnection* connection);
int32_t prsGetProfileId(PRSConnection* connection);
int32_t prsGetUserId(PRSConnection* connection);
const char* prsGetUniqueNick(PRSConnection* connection);
int prsGetLastErrorCode(PRSConnection* connection);
const char* prsGetErrorString(PRSConnection* connection);
uint16_t prsGetPeerPort(PRSConnection* connection);
// Whether the profile is known as a buddy, and its last status code (-1 when not).
int32_t prsGetBuddyStatus(PRSConnection* connection, int32_t profileId);

// The 48-character padding text of the login proof, fixed by the service.
extern const char kPrsProofPadding[49];
// The login digest: lower-case hexadecimal MD5 of password digest, padding,
// user text, the two challenges in the given order, password digest.
std::string PrsLoginDigest(const std::string& passwordMd5Hex, const std::string& user, const std::string& first,
                           const std::string& second);

// Hands received bytes to the connection as if read from the socket
// (fuzzing and tests): framing and every message handler.
void prsFeedForTests(PRSConnection* connection, const char* data, size_t length);
// The same on a throwaway connection that needs no availability check,
// no network and no cache file (fuzzing).
void prsFuzzServerBytes(const char* data, size_t length);

}  // namespace OnlineSvc
