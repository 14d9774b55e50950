/*
 * Carries one online match from lobby to race and back, on the host and on each client, through
 * short messages whose first byte is a code. A joining client asks the host for the lobby and
 * waits until the answer is in; a countdown in the matchmaker's net time then leads to the race
 * start. Each racer reports its data to the host, which sends a single set-up once all reports are
 * there. m_uInternalState, m_bInGame, m_oPlayers and m_oReported decide which messages and calls
 * count at a given moment. Init has to run first, since it supplies the match data that later
 * steps read.
 */
#include "gamelib/online/OnlineSessionBase.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineRaceRecord.h"
#include "gamelib/online/SessionKeys.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace ONLINE {

namespace {

// Fixed messages: the code, three pad bytes, then the values.
constexpr uint32_t kSessionFixedBytes = 8;
// 1 code byte + 3 pad bytes + 4 for the status + 8 for the player id, so OnMessage finds the
// status at offset 4 and the id at offset 8.
constexpr uint32_t kSessionStatusBytes = 16;

// Puts the value together byte by byte, lowest first, so the data may lie at any address and the
// machine's byte order does not matter. Bytes 0x20 0x4E 0 0 give 0x4E20 = 20000. Nothing is
// checked here: the caller makes sure that four bytes are there.
uint32_t SessionReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Low half first. The high half is widened to 64 bits before the shift, as a 32-bit value cannot
// be shifted by 32.
uint64_t SessionReadU64(const uint8_t* p) { return SessionReadU32(p) | uint64_t(SessionReadU32(p + 4)) << 32; }

}  // namespace

OnlineSessionBase::OnlineSessionBase(OnlineManagerBase& manager) : m_rManager(manager) {}

OnlineSessionBase::~OnlineSessionBase() = default;

NET::INetMatchMaker* OnlineSessionBase::GetMatchMaker() const { return m_rManager.GetMatchMaker(); }

// Listeners are handed only the event and a 0, so the player's id is stored before they run. It
// holds for the latest event only: the next Notify overwrites it.
void OnlineSessionBase::Notify(int32_t event, uint64_t player) {
  m_uNotifiedPlayer = player;
  NotifyListeners(event, 0);
}

// ---------------------------------------------------------------- life

void OnlineSessionBase::Init(const MatchDataPtr& matchData) {
  // From here on there is match data even when the caller had none; InitAsHost and SendMatchConfig
  // use it without a test.
  m_pMatchData = matchData ? matchData : CreateMatchData();
  m_oReported.clear();
  m_oPlayers.clear();
  ClearStandings();
  NET::INetMatchMaker* mm = GetMatchMaker();
  // The local player gets its entry before the roles part: the host sends its entries to joining
  // clients, and a client sends its own in OnLobbyInitEnd.
  if (mm) InitPlayerData(mm->GetLocalPlayer());
  if (IsHost())
    InitAsHost();
  else
    InitAsClient();
}

// The match used when Init is given none. Its laps and track are 0, not -1, so InitAsHost takes
// them as chosen and not as left open.
MatchDataPtr OnlineSessionBase::CreateMatchData() const {
  auto m = std::make_shared<MatchData>();
  m->m_uMatchType = 2;
  m->m_iPublicSlots = 2;
  m->m_iReserved = 1;
  m->m_iStyle = 0;
  m->m_iOptionCOL = 0;
  m->m_oVariable = VariableMatchData{0, 0, 0};
  return m;
}

// Puts a fresh entry in place of one already there, so a caller that must keep a member's choices
// looks first, as NotifyPlayerJoined does. Without a player nothing happens.
void OnlineSessionBase::InitPlayerData(NET::COLS_NetPlayer* player) {
  if (!player) return;
  auto data = std::make_shared<PlayerData>();
  data->m_uPlayerId = player->GetUID();
  data->m_uStatus = player->IsSpectator() ? PLAYER_SPECTATOR : PLAYER_IN_LOBBY;
  OnlineLog("InitPlayerData(%llu)\n", static_cast<unsigned long long>(data->m_uPlayerId));
  m_oPlayers[data->m_uPlayerId] = data;
}

void OnlineSessionBase::InitAsHost() {
  // The open choices, before the open values are filled in.
  const VariableMatchData& open = m_pMatchData->GetVariablePart();
  // These flags are the only trace of an open choice once FillVariableMatchData has replaced the
  // -1 values; IsOptionFree reads them for as long as the session lives.
  m_bLapsFree = open.m_iLaps == -1;
  m_bTrackFree = open.m_iTrack == -1;
  m_bWeatherFree = open.m_iWeather == WEATHER_OPEN;
  // Kept because OnGameStarting overwrites the random weather with the drawn one.
  // ManageAllBackInLobby puts random back only when this is set.
  m_bRandomWeather = open.m_iWeather == WEATHER_RANDOM;
  ResetBestLap();
  SetInternalState(SESSION_STATE_LOBBY);
  // For a host on its own this count does not run down: Update wants two clients, and
  // NotifyPlayerJoined starts it afresh when the second one comes.
  StartLobbyTimer(0);
  FillVariableMatchData();
  m_bInGame = false;
  m_rManager.SetWaitState(WAIT_NONE);
  // Told last, so that a listener reacting at once finds the timer, the filled-in values and the
  // wait state in place.
  m_rManager.NotifyListeners(0, 0);
}

void OnlineSessionBase::InitAsClient() {
  ResetBestLap();
  // While a client is in this state, joins, leaves, player data and match configurations are
  // stored without telling the listeners. It is set before the request because MSG_LOBBY_TIME,
  // which ends the wait, is accepted only in it.
  SetInternalState(SESSION_STATE_WAIT_LOBBY);
  RequestLobbyState();
}

// True only on the host and only for a choice it left open at the start. In a championship the
// track is not free, as each race brings its own, and laps and weather are fixed once the
// championship has started. Outside a championship "started" is false, so the flags alone decide.
bool OnlineSessionBase::IsOptionFree(int32_t key) const {
  if (!IsHost()) return false;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const bool championship = db && db->m_eGameMode == GAMEMODE_OL_CHAMPIONSHIP;
  const bool started = championship && db->m_poOLChampionship && db->m_poOLChampionship->m_bStarted;
  switch (key) {
    case 3: return m_bTrackFree && !championship;
    case 4: return m_bLapsFree && !started;
    case 7: return m_bWeatherFree && !started;
    default: return false;
  }
}

// Only values of -1 are replaced: track -1 with 5 laps becomes track 0 with 5 laps. Going through
// SetVariableMatchData also sets the changed values as session properties and broadcasts the
// configuration, even when nothing was open.
void OnlineSessionBase::FillVariableMatchData() {
  VariableMatchData v = m_pMatchData->GetVariablePart();
  if (v.m_iTrack == -1) v.m_iTrack = 0;
  if (v.m_iWeather == -1) v.m_iWeather = WEATHER_SUNNY;
  if (v.m_iLaps == -1) v.m_iLaps = 3;
  SetVariableMatchData(v);
}

// Ends a client's wait, both on a first join and after ReturnToLobby. The local entry goes to
// everybody because the others may have no more than the plain one they made when this player
// joined. The state changes before the listeners are told, so they already see a lobby.
void OnlineSessionBase::OnLobbyInitEnd() {
  OnlineLog("OnLobbyInitEnd: Setting game mode to :%d\n", m_pMatchData->m_iGameMode);
  if (PlayerDataPtr local = GetLocalPlayerData()) SendPlayerData(MSG_PLAYER_DATA, *local);
  SetInternalState(SESSION_STATE_LOBBY);
  m_rManager.SetWaitState(WAIT_NONE);
  m_rManager.NotifyListeners(1, 0);
}

void OnlineSessionBase::SetInternalState(uint32_t state) {
  if (state != m_uInternalState)
    OnlineLog("\n\n------------- SetInternalState %u->%u\n\n", m_uInternalState, state);
  m_uInternalState = state;
}

void OnlineSessionBase::Update(float) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm) return;
  const int32_t state = mm->GetState();
  // Asked every frame; SendLobbyStateRequest itself keeps the pace and stops once no answer is
  // pending.
  if (m_uInternalState == SESSION_STATE_WAIT_LOBBY) SendLobbyStateRequest();
  if (IsHost() && (state == NET::MM_STATE_INGAME || state == NET::MM_STATE_LOBBY_SPECTATOR))
    UpdateSpectators(mm->GetNetTime());
  if (state == NET::MM_STATE_LOBBY && mm->GetNumClients() >= 2 && m_uLobbyEnd != 0) {
    const uint32_t now = mm->GetNetTime();
    // The signed difference stays right when the 32-bit clock wraps: end 100 at now 4294967290
    // leaves 106 ms. An end that passed 10 ms ago gives -10, which becomes 0 on the next line.
    const int32_t left = static_cast<int32_t>(m_uLobbyEnd - now);
    const uint32_t remaining = left > 0 ? static_cast<uint32_t>(left) : 0u;
    // Raised only when the whole second changes: 20000 to 19984 goes from 20 to 19 and counts,
    // 19984 to 19968 does not.
    if (remaining / 1000 != m_uLobbyRemaining / 1000) m_bLobbyTimerChanged = true;
    m_uLobbyRemaining = remaining;
    // m_uLobbyEnd stays set, so this is tried again each frame at zero. A team championship that
    // is short of members can therefore still start later without a new countdown.
    if (remaining == 0) StartWhenCountdownEnds();
  }
  if (state == NET::MM_STATE_ENDED && m_uInternalState == SESSION_STATE_AFTER_RACE && IsHost()) {
    // Back in the lobby once nobody is still racing or on the results.
    bool all = true;
    // A member who left has no entry any more and cannot hold the others back; one whose status is
    // still PLAYER_RACE_FINISHED does.
    for (const auto& p : m_oPlayers) {
      const uint32_t s = p.second->m_uStatus;
      if (s != PLAYER_IN_LOBBY && s != PLAYER_READY && s != PLAYER_SPECTATOR && s != PLAYER_BACK_IN_LOBBY) all = false;
    }
    if (all) {
      // The return is sent before the new countdown, which a client takes only while IsInLobby
      // holds for it. The call also brings the host itself back, so the timer starts in the new
      // lobby.
      SendAllBackInLobby();
      StartLobbyTimer(0);
      m_rManager.SetWaitState(WAIT_NONE);
      SetInternalState(SESSION_STATE_LOBBY);
    }
  }
}

void OnlineSessionBase::StartWhenCountdownEnds() {
  // At the countdown's end the host starts the race, ready or not, once
  // more than one member is in (a team championship needs its two teams as
  // the lobby's start button does). A start already under way is left.
  if (!IsHost() || IsGameStarting() || m_bInGame || GetNumClients() < 2) return;
  // Two teams with three clients are not enough: it takes at least two teams and four clients.
  if (m_pMatchData && m_pMatchData->m_iTeamChamp != 0 && (GetTeamCount() < 2 || GetNumClients() <= 3)) return;
  OnlineLog("CKD_OnlineSessionBase: lobby countdown over, starting the race\n");
  StartGame();
}

void OnlineSessionBase::OnSessionClosed() { Notify(SESSION_CLOSED); }

// The host still holds the lobby's data and is done at once. A client goes back to waiting and
// asks the host for everything again; its wait state is cleared later, in OnLobbyInitEnd.
void OnlineSessionBase::ReturnToLobby() {
  SetPeersLoading(false);
  ResetBestLap();
  m_bInGame = false;
  if (IsHost()) {
    m_rManager.SetWaitState(WAIT_NONE);
  } else {
    SetInternalState(SESSION_STATE_WAIT_LOBBY);
    RequestLobbyState();
  }
}

// The machine that the matchmaker counts as host raises no such error.
void OnlineSessionBase::OnHostLost() {
  if (!IsHost()) m_rManager.SetError(OLERR_HOST_LOST, 0);
}

// ---------------------------------------------------------------- views

bool OnlineSessionBase::IsHost() const {
  // Without a matchmaker nobody is host, so the steps reserved for the host are skipped.
  NET::INetMatchMaker* mm = GetMatchMaker();
  return mm && mm->IsHost();
}

int32_t OnlineSessionBase::GetMatchmakerState() const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  return mm ? mm->GetState() : 0;
}

uint32_t OnlineSessionBase::GetNumClients() const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  return mm ? mm->GetNumClients() : 0;
}

// LeaveResults sets SESSION_STATE_AFTER_RACE while the matchmaker may still be ending the game.
// Counting that as lobby lets the lobby's messages in from then on.
bool OnlineSessionBase::IsInLobby() const {
  const int32_t s = GetMatchmakerState();
  return m_uInternalState == SESSION_STATE_AFTER_RACE || s == NET::MM_STATE_LOBBY || s == NET::MM_STATE_LOBBY_SPECTATOR;
}

// Both states are needed: PrepareGameStart sets the wait state before the matchmaker has been
// asked to start, and the matchmaker's own states count even when the wait state says nothing.
bool OnlineSessionBase::IsGameStarting() const {
  const uint32_t w = m_rManager.GetWaitState();
  const int32_t s = GetMatchmakerState();
  return w == WAIT_RACE_START || w == WAIT_RACE_SETUP || s == NET::MM_STATE_ARBITRATING ||
         s == NET::MM_STATE_ARBITRATED || s == NET::MM_STATE_STARTING;
}

uint64_t OnlineSessionBase::GetLocalPlayerId() const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  NET::COLS_NetPlayer* p = mm ? mm->GetLocalPlayer() : nullptr;
  return p ? p->GetUID() : 0;
}

uint64_t OnlineSessionBase::GetHostPlayerId() const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  NET::COLS_NetPlayer* p = mm ? mm->GetHostPlayer() : nullptr;
  return p ? p->GetUID() : 0;
}

uint64_t OnlineSessionBase::GetPlayerIdByIndex(uint32_t index) const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm) return 0;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  // 0 stands for nobody: an index past the end of the list or an empty place in it.
  return index < players.size() && players[index] ? players[index]->GetUID() : 0;
}

// Asks the matchmaker and not m_oPlayers, so that data for somebody who is not in the match makes
// no entry. An id of 0 is refused, because the id getters return it for nobody.
bool OnlineSessionBase::IsMember(uint64_t playerId) const {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm || playerId == 0) return false;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players)
    if (p && p->GetUID() == playerId) return true;
  return false;
}

PlayerDataPtr OnlineSessionBase::GetPlayerData(uint64_t playerId) const {
  auto it = m_oPlayers.find(playerId);
  return it == m_oPlayers.end() ? nullptr : it->second;
}

bool OnlineSessionBase::IsLocalSpectator() const {
  PlayerDataPtr p = GetLocalPlayerData();
  return p && p->m_uStatus == PLAYER_SPECTATOR;
}

// A missing entry counts as gone, as NotifyPlayerLeft erases it.
bool OnlineSessionBase::IsPlayerSpectatorOrGone(uint64_t playerId) const {
  PlayerDataPtr p = GetPlayerData(playerId);
  return !p || p->m_uStatus == PLAYER_SPECTATOR;
}

// Counts distinct team numbers: entries with teams 0, 1 and 1 give 2.
int32_t OnlineSessionBase::GetTeamCount() const {
  std::set<int32_t> teams;
  for (const auto& p : m_oPlayers) teams.insert(p.second->m_iTeam);
  return static_cast<int32_t>(teams.size());
}

// False on the host whoever sends, so a message that must come from the host is acted on by
// clients only.
bool OnlineSessionBase::IsSenderHost(const NET::COLS_NetPlayer* sender) const {
  return sender && sender->IsHost() && !IsHost();
}

// ---------------------------------------------------------------- sending

void OnlineSessionBase::SendSessionMessage(const NET::BitStream& stream, uint32_t channel) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm) return;
  NET::BitStream copy(stream);
  mm->Broadcast(&copy, channel, NET::PRIORITY_CHANNEL_DEFAULT, NET::SEND_FLAGS_CHANNEL_DEFAULT);
}

// An id the matchmaker does not list is passed over without a word, so a member may leave between
// the decision to send and the send.
void OnlineSessionBase::SendToId(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm) return;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players) {
    if (p && p->GetUID() == playerId) {
      // SendTo takes a stream that is not const. With a copy handed over, the caller can send the
      // same stream again, as UpdateSpectators does for each spectator.
      NET::BitStream copy(stream);
      mm->SendTo(p, &copy, channel, NET::PRIORITY_CHANNEL_DEFAULT, NET::SEND_FLAGS_CHANNEL_DEFAULT);
      return;
    }
  }
}

// Null and repeats are ignored, so a listener hears a message once and a single removal is enough.
// The pointers are not owned: a listener has to be removed before it is destroyed.
void OnlineSessionBase::AddMessageListener(MessageListener* listener) {
  if (listener && std::find(m_oListeners.begin(), m_oListeners.end(), listener) == m_oListeners.end())
    m_oListeners.push_back(listener);
}

void OnlineSessionBase::RemoveMessageListener(MessageListener* listener) {
  m_oListeners.erase(std::remove(m_oListeners.begin(), m_oListeners.end(), listener), m_oListeners.end());
}

// A target of 0 means everybody, here as in SendPlayerData and SendMatchConfig.
void OnlineSessionBase::SendFixed(uint8_t code, uint32_t value, uint64_t to) {
  NET::BitStream s(kSessionFixedBytes);
  s.WriteUInt8(code);
  for (int i = 0; i < 3; ++i) s.WriteUInt8(0);
  s.WriteUInt32(value);
  if (to)
    SendToId(to, s, SESSION_CHANNEL);
  else
    SendSessionMessage(s, SESSION_CHANNEL);
}

void OnlineSessionBase::SendPlayerStatus(uint32_t status) {
  PlayerDataPtr local = GetLocalPlayerData();
  // The own entry changes along with the broadcast, because AreAllPlayersReady and Update read
  // this machine's status from m_oPlayers as they do everybody else's.
  if (local) local->m_uStatus = status;
  NET::BitStream s(kSessionStatusBytes);
  s.WriteUInt8(MSG_PLAYER_STATUS);
  for (int i = 0; i < 3; ++i) s.WriteUInt8(0);
  s.WriteUInt32(status);
  // The id travels along although the sender is known, as the host may also speak for another
  // member.
  s.WriteUInt64(GetLocalPlayerId());
  SendSessionMessage(s, SESSION_CHANNEL);
}

void OnlineSessionBase::SendPlayerData(uint8_t code, const PlayerData& data, uint64_t to) {
  NET::BitStream s(1 + PlayerData::WIRE_BYTES);
  s.WriteUInt8(code);
  data.Serialize(s);
  if (to)
    SendToId(to, s, SESSION_CHANNEL);
  else
    SendSessionMessage(s, SESSION_CHANNEL);
}

void OnlineSessionBase::SendMatchConfig(uint8_t inGame, uint64_t to) {
  NET::BitStream s(2 + MatchData::WIRE_BYTES);
  s.WriteUInt8(MSG_MATCH_CONFIG);
  // A client copies this byte into its own m_bInGame. Callers therefore pass the current flag: a
  // plain 0 during a race start would take the clients out of the game.
  s.WriteUInt8(inGame);
  m_pMatchData->Serialize(s);
  if (to)
    SendToId(to, s, SESSION_CHANNEL);
  else
    SendSessionMessage(s, SESSION_CHANNEL);
}

void OnlineSessionBase::RequestLobbyState() {
  m_bLobbyRequestPending = true;
  // 0 means not sent yet, so the request below does not wait out the second since an earlier one.
  m_uLobbyRequestSent = 0;
  SendLobbyStateRequest();
}

// The host may hear of this machine a little after this machine is in its
// lobby, and drops messages from members it does not know yet: the request
// is repeated every second until the lobby state ("E") arrives.
void OnlineSessionBase::SendLobbyStateRequest() {
  NET::INetMatchMaker* mm = GetMatchMaker();
  const uint64_t hostId = GetHostPlayerId();
  // A host id of 0 means the host is not known here yet. The request stays pending, and Update or
  // the host's own join tries it again. The host never asks itself.
  if (!mm || !m_bLobbyRequestPending || hostId == 0 || hostId == GetLocalPlayerId()) return;
  const uint32_t now = mm->GetNetTime();
  // Unsigned, so the gap is right across a wrap of the clock: sent at 4294967000 and now 500 makes
  // 796 ms, still too early.
  if (m_uLobbyRequestSent != 0 && now - m_uLobbyRequestSent < 1000) return;
  // A clock that reads 0 is stored as 1, since 0 would read as not sent yet.
  m_uLobbyRequestSent = now ? now : 1;
  OnlineLog("RequestLobbyState to %llu\n", static_cast<unsigned long long>(hostId));
  NET::BitStream s(1);
  s.WriteUInt8(MSG_LOBBY_STATE_REQUEST);
  SendToId(hostId, s, SESSION_CHANNEL);
}

// ---------------------------------------------------------------- receiving

void OnlineSessionBase::OnMessage(const uint8_t* data, uint32_t length, NET::COLS_NetPlayer* sender) {
  // Sorts a message by its first byte. A message whose length, sender or moment does not fit its
  // case is dropped without an answer, and an unknown code is offered to HandleGameMessage and
  // then to the listeners.
  if (!data || length == 0 || !sender) return;
  const uint8_t code = data[0];
  const uint64_t from = sender->GetUID();
  const bool fromHost = IsSenderHost(sender);
  OnlineLog("OnMessage '%c' (%u bytes) from %llu%s\n", code >= 32 && code < 127 ? code : '?', length,
            static_cast<unsigned long long>(from), fromHost ? " (host)" : "");
  switch (code) {
    // The host's new countdown for members already in the lobby. MSG_LOBBY_TIME carries the same
    // kind of value, but to a single client, whose wait it ends.
    case MSG_LOBBY_TIMER:
      if (length == kSessionFixedBytes && fromHost && IsInLobby()) {
        const uint32_t end = SessionReadU32(data + 4);
        OnlineLog("CKD_OnlineSessionBase::ManageLobbyTimer: %u\n", end);
        StartLobbyTimer(end);
      }
      break;
    case MSG_PLAYER_STATUS: {
      if (length < kSessionStatusBytes) break;
      const uint32_t status = SessionReadU32(data + 4);
      const uint64_t id = SessionReadU64(data + 8);
      // A member speaks for itself; the host for anyone.
      if (status > PLAYER_RACING_SEEN || (id != from && !fromHost)) break;
      PlayerDataPtr p = GetPlayerData(id);
      if (!p) break;
      p->m_uStatus = status;
      Notify(SESSION_PLAYER_CHANGED, id);
      break;
    }
    case MSG_PLAYER_DATA: {
      if (!IsInLobby() || length < 1 + PlayerData::WIRE_BYTES) break;
      NET::BitStream s(data + 1, length - 1);
      PlayerData d;
      // Only the host may send another member's data. The membership test keeps data that arrives
      // after its player left from bringing the entry back.
      if (!d.Deserialize(s) || (d.m_uPlayerId != from && !fromHost) || !IsMember(d.m_uPlayerId)) break;
      const bool known = m_oPlayers.count(d.m_uPlayerId) != 0;
      m_oPlayers[d.m_uPlayerId] = d.Clone();
      // The first data for a player is stored quietly, since NotifyPlayerJoined is what announces
      // a newcomer.
      if (known && m_uInternalState != SESSION_STATE_WAIT_LOBBY) Notify(SESSION_PLAYER_CHANGED, d.m_uPlayerId);
      break;
    }
    case MSG_RACE_START_DATA: {
      if (length < 1 + PlayerData::WIRE_BYTES) break;
      NET::BitStream s(data + 1, length - 1);
      PlayerData d;
      if (!d.Deserialize(s)) break;
      // Clients hear the host's set-up; the host hears each client about itself.
      if (IsHost() ? d.m_uPlayerId != from : !fromHost) break;
      // The entry is overwritten in place, while MSG_PLAYER_DATA puts a new object into the map:
      // whoever holds this pointer sees the new selection.
      PlayerDataPtr p = GetPlayerData(d.m_uPlayerId);
      if (!p) break;
      // The host keeps each racer's own selection for the set-up it sends.
      *p = d;
      // The selection in the host's set-up is the one that counts, for the local player too.
      if (!IsHost() && d.m_uPlayerId == GetLocalPlayerId()) ApplyLocalSelection(d);
      m_oReported.insert(d.m_uPlayerId);
      // Any report may be the last one missing, so the check follows each of them.
      if (IsHost()) CheckRaceStartComplete();
      break;
    }
    case MSG_LOBBY_STATE_REQUEST: {
      // The order of the answer matters: the members, the snapshot for a spectator and the
      // configuration go first, and the lobby time last, because it makes the client leave its
      // waiting state and tell its listeners that the lobby is ready. The asker's own entry is not
      // sent back to it.
      if (!IsHost()) break;
      for (const auto& p : m_oPlayers)
        if (p.first != from) SendPlayerData(MSG_PLAYER_DATA, *p.second, from);
      if (sender->IsSpectator()) SendSpectatorSnapshot(from);
      SendMatchConfig(m_bInGame ? 1 : 0, from);
      SendFixed(MSG_LOBBY_TIME, m_uLobbyEnd, from);
      break;
    }
    case MSG_LOBBY_TIME:
      // Repeated requests can bring several answers. The first one changes the state, so the later
      // ones are ignored here.
      if (length == kSessionFixedBytes && fromHost && m_uInternalState == SESSION_STATE_WAIT_LOBBY) {
        m_bLobbyRequestPending = false;
        StartLobbyTimer(SessionReadU32(data + 4));
        OnLobbyInitEnd();
      }
      break;
    case MSG_MATCH_CONFIG: {
      if (!fromHost || length < 2 + MatchData::WIRE_BYTES) break;
      NET::BitStream s(data + 2, length - 2);
      // Read into a new object that replaces the current one only on success, so a message that
      // cannot be read leaves the match as it was.
      auto m = std::make_shared<MatchData>();
      if (!m->Deserialize(s)) break;
      m_pMatchData = m;
      m_bInGame = data[1] != 0;
      if (m_uInternalState != SESSION_STATE_WAIT_LOBBY) {
        OnlineLog("Firing Event Match Config Changed, internal state is:%u, mm state is %d\n", m_uInternalState,
                  GetMatchmakerState());
        Notify(SESSION_MATCH_CONFIG);
      }
      break;
    }
    case MSG_ALL_BACK_IN_LOBBY:
      OnlineLog("MSG_ALL_AGAIN_IN_LOBBY state=%u", m_uInternalState);
      if (fromHost) ManageAllBackInLobby();
      break;
    case MSG_INIT_GAME_END:
      if (!fromHost || length < kSessionFixedBytes) break;
      if (IsLocalSpectator()) {
        OnlineLog("Receive MsgInitGameEnd but client is a spectator. Skip message\n");
        break;
      }
      // The host's count of racers at the start; SetupRace compares it with the count at that
      // later moment.
      m_uPlayersInGame = SessionReadU32(data + 4);
      m_rManager.SetWaitState(WAIT_RACE_SETUP);
      Notify(SESSION_RACE_SETUP);
      break;
    case MSG_HOST_ALONE:
      if (fromHost) m_rManager.SetError(OLERR_HOST_ALONE, 0);
      break;
    case MSG_SPECTATOR_SNAPSHOT:
      if (fromHost && IsInLobby() && IsLocalSpectator()) ReadSpectatorSnapshot(data, length);
      break;
    case MSG_BIKE_SETTINGS:
      // No receiver for bike settings yet: taken and dropped.
      break;
    default:
      // Listeners get the code apart and the data from the second byte on; a message of one byte
      // reaches them with length 0.
      if (HandleGameMessage(data, length, sender)) break;
      // The listeners may remove themselves while hearing.
      for (MessageListener* l : std::vector<MessageListener*>(m_oListeners))
        l->OnSessionMessage(code, data + 1, static_cast<int>(length - 1), from);
      break;
  }
}

// ---------------------------------------------------------------- lobby

void OnlineSessionBase::StartLobbyTimer(uint32_t endTime) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  // An end that is given comes from the host and is taken as it is; Update works out the time left
  // from it. With 0 a full countdown starts now: at 50000 with a length of 20000 the end is 70000.
  if (endTime != 0) {
    m_uLobbyEnd = endTime;
    m_uLobbyRemaining = 0;
  } else {
    const uint32_t now = mm ? mm->GetNetTime() : 0;
    // 0 stands for "no timer": an end that wraps to it moves by a tick.
    const uint32_t length = m_rManager.GetLobbyCountdownMs();
    m_uLobbyEnd = now + length ? now + length : 1;
    m_uLobbyRemaining = length;
    // Only the host's countdown is sent. One that a client starts itself, as when the second
    // member joins, stays local until the host's message replaces it.
    if (IsHost()) {
      OnlineLog("CKD_OnlineSessionBase::SendLobbyTimer()\n");
      SendFixed(MSG_LOBBY_TIMER, m_uLobbyEnd);
    }
  }
  m_bLobbyTimerChanged = true;
}

void OnlineSessionBase::ResetLobbyTimer() {
  OnlineLog("CKD_OnlineSessionBase::ResetLobbyTimer()\n");
  // An end of 0 means no timer: Update stops counting and IsLobbyTimerActive turns false.
  m_uLobbyEnd = m_uLobbyRemaining = 0;
  m_bLobbyTimerChanged = false;
}

uint32_t OnlineSessionBase::GetLobbyTimerDuration() const {
  // Kept to the full length, as an end received from the host can lie further ahead than this
  // machine's own setting: 20300 left with a countdown of 20000 gives 20000.
  return std::min(m_uLobbyRemaining, m_rManager.GetLobbyCountdownMs());
}

bool OnlineSessionBase::IsLobbyTimerActive() const {
  const int32_t s = GetMatchmakerState();
  const bool lobby = m_uInternalState == SESSION_STATE_AFTER_RACE || s == NET::MM_STATE_LOBBY ||
                     s == NET::MM_STATE_LOBBY_SPECTATOR;
  return lobby && m_bLobbyTimerChanged && m_uLobbyEnd != 0;
}

void OnlineSessionBase::SetReady(bool ready) { SendPlayerStatus(ready ? PLAYER_READY : PLAYER_IN_LOBBY); }

// Only PLAYER_IN_LOBBY holds the others up. Spectators do not, and with no entries at all the
// answer is true.
bool OnlineSessionBase::AreAllPlayersReady() const {
  for (const auto& p : m_oPlayers)
    if (p.second->m_uStatus == PLAYER_IN_LOBBY) return false;
  return true;
}

void OnlineSessionBase::UpdateLocalPlayerData(const PlayerData& data) {
  PlayerDataPtr local = GetLocalPlayerData();
  if (!local) return;
  local->m_iRiderId = data.m_iRiderId;
  local->m_iBikeId = data.m_iBikeId;
  // A team outside 0 to TEAM_COUNT - 1 leaves the old one standing, while rider and bike are taken
  // as given.
  if (data.m_iTeam >= 0 && data.m_iTeam < PlayerData::TEAM_COUNT) local->m_iTeam = data.m_iTeam;
  // A spectator's choices stay on its own machine; ManageAllBackInLobby sends them once it returns
  // to the lobby as an ordinary member.
  if (local->m_uStatus != PLAYER_SPECTATOR) SendPlayerData(MSG_PLAYER_DATA, *local);
}

void OnlineSessionBase::SetVariableMatchData(const VariableMatchData& v) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  // A copy taken before the new values go in, since only those that differ are set as session
  // properties. The configuration below is sent in any case.
  const VariableMatchData old = m_pMatchData->GetVariablePart();
  if (mm) {
    if (v.m_iLaps != old.m_iLaps) SetSessionProperty(*mm, SESSION_KEY_LAPS, v.m_iLaps);
    if (v.m_iTrack != old.m_iTrack) SetSessionProperty(*mm, SESSION_KEY_TRACK, v.m_iTrack);
    if (v.m_iWeather != old.m_iWeather) SetSessionProperty(*mm, SESSION_KEY_WEATHER, v.m_iWeather);
  }
  m_pMatchData->SetVariablePart(v);
  // During a race start the members keep their in-game flag.
  SendMatchConfig(m_bInGame ? 1 : 0);
}

void OnlineSessionBase::BroadcastMatchConfig() { SendMatchConfig(m_bInGame ? 1 : 0); }

void OnlineSessionBase::Leave() {
  NET::INetMatchMaker* mm = GetMatchMaker();
  // Told before LeaveSession, while the session and its players are still there to be read; with
  // the matchmaker idle there is nothing to leave.
  if (mm && mm->GetState() != NET::MM_STATE_IDLE) m_rManager.NotifyListeners(4, 0);
  m_bInGame = false;
  ResetLobbyTimer();
  if (mm) mm->LeaveSession();
  m_oPlayers.clear();
  m_oReported.clear();
  ClearStandings();
}

// ---------------------------------------------------------------- joins and leaves

void OnlineSessionBase::NotifyPlayerJoined(NET::COLS_NetPlayer* player) {
  if (!player) return;
  OnlineLog("CKD_OnlineManager::NotifyPlayerJoined(%llu)\n", static_cast<unsigned long long>(player->GetUID()));
  // Only the second member starts the countdown afresh; a third one joining with five seconds left
  // does not lengthen it.
  if (GetNumClients() == 2) StartLobbyTimer(0);
  // An entry that is already there is kept, because the player's own data may have come before
  // this call.
  if (!m_oPlayers.count(player->GetUID())) InitPlayerData(player);
  if (m_uInternalState != SESSION_STATE_WAIT_LOBBY) Notify(SESSION_PLAYER_JOINED, player->GetUID());
  AnnouncePlayerJoined(player);
  // Until now there may have been no host to ask, so a pending request goes out here without
  // waiting for the next Update.
  if (player->IsHost()) SendLobbyStateRequest();
}

void OnlineSessionBase::NotifyPlayerLeft(NET::COLS_NetPlayer* player) {
  if (!player) return;
  const uint64_t id = player->GetUID();
  OnlineLog("CKD_OnlineSessionBase::NotifyPlayerLeft(%llu)\n", static_cast<unsigned long long>(id));
  // Runs before the entry is erased, as the announcement takes the player's team from it.
  AnnouncePlayerLeft(player);
  if (GetNumClients() < 2) StartLobbyTimer(0);
  m_oPlayers.erase(id);
  m_oReported.erase(id);
  if (IsHost()) CheckRaceStartComplete();
  if (m_uInternalState != SESSION_STATE_WAIT_LOBBY) Notify(SESSION_PLAYER_LEFT, id);
  CheckHostAlone(player);
}

void OnlineSessionBase::ResetBestLap() {
  m_fBestLapTime = kNoBestLap;
  m_uBestLapHolder = 0;
}

// Without an overlay nothing is shown. A player without an entry is posted with team -1.
void OnlineSessionBase::PostAnnouncement(uint16_t column, NET::COLS_NetPlayer* player) {
  OLOverprint* overlay = m_rManager.GetOverprint();
  if (!overlay || !player) return;
  const PlayerDataPtr data = GetPlayerData(player->GetUID());
  CKD_ZTextEntry event;
  event.SetId("OL_OVERPRINT", column);
  overlay->PostPlayerMessage(event, player->GetNick(), data ? data->m_iTeam : -1);
}

void OnlineSessionBase::AnnouncePlayerJoined(NET::COLS_NetPlayer* player) {
  // The members already there when the local player came are no news:
  // only a later join stamp (the host's lobby order) is announced.
  NET::INetMatchMaker* mm = GetMatchMaker();
  const NET::COLS_NetPlayer* local = mm ? mm->GetLocalPlayer() : nullptr;
  // With a local index of 2, members 0 and 1 pass in silence and member 3 is announced.
  if (!player || !local || player == local || player->GetLobbyIndex() <= local->GetLobbyIndex()) return;
  PostAnnouncement(kAnnounceJoined, player);
}

void OnlineSessionBase::AnnouncePlayerLeft(NET::COLS_NetPlayer* player) {
  if (!player) return;
  const uint64_t id = player->GetUID();
  // The standing goes, and the best lap with it if the leaver held it, whether or not there is an
  // overlay to announce the leave.
  m_oStandings.erase(id);
  if (m_uBestLapHolder == id) ResetBestLap();
  PostAnnouncement(kAnnounceLeft, player);
}

void OnlineSessionBase::NotifyClientUpdated(NET::COLS_NetPlayer* player) {
  OnlineLog("NotifyClientUpdated:\n%llu\n", static_cast<unsigned long long>(player ? player->GetUID() : 0));
  Notify(SESSION_CLIENT_UPDATED);
}

void OnlineSessionBase::CheckHostAlone(const NET::COLS_NetPlayer* leaving) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm || !IsHost()) return;
  const int32_t s = mm->GetState();
  // The matchmaker reports a leave while the member is queued for removal,
  // and counts it as active until then: counted, the host of a two-player
  // race would never learn it is alone.
  uint32_t active = mm->GetNumActivePlayers();
  const NET::COLS_NetClient* client = leaving ? leaving->GetClient() : nullptr;
  // In a race of two the opponent queued for removal still makes the count 2; taking it off gives
  // 1, and the check below raises the error. A leaving spectator is not taken off.
  if (client && client->IsToBeRemoved() && !client->IsSpectator() && active > 0) --active;
  if ((s == NET::MM_STATE_STARTING || s == NET::MM_STATE_INGAME) && active < 2)
    m_rManager.SetError(OLERR_HOST_ALONE, 0);
  // Here the other members are told as well, and raise the same error on their side.
  if (IsHostAlone()) {
    m_rManager.SetError(OLERR_HOST_ALONE, 0);
    NET::BitStream msg(1);
    msg.WriteUInt8(MSG_HOST_ALONE);
    SendSessionMessage(msg, SESSION_CHANNEL);
  }
}

// ---------------------------------------------------------------- spectators

RaceStandingEntry OnlineSessionBase::GetPlayerStanding(uint64_t playerId) const {
  auto it = m_oStandings.find(playerId);
  // A player without a standing yields a default entry, so a caller needs no test for null.
  return it == m_oStandings.end() ? RaceStandingEntry() : it->second;
}

bool OnlineSessionBase::BuildSnapshot(SpectatorSnapshot* out) const {
  const OnlineManagerBase::SnapshotSource& source = m_rManager.GetSnapshotSource();
  *out = SpectatorSnapshot();
  // Calling an empty std::function would throw, hence the first test. The source's own false means
  // that no race is running.
  if (!source || !source(out)) return false;
  out->m_uKind = SpectatorSnapshot::KIND;
  // Cut down before the sort: with a count above MAX_ENTRIES the sort would run past the end of
  // the array.
  out->m_uCount = std::min(out->m_uCount, SpectatorSnapshot::MAX_ENTRIES);
  std::sort(out->m_aEntries, out->m_aEntries + out->m_uCount);
  return true;
}

void OnlineSessionBase::UpdateSpectators(uint32_t clock) {
  // 0 means never sent, so the first snapshot goes at once. After one at 10000 the next may go at
  // 15001, not yet at 15000.
  if (m_uLastSpectatorUpdate != 0 && clock - m_uLastSpectatorUpdate <= 5000) return;
  NET::INetMatchMaker* mm = GetMatchMaker();
  SpectatorSnapshot snapshot;
  if (!mm || !BuildSnapshot(&snapshot)) return;
  // Stamped only after a snapshot could be built. While there is none, each call tries again and
  // the five seconds do not start.
  m_uLastSpectatorUpdate = clock ? clock : 1;
  NET::BitStream s(2 + SpectatorSnapshot::MAX_ENTRIES * 15);
  if (!snapshot.Write(s)) return;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players)
    if (p && p->IsSpectator() && p->GetUID() != GetLocalPlayerId()) SendToId(p->GetUID(), s, SESSION_CHANNEL);
}

// Gives a spectator who has just asked for the lobby its standings at once, without touching the
// stamp that paces UpdateSpectators.
void OnlineSessionBase::SendSpectatorSnapshot(uint64_t playerId) {
  SpectatorSnapshot snapshot;
  if (!BuildSnapshot(&snapshot)) return;
  NET::BitStream s(2 + SpectatorSnapshot::MAX_ENTRIES * 15);
  if (snapshot.Write(s)) SendToId(playerId, s, SESSION_CHANNEL);
}

void OnlineSessionBase::ReadSpectatorSnapshot(const uint8_t* data, uint32_t length) {
  // Read from the very first byte, code included: the sender writes nothing in front of the
  // snapshot, so its kind is the message's code.
  NET::BitStream s(data, length);
  SpectatorSnapshot snapshot;
  if (!snapshot.Read(s) || snapshot.m_uKind != SpectatorSnapshot::KIND) return;
  for (uint8_t i = 0; i < snapshot.m_uCount; ++i) {
    const RaceStandingEntry& e = snapshot.m_aEntries[i];
    PlayerDataPtr p = GetPlayerData(e.m_uPlayerId);
    // An entry for a player unknown here is skipped; the rest of the snapshot still counts.
    if (!p) continue;
    p->m_uStatus = PLAYER_RACING_SEEN;
    m_oStandings[e.m_uPlayerId] = e;
  }
  Notify(SESSION_SNAPSHOT);
}

// ---------------------------------------------------------------- race phase

void OnlineSessionBase::PrepareGameStart() {
  // The host sends itself no report, so it enters itself here; without that CheckRaceStartComplete
  // would wait for it forever.
  m_oReported.insert(GetLocalPlayerId());
  if (PlayerDataPtr local = GetLocalPlayerData()) local->m_uStatus = PLAYER_RACE_STARTING;
  m_bInGame = true;
  m_rManager.SetWaitState(WAIT_RACE_START);
  NET::INetMatchMaker* mm = GetMatchMaker();
  m_uPlayersInGame = mm ? mm->GetNumActivePlayers() : 0;
  // Opens the way for this race's set-up. The flag stays set from the moment a set-up is sent
  // until the next start.
  m_bRaceSetupSent = false;
}

bool OnlineSessionBase::StartGame() {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm || !IsHost()) return false;
  // A Start press can meet the countdown's own start in one frame (or a
  // tool's start one already under way): the race starts once, and the
  // second request changes nothing.
  if (IsGameStarting() || m_bInGame) {
    OnlineLog("CKD_OnlineSessionBase: a race start is already under way, StartGame refused\n");
    return false;
  }
  // Comes before the matchmaker's start: it sets the wait state and m_bInGame, so a second request
  // is refused even if the matchmaker's state has not changed yet.
  PrepareGameStart();
  SendPlayerStatus(PLAYER_RACE_STARTING);
  Notify(SESSION_RACE_START);
  mm->StartGame();
  return true;
}

// Follows a start on every machine. The host draws what is still open and looks for complete
// reports, a racing client sends its report, and a spectator only goes along with the peers'
// loading.
void OnlineSessionBase::OnGameStarting() {
  const bool host = IsHost();
  // Every racer loads the race from here on, each in one long frame on a
  // busy machine: the peers' silence is tolerated until the race hears
  // every racer ready (CNetOnlineRaceMng), or the game ends.
  SetPeersLoading(true);
  if (!host && IsLocalSpectator()) {
    OnlineLog("Receive MsgInitGameStart but client is a spectator. Skip message\n");
    return;
  }
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const int32_t mode = m_pMatchData ? m_pMatchData->m_iGameMode : -1;
  CDB_OLChampionship* championship = db ? db->m_poOLChampionship : nullptr;
  if (mode == GAMEMODE_OL_CHAMPIONSHIP && championship) {
    if (!championship->m_bStarted) SetupChampionship();
    // Every race start takes the championship's current race (the host's
    // set-up then confirms it to everybody).
    SetNextChampionshipRace();
    if (NET::INetMatchMaker* mm = GetMatchMaker()) mm->SetJoinable(!championship->m_bStarted);
  }
  // A random weather is drawn once, by the host, and travels with the
  // match configuration: every machine races in the same weather.
  if (host && mode == GAMEMODE_OL_QUICKRACE && m_pMatchData->GetWeather() == WEATHER_RANDOM && db &&
      db->m_poTracks) {
    VariableMatchData v = m_pMatchData->GetVariablePart();
    // Without a valid track there is nothing to draw from, and the race runs in the sun.
    CDB_Track* track = v.m_iTrack >= 0 ? db->m_poTracks->GetTrack(static_cast<uint32_t>(v.m_iTrack)) : nullptr;
    v.m_iWeather = track ? track->PickWeather() : WEATHER_SUNNY;
    m_bWeatherDrawn = true;
    SetVariableMatchData(v);
    // SetVariableMatchData tells the other machines but not this one's listeners.
    Notify(SESSION_MATCH_CONFIG);
  }
  if (host) {
    // The clients' reports may all have come before this point, and then no further message would
    // set off the check.
    CheckRaceStartComplete();
    return;
  }
  m_bInGame = true;
  SendPlayerStatus(PLAYER_RACE_STARTING);
  Notify(SESSION_RACE_START);
  // The report that the host's CheckRaceStartComplete waits for; it goes to the host alone.
  if (PlayerDataPtr local = GetLocalPlayerData()) SendPlayerData(MSG_RACE_START_DATA, *local, GetHostPlayerId());
}

void OnlineSessionBase::SetupChampionship() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_OLChampionship* championship = db ? db->m_poOLChampionship : nullptr;
  CDB_OLQuickRace* record = db && db->m_poRaceMng ? db->m_poRaceMng->m_poOLQuickRace : nullptr;
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!championship || !record || !mm || !m_pMatchData) return;
  const MatchData& match = *m_pMatchData;
  // A count below 1 or above kMaxRaces becomes 1, so the loop and the track array below stay
  // within bounds.
  const int32_t races = match.m_iChampRaces > 0 && match.m_iChampRaces <= CDB_OLChampionship::kMaxRaces
                            ? match.m_iChampRaces
                            : 1;
  // A client takes the races from the match, and so does a host whose
  // own choice never reached its championship. A track list naming tracks
  // this game lacks leaves the races without a track: the championship
  // draws one.
  if (!IsHost() || championship->GetRaceCount() != races) {
    championship->Reset(match.m_iTeamChamp > 0);
    championship->SetRaceCount(races, match.m_iQualifying > 0);
    SDB_Key tracks[CDB_OLChampionship::kMaxRaces];
    const bool unpacked = UnpackOnlineTrackList(match.m_uChampTracks, races, tracks);
    if (!unpacked) OnlineLog("SetupChampionship: the match's track list names unknown tracks\n");
    for (int32_t i = 0; i < races; ++i)
      championship->SetRace(i, unpacked ? tracks[i] : CDB_OLChampionship::NoTrackKey(), match.GetWeather());
  }
  // Every racer, in the matchmaker's order: the online race's player slots
  // carry the ids the race results come back with.
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  const CDB_OLPlayer* list[CDB_OLChampionship::kPlayers] = {};
  int32_t teams[CDB_OLChampionship::kPlayers] = {};
  const CDB_OLPlayer* local = nullptr;
  int32_t count = 0;
  for (NET::COLS_NetPlayer* p : players) {
    // Spectators take no slot, so count is at once the next racer's slot and its place in list and
    // teams, which have to stay in step.
    if (!p || p->IsSpectator() || count >= CDB_OLChampionship::kPlayers) continue;
    CDB_OLPlayer* slot = record->GetPlayer(count);
    if (!slot) break;
    const uint64_t id = p->GetUID();
    // Low half first, in the order in which FillOnlineRaceRecord passes them: id
    // 0x0000000500000007 becomes 7 and 5.
    slot->m_auIds[0] = static_cast<uint32_t>(id);
    slot->m_auIds[1] = static_cast<uint32_t>(id >> 32);
    slot->m_bLocal = id == GetLocalPlayerId();
    const PlayerDataPtr data = GetPlayerData(id);
    teams[count] = data ? data->m_iTeam : 0;
    if (slot->m_bLocal) local = slot;
    list[count++] = slot;
  }
  // On a spectator's machine no slot is local: the pointer stays null and the id 0.
  championship->Start(list, teams, count, local, local ? local->m_auIds[0] : 0, match.m_iChampWord);
}

void OnlineSessionBase::SetNextChampionshipRace() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_OLChampionship* championship = db ? db->m_poOLChampionship : nullptr;
  const CDB_OLChampionship::SRace* race = championship ? championship->GetRace(championship->m_iRaceIndex) : nullptr;
  // A race is found only through a database, so after the first test db needs none of its own.
  if (!race || !db->m_poTracks || !m_pMatchData) return;
  const CDB_Track* track = db->m_poTracks->FindById(race->m_oTrack);
  const int32_t index = track ? db->m_poTracks->IndexOf(track) : -1;
  VariableMatchData v = m_pMatchData->GetVariablePart();
  // A track missing from this machine's list leaves the previous one standing; the race's weather
  // is taken either way.
  if (index >= 0) v.m_iTrack = index;
  v.m_iWeather = race->m_iWeather;
  // Written straight into the match data, so nothing is sent from here. The host sends it
  // afterwards, from CheckRaceStartComplete or ManageAllBackInLobby.
  m_pMatchData->SetVariablePart(v);
  Notify(SESSION_MATCH_CONFIG);
}

void OnlineSessionBase::CheckRaceStartComplete() {
  NET::INetMatchMaker* mm = GetMatchMaker();
  // Called after each report, each leave and the start itself; the two flags make sure that only a
  // race under way gets a set-up, and only one.
  if (!mm || !IsHost() || !m_bInGame || m_bRaceSetupSent) return;
  std::vector<NET::COLS_NetPlayer*> players;
  mm->GetPlayers(&players);
  for (NET::COLS_NetPlayer* p : players)
    if (p && !p->IsSpectator() && !m_oReported.count(p->GetUID())) return;
  // Everybody's data is in: the set-up goes out once.
  m_bRaceSetupSent = true;
  for (NET::COLS_NetPlayer* p : players) {
    if (!p || p->IsSpectator()) continue;
    if (PlayerDataPtr d = GetPlayerData(p->GetUID())) SendPlayerData(MSG_RACE_START_DATA, *d);
  }
  SendMatchConfig(m_bInGame ? 1 : 0);
  // Sent after the riders and the configuration, because it tells the clients to set up the race,
  // and they build it from those.
  SendFixed(MSG_INIT_GAME_END, m_uPlayersInGame);
  Notify(SESSION_RACE_SETUP);
  // Emptied for the next race. m_bRaceSetupSent stays set, so the empty set does not lead to a
  // second round.
  m_oReported.clear();
  m_rManager.SetWaitState(WAIT_RACE_SETUP);
}

void OnlineSessionBase::SetPeersLoading(bool loading) {
  NET::INetMatchMaker* mm = GetMatchMaker();
  if (!mm) return;
  OnlineLog("CKD_OnlineSessionBase::SetPeersLoading(%d)\n", loading ? 1 : 0);
  mm->SetPeersLoading(loading);
}

void OnlineSessionBase::OnGameStarted() {
  // Nothing here changes the internal state at a race start, so racers are still in
  // SESSION_STATE_LOBBY; a client waiting for the lobby's data keeps its wait state.
  if (m_uInternalState == SESSION_STATE_LOBBY) m_rManager.SetWaitState(WAIT_NONE);
}

void OnlineSessionBase::SetupRace() {
  NET::INetMatchMaker* mm = GetMatchMaker();
  const uint32_t count = mm ? mm->GetNumActivePlayers() : 0;
  if (count != m_uPlayersInGame)
    OnlineLog("NumberOfPlayerInGame: [now: %u][bef: %u]\n", count, m_uPlayersInGame);
  // Racers may have left since the host counted, so the present number replaces the host's.
  m_uPlayersInGame = count;
  // A racer's machine writes the race into the database, where the game
  // flow's race is built from.
  if (!IsLocalSpectator() && m_pMatchData &&
      !FillOnlineRaceRecord(*m_pMatchData, CollectOnlineRacers(*this), CDB_QRBDatabase::Instance()))
    OnlineLog("SetupRace: the online race record was not written\n");
  // Cleared even when the record could not be written, so the wait ends either way.
  m_rManager.SetWaitState(WAIT_NONE);
}

void OnlineSessionBase::EndGame() {
  OnlineLog("CKD_OnlineSessionBase::EndGame()");
  // On the host, Update holds back the return to the lobby while a member has this status;
  // LeaveResults replaces it.
  SendPlayerStatus(PLAYER_RACE_FINISHED);
  if (NET::INetMatchMaker* mm = GetMatchMaker()) mm->InnerEndGame();
}

void OnlineSessionBase::ResetAfterGame() {
  OnlineLog("CKD_OnlineSession::ResetAfterGame()\n");
  SetPeersLoading(false);
  m_bInGame = false;
  m_oReported.clear();
  ClearStandings();
  // Without this the old end would still be set when the lobby comes back; Update starts a new
  // countdown on the host at the return.
  ResetLobbyTimer();
  Notify(SESSION_RESET_AFTER_GAME);
}

// Does nothing unless the matchmaker is ending, has ended or is leaving the game.
// SESSION_STATE_AFTER_RACE makes IsInLobby true, and on the host it is also what makes Update look
// for the common return.
void OnlineSessionBase::LeaveResults() {
  const int32_t s = GetMatchmakerState();
  if (s == NET::MM_STATE_ENDING || s == NET::MM_STATE_LEAVING) {
    SetInternalState(SESSION_STATE_AFTER_RACE);
  } else if (s == NET::MM_STATE_ENDED) {
    SetInternalState(SESSION_STATE_AFTER_RACE);
    SendPlayerStatus(PLAYER_BACK_IN_LOBBY);
  }
}

void OnlineSessionBase::SendAllBackInLobby() {
  OnlineLog("CKD_OnlineManager::SendAllBackInLobby()\n");
  NET::BitStream s(1);
  s.WriteUInt8(MSG_ALL_BACK_IN_LOBBY);
  SendSessionMessage(s, SESSION_CHANNEL);
  // The host does not act on its own broadcast, as IsSenderHost is false there, so it takes the
  // same step directly.
  ManageAllBackInLobby();
}

void OnlineSessionBase::ManageAllBackInLobby() {
  OnlineLog("CKD_OnlineSessionBase::ManageAllBackInLobby\n");
  m_bInGame = false;
  m_oReported.clear();
  ClearStandings();
  // Asked before the next line, which overwrites the status this answer comes from.
  const bool spectator = IsLocalSpectator();
  SendPlayerStatus(PLAYER_IN_LOBBY);
  // Up to now the others have not been sent what a spectator chose through UpdateLocalPlayerData.
  if (spectator)
    if (PlayerDataPtr local = GetLocalPlayerData()) SendPlayerData(MSG_PLAYER_DATA, *local);
  SetInternalState(SESSION_STATE_LOBBY);
  if (NET::INetMatchMaker* mm = GetMatchMaker()) mm->BackToLobby();
  Notify(SESSION_ALL_BACK_IN_LOBBY);
  if (!IsHost() || !m_pMatchData) return;
  if (m_pMatchData->m_iGameMode == GAMEMODE_OL_CHAMPIONSHIP) {
    // The championship's next race: its track and weather for everybody.
    SetNextChampionshipRace();
    SendMatchConfig(m_bInGame ? 1 : 0);
  } else if (m_pMatchData->m_iGameMode == GAMEMODE_OL_QUICKRACE && m_bRandomWeather && m_bWeatherDrawn) {
    // The next race draws its weather again.
    m_bWeatherDrawn = false;
    // The drawn weather stands in the match data; unless random is put back, OnGameStarting finds
    // nothing to draw and the same weather returns.
    VariableMatchData v = m_pMatchData->GetVariablePart();
    v.m_iWeather = WEATHER_RANDOM;
    SetVariableMatchData(v);
    Notify(SESSION_MATCH_CONFIG);
  }
}

}  // namespace ONLINE
