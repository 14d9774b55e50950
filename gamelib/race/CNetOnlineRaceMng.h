// CNetOnlineRaceMng: the online half of an online race. The race
// (CRaceOnline) makes one at its Init and destroys it with itself. It keeps
// one entry per vehicle (CNetRemoteObject) binding the bike to the session
// player who rides it, and talks to the other peers only through the
// session (INetRaceSession):
//   - the start: a small synchronisation machine (NetClockSync.cpp) lets
//     the host announce the network moments of the red and green lights,
//     so that every peer counts race steps from the same moment;
//   - the exchange (NetStateExchange.cpp): a star around the host; clients
//     send their own bike ten times a second, the host sends each client
//     the other bikes at distance-dependent rates, delta-coded against what
//     that client confirmed, within the frame's byte budget;
//   - received states are applied at their step and the bike re-simulated
//     to the present, falls replicated, the drawn bike smoothed
//     (NetRemoteVehicles.cpp);
//   - the results (NetRaceResults.cpp): owners report their finish, the
//     host keeps the standings and sends them; the game ends and the
//     statistics go out.
//
// Peers' messages are outside input: each is read within its size, a
// message shorter than its kind's content is dropped before anything
// changes, messages only the host may send are accepted from the host's
// player only, and results from a peer speak only for its own entry with
// checked values.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/race/CNetRemoteObject.h"
#include "gamelib/race/INetRaceSession.h"
#include "gamelib/race/INetStateExchangeObserver.h"
#include "gamelib/race/SNetRaceResult.h"
#include "gamelib/race/SNetVehicleState.h"
#include "libs/genericlib/IObject.h"

class CRaceOnline;
namespace NET {
class BitStream;
}

class CNetOnlineRaceMng : public IObject, public INetRaceMessageListener, public INetRaceSessionListener {
 public:
  static constexpr int kMaxPlayers = 12;
  static constexpr int kRing = 128;
  static constexpr uint32_t kNoFrame = SNetVehicleState::kNoFrame;

  // Message kinds.
  enum EMessage : uint8_t {
    MSG_ALL_READY = 76,
    MSG_READY = 77,
    MSG_START_TIMES = 78,
    MSG_RESULT = 79,
    MSG_CLIENT_STATE = 80,
    MSG_HOST_STATES = 81,
    MSG_ENTER_BOX = 84,
    MSG_EXIT_BOX = 85,
    MSG_ENTER_BOX_HIDDEN = 86,
    MSG_EXIT_BOX_HIDDEN = 87,
    MSG_RESTART_SYNC = 88,
    MSG_BEST_LAP = 89,
    MSG_STANDINGS = 91,
  };
  // Synchronisation states.
  enum ESync : int32_t {
    SYNC_IDLE = 0,
    SYNC_START = 1,
    SYNC_CLIENT_ANNOUNCE = 2,
    SYNC_HOST_WAIT_READY = 3,
    SYNC_SHARE_SETTINGS = 4,
    SYNC_PAUSE = 5,
    SYNC_SETTLE = 6,
    SYNC_WAIT_START = 7,
    SYNC_WAIT_GREEN = 8,
    SYNC_RACING = 9,
    SYNC_GAME_ENDED = 10,
    SYNC_RACE_OVER = 11,
  };
  // Notifications to the listeners (the race among them).
  enum ENotify : int32_t {
    NOTIFY_OVER = 0,
    NOTIFY_STANDINGS = 15,
    NOTIFY_STANDINGS_COMPLETE = 16,
    NOTIFY_PEER_BEST_LAP = 203,
    NOTIFY_COUNTDOWN = 222,
    NOTIFY_PLAYER_LEFT = 225,
    NOTIFY_PLAYER_READY = 226,
    NOTIFY_SYNC_STARTED = 227,
    NOTIFY_START = 228,
  };

  // False from IsValid when the race has more vehicles than an online race
  // may hold; such a manager does nothing.
  explicit CNetOnlineRaceMng(CRaceOnline* race);
  ~CNetOnlineRaceMng() override;
  CNetOnlineRaceMng(const CNetOnlineRaceMng&) = delete;
  CNetOnlineRaceMng& operator=(const CNetOnlineRaceMng&) = delete;
  bool IsValid() const { return m_bValid; }

  // Per frame and per step, from the race.
  void Reset();
  void Update(float dt);
  void PostFrame(float dt);
  void StoreLocalStates(int32_t step);
  // The race stands still: no remote bike goes on closing its drawn gap.
  void StopSmoothing();
  void EnterBox();
  void ExitBox();
  void EnterQualifyingBox();
  void LeaveQualifyingBox();
  void RestartSync();
  void NofifyClientDisconnection(uint64_t playerId);
  void SendMessage(uint8_t kind);

  // The race's notifications.
  void OnEvent(IObject* sender, int32_t code, int32_t argument) override;
  // The session.
  void OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t sender) override;
  void OnPlayerLeft(uint64_t playerId) override { NofifyClientDisconnection(playerId); }
  void OnGameOver() override;

  // Queries.
  int32_t GetSyncState() const { return m_iSyncState; }
  // The network moment the race leaves its network wait, once known.
  uint32_t GetStartMoment() const { return m_uHostStartRef + m_uStartDelay; }
  bool IsHost() const { return m_bIsHost; }
  int32_t GetLocalIndex() const { return m_iLocal; }
  int32_t GetHostIndex() const { return m_iHost; }
  int32_t GetVehicleCount() const { return m_iCount; }
  CNetRemoteObject* GetEntry(int32_t index) { return index >= 0 && index < m_iCount ? &m_aoEntries[index] : nullptr; }
  CNetRemoteObject* FindEntry(uint64_t playerId);
  int32_t FindEntryIndex(uint64_t playerId) const;
  const std::vector<SNetStanding>& GetStandings() const { return m_oStandings; }
  // The frame of a vehicle's record in the simulated-data or history ring
  // at a slot (kNoFrame for an index out of range).
  uint32_t GetSimulatedFrame(int32_t vehicle, uint32_t frame) const;
  uint32_t GetHistoryFrame(int32_t vehicle, uint32_t frame) const;
  uint32_t GetLastReceivedFrame(int32_t vehicle) const {
    return vehicle >= 0 && vehicle < m_iCount ? m_auLastReceived[vehicle] : kNoFrame;
  }
  uint32_t GetAck(int32_t row, int32_t column) const {
    return row >= 0 && row < m_iCount && column >= 0 && column < m_iCount ? m_auAck[row][column] : kNoFrame;
  }
  int32_t GetBudget() const { return m_iBudget; }
  uint32_t GetDroppedMessages() const { return m_uDropped; }
  // Told of every state sent and received (none by default; not owned).
  void SetExchangeObserver(INetStateExchangeObserver* observer) { m_pObserver = observer; }

  // The start.
  uint32_t GetLargestRtt() const;
  static float SettleWait(uint32_t rttMs);
  // The red and green moments of a start at base (network milliseconds).
  static void ComputeStartMoments(uint32_t base, uint32_t stepMs, uint32_t& red, uint32_t& green);
  // The send interval of a distance class, and the class of a pair.
  static float SendInterval(int32_t distanceClass);
  int32_t DistanceClass(int32_t recipient, int32_t vehicle) const;
  static int32_t BudgetPercent(int32_t present);

  // Results.
  void AddStanding(uint64_t playerId, const SNetRaceResult& result);
  void PerformEndRace();
  // The agreed standings into the race's results list, which the race kind
  // reads when the race tells it the race is over.
  void PublishResults();
  void WritePlayerStats();

 private:
  friend class CNetOnlineRaceMngTest;
  struct SRing {
    SNetVehicleState m_aoRecords[kRing];
  };

  bool IsQualifying() const;
  bool FromHost(uint64_t sender) const;
  int32_t CountPresent() const;
  bool AllPresentReady() const;
  void NotifyAll(int32_t code, int32_t argument) { NotifyListeners(code, argument); }
  uint32_t StepCount() const;

  // Box visits of an entry.
  void EntryEnterBox(CNetRemoteObject& e, bool hidden);
  void EntryLeaveBox(CNetRemoteObject& e, bool hidden);

  // NetClockSync.cpp
  void UpdateClockSync(float dt);
  void SendRaceStartTime();
  void OnRaceStartTime(uint32_t reference, uint32_t delay, uint32_t red, uint32_t green);
  void OnAllReady();
  void OnReady(uint64_t sender);
  void OnRestartSync();
  void EnterRacing();
  // Host, states 3 and 6: every present racer has said it is ready, or the
  // session's ready wait since the state began is over and those still
  // silent have been sent out of the match (they could hold everybody on
  // the grid for good while their connections live on).
  bool EveryRacerReadyOrDropped(uint32_t now);

  // NetStateExchange.cpp
  bool Exchanging() const;
  void SendClientState(float dt);
  void SendHostStates(float dt);
  void ReceiveClientState(NET::BitStream& stream, uint64_t sender);
  void ReceiveHostStates(NET::BitStream& stream);

  // NetRemoteVehicles.cpp
  void ApplyReceivedStates();
  void Resimulate(int32_t index, uint32_t from, uint32_t to);
  void CheckRespawn(int32_t index, uint32_t previous);
  void StepEntryTimers(float dt);

  // NetRaceResults.cpp
  void OnRaceOver();
  void OnVehicleFinished(int32_t index);
  void OnResultMessage(NET::BitStream& stream, uint64_t sender);
  void OnBestLapMessage(NET::BitStream& stream, uint64_t sender);
  void OnStandingsMessage(NET::BitStream& stream, uint64_t sender);
  void SortStandings(bool qualifyingOrder);
  void BroadcastStandings();
  SNetRaceResult ResultOfVehicle(int32_t index, bool left) const;
  // A remote rider's finish is his owner's: once the replica here has
  // crossed the line and the owner's result is in, whichever came first,
  // the replica's record holds the owner's times, as on every peer.
  void TakeOwnerTimes(int32_t index, const SNetRaceResult& result);
  // The database's online race kind keeps the rider's result of entry index.
  void StoreRiderResult(int32_t index);

  CRaceOnline* m_pRace = nullptr;
  INetRaceSession* m_pSession = nullptr;
  bool m_bValid = true;
  uint32_t m_uHostStartRef = kNoFrame;
  uint32_t m_uStartDelay = 0;
  int32_t m_iCount = 0;
  float m_fSyncTimer = 0.0f;
  uint32_t m_uReadyWaitFrom = 0;  // network time the host began waiting for readies
  int32_t m_iSyncState = SYNC_IDLE;
  int32_t m_iLocal = -1;
  int32_t m_iHost = -1;
  bool m_bIsHost = false;
  std::vector<SNetStanding> m_oStandings;
  int32_t m_iBudget = 0;
  CNetRemoteObject m_aoEntries[kMaxPlayers];
  int32_t m_iCursor = 0;
  float m_fClientSendTimer = 0.0f;
  float m_aafCountdown[kMaxPlayers][kMaxPlayers] = {};
  uint32_t m_auLastReceived[kMaxPlayers];
  uint32_t m_auAck[kMaxPlayers][kMaxPlayers];
  SRing* m_pHistory = nullptr;    // kMaxPlayers rings
  SRing* m_pSimulated = nullptr;  // kMaxPlayers rings
  SNetVehicleState m_aoReceived[kMaxPlayers];
  bool m_abNewState[kMaxPlayers] = {};
  bool m_bStopSending = false;
  uint32_t m_uFinishFrame = kNoFrame;
  bool m_bFinishTimeoutSeen = false;
  uint32_t m_uDropped = 0;
  INetStateExchangeObserver* m_pObserver = nullptr;
};
