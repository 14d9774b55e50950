/*
 * Runs the matchmaker's session operations as step machines: each Start picks the first step and
 * usually sets the matchmaker state, and each Update does the work of the current step and
 * returns, so that waits are spread over frames instead of blocking. Success sets the step to
 * STEP_IDLE and clears m_running; failure goes through Fail and, where a task overrides it,
 * OnFailed. The operations share the matchmaker's transport, session, slot counts and local
 * record. Quick join drives the join task from inside its own Update, and the join also advances
 * from the transport's connection reply. The clock estimates the host's time from request and
 * reply ticks.
 */
#include "gamelib/net/matchmaking/NetMatchMakerTasks.h"

#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {

void WriteZeros(BitStream& s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) s.WriteUInt8(0);
}

// Reads past the end are not checked here; they show up in the caller's HasReadError test.
void SkipReplyBytes(BitStream& s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) s.ReadUInt8();
}

}  // namespace

// ---------------------------------------------------------------- create

void NetMatchMakerBase::CreateTask::Start() {
  m_step = 1;
  m_mm.SetState(MM_STATE_CREATING);
}

void NetMatchMakerBase::CreateTask::Update(float) {
  switch (m_step) {
    case 1:
      if (m_mm.OpenConnection() != 0) {
        Fail(MM_ERROR_TRANSPORT, MM_REASON_GENERIC);
        return;
      }
      // The slot totals come from the format and the fill counts restart at zero, all before step
      // 3 adds the local client.
      m_mm.m_publicSlots = m_format->m_publicSlots;
      m_mm.m_privateSlots = m_format->m_privateSlots;
      m_mm.m_publicFilled = m_mm.m_privateFilled = 0;
      if (m_mm.m_session) m_mm.m_session->Host(*m_format);
      m_step = 2;
      return;
    case 2:
      // Polls until the session reports that it is hosting. With no session there is nothing to
      // wait for, and the step falls through at once.
      if (m_mm.m_session && !m_mm.m_session->IsHosting()) return;
      m_step = 3;
      [[fallthrough]];
    case 3: {
      COLS_NetClient& local = *m_mm.m_local;
      // The local record's slot wish and flags must be set before AddLocalClient, since they may
      // be left over from an earlier session.
      local.SetUsePrivateSlot(m_format->m_privateSlotWish);
      local.SetInvited(false);
      local.SetSpectator(false);
      m_mm.AddLocalClient();
      if (m_mm.m_session) m_mm.m_session->AddClientPlayers(local);
      m_step = 4;
      return;
    }
    case 4:
      m_step = STEP_IDLE;
      m_running = false;
      m_mm.SetState(MM_STATE_LOBBY);
      // Joining is opened last, when the local client is already a member and the state is LOBBY.
      m_mm.SetJoinable(true);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- join

void NetMatchMakerBase::JoinTask::Start() {
  m_step = 1;
  // Under a quick join the state stays QUICKJOINING, so trying several hosts does not show as
  // separate joins.
  if (!m_quickJoin) m_mm.SetState(MM_STATE_JOINING);
}

void NetMatchMakerBase::JoinTask::Reset() {
  m_step = STEP_IDLE;
  m_host = nullptr;
  m_invitation = false;
}

void NetMatchMakerBase::JoinTask::Update(float) {
  NetSession* session = m_mm.m_session.get();
  switch (m_step) {
    case 1: {
      if (m_mm.OpenConnection() != 0) {
        NetTrace("Cannot open the network connection\n");
        Fail(MM_ERROR_TRANSPORT, MM_REASON_GENERIC);
        return;
      }
      // An invitation has no host object, so a null m_host is expected there and session->Join is
      // skipped.
      if (m_host) {
        if (session) session->Join(*m_host);
      } else if (!m_invitation) {
        NetTrace("INVALID CREATE SESSION INITIALIZATION\n");
      }
      // The negotiator works on the transport's own raw socket, which is why OpenConnection has to
      // succeed first.
      if (session) session->ArmNegotiator(m_mm.m_transport->GetSocket().GetRawSocket(), m_host);
      m_step = 2;
      return;
    }
    case 2: {
      if (session && !session->StepNegotiator()) return;
      // With no session the error becomes 9, which is non-zero, so the task fails below and the
      // later session->GetNegotiatedAddress() never sees a null pointer.
      const uint32_t error = session ? session->GetNegotiatorError() : 9u;
      if (error == 11) {
        Fail(MM_ERROR_JOIN, MM_REASON_TIMEOUT);
        return;
      }
      if (error != 0) {
        NetTrace("Negotiation fails with error: %u\n", error);
        Fail(MM_ERROR_JOIN, MM_REASON_GENERIC);
        return;
      }
      m_peer = session->GetNegotiatedAddress();
      m_step = 3;
      return;
    }
    case 3: {
      BitStream request;
      // Request layout: a zero byte, one byte for the private slot wish, then the serialized local
      // record, padded to a whole byte.
      request.WriteUInt8(0);
      request.WriteUInt8(m_mm.m_local->UsePrivateSlot() ? 1 : 0);
      m_mm.m_local->Serialize(request);
      request.AlignByte();
      m_timer.SetTimeoutAndStartMilliSec(CONNECT_TIMEOUT_MS);
      m_step = 4;  // before connecting: a loopback reply may come at once
      const ENetworkResult r = m_mm.m_transport->ConnectPeer(m_peer, &request);
      if (r != NET_RESULT_DONE && r != NET_RESULT_IN_PROGRESS) {
        // If the reply was handled inside ConnectPeer, the step has already left 4 and the outcome
        // is settled; failing here as well would overwrite it.
        if (m_step == 4) Fail(MM_ERROR_TRANSPORT, MM_REASON_GENERIC);
      }
      return;
    }
    case 4:
      // Only the wait for the reply is timed. ProcessHostResponse moves the step on from 4, which
      // ends the timeout.
      if (m_timer.TimeElapsedMilliSec() > CONNECT_TIMEOUT_MS) Fail(MM_ERROR_JOIN, MM_REASON_TIMEOUT);
      return;
    case 7:
      // Runs after ProcessHostResponse has stored the slot kind, spectator flag, voice index and
      // lobby index in the local record, so the local client is added with the values the host
      // assigned.
      m_mm.AddLocalClient();
      if (session) session->AddClientPlayers(*m_mm.m_local);
      m_step = 8;
      return;
    case 8:
      m_step = 9;
      return;
    case 9: {
      m_step = STEP_IDLE;
      m_running = false;
      m_mm.SetState(m_mm.m_local->IsSpectator() ? MM_STATE_LOBBY_SPECTATOR : MM_STATE_LOBBY);
      BitStream s;
      s.WriteUInt8(MM_MSG_CONNECTION_ESTABLISHED);
      // The host may have gone since its reply, so the message is sent only while a host record
      // exists.
      if (m_mm.m_hostClient) {
        m_mm.SendMessage(m_mm.m_hostClient->GetMachineId(), s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT,
                         SEND_FLAGS_CHANNEL_DEFAULT);
      }
      return;
    }
    default:
      return;
  }
}

// Handles the host's answer to the connection request. It returns the host's machine id when the
// join is accepted, and 0 for a refusal, a malformed reply or an answer that comes when none is
// awaited. A null reply counts as a failed join.
uint64_t NetMatchMakerBase::JoinTask::ProcessHostResponse(const BitStream* reply) {
  if (m_step != 4) return 0;
  if (!reply) {
    Fail(MM_ERROR_JOIN, MM_REASON_OTHER);
    return 0;
  }
  // Leaving step 4 before parsing means a second answer is ignored by the check above.
  m_step = 5;
  NetTrace("JoinTask ProcessHostResponse\n");
  // The reply is const, so a separate reader goes over its bytes. The fixed part is 40 bytes: kind
  // and padding 4, five 32-bit values 20, padding 12, two flags and padding 4. The host's client
  // record follows. Private slots come before public slots.
  BitStream r(reply->GetReadBuffer(), reply->GetByteSize());
  const uint8_t kind = r.ReadUInt8();
  SkipReplyBytes(r, 3);
  const uint32_t result = r.ReadUInt32();
  const uint32_t privateSlots = r.ReadUInt32();
  const uint32_t publicSlots = r.ReadUInt32();
  const uint32_t lobbyIndex = r.ReadUInt32();
  const uint32_t voiceIndex = r.ReadUInt32();
  SkipReplyBytes(r, 12);
  const bool spectator = r.ReadUInt8() != 0;
  const bool privateSlot = r.ReadUInt8() != 0;
  SkipReplyBytes(r, 2);
  // One check covers the whole fixed part, so none of its values is used if the reply was too
  // short.
  if (kind != 1 || r.HasReadError()) {
    Fail(MM_ERROR_JOIN, MM_REASON_OTHER);
    return 0;
  }
  switch (result) {
    case JOIN_ACCEPTED:
      break;
    case JOIN_SESSION_FULL:
      NetTrace("JoinTask SESSIONFULL\n");
      Fail(MM_ERROR_JOIN, MM_REASON_SESSION_FULL);
      return 0;
    case JOIN_IN_PROGRESS:
      NetTrace("JoinTask SESSIONINPROGRESS\n");
      Fail(MM_ERROR_JOIN, MM_REASON_IN_PROGRESS);
      return 0;
    case JOIN_NOT_HOSTING:
      NetTrace("JoinTask NOTHOSTING\n");
      Fail(MM_ERROR_JOIN, MM_REASON_NOT_HOSTING);
      return 0;
    default:
      Fail(MM_ERROR_JOIN, MM_REASON_OTHER);
      return 0;
  }
  NetTrace("JoinTask ACCEPTED\n");
  COLS_NetClient* host = m_mm.TakePoolRecord();
  const uint64_t localId = m_mm.m_local->GetMachineId();
  // The host record must parse whole, carry exactly one player and have a machine id that is
  // neither 0, which FindMember takes as the local client, nor our own. On failure the pool record
  // is reset so that no half-read data stays in it.
  if (!host || !host->Deserialize(r) || host->GetMachineId() == 0 || host->GetMachineId() == localId ||
      host->GetNumPlayers() != 1) {
    if (host) host->Reset();
    Fail(MM_ERROR_JOIN, MM_REASON_OTHER);
    return 0;
  }
  m_mm.m_publicSlots = publicSlots;
  m_mm.m_privateSlots = privateSlots;
  m_mm.m_publicFilled = m_mm.m_privateFilled = 0;
  host->SetHost(true);
  host->SetKickTime(0);
  if (!m_mm.AddRemoteClient(*host, true)) {
    host->Reset();
    Fail(MM_ERROR_JOIN, MM_REASON_OTHER);
    return 0;
  }
  COLS_NetClient& local = *m_mm.m_local;
  local.SetUsePrivateSlot(privateSlot);
  // Spectating holds if either side wants it: the host can make the client a spectator but cannot
  // undo the client's own choice.
  local.SetSpectator(spectator || local.IsSpectator());
  local.SetVoiceIndex(voiceIndex);
  local.GetSessionOwner()->SetLobbyIndex(static_cast<int32_t>(lobbyIndex));
  m_step = 7;
  return host->GetMachineId();
}

// A failed attempt within a quick join ends quietly for the listed reasons, leaving the transport
// open for the next host. Otherwise the transport is closed, the error is reported and the task is
// reset.
void NetMatchMakerBase::JoinTask::OnFailed() {
  const uint32_t r = m_reason;
  if (m_quickJoin && (r == MM_REASON_TIMEOUT || r == MM_REASON_SESSION_FULL || r == MM_REASON_IN_PROGRESS ||
                      r == MM_REASON_NOT_HOSTING || r == MM_REASON_OTHER)) {
    // Quietly: the quick join tries its next host. A connection attempt
    // still pending is dropped so that a late answer cannot land.
    m_mm.m_transport->DisconnectAll(true);
    // The step is deliberately not reset here, unlike in Reset: QuickJoinTask reads STEP_FAILED
    // from it to tell a failed attempt from a finished one.
    m_host = nullptr;
    m_invitation = false;
    m_running = false;
    return;
  }
  m_mm.m_transport->Close(0);
  // Must come before Reset and uses the code and reason that Fail stored.
  m_mm.CallError(m_code, m_reason);
  Reset();
  m_running = false;
}

// ---------------------------------------------------------------- search

NetMatchMakerBase::SearchTask::~SearchTask() { delete m_results; }

void NetMatchMakerBase::SearchTask::Start() {
  m_step = 1;
  m_mm.SetState(MM_STATE_SEARCHING);
}

void NetMatchMakerBase::SearchTask::Reset() {
  // The search was given the address of m_results, so it is cancelled before the list is deleted
  // and the pointer cleared.
  if (m_search) m_search->Cancel();
  m_step = STEP_IDLE;
  delete m_results;
  m_results = nullptr;
}

void NetMatchMakerBase::SearchTask::OnFailed() {
  if (m_search) m_search->Cancel();
  NetSessionOperation::OnFailed();
}

void NetMatchMakerBase::SearchTask::Update(float dt) {
  switch (m_step) {
    case 1:
      NetTrace("SearchTask _SEARCH\n");
      // The search object is created on first use and kept for later runs.
      if (!m_search) m_search = m_mm.CreateSessionSearch();
      if (!m_search || m_search->Start(m_query, m_maxResults, &m_results) != NetSessionSearch::START_OK) {
        Fail(MM_ERROR_SEARCH, m_search ? m_search->GetError() : MM_ERROR_SESSION);
        return;
      }
      m_timer = 0;
      m_step = 2;
      return;
    case 2: {
      const int r = m_search->Poll();
      if (r == NetSessionSearch::POLL_ERROR) {
        Fail(MM_ERROR_SEARCH, m_search->GetError());
        return;
      }
      if (r == NetSessionSearch::POLL_BUSY) {
        // The timeout is counted in frame time. When it expires the search is cancelled, but the
        // task still completes through step 3 with whatever list exists, possibly none, rather
        // than failing.
        m_timer += dt;
        if (m_timer < TIMEOUT_SEC) return;
        NetTrace("SearchTask: TIMEOUT\n");
        m_search->Cancel();
      }
      m_step = 3;
      [[fallthrough]];
    }
    case 3: {
      NetTrace("SearchTask _COMPLETED\n");
      CNetHostListBase* list = m_results;
      // The list is handed over to the callback, so the task forgets it first; otherwise a later
      // Reset or the destructor would delete it a second time. Without a callback it is deleted
      // here.
      m_results = nullptr;
      m_step = STEP_IDLE;
      m_running = false;
      // Written directly so that the callback already sees an idle matchmaker; SetState follows
      // after it returns.
      m_mm.m_state = MM_STATE_IDLE;
      if (m_callback) {
        m_callback->OnSearchComplete(0, list ? list->GetSize() : 0, list);
      } else {
        delete list;
      }
      m_mm.SetState(MM_STATE_IDLE);
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- quick join

NetMatchMakerBase::QuickJoinTask::~QuickJoinTask() { delete m_results; }

void NetMatchMakerBase::QuickJoinTask::Start() {
  m_step = 0;
  m_index = 0;
  m_aborted = false;
  m_mm.SetState(MM_STATE_QUICKJOINING);
}

void NetMatchMakerBase::QuickJoinTask::Reset() {
  m_step = STEP_IDLE;
  m_index = 0;
  if (m_search) m_search->Reset();
  delete m_results;
  m_results = nullptr;
}

void NetMatchMakerBase::QuickJoinTask::Update(float dt) {
  JoinTask& join = *m_mm.m_join;
  switch (m_step) {
    case 0:
      NetTrace("QuickJoinTask _INITIALIZED\n");
      m_step = 1;
      return;
    case 1:
      NetTrace("QuickJoinTask _SEARCH\n");
      if (!m_search) m_search = m_mm.CreateSessionSearch();
      if (!m_search || m_search->Start(m_query, MAX_RESULTS, &m_results) != NetSessionSearch::START_OK) {
        Fail(MM_ERROR_SEARCH, 1);
        return;
      }
      m_timer = 0;
      m_step = 2;
      return;
    case 2: {
      // The abort flag is read in steps 2 and 5 only. An abort during a running join therefore
      // takes effect only if that join fails and step 5 comes round again.
      if (m_aborted) {
        NetTrace("QuickJoinTask joined aborted while searching\n");
        m_search->Cancel();
        Fail(MM_ERROR_QUICKJOIN, MM_REASON_ABORTED);
        return;
      }
      const int r = m_search->Poll();
      if (r == NetSessionSearch::POLL_DONE) {
        if (m_results && m_results->GetSize() > 0) {
          NetTrace("QuickJoinTask found some matches: %u\n", m_results->GetSize());
          // Sorting once with the caller's compare fixes the order in which m_index walks the
          // hosts.
          m_results->Sort(m_compare);
          m_index = 0;
          m_step = 5;
        } else {
          NetTrace("QuickJoinTask no matches found\n");
          Fail(MM_ERROR_QUICKJOIN, MM_REASON_NONE_LEFT);
        }
        return;
      }
      if (r == NetSessionSearch::POLL_ERROR) {
        NetTrace("QuickJoinTask error while searching\n");
        Fail(MM_ERROR_SEARCH, 1);
        return;
      }
      m_timer += dt;
      if (m_timer >= TIMEOUT_SEC) {
        NetTrace("QuickJoinTask timeout while searching\n");
        m_search->Cancel();
        Fail(MM_ERROR_QUICKJOIN, MM_REASON_NONE_LEFT);
      }
      return;
    }
    case 5:
      if (m_aborted) {
        NetTrace("QuickJoinTask aborted while joining\n");
        Fail(MM_ERROR_QUICKJOIN, MM_REASON_ABORTED);
        return;
      }
      NetTrace("QuickJoinTask joining match number %u\n", m_index);
      // The join is stopped before its fields are filled, because JoinTask::Reset clears m_host
      // and m_invitation. The host comes from m_results, so that list has to stay alive throughout
      // the attempt.
      m_mm.StopOperation(join);
      join.m_host = m_results->GetHost(m_index);
      join.m_invitation = false;
      join.m_quickJoin = true;
      m_mm.m_local->SetUsePrivateSlot(false);
      m_mm.m_local->SetInvited(false);
      m_mm.m_local->SetSpectator(false);
      m_mm.StartOperation(join);
      m_step = 6;
      return;
    case 6:
      // The join is a nested operation, advanced from here once per update until it stops running.
      m_mm.RunOperation(join, dt);
      if (join.IsRunning()) return;
      if (join.GetStep() == STEP_FAILED) {
        NetTrace("QuickJoinTask failed joining match number %u\n", m_index);
        m_mm.StopOperation(join);
        ++m_index;
        // With three results the indices tried are 0, 1 and 2; after the third failure m_index is
        // 3 and the quick join gives up.
        if (m_index >= m_results->GetSize()) {
          NetTrace("QuickJoinTask ending: no more matches to connect to\n");
          Fail(MM_ERROR_QUICKJOIN, MM_REASON_NONE_LEFT);
        } else {
          m_step = 5;
        }
        return;
      }
      NetTrace("QuickJoinTask joined match number %u!!\n", m_index);
      // No state is set here, as the join has already set LOBBY or LOBBY_SPECTATOR in its last
      // step.
      m_step = STEP_IDLE;
      m_running = false;
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- start, end

void NetMatchMakerBase::StartTask::Start() {
  // Only the host begins at step 0, which tells the clients to start; a client goes straight to
  // starting its own session.
  m_step = m_mm.m_isHost ? 0 : 1;
  m_mm.SetState(MM_STATE_STARTING);
}

void NetMatchMakerBase::StartTask::Update(float) {
  switch (m_step) {
    case 0: {
      BitStream s;
      s.WriteUInt8(MM_MSG_START_GAME);
      m_mm.BroadcastMessage(s, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_NOT_DROPPABLE);
      m_step = 1;
      return;
    }
    case 1:
      if (m_mm.m_session) m_mm.m_session->StartGame();
      m_step = 2;
      return;
    case 2:
      // Waits for the session to finish starting, so OnStartGameDone and the INGAME state come
      // only after that.
      if (m_mm.m_session && m_mm.m_session->IsBusy()) return;
      m_step = 3;
      [[fallthrough]];
    case 3:
      m_mm.OnStartGameDone();
      m_step = STEP_IDLE;
      m_running = false;
      m_mm.SetState(MM_STATE_INGAME);
      return;
    default:
      return;
  }
}

void NetMatchMakerBase::EndTask::Start() {
  // A spectator skips the session's EndGame and goes directly to the final step.
  m_step = m_mm.m_local->IsSpectator() ? 8 : 4;
  m_mm.SetState(MM_STATE_ENDING);
}

void NetMatchMakerBase::EndTask::Update(float) {
  switch (m_step) {
    case 4:
      if (m_mm.m_session) m_mm.m_session->EndGame();
      m_step = 5;
      return;
    case 5:
      m_step = 8;
      return;
    case 8:
      m_step = STEP_IDLE;
      m_running = false;
      m_mm.SetState(MM_STATE_ENDED);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- leave

void NetMatchMakerBase::LeaveTask::Start() {
  // Uses the state saved when leaving was requested. From IDLE or ERROR the task jumps to the
  // final cleanup; from other states it takes the full path, whose steps run in the order 2, 4, 5,
  // 3, 6.
  switch (m_stateAtRequest) {
    case MM_STATE_IDLE:
      m_step = 6;
      break;
    case MM_STATE_ERROR:
      NetTrace("Cannot call leave task if error has been occurred\n");
      m_step = 6;
      break;
    case MM_STATE_CREATING:
    case MM_STATE_JOINING:
    case MM_STATE_ARBITRATING:
    case MM_STATE_ARBITRATED:
    case MM_STATE_STARTING:
    case MM_STATE_ENDING:
      NetTrace("WARNING: Leave task called but in transitory state!!. Leaving anyway using standard leave flow\n");
      m_step = 2;
      break;
    default:
      m_step = 2;
      break;
  }
  m_mm.SetState(MM_STATE_LEAVING);
}

void NetMatchMakerBase::LeaveTask::Update(float) {
  NetSession* session = m_mm.m_session.get();
  switch (m_step) {
    case 2:
      // Peers are disconnected first, then the session is left, and the transport is closed only
      // when the session is no longer busy.
      m_mm.m_transport->DisconnectAll(false);
      m_step = 4;
      return;
    case 4:
      if (session) session->Leave();
      m_step = 5;
      return;
    case 5:
      if (session && session->IsBusy()) return;
      m_mm.m_transport->Close(1000);
      m_step = 3;
      return;
    case 3: {
      const ENetworkState s = m_mm.m_transport->GetCurrentState();
      // OPEN is waited out like CLOSING, so cleanup does not begin while the transport is still
      // up. An ERROR state is reset instead of waited on.
      if (s == NET_STATE_CLOSING || s == NET_STATE_OPEN) return;
      if (s == NET_STATE_ERROR) m_mm.m_transport->Reset();
      m_step = 6;
      return;
    }
    case 6:
      if (session) session->Reset();
      m_mm.StopVoice();
      m_mm.ResetInternal();
      m_step = STEP_IDLE;
      m_running = false;
      m_mm.SetState(MM_STATE_IDLE);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- clock

NetMatchMakerBase::NetTimeTask::NetTimeTask(NetMatchMakerBase& mm) : NetSessionOperation(mm, "UnnamedTask") {
  m_startTick = static_cast<uint32_t>(NetClockMicros() / 1000u);
  m_lastTick = m_startTick;
}

uint32_t NetMatchMakerBase::NetTimeTask::NetTicks() {
  const uint32_t now = static_cast<uint32_t>(NetClockMicros() / 1000u);
  // Only a trace. The unsigned subtraction below stays correct across one wrap of the 32-bit
  // millisecond count, which comes after about 49.7 days.
  if (now < m_lastTick) NetTrace("TICK COUNT WRAPS...\n");
  m_lastTick = now;
  return now - m_startTick;
}

uint32_t NetMatchMakerBase::NetTimeTask::GetNetTime() {
  // Subtracting the offset turns local ticks into the host's time. After ResetClock the offset is
  // 0, so the result is the machine's own tick count until a reply arrives.
  const int64_t t = int64_t(NetTicks()) - m_offset;
  if (t < 0) NetTrace("Negative tick count\n");
  return static_cast<uint32_t>(t);
}

void NetMatchMakerBase::NetTimeTask::ResetClock() {
  m_accumulator = 0;
  m_interval = 1.0f;
  m_offset = 0;
  m_synchronised = false;
}

void NetMatchMakerBase::NetTimeTask::Update(float dt) {
  if (m_mm.m_isHost || !m_mm.m_hostClient) return;
  // Relies on the numeric order of the states: the range from LOBBY to ENDED is taken as being in
  // a session.
  if (m_mm.m_state < MM_STATE_LOBBY || m_mm.m_state > MM_STATE_ENDED) return;
  m_accumulator += dt;
  if (m_accumulator < m_interval) return;
  // Cleared before the connection check, so while the host is not connected the next try comes a
  // full interval later, not every frame.
  m_accumulator = 0;
  const uint64_t host = m_mm.m_hostClient->GetMachineId();
  if (m_mm.m_transport->GetConnectionState(host) != CONNECTION_STATE_CONNECTED) return;
  BitStream s;
  s.WriteUInt8(MM_MSG_CLOCK_REQUEST);
  WriteZeros(s, 3);
  // Our tick value lets the round trip be measured from the reply. Time spent queued would count
  // as part of the trip, hence the immediate send at high priority.
  s.WriteUInt32(NetTicks());
  m_mm.SendMessage(host, s, MM_CHANNEL_CLOCK, PRIORITY_HIGH, SEND_FLAGS_IMMEDIATE);
}

// c is our tick at sending, h the host's tick and n our tick on receipt. With c = 1000, h = 5000
// and n = 1100, half the round trip is 50 and the offset is -3900 - 50 = -3950, so GetNetTime at
// that moment gives 1100 + 3950 = 5050, the host's tick plus the trip back.
void NetMatchMakerBase::NetTimeTask::OnReply(uint32_t c, uint32_t h, uint32_t n) {
  const uint32_t halfRtt = (n - c) / 2u;
  // Each side counts from its own start: the difference is signed.
  const int64_t offset = int64_t(static_cast<int32_t>(n - h)) - int64_t(halfRtt);
  // How far the new offset moved from the previous one, which after a reset is 0.
  const int64_t d = offset > m_offset ? offset - m_offset : m_offset - offset;
  m_offset = offset;
  float w;
  if (d <= 30) {
    w = 1.0f;
  } else if (d > 60) {
    w = 0.0f;
  } else {
    // Between 30 and 60 ms of change the weight falls linearly from 1 to 0; a change of 45 gives
    // 0.5.
    w = float(60 - d) / 30.0f;
  }
  // A steady clock is asked for less often: weight 1 gives 10 seconds between requests, weight 0
  // gives 1 second and weight 0.5 gives 5.5.
  m_interval = (1.0f - w) * 1.0f + w * 10.0f;
  m_synchronised = true;
  NetTrace("-----TIME SYNC: %d %d %d\n", static_cast<int>(offset), static_cast<int>(halfRtt), static_cast<int>(d));
}

}  // namespace NET
