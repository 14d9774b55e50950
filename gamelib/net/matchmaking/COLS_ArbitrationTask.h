// NET::COLS_NetMatchMaker::ArbitrationTask: the statistics arbitration
// before a rated race (matchmaker state 7). The host announces it, creates
// the competition session and sends its id; every machine announces its
// intention to report; clients send the host their login certificate and
// connection id; the host waits for them (20 s), drops who never answered
// or whose certificate does not hold, and starts the race. Private to the
// matchmaker's sources.
#pragma once

#include <cstdint>
#include <memory>

#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/matchmaking/NetSessionOperation.h"
#include "gamelib/net/matchmaking/OLS_CompArbitrationHelper.h"

namespace NET {

class COLS_NetMatchMaker::ArbitrationTask : public NetSessionOperation {
 public:
  enum EStep : uint32_t {
    NOTIFY = 1,
    CREATE,
    WAIT_SESSION,
    REPORTINTENTION,
    WAIT_INTENTION,
    SEND_SESSIONINFO,
    WAIT_ACKS,
    REMOVE_DEAD_PLAYERS,
    WJOIN_SESSION,
    SETSESSION,
    SEND_ACK,
    ARBITRATION_COMPLETED,
  };

  ArbitrationTask(COLS_NetMatchMaker& mm, ICompetitionService& comp);
  ~ArbitrationTask() override;

  void Start() override;
  void Reset() override;
  void Update(float dt) override;

  void SessionInfoReceived(const uint8_t* id);
  void AckReceived(COLS_NetClient& sender, const uint8_t* certificate, const uint8_t* connectionId);

 private:
  COLS_NetMatchMaker& m_owner;
  ICompetitionService& m_comp;
  std::unique_ptr<OLS_CompArbitrationHelper> m_helper;
  float m_wait = 20.0f;
};

}  // namespace NET
