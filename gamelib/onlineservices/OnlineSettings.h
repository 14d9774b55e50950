// The online settings: where the online services are and how they are
// trusted, read from "OnlineService.ini" in the settings folder. Without
// the file every service name falls under a domain that never resolves, so
// an unconfigured game finds the service unreachable. Nothing secret is
// built in: the service's public key and the CA file come from here only.
//
//   [Service]      Domain, CAFile, ServiceKeyModulus (hex), ServiceKeyExponent (hex)
//   [Availability] Host, Port      (default <game>.available.<domain>, 27900)
//   [Auth]         Host, Port      (default <game>.auth.<domain>, 443)
//   [UsageReport]  Host, Port      (default motd.<domain>, 443)
//   [Competition]  Host, Port      (default <game>.comp.<domain>, 443)
//   [Storage]      Host, Port      (default <game>.storage.<domain>, 443)
//   [Presence]     Host, Port      (default presence.<domain>, 29900),
//                  PeerPortFirst, PeerPortLast (the buddies' UDP ports, 6500..6600)
//   [PeerTransport] Secret         (32 hex digits every peer shares; the
//                  default is kDefaultPeerSecret)
//   [Master]       Host, Port      (default <game>.master.<domain>, 27900)
//   [ServerList]   Host, Port      (default <game>.list.<domain>, 28910)
//   [NatNeg]       Host1, Host2, Host3, Port1, Port2, Port3
//                                  (default <game>.natneg<n>.<domain>, 27901)
//   [Hosting]      AdvertisedAddress (a dotted address announced in place of
//                  the machine's own, e.g. 127.0.0.1 for copies on one
//                  machine; the game's socket is bound there too)
//   [Game]         SecretKey       (the per-game key of the master and list
//                  servers, 6 characters; the default is kDefaultGameSecretKey),
//                  Port            (the UDP port of online play, kDefaultGamePort;
//                  0 takes any free port, so copies can share a machine),
//                  LobbyCountdown  (seconds from a lobby's second member, or
//                  from everybody's return after a race, to the automatic
//                  start when the player hosts: 5..600, default 20),
//                  PeerTimeout     (seconds a silent peer is waited for
//                  before it counts as gone: 9..600, default 9; machines
//                  whose frames may take longer, such as software rendering
//                  on a busy machine, set more)
//
// Values are host names and numbers, not URLs: every web service is
// reached over https.
#pragma once
#include <cstdint>
#include <string>

namespace OnlineSvc {

struct OnlineEndpoint {
  std::string host;  // empty: the default under the domain
  uint16_t port = 0;  // 0: the default
};

struct OnlineSettings {
  static constexpr const char* kDefaultDomain = "qrb09.invalid";
  std::string domain = kDefaultDomain;
  std::string caFile;
  std::string serviceKeyModulusHex;
  std::string serviceKeyExponentHex = "010001";
  OnlineEndpoint availability, auth, usageReport, competition, presence, storage;
  static constexpr const char* kDefaultPeerSecret = "5d1e0a7c93b24f68e1c7a0d94b3f2e85";
  std::string peerSecret = kDefaultPeerSecret;
  uint16_t peerPortFirst = 6500, peerPortLast = 6600;
  OnlineEndpoint master, serverList;
  std::string natNegHosts[3];
  uint16_t natNegPorts[3] = {};
  uint32_t advertisedAddress = 0;  // host order; 0: the machine's own
  static constexpr const char* kDefaultGameSecretKey = "Hq7Vd2";
  std::string gameSecretKey = kDefaultGameSecretKey;
  static constexpr uint16_t kDefaultGamePort = 33766;
  uint16_t gamePort = kDefaultGamePort;
  static constexpr uint32_t kDefaultLobbyCountdown = 20, kMinLobbyCountdown = 5, kMaxLobbyCountdown = 600;
  uint32_t lobbyCountdownSeconds = kDefaultLobbyCountdown;
  static constexpr uint32_t kDefaultPeerTimeout = 9, kMaxPeerTimeout = 600;
  uint32_t peerTimeoutSeconds = kDefaultPeerTimeout;

  // False when the text is not a settings file (the values stay as they were).
  bool LoadFromMemory(const std::string& text);
  bool Load(const std::string& path);
  // <settings folder>/OnlineService.ini
  static std::string DefaultPath();

  std::string AuthUrl(const std::string& gameName) const;
  std::string UsageReportUrl() const;
  std::string CompetitionUrl(const std::string& gameName) const;
  std::string StorageUrl(const std::string& gameName) const;
  std::string AvailabilityHost(const std::string& gameName) const;
  uint16_t AvailabilityPort() const;
  std::string PresenceHost() const;
  uint16_t PresencePort() const;

  // Hands the values to the modules: the HTTP engine's CA file, the
  // service key, the endpoints. False when a given key does not read.
  bool Apply(const std::string& gameName) const;
};

}  // namespace OnlineSvc
