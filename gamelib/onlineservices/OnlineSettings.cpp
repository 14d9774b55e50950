#include "gamelib/onlineservices/OnlineSettings.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "gamelib/files/IniFile.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/storage/StorageService.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/pt2/Pt2.h"
#include "pl/file.h"

namespace OnlineSvc {
namespace {

bool OnlineGetString(CKD_IniFile& ini, const char* section, const char* key, std::string* out) {
  std::vector<char> buf(1024);
  if (!ini.GetString(section, key, buf.data(), static_cast<int>(buf.size()))) return false;
  *out = buf.data();
  return true;
}

// A host name: letters, digits, dots and hyphens only, so that nothing
// else can be slipped into a URL.
bool OnlineIsHostName(const std::string& h) {
  if (h.empty() || h.size() > 253) return false;
  for (char c : h)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  return true;
}

void OnlineReadEndpoint(CKD_IniFile& ini, const char* section, OnlineEndpoint* e) {
  std::string host;
  if (OnlineGetString(ini, section, "Host", &host) && OnlineIsHostName(host)) e->host = host;
  unsigned port = 0;
  if (ini.GetUInt(section, "Port", &port) && port > 0 && port < 65536) e->port = static_cast<uint16_t>(port);
}

std::string OnlineHttpsUrl(const std::string& host, uint16_t port, const char* path) {
  std::string url("https://");
  url += host;
  if (port && port != 443) url.append(":").append(std::to_string(port));
  return url + path;
}

}  // namespace

bool OnlineSettings::LoadFromMemory(const std::string& text) {
  CKD_IniFile ini;
  if (!ini.LoadFromMemory(text.data(), text.size())) return false;
  std::string v;
  if (OnlineGetString(ini, "Service", "Domain", &v) && OnlineIsHostName(v)) domain = v;
  if (OnlineGetString(ini, "Service", "CAFile", &v)) caFile = v;
  if (OnlineGetString(ini, "Service", "ServiceKeyModulus", &v)) serviceKeyModulusHex = v;
  if (OnlineGetString(ini, "Service", "ServiceKeyExponent", &v)) serviceKeyExponentHex = v;
  OnlineReadEndpoint(ini, "Availability", &availability);
  OnlineReadEndpoint(ini, "Auth", &auth);
  OnlineReadEndpoint(ini, "UsageReport", &usageReport);
  OnlineReadEndpoint(ini, "Competition", &competition);
  OnlineReadEndpoint(ini, "Storage", &storage);
  OnlineReadEndpoint(ini, "Presence", &presence);
  unsigned first = 0, last = 0;
  if (ini.GetUInt("Presence", "PeerPortFirst", &first) && ini.GetUInt("Presence", "PeerPortLast", &last) &&
      first > 0 && first <= last && last < 65536) {
    peerPortFirst = static_cast<uint16_t>(first);
    peerPortLast = static_cast<uint16_t>(last);
  }
  OnlineReadEndpoint(ini, "Master", &master);
  OnlineReadEndpoint(ini, "ServerList", &serverList);
  for (int i = 0; i < 3; ++i) {
    const std::string key = "Host" + std::to_string(i + 1);
    if (OnlineGetString(ini, "NatNeg", key.c_str(), &v) && OnlineIsHostName(v)) natNegHosts[i] = v;
    const std::string portKey = "Port" + std::to_string(i + 1);
    unsigned natPort = 0;
    if (ini.GetUInt("NatNeg", portKey.c_str(), &natPort) && natPort > 0 && natPort < 65536)
      natNegPorts[i] = static_cast<uint16_t>(natPort);
  }
  if (OnlineGetString(ini, "Hosting", "AdvertisedAddress", &v)) {
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(v.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 && a < 256 && b < 256 && c < 256 &&
        d < 256)
      advertisedAddress = (a << 24) | (b << 16) | (c << 8) | d;
  }
  // Printable characters only: the key goes into the ciphers as it stands.
  if (OnlineGetString(ini, "Game", "SecretKey", &v) && !v.empty() && v.size() <= 6 &&
      v.find_first_of(" \t\r\n") == std::string::npos)
    gameSecretKey = v;
  // Digits only: a typo must not turn into "any port" (0).
  if (OnlineGetString(ini, "Game", "Port", &v) && !v.empty() && v.size() <= 5 &&
      v.find_first_not_of("0123456789") == std::string::npos && std::stoul(v) < 65536)
    gamePort = static_cast<uint16_t>(std::stoul(v));
  uint32_t countdown = 0;
  if (ini.GetUInt("Game", "LobbyCountdown", &countdown) && countdown >= kMinLobbyCountdown &&
      countdown <= kMaxLobbyCountdown)
    lobbyCountdownSeconds = countdown;
  uint32_t peerTimeout = 0;
  if (ini.GetUInt("Game", "PeerTimeout", &peerTimeout) && peerTimeout >= kDefaultPeerTimeout &&
      peerTimeout <= kMaxPeerTimeout)
    peerTimeoutSeconds = peerTimeout;
  if (OnlineGetString(ini, "PeerTransport", "Secret", &v) && v.size() == 32 &&
      v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
    peerSecret = v;
  return true;
}

bool OnlineSettings::Load(const std::string& path) {
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
  pl::FileClose(f);
  return LoadFromMemory(text);
}

std::string OnlineSettings::DefaultPath() {
  const std::string home = pl::UserDataHome();
  return home.empty() ? std::string() : home + "/Tavrigo/QRB09/OnlineService.ini";
}

std::string OnlineSettings::AuthUrl(const std::string& gameName) const {
  const std::string host = auth.host.empty() ? gameName + ".auth." + domain : auth.host;
  const std::string url = OnlineHttpsUrl(host, auth.port, "/AuthService/AuthService.asmx");
  return url.size() > 127 ? std::string() : url;
}

std::string OnlineSettings::UsageReportUrl() const {
  return OnlineHttpsUrl(usageReport.host.empty() ? "motd." + domain : usageReport.host, usageReport.port,
                        "/motd/motd.asp");
}

std::string OnlineSettings::CompetitionUrl(const std::string& gameName) const {
  return OnlineHttpsUrl(competition.host.empty() ? gameName + ".comp." + domain : competition.host, competition.port,
                        "/CompetitionService/CompetitionService.asmx");
}

std::string OnlineSettings::StorageUrl(const std::string& gameName) const {
  return OnlineHttpsUrl(storage.host.empty() ? gameName + ".storage." + domain : storage.host, storage.port,
                        "/StorageServer/StorageServer.asmx");
}

std::string OnlineSettings::AvailabilityHost(const std::string& gameName) const {
  return availability.host.empty() ? gameName + ".available." + domain : availability.host;
}

uint16_t OnlineSettings::AvailabilityPort() const { return availability.port ? availability.port : kAvailabilityPort; }

std::string OnlineSettings::PresenceHost() const {
  return presence.host.empty() ? "presence." + domain : presence.host;
}

uint16_t OnlineSettings::PresencePort() const { return presence.port ? presence.port : 29900; }

bool OnlineSettings::Apply(const std::string& gameName) const {
  PrsSetServer(PresenceHost(), PresencePort());
  QrSetMasterServer(domain, master.host, master.port);
  BrowserSetListServer(domain, serverList.host, serverList.port);
  NatNegSetServers(domain, natNegHosts, natNegPorts);
  SetAdvertisedAddress(advertisedAddress);
  // The session is announced at that address, so the game's socket must
  // be bound there to be reached at it (copies on one machine join each
  // other by the announced private address).
  if (advertisedAddress) NET::UGNetAddress::OverrideLocalAddress(advertisedAddress);
  PrsSetPeerPortRange(peerPortFirst, peerPortLast);
  pt2SetSharedSecret(peerSecret);
  HttpSetCaFile(caFile);
  AvailabilitySetEndpoint(AvailabilityHost(gameName), AvailabilityPort());
  UsageReportSetBaseUrl(UsageReportUrl());
  CompSetServiceUrl(CompetitionUrl(gameName));
  StorageSetServiceUrl(StorageUrl(gameName));
  bool ok = AuthSetServiceUrl(AuthUrl(gameName));
  if (!serviceKeyModulusHex.empty()) ok = AuthSetServicePublicKey(serviceKeyModulusHex, serviceKeyExponentHex) && ok;
  return ok;
}

}  // namespace OnlineSvc
