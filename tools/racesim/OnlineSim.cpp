/*
 * Runs one side of a two-player online race in its own process. The race parameters are built from
 * the sample database, a loopback session opens as host or client, and once the peer has connected
 * a wall-clock loop steps the session and the race until the synchronisation state says it is
 * over. Parameters and session are installed globally before the race is created, and both bikes'
 * entries point at player records on the run function's stack. The host prints its standings
 * before the closing drain, the client after it.
 */
#include "OnlineSim.h"

#include "ExchangeLog.h"

#include <cstdio>
#include <cstdlib>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetLoopbackSession.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/NetVehicleStateCodec.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace {

constexpr uint64_t kOnlineHostId = 1;
constexpr uint64_t kOnlineClientId = 2;

// Only player 0 has an action map, and its actions all read 0 with no device behind them, so
// nothing here steers the local bike; the autopilot switched on at the green light does.
class OnlineNoInput : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};

// The quick race of the sample database for two riders, turned into an
// online race: bike 0 the host's player, bike 1 the client's.
SKD_RaceParameters* BuildOnlineParameters(const OnlineSimOptions& o, CDB_OLPlayer players[2]) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->LoadGameConfig() || !db->LoadTracks()) return nullptr;
  db->Load();
  CDB_RaceMng* rm = db->m_poRaceMng;
  CDB_Track* track = db->m_poTracks ? db->m_poTracks->FindByKey(o.track) : nullptr;
  // An empty pilot list is refused here because the first pilot is taken below without another
  // test.
  if (!rm || !track || !db->m_poPilots || db->m_poPilots->GetCount() == 0) return nullptr;
  rm->SetTrack(track);
  rm->SetPilot(db->m_poPilots->GetItem(0));
  db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = rm->m_poQuickRace;
  // One opponent and the player make the two riders that the count check below, and the caller's,
  // insist on.
  qr->m_uOpponents = 1;
  qr->m_uStartPosition = 0;
  qr->Prepare();
  // Host and client run this same line, so both build their parameters from the same seed.
  qr->m_iSeed = 20091;
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  // A wrong rider count still returns the object rather than null, so that the caller can delete
  // it; RunOnlineSim repeats the test for that reason.
  if (!p || p->m_iRiderCount != 2) return p;
  p->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
  p->m_iLaps = o.laps;
  const uint64_t ids[2] = {kOnlineHostId, kOnlineClientId};
  // Both processes give the same ids to the same bikes; only the local flag and the REMOTE bit
  // differ. On the client, local is 1, so bike 0 is remote and bike 1 is its own.
  const int local = o.host ? 0 : 1;
  for (int i = 0; i < 2; ++i) {
    players[i].m_auIds[0] = static_cast<uint32_t>(ids[i]);
    players[i].m_auIds[1] = 0;
    players[i].m_bLocal = i == local;
    SKD_VehicleEntry* e = p->m_apoEntries[i];
    // The entry keeps a pointer into the caller's array, which therefore has to outlive the race.
    e->m_pOnlinePlayer = &players[i];
    e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == local ? 0 : SKD_VehicleEntry::REMOTE);
  }
  return p;
}

// One well-formed message of each kind only the host may send, from a
// client: all-ready, start times, host states, restart of the time
// synchronisation, and standings that make the sender the winner.
int SendHostOnlyMessages(CNetLoopbackSession& session, CRaceOnline& race, uint64_t self, uint64_t host) {
  const uint32_t now = session.GetNetTime();
  NET::BitStream allReady;
  allReady.WriteUInt8(CNetOnlineRaceMng::MSG_ALL_READY);
  NET::BitStream times;
  times.WriteUInt8(CNetOnlineRaceMng::MSG_START_TIMES);
  for (uint32_t t : {now, 0u, now + 1000u, now + 4000u}) times.WriteUInt32(t);
  NET::BitStream states;
  states.WriteUInt8(CNetOnlineRaceMng::MSG_HOST_STATES);
  // The step count is cut to the 20 bits that are written, so it wraps at 1048576 steps, nearly
  // five hours at 60 steps a second.
  states.WriteIntBits(static_cast<uint32_t>(race.GetStepCount()) & 0xFFFFFu, 20);
  states.WriteIntBits(0u, 20);
  states.WriteBit(true);
  states.WriteBit(false);
  states.WriteBit(false);  // full codec
  WriteFullVehicleState(states, SNetVehicleState());
  NET::BitStream restart;
  restart.WriteUInt8(CNetOnlineRaceMng::MSG_RESTART_SYNC);
  NET::BitStream standings;
  standings.WriteUInt8(CNetOnlineRaceMng::MSG_STANDINGS);
  standings.WriteIntBits(2u, 8);
  SNetRaceResult win, lose;
  // The sender claims first place (position 0) with a one-second race over the full lap count; the
  // host's result keeps its defaults apart from position 1.
  win.m_fRaceTime = 1.0f, win.m_fBestLap = 1.0f, win.m_iLaps = race.GetRaceLaps(), win.m_iPosition = 0;
  lose.m_iPosition = 1;
  standings.WriteUInt64(self);
  win.Write(standings);
  standings.WriteUInt64(host);
  lose.Write(standings);
  // These four go out as session messages and the states go straight to the host on the state
  // channel, which makes the 5 returned.
  for (const NET::BitStream* s : {&allReady, &times, &restart, &standings})
    session.SendSessionMessage(*s, INetRaceSession::kSessionChannel);
  session.SendToPlayer(host, states, INetRaceSession::kStateChannel);
  return 5;
}

// Positions are stored from 0 and printed from 1. A bike without vehicle data or a time record
// gets only its last-frame line.
void PrintOnlineStandings(CRaceOnline& race, const ExchangeLog& exchange) {
  CNetOnlineRaceMng* m = race.GetManager();
  std::printf("online %s: steps %d, sync state %d, race state %d\n", m->IsHost() ? "host" : "client",
              race.GetStepCount(), m->GetSyncState(), race.GetRaceState());
  std::printf("dropped messages %u\n", m->GetDroppedMessages());
  std::printf("red %u green %u\n", race.GetRedTime(), race.GetGreenTime());
  for (const SNetStanding& s : m->GetStandings())
    std::printf("standing %d player %llu laps %d time %.3f best %.3f%s\n", s.m_oResult.m_iPosition + 1,
                static_cast<unsigned long long>(s.m_uPlayerId), s.m_oResult.m_iLaps,
                static_cast<double>(s.m_oResult.m_fRaceTime), static_cast<double>(s.m_oResult.m_fBestLap),
                s.m_oResult.m_bLeft ? " left" : "");
  for (int v = 0; v < race.GetVehicleCount(); ++v) {
    std::printf("bike %d last state frame %u\n", v, m->GetLastReceivedFrame(v));
    const SKD_RaceVehicleData* d = race.VehicleData(v);
    if (d && d->m_poTimes)
      std::printf("record bike %d laps %d time %.3f best %.3f%s%s\n", v, d->m_poTimes->m_iLaps,
                  static_cast<double>(d->m_poTimes->m_fRaceTime), static_cast<double>(d->m_poTimes->m_fBestLap),
                  d->m_poTimes->m_uFinished ? " finished" : "", d->m_poTimes->m_uLeft ? " left" : "");
  }
  exchange.Print(stdout);
  std::fflush(stdout);
}

}  // namespace

// Returns 0 when the race ended and 1 when setup failed or the time limit passed; a client told to
// quit mid-race ends the process with code 3 instead.
int RunOnlineSim(const OnlineSimOptions& o) {
  AllocStaticResources();
  // The archive list is looked up on plain disk; archives join the file search only after their
  // libraries have loaded.
  SetDefaultFileSource(eFILESOURCE_DISK);
  if (!CMixerRTLib::LoadValidLibs("mixfiles.lst")) {
    std::fprintf(stderr, "racesim: no mixfiles.lst here (run it from the game's folder)\n");
    return 1;
  }
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  CDB_OLPlayer players[2];
  SKD_RaceParameters* p = BuildOnlineParameters(o, players);
  if (!p || p->m_iRiderCount != 2) {
    std::fprintf(stderr, "racesim: the online race cannot be built\n");
    if (p) DeleteRaceParameters(p);
    return 1;
  }

  CNetLoopbackSession session;
  const bool started =
      o.host ? session.StartHost(kOnlineHostId, o.port) : session.StartClient(kOnlineClientId, kOnlineHostId, o.port);
  if (!started) {
    std::fprintf(stderr, "racesim: the session does not open\n");
    DeleteRaceParameters(p);
    return 1;
  }
  if (o.host && o.portFile) {
    // Written whole under another name, then renamed: a reader never sees half.
    char temp[512];
    std::snprintf(temp, sizeof temp, "%s.part", o.portFile);
    if (FILE* f = std::fopen(temp, "w")) {
      std::fprintf(f, "%u\n", session.Port());
      std::fclose(f);
      std::rename(temp, o.portFile);
    }
  }
  const uint32_t begin = pl::TickCount();
  // Seconds to milliseconds: 300 becomes 300000. The count starts at begin and is tested again in
  // the race loop, so waiting for the peer and racing share one limit.
  const uint32_t limitMs = static_cast<uint32_t>(o.limit * 1000.0f);
  const uint64_t other = o.host ? kOnlineClientId : kOnlineHostId;
  while (!session.IsConnected(other)) {
    session.Update();
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    if (pl::TickCount() - begin > limitMs) {
      std::fprintf(stderr, "racesim: no peer within the limit\n");
      DeleteRaceParameters(p);
      return 1;
    }
    pl::SleepMs(2);
  }
  std::printf("online %s: connected on port %u\n", o.host ? "host" : "client", session.Port());
  session.SetRacing(true);
  SetNetRaceSession(&session);
  SetSimulationFrequency(60.0f);
  SetCurrentRaceParameters(p);
  OnlineNoInput input;
  // CreateRace is handed only the input, so session, frequency and parameters have to be set
  // first. The cast also gives null when the race made is of another kind.
  auto* race = dynamic_cast<CRaceOnline*>(CreateRace(&input));
  if (!race) {
    std::fprintf(stderr, "racesim: the online race cannot be made\n");
    SetNetRaceSession(nullptr);
    return 1;
  }
  ExchangeLog exchange;
  race->GetManager()->SetExchangeObserver(&exchange);
  bool forged = false;
  int32_t secondsRaced = 0;
  // The cheat is not registered online: the tool hands the local bike to
  // the race's autopilot itself at the green light.
  bool autopilot = false;
  uint32_t last = pl::TickCount();
  uint32_t greenAt = 0;
  int rc = 0;
  for (;;) {
    session.Update();
    const uint32_t now = pl::TickCount();
    const float dt = static_cast<float>(now - last) / 1000.0f;
    last = now;
    // This flag also tells the tests below that racing has begun and greenAt is valid.
    if (!autopilot && race->GetRaceState() == CAbsRace::STATE_RACING) {
      race->SetAutopilot(true);
      autopilot = true;
      greenAt = now;
    }
    race->UpdateFrame(dt, dt);
    // Whole seconds by integer division: 119 steps give 1, 120 give 2. A slow frame that jumps
    // several seconds prints one line, not one for each.
    if (autopilot && race->GetStepCount() / 60 > secondsRaced) {
      secondsRaced = race->GetStepCount() / 60;
      std::printf("online %s: racing step %d\n", o.host ? "host" : "client", race->GetStepCount());
      std::fflush(stdout);
    }
    // Waits until a state of the host's bike has arrived, and sends only once.
    if (o.forgeHostMessages && !o.host && !forged && race->GetManager()->GetLastReceivedFrame(0) != CNetOnlineRaceMng::kNoFrame) {
      forged = true;
      std::printf("online client: sent %d host-only messages\n",
                  SendHostOnlyMessages(session, *race, kOnlineClientId, kOnlineHostId));
      std::fflush(stdout);
    }
    const int32_t sync = race->GetManager()->GetSyncState();
    if (sync == CNetOnlineRaceMng::SYNC_GAME_ENDED || sync == CNetOnlineRaceMng::SYNC_RACE_OVER) break;
    if (!o.host && o.quitAfter > 0.0f && autopilot && now - greenAt > static_cast<uint32_t>(o.quitAfter * 1000.0f)) {
      // Gone without a word, as a killed process would be.
      std::printf("online client: quitting mid-race\n");
      // Flushed by hand, because _Exit runs no destructors and need not write out buffered output.
      std::fflush(stdout);
      std::_Exit(3);
    }
    if (now - begin > limitMs) {
      std::fprintf(stderr, "racesim: the online race did not end within the limit\n");
      // The timeout only leaves the loop: standings are still printed and the teardown still runs.
      rc = 1;
      break;
    }
    // About 60 frames a second of wall time.
    const uint32_t spent = pl::TickCount() - now;
    // A frame that took 5 ms sleeps 11. The test also keeps the unsigned subtraction from going
    // below zero.
    if (spent < 16) pl::SleepMs(16 - spent);
  }
  // The host's standings are the race's as it ended: a client that goes
  // afterwards has finished, not left. The client stays until the host has
  // gone (or a deadline), so the host never sees it leave while its own
  // race is still ending, and the host's last messages reach it.
  if (o.host) PrintOnlineStandings(*race, exchange);
  const uint32_t drain = pl::TickCount();
  for (;;) {
    session.Update();
    const uint32_t spent = pl::TickCount() - drain;
    // Both sides keep the session going for at least 300 ms. The host then leaves, while the
    // client goes on until the host has disconnected or 10 seconds are over.
    if (spent >= 300 && (o.host || !session.IsConnected(other) || spent >= 10000)) break;
    pl::SleepMs(5);
  }
  if (!o.host) PrintOnlineStandings(*race, exchange);
  // The observer is a local object, so it is unhooked before the race goes; the session stays
  // installed until the race is destroyed.
  race->GetManager()->SetExchangeObserver(nullptr);
  DestroyRace();
  SetNetRaceSession(nullptr);
  CDB_QRBDatabase::Destroy();
  CMixerRTLib::ResetCache();
  FreeStaticResources();
  return rc;
}
