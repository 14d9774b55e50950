// Query reporting: while the game hosts a session this module keeps it
// listed on the service's master server (heartbeats with the host's
// addresses and every key, the keyed answer to the master's challenge,
// keep-alives), takes client messages relayed by the master (the NAT-
// negotiation cookie among them) and answers the queries browsing players
// send straight to the host.
//
// It only sends on the game's UDP socket: the socket's owner hands every
// datagram that is not its own traffic to QrProcessPacket. Every entry holds
// the shared query-reporting/negotiation lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pl/net.h"

namespace OnlineSvc {

constexpr size_t kQrBufferSize = 1400;
constexpr uint16_t kQrMasterPort = 27900;

enum QrPacketType : uint8_t {
  kQrQuery = 0,
  kQrChallenge = 1,
  kQrEcho = 2,
  kQrHeartbeat = 3,
  kQrAddError = 4,
  kQrEchoAnswer = 5,
  kQrClientMessage = 6,
  kQrClientMessageAck = 7,
  kQrKeepAlive = 8,
  kQrQueryChallenge = 9,
};

enum QrInitResult : int { kQrOk = 0, kQrBadParameter = 1, kQrMasterUnresolved = 3 };
enum QrKeyKind : int { kQrServerKeys = 0, kQrPlayerKeys = 1, kQrTeamKeys = 2 };
enum QrStateChange : int { kQrRegular = 0, kQrStateChanged = 1, kQrExiting = 2, kQrInitial = 3 };
constexpr uint8_t kQrOptionQueryChallenge = 0x80;

// An outgoing datagram of at most 1400 bytes. A string is cut to the room
// left (its last byte stays a zero); an append that finds no room fails.
class QrBuffer {
 public:
  bool AddByte(uint8_t b);
  bool AddBytes(const void* data, size_t length);
  bool AddString(const char* text);
  bool AddInt(int32_t value);
  bool Full() const { return m_length >= kQrBufferSize; }
  size_t Length() const { return m_length; }
  size_t Free() const { return kQrBufferSize - m_length; }
  const uint8_t* Data() const { return m_data; }
  void Reset() { m_length = 0; }
  void Patch(size_t at, uint8_t b) {
    if (at < m_length) m_data[at] = b;
  }

 private:
  uint8_t m_data[kQrBufferSize] = {};
  size_t m_length = 0;
};

struct QrKeyList {
  uint8_t ids[254] = {};
  int count = 0;
  void Add(int id) {
    if (count < 254 && id >= 1 && id <= 254) ids[count++] = static_cast<uint8_t>(id);
  }
};

struct QrCallbacks {
  void (*serverKey)(int keyId, QrBuffer* out, void* user) = nullptr;
  void (*playerKey)(int keyId, int index, QrBuffer* out, void* user) = nullptr;
  void (*teamKey)(int keyId, int index, QrBuffer* out, void* user) = nullptr;
  void (*keyList)(int kind, QrKeyList* keys, void* user) = nullptr;
  int (*count)(int kind, void* user) = nullptr;
  void (*addError)(int code, const char* text, void* user) = nullptr;
  void* user = nullptr;
};

using QrNatNegotiateCallback = void (*)(pl::Socket gameSocket, const pl::SockAddrIn& remote, void* user);

struct QrRecord;

// Where the master server is: the name (empty: the game name followed by
// ".master." and the domain) and the port. From the online settings.
void QrSetMasterServer(const std::string& domain, const std::string& hostOverride, uint16_t port);
std::string QrMasterName(const std::string& gameName);
// The master's address (host order) once resolved; 0 resolves the name at
// QrInit. Setting the server again forgets it.
void QrSetMasterAddress(uint32_t address);

// 0 success, 1 a refused parameter (no game name, empty secret key), 3 the
// master's name did not resolve. out null: the module's default record.
int QrInit(QrRecord** out, pl::Socket socket, uint16_t queryPort, const char* gameName, const char* secretKey,
           bool isPublic, bool natNegotiate, const QrCallbacks& callbacks);
void QrSetNatNegotiateCallback(QrRecord* record, QrNatNegotiateCallback callback);
void QrThink(QrRecord* record);
void QrSendStateChanged(QrRecord* record);
void QrShutdown(QrRecord* record);
void QrProcessPacket(QrRecord* record, const uint8_t* data, size_t length, const pl::SockAddrIn& from);

// What tests and the hosting side read of a record (null: the default).
struct QrStatus {
  bool active = false;
  int listedState = 0;
  uint8_t backendOptions = 0;
  uint8_t instanceKey[4] = {};
  bool stateChangePending = false;
  int pendingChallenges = 0;
};
QrStatus QrGetStatus(QrRecord* record);

}  // namespace OnlineSvc
