// The matchmaker's session operations: create, join, search, quick join,
// start, end and leave, plus the shared clock and the member bookkeeping
// that run every frame of a session. Private to the matchmaker's sources.
#pragma once

#include <cstdint>
#include <memory>

#include "gamelib/net/matchmaking/COLS_SessionSearch.h"
#include "gamelib/net/matchmaking/NetMatchMakerBase.h"
#include "gamelib/net/matchmaking/NetSessionOperation.h"
#include "gamelib/net/transport/NetTimer.h"

namespace NET {

class NetMatchMakerBase::CreateTask : public NetSessionOperation {
 public:
  explicit CreateTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "CreateTask") {}
  void Start() override;
  void Update(float dt) override;
  const CNetSessionCreateFormatBase* m_format = nullptr;
};

class NetMatchMakerBase::JoinTask : public NetSessionOperation {
 public:
  static constexpr uint32_t CONNECT_TIMEOUT_MS = 20000;
  explicit JoinTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "JoinTask") {}
  void Start() override;
  void Update(float dt) override;
  void OnFailed() override;
  void Reset() override;
  // The host's connection reply (null: none came); answers the host's
  // machine id when accepted, else 0.
  uint64_t ProcessHostResponse(const BitStream* reply);

  bool m_invitation = false;
  INetHost* m_host = nullptr;
  UGNetAddress m_peer;
  NetTimer m_timer{NetTimer::DeferStart{}};
  bool m_quickJoin = false;
};

class NetMatchMakerBase::SearchTask : public NetSessionOperation {
 public:
  static constexpr float TIMEOUT_SEC = 10.0f;
  explicit SearchTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "SearchTask") {}
  ~SearchTask() override;
  void Start() override;
  void Update(float dt) override;
  void Reset() override;
  void OnFailed() override;

  float m_timer = 0;
  std::unique_ptr<NetSessionSearch> m_search;
  CNetHostListBase* m_results = nullptr;
  CNetSearchCompleteCallback* m_callback = nullptr;
  const CNetSessionQueryFormatBase* m_query = nullptr;
  uint32_t m_maxResults = 0;
};

class NetMatchMakerBase::QuickJoinTask : public NetSessionOperation {
 public:
  static constexpr float TIMEOUT_SEC = 10.0f;
  static constexpr uint32_t MAX_RESULTS = 20;
  explicit QuickJoinTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "QuickJoinTask") {}
  ~QuickJoinTask() override;
  void Start() override;
  void Update(float dt) override;
  void Reset() override;

  bool m_aborted = false;
  float m_timer = 0;
  const CNetSessionQueryFormatBase* m_query = nullptr;
  INetMatchMaker::HostCompare m_compare = nullptr;
  std::unique_ptr<NetSessionSearch> m_search;
  CNetHostListBase* m_results = nullptr;
  uint32_t m_index = 0;
};

class NetMatchMakerBase::StartTask : public NetSessionOperation {
 public:
  explicit StartTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "StartTask") {}
  void Start() override;
  void Update(float dt) override;
};

class NetMatchMakerBase::EndTask : public NetSessionOperation {
 public:
  explicit EndTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "EndTask") {}
  void Start() override;
  void Update(float dt) override;
};

class NetMatchMakerBase::LeaveTask : public NetSessionOperation {
 public:
  explicit LeaveTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "LeaveTask") {}
  void Start() override;
  void Update(float dt) override;
  int32_t m_stateAtRequest = 0;
};

// The shared session clock: net ticks are milliseconds since the object
// was made (32-bit, wrapping); the session time is net ticks minus an
// offset that clients learn from the host's clock replies.
class NetMatchMakerBase::NetTimeTask : public NetSessionOperation {
 public:
  explicit NetTimeTask(NetMatchMakerBase& mm);
  void Start() override {}
  void Update(float dt) override;
  uint32_t NetTicks();
  uint32_t GetNetTime();
  void ResetClock();
  void OnReply(uint32_t clientTicks, uint32_t hostTicks, uint32_t nowTicks);

  float m_accumulator = 0;
  float m_interval = 1.0f;
  uint32_t m_startTick = 0;
  uint32_t m_lastTick = 0;
  int64_t m_offset = 0;
  bool m_synchronised = false;
};

class NetMatchMakerBase::GameTask : public NetSessionOperation {
 public:
  explicit GameTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "UnnamedTask") {}
  void Start() override {}
  // Runs in every session; stopping it leaves it ready for the next one.
  void Reset() override { m_step = STEP_NEW; }
  void Update(float) override { m_mm.GameStep(); }
};

}  // namespace NET
