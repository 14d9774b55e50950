// NET::NetSessionSearch / NET::COLS_SessionSearch: a search of the online
// service's server list. Start asks the service for a fresh list; Poll
// answers busy until it is there, then filters it (version, own sessions,
// match and game type, running races, size, free room, the query's own
// keys) into a host list that the caller takes.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/net/matchmaking/NetSessionFormats.h"

namespace NET {

class IOnlineServiceLink;

class QRB_API NetSessionSearch {
 public:
  enum EPoll { POLL_DONE = 0, POLL_BUSY = 1, POLL_ERROR = 2 };
  enum EStart { START_OK = 1, START_FAILED = 2 };
  virtual ~NetSessionSearch() = default;
  virtual int Poll() = 0;
  virtual void Cancel() = 0;
  virtual void Reset() = 0;
  virtual uint32_t GetError() const = 0;
  virtual int Start(const CNetSessionQueryFormatBase* query, uint32_t maxResults, CNetHostListBase** result) = 0;
};

class QRB_API COLS_SessionSearch : public NetSessionSearch {
 public:
  explicit COLS_SessionSearch(IOnlineServiceLink& link) : m_link(link) {}

  int Poll() override;
  void Cancel() override;
  void Reset() override;
  uint32_t GetError() const override { return m_error; }
  int Start(const CNetSessionQueryFormatBase* query, uint32_t maxResults, CNetHostListBase** result) override;

  // The filter for one server (public for tests).
  bool Matches(const IServerRecord& server) const;

 private:
  IOnlineServiceLink& m_link;
  int m_state = 0;  // 0 idle, 1 refreshing
  uint32_t m_error = 0;
  uint32_t m_maxResults = 0;
  const CNetSessionQueryFormatBase* m_query = nullptr;
  CNetHostListBase** m_result = nullptr;
};

}  // namespace NET
