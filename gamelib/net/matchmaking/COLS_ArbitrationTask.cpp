/*
 * Runs the arbitration before a rated race as a step machine, at most one step per Update, and
 * holds the matchmaker methods that feed it. Service work goes to a helper as posted jobs, and the
 * waiting steps poll its results. The host creates the session, reports its intention, broadcasts
 * the session id and waits for acknowledgements. A client starts at WJOIN_SESSION, sets the
 * session it is sent, reports its intention and ends with SEND_ACK. Both finish by filling
 * m_reportPlayers, without which WriteStats refuses to run.
 */
#include "gamelib/net/matchmaking/COLS_ArbitrationTask.h"

#include <cstring>
#include <new>

#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {

bool AllZero(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

}  // namespace

// The connection id doubles as the acknowledged flag. AckReceived refuses an all-zero id, so a
// stored one can be told from none.
bool COLS_NetMatchMaker::IsAcknowledged(const COLS_NetPlayer& p) {
  return !AllZero(p.GetConnectionId(), MM_COMP_ID_BYTES);
}

COLS_NetMatchMaker::ArbitrationTask::ArbitrationTask(COLS_NetMatchMaker& mm, ICompetitionService& comp)
    : NetSessionOperation(mm, "ArbitrationTask"), m_owner(mm), m_comp(comp), m_helper(new OLS_CompArbitrationHelper(comp)) {
  m_comp.AddTask(m_helper.get());
}

// The service holds only a raw pointer to the helper, so it is taken off the task list here,
// before m_helper deletes it.
COLS_NetMatchMaker::ArbitrationTask::~ArbitrationTask() { m_comp.RemoveTask(m_helper.get()); }

void COLS_NetMatchMaker::ArbitrationTask::Reset() {
  m_step = STEP_IDLE;
  m_wait = m_owner.m_ackWait;
  m_helper->Reset();
}

void COLS_NetMatchMaker::ArbitrationTask::Start() {
  for (COLS_NetClient* c : m_owner.Members()) {
    // Credentials left from an earlier race would otherwise count as acknowledgements for this
    // one.
    if (c->IsAdded()) c->GetSessionOwner()->ClearCredentials();
  }
  m_owner.m_reportPlayers.clear();
  m_wait = m_owner.m_ackWait;
  if (m_owner.IsHost()) {
    m_step = NOTIFY;
  } else {
    m_step = WJOIN_SESSION;
    // A client posts no job at this point, so RUNNING is set by hand to keep WJOIN_SESSION polling
    // until SessionInfoReceived stores the outcome.
    m_helper->SetSessionResult(OLS_CompArbitrationHelper::RESULT_RUNNING);
  }
  m_owner.SetState(MM_STATE_ARBITRATING);
}

void COLS_NetMatchMaker::ArbitrationTask::SessionInfoReceived(const uint8_t* id) {
  // The id is accepted only in WJOIN_SESSION. The DONE result then lets the next Update move on to
  // SETSESSION.
  if (m_running && m_step == WJOIN_SESSION && id) {
    NetTrace("COLS_NetMatchMaker::ArbitrationTask::SessionInfoReceived\n");
    m_helper->SetSessionId(id);
    m_helper->SetSessionResult(OLS_CompArbitrationHelper::RESULT_DONE);
  } else {
    m_helper->SetSessionId(nullptr);
    m_helper->SetSessionResult(OLS_CompArbitrationHelper::RESULT_FAILED);
  }
}

void COLS_NetMatchMaker::ArbitrationTask::AckReceived(COLS_NetClient& sender, const uint8_t* certificate,
                                                      const uint8_t* connectionId) {
  COLS_NetPlayer& p = *sender.GetSessionOwner();
  // Only a certificate that holds and names this very player counts.
  if (!m_comp.CheckCertificate(certificate, p.GetUID()) || AllZero(connectionId, MM_COMP_ID_BYTES)) {
    NetTrace("Statistics acknowledgement of %llu refused\n", static_cast<unsigned long long>(p.GetUID()));
    return;
  }
  NetTrace("COLS_NetMatchMaker::ArbitrationTask::AckReceived\n");
  std::memcpy(p.GetLoginCertificate(), certificate, MM_LOGIN_CERTIFICATE_BYTES);
  // This copy makes IsAcknowledged true for the sender, which is what WAIT_ACKS polls for.
  std::memcpy(p.GetConnectionId(), connectionId, MM_COMP_ID_BYTES);
}

void COLS_NetMatchMaker::ArbitrationTask::Update(float dt) {
  using H = OLS_CompArbitrationHelper;
  COLS_NetMatchMaker& mm = m_owner;
  switch (m_step) {
    case NOTIFY: {
      BitStream s;
      s.WriteUInt8(MM_MSG_ARBITRATION_START);
      mm.BroadcastMessage(s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT);
      m_step = CREATE;
      return;
    }
    case CREATE:
      m_helper->Post(H::JOB_CREATE_SESSION);
      m_step = WAIT_SESSION;
      return;
    case WAIT_SESSION:
    case WJOIN_SESSION: {
      const H::EResult r = m_helper->GetSessionResult();
      if (r == H::RESULT_FAILED) {
        Fail(MM_ERROR_ARBITRATION, 1);
      } else if (r == H::RESULT_DONE) {
        // A client leaving WJOIN_SESSION has only the id, so it goes to SETSESSION first and comes
        // back through WAIT_SESSION. From there DONE leads both roles to REPORTINTENTION.
        m_step = m_step == WJOIN_SESSION ? SETSESSION : REPORTINTENTION;
      }
      return;
    }
    case SETSESSION:
      m_helper->Post(H::JOB_SET_SESSION);
      m_step = WAIT_SESSION;
      return;
    case REPORTINTENTION:
      m_helper->Post(mm.IsHost() ? H::JOB_INTENTION_HOST : H::JOB_INTENTION_CLIENT);
      m_step = WAIT_INTENTION;
      return;
    case WAIT_INTENTION: {
      const H::EResult r = m_helper->GetIntentionResult();
      if (r == H::RESULT_FAILED) {
        Fail(MM_ERROR_ARBITRATION, 1);
        return;
      }
      if (r != H::RESULT_DONE) return;
      COLS_NetPlayer& local = *mm.GetLocalClient()->GetSessionOwner();
      m_comp.GetLoginCertificate(local.GetLoginCertificate());
      // The host's own player needs its id stored too, because WAIT_ACKS doesn't skip the local
      // member.
      m_helper->GetConnectionId(local.GetConnectionId());
      m_step = mm.IsHost() ? SEND_SESSIONINFO : SEND_ACK;
      return;
    }
    case SEND_SESSIONINFO: {
      uint8_t id[MM_COMP_ID_BYTES];
      m_helper->GetSessionId(id);
      BitStream s;
      s.WriteUInt8(MM_MSG_STATS_SESSION_INFO);
      s.WriteBytes(id, sizeof id);
      mm.BroadcastMessage(s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT);
      m_wait = mm.m_ackWait;
      m_step = WAIT_ACKS;
      return;
    }
    case WAIT_ACKS: {
      bool all = true;
      for (COLS_NetClient* c : mm.Members()) {
        // Spectators and members not yet added don't hold up the race. The check comes before the
        // countdown, so an acknowledgement that arrived since the last pass still counts.
        if (c->IsAdded() && !c->IsSpectator() && !IsAcknowledged(*c->GetSessionOwner())) all = false;
      }
      if (all) {
        m_step = ARBITRATION_COMPLETED;
        return;
      }
      // With a wait of 20 and a dt of 0.5, the fortieth pass reaches 0 and moves on to dropping
      // the silent members.
      m_wait -= dt;
      if (m_wait <= 0) m_step = REMOVE_DEAD_PLAYERS;
      return;
    }
    case REMOVE_DEAD_PLAYERS: {
      // Looping over a copy keeps the iteration valid when DropMember changes the matchmaker's own
      // list.
      const std::vector<COLS_NetClient*> members = mm.Members();
      for (COLS_NetClient* c : members) {
        if (c->IsAdded() && !c->IsLocal() && !c->IsSpectator() && !IsAcknowledged(*c->GetSessionOwner())) {
          mm.DropMember(*c);
        }
      }
      m_step = ARBITRATION_COMPLETED;
      return;
    }
    case SEND_ACK: {
      const COLS_NetPlayer& local = *mm.GetLocalClient()->GetSessionOwner();
      BitStream s;
      s.WriteUInt8(MM_MSG_STATS_ACK);
      // Three zero bytes after the kind byte put the certificate at offset 4, where
      // HandleMatchMakingMessage reads it on the host.
      for (int i = 0; i < 3; ++i) s.WriteUInt8(0);
      s.WriteBytes(local.GetLoginCertificate(), MM_LOGIN_CERTIFICATE_BYTES);
      s.WriteBytes(local.GetConnectionId(), MM_COMP_ID_BYTES);
      if (mm.m_hostClient) {
        mm.SendMessage(mm.m_hostClient->GetMachineId(), s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT,
                       SEND_FLAGS_CHANNEL_DEFAULT);
      }
      m_step = ARBITRATION_COMPLETED;
      return;
    }
    case ARBITRATION_COMPLETED: {
      mm.m_reportPlayers.clear();
      for (COLS_NetClient* c : mm.Members()) {
        const COLS_NetPlayer& p = *c->GetSessionOwner();
        // The host lists everyone who acknowledged. A client handles no acknowledgements from
        // others, so this task gives it credentials for its local player only.
        if (!c->IsAdded() || !IsAcknowledged(p)) continue;
        ReportPlayer r;
        r.profileId = p.GetUID();
        std::memcpy(r.certificate, p.GetLoginCertificate(), sizeof r.certificate);
        std::memcpy(r.connectionId, p.GetConnectionId(), sizeof r.connectionId);
        mm.m_reportPlayers.push_back(r);
      }
      m_step = STEP_IDLE;
      // The task is ended and ARBITRATED set before InnerStartGame, so any state that call sets is
      // not overwritten here.
      m_running = false;
      mm.SetState(MM_STATE_ARBITRATED);
      if (mm.IsHost()) mm.InnerStartGame();
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- the matchmaker's side

void COLS_NetMatchMaker::InnerInitTasks() {
  // Without a competition service no task exists, which is why the other methods test
  // m_arbitration before using it.
  if (m_competition) m_arbitration.reset(new ArbitrationTask(*this, *m_competition));
}

void COLS_NetMatchMaker::InnerUninitTasks() { m_arbitration.reset(); }

void COLS_NetMatchMaker::StartArbitration() {
  if (!m_arbitration) return;
  StopOperation(*m_arbitration);
  StartOperation(*m_arbitration);
}

void COLS_NetMatchMaker::UpdateFSM(float dt) {
  // While arbitrating, the task takes the place of the base state machine for the whole frame.
  if (GetState() == MM_STATE_ARBITRATING && m_arbitration) {
    RunOperation(*m_arbitration, dt);
    return;
  }
  NetMatchMakerBase::UpdateFSM(dt);
}

void COLS_NetMatchMaker::HandleMatchMakingMessage(COLS_NetClient& sender, uint64_t from, BitStream& s,
                                                  uint32_t length) {
  // The kind is peeked from the buffer rather than read, so the base handler still gets the stream
  // unread. An empty message counts as kind 0.
  const uint8_t kind = length ? s.GetReadBuffer()[0] : 0;
  if (kind == MM_MSG_STATS_SESSION_INFO) {
    const bool fromHost = !IsHost() && m_hostClient && from == m_hostClient->GetMachineId();
    if (fromHost && length >= 1 + MM_COMP_ID_BYTES && m_arbitration) {
      m_arbitration->SessionInfoReceived(s.GetReadBuffer() + 1);
    }
    return;
  }
  if (kind == MM_MSG_STATS_ACK) {
    if (!IsHost() || sender.IsLocal() || !sender.IsAdded() || !m_arbitration) return;
    // The 4 covers the kind byte and its three padding bytes; a shorter message would make the
    // copies run past its end.
    if (length < 4 + MM_LOGIN_CERTIFICATE_BYTES + MM_COMP_ID_BYTES) {
      NetTrace("COLS_NetMatchMaker::HandleStatsAckFromClient ERROR Player not found\n");
      return;
    }
    const uint8_t* p = s.GetReadBuffer();
    m_arbitration->AckReceived(sender, p + 4, p + 4 + MM_LOGIN_CERTIFICATE_BYTES);
    return;
  }
  NetMatchMakerBase::HandleMatchMakingMessage(sender, from, s, length);
}

bool COLS_NetMatchMaker::WriteStats(const CLeaderboardWriteFmt* requests, uint32_t count, uint32_t players,
                                    uint32_t gameStatus) {
  if (!m_competition) return false;
  // A race nobody arbitrated (no full login) is not rated.
  if (m_reportPlayers.empty()) {
    NetTrace("COLS_NetMatchMaker::WriteStats the race was not arbitrated\n");
    return false;
  }
  OLS_WriteStatsHelper* helper = new (std::nothrow) OLS_WriteStatsHelper(*m_competition, m_reportNames);
  if (!helper) return false;
  // The helper is filled before AddTask, because afterwards the worker owns it and may already
  // have deleted it. Returning true means the write was queued, not that it succeeded.
  helper->WriteStats(requests, count, players, gameStatus, IsHost(), m_reportPlayers);
  m_competition->AddTask(helper);  // the worker deletes it when it has finished
  return true;
}

}  // namespace NET
