/*
 * Turns the matchmaker's player list into the parameters of a quick race, creates the race from
 * them and steps it on the calling thread until it ends, is lost or runs out of time. Static
 * resources, archives, database and race are set up in that order, since each step builds on the
 * one before, and are taken down in reverse. The session adapter, the input, the listener and the
 * player records live on this thread's stack, so the race must be gone before they are.
 */
#include "OnlineRace.h"

#include <cstdio>
#include <vector>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace {

class PlayNoInput : public IKD_RaceInput {
 public:
  // Player 0 alone gets an action map, and each action reads 0, so a local bike has no steering or
  // throttle of its own before the autopilot takes over.
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};

// Returns null when the database, track or pilots are missing. The players vector must already
// have one element per racer and must not be resized while the parameters are in use, because the
// vehicle entries keep pointers into it.
SKD_RaceParameters* PlayRaceParameters(const OnlineRaceOptions& o, const std::vector<uint64_t>& racers,
                                       uint64_t local, std::vector<CDB_OLPlayer>& players) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Create();
  if (!db || !db->LoadGameConfig() || !db->LoadTracks()) return nullptr;
  db->Load();
  CDB_RaceMng* rm = db->m_poRaceMng;
  CDB_Track* track = db->m_poTracks ? db->m_poTracks->FindByKey(o.track) : nullptr;
  if (!rm || !track || !db->m_poPilots || db->m_poPilots->GetCount() == 0) return nullptr;
  rm->SetTrack(track);
  rm->SetPilot(db->m_poPilots->GetItem(0));
  db->SetGameMode(DB::QUICKRACE);
  CDB_QuickRace* qr = rm->m_poQuickRace;
  // Opponents exclude the local player: three racers give 2. An empty list would wrap around, so
  // the caller turns away fewer than two racers first.
  qr->m_uOpponents = static_cast<uint32_t>(racers.size() - 1);
  qr->m_uStartPosition = 0;
  qr->Prepare();
  qr->m_iSeed = 20091;
  SKD_RaceParameters* p = qr->BuildRaceParameters();
  // With a different rider count the parameters go back before any entry is touched, as the loop
  // below indexes one entry per racer. The caller repeats this check and deletes them.
  if (!p || p->m_iRiderCount != static_cast<int32_t>(racers.size())) return p;
  p->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
  p->m_iLaps = o.laps;
  for (size_t i = 0; i < racers.size(); ++i) {
    // The 64-bit id is split low word first: 0x0000000500000007 becomes 7 and 5.
    players[i].m_auIds[0] = static_cast<uint32_t>(racers[i]);
    players[i].m_auIds[1] = static_cast<uint32_t>(racers[i] >> 32);
    players[i].m_bLocal = racers[i] == local;
    SKD_VehicleEntry* e = p->m_apoEntries[i];
    e->m_pOnlinePlayer = &players[i];
    e->m_uFlags = SKD_VehicleEntry::HUMAN | (racers[i] == local ? 0 : SKD_VehicleEntry::REMOTE);
  }
  return p;
}

// Heard before the race's own listener: when the host's start times
// arrive, the machine stalls (nothing steps, nothing is heard) until the
// green light they name has passed, so that the race reads them after the
// race has started.
class PlayStartStaller : public INetRaceMessageListener {
 public:
  explicit PlayStartStaller(NET::INetMatchMaker& mm) : m_rMM(mm) {}
  void OnMessage(uint8_t kind, const uint8_t* data, uint32_t size, uint64_t) override {
    // Acts on the first start-times message only. The 17 bytes are the kind byte and the four
    // 32-bit values read below.
    if (m_bDone || kind != CNetOnlineRaceMng::MSG_START_TIMES || size < 17) return;
    m_bDone = true;
    NET::BitStream s(data, size);
    s.ReadUInt8();
    s.ReadUInt32();  // the host's reference
    s.ReadUInt32();  // the delay to the start
    s.ReadUInt32();  // the red light
    const uint32_t green = s.ReadUInt32();
    // The signed difference in the loop stays right when the clock wraps: at net time 1000 with
    // green at 4000 it is -3000, so the wait runs until 4300.
    const uint32_t began = pl::TickCount();
    // Past the green light by a margin; never as long as the transport's
    // silence limit, which would end the connection instead.
    while (static_cast<int32_t>(m_rMM.GetNetTime() - green) < 300 && pl::TickCount() - began < 8000) pl::SleepMs(5);
    std::printf("stalled for %u ms\n", pl::TickCount() - began);
    std::fflush(stdout);
  }

 private:
  NET::INetMatchMaker& m_rMM;
  bool m_bDone = false;
};

}  // namespace

OnlineRaceEnd RunOnlineRace(ONLINE::OnlineSessionBase& session, const OnlineRaceOptions& o,
                            const std::function<void()>& pump, const std::function<bool()>& expired) {
  NET::INetMatchMaker* mm = session.GetMatchMaker();
  if (!mm) return OnlineRaceEnd::kFailed;
  std::vector<NET::COLS_NetPlayer*> list;
  mm->GetPlayers(&list);
  std::vector<uint64_t> racers;
  for (NET::COLS_NetPlayer* p : list)
    if (p && !p->IsSpectator()) racers.push_back(p->GetUID());
  // Nothing has been allocated yet, so this exit needs no cleanup.
  if (racers.size() < 2) return OnlineRaceEnd::kFailed;

  AllocStaticResources();
  // The library list is read from disk alone; archives join as a source once they are loaded,
  // before the database is read.
  SetDefaultFileSource(eFILESOURCE_DISK);
  if (!CMixerRTLib::LoadValidLibs("mixfiles.lst")) {
    std::fprintf(stderr, "onlineplay: no mixfiles.lst here (run it from the game's folder)\n");
    FreeStaticResources();
    return OnlineRaceEnd::kFailed;
  }
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
  std::vector<CDB_OLPlayer> players(racers.size());
  SKD_RaceParameters* p = PlayRaceParameters(o, racers, session.GetLocalPlayerId(), players);
  // Stays kFailed when no race is created or when expired() ends the loop.
  OnlineRaceEnd end = OnlineRaceEnd::kFailed;
  if (p && p->m_iRiderCount == static_cast<int32_t>(racers.size())) {
    ONLINE::COnlineRaceSession raceSession(session);
    SetNetRaceSession(&raceSession);
    SetSimulationFrequency(60.0f);
    SetCurrentRaceParameters(p);
    PlayNoInput input;
    PlayStartStaller staller(*mm);
    if (o.stallBeforeStart) raceSession.AddMessageListener(&staller);
    auto* race = dynamic_cast<CRaceOnline*>(CreateRace(&input));
    if (race) {
      std::printf("race created with %zu racers\n", racers.size());
      std::fflush(stdout);
      bool autopilot = false;
      uint32_t last = pl::TickCount();
      while (!expired()) {
        pump();
        // Read after pump, so a connection lost during it ends the loop before the race steps
        // again.
        const int32_t state = mm->GetState();
        if (state == NET::MM_STATE_IDLE || state == NET::MM_STATE_ERROR || !session.GetMatchMaker()) {
          end = OnlineRaceEnd::kDropped;
          std::printf("dropped from the race\n");
          std::fflush(stdout);
          break;
        }
        const uint32_t now = pl::TickCount();
        // Real elapsed seconds, without a cap: a stall of 3000 ms reaches the race as one step of
        // about 3.0.
        const float dt = static_cast<float>(now - last) / 1000.0f;
        last = now;
        if (!autopilot && race->GetRaceState() == CAbsRace::STATE_RACING) {
          race->SetAutopilot(true);
          autopilot = true;
          std::printf("green light\n");
          std::fflush(stdout);
        }
        race->UpdateFrame(dt, dt);
        const int32_t sync = race->GetManager()->GetSyncState();
        if (sync == CNetOnlineRaceMng::SYNC_GAME_ENDED || sync == CNetOnlineRaceMng::SYNC_RACE_OVER) {
          end = OnlineRaceEnd::kOver;
          break;
        }
        // Paces frames to about 16 ms, not counting pump: 5 ms of work sleeps 11, and 16 or more
        // sleeps not at all.
        const uint32_t spent = pl::TickCount() - now;
        if (spent < 16) pl::SleepMs(16 - spent);
      }
      // Printed however the loop ended, and before DestroyRace, which takes the manager with it.
      // Positions count from 0, so the winner's 0 prints as 1.
      for (const SNetStanding& s : race->GetManager()->GetStandings())
        std::printf("standing %d player %llu laps %d%s\n", s.m_oResult.m_iPosition + 1,
                    static_cast<unsigned long long>(s.m_uPlayerId), s.m_oResult.m_iLaps,
                    s.m_oResult.m_bLeft ? " left" : "");
      std::fflush(stdout);
      DestroyRace();
    }
    if (o.stallBeforeStart) raceSession.RemoveMessageListener(&staller);
    // The global pointer is cleared before raceSession goes out of scope, or it would dangle.
    SetNetRaceSession(nullptr);
  } else if (p) {
    // Only parameters that were never made current are deleted here.
    DeleteRaceParameters(p);
  }
  CDB_QRBDatabase::Destroy();
  CMixerRTLib::ResetCache();
  FreeStaticResources();
  return end;
}
