// OnlineSvc::COLS_MatchMakerLink: the matchmaker's view of the online
// service (NET::IOnlineServiceLink) over the system object, query reporting
// and NAT negotiation. It listens to the system for the results that come
// back through COLS_System::Update (server list, NAT cookie, forced
// logouts), registers the session's server keys the first time they are
// set, and gives the matchmaker the server list as IServerRecord entries
// that stay valid until the next refresh.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/IServerRecord.h"
#include "gamelib/onlineservices/COLS_System.h"
#include "libs/genericlib/IObject.h"

namespace OnlineSvc {

// One listed session as the matchmaker reads it (shares the list's record).
class COLS_ServerRecord : public NET::IServerRecord {
 public:
  explicit COLS_ServerRecord(SBServerPtr server) : m_server(std::move(server)) {}
  bool HasKey(const char* key) const override;
  const char* GetStringValue(const char* key, const char* fallback) const override;
  int32_t GetIntValue(const char* key, int32_t fallback) const override;
  float GetFloatValue(const char* key, float fallback) const override;
  bool HasPrivateAddress() const override;
  uint32_t GetPrivateAddress() const override;
  uint16_t GetPrivatePort() const override;
  uint32_t GetPublicAddress() const override;
  uint16_t GetPublicPort() const override;
  bool IsDirectlyQueryable() const override;

 private:
  SBServerPtr m_server;
};

class COLS_MatchMakerLink : public NET::IOnlineServiceLink, public IObject {
 public:
  // system: kept, not owned; gamePort: the online settings' game port.
  COLS_MatchMakerLink(COLS_System* system, uint16_t gamePort);
  ~COLS_MatchMakerLink() override;
  COLS_MatchMakerLink(const COLS_MatchMakerLink&) = delete;
  COLS_MatchMakerLink& operator=(const COLS_MatchMakerLink&) = delete;

  // Registers the hosted session's server keys up front (standard keys
  // under the service's ids, the rest numbered by the system); keys set
  // later without this are registered when first set.
  void RegisterSessionKeys();

  // IObject: the system's events.
  void OnEvent(IObject* sender, int32_t event, int32_t value) override;

  bool ReadProfile(const CKD_Profile* profile, NET::NetProfileIdentity* out) const override;
  uint64_t GetMachineId() const override;
  uint64_t GetProfileId() const override;
  bool IsMachineProfileId(uint64_t profileId) const override { return COLS_System::IsMachineProfileId(profileId); }
  bool IsFullLogin() const override;
  bool IsServiceAvailable() const override;
  const char* GetGameName() const override;
  int32_t GetGameVersion() const override;
  uint32_t GetPublicIp() const override;
  uint16_t GetGamePort() const override { return m_gamePort; }

  void SetServerKeyInt(const char* key, int32_t value) override;
  void SetServerKeyInt64(const char* key, uint64_t value) override;
  void SetServerKeyString(const char* key, const char* value) override;
  bool StartHosting(int socket, uint16_t port) override;
  void StopHosting() override;

  bool BrowsingRefresh() override;
  int BrowsingPoll() override;
  uint32_t GetBrowseError() const override { return m_browseError; }
  uint32_t GetServerCount() const override { return static_cast<uint32_t>(m_records.size()); }
  const NET::IServerRecord* GetServer(uint32_t i) const override;
  void BrowsingCancel() override;

  bool SendNatNegotiateCookie(const NET::IServerRecord& host) override;
  bool PollNatCookie(int32_t* cookie) override;
  int NatNegotiateBegin(int32_t cookie, int socket) override;
  bool NatNegotiatePoll(int* result, NET::UGNetAddress* peer) override;
  void NatNegotiateThink() override;
  void NatNegotiateFreeAll() override;

  void ProcessQueryPacket(const NET::UGNetAddress& from, const uint8_t* data, uint32_t length) override;
  void ProcessNatPacket(const NET::UGNetAddress& from, const uint8_t* data, uint32_t length) override;

  bool TakeConnectionError(uint32_t* code) override;
  void RequestUsageReport() override;

 private:
  enum BrowseState { kBrowseIdle, kBrowseBusy, kBrowseReady, kBrowseFailed };
  static void OnNatCompleted(int result, pl::Socket socket, const pl::SockAddrIn& remote, void* user);
  void EnsureKey(const char* key, int32_t type);

  COLS_System* m_system;
  uint16_t m_gamePort;
  mutable std::string m_nick;
  OlsServerList m_list;
  std::vector<std::unique_ptr<COLS_ServerRecord>> m_records;
  BrowseState m_browse = kBrowseIdle;
  uint32_t m_browseError = 0;
  bool m_cookiePending = false, m_cookieReady = false;
  int32_t m_cookie = 0;
  bool m_natRunning = false, m_natDone = false;
  uint32_t m_natCookie = 0;
  int m_natResult = 0;
  NET::UGNetAddress m_natPeer;
  std::deque<uint32_t> m_connectionErrors;
};

}  // namespace OnlineSvc
