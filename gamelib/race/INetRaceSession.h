// INetRaceSession: what the online race needs of the online session and
// its matchmaker, and nothing more: the synchronised network clock, who is
// host, the players' client records and round-trip times, the frame's data
// budget, the two sends (a broadcast on the session channel, one stream to
// one player on the state channel), message and player-left listeners, the
// end of the game and the statistics submission.
//
// The race reaches the current session through GetNetRaceSession (null
// when none: the race then runs alone). CNetLoopbackSession is a stand-in
// on the project's transport; the online play layer installs its own.
// Every call happens on the game thread.
#pragma once

#include <cstdint>

namespace NET {
class BitStream;
}

// A peer's message: kind is its first byte, data and size the whole
// message (kind included), sender the sender's 64-bit player id.
class INetRaceMessageListener {
 public:
  virtual ~INetRaceMessageListener() = default;
  virtual void OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t sender) = 0;
};

// The session's notifications: a player left (code 7), the game is over
// for the online layer (code 19).
class INetRaceSessionListener {
 public:
  virtual ~INetRaceSessionListener() = default;
  virtual void OnPlayerLeft(uint64_t playerId) = 0;
  virtual void OnGameOver() = 0;
};

// One player's line of the statistics the race submits at its end.
struct SNetRaceStatsLine {
  uint64_t m_uPlayerId = 0;
  int32_t m_iPosition = 0;
  float m_fRaceTime = 0.0f;  // checked: 0 < t < 3600, else 3600 (no time)
  float m_fBestLap = 3600.0f;
  int32_t m_iLaps = 0;
  bool m_bLeft = false;
};

class INetRaceSession {
 public:
  static constexpr uint32_t kSessionChannel = 16;
  static constexpr uint32_t kStateChannel = 18;

  virtual ~INetRaceSession() = default;

  // ---- the matchmaker
  // The synchronised network time in milliseconds.
  virtual uint32_t GetNetTime() const = 0;
  virtual void RestartTimeSync() = 0;
  // Closes this peer's connection: it leaves the match at once.
  virtual void ForceCloseConnection() = 0;
  // Every racer has its race loaded: the session's loading time is over.
  virtual void OnAllRacersReady() {}
  // How long the host waits for a racer's ready (its race loaded, its
  // clock settled) before it races without it: as long as the transport
  // waits for a peer silent while it loads.
  static constexpr uint32_t kDefaultReadyWaitMs = 60000;
  virtual uint32_t GetReadyWaitMs() const { return kDefaultReadyWaitMs; }
  // Host: sends a player out of the match; everybody hears it leave.
  virtual void DropPlayer(uint64_t /*playerId*/) {}
  virtual bool IsHost() const = 0;
  // Racing: the matchmaker's state 10.
  virtual bool IsRacing() const = 0;
  virtual uint64_t GetHostPlayerId() const = 0;
  // Whether the matchmaker has a client record of the player (this peer's
  // own player included).
  virtual bool HasClient(uint64_t playerId) const = 0;
  virtual bool IsSpectator(uint64_t playerId) const = 0;
  // Milliseconds; 0 for a player it does not know.
  virtual uint32_t GetRtt(uint64_t playerId) const = 0;
  // Bytes of game data that may be sent in a frame of frameTime seconds.
  virtual int32_t GetFrameDataBandwidth(float frameTime) const = 0;

  // ---- the session
  virtual void SendSessionMessage(const NET::BitStream& stream, uint32_t channel) = 0;
  virtual void SendToPlayer(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) = 0;
  virtual void AddMessageListener(INetRaceMessageListener* listener) = 0;
  virtual void RemoveMessageListener(INetRaceMessageListener* listener) = 0;
  virtual void AddSessionListener(INetRaceSessionListener* listener) = 0;
  virtual void RemoveSessionListener(INetRaceSessionListener* listener) = 0;
  virtual void EndGame() = 0;
  virtual void BroadcastBikeSettings() {}
  // The statistics of the race (kind 0, 1 or 2), only checked values.
  virtual void SubmitStatistics(int32_t kind, bool isHost, const SNetRaceStatsLine* lines, int32_t count) = 0;
};

void SetNetRaceSession(INetRaceSession* session);
INetRaceSession* GetNetRaceSession();
