// NET::CNetStatsManagerBase: reads leaderboards for the online layer and
// hands each result to a NET::CStatsCallbackHandler on the game thread.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CLeaderboardReadFmt.h"
#include "gamelib/net/matchmaking/CStatsTable.h"

namespace NET {

class QRB_API CStatsCallbackHandler {
 public:
  virtual ~CStatsCallbackHandler() = default;
  // result 0 with a table (valid only during the call) and count 1, or -1
  // with none and count 0.
  virtual void ReadResultCallback(int result, const CStatsTable* table, uint32_t count) = 0;
};

class QRB_API CNetStatsManagerBase {
 public:
  virtual ~CNetStatsManagerBase() = default;
  virtual void Read(const CLeaderboardReadFmt& format, CStatsCallbackHandler* handler) = 0;
  virtual void Update(float dt) = 0;
  virtual bool Init() { return true; }
  virtual bool IsWorking() const { return m_working; }
  virtual void Nothing() {}
  virtual void UnInit() {}

  void SetHandler(CStatsCallbackHandler* handler) {
    m_handler = handler;
    m_working = true;
  }
  void CallReadResult(int result, const CStatsTable* table, uint32_t count) {
    m_working = false;
    if (m_handler) m_handler->ReadResultCallback(result, table, count);
  }

 protected:
  CStatsCallbackHandler* m_handler = nullptr;
  bool m_working = false;
};

}  // namespace NET
