// NET::IOnlineServiceLink: what the service matchmaker needs of the online
// service's system object, and nothing more: identities, the hosted
// session's server keys, the server list, NAT-negotiation cookies and
// negotiation, the raw datagrams that belong to the service, and the
// connection errors it reports. The online-service client sits above this
// layer and implements it with an adapter; tests use a fake.
#pragma once

#include <cstdint>

#include "gamelib/net/transport/UGNetAddress.h"

class CKD_Profile;

namespace NET {

class IServerRecord;

// What the matchmaker reads of a game profile.
struct NetProfileIdentity {
  uint64_t identity = 0;     // two profiles of one user have the same value
  int32_t onlineStatus = 0;  // negative: may play online
  int32_t controller = 0;
  const char* name = "";     // narrow text; the first 32 characters make the nick
};

class IOnlineServiceLink {
 public:
  virtual ~IOnlineServiceLink() = default;

  // ---- identity
  virtual bool ReadProfile(const CKD_Profile* profile, NetProfileIdentity* out) const = 0;
  virtual uint64_t GetMachineId() const = 0;
  virtual uint64_t GetProfileId() const = 0;
  // A login without a service account (never arbitrates).
  virtual bool IsMachineProfileId(uint64_t profileId) const = 0;
  virtual bool IsFullLogin() const = 0;
  virtual bool IsServiceAvailable() const = 0;
  virtual const char* GetGameName() const = 0;
  virtual int32_t GetGameVersion() const = 0;
  virtual uint32_t GetPublicIp() const = 0;
  // The UDP port of the game socket (a setting; 0 asks for any free port).
  virtual uint16_t GetGamePort() const = 0;

  // ---- hosting: server keys of the advertised session
  virtual void SetServerKeyInt(const char* key, int32_t value) = 0;
  virtual void SetServerKeyInt64(const char* key, uint64_t value) = 0;
  virtual void SetServerKeyString(const char* key, const char* value) = 0;
  virtual bool StartHosting(int socket, uint16_t port) = 0;
  virtual void StopHosting() = 0;

  // ---- browsing. Start answers false when busy or refused.
  virtual bool BrowsingRefresh() = 0;
  // 0 the list is ready, 1 busy, 2 failed (GetBrowseError tells why).
  virtual int BrowsingPoll() = 0;
  virtual uint32_t GetBrowseError() const = 0;
  virtual uint32_t GetServerCount() const = 0;
  virtual const IServerRecord* GetServer(uint32_t i) const = 0;
  virtual void BrowsingCancel() = 0;

  // ---- NAT negotiation
  virtual bool SendNatNegotiateCookie(const IServerRecord& host) = 0;
  // True once the cookie was sent (the cookie then in *cookie).
  virtual bool PollNatCookie(int32_t* cookie) = 0;
  // 0 started, 1 try again, 2 or 3 refused.
  virtual int NatNegotiateBegin(int32_t cookie, int socket) = 0;
  // Steps a running negotiation; true once it ended, with the result
  // (0 success, 1 to 3 time-out or refusal, other failure) and on success
  // the peer's address.
  virtual bool NatNegotiatePoll(int* result, UGNetAddress* peer) = 0;
  virtual void NatNegotiateThink() = 0;
  virtual void NatNegotiateFreeAll() = 0;

  // ---- datagrams on the game socket that are the service's
  virtual void ProcessQueryPacket(const UGNetAddress& from, const uint8_t* data, uint32_t length) = 0;
  virtual void ProcessNatPacket(const UGNetAddress& from, const uint8_t* data, uint32_t length) = 0;

  // ---- errors and reports
  // A connection error the service reported since the last call (its code
  // in *code): 0 and 4 generic, 1 another login, 2 cable; false: none.
  virtual bool TakeConnectionError(uint32_t* code) = 0;
  virtual void RequestUsageReport() = 0;
};

}  // namespace NET
