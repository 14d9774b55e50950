// An in-process stand-in for the online service as the matchmaker sees
// it: one shared server list (FakeService) and one link per machine
// (FakeServiceLink) with its ids, the keys it advertises and switches for
// the failures a test wants (refused browse, slow browse, NAT paths).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/IServerRecord.h"

namespace NET {
namespace test {

// Holds server entries as text keys and lets several links advertise and browse them within one
// process. A link that hosts writes keys into its own entry and marks it listed; a link that
// browses calls BrowsingRefresh, polls until it gets 0, then reads the entries by index. The
// entries belong to FakeService and the links keep plain pointers to them, so the service must
// outlive its links. No lock guards the list, so links that share it must run on one thread.
class FakeServer : public IServerRecord {
 public:
  std::map<std::string, std::string> keys;
  uint32_t publicIp = 0x7F000001u;
  uint16_t publicPort = 0;
  bool hasPrivate = false;
  uint32_t privateIp = 0;
  uint16_t privatePort = 0;
  bool directlyQueryable = true;
  bool listed = false;

  bool HasKey(const char* key) const override { return keys.count(key) != 0; }
  const char* GetStringValue(const char* key, const char* fallback) const override {
    auto it = keys.find(key);
    // The pointer refers to the stored string and lasts until that key is changed or erased.
    return it == keys.end() ? fallback : it->second.c_str();
  }
  int32_t GetIntValue(const char* key, int32_t fallback) const override {
    auto it = keys.find(key);
    // The fallback covers only a missing key: text without leading digits, such as abc, gives 0,
    // and 12abc gives 12.
    return it == keys.end() ? fallback : static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
  }
  float GetFloatValue(const char* key, float fallback) const override {
    auto it = keys.find(key);
    return it == keys.end() ? fallback : std::strtof(it->second.c_str(), nullptr);
  }
  bool HasPrivateAddress() const override { return hasPrivate; }
  uint32_t GetPrivateAddress() const override { return privateIp; }
  uint16_t GetPrivatePort() const override { return privatePort; }
  uint32_t GetPublicAddress() const override { return publicIp; }
  uint16_t GetPublicPort() const override { return publicPort; }
  bool IsDirectlyQueryable() const override { return directlyQueryable; }
};

// The service's server list, shared by every link of a test.
struct FakeService {
  // Held by pointer so that references from Add, and the links' own pointers, survive growth of
  // the vector.
  std::vector<std::unique_ptr<FakeServer>> servers;
  FakeServer& Add() {
    servers.emplace_back(new FakeServer());
    return *servers.back();
  }
};

class FakeServiceLink : public IOnlineServiceLink {
 public:
  FakeServiceLink(FakeService& service, uint64_t machineId, const char* nick)
      : m_service(service), m_machineId(machineId), m_nick(nick) {}

  // ---- switches
  bool fullLogin = false;
  bool available = true;
  bool refuseBrowse = false;
  // Example: with 2, the first two polls after a refresh return 1 and the third returns 0 with the
  // list filled.
  int browseBusyPolls = 0;  // polls answered "busy" before the list is ready
  bool refuseCookie = false;
  int natResult = 0;        // the negotiation's result
  uint32_t publicIp = 0x0A000001u;
  int32_t onlineStatus = -1;
  int32_t controller = 0;
  uint64_t profileId = 0;   // 0: the machine id
  // Handed out oldest first, one for each TakeConnectionError call.
  std::vector<uint32_t> connectionErrors;
  int usageReports = 0;
  int queryPackets = 0;
  int natPackets = 0;
  UGNetAddress natPeer;     // what the negotiation finds

  // This machine's entry in the shared list, null until a key is set or hosting starts. The
  // service owns it.
  FakeServer* hosted = nullptr;

  bool ReadProfile(const CKD_Profile*, NetProfileIdentity* out) const override {
    out->identity = m_machineId;
    out->onlineStatus = onlineStatus;
    out->controller = controller;
    // Points into m_nick, so the name is valid only as long as this link. The profile argument is
    // ignored.
    out->name = m_nick.c_str();
    return true;
  }
  uint64_t GetMachineId() const override { return m_machineId; }
  uint64_t GetProfileId() const override { return profileId ? profileId : m_machineId; }
  // Under a full login no id counts as a machine profile id, not even this link's own.
  bool IsMachineProfileId(uint64_t id) const override { return !fullLogin && id == GetProfileId(); }
  bool IsFullLogin() const override { return fullLogin; }
  bool IsServiceAvailable() const override { return available; }
  const char* GetGameName() const override { return "testgame"; }
  int32_t GetGameVersion() const override { return 7; }
  uint32_t GetPublicIp() const override { return publicIp; }
  uint16_t GetGamePort() const override { return 0; }

  void SetServerKeyInt(const char* key, int32_t value) override { Hosted().keys[key] = std::to_string(value); }
  void SetServerKeyInt64(const char* key, uint64_t value) override {
    char text[24];
    // Stored as hex without a prefix, 255 as ff, whereas GetIntValue parses base ten, so read such
    // a key back as text. Sixteen digits and the terminator fit in the 24 bytes.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    Hosted().keys[key] = text;
  }
  void SetServerKeyString(const char* key, const char* value) override { Hosted().keys[key] = value ? value : ""; }
  bool StartHosting(int, uint16_t port) override {
    // Reuses the entry that earlier key calls may have created, so keys set before hosting are
    // kept.
    Hosted().publicPort = port;
    Hosted().listed = true;
    return true;
  }
  void StopHosting() override {
    // Only hides the entry from later browses. Its keys stay, and hosting again lists the same
    // entry.
    if (hosted) hosted->listed = false;
  }

  bool BrowsingRefresh() override {
    // A refusal leaves the previous list and poll count as they were.
    if (refuseBrowse) return false;
    m_polls = 0;
    m_list.clear();
    return true;
  }
  int BrowsingPoll() override {
    // The count rises on each poll and restarts only in BrowsingRefresh, so polls after the ready
    // one rebuild the list rather than report busy again.
    if (m_polls++ < browseBusyPolls) return 1;
    m_list.clear();
    for (auto& s : m_service.servers) {
      // Takes pointers to live entries, so later key changes show through. The link's own hosted
      // entry is not filtered out.
      if (s->listed) m_list.push_back(s.get());
    }
    return 0;
  }
  uint32_t GetBrowseError() const override { return 0x8000000u; }
  uint32_t GetServerCount() const override { return static_cast<uint32_t>(m_list.size()); }
  // An index past the end gives null, as does any index before a poll has filled the list.
  const IServerRecord* GetServer(uint32_t i) const override { return i < m_list.size() ? m_list[i] : nullptr; }
  void BrowsingCancel() override {}

  bool SendNatNegotiateCookie(const IServerRecord&) override { return !refuseCookie; }
  bool PollNatCookie(int32_t* cookie) override {
    *cookie = 1234;
    return true;
  }
  int NatNegotiateBegin(int32_t, int) override { return 0; }
  bool NatNegotiatePoll(int* result, UGNetAddress* peer) override {
    *result = natResult;
    *peer = natPeer;
    return true;
  }
  void NatNegotiateThink() override {}
  void NatNegotiateFreeAll() override {}
  void ProcessQueryPacket(const UGNetAddress&, const uint8_t*, uint32_t) override { ++queryPackets; }
  void ProcessNatPacket(const UGNetAddress&, const uint8_t*, uint32_t) override { ++natPackets; }
  bool TakeConnectionError(uint32_t* code) override {
    // With nothing queued, code is left untouched.
    if (connectionErrors.empty()) return false;
    *code = connectionErrors.front();
    connectionErrors.erase(connectionErrors.begin());
    return true;
  }
  void RequestUsageReport() override { ++usageReports; }

 private:
  FakeServer& Hosted() {
    // Creates the entry on first use but leaves it unlisted, so browsers do not see it until
    // StartHosting.
    if (!hosted) hosted = &m_service.Add();
    return *hosted;
  }

  FakeService& m_service;
  uint64_t m_machineId;
  std::string m_nick;
  int m_polls = 0;
  std::vector<const IServerRecord*> m_list;
};

}  // namespace test
}  // namespace NET
