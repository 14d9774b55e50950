// ONLINE::OnlineSessionBase: the game's view of one hosted or joined match,
// owned by the online manager while the matchmaker is in a lobby or a race
// of a session. It keeps every member's player data, the match
// configuration, the lobby countdown and the statuses that gate the race
// start and the return to the lobby, and it speaks the game's own session
// protocol: short messages on matchmaker channel 16 whose first byte is a
// letter from "@" to "I" (plus "R" and "]"). The host is the authority: it
// runs the lobby timer, answers newcomers with the lobby state, collects
// the race-start data and releases everybody back into the lobby.
//
// Messages are outside input. Each is taken only at its length and only
// from whom may send it: the host alone sends "@", "E" to "I"; a member
// speaks for itself in "A", "B" and (to the host) "C", the host for anyone.
// Records are read whole before anything changes.
//
// Members who join after the local player, and every member who leaves,
// are announced on the online overlay (the "OL_OVERPRINT" texts).
//
// Spectators (members who joined while a race ran) get the race standings
// from the host every 5 s of session clock; the race is read through the
// manager's snapshot source.
//
// Notifications (IObject::NotifyListeners (event, 0)); for 6, 7 and 8 the
// player concerned is GetNotifiedPlayerId():
//   2 closed, 6 joined, 7 left, 8 data or status changed, 9 client updated,
//   10 voice, 11 match configuration, 12 arbitration, 13 race start,
//   14 race set-up complete, 18 spectator snapshot, 19 reset after a race,
//   20 everybody back in the lobby.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "gamelib/online/MatchData.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/SpectatorSnapshot.h"
#include "gamelib/hud/gadgets/IKD_HudOnlineSession.h"
#include "libs/genericlib/IObject.h"

namespace NET {
class BitStream;
class COLS_NetPlayer;
class INetMatchMaker;
}  // namespace NET

namespace ONLINE {

class OnlineManagerBase;

// Receives the session messages the session itself does not handle; the
// payload excludes the code byte and points into the whole message.
class MessageListener {
 public:
  virtual ~MessageListener() = default;
  virtual void OnSessionMessage(uint8_t code, const uint8_t* payload, int length, uint64_t sender) = 0;
};

enum ESessionMessage : uint8_t {
  MSG_LOBBY_TIMER = '@',
  MSG_PLAYER_STATUS = 'A',
  MSG_PLAYER_DATA = 'B',
  MSG_RACE_START_DATA = 'C',
  MSG_LOBBY_STATE_REQUEST = 'D',
  MSG_LOBBY_TIME = 'E',
  MSG_MATCH_CONFIG = 'F',
  MSG_ALL_BACK_IN_LOBBY = 'G',
  MSG_INIT_GAME_END = 'H',
  MSG_HOST_ALONE = 'I',
  MSG_BIKE_SETTINGS = 'R',
  MSG_SPECTATOR_SNAPSHOT = ']',
};

enum ESessionEvent : int32_t {
  SESSION_CLOSED = 2,
  SESSION_PLAYER_JOINED = 6,
  SESSION_PLAYER_LEFT = 7,
  SESSION_PLAYER_CHANGED = 8,
  SESSION_CLIENT_UPDATED = 9,
  SESSION_VOICE_CHANGED = 10,
  SESSION_MATCH_CONFIG = 11,
  SESSION_ARBITRATION = 12,
  SESSION_RACE_START = 13,
  SESSION_RACE_SETUP = 14,
  SESSION_SNAPSHOT = 18,
  SESSION_RESET_AFTER_GAME = 19,
  SESSION_ALL_BACK_IN_LOBBY = 20,
};

enum ESessionInternalState : uint32_t {
  SESSION_STATE_LOBBY = 1024,
  SESSION_STATE_WAIT_LOBBY = 1025,
  SESSION_STATE_AFTER_RACE = 1026,
};

class OnlineSessionBase : public IObject, public IKD_HudOnlineSession {
 public:
  static constexpr uint32_t SESSION_CHANNEL = 16;
  // The columns of the overlay's "OL_OVERPRINT" announcements.
  static constexpr uint16_t kAnnounceLeft = 0;
  static constexpr uint16_t kAnnounceJoined = 1;
  // The best lap when nobody holds one, in seconds.
  static constexpr float kNoBestLap = 3600.0f;

  explicit OnlineSessionBase(OnlineManagerBase& manager);
  ~OnlineSessionBase() override;

  // ---- life
  void Init(const MatchDataPtr& matchData);
  virtual void Update(float seconds);
  virtual void OnSessionClosed();
  void ReturnToLobby();
  void OnArbitration() { Notify(SESSION_ARBITRATION); }
  virtual void OnGameStarting();
  void OnGameStarted();
  virtual void ResetAfterGame();
  void OnHostLost();
  // The transport tolerates the peers' silence while they load a race
  // (on from the race start until the race hears every racer ready).
  void SetPeersLoading(bool loading);

  // ---- matchmaker notifications
  void NotifyPlayerJoined(NET::COLS_NetPlayer* player);
  void NotifyPlayerLeft(NET::COLS_NetPlayer* player);
  void NotifyClientUpdated(NET::COLS_NetPlayer* player);
  void NotifyVoiceChanged() { Notify(SESSION_VOICE_CHANGED); }
  void OnMessage(const uint8_t* data, uint32_t length, NET::COLS_NetPlayer* sender);

  // ---- sending
  void SendSessionMessage(const NET::BitStream& stream, uint32_t channel);
  void SendToId(uint64_t playerId, const NET::BitStream& stream, uint32_t channel);
  void AddMessageListener(MessageListener* listener);
  void RemoveMessageListener(MessageListener* listener);

  // ---- players
  PlayerDataPtr GetPlayerData(uint64_t playerId) const;
  PlayerDataPtr GetLocalPlayerData() const { return GetPlayerData(GetLocalPlayerId()); }
  uint64_t GetLocalPlayerId() const;
  uint64_t GetHostPlayerId() const;
  uint64_t GetPlayerIdByIndex(uint32_t index) const;
  uint32_t GetPlayerCount() const { return static_cast<uint32_t>(m_oPlayers.size()); }
  uint32_t GetPlayersInGame() const { return m_uPlayersInGame; }
  bool IsLocalSpectator() const;
  bool IsPlayerSpectatorOrGone(uint64_t playerId) const;
  int32_t GetTeamCount() const;
  uint64_t GetNotifiedPlayerId() const { return m_uNotifiedPlayer; }
  // The last standing a spectator received for the player, else the empty
  // entry (position 255).
  RaceStandingEntry GetPlayerStanding(uint64_t playerId) const;
  void ClearStandings() { m_oStandings.clear(); }
  float GetBestLapTime() const { return m_fBestLapTime; }
  uint64_t GetBestLapHolder() const { return m_uBestLapHolder; }

  // ---- views of the matchmaker and of the session's state
  NET::INetMatchMaker* GetMatchMaker() const;
  OnlineManagerBase& GetManager() const { return m_rManager; }
  bool IsHost() const;
  int32_t GetMatchmakerState() const;
  uint32_t GetNumClients() const;
  bool IsInLobby() const;
  bool IsGameStarting() const;
  bool IsInGame() const { return m_bInGame; }
  uint32_t GetInternalState() const { return m_uInternalState; }
  const MatchDataPtr& GetMatchData() const { return m_pMatchData; }

  // ---- lobby
  uint32_t GetLobbyTimerDuration() const override;
  bool IsLobbyTimerActive() const;
  uint32_t GetLobbyEndTime() const { return m_uLobbyEnd; }
  // endTime 0 restarts the countdown at its full length (the host tells
  // everybody); any other value is the session clock's end.
  void StartLobbyTimer(uint32_t endTime);
  void SetReady(bool ready);
  bool AreAllPlayersReady() const;
  void UpdateLocalPlayerData(const PlayerData& data);
  void SetVariableMatchData(const VariableMatchData& variable);
  void BroadcastMatchConfig();
  // Whether the host left a choice of the match open to change in the
  // lobby: key 3 the track (never in a championship), 4 the laps, 7 the
  // weather (in a championship only until it starts). A client and every
  // other key answer false.
  bool IsOptionFree(int32_t key) const;
  void Leave();

  // ---- online championship
  // At race start, before the championship's first race: a client takes
  // the races from the match ("NRS", "QUAL", the track list "TRK", the
  // weather); every machine starts it with every racer's id and team.
  void SetupChampionship();
  // The match's variable part takes the championship's current race:
  // its track (as an index in the track list) and weather; laps stay.
  void SetNextChampionshipRace();

  // ---- race phase
  // The host starts the race; false (nothing sent) on a client or while a
  // start is already under way or the race runs.
  bool StartGame();
  void SetupRace();
  void EndGame();
  void LeaveResults();

  // ---- errors recorded by the manager
  void SetSessionError(uint32_t kind, uint32_t detail) {
    m_uErrorKind = kind;
    m_uErrorDetail = detail;
  }
  uint32_t GetSessionErrorKind() const { return m_uErrorKind; }
  uint32_t GetSessionErrorDetail() const { return m_uErrorDetail; }

 protected:
  // Game messages other than the fixed set ("R", "]"); true when taken.
  virtual bool HandleGameMessage(const uint8_t*, uint32_t, NET::COLS_NetPlayer*) { return false; }
  virtual void InitAsHost();
  virtual void InitAsClient();
  virtual void OnLobbyInitEnd();
  virtual void ManageAllBackInLobby();
  // The host's race start when the lobby countdown has run out.
  void StartWhenCountdownEnds();
  virtual void FillVariableMatchData();
  virtual MatchDataPtr CreateMatchData() const;
  virtual void ApplyLocalSelection(const PlayerData&) {}
  virtual void ResetBestLap();
  // The overlay's announcements: a member who joined after the local
  // player; a member who left (its standing and any best lap it held go).
  virtual void AnnouncePlayerJoined(NET::COLS_NetPlayer* player);
  virtual void AnnouncePlayerLeft(NET::COLS_NetPlayer* player);
  void PostAnnouncement(uint16_t column, NET::COLS_NetPlayer* player);
  virtual bool IsHostAlone() const { return false; }

  void Notify(int32_t event, uint64_t player = 0);
  void InitPlayerData(NET::COLS_NetPlayer* player);
  void SendPlayerStatus(uint32_t status);
  void SendPlayerData(uint8_t code, const PlayerData& data, uint64_t to = 0);
  void SendFixed(uint8_t code, uint32_t value, uint64_t to = 0);
  void SendMatchConfig(uint8_t inGame, uint64_t to = 0);
  void ResetLobbyTimer();
  void RequestLobbyState();
  void SendLobbyStateRequest();
  void PrepareGameStart();
  void CheckRaceStartComplete();
  void SendAllBackInLobby();
  // leaving: the player whose leave is being reported (the matchmaker
  // still counts it then), or null.
  void CheckHostAlone(const NET::COLS_NetPlayer* leaving = nullptr);
  void UpdateSpectators(uint32_t clock);
  void SendSpectatorSnapshot(uint64_t playerId);
  bool BuildSnapshot(SpectatorSnapshot* out) const;
  void ReadSpectatorSnapshot(const uint8_t* data, uint32_t length);
  void SetInternalState(uint32_t state);
  bool IsSenderHost(const NET::COLS_NetPlayer* sender) const;
  bool IsMember(uint64_t playerId) const;

  OnlineManagerBase& m_rManager;
  std::map<uint64_t, PlayerDataPtr> m_oPlayers;
  std::set<uint64_t> m_oReported;
  uint32_t m_uPlayersInGame = 0;
  MatchDataPtr m_pMatchData;
  bool m_bInGame = false;
  uint32_t m_uLobbyRemaining = 0;
  uint32_t m_uLobbyEnd = 0;
  bool m_bLobbyTimerChanged = false;
  // A host starts in the lobby, so that its notifications flow and the
  // race start clears its wait state.
  uint32_t m_uInternalState = SESSION_STATE_LOBBY;
  // The choices the host's match left open (set when hosting).
  bool m_bLapsFree = false;
  bool m_bTrackFree = false;
  bool m_bWeatherFree = false;
  // The host's match draws its weather for each race (value 4), and the
  // race under way drew it: back in the lobby it is random again.
  bool m_bRandomWeather = false;
  bool m_bWeatherDrawn = false;
  uint32_t m_uErrorKind = 23;
  uint32_t m_uErrorDetail = 0;
  std::vector<MessageListener*> m_oListeners;
  uint64_t m_uNotifiedPlayer = 0;
  std::map<uint64_t, RaceStandingEntry> m_oStandings;
  float m_fBestLapTime = kNoBestLap;
  uint64_t m_uBestLapHolder = 0;
  uint32_t m_uLastSpectatorUpdate = 0;
  bool m_bRaceSetupSent = false;
  bool m_bLobbyRequestPending = false;
  uint32_t m_uLobbyRequestSent = 0;
};

}  // namespace ONLINE
