/*
 * Runs a peer-to-peer game session as a state machine over the transport, with the local machine
 * as host or client. Public calls check the state and start an operation; Frame steps the
 * operation that belongs to the current state, then the transport, voice, kicks and the session.
 * Transport callbacks admit joiners, detect lost peers and dispatch messages. Remote members live
 * in a fixed pool and go from TAKEN to TO_BE_ADDED, ADDED and TO_BE_REMOVED, while m_members holds
 * pointers to them. Errors set the error state, and the next frame cleans up and returns to idle.
 * Init must succeed before other work.
 */
#include "gamelib/net/matchmaking/NetMatchMakerBase.h"

#include <algorithm>
#include <new>

#include "gamelib/net/matchmaking/NetMatchMakerTasks.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {

// Size of the fixed part of a join reply. An accepted one has 8 bytes of version and answer, 16 of
// slots and indices, 12 of padding and 4 of flags and padding, then the host's record.
constexpr uint32_t kJoinReplyBytes = 40;
constexpr EPacketPriority kChannelPriority = PRIORITY_CHANNEL_DEFAULT;
constexpr ESendFlags kChannelFlags = SEND_FLAGS_CHANNEL_DEFAULT;

// Indexed directly by the state value, so the order here must follow the state constants. The
// range checks in this code, such as LOBBY to ENDED, depend on the same order.
const char* const kMatchMakerStateNames[] = {"IDLE",     "SEARCHING",  "CREATING", "JOINING", "QUICKJOINING",
                                             "LOBBY",    "LOBBY_SPECTATOR", "ARBITRATING", "ARBITRATED",
                                             "STARTING", "INGAME",     "ENDING",   "ENDED",   "LEAVING",
                                             "ERROR"};

void WritePad(BitStream& s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) s.WriteUInt8(0);
}

void SkipBytes(BitStream& s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) s.ReadUInt8();
}

}  // namespace

const char* NetMatchMakerStateName(int32_t state) {
  return state >= 0 && state <= MM_STATE_ERROR ? kMatchMakerStateNames[state] : "?";
}

// ---------------------------------------------------------------- life

NetMatchMakerBase::NetMatchMakerBase(UGNetworkManager* transport)
    : m_transport(transport ? transport : &UGNetworkManager::GetInstance()) {}

NetMatchMakerBase::~NetMatchMakerBase() = default;

// The voice channels take the ids from 0 upwards. OnMessageReceived relies on that when it treats
// an id below MM_CHANNEL_VOICE_COUNT as voice.
std::vector<NetChannelSettings> NetMatchMakerBase::SessionChannels() {
  std::vector<NetChannelSettings> channels;
  for (uint32_t i = 0; i < MM_CHANNEL_VOICE_COUNT; ++i) {
    channels.emplace_back(i, CHANNEL_UNRELIABLE, PRIORITY_MEDIUM, SEND_FLAGS_NONE, 1);
  }
  // Member changes, kicks and game starts travel here, so messages must arrive in order and may
  // not be dropped; otherwise the member lists of the machines would drift apart.
  channels.emplace_back(MM_CHANNEL_SESSION, CHANNEL_ORDERED, PRIORITY_MEDIUM, SEND_FLAGS_NOT_DROPPABLE, 0);
  channels.emplace_back(MM_CHANNEL_CLOCK, CHANNEL_SEQUENTIAL, PRIORITY_MEDIUM, SEND_FLAGS_NONE, 0);
  channels.emplace_back(MM_CHANNEL_GAME_SEQUENTIAL, CHANNEL_SEQUENTIAL, PRIORITY_HIGH, SEND_FLAGS_IMMEDIATE, 0);
  return channels;
}

// Builds the client records, then voice, then the transport with its callbacks, and last the
// operations. Returns 1 on success and -1 on failure. A failure of InternalInit is reported at the
// very end, when m_initialised is already set, so Uninit still tears everything down in that case.
int NetMatchMakerBase::Init(CNetMatchMakingCallback* callback, uint32_t flags) {
  m_callback = callback;
  m_initFlags = flags;
  m_state = MM_STATE_IDLE;
  m_isHost = false;
  m_hostClient = nullptr;
  m_pool.reset(new COLS_NetClient[MM_REMOTE_POOL]);
  m_local.reset(new COLS_NetClient());
  m_members.clear();
  m_members.reserve(MM_MAX_CLIENTS);
  const int internal = InternalInit();
  if (m_voice) {
    m_voice->Bind(this);
    if (!m_voice->Init()) return -1;
  }

  m_channels = SessionChannels();
  NetCallbacks cb;
  // The callbacks capture this object, so it must outlive the transport's use of them; Uninit
  // shuts the transport down.
  cb.connectionRequest = [this](const UGNetAddress& from, EConnectionResult r, const BitStream* request,
                                BitStream& reply) { return OnConnectionAttempt(from, r, request, reply); };
  cb.connectionResult = [this](uint64_t id, const BitStream* reply, bool accepted) {
    return OnConnectionResult(id, reply, accepted);
  };
  cb.disconnected = [this](uint64_t id, EDisconnectionReason reason) { OnDisconnection(id, reason); };
  cb.messageReceived = [this](uint64_t id, uint32_t channel, BitStream& s) { OnMessageReceived(id, channel, s); };
  InstallRawDatagramHandler(cb);
  if (!m_transport->Init(cb, m_channels.data(), static_cast<uint32_t>(m_channels.size()))) return -1;

  m_netTime.reset(new NetTimeTask(*this));
  m_game.reset(new GameTask(*this));
  m_start.reset(new StartTask(*this));
  m_search.reset(new SearchTask(*this));
  m_create.reset(new CreateTask(*this));
  m_end.reset(new EndTask(*this));
  m_leave.reset(new LeaveTask(*this));
  m_join.reset(new JoinTask(*this));
  m_quickJoin.reset(new QuickJoinTask(*this));
  InnerInitTasks();
  m_initialised = true;
  return internal == 0 ? 1 : -1;
}

void NetMatchMakerBase::Uninit() {
  if (!m_initialised) return;
  // The callback goes first, so that no state change or error raised during the teardown reaches
  // the game.
  m_callback = nullptr;
  m_isHost = false;
  m_hostClient = nullptr;
  m_state = MM_STATE_IDLE;
  InnerUninitTasks();
  if (m_voice) {
    m_voice->Stop();
    m_voice->Uninit();
  }
  m_quickJoin.reset();
  m_join.reset();
  m_leave.reset();
  m_end.reset();
  m_create.reset();
  m_search.reset();
  m_start.reset();
  m_game.reset();
  m_netTime.reset();
  // The list holds bare pointers into the pool and to the local record, so it is emptied before
  // they are freed.
  m_members.clear();
  m_pool.reset();
  m_local.reset();
  m_transport->Uninit(0);
  InternalUninit();
  m_initialised = false;
}

// Keeps the pointer until Logout, so the profile has to stay alive that long.
int NetMatchMakerBase::Login(const CKD_Profile* profile) {
  m_profile = profile;
  BindProfiles();
  return 0;
}

// Resets the session and the clients without an OnStateChanged call, since the state is written
// directly. A transport that cannot even close is reset, so that a later login can open it again.
void NetMatchMakerBase::Logout() {
  if (m_session) m_session->Reset();
  StopVoice();
  if (m_voice) m_voice->SetEnabled(false);
  ResetInternal();
  if (m_transport->Close(0) == NET_RESULT_FAILED) m_transport->Reset();
  m_state = MM_STATE_IDLE;
  m_profile = nullptr;
}

void NetMatchMakerBase::ForceCloseConnection() {
  if (!m_profile || m_state == MM_STATE_IDLE) return;
  NetTrace("NetMatchMakerBase::ForceCloseConnection called\n");
  // The error state is set before the transport closes, so that a disconnection reported meanwhile
  // is ignored by OnDisconnection. The next UpdateFSM does the remaining cleanup.
  CallError(MM_ERROR_FORCED_CLOSE, MM_REASON_GENERIC);
  m_transport->Close(0);
}

bool NetMatchMakerBase::IsJoinedByInvite() const { return m_local && m_local->IsJoinedByPresenceOrInvite(); }

// Opens the transport and then gives its socket and local address to the session, which is why the
// order cannot be swapped. Returns 0 on success and -1 on failure.
int NetMatchMakerBase::OpenConnection() {
  NetTrace("OpenConnection: my machine ID is %llu\n", static_cast<unsigned long long>(GetLocalMachineId()));
  if (!m_transport->Open(MM_MAX_CLIENTS, GetGamePort(), GetLocalMachineId())) {
    // A transport left in its error state by a failed open is made usable
    // for the next attempt.
    if (m_transport->GetCurrentState() == NET_STATE_ERROR) m_transport->Reset();
    return -1;
  }
  if (m_session && !m_session->InitConnectionData(m_transport->GetSocket().GetRawSocket(), m_transport->GetLocalAddr())) {
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- sending

bool NetMatchMakerBase::SendMessage(uint64_t machineId, const BitStream& s, uint32_t channel,
                                    EPacketPriority priority, ESendFlags flags) {
  // A client passes the machine id of its host as the last argument of the send; the host, or a
  // client that has no host record yet, passes 0.
  const uint64_t via = m_isHost || !m_hostClient ? 0 : m_hostClient->GetMachineId();
  return m_transport->MessageSend(machineId, s, channel, priority, flags, via);
}

bool NetMatchMakerBase::BroadcastMessage(const BitStream& s, uint32_t channel, EPacketPriority priority,
                                         ESendFlags flags) {
  const uint64_t via = m_isHost || !m_hostClient ? 0 : m_hostClient->GetMachineId();
  return m_transport->MessageBroadcast(s, channel, priority, flags, via);
}

bool NetMatchMakerBase::SendTo(const COLS_NetPlayer* player, BitStream* stream, uint32_t channel,
                               EPacketPriority priority, ESendFlags flags) {
  if (!player || !stream || !player->GetClient()) return false;
  // Fills up the last partial byte, because receivers measure and read messages in whole bytes.
  // This changes the caller's stream.
  stream->AlignByte();
  return SendMessage(player->GetClient()->GetMachineId(), *stream, channel, priority, flags);
}

bool NetMatchMakerBase::Broadcast(BitStream* stream, uint32_t channel, EPacketPriority priority, ESendFlags flags) {
  if (!stream) return false;
  stream->AlignByte();
  return BroadcastMessage(*stream, channel, priority, flags);
}

// ---------------------------------------------------------------- states

void NetMatchMakerBase::SetState(int32_t state, int32_t flag) {
  // The state is stored before the callback runs, so a callback that asks for the state or starts
  // an operation sees the new one.
  m_state = state;
  if (m_callback) m_callback->OnStateChanged(state, flag);
}

// Enters the error state and tells the game once. Further errors are discarded until UpdateFSM has
// cleaned up, so the first cause is the one reported. No connection is closed here.
void NetMatchMakerBase::CallError(uint32_t code, uint32_t reason) {
  if (m_state == MM_STATE_ERROR) {
    NetTrace("\n\nCallError discarded with reason %d\n\n", static_cast<int>(reason));
    return;
  }
  m_previousState = m_state;
  m_state = MM_STATE_ERROR;
  if (m_callback) m_callback->OnError(code, reason);
}

bool NetMatchMakerBase::CheckState(const char* operation, bool ok) {
  if (!ok) NetTrace("Cannot execute %s. Session in state %s\n", operation, NetMatchMakerStateName(m_state));
  return ok;
}

// Steps an operation once. An operation that marks itself failed during Update is reported through
// OnFailed at its next run, not in the same one.
void NetMatchMakerBase::RunOperation(NetSessionOperation& op, float dt) {
  if (op.m_step == NetSessionOperation::STEP_IDLE) return;
  if (op.m_step == NetSessionOperation::STEP_FAILED) {
    op.OnFailed();
    return;
  }
  op.Update(dt);
}

void NetMatchMakerBase::StartOperation(NetSessionOperation& op) {
  // Old error codes are cleared and the running mark is set before Start, so whatever Start calls
  // already sees the operation as running.
  op.m_code = op.m_reason = 0;
  op.m_running = true;
  op.Start();
}

void NetMatchMakerBase::StopOperation(NetSessionOperation& op) {
  op.Reset();
  op.m_running = false;
}

void NetSessionOperation::OnFailed() {
  // The error is raised while the operation still holds its code and reason; after that it is
  // reset.
  m_mm.CallError(m_code, m_reason);
  Reset();
  m_running = false;
}

// ---------------------------------------------------------------- operations

void NetMatchMakerBase::CreateSession(const CNetSessionCreateFormatBase* format) {
  // Hosting can begin from idle alone, which guarantees that no other operation is under way when
  // the counters are cleared.
  if (!CheckState("CreateSession", m_state == MM_STATE_IDLE && format && m_initialised)) return;
  m_publicSlots = m_privateSlots = m_publicFilled = m_privateFilled = 0;
  // Lets TakeSlot move a member who wishes a private slot to a public one when the private slots
  // are used up.
  m_privateOverflow = true;
  if (m_session) m_session->Reset();
  m_netTime->ResetClock();
  // Set before the operation starts, since the rest of the code chooses between host and client
  // behaviour by this flag.
  m_isHost = true;
  if (m_voice) m_voice->SetEnabled(true);
  m_create->m_format = format;
  StartOperation(*m_create);
}

void NetMatchMakerBase::SearchSession(const CNetSessionQueryFormatBase* format, uint32_t maxResults,
                                      CNetSearchCompleteCallback* callback) {
  if (!CheckState("SearchSession", m_state == MM_STATE_IDLE && format && m_initialised)) return;
  m_search->m_query = format;
  m_search->m_maxResults = maxResults;
  m_search->m_callback = callback;
  StartOperation(*m_search);
}

void NetMatchMakerBase::JoinSession(INetHost* host) {
  if (!CheckState("JoinSession", m_state == MM_STATE_IDLE && host && m_initialised)) return;
  if (m_session) m_session->Reset();
  m_netTime->ResetClock();
  if (m_voice) m_voice->SetEnabled(true);
  m_join->m_host = host;
  m_join->m_invitation = false;
  m_join->m_quickJoin = false;
  // The local record survives ResetClients, so marks left by an earlier session are cleared for an
  // ordinary join.
  m_local->SetUsePrivateSlot(false);
  m_local->SetInvited(false);
  StartOperation(*m_join);
}

void NetMatchMakerBase::JoinSessionByInvite(void*) {
  if (!CheckState("JoinSessionByInvite", m_state == MM_STATE_IDLE && m_initialised)) return;
  // The service has no invitation join and a join needs a host to reach:
  // fail at once rather than connect to nowhere.
  CallError(MM_ERROR_JOIN, MM_REASON_OTHER);
}

void NetMatchMakerBase::QuickJoin(const CNetSessionQueryFormatBase* format, HostCompare compare) {
  if (!CheckState("QuickJoin", m_state == MM_STATE_IDLE && format && m_initialised)) return;
  m_netTime->ResetClock();
  if (m_session) m_session->Reset();
  if (m_voice) m_voice->SetEnabled(true);
  m_quickJoin->m_query = format;
  // A null compare function is replaced here, so the quick-join operation always has one to rank
  // hosts with.
  m_quickJoin->m_compare = compare ? compare : &MoreOpenPublicSlots;
  StartOperation(*m_quickJoin);
}

// Merely raises a flag; the operation has to notice it on its own, so the quick join is not over
// when this returns.
void NetMatchMakerBase::AbortQuickJoin() {
  if (m_quickJoin) m_quickJoin->m_aborted = true;
}

// Starts the leave operation, from idle too. A second call while leaving is ignored, and so is a
// call in the error state, where UpdateFSM already does the cleanup.
void NetMatchMakerBase::LeaveSession() {
  if (!m_initialised) return;
  if (m_state == MM_STATE_LEAVING || m_state == MM_STATE_ERROR) {
    NetTrace("Leave session called while already leaving or error\n");
    return;
  }
  StopVoice();
  StopOperation(*m_leave);
  // Recorded before the operation starts, because the state it was requested in is lost once the
  // state changes to leaving.
  m_leave->m_stateAtRequest = m_state;
  StartOperation(*m_leave);
}

// The host's entry to a race, from the lobby only. A rated race goes to arbitration first and
// passes InnerStartGame once the state is ARBITRATED; an unrated one goes there at once. Clients
// come to InnerStartGame through HandleStartGame.
void NetMatchMakerBase::StartGame() {
  if (!m_initialised || !m_isHost) return;
  if (!CheckState("StartGame", m_state == MM_STATE_LOBBY)) return;
  if (IsArbitrationNeeded()) {
    StartArbitration();
  } else {
    InnerStartGame();
  }
}

void NetMatchMakerBase::InnerStartGame() {
  // Only a rated race waits for its arbitration: a full login without a
  // statistics service plays unrated (it once waited here for good).
  if (IsArbitrationNeeded() && m_state != MM_STATE_ARBITRATED) {
    NetTrace("Cannot execute %s with stats disabled or accountless profile. Session in state %s\n", "StartGame",
             NetMatchMakerStateName(m_state));
    return;
  }
  StartOperation(*m_start);
}

void NetMatchMakerBase::InnerEndGame() {
  if (!m_initialised || !CheckState("EndGame", m_state == MM_STATE_INGAME)) return;
  StartOperation(*m_end);
}

// Ignored on clients and outside a session. ResetInternal turns it off again, so each new session
// has to be opened for joiners anew.
void NetMatchMakerBase::SetJoinable(bool on) {
  if (m_isHost && m_state >= MM_STATE_LOBBY && m_state <= MM_STATE_ENDED) m_joinable = on;
}

void NetMatchMakerBase::BackToLobby() {
  // Those who joined during the race came in as spectators; from the lobby on they count as active
  // players.
  for (COLS_NetClient* c : m_members) {
    if (c->IsAdded()) c->SetSpectator(false);
  }
  SetState(MM_STATE_LOBBY);
}

uint32_t NetMatchMakerBase::GetNetTime() { return m_netTime ? m_netTime->GetNetTime() : 0; }

void NetMatchMakerBase::ResetTimeSync() {
  if (!m_netTime) return;
  m_netTime->m_interval = 10.0f;
  m_netTime->m_accumulator = 10.0f;
  m_netTime->m_synchronised = false;
}

bool NetMatchMakerBase::IsClockSynchronised() const { return m_netTime && m_netTime->m_synchronised; }
float NetMatchMakerBase::GetClockInterval() const { return m_netTime ? m_netTime->m_interval : 0.0f; }

void NetMatchMakerBase::ApplyClockReply(uint32_t clientTicks, uint32_t hostTicks, uint32_t nowTicks) {
  if (m_netTime) m_netTime->OnReply(clientTicks, hostTicks, nowTicks);
}

// Silently ignored before the lobby is reached and once the session is being left.
void NetMatchMakerBase::SetSessionProperty(const CNetProperty& property) {
  if (m_session && m_state >= MM_STATE_LOBBY && m_state <= MM_STATE_ENDED) m_session->SetProperty(property);
}

// Shares the frame's bandwidth between voice and game data. With 1000 bytes in all and a voice
// limit of 300, 200 bytes of voice leave 800 for data. From 300 bytes of voice upwards, the data
// gets its guaranteed minimum instead.
uint32_t NetMatchMakerBase::GetFrameDataBudget(float seconds) {
  const uint32_t all = m_transport->GetMaxFrameBandwidth(seconds);
  const uint32_t sent = m_voice ? m_voice->GetSentThisFrame() : 0;
  if (sent == 0) return all;
  if (sent < m_transport->GetMaxFrameVoiceBandwidth(seconds)) return all > sent ? all - sent : 0;
  return m_transport->GetMinFrameDataBandwidth(seconds);
}

void NetMatchMakerBase::StopVoice() {
  if (m_voice) m_voice->Stop();
}

// ---------------------------------------------------------------- frame

void NetMatchMakerBase::UpdateFSM(float dt) {
  // The state alone decides which operations run, so an operation that was started but has not
  // moved the state is not stepped. IDLE, ARBITRATING and ARBITRATED run none here.
  switch (m_state) {
    case MM_STATE_SEARCHING:
      RunOperation(*m_search, dt);
      break;
    case MM_STATE_CREATING:
      RunOperation(*m_create, dt);
      break;
    case MM_STATE_JOINING:
      RunOperation(*m_join, dt);
      break;
    case MM_STATE_QUICKJOINING:
      RunOperation(*m_quickJoin, dt);
      break;
    case MM_STATE_LOBBY:
    case MM_STATE_LOBBY_SPECTATOR:
    case MM_STATE_INGAME:
    case MM_STATE_ENDED:
      // The clock operation runs ahead of the main one in each state where a session is up and
      // stepped.
      RunOperation(*m_netTime, dt);
      RunOperation(*m_game, dt);
      break;
    case MM_STATE_STARTING:
      RunOperation(*m_netTime, dt);
      RunOperation(*m_start, dt);
      break;
    case MM_STATE_ENDING:
      RunOperation(*m_netTime, dt);
      RunOperation(*m_end, dt);
      break;
    case MM_STATE_LEAVING:
      RunOperation(*m_leave, dt);
      break;
    case MM_STATE_ERROR:
      // Cleanup after CallError, one frame step later, so that the code which raised the error can
      // return before the records it uses are reset. ResetInternal already writes the idle state;
      // SetState then repeats it to tell the game.
      if (m_session) m_session->Reset();
      StopVoice();
      ResetInternal();
      SetState(MM_STATE_IDLE);
      break;
    default:
      break;
  }
}

void NetMatchMakerBase::Frame(float dt) {
  if (!m_initialised) return;
  // Operations run before the transport is flushed, so what they send can go out in the same
  // frame.
  UpdateFSM(dt);
  if (m_state >= MM_STATE_LOBBY && m_state <= MM_STATE_LEAVING) {
    for (COLS_NetClient* c : m_members) {
      if (!c->IsAdded() || c->IsLocal()) continue;
      if (const UGNetStatistics* st = m_transport->GetStatistics(c->GetMachineId())) c->SetRtt(st->rttEstimate);
    }
  }
  const ENetworkState ts = m_transport->GetCurrentState();
  // A closing transport still needs its updates to finish closing.
  if (ts == NET_STATE_OPEN || ts == NET_STATE_CLOSING) {
    // A peer that has just been dropped may make the update fail with NO_SUCH_PEER. That concerns
    // one member and must not end the whole session, unlike other failures.
    const bool updated = m_transport->Update() != NET_RESULT_FAILED || m_transport->GetLastError() == NET_ERROR_NO_SUCH_PEER;
    const bool flushed = m_transport->Flush() != NET_RESULT_FAILED;
    if (!updated || !flushed) CallError(MM_ERROR_TRANSPORT, MM_REASON_GENERIC);
  }
  if (m_voice && m_state >= MM_STATE_LOBBY && m_state <= MM_STATE_ENDED) m_voice->Step(dt);
  if (m_isHost && m_state >= MM_STATE_LOBBY && m_state <= MM_STATE_ENDED) KickStep();
  if (m_session && m_session->Update() != 0) {
    NetTrace("Session update failed. Calling error!!\n");
    CallError(MM_ERROR_SESSION, m_session->GetFailureReason());
  }
}

// Carries out the kicks that KickPlayer announced. The wait gives the kick message time to arrive
// before the connection is cut.
void NetMatchMakerBase::KickStep() {
  const uint32_t now = GetNetTime();
  const std::vector<COLS_NetClient*> members = m_members;
  for (COLS_NetClient* c : members) {
    if (!c->IsAdded() || c->IsLocal() || c->GetKickTime() == 0) continue;
    // The unsigned difference stays right when the clock wraps: a kick at 4294967000 seen at 704
    // gives 1000, so the member is dropped.
    if (now - c->GetKickTime() < 1000u) continue;
    // Dropped, not just removed: the other clients hear of it too.
    DropMember(*c);
  }
}

// ---------------------------------------------------------------- members

COLS_NetClient* NetMatchMakerBase::GetLocalClient() { return m_local.get(); }

// Id 0 means the local client, even when it is not in the list. Callers that expect a remote
// member therefore test for 0 themselves. Members waiting for removal are still found.
COLS_NetClient* NetMatchMakerBase::FindMember(uint64_t machineId) {
  if (machineId == 0) return m_local.get();
  for (COLS_NetClient* c : m_members) {
    if (c->GetMachineId() == machineId) return c;
  }
  return nullptr;
}

// Marks the first free record as TAKEN, so that a second call cannot return it. A caller that then
// refuses the joiner must hand the record back with Reset. Null means the pool is used up.
COLS_NetClient* NetMatchMakerBase::TakePoolRecord() {
  if (!m_pool) return nullptr;
  for (uint32_t i = 0; i < MM_REMOTE_POOL; ++i) {
    if (m_pool[i].GetStatus() == CNetClientBase::FREE) {
      m_pool[i].SetStatus(CNetClientBase::TAKEN);
      return &m_pool[i];
    }
  }
  return nullptr;
}

// Valid for records of the pool only; the local record lies outside it.
uint32_t NetMatchMakerBase::PoolIndex(const COLS_NetClient& c) const {
  return static_cast<uint32_t>(&c - m_pool.get());
}

// Counts a member into a private or public slot. With 2 of 2 private slots filled and 3 of 6
// public ones, a private wish raises the public count to 4. The private mark is cleared then,
// because RemoveMember uses it to choose the counter to lower.
bool NetMatchMakerBase::TakeSlot(COLS_NetClient& c) {
  if (c.UsePrivateSlot()) {
    if (m_privateFilled < m_privateSlots) {
      ++m_privateFilled;
      return true;
    }
    if (!m_privateOverflow) return false;
    c.SetUsePrivateSlot(false);
  }
  if (m_publicFilled < m_publicSlots) {
    ++m_publicFilled;
    return true;
  }
  return false;
}

bool NetMatchMakerBase::InsertMember(COLS_NetClient& c) {
  if (m_members.size() >= MM_MAX_CLIENTS) return false;
  m_members.push_back(&c);
  // Keeps the list in lobby order, with equal indices in order of arrival. An index must be set
  // before the insertion to count; changing it later moves nothing until the next insertion.
  std::stable_sort(m_members.begin(), m_members.end(), [](const COLS_NetClient* a, const COLS_NetClient* b) {
    return a->GetSessionOwner()->GetLobbyIndex() < b->GetSessionOwner()->GetLobbyIndex();
  });
  return true;
}

// The local client needs no handshake and becomes ADDED at once. On the host it also becomes the
// host record, unless one is already set.
bool NetMatchMakerBase::AddLocalClient() {
  COLS_NetClient& c = *m_local;
  TakeSlot(c);
  if (!InsertMember(c)) {
    NetTrace("FATAL: trying to adding local client. No more slot available\n");
    return false;
  }
  c.SetHost(m_isHost);
  c.SetLocal(true);
  c.SetStatus(CNetClientBase::ADDED);
  if (m_isHost && !m_hostClient) {
    m_hostClient = &c;
    c.SetVoiceIndex(MM_HOST_VOICE_INDEX);
    // The host takes the first lobby index; joiners follow it.
    c.GetSessionOwner()->SetLobbyIndex(static_cast<int32_t>(m_lobbyCounter++));
  }
  if (m_voice) m_voice->OnLocalClientAdded(c);
  InnerAddedLocalClient(c);
  return true;
}

// Puts a filled record into the list as TO_BE_ADDED. The game does not hear of the member until
// MakeAdded promotes it.
bool NetMatchMakerBase::AddRemoteClient(COLS_NetClient& c, bool isHostClient) {
  TakeSlot(c);
  if (!InsertMember(c)) {
    NetTrace("FATAL: trying to adding client. No more slot available\n");
    return false;
  }
  // The pool position is unique among the remote members, which makes it usable as a voice index.
  // A client leaves the index in the record as it is.
  if (m_isHost) c.SetVoiceIndex(PoolIndex(c));
  c.SetStatus(CNetClientBase::TO_BE_ADDED);
  c.SetLocal(false);
  if (isHostClient) m_hostClient = &c;
  return true;
}

void NetMatchMakerBase::MakeAdded(COLS_NetClient& c) {
  if (!c.IsToBeAdded()) return;
  // The host waits until the transport really has the connection. The record stays TO_BE_ADDED and
  // a later call can try again.
  if (m_isHost && m_transport->GetConnectionState(c.GetMachineId()) != CONNECTION_STATE_CONNECTED) return;
  if (m_session) m_session->AddClientPlayers(c);
  InnerAddRemoteClient(c);
  c.SetStatus(CNetClientBase::ADDED);
  // Voice entries are made once the member can be reached.
  if (m_voice) m_voice->OnRemoteClientAdded(c);
  // The game is told last, when session, status and voice already know the member.
  if (m_callback) m_callback->OnPlayerJoined(c.GetSessionOwner());
}

// Takes a member out for good and returns its slot and record. Changes m_members, so it must not
// be called from a loop over that list itself.
void NetMatchMakerBase::RemoveMember(COLS_NetClient& c) {
  // Also covers a member that DropMember has already marked, by looking at the status before. A
  // joiner dropped before it was added gets no OnPlayerLeft, as it never had an OnPlayerJoined.
  const bool wasAdded = c.IsAdded() || (c.IsToBeRemoved() && c.GetPreviousStatus() == CNetClientBase::ADDED);
  if (wasAdded) {
    c.SetStatus(CNetClientBase::TO_BE_REMOVED);
    if (m_callback) m_callback->OnPlayerLeft(c.GetSessionOwner());
    if (m_session) m_session->RemoveClientPlayers(c);
  }
  if (m_voice) m_voice->OnClientDropped(c);
  InnerRemovingRemoteClient(c);
  if (c.UsePrivateSlot()) {
    if (m_privateFilled) --m_privateFilled;
  } else if (m_publicFilled) {
    --m_publicFilled;
  }
  if (m_hostClient == &c) m_hostClient = nullptr;
  m_members.erase(std::remove(m_members.begin(), m_members.end(), &c), m_members.end());
  // Comes last, because the steps above still read the slot mark and the owner, and a reset record
  // can be taken by the next joiner.
  c.Reset();
}

// Disconnects a member and marks it, but leaves the record in the list; GameStep removes it later.
// This lets loops over m_members call it.
void NetMatchMakerBase::DropMember(COLS_NetClient& c) {
  if (c.IsLocal()) return;
  if (m_isHost) {
    // The others learn of a member when it is added, so there is nothing to take back for one that
    // never got that far.
    if (c.IsAdded()) {
      BitStream s;
      s.WriteUInt8(MM_MSG_CLIENT_REMOVED);
      // Kind, 7 bytes of padding and the 8-byte id make the 16 bytes that HandleClientRemoved asks
      // for.
      WritePad(s, 7);
      s.WriteUInt64(c.GetMachineId());
      BroadcastMessage(s, MM_CHANNEL_SESSION, kChannelPriority, kChannelFlags);
    } else {
      NetTrace("Dropping client %llu before it was added\n", static_cast<unsigned long long>(c.GetMachineId()));
    }
  }
  m_transport->DisconnectPeer(c.GetMachineId(), true);
  c.SetStatus(CNetClientBase::TO_BE_REMOVED);
  if (m_voice) m_voice->OnClientDropped(c);
}

void NetMatchMakerBase::GameStep() {
  // Works on a copy, as RemoveMember erases from the real list.
  const std::vector<COLS_NetClient*> members = m_members;
  for (COLS_NetClient* c : members) {
    // A client promotes new members here. The host does it when the joiner's
    // CONNECTION_ESTABLISHED message arrives.
    if (!m_isHost && c->IsToBeAdded()) MakeAdded(*c);
    if (c->IsToBeRemoved()) RemoveMember(*c);
  }
}

// Forgets all members at once, without an OnPlayerLeft call for them.
void NetMatchMakerBase::ResetClients() {
  if (m_pool) {
    for (uint32_t i = 0; i < MM_REMOTE_POOL; ++i) m_pool[i].Reset();
  }
  if (m_local) {
    // The local record keeps who we are: machine id and bound player.
    const uint64_t id = m_local->GetMachineId();
    m_local->SetStatus(CNetClientBase::FREE);
    m_local->SetHost(false);
    m_local->SetSpectator(false);
    m_local->SetKickTime(0);
    m_local->SetMachineId(id);
  }
  m_members.clear();
}

// Brings the matchmaker back to idle, silently and from whatever state. It uses the operations
// that Init creates, so they must exist. The leave operation is not stopped here; LeaveSession
// resets it before each start.
void NetMatchMakerBase::ResetInternal() {
  m_isHost = false;
  m_state = MM_STATE_IDLE;
  m_publicSlots = m_privateSlots = m_publicFilled = m_privateFilled = 0;
  ResetClients();
  m_hostClient = nullptr;
  m_lobbyCounter = 0;
  m_joinable = false;
  m_transport->Close(0);
  StopOperation(*m_search);
  StopOperation(*m_game);
  StopOperation(*m_create);
  StopOperation(*m_join);
  StopOperation(*m_start);
  StopOperation(*m_end);
  StopOperation(*m_quickJoin);
}

// ---------------------------------------------------------------- queries

void NetMatchMakerBase::GetPlayers(std::vector<COLS_NetPlayer*>* out) {
  if (!out) return;
  out->clear();
  // The result follows the lobby order that InsertMember keeps, without members still being added
  // or removed.
  for (COLS_NetClient* c : m_members) {
    if (c->IsAdded()) out->push_back(c->GetSessionOwner());
  }
}

COLS_NetPlayer* NetMatchMakerBase::GetHostPlayer() { return m_hostClient ? m_hostClient->GetSessionOwner() : nullptr; }
COLS_NetPlayer* NetMatchMakerBase::GetLocalPlayer() { return m_local ? m_local->GetSessionOwner() : nullptr; }

COLS_NetPlayer* NetMatchMakerBase::GetPlayerByMachineId(uint64_t machineId) {
  COLS_NetClient* c = FindMember(machineId);
  return c ? c->GetSessionOwner() : nullptr;
}

uint32_t NetMatchMakerBase::GetNumClients() const {
  uint32_t n = 0;
  for (const COLS_NetClient* c : m_members) n += c->IsAdded() ? 1 : 0;
  return n;
}

// Unlike GetNumClients, this still counts a member marked for removal until GameStep takes it out,
// but leaves out spectators.
uint32_t NetMatchMakerBase::GetNumActivePlayers() const {
  uint32_t n = 0;
  for (const COLS_NetClient* c : m_members) {
    if ((c->IsAdded() || c->IsToBeRemoved()) && !c->IsSpectator()) ++n;
  }
  return n;
}

// The host has no round trip to itself, so it gets 0, as does a client without a host record.
uint32_t NetMatchMakerBase::GetHostRtt() const { return m_hostClient && !m_isHost ? m_hostClient->GetRtt() : 0; }

uint32_t NetMatchMakerBase::GetRttByMachineId(uint64_t machineId) const {
  for (const COLS_NetClient* c : m_members) {
    if (c->GetMachineId() == machineId) return c->GetRtt();
  }
  return 0;
}

uint32_t NetMatchMakerBase::GetPlayerRtt(const COLS_NetPlayer* player) const {
  return player && player->GetClient() ? player->GetClient()->GetRtt() : 0;
}

// ---------------------------------------------------------------- kicking

void NetMatchMakerBase::KickPlayer(uint64_t machineId, uint32_t reason) {
  // On a client the search is skipped, so a kick attempt there ends in the trace below.
  COLS_NetClient* c = m_isHost ? FindMember(machineId) : nullptr;
  if (!c || c->IsLocal() || machineId == 0) {
    NetTrace("Trying kicking player %llu but player not present or the local host\n",
             static_cast<unsigned long long>(machineId));
    return;
  }
  // A kick time that is already set means the message is out, and a repeat must not restart the
  // wait in KickStep.
  if (c->IsToBeRemoved() || !c->IsAdded() || c->GetKickTime() != 0) {
    NetTrace("Trying kicking client %llu already in remove queue or removed\n",
             static_cast<unsigned long long>(machineId));
    return;
  }
  // 0 means "not kicked": a kick at session time 0 is stored as 1.
  c->SetKickTime(std::max<uint32_t>(GetNetTime(), 1u));
  BitStream s;
  // The message has 1 + 7 + 8 + 4 + 4 = 24 bytes, the least that HandleKick accepts.
  s.WriteUInt8(MM_MSG_KICK);
  WritePad(s, 7);
  s.WriteUInt64(machineId);
  s.WriteUInt32(reason);
  WritePad(s, 4);
  SendMessage(machineId, s, MM_CHANNEL_SESSION, PRIORITY_HIGH, kChannelFlags);
}

// ---------------------------------------------------------------- transport callbacks

uint64_t NetMatchMakerBase::OnConnectionAttempt(const UGNetAddress& from, EConnectionResult result,
                                                const BitStream* request, BitStream& reply) {
  // Decides about a joiner and writes the reply. Returns the joiner's machine id to accept it, or
  // 0 to refuse. A malformed or implausible request gets 0 with an empty reply, a regular refusal
  // gets 0 with the reason in the reply.
  bool privateWish = false;
  BitStream r;
  if (request) {
    // A separate stream over the same bytes, since the request is const and reading moves the
    // position. The first byte is skipped, the second holds the private wish and the player record
    // follows.
    r = BitStream(request->GetReadBuffer(), request->GetByteSize());
    r.ReadUInt8();
    privateWish = r.ReadUInt8() != 0;
  }
  if (!m_isHost) {
    NetTrace("remote connection from address refused: I'm no hosting\n");
    return 0;
  }
  // A full connection table passes this test too, so that the joiner receives JOIN_SESSION_FULL as
  // an answer.
  if (result != CONNECTION_RESULT_DECIDE && result != CONNECTION_RESULT_TABLE_FULL) {
    NetTrace("Connection refused: result is %d\n", static_cast<int>(result));
    return 0;
  }
  uint32_t answer = JOIN_ACCEPTED;
  // The state is tested first, then whether joining is open, then the slots. In the lobby
  // m_joinable is enough; in the later states an existing session must also allow joining in
  // progress and be a standard match.
  if (m_state < MM_STATE_LOBBY || m_state > MM_STATE_ENDED) {
    answer = JOIN_NOT_HOSTING;
  } else if (!m_joinable || (m_state > MM_STATE_LOBBY && m_session &&
                              (!m_session->IsJoinInProgressAllowed() || m_session->GetMatchType() != MATCH_STANDARD))) {
    NetTrace("OnConnectionAttempt rejected. Game started and join in progress not supported\n");
    answer = JOIN_IN_PROGRESS;
  } else {
    // With 3 of 4 public and 0 of 2 private slots filled, a private wish finds 3 free slots and
    // any other joiner 1. The comparisons keep the unsigned differences from wrapping below zero.
    uint32_t free = m_publicSlots > m_publicFilled ? m_publicSlots - m_publicFilled : 0;
    if (privateWish && m_privateSlots > m_privateFilled) free += m_privateSlots - m_privateFilled;
    if (result == CONNECTION_RESULT_TABLE_FULL || free < 1) answer = JOIN_SESSION_FULL;
  }

  COLS_NetClient* joiner = nullptr;
  if (answer == JOIN_ACCEPTED) {
    // The wish byte was read before anything was checked, so a request that was too short shows up
    // here.
    if (!request || r.HasReadError()) return 0;
    joiner = TakePoolRecord();
    if (!joiner) {
      answer = JOIN_SESSION_FULL;
    } else if (!joiner->Deserialize(r)) {
      NetTrace("Join request from %s with a malformed record: refused\n", from.ToString());
      joiner->Reset();
      return 0;
    } else {
      const uint64_t id = joiner->GetMachineId();
      // The id must be new and not our own, since members are looked up by it, and a machine
      // brings exactly one player. A machine that rejoins before GameStep has removed its old
      // record is refused as well.
      if (id == 0 || id == m_local->GetMachineId() || FindMember(id) || joiner->GetNumPlayers() != 1) {
        NetTrace("Join request from %s with machine id %llu refused\n", from.ToString(),
                 static_cast<unsigned long long>(id));
        joiner->Reset();
        return 0;
      }
      // The host decides these marks itself, over whatever the joiner's record carried.
      joiner->SetUsePrivateSlot(privateWish);
      // Whoever joins after the lobby watches the current race and becomes active in BackToLobby.
      joiner->SetSpectator(m_state > MM_STATE_LOBBY);
      joiner->SetHost(false);
      joiner->SetInvited(joiner->IsJoinedByPresenceOrInvite());
      joiner->SetKickTime(0);
      if (joiner->GetSessionOwner()->IsActive()) {
        // Must be set before AddRemoteClient, which sorts the list by this index. The counter is
        // never lowered when a member leaves, so indices are not reused within a session.
        joiner->GetSessionOwner()->SetLobbyIndex(static_cast<int32_t>(m_lobbyCounter++));
      }
      if (!AddRemoteClient(*joiner, false)) {
        joiner->Reset();
        joiner = nullptr;
        answer = JOIN_SESSION_FULL;
      }
    }
  }

  reply.WriteUInt8(1);
  WritePad(reply, 3);
  reply.WriteUInt32(answer);
  if (answer == JOIN_ACCEPTED && joiner) {
    reply.WriteUInt32(m_privateSlots);
    reply.WriteUInt32(m_publicSlots);
    reply.WriteUInt32(static_cast<uint32_t>(joiner->GetSessionOwner()->GetLobbyIndex()));
    reply.WriteUInt32(joiner->GetVoiceIndex());
    WritePad(reply, 12);
    reply.WriteUInt8(joiner->IsSpectator() ? 1 : 0);
    reply.WriteUInt8(joiner->UsePrivateSlot() ? 1 : 0);
    WritePad(reply, 2);
    // The joiner learns the host's record from the reply, so the host is never sent as client
    // info.
    m_local->Serialize(reply);
    return joiner->GetMachineId();
  }
  // A refusal has the same 40 bytes as the fixed part of an acceptance: 8 already written and 32
  // of padding.
  WritePad(reply, kJoinReplyBytes - 8);
  return 0;
}

uint64_t NetMatchMakerBase::OnConnectionResult(uint64_t machineId, const BitStream* reply, bool accepted) {
  // The host decided in OnConnectionAttempt already. If the connection then fails, the member
  // waiting in the list is dropped so that its slot comes free.
  if (m_isHost) {
    if (accepted) return machineId;
    if (COLS_NetClient* c = FindMember(machineId); c && !c->IsLocal()) DropMember(*c);
    return 0;
  }
  if (m_state == MM_STATE_JOINING || m_state == MM_STATE_QUICKJOINING) {
    // A quick join uses the same join operation for its connection. A reply that comes after that
    // operation has stopped is refused.
    if (!m_join->IsRunning()) return 0;
    return m_join->ProcessHostResponse(reply);
  }
  NetTrace("??? WHAT HAPPENS\n");
  return 0;
}

void NetMatchMakerBase::OnDisconnection(uint64_t machineId, EDisconnectionReason reason) {
  // Lost peers are expected while the session is torn down and must not start a second leave.
  if (m_state == MM_STATE_LEAVING || m_state == MM_STATE_ERROR) return;
  if (m_isHost) {
    NetTrace("Connection lost with a peer: machineId = %llu (reason %d)\n", static_cast<unsigned long long>(machineId),
             static_cast<int>(reason));
    if (COLS_NetClient* c = FindMember(machineId); c && !c->IsLocal() && machineId != 0) DropMember(*c);
    return;
  }
  // Id 0 would find the local client, so it is treated as an unknown peer.
  COLS_NetClient* c = machineId ? FindMember(machineId) : nullptr;
  if (c && c == m_hostClient) {
    if (m_state < MM_STATE_JOINING || m_state > MM_STATE_ENDED) return;
    NetTrace("Connection lost with the host: machineId = %llu (reason %d)\n", static_cast<unsigned long long>(machineId),
             static_cast<int>(reason));
    // Losing the host ends the session for a client. The state is first moved to a settled one,
    // because LeaveSession records it for the leave operation: a start counts as INGAME, while an
    // ending standard match and the joining and arbitration states count as LOBBY.
    switch (m_state) {
      case MM_STATE_LOBBY:
      case MM_STATE_LOBBY_SPECTATOR:
      case MM_STATE_INGAME:
        break;
      case MM_STATE_STARTING:
        SetState(MM_STATE_INGAME, -1);
        break;
      case MM_STATE_ENDING:
      case MM_STATE_ENDED:
        // After a match that is not standard, the client neither reports the loss nor leaves here,
        // and the state stays as it is.
        if (m_session && m_session->GetMatchType() != MATCH_STANDARD) return;
        SetState(MM_STATE_LOBBY, -1);
        break;
      default:
        SetState(MM_STATE_LOBBY, -1);
        break;
    }
    if (m_callback) m_callback->OnDisconnected(MM_ERROR_HOST_LOST, MM_REASON_GENERIC);
    LeaveSession();
    return;
  }
  // While joining there is no host record yet, so an unknown peer that disconnects is taken for
  // the host being joined.
  if (!c && (m_state == MM_STATE_JOINING || m_state == MM_STATE_QUICKJOINING) && !m_hostClient) {
    if (m_callback) m_callback->OnDisconnected(MM_ERROR_HOST_LOST, MM_REASON_GENERIC);
    LeaveSession();
  }
}

// Gives raw bytes the same path as a message from the transport, including the check of the
// sender.
void NetMatchMakerBase::DeliverMessage(uint64_t from, uint32_t channel, const uint8_t* data, uint32_t length) {
  BitStream s(data, length);
  OnMessageReceived(from, channel, s);
}

void NetMatchMakerBase::OnMessageReceived(uint64_t machineId, uint32_t channel, BitStream& s) {
  if (!m_initialised) return;
  COLS_NetClient* sender = FindMember(machineId);
  if (!sender) {
    NetTrace("Message Received from unknown client %llu. Discarded\n", static_cast<unsigned long long>(machineId));
    return;
  }
  // Voice data is passed on before the first byte is looked at, since it carries no message kind
  // of this layer.
  if (channel < MM_CHANNEL_VOICE_COUNT) {
    if (m_voice) m_voice->OnVoiceData(machineId, channel, s.GetReadBuffer(), s.GetByteSize());
    return;
  }
  const uint32_t length = s.GetByteSize();
  if (length == 0) return;
  const uint8_t* data = s.GetReadBuffer();
  // The first byte separates game messages from matchmaking ones. The game receives the whole
  // message, with that byte included.
  if (data[0] >= MM_MSG_FIRST_GAME_KIND) {
    if (m_callback) m_callback->OnMessage(data, length, sender->GetSessionOwner());
    return;
  }
  // Rewinds the stream, so that the handlers read from the kind byte on.
  s.Begin();
  HandleMatchMakingMessage(*sender, machineId, s, length);
}

// ---------------------------------------------------------------- matchmaking messages

void NetMatchMakerBase::HandleMatchMakingMessage(COLS_NetClient& sender, uint64_t from, BitStream& s,
                                                 uint32_t length) {
  const uint8_t kind = s.ReadUInt8();
  // Most kinds are bound to a role: orders about the session count when they come from the host,
  // requests when they reach the host from a remote member. A message from the wrong side is
  // dropped without a trace.
  const bool fromHost = !m_isHost && m_hostClient && from != 0 && from == m_hostClient->GetMachineId();
  const bool fromMember = m_isHost && !sender.IsLocal() && from != 0;
  switch (kind) {
    case MM_MSG_CONNECTION_ESTABLISHED:
      if (fromMember) HandleConnectionEstablished(sender);
      break;
    case MM_MSG_CLIENT_INFO:
      if (fromHost) HandleClientInfo(s);
      break;
    case MM_MSG_CLIENT_REMOVED:
      if (fromHost) HandleClientRemoved(s, length);
      break;
    case MM_MSG_KICK:
      if (fromHost) HandleKick(s, length);
      break;
    case MM_MSG_START_GAME:
      if (fromHost) HandleStartGame();
      break;
    case MM_MSG_END_GAME:
      if (fromHost && m_state == MM_STATE_INGAME) StartOperation(*m_end);
      break;
    case MM_MSG_ARBITRATION_START:
      if (!fromHost) break;
      // A client in the lobby takes part in the arbitration. One that is still joining is too late
      // for it and will watch the race.
      if (m_state == MM_STATE_LOBBY) {
        StartArbitration();
      } else if (m_state == MM_STATE_JOINING) {
        m_local->SetSpectator(true);
      }
      break;
    case MM_MSG_CLOCK_REQUEST:
      if (fromMember && sender.IsAdded()) HandleClockRequest(sender, s, length);
      break;
    case MM_MSG_CLOCK_REPLY:
      // Kind, 3 bytes of padding and two 4-byte tick values make 12 bytes.
      if (fromHost && length >= 12) {
        SkipBytes(s, 3);
        const uint32_t c = s.ReadUInt32();
        const uint32_t h = s.ReadUInt32();
        if (!s.HasReadError()) m_netTime->OnReply(c, h, m_netTime->NetTicks());
      }
      break;
    case MM_MSG_VOICE_INFO:
      // Voice information and mutes may come from other clients as well as the host, so neither
      // role is required.
      if (m_voice && !sender.IsLocal()) m_voice->OnVoiceInfo(sender, s.GetReadBuffer(), length);
      break;
    case MM_MSG_MUTE:
      if (m_voice && !sender.IsLocal()) m_voice->OnMute(sender, s.GetReadBuffer(), length);
      break;
    default:
      NetTrace("Matchmaking message of kind %u ignored\n", kind);
      break;
  }
}

void NetMatchMakerBase::HandleConnectionEstablished(COLS_NetClient& sender) {
  NetTrace("HandleMsgConnectionEnstabilished: received CONNECTION_ENSTABILISHED from client %llu\n",
           static_cast<unsigned long long>(sender.GetMachineId()));
  // The joiner confirms that it is connected. It is promoted and then introduced to the others:
  // with two other clients present it receives two records, and each of them receives one, four
  // messages in all.
  if (!sender.IsToBeAdded()) return;  // a repeat changes nothing
  MakeAdded(sender);
  // MakeAdded declines while the transport does not report the connection, and an unreachable
  // member must not be announced.
  if (!sender.IsAdded()) return;
  for (COLS_NetClient* other : m_members) {
    if (other == &sender || other->IsLocal() || !other->IsAdded()) continue;
    SendClientInfo(sender.GetMachineId(), *other);
    SendClientInfo(other->GetMachineId(), sender);
  }
}

bool NetMatchMakerBase::SendClientInfo(uint64_t to, const COLS_NetClient& record) {
  BitStream s;
  s.WriteUInt8(MM_MSG_CLIENT_INFO);
  record.Serialize(s);
  s.AlignByte();
  // A record that did not fit into the stream is not sent at all, rather than cut off.
  return !s.HasWriteError() && SendMessage(to, s, MM_CHANNEL_SESSION, kChannelPriority, kChannelFlags);
}

void NetMatchMakerBase::HandleClientInfo(BitStream& s) {
  NetTrace("HandleMsgClientInfo. Add New player\n");
  COLS_NetClient* c = TakePoolRecord();
  if (!c) return;
  // The record follows the kind byte directly, without padding, just as SendClientInfo writes it.
  if (!c->Deserialize(s)) {
    NetTrace("Client info with a malformed record: dropped\n");
    c->Reset();
    return;
  }
  const uint64_t id = c->GetMachineId();
  // Mirrors the host's test of a join request. It also makes a repeated announcement harmless.
  if (id == 0 || id == m_local->GetMachineId() || FindMember(id) || c->GetNumPlayers() != 1) {
    NetTrace("Client info about machine %llu dropped\n", static_cast<unsigned long long>(id));
    c->Reset();
    return;
  }
  // The sender is the host itself, so the member it describes cannot be the host.
  c->SetHost(false);
  c->SetKickTime(0);
  if (!AddRemoteClient(*c, false)) c->Reset();
}

void NetMatchMakerBase::HandleClientRemoved(BitStream& s, uint32_t length) {
  if (length < 16) return;
  SkipBytes(s, 7);
  const uint64_t id = s.ReadUInt64();
  if (s.HasReadError()) return;
  COLS_NetClient* c = id ? FindMember(id) : nullptr;
  // The host cannot be removed this way; its loss arrives through OnDisconnection, which leaves
  // the session.
  if (!c || c->IsLocal() || c == m_hostClient) {
    NetTrace("Client removed message about unknown client %llu\n", static_cast<unsigned long long>(id));
    return;
  }
  // On a client this sends nothing, but cuts the direct connection and leaves the removal to
  // GameStep.
  DropMember(*c);
}

void NetMatchMakerBase::HandleKick(BitStream& s, uint32_t length) {
  if (length < 24) return;
  SkipBytes(s, 7);
  const uint64_t id = s.ReadUInt64();
  const uint32_t reason = s.ReadUInt32();
  if (s.HasReadError()) return;
  if (id == m_local->GetMachineId()) {
    // Raises an error instead of leaving, so the next frame resets the session and returns to
    // idle.
    CallError(MM_ERROR_KICKED, reason);
  } else {
    NetTrace("Got kicked message but machineid differ. Skip it\n");
  }
}

void NetMatchMakerBase::HandleStartGame() {
  NetTrace("HandleMsgStartGame\n");
  if (m_local->IsSpectator()) {
    NetTrace("\n\nMsgStartGame discarded. I'm a spectator\n\n");
    return;
  }
  // Without a session both flags are false, and the start is then handled like that of a match
  // that is not standard.
  const bool standard = m_session && m_session->GetMatchType() == MATCH_STANDARD;
  const bool joinInProgress = m_session && m_session->IsJoinInProgressAllowed();
  if (standard) {
    // Still joining when the race starts: the client watches this one, if joining in progress is
    // allowed.
    if (m_state == MM_STATE_JOINING && joinInProgress) {
      m_local->SetSpectator(true);
      return;
    }
    if (joinInProgress || m_state == MM_STATE_LOBBY || m_state == MM_STATE_ARBITRATED) {
      InnerStartGame();
      return;
    }
    // Here a standard match without joining in progress started while this client was not ready
    // for it. It could no longer follow the session, so it disconnects.
    NetTrace("Received start message in state :%s. Force disconnection\n", NetMatchMakerStateName(m_state));
    ForceCloseConnection();
    return;
  }
  // Other match types must have finished arbitration before the start; a client that has not
  // closes its connection.
  if (m_state != MM_STATE_ARBITRATED) {
    ForceCloseConnection();
    return;
  }
  InnerStartGame();
}

void NetMatchMakerBase::HandleClockRequest(COLS_NetClient& sender, BitStream& s, uint32_t length) {
  if (length < 8) return;
  SkipBytes(s, 3);
  const uint32_t clientTicks = s.ReadUInt32();
  if (s.HasReadError()) return;
  if (m_transport->GetConnectionState(sender.GetMachineId()) != CONNECTION_STATE_CONNECTED) return;
  BitStream reply;
  reply.WriteUInt8(MM_MSG_CLOCK_REPLY);
  WritePad(reply, 3);
  // The client's own ticks are sent back, so the client gets its sending time and the host's time
  // together and does not have to remember its requests.
  reply.WriteUInt32(clientTicks);
  reply.WriteUInt32(m_netTime->NetTicks());
  if (!SendMessage(sender.GetMachineId(), reply, MM_CHANNEL_CLOCK, PRIORITY_HIGH, SEND_FLAGS_IMMEDIATE)) {
    CallError(MM_ERROR_TRANSPORT, MM_REASON_GENERIC);
  }
}

}  // namespace NET
