/*
 * Advertises a hosted session as server keys and steps it through a small state machine. Host
 * writes the keys and requests a start, Leave requests a stop, and the next Update carries out the
 * request. InitConnectionData must come before that Update, since it supplies the socket and port
 * used to start hosting. A joiner instead copies its settings from the host's keys. Service errors
 * become a failure reason that Update reports until Reset clears it.
 */
#include "gamelib/net/matchmaking/COLS_Session.h"

#include <ctime>

#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

COLS_Session::COLS_Session(IOnlineServiceLink& link) : m_link(link), m_nat(link) {}

bool COLS_Session::IsStatsEnabled() const { return m_link.IsFullLogin(); }

// Stops hosting at once without waiting for Update. The socket and bound address are kept, so the
// session can host again without new connection data.
void COLS_Session::Reset() {
  m_link.StopHosting();
  m_hosting = HOSTING_NONE;
  m_matchType = MATCH_UNSET;
  m_joinInProgress = m_useStats = false;
  m_maxPlayers = 0;
  m_playerCount = 0;
  m_failureReason = 0;
}

bool COLS_Session::InitConnectionData(int socket, const UGNetAddress& local) {
  m_socket = socket;
  m_local = local;
  NetTrace("Session connection data: socket %d, address %08x:%d\n", socket, local.GetIP(), local.GetPort());
  if (local.GetPort() == 0) {
    NetTrace("Unable to bind a local address\n");
    return false;
  }
  return true;
}

void COLS_Session::Host(const CNetSessionCreateFormatBase& format) {
  m_joinInProgress = format.m_joinInProgress;
  m_link.SetServerKeyInt("joinprog", m_joinInProgress ? 1 : 0);
  const auto* service = dynamic_cast<const COLS_NetSessionCreateFormat*>(&format);
  m_useStats = service && service->m_useStats;
  if (m_useStats && !m_link.IsFullLogin()) {
    NetTrace("Create format asks for statistics but the login has none: statistics disabled\n");
    m_useStats = false;
  }
  m_link.SetServerKeyInt("usestats", m_useStats ? 1 : 0);
  ApplyCreateFormat(format);
  m_hosting = HOSTING_START;
}

void COLS_Session::ApplyCreateFormat(const CNetSessionCreateFormatBase& format) {
  m_link.SetServerKeyInt("maxplayers", static_cast<int32_t>(format.m_publicSlots));
  m_maxPlayers = format.m_publicSlots;
  m_playerCount = 0;
  m_matchType = format.m_matchType;
  // For MATCH_NONE no xmode key is written here, and a search refuses a record without one. Other
  // types are advertised as standard.
  if (m_matchType == MATCH_NONE) {
    NetTrace("invalid match type in create format\n");
  } else {
    if (m_matchType != MATCH_STANDARD) {
      NetTrace("Only standard matches are hosted on the online service: using a standard match\n");
      m_matchType = MATCH_STANDARD;
    }
    m_link.SetServerKeyString("xmode", "std");
  }
  m_link.SetServerKeyInt("gametype", format.m_gameType);
  m_link.SetServerKeyString("gamemode", "openwaiting");
  m_link.SetServerKeyString("gamename", m_link.GetGameName());
  m_link.SetServerKeyInt("numplayers", 0);
  m_link.SetServerKeyInt("numteams", 0);
  m_link.SetServerKeyInt("gamever", m_link.GetGameVersion());
  // A searching machine compares this id with its own to skip the session it created itself.
  m_link.SetServerKeyInt64("hostuid", m_link.GetMachineId());
  m_link.SetServerKeyInt64("roomtime", static_cast<uint64_t>(std::time(nullptr)));
  // The caller's entries go last, so one named like a key above is written after it.
  for (uint32_t i = 0; i < format.GetCount(); ++i) {
    const auto& e = format.GetEntry(i);
    WriteAttribute(e.name, e.value);
  }
}

void COLS_Session::WriteAttribute(const char* key, const NetAttribute& value) {
  if (!key) return;
  switch (value.GetType()) {
    case NetAttribute::INT32:
      m_link.SetServerKeyInt(key, value.GetInt());
      break;
    case NetAttribute::INT64:
      m_link.SetServerKeyInt64(key, static_cast<uint64_t>(value.GetInt64()));
      break;
    case NetAttribute::STRING:
      m_link.SetServerKeyString(key, value.GetString());
      break;
    // An attribute of another type, FLOAT among them, is traced and leaves its key unwritten.
    default:
      NetTrace("UNSUPPORTED ATTRIBUTE VALUE TYPE !!!\n");
      break;
  }
}

void COLS_Session::ArmNegotiator(int socket, const INetHost* host) {
  const auto* service = dynamic_cast<const COLS_NetHost*>(host);
  // A host of another type has no service record to offer, so the negotiator is armed with null.
  m_nat.Arm(socket, service ? service->GetServer() : nullptr);
}

void COLS_Session::Join(const INetHost& host) {
  m_maxPlayers = host.GetTotalPublicSlot();
  m_joinInProgress = host.GetUInt32("joinprog") != 0;
  m_useStats = host.GetUInt32("usestats") != 0;
  const int32_t type = host.GetMatchType();
  if (type == MATCH_NONE) NetTrace("INVALID MATCH TYPE\n");
  m_matchType = type == MATCH_STANDARD ? MATCH_STANDARD : MATCH_UNSET;
}

void COLS_Session::Leave() {
  // Nothing is stopped yet. A start still waiting is replaced, so the next Update stops without
  // having started.
  if (m_hosting != HOSTING_NONE) m_hosting = HOSTING_STOP;
}

void COLS_Session::StartGame() { m_link.SetServerKeyString("gamemode", "openplaying"); }
void COLS_Session::EndGame() { m_link.SetServerKeyString("gamemode", "openwaiting"); }

void COLS_Session::AddClientPlayers(const COLS_NetClient& client) {
  // Active and idle players both count. The client must report the same number when it is removed
  // as when it was added, or numplayers drifts: 3 players plus a client of 1 gives 4, and its
  // removal gives 3 again.
  m_playerCount += static_cast<int32_t>(client.GetNumPlayers());
  m_link.SetServerKeyInt("numplayers", m_playerCount);
}

void COLS_Session::RemoveClientPlayers(const COLS_NetClient& client) {
  m_playerCount -= static_cast<int32_t>(client.GetNumPlayers());
  m_link.SetServerKeyInt("numplayers", m_playerCount);
}

void COLS_Session::SetProperty(const CNetProperty& property) {
  if (property.attribute) WriteAttribute(property.name, *property.attribute);
}

int COLS_Session::Update() {
  uint32_t code = 0;
  // Takes errors until none is left; when several wait, the last one taken sets the reason.
  while (m_link.TakeConnectionError(&code)) {
    switch (code) {
      case 1:
        m_failureReason = 14;
        break;
      case 2:
        m_failureReason = 12;
        break;
      default:
        m_failureReason = 9;
        break;
    }
    NetTrace("Session: service connection error %u, reason %u\n", code, m_failureReason);
  }
  switch (m_hosting) {
    case HOSTING_START:
      // The state moves on before the attempt, so a refused start is not tried again by the next
      // Update.
      m_hosting = HOSTING_ON;
      if (!m_link.StartHosting(m_socket, m_local.GetPort())) {
        m_failureReason = 9;
        return -1;
      }
      break;
    case HOSTING_STOP:
      m_hosting = HOSTING_NONE;
      m_link.StopHosting();
      break;
    default:
      break;
  }
  if (m_nat.IsRunning()) m_link.NatNegotiateThink();
  return m_failureReason ? -1 : 0;
}

}  // namespace NET
