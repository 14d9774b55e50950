/*
 * Runs one server-list search at a time and turns the records that fit into a host list. Start
 * asks the service for a refresh, Poll is then called until it stops answering busy, and Matches
 * filters the records by version, owner, match type, game type, free places and the query's own
 * entries. The query and the result location are kept as pointers, so both must stay valid until
 * the search ends.
 */
#include "gamelib/net/matchmaking/COLS_SessionSearch.h"

#include <cstring>
#include <new>

#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/IServerRecord.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

int COLS_SessionSearch::Start(const CNetSessionQueryFormatBase* query, uint32_t maxResults,
                              CNetHostListBase** result) {
  m_result = result;
  m_maxResults = maxResults;
  m_query = query;
  if (!m_link.IsServiceAvailable()) {
    m_error = MM_ERROR_SESSION;
    return START_FAILED;
  }
  if (m_state != 0 || !m_link.BrowsingRefresh()) {
    m_error = MM_ERROR_BROWSE_REFUSED;
    return START_FAILED;
  }
  m_state = 1;
  return START_OK;
}

int COLS_SessionSearch::Poll() {
  if (m_state != 1) return POLL_ERROR;
  const int r = m_link.BrowsingPoll();
  if (r == 1) return POLL_BUSY;
  // Success and failure alike return the search to idle, so a new Start is possible and a further
  // Poll is an error.
  m_state = 0;
  if (r != 0) {
    m_error = m_link.GetBrowseError();
    return POLL_ERROR;
  }
  CNetHostListBase* list = new (std::nothrow) CNetHostListBase();
  if (!list) {
    m_error = MM_ERROR_BROWSE_REFUSED;
    return POLL_ERROR;
  }
  const uint32_t n = m_link.GetServerCount();
  // The limit counts accepted hosts, not scanned records: with a limit of 2 and ten servers, the
  // scan goes on until two have matched.
  for (uint32_t i = 0; i < n && list->GetSize() < m_maxResults; ++i) {
    const IServerRecord* server = m_link.GetServer(i);
    if (!server || !Matches(*server)) continue;
    list->InsertHost(new (std::nothrow) COLS_NetHost(server));
  }
  if (m_result) {
    // The caller's previous list is deleted with its hosts, so *m_result must be null or a list
    // made with new, and old host pointers end here.
    delete *m_result;
    *m_result = list;
  } else {
    delete list;
  }
  return POLL_DONE;
}

void COLS_SessionSearch::Cancel() {
  if (m_state == 1) m_link.BrowsingCancel();
  m_state = 0;
}

void COLS_SessionSearch::Reset() {
  Cancel();
  m_error = 0;
}

bool COLS_SessionSearch::Matches(const IServerRecord& s) const {
  // Without a query nothing matches, and Poll then delivers an empty list.
  if (!m_query) return false;
  const CNetSessionQueryFormatBase& q = *m_query;
  if (!s.HasKey("gamever") || s.GetIntValue("gamever", 0) != m_link.GetGameVersion()) {
    if (s.HasKey("gamever")) {
      NetTrace("MatchSession failed cause current ver = %u, Found ver = %u\n",
               static_cast<uint32_t>(m_link.GetGameVersion()), static_cast<uint32_t>(s.GetIntValue("gamever", 0)));
    }
    return false;
  }
  uint64_t hostUid = 0;
  if (!s.HasKey("hostuid") || !COLS_NetHost::ParseHex64(s.GetStringValue("hostuid", ""), &hostUid)) return false;
  if (hostUid == m_link.GetMachineId()) {
    NetTrace("Found a session created by myself. Skip it\n");
    return false;
  }
  if (!s.HasKey("xmode") || q.m_matchType != MATCH_STANDARD ||
      std::strcmp(s.GetStringValue("xmode", ""), "std") != 0) {
    return false;
  }
  if (!s.HasKey("gametype")) {
    NetTrace("Critical error. Impossible to match a game without a game mode. Check in createsession what happened\n");
    return false;
  }
  const int32_t gameType = s.GetIntValue("gametype", -1);
  if (gameType != q.m_gameType) {
    NetTrace("Game mode not match (%d-%d)\n", gameType, q.m_gameType);
    return false;
  }
  if (!s.HasKey("gamemode") || !s.HasKey("joinprog")) return false;
  if (std::strcmp(s.GetStringValue("gamemode", ""), "openplaying") == 0 && s.GetIntValue("joinprog", 0) == 0) {
    NetTrace("\nGame Started JoinInProgress not allowed, discard result\n");
    return false;
  }
  if (!s.HasKey("maxplayers")) return false;
  const int32_t maxPlayers = s.GetIntValue("maxplayers", 0);
  // A query limit of 0 means no limit; a limit of 8 accepts a session for 8 and refuses one for
  // 12.
  if (q.m_maxPlayers > 0 && int64_t(q.m_maxPlayers) < maxPlayers) return false;
  // Full sessions drop out here: 7 of 8 passes, 8 of 8 does not.
  if (!s.HasKey("numplayers") || s.GetIntValue("numplayers", 0) >= maxPlayers) return false;
  for (uint32_t i = 0; i < q.GetCount(); ++i) {
    const auto& e = q.GetEntry(i);
    if (!e.name) return false;
    NetAttribute found;
    switch (e.value.GetType()) {
      case NetAttribute::INT32:
        // The key's presence is not tested here, so a missing one reaches the comparison as the
        // default, -1.
        found.SetInt(s.GetIntValue(e.name, -1));
        break;
      case NetAttribute::INT64: {
        // Bad text leaves v untouched, so it reads as all ones, the same value as the default for
        // a missing key; as a signed number both are -1.
        uint64_t v = ~uint64_t(0);
        COLS_NetHost::ParseHex64(s.GetStringValue(e.name, "0xffffffffffffffff"), &v);
        found.SetInt64(static_cast<int64_t>(v));
        break;
      }
      case NetAttribute::FLOAT:
        found.SetFloat(s.GetFloatValue(e.name, -1.0f));
        break;
      case NetAttribute::STRING:
        found.SetString(s.GetStringValue(e.name, ""));
        break;
      default:
        return false;
    }
    // The query may bring its own comparison; one without it, or of another type, gets
    // DefaultCompare. A single refused entry drops the record.
    const auto* service = dynamic_cast<const COLS_NetSessionQueryFormat*>(&q);
    const COLS_NetSessionQueryFormat::Compare compare =
        service && service->m_compare ? service->m_compare : &COLS_NetSessionQueryFormat::DefaultCompare;
    CNetProperty wanted;
    wanted.name = e.name;
    wanted.attribute = &e.value;
    if (!compare(wanted, found)) return false;
  }
  return true;
}

}  // namespace NET
