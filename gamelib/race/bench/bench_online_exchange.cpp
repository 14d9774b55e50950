// The online race's exchange against the race it serves, in one process.
//
// BM_HostExchangeFrame12: one host frame of the vehicle-state exchange of
// a race of 12 players: the clients' states of that frame read, the 12
// bikes stored, scheduled and encoded within the frame's byte budget, and
// the message to one client decoded there. Reference: BM_RaceStep12, one
// race step of the sample game's quick race of 12 bikes on the test track
// (physics, the computer riders, standings). Goal: at most 0.25 of it.
//
// BM_ResimulateOneBikeTenStepsLate: a client's state arrives ten steps
// late at the host, which applies it at its step and simulates that bike
// again up to the present. Reference: BM_TenPhysicsStepsOfOneBike, the
// vehicle manager stepping a race of one bike ten steps. They should cost
// about the same.
//
// The online peers are races without a track (their bikes meet no ground),
// each on its own in-memory session of one hub with a clock the benchmark
// moves; between measured frames every peer's step count is set, not
// simulated, so that only the exchange is measured. Exchange and
// re-simulation are timed by hand around exactly that work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <memory>
#include <vector>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/INetRaceSession.h"
#include "gamelib/race/NetVehicleStateCodec.h"
#include "gamelib/race/SNetVehicleState.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/bench/SampleQuickRace.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchHub;

// A peer's session: sends go into the hub's fixed message pool, so the
// session itself allocates nothing while measured.
class BenchSession : public INetRaceSession {
 public:
  BenchSession(BenchHub& hub, uint64_t id, bool host) : m_rHub(hub), m_uId(id), m_bHost(host) {}
  uint32_t GetNetTime() const override;
  void RestartTimeSync() override {}
  void ForceCloseConnection() override {}
  bool IsHost() const override { return m_bHost; }
  bool IsRacing() const override { return true; }
  uint64_t GetHostPlayerId() const override;
  bool HasClient(uint64_t id) const override;
  bool IsSpectator(uint64_t) const override { return false; }
  uint32_t GetRtt(uint64_t) const override { return 60; }
  // The transport's default bandwidth of 24 KiB a second.
  int32_t GetFrameDataBandwidth(float frameTime) const override { return static_cast<int32_t>(24576 * frameTime); }
  void SendSessionMessage(const NET::BitStream& s, uint32_t) override { Post(0, s); }
  void SendToPlayer(uint64_t id, const NET::BitStream& s, uint32_t) override { Post(id, s); }
  void AddMessageListener(INetRaceMessageListener* l) override { m_apListeners.push_back(l); }
  void RemoveMessageListener(INetRaceMessageListener* l) override {
    m_apListeners.erase(std::remove(m_apListeners.begin(), m_apListeners.end(), l), m_apListeners.end());
  }
  void AddSessionListener(INetRaceSessionListener*) override {}
  void RemoveSessionListener(INetRaceSessionListener*) override {}
  void EndGame() override {}
  void SubmitStatistics(int32_t, bool, const SNetRaceStatsLine*, int32_t) override {}

  uint64_t Id() const { return m_uId; }
  void Hear(const uint8_t* data, uint32_t size, uint64_t from) {
    for (INetRaceMessageListener* l : m_apListeners) l->OnMessage(data[0], data, size, from);
  }

 private:
  void Post(uint64_t to, const NET::BitStream& s);

  BenchHub& m_rHub;
  uint64_t m_uId;
  bool m_bHost;
  std::vector<INetRaceMessageListener*> m_apListeners;
};

class BenchHub {
 public:
  struct Message {
    uint64_t from = 0;
    uint64_t to = 0;  // 0: every other peer
    uint32_t size = 0;
    bool delivered = false;
    uint8_t bytes[4096];
  };
  static constexpr size_t kPool = 256;

  BenchHub() : m_aoPool(kPool) {}
  uint32_t now = 1000000;
  std::vector<BenchSession*> peers;
  bool overflow = false;

  void Post(uint64_t from, uint64_t to, const NET::BitStream& s) {
    const uint32_t size = s.GetByteSize();
    if (m_uCount == kPool || size == 0 || size > sizeof(Message::bytes)) {
      overflow = true;
      return;
    }
    Message& m = m_aoPool[m_uCount++];
    m.from = from;
    m.to = to;
    m.size = size;
    m.delivered = false;
    std::memcpy(m.bytes, s.GetReadBuffer(), size);
  }
  // Delivers, in order and to all its recipients, each queued message that
  // passes; nothing is moved, what was posted meanwhile stays queued.
  template <typename Pass>
  void Deliver(Pass pass) {
    const size_t n = m_uCount;
    for (size_t i = 0; i < n; ++i) {
      Message& m = m_aoPool[i];
      if (m.delivered || !pass(m)) continue;
      m.delivered = true;
      for (BenchSession* p : peers)
        if (p->Id() != m.from && (m.to == 0 || m.to == p->Id())) p->Hear(m.bytes, m.size, m.from);
    }
  }
  // Everything, the answers to answers too; the queue is empty after.
  void DeliverAll() {
    for (size_t done = 0; done < m_uCount;) {
      const size_t n = m_uCount;
      Deliver([](const Message&) { return true; });
      done = n;
    }
    m_uCount = 0;
  }

 private:
  std::vector<Message> m_aoPool;
  size_t m_uCount = 0;
};

uint32_t BenchSession::GetNetTime() const { return m_rHub.now; }
uint64_t BenchSession::GetHostPlayerId() const {
  for (BenchSession* p : m_rHub.peers)
    if (p->m_bHost) return p->Id();
  return 0;
}
bool BenchSession::HasClient(uint64_t id) const {
  for (BenchSession* p : m_rHub.peers)
    if (p->Id() == id) return true;
  return false;
}
void BenchSession::Post(uint64_t to, const NET::BitStream& s) { m_rHub.Post(m_uId, to, s); }

// An online race whose step count the benchmark sets between measured
// frames.
class BenchOnlineRace : public CRaceOnline {
 public:
  void SetStep(uint32_t step) { m_iStepCount = static_cast<int32_t>(step); }
};

// A client of the exchange that the benchmark plays: no race of its own
// (the game's listener pool holds a few races, not twelve). It tells the
// host it is ready, and while racing sends its bike, as the host simulates
// it, with the frames of the host's states it has received, in the client
// state's form.
class ScriptedClient : public INetRaceMessageListener {
 public:
  ScriptedClient(BenchSession& session, int index, int count) : m_rSession(session), m_iIndex(index), m_iCount(count) {
    std::fill(std::begin(m_auReceived), std::end(m_auReceived), CNetOnlineRaceMng::kNoFrame);
    session.AddMessageListener(this);
  }
  void OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t) override {
    if (kind != CNetOnlineRaceMng::MSG_HOST_STATES) return;
    NET::BitStream s(data, size);
    s.ReadUInt8();
    const uint32_t frame = s.ReadIntBits(kFrameBits);
    s.ReadIntBits(kFrameBits);
    for (int c = 0; c < m_iCount; ++c)
      if (s.ReadBit() && !s.HasReadError()) m_auReceived[c] = frame;
  }
  void SendReady() {
    NET::BitStream s;
    s.WriteUInt8(CNetOnlineRaceMng::MSG_READY);
    m_rSession.SendSessionMessage(s, INetRaceSession::kSessionChannel);
  }
  void SendState(CKD_Vehicle& bike, uint32_t frame) {
    SNetVehicleState state;
    PackVehicleState(bike, state, frame);
    NET::BitStream s;
    s.WriteUInt8(CNetOnlineRaceMng::MSG_CLIENT_STATE);
    for (int c = 0; c < m_iCount; ++c) s.WriteIntBits(c == m_iIndex ? frame : m_auReceived[c], kFrameBits);
    WriteFullVehicleState(s, state);
    m_rSession.SendToPlayer(m_rSession.GetHostPlayerId(), s, INetRaceSession::kStateChannel);
  }
  int Index() const { return m_iIndex; }

 private:
  static constexpr uint32_t kFrameBits = 20;
  BenchSession& m_rSession;
  int m_iIndex;
  int m_iCount;
  uint32_t m_auReceived[CNetOnlineRaceMng::kMaxPlayers];
};

// A race of n players, peer 0 the host: the first `races` peers run the
// game's online race (one bike each of their own), the others are scripted
// clients. Made, and brought to the racing state together.
class BenchPeers {
 public:
  static constexpr uint64_t PlayerId(int i) { return 0x100000001ull * static_cast<uint64_t>(i + 1); }

  BenchPeers(benchmark::State& state, int n, int races) : m_iCount(n) {
    SetSimulationFrequency(60.0f);
    for (int i = 0; i < n; ++i) m_apSessions.emplace_back(new BenchSession(m_oHub, PlayerId(i), i == 0));
    for (auto& s : m_apSessions) m_oHub.peers.push_back(s.get());
    m_aoPlayers.resize(static_cast<size_t>(races * n));
    for (int i = 0; i < races; ++i) {
      if (!MakePeer(i)) {
        state.SkipWithError("the online race cannot be made");
        return;
      }
    }
    for (int i = races; i < n; ++i) m_apScripted.emplace_back(new ScriptedClient(Session(i), i, n));
    for (int f = 0; f < 60 * 30 && !Racing(); ++f) Frame();
    if (!Racing()) {
      // Each race's race and synchronisation states, for the reader.
      std::snprintf(m_acError, sizeof m_acError, "the peers never started racing (lost messages: %d; race/sync:",
                    m_oHub.overflow ? 1 : 0);
      for (auto& r : m_apRaces) {
        const size_t at = std::strlen(m_acError);
        std::snprintf(m_acError + at, sizeof m_acError - at, " %d/%d", static_cast<int>(r->GetRaceState()),
                      static_cast<int>(r->GetManager()->GetSyncState()));
      }
      std::strncat(m_acError, ")", sizeof m_acError - std::strlen(m_acError) - 1);
      state.SkipWithError(m_acError);
      return;
    }
    // Two seconds of racing: every peer has heard every other.
    for (int f = 0; f < 120; ++f) Frame();
    m_uStep = static_cast<uint32_t>(m_apRaces[0]->GetStepCount());
    m_bReady = true;
  }
  ~BenchPeers() {
    SetNetRaceSession(nullptr);
    m_apRaces.clear();
  }
  BenchPeers(const BenchPeers&) = delete;
  BenchPeers& operator=(const BenchPeers&) = delete;

  bool Ready() const { return m_bReady && !m_oHub.overflow; }
  BenchHub& Hub() { return m_oHub; }
  BenchOnlineRace& Race(int i) { return *m_apRaces[static_cast<size_t>(i)]; }
  CNetOnlineRaceMng& Mng(int i) { return *m_apRaces[static_cast<size_t>(i)]->GetManager(); }
  BenchSession& Session(int i) { return *m_apSessions[static_cast<size_t>(i)]; }
  uint32_t Step() const { return m_uStep; }
  // The next step on every peer, without simulating it.
  void SetStep(uint32_t step) {
    m_oHub.now += step % 3 == 0 ? 16 : 17;
    m_uStep = step;
    for (auto& r : m_apRaces) r->SetStep(step);
  }
  // The scripted clients whose turn it is send their bikes (each ten times
  // a second, spread over the frames).
  void SendScriptedStates(uint32_t step) {
    CKD_VehicleManager* vm = m_apRaces[0]->GetVehicleManager();
    for (auto& c : m_apScripted)
      if ((step + static_cast<uint32_t>(c->Index())) % 6 == 0)
        if (CKD_Vehicle* bike = vm->GetVehicle(c->Index())) c->SendState(*bike, step);
  }

 private:
  bool MakePeer(int local) {
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = 99;
    params->m_iRiderCount = m_iCount;
    for (int i = 0; i < m_iCount; ++i) {
      CDB_OLPlayer& p = m_aoPlayers[static_cast<size_t>(local * m_iCount + i)];
      p.m_auIds[0] = static_cast<uint32_t>(PlayerId(i));
      p.m_auIds[1] = static_cast<uint32_t>(PlayerId(i) >> 32);
      p.m_bLocal = i == local;
      SKD_VehicleEntry* e = params->NewEntry(i);
      e->m_pOnlinePlayer = &p;
      e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == local ? 0 : SKD_VehicleEntry::REMOTE);
    }
    SetNetRaceSession(m_apSessions[static_cast<size_t>(local)].get());
    m_apRaces.emplace_back(new BenchOnlineRace);
    BenchOnlineRace& race = *m_apRaces.back();
    if (!race.Init(params, nullptr)) return false;
    race.Reset();
    race.StartProcedure();
    return true;
  }
  void Frame() {
    m_oHub.now += 17;
    for (auto& r : m_apRaces) r->UpdateFrame(0.017f, 0.017f);
    if (m_apRaces[0]->GetRaceState() == CAbsRace::STATE_RACING)
      SendScriptedStates(static_cast<uint32_t>(m_apRaces[0]->GetStepCount()));
    else
      for (auto& c : m_apScripted) c->SendReady();
    m_oHub.DeliverAll();
  }
  bool Racing() {
    for (auto& r : m_apRaces)
      if (r->GetRaceState() != CAbsRace::STATE_RACING || r->GetManager()->GetSyncState() != CNetOnlineRaceMng::SYNC_RACING)
        return false;
    return true;
  }

  int m_iCount;
  BenchHub m_oHub;
  std::vector<std::unique_ptr<BenchSession>> m_apSessions;
  std::vector<CDB_OLPlayer> m_aoPlayers;
  std::vector<std::unique_ptr<BenchOnlineRace>> m_apRaces;
  std::vector<std::unique_ptr<ScriptedClient>> m_apScripted;
  uint32_t m_uStep = 0;
  bool m_bReady = false;
  char m_acError[256] = {};
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_HostExchangeFrame12(benchmark::State& state) {
  constexpr int kPlayers = 12;
  constexpr float kDt = 1.0f / 60.0f;
  BenchPeers peers(state, kPlayers, 2);
  if (!peers.Ready()) return;
  BenchHub& hub = peers.Hub();
  const uint64_t host = BenchPeers::PlayerId(0), client = BenchPeers::PlayerId(1);
  int64_t bytes = 0, messages = 0;
  for (auto _ : state) {
    const uint32_t f = peers.Step() + 1;
    peers.SetStep(f);
    // The clients store their own bikes and send them (ten times a second).
    peers.Mng(1).StoreLocalStates(static_cast<int32_t>(f));
    peers.Mng(1).PostFrame(kDt);
    peers.SendScriptedStates(f);
    const Clock::time_point begin = Clock::now();
    hub.Deliver([&](const BenchHub::Message& m) { return m.to == host; });
    peers.Mng(0).StoreLocalStates(static_cast<int32_t>(f));
    peers.Mng(0).PostFrame(kDt);
    hub.Deliver([&](const BenchHub::Message& m) {
      if (m.from != host || m.to != client) return false;
      bytes += m.size;
      ++messages;
      return true;
    });
    const Clock::time_point end = Clock::now();
    // The other clients hear the host too: their acknowledgements go back
    // with their next states, as in the race. Both races apply what they
    // received (a bike takes its next state once it applied the last).
    hub.DeliverAll();
    peers.Mng(0).Update(kDt);
    peers.Mng(1).Update(kDt);
    state.SetIterationTime(Seconds(begin, end));
  }
  if (hub.overflow) state.SkipWithError("a message did not fit the hub's pool");
  // Every state measured was taken: the host holds each client's bike from
  // its last send, the client the host's bike.
  for (int c = 1; c < kPlayers; ++c)
    if (peers.Step() - peers.Mng(0).GetLastReceivedFrame(c) > 6) state.SkipWithError("the host missed a client's state");
  uint32_t newest = 0;
  for (int c = 0; c < kPlayers; ++c)
    if (c != 1 && peers.Mng(1).GetLastReceivedFrame(c) != CNetOnlineRaceMng::kNoFrame)
      newest = std::max(newest, peers.Mng(1).GetLastReceivedFrame(c));
  if (peers.Step() - newest > 12) state.SkipWithError("the client missed the host's states");
  state.counters["bytes_to_client"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["messages_to_client"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HostExchangeFrame12)->UseManualTime();

void BM_RaceStep12(benchmark::State& state) { racebench::RunQuickRace(state, 11, true); }
BENCHMARK(BM_RaceStep12)->UseRealTime();

void BM_ResimulateOneBikeTenStepsLate(benchmark::State& state) {
  constexpr uint32_t kLate = 10;
  BenchPeers peers(state, 2, 2);
  if (!peers.Ready()) return;
  BenchHub& hub = peers.Hub();
  for (auto _ : state) {
    // The client's state of this step is sent now and arrives at the host
    // ten steps later (the host's records of both bikes stored at each).
    const uint32_t from = peers.Step();
    peers.Mng(1).StoreLocalStates(static_cast<int32_t>(from));
    peers.Mng(1).PostFrame(0.2f);  // the client's send is due
    for (uint32_t s = from + 1; s <= from + kLate; ++s) {
      peers.SetStep(s);
      peers.Mng(0).StoreLocalStates(static_cast<int32_t>(s));
      peers.Mng(1).StoreLocalStates(static_cast<int32_t>(s));
    }
    hub.DeliverAll();
    const Clock::time_point begin = Clock::now();
    peers.Mng(0).Update(1.0f / 60.0f);
    const Clock::time_point end = Clock::now();
    state.SetIterationTime(Seconds(begin, end));
  }
  if (peers.Mng(0).GetLastReceivedFrame(1) != peers.Step() - kLate)
    state.SkipWithError("the host did not take the late state");
}
BENCHMARK(BM_ResimulateOneBikeTenStepsLate)->UseManualTime();

void BM_TenPhysicsStepsOfOneBike(benchmark::State& state) {
  // The same bike as the online peers', alone in a race without a track.
  SetSimulationFrequency(60.0f);
  auto* params = DB::New<SKD_RaceParameters>();
  params->m_uFlags = SKD_RaceParameters::RACE;
  params->m_iLaps = 99;
  params->m_iRiderCount = 1;
  params->NewEntry(0)->m_uFlags = SKD_VehicleEntry::HUMAN;
  racebench::NobodyRides input;
  std::unique_ptr<CRace> race(new CRace);
  if (!race->Init(params, &input)) {
    state.SkipWithError("the race cannot be made");
    return;
  }
  race->Reset();
  race->StartProcedure();
  CKD_VehicleManager* vm = race->GetVehicleManager();
  const SKD_RaceTiming& timing = GetRaceTiming();
  int64_t runs = 0;
  for (auto _ : state) {
    for (int s = 0; s < 10; ++s) {
      for (int k = 0; k < timing.m_iSubsteps; ++k) vm->UpdateSubstep(timing.m_fHalfStep, timing.m_fStep, k);
      vm->AfterStep(timing.m_fStep);
    }
    if (++runs % 60 == 0) {
      state.PauseTiming();
      race->Reset();  // back to the start before the bike falls far
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TenPhysicsStepsOfOneBike)->UseRealTime();

}  // namespace
