// Matchmakers for tests: each with its own network manager on its own
// loopback port and its own link to a shared fake service, a callback that
// records what it hears, and a stepper that runs every matchmaker until a
// condition holds or a deadline of real time passes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/matchmaking/INetVoiceDevice.h"
#include "gamelib/net/tests/FakeCompetition.h"
#include "gamelib/net/tests/FakeServiceLink.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace NET {
namespace test {

struct RecordingCallback : CNetMatchMakingCallback {
  std::vector<std::pair<int32_t, int32_t>> states;
  std::vector<std::pair<uint32_t, uint32_t>> errors;
  std::vector<std::pair<uint32_t, uint32_t>> disconnects;
  std::vector<uint64_t> joined;  // uids
  std::vector<uint64_t> left;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> messages;  // sender uid, bytes

  void OnPlayerJoined(COLS_NetPlayer* p) override { joined.push_back(p ? p->GetUID() : 0); }
  void OnPlayerLeft(COLS_NetPlayer* p) override { left.push_back(p ? p->GetUID() : 0); }
  void OnClientUpdated(COLS_NetPlayer*) override {}
  void OnStateChanged(int32_t s, int32_t flag) override { states.emplace_back(s, flag); }
  void OnError(uint32_t code, uint32_t reason) override { errors.emplace_back(code, reason); }
  void OnDisconnected(uint32_t code, uint32_t reason) override { disconnects.emplace_back(code, reason); }
  void OnMessage(const uint8_t* data, uint32_t length, COLS_NetPlayer* p) override {
    messages.emplace_back(p ? p->GetUID() : 0, std::vector<uint8_t>(data, data + length));
  }
  std::vector<uint64_t> talkingChanged;
  std::vector<uint64_t> voiceChanged;
  void OnPlayerTalkingChanged(COLS_NetPlayer* p) override { talkingChanged.push_back(p ? p->GetUID() : 0); }
  void OnPlayerVoiceChanged(COLS_NetPlayer* p) override { voiceChanged.push_back(p ? p->GetUID() : 0); }
  std::vector<int32_t> StateList() const {
    std::vector<int32_t> out;
    for (auto& s : states) out.push_back(s.first);
    return out;
  }
};

struct SearchRecorder : CNetSearchCompleteCallback {
  int calls = 0;
  int32_t result = -1;
  uint32_t count = 0;
  std::unique_ptr<CNetHostListBase> hosts;
  void OnSearchComplete(int32_t r, uint32_t n, CNetHostListBase* list) override {
    ++calls;
    result = r;
    count = n;
    hosts.reset(list);
  }
};

// A voice manager with queues the test fills and reads.
struct FakeVoiceDevice : INetVoiceDevice {
  bool capture = false;
  bool playback = true;
  std::vector<uint8_t> outgoing;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> incoming;
  int enables = 0;

  bool Init() override { return true; }
  void Uninit() override {}
  void ResetQueues() override { outgoing.clear(); }
  bool HasOutgoing() override { return !outgoing.empty(); }
  bool HasCaptureDevice() override { return capture; }
  bool HasPlaybackDevice() override { return playback; }
  int ReadOutgoing(uint8_t* buffer, int size) override {
    const int n = std::min<int>(size, static_cast<int>(outgoing.size()));
    std::copy(outgoing.begin(), outgoing.begin() + n, buffer);
    outgoing.erase(outgoing.begin(), outgoing.begin() + n);
    return n;
  }
  int AddIncoming(const uint8_t* data, int length, uint64_t source) override {
    incoming.emplace_back(source, std::vector<uint8_t>(data, data + length));
    return length;
  }
  size_t BytesFrom(uint64_t source) const {
    size_t n = 0;
    for (auto& i : incoming) n += i.first == source ? i.second.size() : 0;
    return n;
  }
  void SetLocalEcho(bool) override {}
  void Enable() override { ++enables; }
};

struct MMPeer {
  // rated: with a statistics service (the competition fake).
  MMPeer(FakeService& service, uint64_t machineId, const char* nick, bool rated = true)
      : competition(machineId), link(service, machineId, nick),
        mm(link, &transport, &voice, rated ? &competition : nullptr) {}
  ~MMPeer() { mm.Uninit(); }

  bool Start() {
    static const int dummy = 0;
    return mm.Init(&cb, 0) == 1 && mm.Login(reinterpret_cast<const CKD_Profile*>(&dummy)) == 0;
  }
  uint64_t Id() const { return link.GetMachineId(); }

  UGNetworkManager transport;
  FakeVoiceDevice voice;
  FakeCompetition competition;
  FakeServiceLink link;
  COLS_NetMatchMaker mm;
  RecordingCallback cb;
};

// Steps every peer with the frame time (seconds) until done holds or
// limitMs of real time pass.
inline bool RunUntil(const std::vector<MMPeer*>& peers, const std::function<bool()>& done, uint32_t limitMs = 10000,
                     float dt = 1.0f / 60.0f) {
  const uint32_t start = pl::TickCount();
  while (pl::TickCount() - start < limitMs) {
    for (MMPeer* p : peers) p->mm.Frame(dt);
    if (done()) return true;
    pl::SleepMs(1);
  }
  return false;
}

}  // namespace test
}  // namespace NET
