// The project's stand-in online service: a loopback-only server that
// answers what the game's online-services client sends, so that the client
// can be run and tested without the real service. It keeps a state folder
// (accounts, keys, the TLS authority), answers the availability datagram
// with a configured status, and serves HTTPS (TLS 1.2 or later, one request
// per connection) for the authentication, competition and storage services
// and the usage report (StandInStats.h: sessions, reports and ratings).
//
// Accounts keep the nick, the e-mail and the MD5 digest of the password,
// never the password. The presence service (StandInPresence.h) logs the
// same accounts in over its own TCP port. A login decrypts the password block with the
// service's 1024-bit RSA key, checks it, and issues a certificate with a
// fresh peer key pair, signed with that key. The certificate's strings are
// "profilenick", "uniquenick" and "cdkeyhash" (this stand-in, which is not
// told the game key, sends 32 zeros).
#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pl/net.h"

namespace pl {
struct TlsServer;
}

namespace standin {
class StandInPresence;
class StandInMaster;
class StandInServerList;
class StandInNatNeg;
class StandInStats;
}

namespace standin {

enum AvailabilityStatus : uint32_t { kStandInAvailable = 0, kStandInUnavailable = 1, kStandInTemporarily = 2 };

struct StandInConfig {
  std::string stateDir;
  std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
  uint16_t httpsPort = 0;                 // 0: any free port
  uint16_t availabilityPort = 0;
  uint16_t presencePort = 0;
  uint16_t masterPort = 0;
  uint16_t listPort = 0;
  // The per-game key the master checks proofs with and the list server
  // enciphers with (the game's default unless configured).
  std::string gameSecretKey;
  uint32_t availabilityStatus = kStandInAvailable;
};

struct StandInAccount {
  std::string nick, email, passwordMd5Hex;
  int32_t profileId = 0;
};

class OnlineStandIn {
 public:
  explicit OnlineStandIn(StandInConfig config);
  ~OnlineStandIn();
  OnlineStandIn(const OnlineStandIn&) = delete;
  OnlineStandIn& operator=(const OnlineStandIn&) = delete;

  // Creates keys and the authority at first start, binds, starts serving.
  // False with Error() set on failure.
  bool Start();
  void Stop();
  const std::string& Error() const { return m_error; }

  uint16_t HttpsPort() const { return m_httpsPort; }
  uint16_t AvailabilityPort() const { return m_availPort; }
  uint16_t PresencePort() const;
  // The presence service, running once Start succeeded.
  StandInPresence& Presence() { return *m_presence; }
  StandInMaster& Master() { return *m_master; }
  StandInServerList& ServerList() { return *m_list; }
  StandInNatNeg& NatNeg() { return *m_natneg; }
  // The competition and storage services, running once Start succeeded.
  StandInStats& Stats() { return *m_stats; }
  // A login ticket for the profile as the presence service issues them, for
  // tests and tools that reach the storage service without a presence login.
  std::string IssueLoginTicket(int32_t profileId);
  // The profile id of an account (0 when there is none).
  int32_t ProfileIdOf(const std::string& nick);
  void SetAvailabilityStatus(uint32_t status) { m_status = status; }

  bool AddAccount(const std::string& nick, const std::string& email, const std::string& password);
  // The settings a copy of the game uses to reach this service.
  std::string ClientSettingsText() const;
  // The master, list and NAT-negotiation part of it.
  std::string ListingSettingsText() const;
  bool WriteClientSettings(const std::string& path) const;

  std::string CaFile() const { return m_config.stateDir + "/ca.pem"; }
  int UsageReports() const { return m_usageReports; }
  int Logins() const { return m_logins; }

 private:
  bool LoadOrMakeKeys();
  bool LoadAccounts();
  bool SaveAccounts();
  void ServeAvailability();
  void ServeHttps();
  void ServeConnection(pl::Socket c);
  std::string Handle(const std::string& method, const std::string& path, const std::string& body);
  std::string LoginProfile(const std::string& body);

  StandInConfig m_config;
  std::string m_error;
  std::vector<uint8_t> m_keyN, m_keyE, m_keyD;
  std::mutex m_lock;
  std::vector<StandInAccount> m_accounts;
  pl::Socket m_udp = pl::kInvalidSocket;
  pl::Socket m_tcp = pl::kInvalidSocket;
  uint16_t m_httpsPort = 0, m_availPort = 0;
  std::atomic<uint32_t> m_status{0};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_usageReports{0}, m_logins{0};
  pl::TlsServer* m_tls = nullptr;
  std::unique_ptr<StandInPresence> m_presence;
  std::unique_ptr<StandInMaster> m_master;
  std::unique_ptr<StandInServerList> m_list;
  std::unique_ptr<StandInNatNeg> m_natneg;
  std::unique_ptr<StandInStats> m_stats;
  std::thread m_udpThread, m_tcpThread;
};

}  // namespace standin
