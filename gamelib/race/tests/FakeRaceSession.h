// An in-memory online session for tests: peers of one hub share a clock
// the test moves, messages are queued and delivered when the test pumps
// the hub (in order, or dropped by a filter), and every send is recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/INetRaceSession.h"
#include "gamelib/race/NetRaceLog.h"

namespace nettest {

// Sends go from a session into the hub's queue, and Pump later hands the bytes to the listeners of
// the receiving sessions. Each class uses the other, so the hub is declared here and the session
// methods that reach into it are defined below it. A session does not register itself: the test
// puts it into the hub's peers, which are plain pointers and must outlive their use.
class FakeHub;

class FakeRaceSession : public INetRaceSession {
 public:
  FakeRaceSession(FakeHub& hub, uint64_t id, bool host) : m_hub(hub), m_id(id), m_host(host) {}
  uint32_t GetNetTime() const override;
  void RestartTimeSync() override { ++restarts; }
  void ForceCloseConnection() override { closed = true; }
  void OnAllRacersReady() override { ++racersReady; }
  uint32_t GetReadyWaitMs() const override { return readyWaitMs; }
  // The host logs why before it drops: the line is kept with the player.
  void DropPlayer(uint64_t id) override {
    // Index i of dropped and of dropLines belongs to the same call. The player stays among the
    // hub's peers until the test calls Leave.
    dropped.push_back(id);
    dropLines.emplace_back(NetRaceLogLast());
  }
  bool IsHost() const override { return m_host; }
  bool IsRacing() const override { return true; }
  uint64_t GetHostPlayerId() const override;
  // True for any peer of the hub, the host and the asking session included.
  bool HasClient(uint64_t id) const override;
  bool IsSpectator(uint64_t id) const override {
    return std::find(spectators.begin(), spectators.end(), id) != spectators.end();
  }
  uint32_t GetRtt(uint64_t) const override { return rtt; }
  // The fraction is cut off: a frame of 0.017 s gives 417 bytes.
  int32_t GetFrameDataBandwidth(float frameTime) const override { return static_cast<int32_t>(24576 * frameTime); }
  void SendSessionMessage(const NET::BitStream& s, uint32_t channel) override;
  void SendToPlayer(uint64_t id, const NET::BitStream& s, uint32_t channel) override;
  void AddMessageListener(INetRaceMessageListener* l) override { listeners.push_back(l); }
  void RemoveMessageListener(INetRaceMessageListener* l) override {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
  }
  void AddSessionListener(INetRaceSessionListener* l) override { sessionListeners.push_back(l); }
  void RemoveSessionListener(INetRaceSessionListener* l) override {
    sessionListeners.erase(std::remove(sessionListeners.begin(), sessionListeners.end(), l), sessionListeners.end());
  }
  void EndGame() override { gameEnded = true; }
  void SubmitStatistics(int32_t, bool, const SNetRaceStatsLine* lines, int32_t count) override {
    // Each submission replaces the one before it.
    stats.assign(lines, lines + count);
  }

  uint64_t id() const { return m_id; }

  FakeHub& m_hub;
  uint64_t m_id;
  bool m_host;
  uint32_t rtt = 50;
  int restarts = 0;
  int racersReady = 0;
  uint32_t readyWaitMs = kDefaultReadyWaitMs;
  std::vector<uint64_t> dropped;  // players this host sent out of the match
  std::vector<std::string> dropLines;
  bool closed = false;
  bool gameEnded = false;
  std::vector<uint64_t> spectators;
  std::vector<SNetRaceStatsLine> stats;
  std::vector<INetRaceMessageListener*> listeners;
  std::vector<INetRaceSessionListener*> sessionListeners;
};

struct FakeMessage {
  uint64_t from;
  uint64_t to;  // 0: every other peer
  uint32_t channel;
  // Must not be empty: Pump and CountSent read the first byte as the message kind.
  std::vector<uint8_t> bytes;
};

class FakeHub {
 public:
  uint32_t now = 1000000;
  std::vector<FakeRaceSession*> peers;
  std::vector<FakeMessage> queue;
  std::vector<FakeMessage> sent;  // everything ever sent
  // Answers false to drop a message.
  std::function<bool(const FakeMessage&)> filter;

  void Post(const FakeMessage& m) {
    queue.push_back(m);
    sent.push_back(m);
  }
  // Delivers what is queued (messages sent meanwhile wait for the next pump).
  void Pump() {
    std::vector<FakeMessage> q;
    // Handlers may post while messages are delivered; taking the queue out first keeps that from
    // disturbing the loop.
    q.swap(queue);
    for (const FakeMessage& m : q) {
      // A dropped message is gone from the queue but still counts in sent.
      if (filter && !filter(m)) continue;
      for (FakeRaceSession* p : peers) {
        // A sender never hears itself, even when it is the addressee.
        if (p->id() == m.from || (m.to != 0 && m.to != p->id())) continue;
        // Iterating over a copy lets a handler add or remove listeners. The list of peers is not
        // copied, so a handler must not change it.
        for (INetRaceMessageListener* l : std::vector<INetRaceMessageListener*>(p->listeners))
          l->OnMessage(m.bytes[0], m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), m.from);
      }
    }
  }
  // The peer is removed before the others are told, so their listeners already find HasClient
  // false for it. Messages it had queued are still delivered.
  void Leave(uint64_t id) {
    peers.erase(std::remove_if(peers.begin(), peers.end(), [id](FakeRaceSession* p) { return p->id() == id; }),
                peers.end());
    for (FakeRaceSession* p : peers)
      for (INetRaceSessionListener* l : std::vector<INetRaceSessionListener*>(p->sessionListeners)) l->OnPlayerLeft(id);
  }
  size_t CountSent(uint8_t kind, uint64_t from) const {
    // A message to every other peer counts once, however many receive it.
    return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [&](const FakeMessage& m) {
      return m.bytes[0] == kind && m.from == from;
    }));
  }
};

inline uint32_t FakeRaceSession::GetNetTime() const { return m_hub.now; }
inline uint64_t FakeRaceSession::GetHostPlayerId() const {
  for (FakeRaceSession* p : m_hub.peers)
    if (p->m_host) return p->id();
  // No host among the peers, for example after it left.
  return 0;
}
inline bool FakeRaceSession::HasClient(uint64_t id) const {
  for (FakeRaceSession* p : m_hub.peers)
    if (p->id() == id) return true;
  return false;
}
inline void FakeRaceSession::SendSessionMessage(const NET::BitStream& s, uint32_t channel) {
  m_hub.Post({m_id, 0, channel, std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize())});
}
// An id of 0 makes this a message to every other peer. The bytes are copied, so the stream can be
// reused at once.
inline void FakeRaceSession::SendToPlayer(uint64_t id, const NET::BitStream& s, uint32_t channel) {
  m_hub.Post({m_id, id, channel, std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize())});
}

}  // namespace nettest
