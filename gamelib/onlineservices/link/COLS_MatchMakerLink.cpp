/*
 * Passes the matchmaker's calls on to the online-service system and turns results that arrive
 * later into state the matchmaker polls. A browse or cookie request sets a waiting state, OnEvent
 * completes it when the system reports back, and the poll methods read the outcome. NAT
 * negotiation takes the same path through the static callback OnNatCompleted instead of an event.
 * Connection errors are queued until they are taken one at a time. This state sits in plain
 * members without a lock, so calls, events and callbacks have to come from one thread.
 */
#include "gamelib/onlineservices/link/COLS_MatchMakerLink.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"

namespace OnlineSvc {

namespace {

// The service's own key ids; every other key is numbered by the system.
struct LinkStandardKey {
  const char* name;
  int32_t id;
};
// EnsureKey searches this table by name. "mapname" is found and registered under kQrKeyMapname,
// while "xmode" is not listed and so gets its number from the system.
constexpr LinkStandardKey kLinkStandardKeys[] = {
    {"hostname", kQrKeyHostname},     {"gamename", kQrKeyGamename},     {"gamever", kQrKeyGamever},
    {"mapname", kQrKeyMapname},       {"gametype", kQrKeyGametype},     {"numplayers", kQrKeyNumplayers},
    {"numteams", kQrKeyNumteams},     {"maxplayers", kQrKeyMaxplayers}, {"gamemode", kQrKeyGamemode},
};

// What the matchmaker reports when a browse fails.
constexpr uint32_t kLinkBrowseFailed = 0x8000000u;

}  // namespace

bool COLS_ServerRecord::HasKey(const char* key) const { return key && m_server && m_server->Find(key) != nullptr; }
const char* COLS_ServerRecord::GetStringValue(const char* key, const char* fallback) const {
  return ServerGetStringValue(m_server.get(), key, fallback);
}
int32_t COLS_ServerRecord::GetIntValue(const char* key, int32_t fallback) const {
  return ServerGetIntValue(m_server.get(), key, fallback);
}
float COLS_ServerRecord::GetFloatValue(const char* key, float fallback) const {
  return static_cast<float>(ServerGetFloatValue(m_server.get(), key, fallback));
}
bool COLS_ServerRecord::HasPrivateAddress() const { return ServerHasPrivateAddress(m_server.get()); }
uint32_t COLS_ServerRecord::GetPrivateAddress() const { return ServerGetPrivateAddress(m_server.get()); }
uint16_t COLS_ServerRecord::GetPrivatePort() const { return ServerGetPrivatePort(m_server.get()); }
uint32_t COLS_ServerRecord::GetPublicAddress() const { return ServerGetPublicAddress(m_server.get()); }
uint16_t COLS_ServerRecord::GetPublicPort() const { return ServerGetPublicPort(m_server.get()); }
bool COLS_ServerRecord::IsDirectlyQueryable() const { return ServerIsDirectlyQueryable(m_server.get()); }

COLS_MatchMakerLink::COLS_MatchMakerLink(COLS_System* system, uint16_t gamePort)
    : m_system(system), m_gamePort(gamePort) {
  // Events arrive from here until the destructor unregisters the link, so the link must stay at
  // one address; copying is deleted.
  if (m_system) m_system->AddListener(this);
}

COLS_MatchMakerLink::~COLS_MatchMakerLink() {
  // The negotiation holds this link as its user pointer, so it has to end before the link's memory
  // goes.
  if (m_natRunning) OnlineSvc::NatNegotiateCancel(m_natCookie);
  // The system may have gone before the link. The pointer is followed only while it is still the
  // current instance.
  if (m_system && COLS_System::GetInstance() == m_system) m_system->RemoveListener(this);
}

void COLS_MatchMakerLink::OnEvent(IObject*, int32_t event, int32_t value) {
  switch (event) {
    case kOlsEventServerList:
      // A list that comes after BrowsingCancel finds the state idle and is ignored.
      if (m_browse != kBrowseBusy) break;
      m_records.clear();
      // Null entries are left out, so record indices can differ from those of m_list: five entries
      // with one null give four records, numbered 0 to 3.
      for (const SBServerPtr& s : m_list)
        if (s) m_records.emplace_back(new COLS_ServerRecord(s));
      m_browse = kBrowseReady;
      break;
    case kOlsEventCookieSent:
      // Only a requested cookie is taken; a second event for the same request finds the flag
      // cleared and is dropped.
      if (!m_cookiePending) break;
      m_cookiePending = false;
      m_cookieReady = true;
      m_cookie = value;
      break;
    case kOlsEventError: {
      const OlsError e = m_system->GetLastError();
      // The event does not tell which operation failed, so an error of whatever category ends a
      // browse that is under way.
      if (m_browse == kBrowseBusy) {
        m_browse = kBrowseFailed;
        m_browseError = kLinkBrowseFailed;
      }
      // A connection lost while playing: the matchmaker ends the session.
      // Login and browse failures are not the session's.
      if (e.category == kOlsErrorConnection) m_connectionErrors.push_back(static_cast<uint32_t>(e.code));
      break;
    }
    default:
      break;
  }
}

bool COLS_MatchMakerLink::ReadProfile(const CKD_Profile* profile, NET::NetProfileIdentity* out) const {
  if (!profile || !out || !m_system) return false;
  const auto* pc = dynamic_cast<const CKD_PCProfile*>(profile);
  // out->name only points into m_nick, so the string must outlive this call. The next ReadProfile
  // overwrites it, and a caller that keeps the name longer has to copy it. A profile of another
  // type, or one with an empty nickname, reads as "Player".
  m_nick = pc && pc->GetNickname()[0] ? pc->GetNickname() : "Player";
  out->identity = m_system->GetProfileId();
  // Only a logged-in machine may play online (negative: allowed).
  out->onlineStatus = m_system->GetState() == kOlsLoggedIn ? -1 : 0;
  out->controller = 0;
  out->name = m_nick.c_str();
  return true;
}

uint64_t COLS_MatchMakerLink::GetMachineId() const { return m_system ? m_system->GetMachineId() : 0; }
uint64_t COLS_MatchMakerLink::GetProfileId() const { return m_system ? m_system->GetProfileId() : 0; }
bool COLS_MatchMakerLink::IsFullLogin() const { return m_system && m_system->IsFullLogin(); }
bool COLS_MatchMakerLink::IsServiceAvailable() const { return m_system && m_system->IsServiceAvailable(); }
const char* COLS_MatchMakerLink::GetGameName() const { return m_system ? m_system->GetGameName() : ""; }
int32_t COLS_MatchMakerLink::GetGameVersion() const {
  return m_system ? static_cast<int32_t>(m_system->GetGameVersion()) : 0;
}
uint32_t COLS_MatchMakerLink::GetPublicIp() const { return m_system ? m_system->GetPublicIp() : 0; }

void COLS_MatchMakerLink::EnsureKey(const char* key, int32_t type) {
  // An id of 0 or more means the key is already registered. It is then left alone, so the type
  // given at the first registration stays even if a later setter asks for another.
  if (!m_system || !key || m_system->GetServerKeyId(key) >= 0) return;
  for (const LinkStandardKey& k : kLinkStandardKeys) {
    if (std::strcmp(k.name, key) == 0) {
      m_system->RegisterServerKey(k.id, key, type);
      return;
    }
  }
  m_system->RegisterCustomServerKey(key, type);
}

void COLS_MatchMakerLink::RegisterSessionKeys() {
  static const struct {
    const char* name;
    int32_t type;
  } kLinkSessionKeys[] = {
      {"hostname", kOlsKeyString}, {"gamename", kOlsKeyString}, {"gamever", kOlsKeyInt},
      {"mapname", kOlsKeyString},  {"gametype", kOlsKeyInt},    {"numplayers", kOlsKeyInt},
      {"numteams", kOlsKeyInt},    {"maxplayers", kOlsKeyInt},  {"gamemode", kOlsKeyString},
      {"xmode", kOlsKeyString},    {"hostuid", kOlsKeyInt64},   {"roomtime", kOlsKeyInt64},
      {"joinprog", kOlsKeyInt},    {"usestats", kOlsKeyInt},
  };
  // Registering here fixes each key's type before the setters run. A type in the table should
  // therefore match the setter used for that key, as int64 does for "hostuid" with
  // SetServerKeyInt64.
  for (const auto& k : kLinkSessionKeys) EnsureKey(k.name, k.type);
}

void COLS_MatchMakerLink::SetServerKeyInt(const char* key, int32_t value) {
  EnsureKey(key, kOlsKeyInt);
  if (m_system && key) m_system->SetServerKeyInt(key, value);
}

void COLS_MatchMakerLink::SetServerKeyInt64(const char* key, uint64_t value) {
  EnsureKey(key, kOlsKeyInt64);
  // The cast keeps the 64 bits but not the sign: a value of 0xFFFFFFFFFFFFFFFF is passed on as -1.
  if (m_system && key) m_system->SetServerKeyInt64(key, static_cast<int64_t>(value));
}

void COLS_MatchMakerLink::SetServerKeyString(const char* key, const char* value) {
  EnsureKey(key, kOlsKeyString);
  if (m_system && key) m_system->SetServerKeyString(key, value ? value : "");
}

bool COLS_MatchMakerLink::StartHosting(int socket, uint16_t port) {
  // The test relies on the order of the state values: a state numbered below kOlsLoggedIn refuses
  // hosting, and later ones allow it.
  if (!m_system || m_system->GetState() < kOlsLoggedIn) return false;
  // The port the session is reached on is advertised with the keys.
  m_system->StartHosting(socket, port);
  // True means only that hosting is not in its error state right after the call.
  return m_system->GetHostingState() != kOlsHostingStoppedOnError;
}

void COLS_MatchMakerLink::StopHosting() {
  if (m_system) m_system->StopHosting();
}

bool COLS_MatchMakerLink::BrowsingRefresh() {
  if (!m_system || m_browse == kBrowseBusy) return false;
  // The system gets the address of m_list, and OnEvent reads the list once the server-list event
  // arrives.
  if (m_system->BrowsingRefresh(&m_list) != kOlsStarted) return false;
  // Pointers from GetServer end here. Clearing waits until the refresh has started, so a refused
  // one leaves the earlier records and their state usable.
  m_records.clear();
  m_browse = kBrowseBusy;
  m_browseError = 0;
  return true;
}

// Returns 0 when the list is ready, 1 while waiting and 2 on failure. Polling with no browse
// started, or after a cancel, counts as a failure, so a polling loop cannot wait forever on an
// idle link.
int COLS_MatchMakerLink::BrowsingPoll() {
  switch (m_browse) {
    case kBrowseReady:
      return 0;
    case kBrowseBusy:
      return 1;
    case kBrowseFailed:
      return 2;
    default:
      m_browseError = kLinkBrowseFailed;
      return 2;
  }
}

const NET::IServerRecord* COLS_MatchMakerLink::GetServer(uint32_t i) const {
  return i < m_records.size() ? m_records[i].get() : nullptr;
}

void COLS_MatchMakerLink::BrowsingCancel() {
  if (m_system && m_browse == kBrowseBusy) m_system->BrowsingCancel();
  // Going idle makes OnEvent ignore a late list. Records of a browse that was already ready are
  // kept and can still be read.
  m_browse = kBrowseIdle;
}

bool COLS_MatchMakerLink::SendNatNegotiateCookie(const NET::IServerRecord& host) {
  if (!m_system) return false;
  // An unread cookie from an earlier request is discarded first, so PollNatCookie cannot hand it
  // out as the answer to this one.
  m_cookieReady = false;
  if (m_system->SendNatNegotiateCookie(host.GetPublicAddress(), host.GetPublicPort()) != kOlsStarted) return false;
  m_cookiePending = true;
  return true;
}

bool COLS_MatchMakerLink::PollNatCookie(int32_t* cookie) {
  if (!m_cookieReady) return false;
  if (cookie) *cookie = m_cookie;
  // A cookie is handed out once: the next poll returns false until another arrives. A null pointer
  // also uses it up.
  m_cookieReady = false;
  return true;
}

void COLS_MatchMakerLink::OnNatCompleted(int result, pl::Socket, const pl::SockAddrIn& remote, void* user) {
  // The user pointer is the link that NatNegotiateBegin passed in. The peer address is stored
  // whatever the result, so the result has to be checked before the address is used.
  auto* self = static_cast<COLS_MatchMakerLink*>(user);
  self->m_natRunning = false;
  self->m_natDone = true;
  self->m_natResult = result;
  self->m_natPeer.SetAddress(remote);
}

int COLS_MatchMakerLink::NatNegotiateBegin(int32_t cookie, int socket) {
  // Cleared before the start so that a poll cannot return the previous negotiation's result.
  m_natDone = false;
  m_natCookie = static_cast<uint32_t>(cookie);
  // The joining side relays the cookie: client index 0.
  const int r = OnlineSvc::NatNegotiateBegin(socket, m_natCookie, 0, nullptr, &OnNatCompleted, this);
  // A start that fails leaves nothing running, so the destructor has nothing to cancel.
  m_natRunning = r == kNatBeginOk;
  return r;
}

bool COLS_MatchMakerLink::NatNegotiatePoll(int* result, NET::UGNetAddress* peer) {
  // Unlike the cookie, the result is not used up: repeated polls return the same result and peer
  // until the next NatNegotiateBegin.
  if (!m_natDone) return false;
  if (result) *result = m_natResult;
  if (peer) *peer = m_natPeer;
  return true;
}

void COLS_MatchMakerLink::NatNegotiateThink() { OnlineSvc::NatNegotiateThink(); }

void COLS_MatchMakerLink::NatNegotiateFreeAll() {
  // Cleared so that the destructor does not cancel a negotiation that has already been freed.
  m_natRunning = false;
  OnlineSvc::NatNegotiateFreeAll();
}

void COLS_MatchMakerLink::ProcessQueryPacket(const NET::UGNetAddress& from, const uint8_t* data, uint32_t length) {
  if (data && length) QrProcessPacket(nullptr, data, length, *from.GetSockAddressInP());
}

void COLS_MatchMakerLink::ProcessNatPacket(const NET::UGNetAddress& from, const uint8_t* data, uint32_t length) {
  if (data && length) NatNegotiateProcessPacket(data, length, *from.GetSockAddressInP());
}

bool COLS_MatchMakerLink::TakeConnectionError(uint32_t* code) {
  if (m_connectionErrors.empty()) return false;
  // Oldest first, one per call: with two errors queued, two calls return true and the third false.
  // A null pointer still removes the entry.
  if (code) *code = m_connectionErrors.front();
  m_connectionErrors.pop_front();
  return true;
}

void COLS_MatchMakerLink::RequestUsageReport() {
  if (m_system) m_system->RequestUsageReport();
}

}  // namespace OnlineSvc
